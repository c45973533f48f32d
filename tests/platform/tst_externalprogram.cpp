// Starting the mail program's helper: every argument arrives as it was given,
// whatever characters a file name holds, nothing passes through a shell, and
// a helper that is missing, fails or hangs is told apart without blocking.
// Stand-ins "xdg-email" and "xdg-open" on the PATH record the arguments
// they get.

#include "platform/ExternalProgram.h"
#include "platform/MailAttachment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using platform::Launch;

Q_DECLARE_METATYPE(platform::Launch)

namespace {

// Each argument, ended by a NUL byte, into the file $RECORD, its environment
// into $RECORD.env; then the exit
// code $EXIT_CODE, or a hang or a signal of its own.
const char StandIn[] = "#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECORD\"\n"
                       "env > \"$RECORD.env\"\n"
                       "case \"$BEHAVE\" in\n"
                       "hang) exec sleep 5 ;;\n"
                       "crash) kill -KILL $$ ;;\n"
                       "esac\n"
                       "exit \"${EXIT_CODE:-0}\"\n";

} // namespace

class TestExternalProgram : public QObject {
    Q_OBJECT

private:
    QTemporaryDir bin;
    QTemporaryDir files;
    QByteArray savedPath;

    QString record() const { return files.filePath(QStringLiteral("arguments")); }

    QStringList recorded() const { return testfiles::readRecordedArguments(record()); }

private slots:
    void initTestCase()
    {
        QVERIFY(bin.isValid() && files.isValid());
        for (const char *helper : {"xdg-email", "xdg-open"}) {
            const QString script = bin.filePath(QString::fromLatin1(helper));
            QVERIFY(testfiles::writeFile(script, StandIn));
            QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
        }
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
        qputenv("RECORD", QFile::encodeName(record()));
    }
    void init()
    {
        QFile::remove(record());
        qunsetenv("BEHAVE");
        qunsetenv("EXIT_CODE");
    }
    void cleanupTestCase() { qputenv("PATH", savedPath); }

    // A file whose path the hand-off passes on unchanged reaches the mail
    // program as one argument after --attach, by its full path (so a
    // leading dash is no option), with every character as it is; shell
    // syntax in a name runs nothing.
    void fileNamesArriveWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QStringLiteral("my letter to you.zip");
        QTest::newRow("leading dash") << QStringLiteral("--help.zip");
        QTest::newRow("shell syntax") << QStringLiteral("a;touch pwned$(touch pwned)|&.zip");
        QTest::newRow("non-Latin") << QStringLiteral("Gr\u00fc\u00dfe \u043f\u0438\u0441\u044c\u043c\u043e \u4fe1.zip");
    }
    void fileNamesArriveWhole()
    {
        QFETCH(QString, name);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(files.path()));
        QVERIFY(testfiles::writeFile(name, "PK"));
        platform::XdgMail mail;
        const platform::MailHandOff handOff = mail.compose({name, QString(), QString()});
        QDir::setCurrent(previous);
        QCOMPARE(handOff.launch, Launch::Started);
        QCOMPARE(handOff.attachedName, name);
        QCOMPARE(recorded(), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--attach"),
                                          files.filePath(name)}));
        QVERIFY(mail.attachmentFolder().isEmpty());
        QVERIFY(!QFile::exists(files.filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(bin.filePath(QStringLiteral("pwned"))));
    }

    // The subject and body go as they are, line breaks and all, before the
    // attachment; an empty one is left out.
    void draftArrivesWhole_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("both") << QStringLiteral("Verschl\u00fcsselte Nachricht")
                              << QStringLiteral("Line one, with 'quotes'.\nLine two & more.");
        QTest::newRow("subject only") << QStringLiteral("Encrypted message") << QString();
        QTest::newRow("neither") << QString() << QString();
    }
    void draftArrivesWhole()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        const QString file = files.filePath(QStringLiteral("message.zip"));
        QVERIFY(testfiles::writeFile(file, "PK"));
        platform::XdgMail mail;
        QCOMPARE(mail.compose({file, subject, body}).launch, Launch::Started);
        QStringList expected{QStringLiteral("--utf8")};
        if (!subject.isEmpty())
            expected << QStringLiteral("--subject") << subject;
        if (!body.isEmpty())
            expected << QStringLiteral("--body") << body;
        expected << QStringLiteral("--attach") << file;
        QCOMPARE(recorded(), expected);
    }

    // A name the hand-off would mangle goes as a copy (or hard link) with a
    // safe name in a private folder: the path the mail program gets holds
    // no quote, comma or line break, the bytes are the same, and the copy
    // is gone once the hand-off's owner is (at the end of the program).
    void manglingNamesGoAsSafeCopies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("apostrophe and comma") << QStringLiteral("Ann's reply, final.zip")
                                              << QStringLiteral("Ann_s reply_ final.zip");
        QTest::newRow("comma only") << QStringLiteral("reply,final.zip") << QStringLiteral("reply_final.zip");
        QTest::newRow("newline") << QStringLiteral("two\nlines.zip") << QStringLiteral("two_lines.zip");
        QTest::newRow("double quotes") << QStringLiteral("it is \"here\".zip")
                                       << QStringLiteral("it is _here_.zip");
        QTest::newRow("backslash and wildcards") << QStringLiteral("a\\b*[1]?.zip")
                                                 << QStringLiteral("a_b__1__.zip");
        QTest::newRow("two spaces, a tab") << QStringLiteral("a  b\tc.zip") << QStringLiteral("a_ b_c.zip");
        QTest::newRow("direction override") << QStringLiteral("photo\u202Egnp.zip")
                                            << QStringLiteral("photo_gnp.zip");
        QTest::newRow("added recipient") << QStringLiteral("x',to='evil@example.org.zip")
                                         << QStringLiteral("x__to=_evil@example.org.zip");
    }
    void manglingNamesGoAsSafeCopies()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        const QString file = files.filePath(name);
        const QByteArray bytes = QByteArray("PK\x03\x04") + QByteArray(70000, '\x7f');
        QVERIFY(testfiles::writeFile(file, bytes));
        QString folder;
        QString attached;
        {
            platform::XdgMail mail;
            const platform::MailHandOff handOff = mail.compose({file, QString(), QString()});
            QCOMPARE(handOff.launch, Launch::Started);
            QCOMPARE(handOff.attachedName, safe);
            const QStringList arguments = recorded();
            QCOMPARE(arguments.size(), 3);
            QCOMPARE(arguments.at(1), QStringLiteral("--attach"));
            attached = arguments.at(2);
            QVERIFY(platform::PathSurvivesMailHandOff(attached));
            for (const QChar c : {u'\'', u'"', u',', u'\n'})
                QVERIFY(!attached.contains(c));
            QCOMPARE(QFileInfo(attached).fileName(), safe);
            QCOMPARE(testfiles::readFile(attached), bytes);
            folder = mail.attachmentFolder();
            QVERIFY(attached.startsWith(QFileInfo(folder).canonicalFilePath() + QLatin1Char('/')));
            QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                     QFileDevice::Permissions());
            // A second hand-off of the same name meets no earlier copy.
            QVERIFY(mail.compose({file, QString(), QString()}).launch == Launch::Started);
            QVERIFY(recorded().at(2) != attached);
            QVERIFY(QFile::exists(attached));
        }
        QVERIFY(!QFile::exists(attached));
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(testfiles::readFile(file), bytes);
    }

    // The hand-off resolves links: a safe link to a file with a mangling
    // name goes as a copy named after the file it leads to.
    void linkToManglingNameGoesAsCopy()
    {
        const QString file = files.filePath(QStringLiteral("Ann's reply, final.zip"));
        QVERIFY(testfiles::writeFile(file, "PK\x03\x04 linked"));
        const QString link = files.filePath(QStringLiteral("latest.zip"));
        QVERIFY(QFile::link(file, link));
        platform::XdgMail mail;
        const platform::MailHandOff handOff = mail.compose({link, QString(), QString()});
        QCOMPARE(handOff.attachedName, QStringLiteral("Ann_s reply_ final.zip"));
        const QString attached = recorded().last();
        QVERIFY(platform::PathSurvivesMailHandOff(attached));
        QVERIFY(!QFileInfo(attached).isSymLink());
        QCOMPARE(testfiles::readFile(attached), QByteArray("PK\x03\x04 linked"));
    }

    // A folder of the path that the hand-off would mangle counts as much as
    // the name: the file goes as a copy under its own name.
    void manglingFolderGoesAsCopy()
    {
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("Ann's files")));
        const QString file = files.filePath(QStringLiteral("Ann's files/message.zip"));
        QVERIFY(testfiles::writeFile(file, "PK"));
        platform::XdgMail mail;
        const platform::MailHandOff handOff = mail.compose({file, QString(), QString()});
        QCOMPARE(handOff.attachedName, QStringLiteral("message.zip"));
        QVERIFY(platform::PathSurvivesMailHandOff(recorded().last()));
        mail.removeHandedOverFiles();
        QVERIFY(!QFile::exists(recorded().last()));
    }

    // The copy goes into the runtime folder only when that is a private
    // folder of this user; else into the temporary folder.
    void copyFolderOnlyInOwnRuntimeFolder_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("used");
        QTest::newRow("own private folder") << "private" << true;
        QTest::newRow("writable by others") << "world-writable" << false;
        QTest::newRow("a link to an own private folder") << "link" << false;
        QTest::newRow("another account's folder") << "other account" << false;
    }
    void copyFolderOnlyInOwnRuntimeFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, used);
        if (runtime == QLatin1String("other account") && ::geteuid() != 0)
            QSKIP("giving a folder to another account needs root");
        QTemporaryDir base;
        QTemporaryDir tmp;
        const QString real = base.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkdir(real));
        QCOMPARE(::chmod(QFile::encodeName(real).constData(),
                         runtime == QLatin1String("world-writable") ? 01777 : 0700),
                 0);
        QString named = real;
        if (runtime == QLatin1String("link")) {
            named = base.filePath(QStringLiteral("runtime-link"));
            QVERIFY(QFile::link(real, named));
        } else if (runtime == QLatin1String("other account")) {
            QCOMPARE(::chown(QFile::encodeName(real).constData(), 65534, 65534), 0);
        }
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(named));
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
            qputenv("TMPDIR", savedTmp);
        });
        const QString file = files.filePath(QStringLiteral("Ann's reply.zip"));
        QVERIFY(testfiles::writeFile(file, "PK\x03\x04 copied"));
        platform::XdgMail mail;
        QCOMPARE(mail.compose({file, QString(), QString()}).launch, Launch::Started);
        const QString folder = QFileInfo(mail.attachmentFolder()).canonicalFilePath();
        QCOMPARE(QFileInfo(folder).canonicalPath(),
                 QFileInfo(used ? real : tmp.path()).canonicalFilePath());
    }

    // How the helper ended decides the answer; a hang is waited for only as
    // long as the limit.
    void outcome_data()
    {
        QTest::addColumn<QByteArray>("behave");
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<Launch>("expected");
        QTest::newRow("answers") << QByteArray() << QByteArray("0") << Launch::Started;
        QTest::newRow("no mail program set up") << QByteArray() << QByteArray("3") << Launch::Failed;
        QTest::newRow("fails") << QByteArray() << QByteArray("4") << Launch::Failed;
        QTest::newRow("killed") << QByteArray("crash") << QByteArray() << Launch::Failed;
        QTest::newRow("hangs") << QByteArray("hang") << QByteArray() << Launch::Started;
    }
    void outcome()
    {
        QFETCH(QByteArray, behave);
        QFETCH(QByteArray, exitCode);
        QFETCH(Launch, expected);
        qputenv("BEHAVE", behave);
        qputenv("EXIT_CODE", exitCode);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(platform::StartProgram(QStringLiteral("xdg-email"), {QStringLiteral("x")}, 500),
                 expected);
        QVERIFY2(timer.elapsed() < 5000, QByteArray::number(timer.elapsed()).constData());
        QCOMPARE(recorded(), QStringList{QStringLiteral("x")});
    }

    // The program started never inherits the key variable of sealpost-cli;
    // every other variable reaches it.
    void keyVariableIsNotPassedOn()
    {
        qputenv("SEALPOST_KEY", "correct horse battery staple");
        qputenv("SEALPOST_KEYRING", "kept");
        const auto restore = qScopeGuard([] {
            qunsetenv("SEALPOST_KEY");
            qunsetenv("SEALPOST_KEYRING");
        });
        QCOMPARE(platform::StartProgram(QStringLiteral("xdg-email"), {QStringLiteral("x")}),
                 Launch::Started);
        const QByteArray env = testfiles::readFile(record() + QStringLiteral(".env"));
        QVERIFY(env.contains("\nSEALPOST_KEYRING=kept\n") || env.startsWith("SEALPOST_KEYRING=kept\n"));
        QVERIFY2(!env.contains("SEALPOST_KEY="), env.constData());
        QVERIFY(!env.contains("correct horse"));
        QVERIFY(env.contains("RECORD="));
    }

    // A folder to open reaches xdg-open by its full path, so a name with a
    // leading dash is no option; where xdg-open finds nothing to open it
    // with (exit code 3), that is a failure, not the success that starting
    // it alone would be.
    void openWithDesktop_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<Launch>("expected");
        QTest::newRow("opened") << QByteArray("0") << Launch::Started;
        QTest::newRow("no program to open it") << QByteArray("3") << Launch::Failed;
        QTest::newRow("the program failed") << QByteArray("4") << Launch::Failed;
    }
    void openWithDesktop()
    {
        QFETCH(QByteArray, exitCode);
        QFETCH(Launch, expected);
        qputenv("EXIT_CODE", exitCode);
        QVERIFY(QDir(files.path()).mkpath(QStringLiteral("--help folder")));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(files.path()));
        const Launch launch = platform::OpenWithDesktop(QStringLiteral("--help folder"), 2000);
        QDir::setCurrent(previous);
        QCOMPARE(launch, expected);
        QCOMPARE(recorded(), QStringList{files.filePath(QStringLiteral("--help folder"))});
    }

    void missingProgram()
    {
        QCOMPARE(platform::StartProgram(QStringLiteral("sealpost-no-such-helper"), {}),
                 Launch::Missing);
        QCOMPARE(platform::StartProgram(QString(), {}), Launch::Missing);
        // A name with a slash is not looked up on the PATH.
        QCOMPARE(platform::StartProgram(files.filePath(QStringLiteral("none")), {}),
                 Launch::Missing);
    }
};

QTEST_GUILESS_MAIN(TestExternalProgram)
#include "tst_externalprogram.moc"

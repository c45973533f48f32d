// Starting the mail program's helper: every argument arrives as it was given,
// whatever characters a file name holds, nothing passes through a shell, and
// a helper that is missing, fails or hangs is told apart without blocking.
// A stand-in "xdg-email" on the PATH records the arguments it gets.

#include "platform/ExternalProgram.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using platform::Launch;

Q_DECLARE_METATYPE(platform::Launch)

namespace {

// Each argument, ended by a NUL byte, into the file $RECORD; then the exit
// code $EXIT_CODE, or a hang or a signal of its own.
const char StandIn[] = "#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECORD\"\n"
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

    QStringList recorded() const
    {
        QByteArray bytes = testfiles::readFile(record());
        QStringList arguments;
        if (bytes.isEmpty())
            return arguments;
        bytes.chop(1);
        for (const QByteArray &one : bytes.split('\0'))
            arguments << QFile::decodeName(one);
        return arguments;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(bin.isValid() && files.isValid());
        const QString script = bin.filePath(QStringLiteral("xdg-email"));
        QVERIFY(testfiles::writeFile(script, StandIn));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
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

    // The file reaches the mail program as one argument after --attach, by
    // its full path (so a leading dash is no option), with every character
    // as it is; shell syntax in a name runs nothing.
    void fileNamesArriveWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QStringLiteral("my letter  to you.zip");
        QTest::newRow("quotes") << QStringLiteral("it's \"here\".zip");
        QTest::newRow("leading dash") << QStringLiteral("--help.zip");
        QTest::newRow("newline") << QStringLiteral("two\nlines.zip");
        QTest::newRow("shell syntax") << QStringLiteral("a;touch pwned`touch pwned`$(touch pwned)|*&.zip");
        QTest::newRow("non-Latin") << QStringLiteral("Gr\u00fc\u00dfe \u043f\u0438\u0441\u044c\u043c\u043e \u4fe1.zip");
    }
    void fileNamesArriveWhole()
    {
        QFETCH(QString, name);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(files.path()));
        QVERIFY(testfiles::writeFile(name, "PK"));
        platform::XdgMail mail;
        const Launch result = mail.attach(name);
        QDir::setCurrent(previous);
        QCOMPARE(result, Launch::Started);
        QCOMPARE(recorded(), (QStringList{QStringLiteral("--attach"), files.filePath(name)}));
        QVERIFY(!QFile::exists(files.filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(bin.filePath(QStringLiteral("pwned"))));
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

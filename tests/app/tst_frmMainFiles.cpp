// The file rows and the text-box file buttons: choosing, refusing and
// dropping the file to append, the output file and the received message;
// loading a text file into the text box and saving it. Folders, pipes and
// files at and past the size limits are among the cases.

#include "MainWindowFixture.h"

#include "engine/ArmoredMessage.h"
#include "engine/EncDecMsg2.h"
#include "engine/WorkFolder.h"
#include "support/ObeyingPermissions.h"
#include "support/TestFiles.h"
#include "util/StrProc.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QRadioButton>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using platform::Button;
using platform::Icon;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

// Drops one local file on a widget as the desktop would.
void DropFile(QWidget *target, const QString &path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

} // namespace

class TestFrmMainFiles : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;

    // A fixture file of the kind named: "bytes:N" N random bytes, "sparse:N"
    // a file N bytes larger than the largest message, "folder", "fifo",
    // "missing", "unreadable" (a file without permissions), or the content given.
    QString makePath(const QString &name, const QByteArray &what)
    {
        const QString path = f.filePath(name);
        if (what == "folder") {
            QDir().mkpath(path);
        } else if (what == "fifo") {
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
        } else if (what.startsWith("sparse:")) {
            testfiles::writeFile(path, QByteArray());
            QFile::resize(path, EncDecMsg2::MaxMessageFileSize + what.mid(7).toLongLong());
        } else if (what.startsWith("bytes:")) {
            testfiles::writeFile(path, testfiles::randomBytes(what.mid(6).toLongLong(), 3));
        } else if (what == "unreachable") {
            // A file in a folder that may not be searched.
            QDir().mkpath(path + QStringLiteral(".closed"));
            testfiles::writeFile(path + QStringLiteral(".closed/") + name, "PK");
            QFile::setPermissions(path + QStringLiteral(".closed"), {});
            return path + QStringLiteral(".closed/") + name;
        } else if (what != "missing") {
            testfiles::writeFile(path, what);
            if (what == "unreadable")
                QFile::setPermissions(path, {});
        }
        return path;
    }

    // The last box shown, or a box with title "<none>".
    fakes::ShownBox lastBox() const
    {
        return f.services->messageBox.shown.isEmpty()
            ? fakes::ShownBox{QStringLiteral("<none>"), {}, {}, {}, {}}
            : f.services->messageBox.shown.last();
    }

private slots:
    void initTestCase() { QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat"))); }
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { QVERIFY(f.tearDown()); }

    // The file to append, chosen with the button or dropped on its row:
    // the same checks, the same warnings.
    void fileToAppend_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("title"); // 0: accepted
        QTest::addColumn<QString>("text");
        const QString largest = QString::number(2027520);
        for (const bool drop : {false, true}) {
            const char *how = drop ? "dropped" : "chosen";
            QTest::addRow("%s, largest", how) << QByteArray("bytes:2027520") << drop << 0 << QString();
            QTest::addRow("%s, one byte more", how)
                << QByteArray("bytes:2027521") << drop << 59
                << QStringLiteral("\n") + PT(49) + QStringLiteral(": ") + StrProc::FormatKb(2027521);
            QTest::addRow("%s, empty", how) << QByteArray("") << drop << 51 << PT(50);
            QTest::addRow("%s, folder", how) << QByteArray("folder") << drop << 51 << PT(416);
            QTest::addRow("%s, pipe", how) << QByteArray("fifo") << drop << 51 << PT(416);
            QTest::addRow("%s, missing", how) << QByteArray("missing") << drop << 51
                                              << PT(47) + QLatin1Char(' ');
        }
    }

    void fileToAppend()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, drop);
        QFETCH(int, title);
        QFETCH(QString, text);
        const QString path = makePath(QStringLiteral("Plan.pdf"), content);
        auto w = f.start();
        QVERIFY(w);
        w->cmdViewCiphertext->setEnabled(true);
        if (title)
            f.services->messageBox.answers.enqueue(Button::Ok);
        if (drop) {
            DropFile(w->txbFile[0], path);
        } else {
            f.services->fileDialog.answers.enqueue({path, QString()});
            QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
            QCOMPARE(f.services->fileDialog.requests.last().title, PT(14));
            QVERIFY(!f.services->fileDialog.requests.last().save);
        }
        // Whatever the outcome, the report no longer matches the message.
        QVERIFY(!w->cmdViewCiphertext->isEnabled());
        if (!title) {
            QVERIFY(f.services->messageBox.shown.isEmpty());
            QCOMPARE(w->txbFile[0]->text(), path);
            QVERIFY(w->cmdClearFile[0]->isVisible());
            return;
        }
        QVERIFY(w->txbFile[0]->text().isEmpty());
        QCOMPARE(lastBox().title, PT(title));
        QCOMPARE(lastBox().icon, Icon::Exclamation);
        QVERIFY2(lastBox().text.contains(text), qPrintable(lastBox().text));
        QVERIFY(lastBox().text.contains(path));
        if (title == 59)
            QVERIFY(lastBox().text.endsWith(
                PT(406) + QLatin1Char(' ') + StrProc::FormatBytesAndKb(2027520, false)
                + QLatin1Char('.')));
    }

    // Names are checked before anything is read: 990 characters pass the
    // name check, 991 do not.
    void nameLengthLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("text");
        QTest::newRow("990") << 990 << 47; // passes; the missing file then cannot be read
        QTest::newRow("991") << 991 << 61;
    }

    void nameLengthLimit()
    {
        QFETCH(int, length);
        QFETCH(int, text);
        auto w = f.start();
        QVERIFY(w);
        const QString path = QStringLiteral("/nowhere/") + QString(length - 4, QLatin1Char('n'))
            + QStringLiteral(".txt");
        f.services->fileDialog.answers.enqueue({path, QString()});
        f.services->messageBox.answers.enqueue(Button::Ok);
        QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
        QCOMPARE(lastBox().title, PT(51));
        QVERIFY(lastBox().text.startsWith(PT(text)));
    }

    // The output file and the received message: dialog titles and filters,
    // and what a dropped folder, pipe or missing file does.
    void messageFileRows_data()
    {
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("refusal"); // the warning's text; 0: accepted
        QTest::addColumn<bool>("flagged"); // accepted, with the warning that it is no message
        QTest::newRow("output, new name") << false << QByteArray("missing") << 0 << false;
        QTest::newRow("output, existing file") << false << QByteArray("old") << 0 << false;
        QTest::newRow("output, empty file") << false << QByteArray() << 0 << false;
        QTest::newRow("output, folder") << false << QByteArray("folder") << 417 << false;
        QTest::newRow("output, pipe") << false << QByteArray("fifo") << 417 << false;
        QTest::newRow("output, device") << false << QByteArray("/dev/full") << 417 << false;
        QTest::newRow("received, file") << true << MainWindowFixture::messageFileStart() << 0 << false;
        QTest::newRow("received, missing") << true << QByteArray("missing") << 584 << false;
        QTest::newRow("received, folder") << true << QByteArray("folder") << 417 << false;
        QTest::newRow("received, pipe") << true << QByteArray("fifo") << 417 << false;
        QTest::newRow("received, device") << true << QByteArray("/dev/zero") << 417 << false;
        QTest::newRow("received, empty") << true << QByteArray() << 50 << false;
        QTest::newRow("received, largest") << true << QByteArray("sparse:0") << 0 << true;
        QTest::newRow("received, one byte more") << true << QByteArray("sparse:1") << 586 << false;
        QTest::newRow("received, unreadable") << true << QByteArray("unreadable") << 585 << false;
        QTest::newRow("received, in a folder that may not be searched")
            << true << QByteArray("unreachable") << 585 << false;
    }

    void messageFileRows()
    {
        QFETCH(bool, decrypt);
        QFETCH(QByteArray, content);
        QFETCH(int, refusal);
        QFETCH(bool, flagged);
        const bool acceptedAsIs = refusal == 0;
        const QString path = content.startsWith("/dev/")
            ? QString::fromLatin1(content)
            : makePath(QStringLiteral("message.zip"), content);
        const auto reopen = qScopeGuard([&] {
            if (content == "unreachable")
                QFile::setPermissions(QFileInfo(path).path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        const testfiles::ObeyingPermissions obeying;
        if (!obeying.obeyed() && (content == "unreadable" || content == "unreachable"))
            QSKIP("permissions are not checked for this account");
        auto w = f.start();
        QVERIFY(w);
        if (decrypt)
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        const int row = decrypt ? 0 : 1;

        // Chosen with the button or dropped on the row: the same checks. A
        // name without an extension typed in the output dialog becomes a
        // new ".zip" file.
        for (const bool drop : {false, true}) {
            const bool withSuffix = !drop && !decrypt && QFileInfo(path).suffix().isEmpty();
            const bool takes = withSuffix || acceptedAsIs;
            const QString shown = withSuffix ? path + QStringLiteral(".zip") : path;
            if (!takes || flagged)
                f.services->messageBox.answers.enqueue(Button::Ok);
            if (drop) {
                DropFile(w->txbFile[row], path);
            } else {
                f.services->fileDialog.answers.enqueue({path, QString()});
                QTest::mouseClick(w->cmdSpecifyFile[row], Qt::LeftButton);
                const platform::FileDialogRequest request = f.services->fileDialog.requests.last();
                QCOMPARE(request.title, PT(decrypt ? 16 : 15) + QStringLiteral("--") + PT(89));
                // The received message may have been renamed: every file
                // can be listed too. A mail body saved as text is listed
                // with the messages.
                QCOMPARE(request.filter, decrypt ? PT(88) + QStringLiteral(" (*.zip *.txt);;") + PT(48)
                                                       + QStringLiteral(" (*)")
                                                 : PT(88) + QStringLiteral(" (*.zip)"));
                QCOMPARE(request.save, !decrypt);
                QCOMPARE(request.defaultSuffix, decrypt ? QString() : QStringLiteral("zip"));
            }
            QCOMPARE(w->txbFile[row]->text(), takes ? shown : QString());
            if (!takes || flagged) {
                QCOMPARE(lastBox().title, PT(51));
                QCOMPARE(lastBox().text, PT(takes ? 687 : refusal) + QLatin1Char('\n') + path);
            }
            if (takes && !drop) {
                QTest::mouseClick(w->cmdClearFile[row], Qt::LeftButton);
                QVERIFY(w->txbFile[row]->text().isEmpty());
            }
        }
        // The mode switch keeps what the row holds.
        QTest::mouseClick(decrypt ? w->optEncrypt : w->optDecrypt, Qt::LeftButton);
        QTest::mouseClick(decrypt ? w->optDecrypt : w->optEncrypt, Qt::LeftButton);
        QCOMPARE(w->txbFile[row]->text(), acceptedAsIs ? path : QString());
    }

    // A received message named when the program starts: a path, a relative
    // path or a file:// address (as the desktop hands it over, escapes and
    // all) puts it on the received-message row of decrypt mode through the
    // row's checks; each kind of file that cannot be a message, several
    // files and an address of no local file are refused with a warning and
    // an empty row. The focus waits on the key button, or on the decrypt
    // command once a key is set.
    void openFromCommandLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("form"); // path, relative, uri, localhost, several, or the argument
        QTest::addColumn<int>("refusal");  // the warning's text; 0: accepted
        const QByteArray message = MainWindowFixture::messageFileStart();
        const QByteArray armored = "Hello,\n\n> " + Armor::Encode(message).replace("\n", "\n> ");
        const QString odd = QStringLiteral("Brief an J\u00f6rg #1 (100%) \u0444\u0430\u0439\u043b.zip");
        QTest::newRow("path") << "message.zip" << message << "path" << 0;
        QTest::newRow("relative path") << "message.zip" << message << "relative" << 0;
        QTest::newRow("file address with escapes") << odd << message << "uri" << 0;
        QTest::newRow("file address on localhost") << odd << message << "localhost" << 0;
        QTest::newRow("armored text") << "mail body.txt" << armored << "path" << 0;
        QTest::newRow("leading dash") << "-message.zip" << message << "relative" << 0;
        QTest::newRow("missing") << "message.zip" << QByteArray("missing") << "uri" << 584;
        QTest::newRow("folder") << "inbox" << QByteArray("folder") << "path" << 417;
        QTest::newRow("pipe") << "message.zip" << QByteArray("fifo") << "path" << 417;
        QTest::newRow("device") << QString() << QByteArray() << "/dev/null" << 417;
        QTest::newRow("empty") << "message.zip" << QByteArray() << "path" << 50;
        QTest::newRow("over the limit") << "message.zip" << QByteArray("sparse:1") << "path" << 586;
        QTest::newRow("unreadable") << "message.zip" << QByteArray("unreadable") << "path" << 585;
        QTest::newRow("several") << "message.zip" << message << "several" << 587;
        QTest::newRow("another computer") << QString() << QByteArray()
                                          << "file://server/share/message.zip" << 588;
        QTest::newRow("web address") << QString() << QByteArray()
                                     << "https://example.org/message.zip" << 588;
        // An escaped control character in the address of a message that
        // exists: the part before a NUL names a real file, the rest a
        // disguise; a line break, an escape, DEL or a C1 control hide how
        // the name reads.
        QTest::newRow("NUL in the address")
            << "message.zip" << message << "uri+%00-this-is-a-pdf.pdf" << 706;
        QTest::newRow("NUL at the end of the address") << "message.zip" << message << "uri+%00" << 706;
        QTest::newRow("line break in the address") << "message.zip" << message << "uri+%0A.pdf" << 706;
        QTest::newRow("escape in the address") << "message.zip" << message << "uri+%1B[8m" << 706;
        QTest::newRow("DEL in the address") << "message.zip" << message << "uri+%7F" << 706;
        QTest::newRow("C1 control in the address") << "message.zip" << message << "uri+%C2%85" << 706;
        QTest::newRow("control character on localhost")
            << "message.zip" << message << "localhost+%09" << 706;
    }

    void openFromCommandLine()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, form);
        QFETCH(int, refusal);
        const testfiles::ObeyingPermissions obeying;
        if (!obeying.obeyed() && content == "unreadable")
            QSKIP("permissions are not checked for this account");
        const QString path = name.isEmpty() ? form : makePath(name, content);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(f.files->path()));
        QStringList arguments{path};
        if (form == QLatin1String("relative"))
            arguments = {QStringLiteral("./") + name};
        else if (form.startsWith(QLatin1String("uri")))
            arguments = {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + form.mid(4)};
        else if (form.startsWith(QLatin1String("localhost")))
            arguments = {QStringLiteral("file://localhost")
                         + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).mid(7)
                         + form.mid(10)};
        else if (form == QLatin1String("several"))
            arguments = {path, makePath(QStringLiteral("second.zip"), content)};
        const QString shown = refusal ? QString() : QDir::cleanPath(path);

        for (const bool withKey : {false, true}) {
            auto w = f.start();
            QVERIFY(w);
            if (withKey)
                MainWindowFixture::enterKey(*w, QStringLiteral("Correct horse battery 42"));
            if (refusal)
                f.services->messageBox.answers.enqueue(Button::Ok);
            const qsizetype boxes = f.services->messageBox.shown.size();
            w->OpenFromCommandLine(arguments);
            QVERIFY(w->optDecrypt->isChecked());
            QVERIFY(!w->blnEncrypt);
            QCOMPARE(w->txbFile[0]->text(), shown);
            QCOMPARE(w->strFileBoxText[1], shown);
            QCOMPARE(f.services->messageBox.shown.size(), boxes + (refusal ? 1 : 0));
            if (refusal) {
                QCOMPARE(lastBox().title, PT(51));
                QVERIFY2(lastBox().text.startsWith(PT(refusal) + QLatin1Char('\n')),
                         qPrintable(lastBox().text));
                const bool showsArgument = refusal == 588 || refusal == 706;
                QVERIFY(lastBox().text.endsWith(refusal == 587 ? arguments.join(QLatin1Char('\n'))
                                                : showsArgument ? arguments.constFirst()
                                                                : path));
            }
            QCOMPARE(w->focusWidget(), withKey ? static_cast<QWidget *>(w->cmdDecryptMessage)
                                               : static_cast<QWidget *>(w->cmdQuickKey));
        }
        QDir::setCurrent(previous);
    }

    // A received file that is no message (a document, a picture, an
    // archive, a letter) is flagged as soon as it is named: on the command
    // line, with the row's button or dropped on the row. It stays on the
    // row, so a message damaged in its first bytes can still be tried. A
    // message file, damaged further on or not, and a text holding a block
    // (cut or whole, with a mail's lines around it) are taken silently.
    void noMessageIsFlaggedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("flagged");
        const QByteArray block = Armor::Encode(MainWindowFixture::messageFileStart());
        QTest::newRow("PDF") << QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\n")
                                    + testfiles::randomBytes(500, 11)
                             << true;
        QTest::newRow("JPEG") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01", 13)
                                     + testfiles::randomBytes(500, 12)
                              << true;
        QTest::newRow("ZIP archive") << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00\x21\x5a", 12)
                                            + testfiles::randomBytes(500, 13)
                                     << true;
        QTest::newRow("a letter") << QByteArray("Dear Anna,\nsee you on Friday.\nBen\n") << true;
        QTest::newRow("shorter than a header") << QByteArray("PK\x03\x04") << true;
        QTest::newRow("header length past the end") << QByteArray(11, 'x') + '\x30' << true;
        QTest::newRow("message file") << MainWindowFixture::messageFileStart() << false;
        QTest::newRow("message file, damaged further on")
            << MainWindowFixture::messageFileStart().left(220) + QByteArray(300, '\0') << false;
        QTest::newRow("mail body with a block")
            << "From: Anna\nSubject: Friday\n\n> " + QByteArray(block).replace("\n", "\n> ") + "\nBen\n"
            << false;
        QTest::newRow("block cut before its END line")
            << block.left(block.indexOf("-----END")) << false;
    }

    void noMessageIsFlaggedAtOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, flagged);
        const QString path = makePath(QStringLiteral("received.zip"), content);
        auto w = f.start();
        QVERIFY(w);
        for (const QString &way : {QStringLiteral("command line"), QStringLiteral("button"),
                                   QStringLiteral("drop")}) {
            const qsizetype boxes = f.services->messageBox.shown.size();
            if (flagged)
                f.services->messageBox.answers.enqueue(Button::Ok);
            if (way == QLatin1String("command line")) {
                w->OpenFromCommandLine({path});
            } else if (way == QLatin1String("button")) {
                f.services->fileDialog.answers.enqueue({path, QString()});
                QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
            } else {
                DropFile(w->txbFile[0], path);
            }
            QCOMPARE(w->txbFile[0]->text(), path);
            QCOMPARE(f.services->messageBox.shown.size(), boxes + (flagged ? 1 : 0));
            if (flagged) {
                QCOMPARE(lastBox().title, PT(51));
                QCOMPARE(lastBox().icon, Icon::Exclamation);
                QCOMPARE(lastBox().text, PT(687) + QLatin1Char('\n') + path);
            }
            QTest::mouseClick(w->cmdClearFile[0], Qt::LeftButton);
        }
    }

    // The window's title names the received file on its row, so that the
    // windows opened for several messages are told apart; a file to append
    // is not named, and an empty row names none.
    void titleNamesTheReceivedFile()
    {
        const QString message = makePath(QStringLiteral("from Anna.zip"), MainWindowFixture::messageFileStart());
        const QString other = makePath(QStringLiteral("from Ben.zip"), MainWindowFixture::messageFileStart());
        const QString attachment = makePath(QStringLiteral("photo.jpg"), "bytes:300");
        auto w = f.start();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Sealpost"));
        f.services->fileDialog.answers.enqueue({attachment, QString()});
        QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
        QCOMPARE(w->txbFile[0]->text(), attachment);
        QCOMPARE(w->windowTitle(), QStringLiteral("Sealpost"));

        w->OpenFromCommandLine({message});
        QCOMPARE(w->windowTitle(), QStringLiteral("from Anna.zip - Sealpost"));
        DropFile(w->txbFile[0], other);
        QCOMPARE(w->windowTitle(), QStringLiteral("from Ben.zip - Sealpost"));
        QTest::mouseClick(w->optEncrypt, Qt::LeftButton);
        QCOMPARE(w->windowTitle(), QStringLiteral("Sealpost"));
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        QCOMPARE(w->windowTitle(), QStringLiteral("from Ben.zip - Sealpost"));
        QTest::mouseClick(w->cmdClearFile[0], Qt::LeftButton);
        QCOMPARE(w->windowTitle(), QStringLiteral("Sealpost"));
    }

    // An output file named without an extension gets ".zip", so that the
    // received-message dialog lists it on the other side.
    void outputFileGetsAnExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no extension") << "letter" << "letter.zip";
        QTest::newRow(".zip") << "letter.zip" << "letter.zip";
        QTest::newRow("another extension") << "letter.msg" << "letter.msg";
        QTest::newRow("dot in the folder") << "v1.2/letter" << "v1.2/letter.zip";
    }

    void outputFileGetsAnExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QVERIFY(QDir(f.files->path()).mkpath(QStringLiteral("v1.2")));
        auto w = f.start();
        QVERIFY(w);
        f.services->fileDialog.answers.enqueue({f.filePath(typed), QString()});
        QTest::mouseClick(w->cmdSpecifyFile[1], Qt::LeftButton);
        QCOMPARE(w->txbFile[1]->text(), f.filePath(shown));
        QCOMPARE(w->strFileBoxText[2], f.filePath(shown));
    }

    // Loading a text file: the limits, the kinds that are refused with their
    // reason, and the decoding that keeps every letter.
    void loadTextFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("loaded"); // null: refused
        QTest::addColumn<int>("title");
        QTest::addColumn<QString>("reason");
        QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e\r\nzwei\r\n") << QStringLiteral("Grüße\nzwei") << 0 << QString();
        QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbfTitel: \xe2\x82\xac 5\n") << QStringLiteral("Titel: € 5") << 0 << QString();
        QTest::newRow("Windows-1252") << QByteArray("Gr\xfc\xdf" "e \x80 \x84zitiert\x93\n") << QStringLiteral("Grüße € „zitiert“") << 0 << QString();
        QTest::newRow("lone CR") << QByteArray("one\rtwo\r") << QStringLiteral("one\ntwo") << 0 << QString();
        QTest::newRow("largest") << QByteArray(61440, 'a') << QString(61440, QLatin1Char('a')) << 0 << QString();
        QTest::newRow("one byte more") << QByteArray(61441, 'a') << QString() << 58 << PT(49);
        QTest::newRow("empty") << QByteArray() << QString() << 51 << PT(50);
        QTest::newRow("binary") << testfiles::randomBytes(4000, 9) << QString() << 8 << PT(395);
        QTest::newRow("UTF-16") << QByteArray("\xff\xfeh\0i\0 \0t\0h\0e\0r\0e\0", 18) << QString() << 8 << PT(392);
        QTest::newRow("RTF") << QByteArray("{\\rtf1\\ansi hello}") << QString() << 8 << PT(398);
        QTest::newRow("folder") << QByteArray("folder") << QString() << 51 << PT(417);
        QTest::newRow("pipe") << QByteArray("fifo") << QString() << 51 << PT(417);
    }

    void loadTextFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, loaded);
        QFETCH(int, title);
        QFETCH(QString, reason);
        const QString path = makePath(QStringLiteral("letter.txt"), content);
        for (const bool drop : {false, true}) {
            auto w = f.start();
            QVERIFY(w);
            w->txbText->setPlainText(QStringLiteral("kept"));
            if (title)
                f.services->messageBox.answers.enqueue(Button::Ok);
            if (drop) {
                DropFile(w->txbText->viewport(), path);
            } else {
                f.services->fileDialog.answers.enqueue({path, QString()});
                QTest::mouseClick(w->cmdLoadSaveTextbox[0], Qt::LeftButton);
                QCOMPARE(f.services->fileDialog.requests.last().title, PT(42));
            }
            QCOMPARE(w->txbText->toPlainText(), loaded.isNull() ? QStringLiteral("kept") : loaded);
            if (title) {
                QCOMPARE(lastBox().title, PT(title));
                QVERIFY2(lastBox().text.contains(reason), qPrintable(lastBox().text));
                QVERIFY(lastBox().text.contains(path));
            }
            // A text too large names the text limit, not the appended file's.
            if (title == 58)
                QVERIFY2(lastBox().text.endsWith(QStringLiteral("\n\n") + PT(60) + QLatin1Char(' ')
                                                 + StrProc::FormatBytesAndKb(61440, false)),
                         qPrintable(lastBox().text));
            f.services->messageBox.shown.clear();
        }
    }

    // In decrypt mode the text box is read-only and takes no dropped file.
    void noDropOnTheReadOnlyTextBox()
    {
        const QString path = makePath(QStringLiteral("letter.txt"), "Hello\n");
        auto w = f.start();
        QVERIFY(w);
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        DropFile(w->txbText->viewport(), path);
        QVERIFY(w->txbText->toPlainText().isEmpty());
    }

    void saveTextBox()
    {
        auto w = f.start();
        QVERIFY(w);
        // Nothing to save: told so, no dialog.
        f.services->messageBox.answers.enqueue(Button::Ok);
        w->cmdLoadSaveTextbox_Click(1);
        QCOMPARE(lastBox().text, PT(44));
        QVERIFY(lastBox().title.isEmpty());
        QVERIFY(f.services->fileDialog.requests.isEmpty());

        w->txbText->setPlainText(QStringLiteral("Grüße\nzwei"));
        const QString path = f.filePath(QStringLiteral("saved.txt"));
        f.services->fileDialog.answers.enqueue({path, QString()});
        w->cmdLoadSaveTextbox_Click(1);
        QCOMPARE(f.services->fileDialog.requests.last().title, PT(45));
        QVERIFY(f.services->fileDialog.requests.last().save);
        QVERIFY(f.services->fileDialog.requests.last().confirmOverwrite);
        QCOMPARE(testfiles::readFile(path), QByteArray("Gr\xc3\xbc\xc3\x9f" "e\r\nzwei\r\n"));

        // A file that cannot be written is told with the system's reason.
        f.services->fileDialog.answers.enqueue({f.filePath(QStringLiteral("no/such/dir.txt")), QString()});
        f.services->messageBox.answers.enqueue(Button::Ok);
        w->cmdLoadSaveTextbox_Click(1);
        QCOMPARE(lastBox().title, PT(13));
        QVERIFY(!lastBox().text.isEmpty());
    }

    // In decrypt mode a folder dropped on the shown lower row becomes the
    // folder for the appended file; a file there is refused.
    void folderRowTakesOnlyFolders()
    {
        const QString folder = makePath(QStringLiteral("inbox"), "folder");
        const QString file = makePath(QStringLiteral("a.txt"), "x");
        auto w = f.start();
        QVERIFY(w);
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        DropFile(w->txbFile[1], folder);
        QCOMPARE(w->strFolderForAppendedFile, folder);
        QCOMPARE(w->txbFile[1]->text(), folder);
        f.services->messageBox.answers.enqueue(Button::Ok);
        DropFile(w->txbFile[1], file);
        QCOMPARE(lastBox().text, PT(418) + QLatin1Char('\n') + file);
        QCOMPARE(w->strFolderForAppendedFile, folder);
    }
};

QTEST_MAIN(TestFrmMainFiles)
#include "tst_frmMainFiles.moc"

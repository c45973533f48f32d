// The file viewer: a file shown whole or cut short between the two notes,
// the warnings for files that cannot be shown (none of which may hang the
// program), reading the file again on each showing, and the layout.

#include "views/frmView.h"

#include "forms/Placement.h"
#include "forms/Twips.h"
#include "support/FakeServices.h"
#include "support/TestFiles.h"
#include "text/Language.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace forms;

namespace {

// The notes as the user reads them, line breaks included.
const QString Head = QStringLiteral(
    "NOTE: This file is too large to display entirely in this textbox.\r\n"
    "To view the entire contents of the file load it into NotePad,\r\n"
    "WordPad or some other text editor.\r\n\r\n");
const QString Tail = QStringLiteral("NOTE: Entire contents of file have not been displayed.\r\n");

// n characters of text in lines of 60, each character told apart from its
// neighbours so that a shift by one shows.
QString sampleText(int n)
{
    QString text;
    text.reserve(n);
    for (int i = 0; i < n; ++i)
        text += (i % 61 == 60) ? QChar(u'\n') : QChar(u'a' + i % 26);
    return text;
}

// What the text box holds for shown text: its line breaks come back as "\n".
QString asShown(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString readFailure(int errorNumber)
{
    return QStringLiteral("Error") + QString::number(errorNumber) + QStringLiteral(".  ")
        + systemText(errorNumber);
}

// Opens a FIFO for writing if, after a few seconds, something is still
// waiting to read it, which lets a reader stuck in open() go on: a test that
// would otherwise hang fails instead.
class FifoRescuer {
public:
    explicit FifoRescuer(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] { watch(); })
    {
    }
    ~FifoRescuer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool rescued() const { return m_rescued; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_done; }))
            return;
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            m_rescued = true;
            ::close(fd);
        }
    }

    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_rescued{false};
    std::thread m_thread;
};

} // namespace

class tst_frmView : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<fakes::FakeServices> m_services;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString p = path(name);
        if (!testfiles::writeFile(p, bytes))
            qWarning("cannot write %s", qPrintable(p));
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid() && m_runtime.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_services = std::make_unique<fakes::FakeServices>();
        QVERIFY(Language::LoadProgramText(QStringLiteral("slp.dat")));
        QCOMPARE(Head.size(), 168);
        QCOMPARE(Tail.size(), 56);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_services->messageBox.shown.clear();
        m_services->messageBox.answers.clear();
        m_services->messageBox.unexpected = false;
    }

    void cleanup()
    {
        QVERIFY(!m_services->messageBox.unexpected);
        m_dir.reset();
    }

    void cleanupTestCase() { m_services.reset(); }

    // --- What is shown --------------------------------------------------

    void showsTheFileWholeOrCutShort_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<bool>("cut");

        for (int n : {1, 65529, 65530, 65531, 200000}) {
            const QString text = sampleText(n);
            QTest::addRow("%d characters", n) << text.toUtf8() << text << (n >= 65530);
        }
        // Characters, not bytes: 65529 two-byte letters are shown whole.
        const QString umlauts = QString(65529, QChar(0xE4));
        QTest::newRow("65529 two-byte letters") << umlauts.toUtf8() << umlauts << false;
        const QString moreUmlauts = QString(65530, QChar(0xFC));
        QTest::newRow("65530 two-byte letters") << moreUmlauts.toUtf8() << moreUmlauts << true;
        // Not UTF-8: one byte is one character (Windows-1252).
        QByteArray single(65530, 'x');
        single[0] = char(0xE9);
        single[1] = char(0x80);
        QString singleText = QString(65530, QLatin1Char('x'));
        singleText[0] = QChar(0xE9);
        singleText[1] = QChar(0x20AC);
        QTest::newRow("single-byte text of 65530 bytes") << single << singleText << true;
        // Far larger than what is shown, with a multi-byte letter at every
        // place a cut might fall.
        const QString large = QStringLiteral(u"ab\u00E7\u20AC").repeated(150000);
        QTest::newRow("large UTF-8 file") << large.toUtf8() << large << true;
        // Line breaks count as the characters they are in the file.
        const QString crlf = QStringLiteral("0123456789abc\r\n").repeated(4369);
        QTest::newRow("CR LF lines, 65535 characters") << crlf.toUtf8() << crlf << true;
        const QString shortCrlf = crlf.left(65520);
        QTest::newRow("CR LF lines, 65520 characters") << shortCrlf.toUtf8() << shortCrlf << false;
    }

    void showsTheFileWholeOrCutShort()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileText);
        QFETCH(bool, cut);

        const QString expected = cut ? Head + fileText.left(65306) + QStringLiteral("\r\n\r\n") + Tail
                                     : fileText;
        if (cut)
            QCOMPARE(expected.size(), 65534);

        const QString file = write(QStringLiteral("shown.txt"), bytes);
        frmView viewer;
        viewer.ShowFile(file);
        QVERIFY(viewer.isVisible());
        QCOMPARE(viewer.strFilename, file);
        QCOMPARE(viewer.txbText1->toPlainText(), asShown(expected));
        QCOMPARE(viewer.txbText1->textCursor().position(), 0);
        QVERIFY(viewer.txbText1->isReadOnly());
        QCOMPARE(viewer.cmdClose->text(), QStringLiteral("Close"));
        QVERIFY(m_services->messageBox.shown.isEmpty());
    }

    // A cut that would fall between the two halves of a character outside
    // the basic plane leaves the whole character out.
    void cutNeverSplitsACharacter()
    {
        const QString smile = QStringLiteral(u"\U0001F600");
        const QString text = QString(65305, QLatin1Char('a')) + smile + QString(300, QLatin1Char('b'));
        const QString shown = frmView::DisplayText(text);
        QCOMPARE(shown, Head + QString(65305, QLatin1Char('a')) + QStringLiteral("\r\n\r\n") + Tail);

        const QString fits = QString(65304, QLatin1Char('a')) + smile + QString(300, QLatin1Char('b'));
        QCOMPARE(frmView::DisplayText(fits),
                 Head + QString(65304, QLatin1Char('a')) + smile + QStringLiteral("\r\n\r\n") + Tail);
    }

    // --- Files that cannot be shown -------------------------------------

    void warnsAndHidesForFilesItCannotShow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");

        const QString readError = QStringLiteral("Error reading file");
        for (bool open : {false, true}) {
            const char *when = open ? "viewer open" : "viewer hidden";
            QTest::addRow("empty file, %s", when)
                << "empty" << open << "Error" << "File is empty!";
            QTest::addRow("byte-order mark only, %s", when)
                << "bom" << open << "Error" << "File is empty!";
            QTest::addRow("missing file, %s", when)
                << "missing" << open << readError << readFailure(ENOENT);
            QTest::addRow("missing folder, %s", when)
                << "missing folder" << open << readError << readFailure(ENOENT);
            QTest::addRow("folder, %s", when) << "folder" << open << readError << readFailure(EISDIR);
            QTest::addRow("FIFO, %s", when) << "fifo" << open << readError << readFailure(EINVAL);
            QTest::addRow("device, %s", when) << "device" << open << readError << readFailure(EINVAL);
            QTest::addRow("no name, %s", when) << "no name" << open << readError << readFailure(ENOENT);
        }
    }

    void warnsAndHidesForFilesItCannotShow()
    {
        QFETCH(QString, kind);
        QFETCH(bool, openBefore);
        QFETCH(QString, title);
        QFETCH(QString, message);

        QString target;
        std::unique_ptr<FifoRescuer> rescuer;
        if (kind == QLatin1String("empty")) {
            target = write(QStringLiteral("empty.txt"), QByteArray());
        } else if (kind == QLatin1String("bom")) {
            target = write(QStringLiteral("bom.txt"), QByteArray("\xEF\xBB\xBF"));
        } else if (kind == QLatin1String("missing")) {
            target = path(QStringLiteral("absent.txt"));
        } else if (kind == QLatin1String("missing folder")) {
            target = path(QStringLiteral("nowhere/help.txt"));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
            target = path(QStringLiteral("sub"));
        } else if (kind == QLatin1String("fifo")) {
            target = path(QStringLiteral("pipe"));
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            rescuer = std::make_unique<FifoRescuer>(target);
        } else if (kind == QLatin1String("device")) {
            target = QStringLiteral("/dev/null");
        }

        frmView viewer;
        if (openBefore) {
            viewer.ShowFile(write(QStringLiteral("good.txt"), "readable"));
            QVERIFY(viewer.isVisible());
        }
        m_services->messageBox.answers.enqueue(platform::Button::Ok);
        viewer.ShowFile(target);
        if (rescuer) {
            QVERIFY2(!rescuer->rescued(), "the viewer waited on the FIFO");
            rescuer.reset();
        }

        QCOMPARE(m_services->messageBox.shown.size(), 1);
        const fakes::ShownBox box = m_services->messageBox.shown.first();
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, message);
        QCOMPARE(box.icon, platform::Icon::Exclamation);
        QCOMPARE(box.buttons, platform::Buttons::Ok);
        QVERIFY(viewer.isHidden());
        QVERIFY(viewer.txbText1->toPlainText().isEmpty());
    }

    void warnsForAFileItMayNotRead()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser reads any file");
        const QString file = write(QStringLiteral("locked.txt"), "secret");
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        m_services->messageBox.answers.enqueue(platform::Button::Ok);
        frmView viewer;
        viewer.ShowFile(file);
        QCOMPARE(m_services->messageBox.shown.size(), 1);
        QCOMPARE(m_services->messageBox.shown.first().title, QStringLiteral("Error reading file"));
        QCOMPARE(m_services->messageBox.shown.first().text, readFailure(EACCES));
        QVERIFY(viewer.isHidden());
    }

    // --- Reading again --------------------------------------------------

    // Every showing reads the file as it is now and shows it from the top,
    // whether ShowFile shows the viewer, the program shows it again, ShowFile
    // is called while it is open, or the user comes back to it from another
    // window.
    void readsTheFileAgainOnEachShowing()
    {
        const QString file = path(QStringLiteral("help.txt"));
        QVERIFY(testfiles::writeFile(file, "first"));
        frmView viewer;
        viewer.ShowFile(file);
        QCOMPARE(viewer.txbText1->toPlainText(), QStringLiteral("first"));

        QTest::mouseClick(viewer.cmdClose, Qt::LeftButton);
        QVERIFY(viewer.isHidden());
        QVERIFY(testfiles::writeFile(file, "second"));
        viewer.ShowFile(file);
        QVERIFY(viewer.isVisible());
        QCOMPARE(viewer.txbText1->toPlainText(), QStringLiteral("second"));

        viewer.hide();
        QVERIFY(testfiles::writeFile(file, "third"));
        viewer.show();
        QTRY_COMPARE(viewer.txbText1->toPlainText(), QStringLiteral("third"));

        // Open already: the new file is read at once.
        const QString other = write(QStringLiteral("other.txt"), "another file");
        viewer.ShowFile(other);
        QCOMPARE(viewer.txbText1->toPlainText(), QStringLiteral("another file"));
        QCOMPARE(viewer.strFilename, other);

        // Back from another window of the program.
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QWidget mainWindow;
        mainWindow.show();
        mainWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        viewer.txbText1->moveCursor(QTextCursor::End);
        QVERIFY(testfiles::writeFile(other, "changed\nmeanwhile"));
        viewer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QTRY_COMPARE(viewer.txbText1->toPlainText(), QStringLiteral("changed\nmeanwhile"));
        QCOMPARE(viewer.txbText1->textCursor().position(), 0);
    }

    // Coming back from another program is no new showing: the file is not
    // read again and the reader keeps the place.
    void keepsThePlaceWhenBackFromAnotherProgram()
    {
        const QString file = write(QStringLiteral("help.txt"), "line one\nline two");
        frmView viewer;
        viewer.ShowFile(file);
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        viewer.txbText1->moveCursor(QTextCursor::End);
        const int place = viewer.txbText1->textCursor().position();
        QVERIFY(place > 0);
        QVERIFY(testfiles::writeFile(file, "changed meanwhile"));

        // Another program becomes active (no window of ours is), then the
        // viewer again. A bare QWindow stands for the other program: while
        // it is active, the application has no active widget window.
        QWindow otherProgram;
        otherProgram.resize(100, 100);
        otherProgram.show();
        otherProgram.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&otherProgram));
        QVERIFY(!viewer.isActiveWindow());
        QVERIFY(!QApplication::activeWindow());
        viewer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QCoreApplication::processEvents();
        QCOMPARE(viewer.txbText1->toPlainText(), QStringLiteral("line one\nline two"));
        QCOMPARE(viewer.txbText1->textCursor().position(), place);
    }

    // The help files' tables and underlines line up in a fixed-width font;
    // a line wider than the window wraps at word boundaries, so nothing is
    // cut at the right edge, while lines that fit stay as the file has them.
    // Texts in the chosen language.
    void fixedWidthFontWrapsAtWordsAndProgramTexts()
    {
        frmView viewer;
        QCOMPARE(viewer.txbText1->font().family(), QStringLiteral("Courier New"));
        QVERIFY(QFontInfo(viewer.txbText1->font()).fixedPitch());
        QByteArray longLine;
        for (int i = 0; i < 30; ++i)
            longLine += "word" + QByteArray::number(i) + ' ';
        viewer.ShowFile(write(QStringLiteral("table.txt"),
                              "Name  Size\n" + QByteArray(20, '=') + "\n" + longLine.trimmed() + "\n"));
        viewer.resize(Twips::ToPixels(4000), Twips::ToPixels(3000));
        QCoreApplication::processEvents();
        const QTextDocument *document = viewer.txbText1->document();
        QCOMPARE(document->blockCount(), 4);
        const qreal room = viewer.txbText1->viewport()->width();
        QCOMPARE(document->findBlockByNumber(0).layout()->lineCount(), 1);
        QCOMPARE(document->findBlockByNumber(1).layout()->lineCount(), 1);
        const QTextBlock wrapped = document->findBlockByNumber(2);
        QTextLayout *layout = wrapped.layout();
        QVERIFY2(layout->lineCount() > 2, qPrintable(QString::number(layout->lineCount())));
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QVERIFY(line.naturalTextWidth() <= room);
            // Each screen line starts with a whole word.
            QVERIFY2(wrapped.text().mid(line.textStart(), 4) == QLatin1String("word"),
                     qPrintable(wrapped.text().mid(line.textStart(), 10)));
        }
        QVERIFY(!viewer.txbText1->horizontalScrollBar()->isVisible());

        const int language = Language::intLanguage;
        Language::intLanguage = Language::intGerman;
        viewer.ShowFile(write(QStringLiteral("help.txt"), "Hilfe"));
        Language::intLanguage = language;
        QCOMPARE(viewer.cmdClose->text(), QStringLiteral("Schließen"));
        QCOMPARE(viewer.lblFind->text(), QStringLiteral("Suchen:"));
    }

    // --- Find -----------------------------------------------------------

    // Ctrl+F opens the find row with the focus in it; typing finds the first
    // match from the caret on, F3 the next and Shift+F3 the one before, going
    // round past either end and saying so; case does not count.
    void findMovesThroughTheMatches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("firstStart"); // the match found as typed, -1 none
        QTest::addColumn<QString>("keys");   // F: F3, B: Shift+F3
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QList<int>>("statuses"); // program text shown, 0 none

        const QString three = QStringLiteral("Key one, key two,\nKEY three");
        QTest::newRow("forwards, round past the end")
            << three << "key" << 0 << "FFF" << QList<int>{9, 18, 0} << QList<int>{0, 0, 695};
        QTest::newRow("backwards, round past the start")
            << three << "KEY" << 0 << "BBB" << QList<int>{18, 9, 0} << QList<int>{696, 0, 0};
        QTest::newRow("one match, found again from the top")
            << three << "two" << 13 << "F" << QList<int>{13} << QList<int>{695};
        QTest::newRow("no match") << three << "lock" << -1 << "FB" << QList<int>{-1, -1}
                                  << QList<int>{694, 694};
        QTest::newRow("letters beyond ASCII")
            << QStringLiteral("Größe und GRÖSSE und größe") << QStringLiteral("GRÖßE") << 0 << "F"
            << QList<int>{21} << QList<int>{0};
    }

    void findMovesThroughTheMatches()
    {
        QFETCH(QString, text);
        QFETCH(QString, wanted);
        QFETCH(int, firstStart);
        QFETCH(QString, keys);
        QFETCH(QList<int>, starts);
        QFETCH(QList<int>, statuses);

        frmView viewer;
        viewer.ShowFile(write(QStringLiteral("help.txt"), text.toUtf8()));
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QVERIFY(viewer.txbFind->isHidden());
        QTest::keyClick(viewer.txbText1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(viewer.txbFind->isVisible());
        QCOMPARE(QApplication::focusWidget(), viewer.txbFind);
        for (const QChar c : wanted)
            QTest::sendKeyEvent(QTest::Click, viewer.txbFind, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);

        const auto selectionStart = [&viewer]() {
            const QTextCursor cursor = viewer.txbText1->textCursor();
            return cursor.hasSelection() ? cursor.selectionStart() : -1;
        };
        QCOMPARE(selectionStart(), firstStart);
        if (firstStart >= 0)
            QCOMPARE(viewer.txbText1->textCursor().selectedText().size(), wanted.size());
        for (int i = 0; i < keys.size(); ++i) {
            const bool back = keys.at(i) == QLatin1Char('B');
            QTest::keyClick(viewer.txbFind, Qt::Key_F3, back ? Qt::ShiftModifier : Qt::NoModifier);
            QCOMPARE(selectionStart(), starts.at(i));
            QCOMPARE(viewer.lblFindStatus->text(),
                     statuses.at(i) ? Language::ProgramText(statuses.at(i)) : QString());
        }
    }

    // Enter in the find row finds the next match too; F3 from the text
    // finds on; Escape closes the row and gives the text the focus back;
    // F3 with nothing to find opens the row. While the row shows, it stands
    // between the text and Close, inside the window.
    void findRowOpensAndCloses()
    {
        frmView viewer;
        viewer.ShowFile(write(QStringLiteral("help.txt"), "alpha beta alpha beta"));
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        const int fullHeight = viewer.txbText1->height();
        viewer.txbText1->setFocus();
        QTest::keyClick(viewer.txbText1, Qt::Key_F3);
        QVERIFY(viewer.txbFind->isVisible());
        QCOMPARE(QApplication::focusWidget(), viewer.txbFind);
        QVERIFY(viewer.lblFindStatus->text().isEmpty());

        QTest::keyClicks(viewer.txbFind, QStringLiteral("beta"));
        QCOMPARE(viewer.txbText1->textCursor().selectionStart(), 6);
        QTest::keyClick(viewer.txbFind, Qt::Key_Return);
        QCOMPARE(viewer.txbText1->textCursor().selectionStart(), 17);

        QVERIFY(viewer.txbText1->height() < fullHeight);
        const QRect text = viewer.txbText1->geometry();
        const QRect field = viewer.txbFind->geometry();
        const QRect close = viewer.cmdClose->geometry();
        QVERIFY(field.top() >= text.bottom() && field.bottom() <= close.top());
        for (const QWidget *w : {static_cast<QWidget *>(viewer.lblFind),
                                 static_cast<QWidget *>(viewer.txbFind),
                                 static_cast<QWidget *>(viewer.lblFindStatus)})
            QVERIFY2(viewer.rect().contains(w->geometry()), qPrintable(w->objectName()));
        QCOMPARE(viewer.txbFind->accessibleName(), Language::ProgramText(697));

        QTest::keyClick(viewer.txbFind, Qt::Key_Escape);
        QVERIFY(viewer.txbFind->isHidden());
        QVERIFY(viewer.isVisible());
        QCOMPARE(QApplication::focusWidget(), viewer.txbText1);
        QCOMPARE(viewer.txbText1->height(), fullHeight);
        // The text found last stays to find on with F3.
        QTest::keyClick(viewer.txbText1, Qt::Key_F3);
        QCOMPARE(viewer.txbText1->textCursor().selectionStart(), 6);
        QCOMPARE(viewer.lblFindStatus->text(), Language::ProgramText(695));
    }

    // A file emptied while the viewer is open gives the warning when the
    // viewer is read again, and the viewer hides.
    void fileEmptiedWhileOpenHidesTheViewer()
    {
        const QString file = write(QStringLiteral("help.txt"), "text");
        frmView viewer;
        viewer.ShowFile(file);
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QWidget mainWindow;
        mainWindow.show();
        mainWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

        QVERIFY(testfiles::writeFile(file, QByteArray()));
        m_services->messageBox.answers.enqueue(platform::Button::Ok);
        viewer.activateWindow();
        QTRY_VERIFY(viewer.isHidden());
        QCOMPARE(m_services->messageBox.shown.size(), 1);
        QCOMPARE(m_services->messageBox.shown.first().text, QStringLiteral("File is empty!"));
    }

    // --- Layout ---------------------------------------------------------

    void layoutFollowsTheWindowSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<int>("expectedHeight");

        QTest::newRow("designed size") << 11670 << 6660 << 11670 << 6660;
        QTest::newRow("the minimum itself") << 4000 << 3000 << 4000 << 3000;
        QTest::newRow("too narrow and too low") << 2000 << 1000 << 4000 << 3000;
        QTest::newRow("too narrow only") << 3985 << 5000 << 4000 << 5000;
        QTest::newRow("too low only") << 9000 << 2985 << 9000 << 3000;
        QTest::newRow("large") << 22000 << 15000 << 22000 << 15000;
        QTest::newRow("odd size") << 7777 << 4321 << 7777 << 4321;
    }

    void layoutFollowsTheWindowSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, expectedWidth);
        QFETCH(int, expectedHeight);

        frmView viewer;
        viewer.ShowFile(write(QStringLiteral("help.txt"), "text"));
        viewer.resize(Twips::ToPixels(width), Twips::ToPixels(height));

        QVERIFY2(qAbs(Width(&viewer) - expectedWidth) <= 15, qPrintable(QString::number(Width(&viewer))));
        QVERIFY2(qAbs(Height(&viewer) - expectedHeight) <= 15,
                 qPrintable(QString::number(Height(&viewer))));
        QWidget *text = viewer.txbText1;
        QWidget *close = viewer.cmdClose;
        QVERIFY(qAbs(Width(text) - (Width(&viewer) - 320)) <= 15);
        QVERIFY(qAbs(Height(text) - (Height(&viewer) + forms::FrameHeight - 1200)) <= 15);
        QVERIFY(qAbs(Width(close) - 2220) <= 15);
        QVERIFY(qAbs(Top(close) - (Top(text) + Height(text) + 100)) <= 15);
        // Close stands centred in the window, under the text.
        const int leftGap = Left(close);
        const int rightGap = Width(&viewer) - Left(close) - Width(close);
        QVERIFY2(qAbs(leftGap - rightGap) <= 30,
                 qPrintable(QStringLiteral("gaps %1 and %2").arg(leftGap).arg(rightGap)));
        QVERIFY(viewer.rect().contains(text->geometry()));
        QVERIFY(viewer.rect().contains(close->geometry()));
    }

    // --- Help files -----------------------------------------------------

    void helpFileOfEachLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");

        QTest::newRow("English") << 0 << "slp_help.txt";
        QTest::newRow("German") << 1 << "slpg_help.txt";
        QTest::newRow("Spanish") << 2 << "slp_help.txt";
    }

    void helpFileOfEachLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, name);

        const QString helpPath = frmView::HelpFilePath(language);
        QCOMPARE(QFileInfo(helpPath).fileName(), name);
        QCOMPARE(QFileInfo(helpPath).absolutePath(),
                 QFileInfo(Language::ProgramFilePath(Language::ProgramFolderFor(name), name))
                     .absolutePath());
    }
};

QTEST_MAIN(tst_frmView)
#include "tst_frmView.moc"

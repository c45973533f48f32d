// The main window during a run: the slow calls run off the window's thread
// and the waits turn its event loop, so the window answers throughout; only
// Quit (and closing the window) does anything then, and it stops the run
// cleanly; the window shows that it is busy.

#include "MainWindowFixture.h"

#include "engine/EncDecMsg2.h"
#include "files/FileProc.h"
#include "libs/filecipher/filecipher.h"
#include "support/TestFiles.h"

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSemaphore>
#include <QThread>

#include <functional>

using platform::Button;
using Operation = FileProc::detail::Operation;

namespace {

QString PT(int number)
{
    return Language::ProgramText(number);
}

const QString kKey = QStringLiteral("the river bank at noon, bring the map");
const QString kMessage = QStringLiteral("The plans for Saturday are attached. See you at noon!");

// What the user does while a chosen operation of the run is under way. The
// action is posted to the window's thread as the operation starts; when the
// operation runs on a worker, the worker goes on only once the window's
// thread has carried the action out, which it can do only if its event loop
// turns during the call. Every operation is noted in order, the action too.
struct UserAction {
    Operation operation = Operation::Read;
    int call = 0;                 // 1: the first call of that kind; 0: never
    std::function<void()> action; // run on the window's thread
    int seen = 0;
    bool workerWaited = false;    // the worker saw the action done
    QStringList log;              // the operations seen, and "action"
};

UserAction &userAction()
{
    static UserAction a;
    return a;
}

QString Name(Operation operation)
{
    switch (operation) {
    case Operation::NewTempName: return QStringLiteral("name");
    case Operation::Read: return QStringLiteral("read");
    case Operation::Write: return QStringLiteral("write");
    case Operation::CompressionBuffers: return QStringLiteral("compression buffers");
    case Operation::CipherBuffers: return QStringLiteral("cipher buffers");
    case Operation::Compress: return QStringLiteral("compress");
    case Operation::Decompress: return QStringLiteral("decompress");
    case Operation::Encipher: return QStringLiteral("encipher");
    case Operation::Decipher: return QStringLiteral("decipher");
    }
    return QString();
}

int ActDuring(Operation operation, const QString &)
{
    UserAction &a = userAction();
    a.log << Name(operation);
    if (operation != a.operation || ++a.seen != a.call || !a.action)
        return 0;
    const bool onWorker = QThread::currentThread() != qApp->thread();
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        qApp,
        [done] {
            UserAction &b = userAction();
            b.log << QStringLiteral("action");
            b.action();
            done->release();
        },
        Qt::QueuedConnection);
    if (onWorker)
        a.workerWaited = done->tryAcquire(1, 10000);
    return 0;
}

} // namespace

class TestFrmMainRunAlive : public QObject {
    Q_OBJECT

private:
    MainWindowFixture f;
    bool ended = false;

    // A started window in encrypt mode with a key, a message and an output
    // file, whose end is noted instead of ending the test.
    std::unique_ptr<frmMain> readyToEncrypt(const QString &out)
    {
        auto w = f.start();
        if (!w)
            return nullptr;
        w->EndProgram = [this] { ended = true; };
        MainWindowFixture::enterKey(*w, kKey);
        w->txbText->setPlainText(kMessage);
        f.services->fileDialog.answers.enqueue({out, QString()});
        QTest::mouseClick(w->cmdSpecifyFile[1], Qt::LeftButton);
        return w;
    }

    // The same window, switched to decrypt mode on a message file made by it.
    std::unique_ptr<frmMain> readyToDecrypt(const QString &received)
    {
        auto w = readyToEncrypt(received);
        if (!w)
            return nullptr;
        f.services->messageBox.answers << Button::No << Button::Ok; // no file; the report
        QTest::mouseClick(w->cmdEncryptMessage, Qt::LeftButton);
        f.services->messageBox.shown.clear();
        if (!QFileInfo::exists(received))
            return nullptr;
        QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
        f.services->fileDialog.answers.enqueue({received, QString()});
        QTest::mouseClick(w->cmdSpecifyFile[0], Qt::LeftButton);
        return w;
    }

    // Runs the command of the window's mode with `action` done during the
    // chosen operation.
    void runWith(frmMain &w, Operation operation, int call, const std::function<void()> &action)
    {
        UserAction &a = userAction();
        a = UserAction();
        a.operation = operation;
        a.call = call;
        a.action = action;
        FileProc::detail::SetFaultFunction(&ActDuring);
        QTest::mouseClick(w.blnEncrypt ? w.cmdEncryptMessage : w.cmdDecryptMessage,
                          Qt::LeftButton);
        FileProc::detail::SetFaultFunction(nullptr);
    }

    // The action came while its operation was under way: before any later
    // operation of the run, and, on a worker, while the worker waited.
    static bool ActedDuring(Operation operation, int call)
    {
        const UserAction &a = userAction();
        int seen = 0;
        for (qsizetype i = 0; i < a.log.size(); ++i) {
            if (a.log[i] == Name(operation) && ++seen == call)
                return i + 1 < a.log.size() && a.log[i + 1] == QLatin1String("action")
                    && (operation == Operation::NewTempName || a.workerWaited);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.setUp() && Language::LoadProgramText(QStringLiteral("slp.dat")));
        QCOMPARE(filecipher_set_kdf_limits(1, 8192), 0);
    }

    void init()
    {
        QVERIFY(f.setUp());
        ended = false;
        // The real waits, which turn the event loop during a run.
        platform::Services real = platform::services();
        real.sleep = nullptr;
        platform::install(real);
    }

    void cleanup() { QVERIFY(f.tearDown()); }

    // Quit (or closing the window) during a run, at a slow call or at a
    // wait, asks the quitting questions; then the run stops at once, leaves
    // no output file and no work folder, shows nothing it had decrypted,
    // and the program ends without its key.
    void quitDuringARun_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("byFrame");

        QTest::newRow("encrypt: compression run")
            << "encrypt" << Operation::Compress << 1 << false;
        QTest::newRow("encrypt: key derivation and cipher run")
            << "encrypt" << Operation::Encipher << 1 << false;
        QTest::newRow("encrypt: wait after a temporary name")
            << "encrypt" << Operation::NewTempName << 1 << false;
        QTest::newRow("encrypt: window closed at the key derivation")
            << "encrypt" << Operation::Encipher << 1 << true;
        QTest::newRow("decrypt: key derivation and cipher run")
            << "decrypt" << Operation::Decipher << 1 << false;
        QTest::newRow("decrypt: wait after a temporary name")
            << "decrypt" << Operation::NewTempName << 2 << false;
        QTest::newRow("decrypt: window closed at the decompression run")
            << "decrypt" << Operation::Decompress << 1 << true;
    }

    void quitDuringARun()
    {
        QFETCH(QString, run);
        QFETCH(Operation, operation);
        QFETCH(int, call);
        QFETCH(bool, byFrame);

        const bool decrypting = run == QLatin1String("decrypt");
        const QString out = f.filePath(QStringLiteral("out.zip"));
        auto w = decrypting ? readyToDecrypt(out) : readyToEncrypt(out);
        QVERIFY(w);
        w->show();
        f.services->clipboard.content = QStringLiteral("part of a secret");
        // Encrypting asks whether to append a file; quitting asks about the
        // unsaved draft first, then about the clipboard.
        if (!decrypting)
            f.services->messageBox.answers << Button::No << Button::Yes;
        f.services->messageBox.answers << Button::Yes;
        QString statusAfterQuit;
        runWith(*w, operation, call, [&] {
            if (byFrame)
                w->close();
            else
                QTest::mouseClick(w->cmdQuit, Qt::LeftButton);
            QVERIFY(w->isVisible()); // the window stays until the run has stopped
            statusAfterQuit = w->txbQuickKey->text().trimmed();
        });

        QVERIFY(ActedDuring(operation, call));
        QVERIFY(ended);
        QVERIFY(w->isHidden());
        QCOMPARE(statusAfterQuit, PT(661) + QStringLiteral(" ..."));
        // Only the quitting questions were asked; the run said nothing more.
        const QStringList expectedTitles = decrypting
            ? QStringList{PT(178)}
            : QStringList{w->cmdEncryptMessage->text(), w->cmdQuit->text(), PT(178)};
        QStringList titles;
        for (const fakes::ShownBox &box : f.services->messageBox.shown)
            titles << box.title;
        QCOMPARE(titles, expectedTitles);
        QVERIFY(f.services->clipboard.content.isEmpty());
        QVERIFY(w->strQuickKey.isEmpty());
        QVERIFY(!w->txbQuickKey->text().contains(kKey));
        if (decrypting) {
            QVERIFY(w->txbText->toPlainText().isEmpty());
            QVERIFY(QFileInfo::exists(out)); // the received file is the user's
        } else {
            QVERIFY2(!QFileInfo::exists(out), "a stopped run left its output file");
        }
        QCOMPARE(f.workFoldersLeft(), QStringList());
    }

    // Cancel in the quit question, or No to losing the draft, during a run:
    // the run goes on and finishes with its report, the key stays, and the
    // window is given back.
    void cancelledQuitLetsTheRunFinish_data()
    {
        QTest::addColumn<QList<Button>>("answers");
        QTest::newRow("No to losing the draft") << QList<Button>{Button::No};
        QTest::newRow("Cancel in the clipboard question")
            << QList<Button>{Button::Yes, Button::Cancel};
    }

    void cancelledQuitLetsTheRunFinish()
    {
        QFETCH(QList<Button>, answers);
        const QString out = f.filePath(QStringLiteral("out.zip"));
        auto w = readyToEncrypt(out);
        QVERIFY(w);
        f.services->clipboard.content = QStringLiteral("part of a secret");
        f.services->messageBox.answers << Button::No; // no file to append
        f.services->messageBox.answers << answers;
        f.services->messageBox.answers << Button::Ok; // the report
        runWith(*w, Operation::Encipher, 1,
                [&] { QTest::mouseClick(w->cmdQuit, Qt::LeftButton); });

        QVERIFY(ActedDuring(Operation::Encipher, 1));
        QVERIFY(!ended);
        QVERIFY(!f.services->messageBox.unexpected);
        QCOMPARE(f.services->messageBox.shown.size(), 2 + answers.size());
        QVERIFY(f.services->messageBox.shown.last().text.startsWith(PT(146)));
        QVERIFY(QFileInfo(out).size() > 0);
        QCOMPARE(w->strQuickKey, kKey);
        QCOMPARE(w->txbQuickKey->text(), kKey);
        QCOMPARE(f.services->clipboard.content, QStringLiteral("part of a secret"));
        QVERIFY(w->cmdQuickKey->isEnabled());
        QVERIFY(w->cmdEncryptMessage->isEnabled());
    }

    // While the key is derived on the worker, the window shows that it is
    // busy and what it does (to assistive technology too), its clock ticks,
    // and a second click on either command, or a mode switch, starts
    // nothing: the run's steps happen once.
    void busyWhileTheKeyIsDerived()
    {
        const QString out = f.filePath(QStringLiteral("out.zip"));
        auto w = readyToEncrypt(out);
        QVERIFY(w);
        f.services->messageBox.answers << Button::No << Button::Ok; // no file; the report
        bool checked = false;
        runWith(*w, Operation::Encipher, 1, [&] {
            checked = true;
            QCOMPARE(w->cursor().shape(), Qt::BusyCursor);
            QCOMPARE(w->cmdQuit->cursor().shape(), Qt::ArrowCursor);
            QCOMPARE(w->txbQuickKey->text().trimmed(), PT(660) + QStringLiteral(" ..."));
            QCOMPARE(w->txbQuickKey->accessibleName(),
                     PT(426) + QStringLiteral(": ") + PT(660) + QStringLiteral(" ..."));
            QVERIFY(w->cmdQuit->isEnabled());
            w->Clock_Timer();
            QVERIFY(!w->cmdClearTextbox->isEnabled());
            QTest::mouseClick(w->cmdEncryptMessage, Qt::LeftButton);
            w->cmdEncryptMessage_Click();
            w->cmdDecryptMessage_Click();
            QTest::mouseClick(w->optDecrypt, Qt::LeftButton);
            QVERIFY(w->blnEncrypt);
        });
        QVERIFY(checked);
        QVERIFY(ActedDuring(Operation::Encipher, 1));
        QCOMPARE(userAction().log.count(QStringLiteral("encipher")), 1);
        QCOMPARE(userAction().log.count(QStringLiteral("compress")), 1);
        QVERIFY(!f.services->messageBox.unexpected);
        QCOMPARE(f.services->messageBox.shown.size(), 2);
        QVERIFY(QFileInfo(out).size() > 0);
        // The window is itself again.
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(w->txbQuickKey->text(), kKey);
        QCOMPARE(w->txbQuickKey->accessibleName(), PT(420));
    }

    // A run that fails on the worker reports as any failed run: the
    // engine's warning, no output, the window given back with its key.
    void failureOnTheWorkerIsReported()
    {
        const QString out = f.filePath(QStringLiteral("out.zip"));
        auto w = readyToEncrypt(out);
        QVERIFY(w);
        f.services->messageBox.answers << Button::No << Button::Ok; // no file; the warning
        FileProc::detail::SetFaultFunction([](Operation operation, const QString &) {
            return operation == Operation::Encipher ? int(FILECIPHER_TARGET_UNWRITABLE) : 0;
        });
        QTest::mouseClick(w->cmdEncryptMessage, Qt::LeftButton);
        FileProc::detail::SetFaultFunction(nullptr);
        QVERIFY(!f.services->messageBox.unexpected);
        QCOMPARE(f.services->messageBox.shown.size(), 2);
        QCOMPARE(f.services->messageBox.shown.last().text, PT(32));
        QCOMPARE(f.services->messageBox.shown.last().title, w->cmdEncryptMessage->text());
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(w->txbQuickKey->text(), kKey);
        QVERIFY(w->cmdEncryptMessage->isEnabled());
        QVERIFY(!ended);
    }
};

QTEST_MAIN(TestFrmMainRunAlive)
#include "tst_frmMainRunAlive.moc"

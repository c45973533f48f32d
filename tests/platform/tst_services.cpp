// The window system's services when no window program has installed its own:
// what a run without a display gets, and how install() falls back.

#include "platform/EventTurningWait.h"
#include "platform/Services.h"
#include "support/FakeServices.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

using platform::Button;
using platform::Buttons;
using platform::Icon;

Q_DECLARE_METATYPE(platform::Button)
Q_DECLARE_METATYPE(platform::Buttons)

namespace {

// Runs `show` with standard error sent to a file; returns what was written.
template <typename Show>
QByteArray standardErrorOf(Show show)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "(no capture file)";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    show();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

} // namespace

class TestServices : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { platform::installDefaults({}); }

    void messageBoxAnswersWithoutAnyone_data();
    void messageBoxAnswersWithoutAnyone();
    void messageBoxReportsOnStandardError();
    void boxWithActionsOffersOkWithoutAnyone();
    void dialogsAreCancelled();
    void clipboardIsKeptInMemory();
    void shellOpenFindsNoProgram();
    void mailAndFileManagerAreMissing();
    void sleepWaits();
    void waitsTurnEventsOnlyDuringARun_data();
    void waitsTurnEventsOnlyDuringARun();
    void slowCallRunsOffThisThread();
    void installFallsBackToTheDefaults();
    void installedDefaultsOutliveInstall();
};

void TestServices::messageBoxAnswersWithoutAnyone_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Button>("defaultButton");
    QTest::addColumn<Button>("answer");
    QTest::newRow("ok") << Buttons::Ok << Button::Ok << Button::Ok;
    QTest::newRow("ok/cancel, ok") << Buttons::OkCancel << Button::Ok << Button::Ok;
    QTest::newRow("ok/cancel, cancel") << Buttons::OkCancel << Button::Cancel << Button::Cancel;
    QTest::newRow("yes/no, yes") << Buttons::YesNo << Button::Yes << Button::Yes;
    QTest::newRow("yes/no, no") << Buttons::YesNo << Button::No << Button::No;
    QTest::newRow("yes/no/cancel, no") << Buttons::YesNoCancel << Button::No << Button::No;
    // A default the box does not offer is answered as closing the box.
    QTest::newRow("yes/no, ok not offered") << Buttons::YesNo << Button::Ok << Button::No;
    QTest::newRow("yes/no/cancel, ok not offered")
        << Buttons::YesNoCancel << Button::Ok << Button::Cancel;
    QTest::newRow("ok/cancel, yes not offered") << Buttons::OkCancel << Button::Yes << Button::Cancel;
    QTest::newRow("ok, no not offered") << Buttons::Ok << Button::No << Button::Ok;
}

void TestServices::messageBoxAnswersWithoutAnyone()
{
    QFETCH(Buttons, buttons);
    QFETCH(Button, defaultButton);
    QFETCH(Button, answer);
    Button pressed = Button::Ok;
    standardErrorOf([&] {
        pressed = platform::messageBox(nullptr, QStringLiteral("Title"), QStringLiteral("Text"),
                                       buttons, Icon::Question, defaultButton);
    });
    QCOMPARE(pressed, answer);
}

void TestServices::messageBoxReportsOnStandardError()
{
    const QByteArray titled = standardErrorOf([] {
        platform::messageBox(nullptr, QStringLiteral("Schlüssel"),
                             QStringLiteral("Zeile eins\nZeile zwei"));
    });
    QCOMPARE(titled, QByteArray("Schl\xc3\xbcssel\nZeile eins\nZeile zwei\n"));
    const QByteArray untitled = standardErrorOf([] {
        platform::messageBox(nullptr, QString(), QStringLiteral("Only the text"));
    });
    QCOMPARE(untitled, QByteArray("Only the text\n"));
}

// Without a display a box with actions is a plain box: reported, and
// answered with OK, its default; the actions' buttons name no standard one.
void TestServices::boxWithActionsOffersOkWithoutAnyone()
{
    Button pressed = Button::Cancel;
    const QByteArray reported = standardErrorOf([&] {
        pressed = platform::messageBoxWithActions(nullptr, QStringLiteral("Title"),
                                                  QStringLiteral("Report"), Icon::None,
                                                  {QStringLiteral("Copy"), QStringLiteral("Send")});
    });
    QCOMPARE(pressed, Button::Ok);
    QCOMPARE(reported, QByteArray("Title\nReport\n"));
    for (Button standard : {Button::Ok, Button::Cancel, Button::Yes, Button::No})
        QCOMPARE(platform::ActionIndex(standard), -1);
    QCOMPARE(platform::ActionIndex(platform::ActionButton(0)), 0);
    QCOMPARE(platform::ActionIndex(platform::ActionButton(2)), 2);
}

void TestServices::dialogsAreCancelled()
{
    platform::FileDialogRequest request;
    request.save = true;
    request.title = QStringLiteral("Save");
    request.initialName = QStringLiteral("message.zip");
    const platform::FileDialogResult result =
        platform::services().fileDialog->run(nullptr, request);
    QVERIFY(result.fileName.isEmpty());
    QVERIFY(result.error.isEmpty());
    QVERIFY(platform::services()
                .folderBrowser->browse(nullptr, QStringLiteral("Choose"), QStringLiteral("/tmp"))
                .isEmpty());
}

void TestServices::clipboardIsKeptInMemory()
{
    platform::ClipboardService *clipboard = platform::services().clipboard;
    QString text = QStringLiteral("stale");
    QString error;
    QVERIFY(clipboard->text(text, error));
    QCOMPARE(text, QString());
    clipboard->setText(QStringLiteral("Zeile\r\nzwei ß"));
    QVERIFY(clipboard->text(text, error));
    QCOMPARE(text, QStringLiteral("Zeile\r\nzwei ß"));
    clipboard->clear();
    QVERIFY(clipboard->text(text, error));
    QCOMPARE(text, QString());
    QVERIFY(error.isEmpty());
}

void TestServices::shellOpenFindsNoProgram()
{
    platform::ShellService *shell = platform::services().shell;
    QCOMPARE(shell->open(QStringLiteral("https://example.org/")), 31);
    QCOMPARE(shell->open(QCoreApplication::applicationFilePath()), 31);
}

// Without a desktop there is no mail program to hand a file to and no file
// manager to show it: the window says so instead of pretending.
void TestServices::mailAndFileManagerAreMissing()
{
    const QString file = QCoreApplication::applicationFilePath();
    QCOMPARE(platform::services().mail->compose({file, QStringLiteral("s"), QStringLiteral("b")}).launch,
             platform::Launch::Missing);
    QVERIFY(!platform::services().fileManager->showFile(file));
}

void TestServices::sleepWaits()
{
    QElapsedTimer timer;
    timer.start();
    platform::sleepMs(60);
    QVERIFY2(timer.elapsed() >= 60, QByteArray::number(timer.elapsed()).constData());
    timer.restart();
    platform::sleepMs(0);
    platform::sleepMs(-5);
    QVERIFY(timer.elapsed() < 50);
}

// A wait lets this thread's events run only while a run asks for it, and
// only on the application's thread; it always lasts as long as asked.
void TestServices::waitsTurnEventsOnlyDuringARun_data()
{
    QTest::addColumn<bool>("duringARun");
    QTest::addColumn<bool>("onWorker");
    QTest::addColumn<bool>("eventsRun");
    QTest::newRow("outside a run") << false << false << false;
    QTest::newRow("during a run") << true << false << true;
    QTest::newRow("during a run, on another thread") << true << true << false;
}

void TestServices::waitsTurnEventsOnlyDuringARun()
{
    QFETCH(bool, duringARun);
    QFETCH(bool, onWorker);
    QFETCH(bool, eventsRun);
    std::optional<platform::WaitsTurnEvents> run;
    if (duringARun)
        run.emplace();
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QElapsedTimer timer;
    timer.start();
    if (onWorker)
        std::thread([] { platform::sleepMs(60); }).join();
    else
        platform::sleepMs(60);
    QVERIFY2(timer.elapsed() >= 59, QByteArray::number(timer.elapsed()).constData());
    QCOMPARE(ran, eventsRun);
    QCoreApplication::processEvents();
    QVERIFY(ran);
}

// A slow call runs on another thread while this one's events run, and its
// result comes back; off the application's thread it runs in place.
void TestServices::slowCallRunsOffThisThread()
{
    const auto here = std::this_thread::get_id();
    std::thread::id ranOn;
    QSemaphore eventRan;
    QTimer::singleShot(0, [&eventRan] { eventRan.release(); });
    bool sawEvent = false;
    platform::RunOffThread([&] {
        ranOn = std::this_thread::get_id();
        // Goes on only once the waiting thread has handled its event.
        sawEvent = eventRan.tryAcquire(1, 10000);
    });
    QVERIFY(ranOn != here);
    QVERIFY(sawEvent);

    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        platform::RunOffThread([&] { ranOn = std::this_thread::get_id(); });
    }).join();
    QVERIFY(ranOn == worker);
}

void TestServices::installFallsBackToTheDefaults()
{
    const platform::Services displayFree = platform::services();
    fakes::FakeClipboard clipboard;
    platform::Services only;
    only.clipboard = &clipboard;
    const platform::Services previous = platform::install(only);
    QCOMPARE(previous.clipboard, displayFree.clipboard);
    QCOMPARE(platform::services().clipboard, &clipboard);
    QCOMPARE(platform::services().messageBox, displayFree.messageBox);
    QCOMPARE(platform::services().sleep, displayFree.sleep);

    platform::install(previous);
    QCOMPARE(platform::services().clipboard, displayFree.clipboard);
}

void TestServices::installedDefaultsOutliveInstall()
{
    const platform::Services displayFree = platform::services();
    fakes::FakeShell windowShell;
    platform::Services window;
    window.shell = &windowShell;
    platform::installDefaults(window);
    QCOMPARE(platform::services().shell, &windowShell);
    QCOMPARE(platform::services().messageBox, displayFree.messageBox);

    {
        // The fakes of a test replace everything, and going back restores
        // the window's services.
        fakes::FakeServices fakes;
        QCOMPARE(platform::services().shell, &fakes.shell);
    }
    QCOMPARE(platform::services().shell, &windowShell);

    // A service left out of install() falls back to the window's, not to the
    // display-free default.
    fakes::FakeSleep sleep;
    platform::Services only;
    only.sleep = &sleep;
    platform::install(only);
    QCOMPARE(platform::services().shell, &windowShell);
    platform::sleepMs(7);
    QCOMPARE(sleep.calls, QList<int>{7});

    platform::installDefaults({});
    QCOMPARE(platform::services().shell, displayFree.shell);
    QCOMPARE(platform::services().sleep, displayFree.sleep);
}

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"

// Runs the largest message (a 61,440-character text and a 2,027,520-byte
// file of random bytes) through the real main window, encrypting and then
// decrypting it, with the platform services answering as a user would and
// the key derivation at its default cost. For each run it reports
//   click-to-done  from the click on the command until the command returns
//                  with the closing report answered;
//   longest gap    the longest stretch in that time during which the
//                  window's event loop did not turn: a 10 ms timer notes
//                  each turn, and the stretch from the click to the first
//                  turn and from the last turn to the end count too.
// A window that answers its user keeps the longest gap well below 100 ms.
//
//   bench_window [rounds] [cheap] (default 7 rounds; runs on the offscreen
//                                 platform unless QT_QPA_PLATFORM says otherwise)
//
// With "cheap" the key derivation runs at its cheapest cost, which leaves
// out its 1.5 s or so: on a busy machine the time the window's own handling
// adds to a run then stands out from the noise of the key derivation.
//
// Work files live under $XDG_RUNTIME_DIR when it is set (make the folder
// first, mode 0700), else in the per-user cache folder.

#include "app/frmMain.h"
#include "libs/filecipher/filecipher.h"
#include "platform/Services.h"
#include "text/Language.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kFileSize = 2027520;
constexpr int kTextSize = 61440;
const QString kKey = QStringLiteral("benchmark key of some length");

// Answers every box as a user going straight through would: OK, and No to
// the questions a run asks (no file to append, do not show the key first).
class AnsweringBoxes final : public platform::MessageBoxService {
public:
    platform::Button show(QWidget *, const QString &, const QString &, platform::Buttons buttons,
                          platform::Icon, platform::Button) override
    {
        switch (buttons) {
        case platform::Buttons::YesNo: return platform::Button::No;
        case platform::Buttons::YesNoCancel: return platform::Button::No;
        case platform::Buttons::OkCancel:
        case platform::Buttons::Ok: break;
        }
        return platform::Button::Ok;
    }
};

// Gives a fresh folder for each received appended file.
class FreshFolders final : public platform::FolderBrowserService {
public:
    QString root;
    int count = 0;
    QString browse(QWidget *, const QString &, const QString &) override
    {
        const QString folder = root + QStringLiteral("/saved") + QString::number(++count);
        QDir().mkpath(folder);
        return folder;
    }
};

// Notes how late the event loop turns, from a 10 ms timer.
class GapMeter {
public:
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_clock.start();
        m_timer.start();
    }
    void begin()
    {
        m_last = m_clock.nsecsElapsed();
        m_longest = 0;
    }
    // The longest stretch without a turn since begin(), in ms.
    double end()
    {
        turn();
        return m_longest / 1e6;
    }

private:
    void turn()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct Figures {
    std::vector<double> doneMs;
    std::vector<double> gapMs;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void print(const char *what, const Figures &f)
{
    const auto [doneMin, doneMax] = std::minmax_element(f.doneMs.begin(), f.doneMs.end());
    const auto [gapMin, gapMax] = std::minmax_element(f.gapMs.begin(), f.gapMs.end());
    std::printf("%-10s click-to-done median %7.1f ms (min %7.1f, max %7.1f)   "
                "longest gap median %7.1f ms (min %7.1f, max %7.1f)\n",
                what, median(f.doneMs), *doneMin, *doneMax, median(f.gapMs), *gapMin, *gapMax);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const bool cheap = argc > 2 && std::strcmp(argv[2], "cheap") == 0;
    if (cheap && filecipher_set_kdf_limits(1, 8192) != 0) {
        std::fprintf(stderr, "the cheapest key derivation was refused\n");
        return 1;
    }

    QTemporaryDir files;
    if (!files.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString appendPath = files.filePath(QStringLiteral("largest.bin"));
    {
        QByteArray bytes(kFileSize, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                              kFileSize / 4);
        QFile file(appendPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(appendPath));
            return 1;
        }
    }
    QString text;
    text.reserve(kTextSize);
    while (text.size() < kTextSize) {
        text += QStringLiteral("word%1 ").arg(QRandomGenerator::global()->bounded(100000));
        if (text.size() % 70 < 8)
            text += QLatin1Char('\n');
    }
    text.truncate(kTextSize);
    // The run trims spaces at both ends; this text has none to lose.
    text[0] = QLatin1Char('A');
    text[kTextSize - 1] = QLatin1Char('Z');
    const QString outPath = files.filePath(QStringLiteral("largest.zip"));

    AnsweringBoxes boxes;
    FreshFolders folders;
    folders.root = files.path();
    platform::Services services = platform::services();
    services.messageBox = &boxes;
    services.folderBrowser = &folders;
    platform::install(services);

    frmMain window;
    if (!window.Form_Load()) {
        std::fprintf(stderr, "the program texts could not be loaded\n");
        return 1;
    }
    window.EndProgram = [] {};
    window.strQuickKey = kKey;
    window.txbQuickKey->setText(kKey);

    GapMeter meter;
    Figures encrypting;
    Figures decrypting;
    QElapsedTimer clock;
    int failures = 0;
    QTimer::singleShot(0, [&] {
        for (int round = 0; round < rounds; ++round) {
            QFile::remove(outPath);
            window.optEncrypt->click();
            window.txbText->setPlainText(text);
            window.txbFile[0]->setText(appendPath);
            window.txbFile[1]->setText(outPath);
            QCoreApplication::processEvents();
            meter.begin();
            clock.start();
            window.cmdEncryptMessage->click();
            encrypting.doneMs.push_back(clock.nsecsElapsed() / 1e6);
            encrypting.gapMs.push_back(meter.end());
            if (!QFile::exists(outPath))
                ++failures;

            window.optDecrypt->click();
            window.txbFile[0]->setText(outPath);
            QCoreApplication::processEvents();
            meter.begin();
            clock.start();
            window.cmdDecryptMessage->click();
            decrypting.doneMs.push_back(clock.nsecsElapsed() / 1e6);
            decrypting.gapMs.push_back(meter.end());
            if (window.txbText->toPlainText() != text)
                ++failures;
        }
        QCoreApplication::quit();
    });
    app.exec();

    std::printf("bench_window: %d rounds, the largest message (%d-character text, %d-byte file), "
                "key derivation at its %s cost\n",
                rounds, kTextSize, kFileSize, cheap ? "cheapest" : "default");
    print("encrypt", encrypting);
    print("decrypt", decrypting);
    if (failures) {
        std::fprintf(stderr, "%d runs did not finish as they should\n", failures);
        return 1;
    }
    return 0;
}

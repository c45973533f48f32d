// Sealpost: encrypts e-mail messages so that only a correspondent who holds
// the same key can read them.

#include "app/StartRequest.h"
#include "app/frmMain.h"
#include "engine/EndingSignals.h"
#include "engine/WorkFolder.h"

#include "platform/ProcessHardening.h"
#include "platform/QtServices.h"
#include "text/Language.h"
#include "util/BuildInfo.h"
#include "util/StrProc.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int ExitUsage = 2;

// Program texts for the command line, in the language the window opens in;
// English when they cannot be read.
void LoadTexts(bool english)
{
    if (!Language::LoadProgramText(QStringLiteral("slp.dat")))
        return;
    Language::intLanguage = 0;
    if (english)
        return;
    Language::RecordProgramIdentity(QStringLiteral("SLP"), Language::ProgramText(310));
    Language::intLanguage = Language::StartLanguage();
}

void SetUp(QCommandLineParser &parser)
{
    parser.setApplicationDescription(Language::ProgramText(487));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), Language::ProgramText(589),
                                 QStringLiteral("[FILE]"));
}

void PrintError(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    // Keys and plaintext must never reach a core file.
    platform::DisableCoreDumps();
    // The key is for the command-line tool; no program this one starts
    // (the mail program's helper, a browser) gets it.
    platform::RemoveKeyFromEnvironment();
    if (StartRequest::AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("sealpost"));
        // "--version" names the version and the commit of this build.
        QCoreApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::VersionAndCommit()));
        LoadTexts(true);
        QCommandLineParser parser;
        SetUp(parser);
        // Prints the help or the version and ends the process.
        parser.process(core);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sealpost"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::VersionAndCommit()));

    // The window system's own options are gone from the arguments by now;
    // what is left must be ours: options, and the received message to open
    // (the desktop hands over a path, or a file:// address for "%f").
    QStringList filesToOpen;
    {
        LoadTexts(false);
        QCommandLineParser parser;
        SetUp(parser);
        if (!parser.parse(QCoreApplication::arguments())) {
            PrintError(QStringLiteral("sealpost: ") + parser.errorText() + QLatin1Char('\n')
                       + Language::ProgramText(489));
            return ExitUsage;
        }
        filesToOpen = parser.positionalArguments();
    }

    // Work folders of runs that were killed are wiped before anything else.
    EncDecMsg2::RemoveStaleWorkFolders();
    // A signal that ends the program mid-run wipes the run's work folder and
    // removes its half-written output first.
    const EncDecMsg2::EndingSignalsCaught endingSignals;
    // The installed menu entry and icon: the desktop ties the window to them.
    QApplication::setDesktopFileName(QStringLiteral("sealpost"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("sealpost")));
    // Message boxes, file dialogs, the clipboard and shell open of the window system.
    platform::InstallQtServices();
    // Long case conversions let pending window events run, so the window
    // stays live during an encryption.
    StrProc::SetEventPump([] { QCoreApplication::processEvents(); });

    frmMain mainWindow;
    mainWindow.Tag = QStringLiteral("SLP");
    // A failed start-up (the program texts could not be read) has told the
    // user already; end before any window shows.
    if (!mainWindow.Form_Load())
        return 1;
    // The named file goes on the received-message row once the window shows,
    // so that any warning about it is seen over the window.
    if (!filesToOpen.isEmpty())
        QTimer::singleShot(0, &mainWindow,
                           [&mainWindow, filesToOpen] { mainWindow.OpenFromCommandLine(filesToOpen); });
    return app.exec();
}

// Sealpost: encrypts e-mail messages so that only a correspondent who holds
// the same key can read them.

#include "app/frmMain.h"
#include "engine/EndingSignals.h"
#include "engine/WorkFolder.h"

#include "platform/ProcessHardening.h"
#include "platform/QtServices.h"
#include "util/StrProc.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // Keys and plaintext must never reach a core file.
    platform::DisableCoreDumps();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sealpost"));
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
    return app.exec();
}

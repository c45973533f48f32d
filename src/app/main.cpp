// Sealpost: encrypts e-mail messages so that only a correspondent who holds
// the same key can read them.

#include "app/frmMain.h"

#include "util/StrProc.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sealpost"));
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

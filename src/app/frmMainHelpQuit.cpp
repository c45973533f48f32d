// Help and quitting, and closing the window from its frame.

#include "app/frmMain.h"

#include <QCloseEvent>

void frmMain::closeEvent(QCloseEvent *event)
{
    Form_Unload(event);
}

void frmMain::Form_Unload(QCloseEvent *event)
{
    // Closing from the frame will run the quit sequence; until then it simply closes.
    event->accept();
}

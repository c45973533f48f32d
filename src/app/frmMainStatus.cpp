// The message box's status: the text and clipboard size labels and the
// clock that refreshes them.

#include "app/frmMain.h"

void frmMain::UpdateTextboxLabel()
{
    // The text box's length in lblTextbox: filled in with the status labels.
}

void frmMain::UpdateClipboardLabel()
{
    // The clipboard's length in lblClipboard: filled in with the status labels.
}

void frmMain::Clock_Timer()
{
    // The once-a-second refresh of labels, tooltips and clear buttons:
    // filled in with the status labels.
}

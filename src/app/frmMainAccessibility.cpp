// The main window for assistive technology and the keyboard: names for the
// fields that have no caption of their own, in the current language and
// mode, and one tab order that follows the rows.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "app/weblink.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace frmMainDesign;

// Set again on every change of language or mode. The key field's name is
// its role, never the key: a hidden key leaves the field, and so every
// accessible text of it, empty.
void frmMain::UpdateAccessibleNames()
{
    txbText->setAccessibleName(PT(419));
    if (!RunInProgress())
        txbQuickKey->setAccessibleName(PT(420));
    txbQuickKey->setAccessibleDescription(PT(421));
    // A file field is named after what its row holds in this mode.
    txbFile[0]->setAccessibleName(strSpecifyFileCaption[blnEncrypt ? 0 : 1]);
    txbFile[1]->setAccessibleName(strSpecifyFileCaption[blnEncrypt ? 2 : 3]);
    lblTextbox->setAccessibleDescription(PT(422));
    lblClipboard->setAccessibleDescription(PT(423));
    cboLanguage->setAccessibleName(lblLanguage->text());
    lblTarrowSystems->setAccessibleDescription(weblink::UsableAddress(PT(351)));
}

// Rows from top to bottom, each from left to right.
void frmMain::SetTabOrder()
{
    const QList<QWidget *> order{
        optEncrypt, optDecrypt, cboLanguage, txbText, cmdLoadSaveTextbox[0], cmdEnlargeTextbox,
        cmdLoadSaveTextbox[1], cmdClearTextbox, cmdQuickKey, txbQuickKey, cmdHideShowQuickKey,
        cmdClearQuickKey, cmdSpecifyFile[0], txbFile[0], cmdClearFile[0], cmdSpecifyFile[1],
        txbFile[1], cmdClearFile[1], cmdEncryptMessage, cmdViewCiphertext, cmdDecryptMessage,
        cmdGivePage, cmdHelp, cmdQuit, lblTarrowSystems};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

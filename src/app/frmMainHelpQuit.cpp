// Help, the publisher's link and quitting, and closing the window from its
// frame, which quits the same way.

#include "app/frmMain.h"

#include "app/AboutLine.h"
#include "app/frmMainDesign.h"
#include "app/weblink.h"
#include "engine/EncDecMsg2.h"
#include "engine/WorkFolder.h"
#include "forms/Look.h"
#include "forms/TS_common.h"
#include "platform/Services.h"
#include "views/frmView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace frmMainDesign;

namespace {
// The status while a run stops because the user quit.
constexpr int StoppingText = 661;
} // namespace

void frmMain::cmdHelp_Click()
{
    // Without an online help there is nothing to choose: the help file at once.
    const QString address = weblink::UsableAddress(PT(350));
    if (address.isEmpty()) {
        ShowHelpFile();
        return;
    }
    const QString body = AboutLine() + QStringLiteral("\n\n") + PT(347) + QLatin1Char('\n')
        + PT(348) + QLatin1Char('\n') + address + QLatin1Char('\n') + PT(349);
    if (platform::messageBox(this, PT(28), body, platform::Buttons::OkCancel,
                             platform::Icon::None, platform::Button::Ok)
        == platform::Button::Ok) {
        weblink::OpenDocument(this, address);
        return;
    }
    ShowHelpFile();
}

// F1 asks for help from anywhere in the window, as the help button does;
// not while a run has the window frozen.
void frmMain::cmdHelp_KeyUp(int keyCode)
{
    if (keyCode == Qt::Key_F1 && cmdHelp->isEnabled() && !WindowFrozen())
        cmdHelp_Click();
}

// The maker's label is a link only when there is a web site to open.
void frmMain::lblTarrowSystems_Click()
{
    const QString address = weblink::UsableAddress(PT(351));
    if (!address.isEmpty())
        weblink::OpenDocument(this, address);
}

void frmMain::UpdateMakerLink()
{
    const bool link = !weblink::UsableAddress(PT(351)).isEmpty();
    lblTarrowSystems->setFocusPolicy(link ? Qt::StrongFocus : Qt::NoFocus);
    lblTarrowSystems->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    forms::SetForeColor(lblTarrowSystems, link ? frmMainDesign::LinkColour : forms::Black);
}

void frmMain::cmdQuit_Click()
{
    QuitSequence();
}

// Wipes the key, removes the work folder and offers to clear the clipboard;
// Cancel there keeps the program running (false). Otherwise the program ends.
// During a run the key and the run are left alone until the user has
// answered: Cancel then changes nothing and the run finishes as usual;
// otherwise the key is wiped, the run is asked to stop at its next step
// (its work folder, its stages and a half-written output file go with it)
// and the program ends once it has stopped (false here: the window stays
// until then).
bool frmMain::QuitSequence()
{
    // Already on the way out: the run is stopping.
    if (m_quitRequested)
        return false;
    // Nothing is wiped before the user agrees to lose a draft.
    if (!DraftMayBeLost(cmdQuit->text(), 432))
        return false;
    if (WindowFrozen()) {
        if (!AskToClearClipboard())
            return false;
        WipeKey();
        m_quitRequested = true;
        ShowWorkingStatus(EncDecMsg2::WorkingStatus(StoppingText));
        return false;
    }
    // 1. The key, in memory and on screen.
    WipeKey();
    // 2.
    EncDecMsg2::RemoveWorkFolder();
    // 3.
    if (!AskToClearClipboard()) {
        // The program stays, without the key it wiped.
        ShowNoKey();
        return false;
    }
    // 4.
    EndNow();
    return true;
}

bool frmMain::AskToClearClipboard()
{
    QString clipboard;
    QString error;
    if (!platform::services().clipboard->text(clipboard, error) || clipboard.isEmpty())
        return true;
    // The encrypted message copied for a mail body, and nothing of ours
    // since: clearing it would only throw away what the user still has to
    // paste, so the question is not asked. Without a clipboard manager the
    // text goes when the program ends, which the user is warned of.
    if (!m_armoredCopy.isEmpty() && clipboard == m_armoredCopy)
        return platform::messageBox(this, PT(683), PT(682), platform::Buttons::OkCancel,
                                    platform::Icon::Exclamation, platform::Button::Ok)
               == platform::Button::Ok;
    switch (platform::messageBox(this, PT(178), PT(177), platform::Buttons::YesNoCancel,
                                 platform::Icon::Question, platform::Button::Yes)) {
    case platform::Button::Yes:
        platform::services().clipboard->clear();
        return true;
    case platform::Button::No:
        return true;
    default:
        return false;
    }
}

void frmMain::WipeKey()
{
    strQuickKey = QString(64, QLatin1Char(' '));
    strQuickKey.clear();
    txbQuickKey->setText(QString(64, QLatin1Char(' ')));
    txbQuickKey->clear();
}

void frmMain::EndNow()
{
    Clock->stop();
    hide();
    EndProgram();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    Form_Unload(event);
}

// Closing from the frame quits; a Cancel in the quit sequence keeps the
// window open, so the program never runs on without a window.
void frmMain::Form_Unload(QCloseEvent *event)
{
    if (QuitSequence())
        event->accept();
    else
        event->ignore();
}

// The help file of the current language in the program's own viewer, placed
// over the centred main window; a viewer already open is reused.
void frmMain::ShowHelpFile()
{
    if (!m_viewer)
        m_viewer = new frmView(this);
    if (m_viewer->isMinimized())
        m_viewer->showNormal();
    if (!m_viewer->isMaximized()) {
        TS_common::CenterForm(this);
        const QRect main = frameGeometry();
        m_viewer->move(main.left() + main.width() / 4, main.top() + main.height() / 4);
        m_viewer->resize(main.width() * 4 / 5, main.height() * 4 / 5);
    }
    m_viewer->setWindowIcon(windowIcon());
    // The help file may be all the help there is: its title names the build too.
    m_viewer->setWindowTitle(PT(29) + QLatin1Char(' ') + PT(94) + QStringLiteral(" - ")
                             + AboutLine());
    m_viewer->txbText1->setAccessibleName(m_viewer->windowTitle());
    m_viewer->ShowFile(frmView::HelpFilePath(Language::intLanguage));
}

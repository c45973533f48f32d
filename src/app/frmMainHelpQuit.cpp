// Help, the publisher's link and quitting, and closing the window from its
// frame, which quits the same way.

#include "app/frmMain.h"

#include "app/AboutLine.h"
#include "app/frmMainDesign.h"
#include "app/weblink.h"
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

#include <cstdlib>

using namespace frmMainDesign;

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
    forms::SetForeColor(lblTarrowSystems, link ? forms::Blue : forms::Black);
}

void frmMain::cmdQuit_Click()
{
    QuitSequence();
}

// Wipes the key, removes the work folder and offers to clear the clipboard;
// Cancel there keeps the program running (false). Otherwise the program ends.
bool frmMain::QuitSequence()
{
    // Nothing is wiped before the user agrees to lose a draft.
    if (!DraftMayBeLost(cmdQuit->text(), 432))
        return false;
    // 1. The key, in memory and on screen.
    strQuickKey = QString(64, QLatin1Char(' '));
    strQuickKey.clear();
    txbQuickKey->setText(QString(64, QLatin1Char(' ')));
    txbQuickKey->clear();
    // 2. A run under way still works in its folder; its folder goes only
    // once the user has confirmed below, and then the program ends at once.
    const bool running = WindowFrozen();
    if (!running)
        EncDecMsg2::RemoveWorkFolder();
    // 3.
    QString clipboard;
    QString error;
    if (platform::services().clipboard->text(clipboard, error) && !clipboard.isEmpty()) {
        switch (platform::messageBox(this, PT(178), PT(177), platform::Buttons::YesNoCancel,
                                     platform::Icon::Question, platform::Button::Yes)) {
        case platform::Button::Yes:
            platform::services().clipboard->clear();
            break;
        case platform::Button::No:
            break;
        default:
            // The program stays, without the key it wiped.
            ShowNoKey();
            return false;
        }
    }
    // 4.
    if (running) {
        // The engine is in the middle of its steps; unwinding them would
        // show its messages after the window is gone. Its intermediate files
        // are overwritten and removed with the folder, then the process ends.
        EncDecMsg2::RemoveWorkFolder();
        std::_Exit(0);
    }
    Clock->stop();
    hide();
    EndProgram();
    return true;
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

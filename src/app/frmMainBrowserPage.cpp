// The browser page for a correspondent without Sealpost: the command that
// sends the installed sealpost.html by e-mail, with a subject and body that
// say what it is and how the key is agreed on, or saves a copy of it where
// the user says. Reached from its button beside Help and from the closing
// report of an encryption.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "platform/Services.h"
#include "text/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace frmMainDesign;

namespace {

const QString PageFileName = QStringLiteral("sealpost.html");

enum class PageAction { SendByMail, SaveCopy };

// Copies the page to `target` whole or not at all: written beside it under
// a temporary name and renamed over it only once every byte is there.
bool CopyPage(const QString &page, const QString &target, QString &error)
{
    QFile source(page);
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        error = source.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        error = out.errorString();
        return false;
    }
    return true;
}

} // namespace

QString frmMain::InstalledBrowserPage()
{
    const QString relative = QStringLiteral("web/") + PageFileName;
    const QString folder = Language::ProgramFolderFor(relative);
    const QString path = Language::ProgramFilePath(folder, relative);
    return QFileInfo(path).isFile() ? QFileInfo(path).absoluteFilePath() : QString();
}

void frmMain::cmdGivePage_Click()
{
    const QString title = PT(625);
    const QString page = BrowserPagePath ? BrowserPagePath() : QString();
    if (page.isEmpty() || !QFileInfo(page).isFile()) {
        platform::messageBox(this, title, PT(629), platform::Buttons::Ok,
                             platform::Icon::Exclamation);
        SetTheFocus();
        return;
    }
    const QList<PageAction> actions{PageAction::SendByMail, PageAction::SaveCopy};
    const int pressed = platform::ActionIndex(platform::messageBoxWithActions(
        this, title, PT(626), platform::Icon::None, {PT(627), PT(628)}));
    if (pressed >= 0 && pressed < actions.size()) {
        switch (actions.at(pressed)) {
        case PageAction::SendByMail: {
            platform::MailDraft draft;
            draft.file = page;
            draft.subject = PT(630);
            draft.body = QStringList{PT(631), PT(632), PT(633), PT(634)}.join(QLatin1Char('\n'));
            if (!ComposeMail(title, draft))
                platform::messageBox(this, title, PT(637) + QLatin1Char('\n') + page,
                                     platform::Buttons::Ok, platform::Icon::Exclamation);
            break;
        }
        case PageAction::SaveCopy: {
            platform::FileDialogRequest request;
            request.save = true;
            request.title = PT(628);
            request.filter = QStringLiteral("HTML (*.html);;* (*)");
            request.initialName = PageFileName;
            request.initialFolder = QDir::homePath();
            request.confirmOverwrite = true;
            request.defaultSuffix = QStringLiteral("html");
            const platform::FileDialogResult chosen = platform::services().fileDialog->run(this, request);
            if (!chosen.error.isEmpty()) {
                platform::messageBox(this, title, PT(636) + QLatin1Char('\n') + chosen.error,
                                     platform::Buttons::Ok, platform::Icon::Exclamation);
                break;
            }
            if (chosen.fileName.isEmpty())
                break;
            QString error;
            if (CopyPage(page, chosen.fileName, error))
                platform::messageBox(this, title, PT(635) + QLatin1Char('\n') + chosen.fileName);
            else
                platform::messageBox(this, title,
                                     PT(636) + QLatin1Char('\n') + chosen.fileName
                                         + QStringLiteral("\n") + error,
                                     platform::Buttons::Ok, platform::Icon::Exclamation);
            break;
        }
        }
    }
    SetTheFocus();
}

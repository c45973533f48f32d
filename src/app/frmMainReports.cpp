// The closing reports of a run, with what the user may do next with its file:
// after an encryption, hand the encrypted file to the mail program (with a
// subject and body that say what it carries, unless the settings turn them
// off), copy it as text for the mail body, show it in the file manager or
// give the browser page to the correspondent; after a decryption that saved
// an appended file, show that file. OK stays the default button of every
// report.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "platform/Services.h"
#include "text/Settings.h"

#include <QFileInfo>
#include <QList>

#include <optional>

using namespace frmMainDesign;

namespace {

// The buttons a report may offer beside OK.
enum class ReportAction { SendByMail, CopyAsText, ShowInFolder, GivePage };

QString Caption(ReportAction action)
{
    switch (action) {
    case ReportAction::SendByMail: return PT(580);
    case ReportAction::CopyAsText: return PT(560);
    case ReportAction::ShowInFolder: return PT(581);
    case ReportAction::GivePage: return PT(624);
    }
    return QString();
}

// Shows the report with OK and `actions`; the action pressed, or none for OK
// and for a box closed from its frame.
std::optional<ReportAction> AskReport(QWidget *owner, const QString &title, const QString &text,
                                      const QList<ReportAction> &actions)
{
    QStringList captions;
    for (const ReportAction action : actions)
        captions << Caption(action);
    const int pressed = platform::ActionIndex(
        platform::messageBoxWithActions(owner, title, text, platform::Icon::None, captions));
    if (pressed < 0 || pressed >= actions.size())
        return std::nullopt;
    return actions.at(pressed);
}

} // namespace

// The report stays until the user presses OK or hands the file on: after a
// copy it comes back with a line saying what is on the clipboard, and where
// no mail program took the file it says so, with the file's path, and offers
// the other ways.
void frmMain::showEncryptionReport(const QString &title, const QString &text,
                                   const QString &outputPath)
{
    m_encryptedFile = QFileInfo(outputPath).absoluteFilePath();
    QList<ReportAction> actions{ReportAction::SendByMail, ReportAction::CopyAsText,
                                ReportAction::ShowInFolder, ReportAction::GivePage};
    QString mailNote;
    QString copyNote;
    for (;;) {
        QString shown = text;
        for (const QString &note : {mailNote, copyNote})
            if (!note.isEmpty())
                shown += QStringLiteral("\n\n") + note;
        const std::optional<ReportAction> action = AskReport(this, title, shown, actions);
        if (!action)
            return;
        switch (*action) {
        case ReportAction::SendByMail:
            if (ComposeMail(title, MessageMailDraft(m_encryptedFile)))
                return;
            mailNote = PT(582) + QLatin1Char('\n') + m_encryptedFile;
            actions.removeAll(ReportAction::SendByMail);
            break;
        case ReportAction::CopyAsText: {
            QString note;
            if (CopyMessageAsText(outputPath, note))
                copyNote = note;
            else
                platform::messageBox(this, title, note, platform::Buttons::Ok,
                                     platform::Icon::Exclamation);
            break;
        }
        case ReportAction::ShowInFolder:
            ShowInFolder(title, m_encryptedFile);
            return;
        case ReportAction::GivePage:
            // The report comes back: the message itself is still to be sent.
            cmdGivePage_Click();
            break;
        }
    }
}

// What the correspondent reads beside the attachment: what it is and how to
// open it, in the current language. Nothing about the key, its checksum or
// the plaintext's file name.
platform::MailDraft frmMain::MessageMailDraft(const QString &file) const
{
    platform::MailDraft draft;
    draft.file = file;
    if (Settings::MailText()) {
        draft.subject = PT(620);
        draft.body = PT(621) + QLatin1Char('\n') + PT(622);
    }
    return draft;
}

bool frmMain::ComposeMail(const QString &title, const platform::MailDraft &draft)
{
    const platform::MailHandOff handOff = platform::services().mail->compose(draft);
    if (handOff.launch != platform::Launch::Started)
        return false;
    // Told only when the hand-off renamed the file, not when a link led
    // it to a file of another name.
    const QString resolved = QFileInfo(draft.file).canonicalFilePath();
    const QString own = QFileInfo(resolved.isEmpty() ? draft.file : resolved).fileName();
    if (!handOff.attachedName.isEmpty() && handOff.attachedName != own)
        platform::messageBox(this, title, PT(623) + QLatin1Char('\n') + handOff.attachedName);
    return true;
}

void frmMain::showDecryptionReport(const QString &title, const QString &text,
                                   const QString &savedFile)
{
    if (savedFile.isEmpty()) {
        platform::messageBox(this, title, text);
        return;
    }
    if (AskReport(this, title, text, {ReportAction::ShowInFolder}))
        ShowInFolder(title, QFileInfo(savedFile).absoluteFilePath());
}

void frmMain::ShowInFolder(const QString &title, const QString &path)
{
    if (!platform::services().fileManager->showFile(path))
        platform::messageBox(this, title, PT(583) + QLatin1Char('\n') + path,
                             platform::Buttons::Ok, platform::Icon::Exclamation);
}

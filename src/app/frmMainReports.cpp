// The closing reports of a run, with what the user may do next with its file:
// after an encryption, hand the encrypted file to the mail program, copy it
// as text for the mail body or show it in the file manager; after a
// decryption that saved an appended file, show that file. OK stays the
// default button of every report.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "platform/Services.h"

#include <QFileInfo>
#include <QList>

#include <optional>

using namespace frmMainDesign;

namespace {

// The buttons a report may offer beside OK.
enum class ReportAction { SendByMail, CopyAsText, ShowInFolder };

QString Caption(ReportAction action)
{
    switch (action) {
    case ReportAction::SendByMail: return PT(580);
    case ReportAction::CopyAsText: return PT(560);
    case ReportAction::ShowInFolder: return PT(581);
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
                                ReportAction::ShowInFolder};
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
            if (platform::services().mail->attach(m_encryptedFile) == platform::Launch::Started)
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
        }
    }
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

// Moving the message between the text box and a text file: loading a text
// file (chosen with the load button or dropped on the text box) and saving
// the text box to a file.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "engine/TextFileCheck.h"
#include "engine/WorkFolder.h"
#include "files/FileProc.h"
#include "files/IsTextFileFns.h"
#include "forms/TextEdits.h"
#include "platform/Services.h"
#include "util/StrProc.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace frmMainDesign;

namespace {

void Warn(QWidget *owner, const QString &title, const QString &text)
{
    platform::messageBox(owner, title, text, platform::Buttons::Ok, platform::Icon::Exclamation);
}

// Line breaks as the text box holds them. The file's last line break ends
// its last line and starts no new one: saving writes it again, so a file
// loaded and saved unchanged keeps its bytes.
QString WithLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

void frmMain::cmdLoadSaveTextbox_Click(int index)
{
    platform::FileDialogRequest request;
    if (index == 1) {
        // Save the text box to a file.
        if (messageText().isEmpty()) {
            Warn(this, QString(), PT(44));
            return;
        }
        request.save = true;
        request.title = PT(45);
        request.confirmOverwrite = true;
        const platform::FileDialogResult result =
            platform::services().fileDialog->run(this, request);
        if (!result.error.isEmpty()) {
            SetTheFocus();
            return;
        }
        if (result.fileName.isEmpty())
            return;
        // Written as UTF-8 with CR LF line breaks, the message's own form.
        QString text = messageText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        const QString error = FileProc::WriteTextFile(text, result.fileName, true, false);
        if (!error.isEmpty())
            Warn(this, PT(13), error);
        else
            m_draftAtRisk = false; // the text is kept in the file now
        return;
    }
    // Only where the message can be edited: a decrypted message is not
    // replaced by a file.
    if (index != 0 || !blnEncrypt || WindowFrozen())
        return;
    // Load a text file into the text box.
    request.title = PT(42);
    const platform::FileDialogResult result = platform::services().fileDialog->run(this, request);
    if (result.error.isEmpty() && !result.fileName.isEmpty())
        LoadTextFile(result.fileName);
    SetTheFocus();
}

// The checks and the reading of a text file to load, however it was chosen.
void frmMain::LoadTextFile(const QString &path)
{
    cmdViewCiphertext->setEnabled(false);
    blnViewRandomnessEnabled = false;
    qint64 size = 0;
    const FileProc::PathKind kind = FileProc::KindOfPath(path, size);
    // A pipe or a device would block the reading; a folder has no text.
    if (kind == FileProc::PathKind::Folder || kind == FileProc::PathKind::Other) {
        Warn(this, PT(51), PT(417) + QLatin1Char('\n') + path);
        return;
    }
    if (kind == FileProc::PathKind::RegularFile && size == 0) {
        Warn(this, PT(51), PT(50) + QLatin1Char('\n') + path);
        return;
    }
    EncDecMsg2::SetSizeLimits();
    if (size > EncDecMsg2::lngMaxTextLength) {
        TooLargeErrMsg(path + QLatin1Char(' ') + PT(49) + QStringLiteral(": ")
                           + StrProc::FormatBytesAndKb(static_cast<qint32>(qMin<qint64>(size, 1 << 30)),
                                                       false),
                       0);
        return;
    }
    const EncDecMsg2::TextFileCheck check = EncDecMsg2::CheckTextFile(path);
    const QString title = cmdLoadSaveTextbox[0]->text();
    if (!check.loadable) {
        Warn(this, title, path + QLatin1Char('\n') + check.reason);
        return;
    }
    QByteArray bytes;
    QString error;
    // No more than the size checked above is read, even when the file has
    // grown since: what is loaded is what was checked and scanned.
    const qint32 checked = kind == FileProc::PathKind::RegularFile
                               ? static_cast<qint32>(size)
                               : EncDecMsg2::lngMaxTextLength + 1;
    if (!FileProc::ReadBinaryFile(path, bytes, checked, error)) {
        Warn(this, title, PT(46) + QStringLiteral(": ") + error);
        return;
    }
    // UTF-8 when the file is valid UTF-8, else the Windows code page: no
    // letter is lost.
    // An edit, so that Ctrl+Z brings back what the box held before. The
    // loaded text is kept in its file, so it is no draft at risk; unless it
    // replaced one, which only Ctrl+Z brings back and quitting would lose.
    const bool replacesDraft = m_draftAtRisk && !messageText().isEmpty();
    forms::ReplaceText(txbText, WithLineFeeds(IsTextFileFns::DecodeText(bytes)));
    m_draftAtRisk = replacesDraft;
}

// A message as text for the body of a mail: the closing report of an
// encryption (frmMainReports.cpp) copies the armored form of the file just
// written to the clipboard, and in decrypt mode a message that arrives as
// text (on the clipboard, pasted into or dropped on the received-message
// row) is decrypted after the user says so.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "engine/ArmoredMessage.h"
#include "engine/EncDecMsg2.h"
#include "files/FileProc.h"
#include "platform/Services.h"

#include <QLocale>
#include <QPushButton>

using namespace frmMainDesign;
using platform::Icon;

namespace {

// The message file just written, read back: at most the largest message
// file, and only while the name is still an ordinary file (a pipe put there
// would block the window for ever). Empty with `error` set on failure.
QByteArray ReadBackMessageFile(const QString &path, QString &error)
{
    qint64 size = 0;
    QByteArray bytes;
    if (FileProc::KindOfPath(path, size) != FileProc::PathKind::RegularFile
        || size > EncDecMsg2::MaxMessageFileSize) {
        error = PT(563);
        return {};
    }
    if (!FileProc::ReadBinaryFile(path, bytes,
                                  static_cast<qint32>(EncDecMsg2::MaxMessageFileSize + 1), error))
        return {};
    if (bytes.isEmpty() || bytes.size() > EncDecMsg2::MaxMessageFileSize) {
        error = PT(563);
        return {};
    }
    return bytes;
}

// Whether the text holds an armored message, whole or damaged: a damaged one
// is decrypted too, so that the user hears why it cannot be read.
bool HoldsMessage(const QString &text)
{
    return Armor::HoldsBlock(text.toUtf8());
}

} // namespace

bool frmMain::CopyMessageAsText(const QString &outputPath, QString &note)
{
    QString error;
    const QByteArray bytes = ReadBackMessageFile(outputPath, error);
    if (bytes.isEmpty()) {
        note = PT(562) + QLatin1Char('\n') + outputPath + QLatin1Char('\n') + error;
        return false;
    }
    const QByteArray armored = Armor::Encode(bytes);
    m_armoredCopy = QString::fromLatin1(armored);
    platform::services().clipboard->setText(m_armoredCopy);
    UpdateClipboardLabel();
    const QString kilobytes = QLocale().toString(armored.size() / 1024.0, 'f', 2);
    note = PT(561).arg(kilobytes);
    // Copied all the same: the user may know that this mail takes it.
    if (Armor::TooLargeForMailBody(armored.size()))
        note += QLatin1Char('\n') + PT(681).arg(kilobytes);
    return true;
}

bool frmMain::ClipboardMessage(QString &text)
{
    QString error;
    if (!platform::services().clipboard->text(text, error))
        text.clear();
    return HoldsMessage(text);
}

void frmMain::DecryptMessageFromText(const QString &text, int question)
{
    if (!ReadyToRun())
        return;
    if (platform::messageBox(this, cmdDecryptMessage->text(), PT(question),
                             platform::Buttons::YesNo, Icon::Question, platform::Button::Yes)
        != platform::Button::Yes)
        return;
    const QByteArray bytes = text.toUtf8();
    RunDecryption([this, &bytes] { EncDecMsg2::DecryptMessageText(*this, bytes); });
}

void frmMain::PasteOnReceivedRow()
{
    if (WindowFrozen() || blnEncrypt)
        return;
    QString text;
    QString error;
    const bool read = platform::services().clipboard->text(text, error);
    if (read && HoldsMessage(text))
        DecryptMessageFromText(text, 565);
    else
        platform::messageBox(this, cmdDecryptMessage->text(),
                             PT(567) + QLatin1Char('\n') + (read ? PT(569) : error),
                             platform::Buttons::Ok, Icon::Exclamation);
}

void frmMain::TextDropped(const QString &text)
{
    if (WindowFrozen() || blnEncrypt)
        return;
    if (HoldsMessage(text))
        DecryptMessageFromText(text, 566);
    else
        platform::messageBox(this, cmdDecryptMessage->text(),
                             PT(568) + QLatin1Char('\n') + PT(569), platform::Buttons::Ok,
                             Icon::Exclamation);
}

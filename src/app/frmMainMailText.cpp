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

using namespace frmMainDesign;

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
    platform::services().clipboard->setText(QString::fromLatin1(armored));
    UpdateClipboardLabel();
    note = PT(561).arg(QLocale().toString(armored.size() / 1024.0, 'f', 2));
    return true;
}

// The two file rows: choosing the file to append, the output file, the
// received message and the folder for a received appended file, with a
// dialog or by dropping a file on the row; clearing a row; and the warning
// for a file that is too large.

#include "app/frmMain.h"

#include "app/frmMainDesign.h"
#include "engine/EncDecMsg2.h"
#include "engine/WorkFolder.h"
#include "files/UserFileCheck.h"
#include "files/folder.h"
#include "platform/Services.h"
#include "util/StrProc.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <algorithm>
#include <limits>


using namespace frmMainDesign;
using FileProc::UserFileKind;
using platform::Icon;

namespace {

// A Qt file-dialog filter: the description and its pattern.
QString Filter(int description, const QString &pattern)
{
    return PT(description) + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

// Asks for a file; empty when the user cancels or the dialog fails. A save
// dialog adds `defaultSuffix` to a name typed without an extension.
QString ChooseFile(QWidget *owner, bool save, const QString &title, const QString &filter,
                   const QString &defaultSuffix = QString())
{
    platform::FileDialogRequest request;
    request.save = save;
    request.title = title;
    request.filter = filter;
    request.defaultSuffix = defaultSuffix;
    const platform::FileDialogResult result =
        platform::services().fileDialog->run(owner, request);
    return result.error.isEmpty() ? result.fileName : QString();
}

void Warn(QWidget *owner, const QString &title, const QString &text)
{
    platform::messageBox(owner, title, text, platform::Buttons::Ok, Icon::Exclamation);
}


// Whether `argument` is a file:// address whose decoded path holds a control
// character. An escaped NUL would end the name the system sees
// ("m.zip%00.pdf" checks and reads "m.zip" while the row shows the whole),
// and other control characters disguise a name: neither is opened.
bool FileAddressHoldsControl(const QString &argument)
{
    if (!argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return false;
    const QString path = QUrl(argument).path(QUrl::FullyDecoded);
    return std::any_of(path.cbegin(), path.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

// The row's field and its kept text change together.
void frmMain::ShowChosenFile(int index, const QString &path)
{
    strFileBoxText[2 * index + (blnEncrypt ? 0 : 1)] = path;
    txbFile[index]->setText(path);
    cmdClearFile[index]->setVisible(true);
}

// The checks a file to append passes, however it was chosen. A name is
// taken as it is: spaces at its ends belong to it. Only a name from the
// dialog, where the user may have typed it, loses stray spaces, and only
// when no file of the name as given exists.
void frmMain::AcceptFileToAppend(const QString &chosen, bool fromDialog)
{
    // The report no longer matches the message that will be sent.
    cmdViewCiphertext->setEnabled(false);
    blnViewRandomnessEnabled = false;
    QString path = chosen;
    if (fromDialog) {
        const UserFileKind typed = FileProc::CheckUserFile(chosen).kind;
        if (typed == UserFileKind::Missing || typed == UserFileKind::Unreachable)
            path = chosen.trimmed();
    }
    EncDecMsg2::SetSizeLimits();
    if (StrProc::FileNameOfPath(path, true).size() > EncDecMsg2::lngMaxFileNameLength) {
        Warn(this, PT(51), PT(61));
        return;
    }
    const FileProc::UserFileCheck file = FileProc::CheckUserFile(path);
    if (file.isSpecial()) {
        Warn(this, PT(51), PT(416) + QLatin1Char('\n') + path);
    } else if (file.kind != UserFileKind::RegularFile) {
        // Nothing to append there: the system says why.
        Warn(this, PT(51),
             PT(47) + QLatin1Char(' ') + path + QLatin1Char('\n') + file.errorText());
    } else if (file.size > EncDecMsg2::lngMaxAppendedFileSize) {
        const auto shown =
            static_cast<qint32>(qMin<qint64>(file.size, std::numeric_limits<qint32>::max()));
        TooLargeErrMsg(path + QLatin1Char('\n') + PT(49) + QStringLiteral(": ")
                           + StrProc::FormatKb(shown),
                       1);
    } else if (file.size > 0) {
        ShowChosenFile(0, path);
    } else {
        Warn(this, PT(51), PT(50) + QLatin1Char('\n') + path);
    }
}

void frmMain::cmdSpecifyFile_Click(int index)
{
    if (index != 0 && index != 1)
        return;
    if (blnEncrypt && index == 0) {
        const QString chosen =
            ChooseFile(this, false, strSpecifyFileCaption[0], Filter(48, QStringLiteral("*")));
        if (!chosen.isEmpty())
            AcceptFileToAppend(chosen, true);
    } else if (blnEncrypt || index == 0) {
        // The output file (any name may be typed; whether an existing file
        // may be replaced is asked when encrypting), or the received message.
        // An output file named without an extension gets ".zip", so that
        // the received-message dialog lists it; that dialog shows every
        // file on request, for a message that was renamed. A received
        // message may also be a text file (a mail body saved as text).
        const int element = 2 * index + (blnEncrypt ? 0 : 1);
        const QString messages =
            Filter(88, blnEncrypt ? QStringLiteral("*.zip") : QStringLiteral("*.zip *.txt"));
        const QString chosen =
            ChooseFile(this, blnEncrypt, strSpecifyFileCaption[element] + QStringLiteral("--") + PT(89),
                       blnEncrypt ? messages
                                  : messages + QStringLiteral(";;") + Filter(48, QStringLiteral("*")),
                       blnEncrypt ? QStringLiteral("zip") : QString());
        if (!chosen.isEmpty())
            AcceptMessageFile(index, chosen);
    } else {
        // The folder for a received appended file. A cancelled browse is
        // stored too (decryption then asks what to do), but the field keeps
        // showing the folder chosen before.
        strFolderForAppendedFile = folder::BrowseForFolder(this, PT(394), true);
        if (!strFolderForAppendedFile.isEmpty())
            txbFile[1]->setText(strFolderForAppendedFile);
    }
    SetTheFocus();
}

// A file dropped on a row goes through the checks of the row's button.
void frmMain::FileDropped(int index, const QString &path)
{
    if (WindowFrozen() || (index != 0 && index != 1))
        return;
    if (blnEncrypt && index == 0) {
        AcceptFileToAppend(path, false);
    } else if (!blnEncrypt && index == 1) {
        if (FileProc::CheckUserFile(path).kind == UserFileKind::Folder) {
            strFolderForAppendedFile = path;
            txbFile[1]->setText(path);
        } else {
            Warn(this, PT(51), PT(418) + QLatin1Char('\n') + path);
        }
    } else {
        AcceptMessageFile(index, path);
    }
    SetTheFocus();
}

// The output file or the received message, however it was chosen: a
// folder, pipe or device is neither (writing the message into a device
// would report success for a file that never was), the output file may be
// new. The received message must exist, be readable and hold something no
// larger than a message can be: a file that cannot be one is refused on the
// row, before any decryption starts.
bool frmMain::AcceptMessageFile(int index, const QString &path)
{
    const FileProc::UserFileCheck file = FileProc::CheckUserFile(
        path, blnEncrypt ? FileProc::UserFileOpen::LookOnly : FileProc::UserFileOpen::TryReading);
    QString refusal;
    bool refused = true;
    if (file.isSpecial())
        refusal = PT(417);
    else if (!blnEncrypt && file.kind == UserFileKind::Missing)
        refusal = PT(584);
    else if (!blnEncrypt && file.kind == UserFileKind::Unreachable)
        refusal = PT(585); // there may be a file, but it cannot be got at
    else if (!blnEncrypt && file.size == 0)
        refusal = PT(50);
    else if (!blnEncrypt && file.size > EncDecMsg2::MaxMessageFileSize)
        refusal = PT(586);
    else if (!blnEncrypt && !file.readable)
        refusal = PT(585);
    else
        refused = false;
    if (refused) {
        Warn(this, PT(51), refusal + QLatin1Char('\n') + path);
        return false;
    }
    ShowChosenFile(index, path);
    WarnIfNoMessage(index, path);
    return true;
}

// A received file that is certainly no message (a document or a picture
// chosen by mistake) is flagged at once rather than after the key is typed.
// It stays on the row: a message damaged in its first bytes may still be
// tried.
void frmMain::WarnIfNoMessage(int index, const QString &path)
{
    if (!blnEncrypt && index == 0 && EncDecMsg2::ReceivedFileIsNoMessage(path))
        Warn(this, PT(51), PT(687) + QLatin1Char('\n') + path);
}

QString frmMain::LocalFileOfArgument(const QString &argument)
{
    if (argument.isEmpty())
        return QString();
    // A file:// address, escapes and all; only one on this computer.
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        const QString host = url.host();
        if (!url.isValid() || !url.isLocalFile()
            || !(host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0))
            return QString();
        const QString path = url.path(QUrl::FullyDecoded);
        return path.startsWith(QLatin1Char('/')) && !FileAddressHoldsControl(argument)
                   ? QDir::cleanPath(path)
                   : QString();
    }
    // Another address ("https://...") names no file here.
    const qsizetype colon = argument.indexOf(QLatin1String("://"));
    if (colon > 0 && !argument.left(colon).contains(QLatin1Char('/')))
        return QString();
    return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
}

void frmMain::OpenFromCommandLine(const QStringList &arguments)
{
    if (arguments.isEmpty() || WindowFrozen())
        return;
    // A received message is opened for decrypting.
    if (!optDecrypt->isChecked())
        optDecrypt->setChecked(true);
    if (arguments.size() > 1) {
        Warn(this, PT(51), PT(587) + QLatin1Char('\n') + arguments.join(QLatin1Char('\n')));
    } else if (const QString path = LocalFileOfArgument(arguments.constFirst()); path.isEmpty()) {
        const bool control = FileAddressHoldsControl(arguments.constFirst());
        Warn(this, PT(51), PT(control ? 706 : 588) + QLatin1Char('\n') + arguments.constFirst());
    } else {
        AcceptMessageFile(0, path);
    }
    SetTheFocus();
}

std::unique_ptr<QMimeData> frmMain::OutputFileDragData() const
{
    if (!blnEncrypt || WindowFrozen() || m_encryptedFile.isEmpty()
        || txbFile[1]->text().isEmpty()
        || QFileInfo(txbFile[1]->text()).absoluteFilePath() != m_encryptedFile
        || !QFileInfo(m_encryptedFile).isFile())
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(m_encryptedFile)});
    return mime;
}

bool frmMain::HandleDragOut(QObject *watched, QEvent *event)
{
    if (watched != txbFile[1] && watched != cmdSpecifyFile[1])
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_dragStart = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        return false;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_dragStart || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->globalPosition().toPoint() - *m_dragStart).manhattanLength()
                   < QApplication::startDragDistance())
            return false;
        m_dragStart.reset();
        std::unique_ptr<QMimeData> mime = OutputFileDragData();
        if (!mime)
            return false;
        // A drag is no click: the button does not choose a new output file.
        cmdSpecifyFile[1]->setDown(false);
        auto *drag = new QDrag(watched);
        drag->setMimeData(mime.release());
        drag->exec(Qt::CopyAction);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_dragStart.reset();
        return false;
    default:
        return false;
    }
}

void frmMain::UpdateWindowTitle()
{
    const QString received = blnEncrypt ? QString() : txbFile[0]->text();
    const QString name = QFileInfo(received).fileName();
    setWindowTitle(name.isEmpty() ? QStringLiteral("Sealpost")
                                  : name + QStringLiteral(" - Sealpost"));
}

void frmMain::cmdClearFile_Click(int index)
{
    if (index != 0 && index != 1)
        return;
    txbFile[index]->clear();
    strFileBoxText[2 * index + (blnEncrypt ? 0 : 1)].clear();
    cmdClearFile[index]->setVisible(false);
}

// A click on an empty file field chooses its file, as the row's button does.
void frmMain::txbFile_Click(int index)
{
    if (WindowFrozen() || (index != 0 && index != 1))
        return;
    if (txbFile[index]->text().isEmpty())
        cmdSpecifyFile_Click(index);
}

void frmMain::TooLargeErrMsg(const QString &strMsg, int intI)
{
    const bool german = Language::intLanguage == Language::intGerman;
    if (intI == 0) {
        Warn(this, PT(58),
             strMsg + QStringLiteral("\n\n") + PT(60) + QLatin1Char(' ')
                 + StrProc::FormatBytesAndKb(EncDecMsg2::lngMaxTextLength, german));
    } else if (intI == 1) {
        Warn(this, PT(59),
             strMsg + QStringLiteral("\n\n") + PT(405) + QLatin1Char('\n') + PT(406)
                 + QLatin1Char(' ')
                 + StrProc::FormatBytesAndKb(EncDecMsg2::lngMaxAppendedFileSize, german)
                 + QLatin1Char('.'));
    }
}

#include "engine/WorkFolder.h"

#include "files/DiskProc.h"
#include "files/FileProc.h"
#include "files/folder.h"

#include <QDir>
#include <QFileInfo>

namespace EncDecMsg2 {

qint32 lngMaxTextLength = 61440;
qint32 lngMaxAppendedFileSize = 2027520;
qint32 lngMaxFileNameLength = 990;

QString strWorkFolder;

namespace {
// True while strWorkFolder names a folder that PrepareWorkFolder made. The
// fall-back folder is shared with other programs and is never deleted.
bool workFolderIsOurs = false;
} // namespace

void SetSizeLimits()
{
    lngMaxTextLength = 61440;
    lngMaxAppendedFileSize = 2027520;
    lngMaxFileNameLength = 990;
}

void PrepareWorkFolder()
{
    const QString made = folder::CreateNumberedFolder(QStringLiteral("temp_slp"), true);
    if (!made.isEmpty()) {
        strWorkFolder = made.endsWith(QLatin1Char('/')) ? made : made + QLatin1Char('/');
        workFolderIsOurs = true;
        return;
    }
    QString root = DiskProc::FallbackRoot();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    strWorkFolder = root;
    workFolderIsOurs = false;
}

void RemoveWorkFolder()
{
    if (!workFolderIsOurs || strWorkFolder.isEmpty())
        return;
    if (folder::FolderExists(strWorkFolder)) {
        // A run that ended early (or is ended by quitting) may have left a
        // stage behind; whatever is left is overwritten before it goes.
        const QFileInfoList left = QDir(strWorkFolder).entryInfoList(
            QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &file : left)
            WipeFile(file.filePath());
        QString error;
        folder::DeleteFolder(strWorkFolder, error, true);
    }
    if (!QFileInfo::exists(strWorkFolder))
        workFolderIsOurs = false;
}

bool WipeFile(const QString &path)
{
    FileProc::OverwriteFile(path, 1000, true, false);
    return FileProc::RemoveFile(path, true, true, true);
}

bool DeleteTempFile(const QString &path)
{
    return FileProc::RemoveFile(path, true, true, true);
}

QString FolderOfPath(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace EncDecMsg2

#include "platform/MailAttachment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Quotes and commas break the argument the hand-off builds; a backslash is
// read as an escape and wildcards are expanded by its shell.
bool IsSyntax(char32_t c)
{
    switch (c) {
    case U'\'': case U'"': case U'`': case U',': case U'\\':
    case U'*': case U'?': case U'[': case U']':
        return true;
    default:
        return false;
    }
}

// Whether the character at `index` of `ucs4` is mangled: syntax, anything
// outside printable characters (controls, format characters, private use,
// unassigned), white space other than the space, and a space that the
// shell's word splitting would lose (one of a run, or the last character).
bool Mangled(const QList<uint> &ucs4, qsizetype index)
{
    const char32_t c = ucs4.at(index);
    if (c == U' ')
        return index + 1 == ucs4.size() || ucs4.at(index + 1) == U' ';
    return IsSyntax(c) || !QChar::isPrint(c) || QChar::isSpace(c);
}

// Whether `path` is a real folder of the effective user that neither group
// nor others may write to. A superuser who kept another account's
// XDG_RUNTIME_DIR after "su" finds a folder of that account there, whose
// owner could swap what is made in it.
bool OwnPrivateFolder(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

// Where the private folder is made: the user's runtime folder (a private
// tmpfs, emptied at logout), else the system's temporary folder.
QString FolderBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && OwnPrivateFolder(runtime) && PathSurvivesMailHandOff(runtime))
        return runtime;
    const QString temp = QDir::tempPath();
    return PathSurvivesMailHandOff(temp) ? temp : QStringLiteral("/tmp");
}

} // namespace

bool PathSurvivesMailHandOff(const QString &path)
{
    const QList<uint> ucs4 = path.toUcs4();
    for (qsizetype i = 0; i < ucs4.size(); ++i) {
        if (Mangled(ucs4, i))
            return false;
    }
    return true;
}

QString SafeNameForMailHandOff(const QString &name)
{
    QList<uint> ucs4 = name.toUcs4();
    QList<uint> safe = ucs4;
    for (qsizetype i = 0; i < ucs4.size(); ++i) {
        if (Mangled(ucs4, i))
            safe[i] = U'_';
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(safe.constData()), safe.size());
}

MailAttachmentFolder::MailAttachmentFolder() = default;

MailAttachmentFolder::~MailAttachmentFolder()
{
    removeAll();
}

QString MailAttachmentFolder::pathFor(const QString &file)
{
    const QString full = QFileInfo(file).absoluteFilePath();
    // The hand-off resolves links before it passes the path on, so the
    // file's real path must survive too, and it is what a copy is made of.
    const QString resolved = QFileInfo(full).canonicalFilePath();
    if (resolved.isEmpty())
        return full; // no such file: the hand-off says so itself
    if (PathSurvivesMailHandOff(full) && PathSurvivesMailHandOff(resolved))
        return full;
    if (!m_folder) {
        auto made = std::make_unique<QTemporaryDir>(FolderBase() + QStringLiteral("/sealpost-mail-XXXXXX"));
        // The mail program gets the path after links are resolved.
        if (!made->isValid() || !PathSurvivesMailHandOff(QFileInfo(made->path()).canonicalFilePath()))
            return QString();
        m_folder = std::move(made);
    }
    const QString sub = QFileInfo(m_folder->path()).canonicalFilePath() + QLatin1Char('/')
        + QString::number(++m_handOffs);
    if (!QDir().mkdir(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    const QString target = sub + QLatin1Char('/') + SafeNameForMailHandOff(QFileInfo(resolved).fileName());
    if (::link(QFile::encodeName(resolved).constData(), QFile::encodeName(target).constData()) == 0)
        return target;
    return QFile::copy(resolved, target) ? target : QString();
}

QString MailAttachmentFolder::folder() const
{
    return m_folder ? m_folder->path() : QString();
}

void MailAttachmentFolder::removeAll()
{
    m_folder.reset();
    m_handOffs = 0;
}

} // namespace platform

// The work folder: fresh numbered folders on the work root, removal of only
// the folder that was made, and the wiping of temporary files.

#include "engine/WorkFolder.h"
#include "support/FakeServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace EncDecMsg2;

class TstWorkFolder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sizeLimits();
    void numbersSkipFoldersAndFiles();
    void removeDeletesOnlyTheLatestFolder();
    void removeDeletesContents();
    void fallbackFolderIsNeverDeleted();
    void wipeFileRemovesAndOverwrites();

private:
    QTemporaryDir *m_root = nullptr;
    QByteArray m_savedRuntime;
};

void TstWorkFolder::init()
{
    m_root = new QTemporaryDir;
    QVERIFY(m_root->isValid());
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_root->path()));
}

void TstWorkFolder::cleanup()
{
    RemoveWorkFolder();
    qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    delete m_root;
    m_root = nullptr;
}

void TstWorkFolder::sizeLimits()
{
    lngMaxTextLength = 1;
    lngMaxAppendedFileSize = 2;
    lngMaxFileNameLength = 3;
    SetSizeLimits();
    QCOMPARE(lngMaxTextLength, 61440);
    QCOMPARE(lngMaxAppendedFileSize, 2027520);
    QCOMPARE(lngMaxFileNameLength, 990);
}

void TstWorkFolder::numbersSkipFoldersAndFiles()
{
    QDir root(m_root->path());
    QVERIFY(root.mkdir(QStringLiteral("temp_slp001")));
    QFile file(root.filePath(QStringLiteral("temp_slp002")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    PrepareWorkFolder();
    QCOMPARE(strWorkFolder, m_root->path() + QStringLiteral("/temp_slp003/"));
    QVERIFY(QFileInfo(strWorkFolder).isDir());
    QCOMPARE(QFileInfo(strWorkFolder).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());

    RemoveWorkFolder();
    QVERIFY(!QFileInfo::exists(m_root->path() + QStringLiteral("/temp_slp003")));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("temp_slp001"))).isDir());
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("temp_slp002"))).isFile());
}

void TstWorkFolder::removeDeletesOnlyTheLatestFolder()
{
    PrepareWorkFolder();
    const QString first = strWorkFolder;
    PrepareWorkFolder();
    const QString second = strWorkFolder;
    QVERIFY(first != second);
    RemoveWorkFolder();
    QVERIFY(!QFileInfo::exists(second));
    QVERIFY(QFileInfo(first).isDir()); // left by an earlier run, kept
    // Removing twice is harmless.
    RemoveWorkFolder();
    QVERIFY(QFileInfo(first).isDir());
}

void TstWorkFolder::removeDeletesContents()
{
    PrepareWorkFolder();
    QFile stale(strWorkFolder + QStringLiteral("temp01.dec"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("left by a failure");
    stale.close();
    QVERIFY(stale.setPermissions(QFile::ReadOwner));
    RemoveWorkFolder();
    QVERIFY(!QFileInfo::exists(strWorkFolder));
}

void TstWorkFolder::fallbackFolderIsNeverDeleted()
{
    // Only a folder that PrepareWorkFolder made is deleted. Any other folder
    // named by strWorkFolder (the shared fall-back folder, say) survives.
    QTemporaryDir shared;
    QFile file(shared.filePath(QStringLiteral("someone else's")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    strWorkFolder = shared.path() + QLatin1Char('/');
    RemoveWorkFolder();
    QVERIFY(file.exists());

    PrepareWorkFolder();
    RemoveWorkFolder();
    strWorkFolder = shared.path() + QLatin1Char('/');
    RemoveWorkFolder();
    QVERIFY(file.exists());
}

void TstWorkFolder::wipeFileRemovesAndOverwrites()
{
    fakes::FakeServices services;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp01.plt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'P'));
    file.close();
    // A second name for the same data shows what the overwrite left behind.
    const QString other = dir.filePath(QStringLiteral("hardlink"));
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);

    QVERIFY(WipeFile(path));
    QVERIFY(!QFileInfo::exists(path));
    QFile left(other);
    QVERIFY(left.open(QIODevice::ReadOnly));
    const QByteArray after = left.readAll();
    QCOMPARE(after.size(), 4096);
    QVERIFY(after.count('P') < 100);

    // A missing file counts as gone.
    QVERIFY(WipeFile(path));
    QVERIFY(DeleteTempFile(path));
}

QTEST_GUILESS_MAIN(TstWorkFolder)
#include "tst_workfolder.moc"

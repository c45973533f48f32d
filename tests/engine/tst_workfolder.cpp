// The work folder: fresh numbered folders on the work root, removal of only
// the folder that was made, and the wiping of temporary files.

#include "engine/WorkFolder.h"
#include "support/FakeServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QScopeGuard>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace EncDecMsg2;

class TstWorkFolder : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after every test function, so each test gets its own
    // empty work root and starts with no work folder recorded.
    void init();
    void cleanup();

    void sizeLimits();
    void numbersSkipFoldersAndFiles();
    void removeDeletesOnlyTheLatestFolder();
    void removeDeletesContents();
    void fallbackFolderIsNeverDeleted();
    void fallbackIsAPrivateFolder();
    void workRootIsChecked_data();
    void workRootIsChecked();
    void wipeFileRemovesAndOverwrites();
    void runHoldsItsFolderLocked();
    void staleFolders_data();
    void staleFolders();

private:
    // Owned here: made in init and deleted in cleanup, which also removes the temporary root and
    // whatever a test left in it.
    QTemporaryDir *m_root = nullptr;
    // The value of XDG_RUNTIME_DIR found before the test; cleanup puts it back so later tests see
    // what the process started with.
    QByteArray m_savedRuntime;
};

void TstWorkFolder::init()
{
    m_root = new QTemporaryDir;
    QVERIFY(m_root->isValid());
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // PrepareWorkFolder takes its work root from XDG_RUNTIME_DIR, so pointing it at the temporary
    // folder keeps every numbered folder inside m_root.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_root->path()));
}

void TstWorkFolder::cleanup()
{
    // RemoveWorkFolder runs before the root is deleted, so a test that stopped midway still
    // removes its folder; calling it when nothing is left is harmless, as
    // removeDeletesOnlyTheLatestFolder checks.
    RemoveWorkFolder();
    qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    delete m_root;
    m_root = nullptr;
}

void TstWorkFolder::sizeLimits()
{
    // Starting values 1, 2 and 3 match none of the expected results, so passing shows
    // SetSizeLimits set each of the three globals.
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
    // Numbers 001 and 002 are taken by a folder and a plain file, and 003 by a link below;
    // PrepareWorkFolder must pass over all three and make 004.
    QVERIFY(root.mkdir(QStringLiteral("temp_slp001")));
    QFile file(root.filePath(QStringLiteral("temp_slp002")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A link planted under the next number, to a folder of someone else's.
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), root.filePath(QStringLiteral("temp_slp003"))));

    PrepareWorkFolder();
    QCOMPARE(strWorkFolder, m_root->path() + QStringLiteral("/temp_slp004/"));
    QVERIFY(QFileInfo(strWorkFolder).isDir());
    // The link's target is still empty, so the run neither followed the link nor used the folder
    // it points to.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    // The new folder must deny read to group and others.
    QCOMPARE(QFileInfo(strWorkFolder).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());

    // Removal takes only 004: the link survives as a link, and the folder and file at 001 and 002
    // are untouched.
    RemoveWorkFolder();
    QVERIFY(!QFileInfo::exists(m_root->path() + QStringLiteral("/temp_slp004")));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("temp_slp003"))).isSymLink());
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("temp_slp001"))).isDir());
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("temp_slp002"))).isFile());
}

void TstWorkFolder::removeDeletesOnlyTheLatestFolder()
{
    PrepareWorkFolder();
    const QString first = strWorkFolder;
    // A second call makes a new number and strWorkFolder now names it, so removal deletes only
    // this second folder.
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
    // The stage is made read-only for its owner, and removal must still delete it together with
    // the folder.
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

    // strWorkFolder names a folder that PrepareWorkFolder never made; with nothing prepared yet,
    // removal must leave it and its file alone.
    strWorkFolder = shared.path() + QLatin1Char('/');
    RemoveWorkFolder();
    QVERIFY(file.exists());

    // The same must hold after a full prepare-and-remove cycle, when strWorkFolder is set by hand
    // to the shared folder again.
    PrepareWorkFolder();
    RemoveWorkFolder();
    strWorkFolder = shared.path() + QLatin1Char('/');
    RemoveWorkFolder();
    QVERIFY(file.exists());
}

void TstWorkFolder::fallbackIsAPrivateFolder()
{
    // Every number taken on the work root: the run falls back to a private
    // folder in the temporary folder, never the shared folder itself, and
    // works in a locked numbered folder there like on any root. Both go when
    // the run's folder is removed.
    QDir root(m_root->path());
    for (int n = 1; n <= 999; ++n)
        QVERIFY(root.mkdir(QStringLiteral("temp_slp%1").arg(n, 3, 10, QLatin1Char('0'))));
    QTemporaryDir tmp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // TMPDIR names tmp only for the call and is restored at once, so the fallback must land inside
    // tmp.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    PrepareWorkFolder();
    qputenv("TMPDIR", savedTmp);

    // Canonical paths resolve links, so the comparisons hold even when the temporary path passes
    // through one.
    const QString shared = QDir(tmp.path()).canonicalPath();
    const QFileInfo work(strWorkFolder);
    QVERIFY(work.isDir());
    // strWorkFolder ends in a slash, so its file name is empty; the canonical path is used to
    // reach the numbered folder's own name.
    QCOMPARE(work.fileName(), QString());
    QCOMPARE(QFileInfo(work.canonicalFilePath()).fileName(), QStringLiteral("temp_slp001"));
    // The numbered folder's parent is the private fallback folder, and that folder's parent must
    // be tmp itself.
    const QFileInfo fallback(QFileInfo(work.canonicalFilePath()).canonicalPath());
    QCOMPARE(fallback.canonicalPath(), shared);
    QVERIFY(fallback.fileName().startsWith(QLatin1String("sealpost-")));
    // Group and others must get no permission bits at all on the fallback folder.
    QCOMPARE(fallback.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                       | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
    QVERIFY(QFileInfo::exists(strWorkFolder + QLatin1String(WorkFolderLockName)));

    RemoveWorkFolder();
    // tmp must be empty, hidden entries included, so the numbered folder and the private folder
    // around it were both removed.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TstWorkFolder::workRootIsChecked_data()
{
    QTest::addColumn<QString>("root"); // what $XDG_RUNTIME_DIR names
    // used tells whether the folder named by the root column should hold the work folder; when
    // false the cache folder is expected instead.
    QTest::addColumn<bool>("used");
    QTest::newRow("own private folder") << "private" << true;
    QTest::newRow("a link to an own private folder") << "link" << false;
    QTest::newRow("writable by the group") << "group-writable" << false;
    QTest::newRow("writable by others") << "world-writable" << false;
    QTest::newRow("another account's folder") << "other account" << false;
}

// A work root is used only when it is a real folder of this user that no
// one else may write to; otherwise the per-user cache folder is next.
void TstWorkFolder::workRootIsChecked()
{
    QFETCH(QString, root);
    QFETCH(bool, used);
    // Handing a folder to another account takes root, so that row is skipped for other users.
    if (root == QLatin1String("other account") && ::geteuid() != 0)
        QSKIP("giving a folder to another account needs root");
    QTemporaryDir cache;
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // The scope guard restores XDG_CACHE_HOME on every exit, including the early return of a
    // failed check.
    const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", savedCache); });

    const QString real = m_root->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(real));
    const QByteArray native = QFile::encodeName(real);
    // real is always the actual folder; named is what XDG_RUNTIME_DIR will hold, and differs from
    // real only in the link row.
    QString named = real;
    if (root == QLatin1String("link")) {
        named = m_root->filePath(QStringLiteral("runtime-link"));
        QVERIFY(QFile::link(real, named));
        // The link's target gets 0700, so being reached through a link is the only thing wrong
        // with this root.
        QCOMPARE(::chmod(native.constData(), 0700), 0);
    } else if (root == QLatin1String("group-writable")) {
        QCOMPARE(::chmod(native.constData(), 0770), 0);
    } else if (root == QLatin1String("world-writable")) {
        // 01777 is writable by everyone with the sticky bit set; that root must still be refused.
        QCOMPARE(::chmod(native.constData(), 01777), 0);
    } else if (root == QLatin1String("other account")) {
        QCOMPARE(::chmod(native.constData(), 0700), 0);
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    } else {
        QCOMPARE(::chmod(native.constData(), 0700), 0);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(named));

    PrepareWorkFolder();
    // For example, a refused root expects the fixed subfolder of cache.path() followed by
    // /temp_slp001/.
    const QString expected = (used ? named : cache.path() + QStringLiteral("/sealpost"))
                             + QStringLiteral("/temp_slp001/");
    QCOMPARE(strWorkFolder, expected);
    QVERIFY(QFileInfo(strWorkFolder).isDir());
    // A refused root must stay empty: nothing was created in it, not even through the link.
    if (!used)
        QCOMPARE(QDir(real).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    RemoveWorkFolder();
    QVERIFY(!QFileInfo::exists(expected));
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
    // Writing to the hard link's data shows whether WipeFile changed the bytes in place or only
    // removed the name.
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);

    QVERIFY(WipeFile(path));
    QVERIFY(!QFileInfo::exists(path));
    QFile left(other);
    QVERIFY(left.open(QIODevice::ReadOnly));
    const QByteArray after = left.readAll();
    QCOMPARE(after.size(), 4096);
    // The data keeps its 4096-byte size but almost no 'P' bytes remain, so it was overwritten
    // before the name was removed.
    QVERIFY(after.count('P') < 100);

    // A missing file counts as gone.
    QVERIFY(WipeFile(path));
    // DeleteTempFile also reports success for a file that no longer exists.
    QVERIFY(DeleteTempFile(path));
}

void TstWorkFolder::runHoldsItsFolderLocked()
{
    PrepareWorkFolder();
    const QByteArray lockPath = QFile::encodeName(strWorkFolder + QLatin1String(WorkFolderLockName));
    // probe is a second open of the lock file; flock locks belong to each open file description,
    // so while the run holds the lock a non-blocking exclusive request fails with EWOULDBLOCK.
    const int probe = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(probe >= 0);
    QCOMPARE(::flock(probe, LOCK_EX | LOCK_NB), -1);
    QCOMPARE(errno, EWOULDBLOCK);
    // A start-up sweep meanwhile leaves the running folder alone.
    RemoveStaleWorkFolders();
    QVERIFY(QFileInfo(strWorkFolder).isDir());
    // Removal succeeds while probe still has the lock file open; probe is closed only afterwards.
    RemoveWorkFolder();
    QVERIFY(!QFileInfo::exists(strWorkFolder));
    ::close(probe);
}

void TstWorkFolder::staleFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // "folder", "link" (to a folder elsewhere), "other account"
    // The .lock in it: "none", "file", "fifo", "folder", or "link" (to a
    // lock file elsewhere)
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("lockHeld");
    QTest::addColumn<bool>("old");
    QTest::addColumn<bool>("removed");
    // These two rows differ only in whether the lock is held: a free lock marks a dead run whose
    // folder goes, and a held lock marks a live one.
    QTest::newRow("lock free") << "temp_slp007" << "folder" << "file" << false << false << true;
    QTest::newRow("lock held") << "temp_slp007" << "folder" << "file" << true << true << false;
    // Without a lock file the folder is kept whether it is old or just made, so age alone never
    // makes a folder removable.
    QTest::newRow("no lock file, old") << "temp_slp007" << "folder" << "none" << false << true
                                       << false;
    QTest::newRow("no lock file, just made")
        << "temp_slp007" << "folder" << "none" << false << false << false;
    // Only temp_slp followed by exactly three digits qualifies; a word suffix or a fourth digit
    // keeps the folder.
    QTest::newRow("a user's backup folder")
        << "temp_slp_backup" << "folder" << "file" << false << true << false;
    QTest::newRow("four digits") << "temp_slp0007" << "folder" << "file" << false << true << false;
    QTest::newRow("a link to a folder elsewhere")
        << "temp_slp007" << "link" << "file" << false << true << false;
    QTest::newRow("another account's folder")
        << "temp_slp007" << "other account" << "file" << false << true << false;
    // A lock that is not a regular file was not made by a run: such a
    // folder is not ours, whatever its name.
    QTest::newRow(".lock a named pipe") << "temp_slp007" << "folder" << "fifo" << false << true
                                        << false;
    QTest::newRow(".lock a folder") << "temp_slp007" << "folder" << "folder" << false << true
                                    << false;
    QTest::newRow(".lock a link to a free lock file")
        << "temp_slp007" << "folder" << "link" << false << true << false;
}

void TstWorkFolder::staleFolders()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, lock);
    QFETCH(bool, lockHeld);
    QFETCH(bool, old);
    QFETCH(bool, removed);
    if (kind == QLatin1String("other account") && ::geteuid() != 0)
        QSKIP("giving a folder to another account needs root");
    // A folder left by a run that was killed, with a plaintext stage in it;
    // or something else under a name of that kind.
    QDir root(m_root->path());
    QTemporaryDir elsewhere;
    const QString named = root.filePath(name);
    // In the link row, named is the link inside the root and folder is its target outside it;
    // every file is written into folder.
    const QString folder = kind == QLatin1String("link") ? elsewhere.path() : named;
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(folder, named));
    else
        QVERIFY(root.mkdir(name));
    const QString stage = folder + QStringLiteral("/temp01.plt");
    QFile file(stage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'P'));
    file.close();
    // A second name outside the folder shows what the sweep left in the data.
    const QString other = root.filePath(QStringLiteral("hardlink"));
    QVERIFY(::link(QFile::encodeName(stage).constData(), QFile::encodeName(other).constData()) == 0);
    int holder = -1;
    const QByteArray lockPath =
        QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(WorkFolderLockName));
    if (lock == QLatin1String("file")) {
        // In the held row holder keeps LOCK_EX for the whole sweep; otherwise it is closed at
        // once, leaving the lock file free.
        holder = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(holder >= 0);
        if (lockHeld)
            QCOMPARE(::flock(holder, LOCK_EX), 0);
        else
            ::close(holder);
    } else if (lock == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(lockPath.constData(), 0600), 0);
    } else if (lock == QLatin1String("folder")) {
        QCOMPARE(::mkdir(lockPath.constData(), 0700), 0);
    } else if (lock == QLatin1String("link")) {
        // The link points at a plain file that exists, so the only thing wrong with this lock is
        // that it is a link.
        const QString target = elsewhere.filePath(QStringLiteral("lock"));
        QFile lockFile(target);
        QVERIFY(lockFile.open(QIODevice::WriteOnly));
        lockFile.close();
        QVERIFY(QFile::link(target, QFile::decodeName(lockPath)));
    }
    if (old) {
        // Setting access and modification times an hour back makes the folder old; other rows keep
        // the time it was just made.
        const struct timeval past[2] = {{std::time(nullptr) - 3600, 0},
                                        {std::time(nullptr) - 3600, 0}};
        QCOMPARE(::utimes(QFile::encodeName(folder).constData(), past), 0);
    }
    if (kind == QLatin1String("other account")) {
        // The folder, the stage and the lock file all go to another account, so nothing in the
        // folder belongs to this user.
        for (const QString &owned : {folder, stage, folder + QStringLiteral("/.lock")})
            QCOMPARE(::chown(QFile::encodeName(owned).constData(), 65534, 65534), 0);
    }

    RemoveStaleWorkFolders();
    // The lock is released only after the sweep, so it was held all the way through.
    if (lockHeld)
        ::close(holder);

    QFile left(other);
    QVERIFY(left.open(QIODevice::ReadOnly));
    const QByteArray after = left.readAll();
    // A removed folder's name must be gone and its data scrambled; a kept folder's stage must
    // survive byte for byte.
    if (removed) {
        QVERIFY(!QFileInfo::exists(named));
        QVERIFY2(after.count('P') < 100, "the stage was unlinked without being overwritten");
    } else {
        QVERIFY(QFileInfo(stage).isFile());
        QCOMPARE(after, QByteArray(4096, 'P'));
    }
}

QTEST_GUILESS_MAIN(TstWorkFolder)
#include "tst_workfolder.moc"

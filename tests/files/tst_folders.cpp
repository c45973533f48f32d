// Folder and path operations: existence tests, the folder browser, numbered
// work folders on the work root and deleting a folder tree.

#include "FilesTestSupport.h"
#include "support/FakeServices.h"

#include "files/NumberedLock.h"
#include "files/Paths.h"
#include "files/folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

using filestest::errorText;
using filestest::readBytes;
using filestest::writeBytes;

namespace {

// Reads the mode with lstat, so a symbolic link reports its own bits and not its target's. Only
// the permission bits survive the 07777 mask, so results compare directly with 0700 or 0600. A
// path that cannot be read gives 0, which never equals the modes the tests expect.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Includes hidden and system entries, so dot files, FIFOs and dangling links are all counted; only
// "." and ".." are left out. The sort makes comparisons with a literal list independent of
// directory order.
QStringList entries(const QString &folderPath)
{
    QStringList names = QDir(folderPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                   | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

} // namespace

class TestFolders : public QObject {
    Q_OBJECT

private:
    // Each test gets its own work root, cache and temporary folder, so that
    // nothing is made or deleted anywhere else.
    std::unique_ptr<QTemporaryDir> dir;
    // These three overrides point the runtime, cache and temporary locations inside dir. cleanup
    // drops them before dir itself is removed.
    std::unique_ptr<filestest::ScopedEnv> runtime;
    std::unique_ptr<filestest::ScopedEnv> cache;
    std::unique_ptr<filestest::ScopedEnv> tmp;

    QString path(const QString &name) const { return dir->filePath(name); }
    // init exports this folder as XDG_RUNTIME_DIR, so the code under test takes it as the work
    // root.
    QString workRoot() const { return path("run"); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // Only run and tmp are made up front. The cache path is exported but not created, so any
        // cache folder that appears was made by the code under test.
        QVERIFY(QDir().mkpath(workRoot()));
        QVERIFY(QDir().mkpath(path("tmp")));
        runtime = std::make_unique<filestest::ScopedEnv>("XDG_RUNTIME_DIR", workRoot());
        cache = std::make_unique<filestest::ScopedEnv>("XDG_CACHE_HOME", path("cache"));
        tmp = std::make_unique<filestest::ScopedEnv>("TMPDIR", path("tmp"));
    }

    void cleanup()
    {
        // The overrides are dropped in the reverse of the order init set them.
        tmp.reset();
        cache.reset();
        runtime.reset();
        // Some tests chmod folders to 0500 or 0. Every real folder is given 0700 again so the
        // temporary folder can be removed. Links are skipped because chmod follows them and would
        // change their targets.
        QDirIterator it(dir->path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString d = it.next();
            if (!QFileInfo(d).isSymLink())
                ::chmod(QFile::encodeName(d).constData(), 0700);
        }
        dir.reset();
    }

    // --- FolderExists and IsExistingFile ----------------------------------

    void existence_data()
    {
        // "@" in the given column stands for the test folder and is replaced in existence().
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("fileExists");

        QTest::newRow("empty") << QString() << false << false;
        // Surrounding spaces are ignored, so a string of only spaces names nothing. The next rows
        // show the same trimming on a real folder.
        QTest::newRow("spaces only") << "   " << false << false;
        QTest::newRow("folder") << "@/sub" << true << false;
        QTest::newRow("folder with spaces around") << "  @/sub  " << true << false;
        QTest::newRow("folder with trailing slash") << "@/sub/" << true << false;
        QTest::newRow("folder with spaces and accents") << QStringLiteral("@/Ordner für Ärger")
                                                        << true << false;
        QTest::newRow("file") << "@/file.txt" << false << true;
        QTest::newRow("missing") << "@/missing" << false << false;
        // A link is followed here, so a link to a folder counts as a folder, while a dangling link
        // is neither a folder nor a file.
        QTest::newRow("link to a folder") << "@/link-to-sub" << true << false;
        QTest::newRow("dangling link") << "@/dangling" << false << false;
    }

    void existence()
    {
        QFETCH(QString, given);
        QFETCH(bool, folderExists);
        QFETCH(bool, fileExists);
        QVERIFY(QDir(dir->path()).mkdir("sub"));
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Ordner für Ärger")));
        QVERIFY(writeBytes(path("file.txt"), "x"));
        QVERIFY(QFile::link(path("sub"), path("link-to-sub")));
        // "gone" is never created, so this link dangles.
        QVERIFY(QFile::link(path("gone"), path("dangling")));
        given.replace("@", dir->path());

        // Both FolderExists functions must give the same answer for every row.
        QCOMPARE(TS_common::FolderExists(given), folderExists);
        QCOMPARE(folder::FolderExists(given), folderExists);
        QCOMPARE(TS_common::IsExistingFile(given), fileExists);
    }

    // --- BrowseForFolder --------------------------------------------------

    void browseForFolder_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chosen folder") << true << QStringLiteral("/home/user/Ablage für Briefe")
                                       << QStringLiteral("/home/user/Ablage für Briefe");
        QTest::newRow("cancelled") << false << QString() << QString();
        // The chosen path is cut at the first NUL character, so everything after it is dropped.
        QTest::newRow("cut at a zero character")
            << true << QString(QStringLiteral("/data/x") + QChar(0) + QStringLiteral("junk"))
            << QStringLiteral("/data/x");
    }

    void browseForFolder()
    {
        QFETCH(bool, answered);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        fakes::FakeServices fakes;
        // With no answer queued the fake browser has nothing to return, and the row expects an
        // empty string, as for a cancel.
        if (answered)
            fakes.folderBrowser.answers.enqueue(answer);
        QCOMPARE(folder::BrowseForFolder(nullptr, QStringLiteral("Choose a folder"), true),
                 expected);
        // Exactly one prompt is recorded, carrying the title that was passed, so BrowseForFolder
        // asks only once.
        QCOMPARE(fakes.folderBrowser.prompts, QStringList{"Choose a folder"});
    }

    // --- CreateNumberedFolder ---------------------------------------------

    void createNumberedFolder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("danglingLinks");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<QString>("expectedName");

        // A name is the prefix plus a three-digit number, starting at 001. The trailing flag only
        // appends "/".
        QTest::newRow("first number") << QStringList() << QStringList() << QStringList() << false
                                      << "temp_slp001";
        QTest::newRow("with trailing separator") << QStringList() << QStringList()
                                                 << QStringList() << true << "temp_slp001/";
        // A plain file also takes its number, so 001 (a folder) and 002 (a file) are both passed
        // over.
        QTest::newRow("folder then file skipped")
            << QStringList{"temp_slp001"} << QStringList{"temp_slp002"} << QStringList() << false
            << "temp_slp003";
        // A dangling link takes its number too, so the check does not follow the link.
        QTest::newRow("dangling link skipped") << QStringList() << QStringList()
                                               << QStringList{"temp_slp001"} << true
                                               << "temp_slp002/";
        // The lowest free number is used, not the one after the highest taken.
        QTest::newRow("gap is filled") << QStringList{"temp_slp001", "temp_slp003"}
                                       << QStringList() << QStringList() << false
                                       << "temp_slp002";
        // Only exactly the prefix plus three digits occupies a number, so other widths and other
        // prefixes are ignored.
        QTest::newRow("other names do not count")
            << QStringList{"temp_slp1", "temp_slp0001", "other001"} << QStringList()
            << QStringList() << false << "temp_slp001";
    }

    void createNumberedFolder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QStringList, danglingLinks);
        QFETCH(bool, trailing);
        QFETCH(QString, expectedName);
        for (const QString &f : folders)
            QVERIFY(QDir(workRoot()).mkdir(f));
        for (const QString &f : files)
            QVERIFY(writeBytes(workRoot() + "/" + f, "taken"));
        for (const QString &f : danglingLinks)
            QVERIFY(QFile::link(path("elsewhere"), workRoot() + "/" + f));
        // Taken before the call, so the comparison below shows the call added exactly one entry.
        const QStringList before = entries(workRoot());

        const QString made = folder::CreateNumberedFolder("temp_slp", trailing);
        QCOMPARE(made, workRoot() + "/" + expectedName);
        QVERIFY(QFileInfo(made).isDir());
        QCOMPARE(modeOf(made), mode_t(0700));
        QStringList after = before;
        // The name is copied because remove() changes it. Dropping "/" gives the bare entry name
        // that is listed in the folder.
        after << QString(expectedName).remove('/');
        after.sort();
        QCOMPARE(entries(workRoot()), after);
        // Files holding a number must come through unchanged.
        for (const QString &f : files)
            QCOMPARE(readBytes(workRoot() + "/" + f), QByteArray("taken"));
        QVERIFY(!QFileInfo::exists(path("elsewhere")));
    }

    void createNumberedFolder_allTaken()
    {
        // Zero-padded to three digits, e.g. 7 becomes "temp_slp007", so all 999 numbers are taken.
        for (int n = 1; n <= 999; ++n)
            QVERIFY(QDir(workRoot()).mkdir(QStringLiteral("temp_slp%1").arg(n, 3, 10, QLatin1Char('0'))));
        // With 001 to 999 taken there is no free number. The result is empty and the count of 999
        // shows nothing extra was made.
        QCOMPARE(folder::CreateNumberedFolder("temp_slp", true), QString());
        QCOMPARE(entries(workRoot()).size(), 999);
    }

    void createNumberedFolder_cacheRoot()
    {
        // Without XDG_RUNTIME_DIR the folder goes under $XDG_CACHE_HOME/sealpost. Neither folder
        // exists beforehand, so the call makes both.
        filestest::ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
        QCOMPARE(folder::CreateNumberedFolder("temp_slp", false), path("cache/sealpost/temp_slp001"));
    }

    void createNumberedFolder_fallbackRoot()
    {
        // No work root at all: the cache folder cannot be made under a file.
        QVERIFY(writeBytes(path("file"), "x"));
        filestest::ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
        // A path below a regular file can never be created, so the cache root fails as well.
        filestest::ScopedEnv badCache("XDG_CACHE_HOME", path("file/cache"));
        const QString made = folder::CreateNumberedFolder("temp_slp", true);
        // Inside a private folder of its own in the temporary folder, never
        // in the shared temporary folder itself.
        QVERIFY(!QFileInfo::exists(path("tmp/temp_slp001")));
        const QStringList inTmp = entries(path("tmp"));
        // Exactly one new entry appears in tmp: the private root whose name starts with
        // "sealpost-".
        QCOMPARE(inTmp.size(), 1);
        QVERIFY(inTmp.first().startsWith("sealpost-"));
        const QString privateRoot = path("tmp/") + inTmp.first();
        QCOMPARE(modeOf(privateRoot), mode_t(0700));
        QCOMPARE(made, privateRoot + "/temp_slp001/");
        QCOMPARE(modeOf(made), mode_t(0700));
        // The private root serves the whole process: the next folder goes
        // beside the first.
        QCOMPARE(folder::CreateNumberedFolder("temp_slp", false), privateRoot + "/temp_slp002");
        // The second call adds no second private root to tmp.
        QCOMPARE(entries(path("tmp")), inTmp);
    }

    void createNumberedFolder_rootNotWritable()
    {
        if (filestest::runningAsRoot())
            QSKIP("permission checks do not apply to the superuser");
        // The work root below is skipped as not writable; the cache root is
        // used instead. With that one locked too, the temporary folder is.
        QVERIFY(::chmod(QFile::encodeName(workRoot()).constData(), 0500) == 0);
        QCOMPARE(folder::CreateNumberedFolder("temp_slp", false), path("cache/sealpost/temp_slp001"));
        // cache/sealpost exists from the previous call. Locking it together with tmp leaves no
        // usable root, and the result is empty.
        QVERIFY(::chmod(QFile::encodeName(path("cache/sealpost")).constData(), 0500) == 0);
        QVERIFY(::chmod(QFile::encodeName(path("tmp")).constData(), 0500) == 0);
        QCOMPARE(folder::CreateNumberedFolder("temp_slp", false), QString());
    }

    // --- NumberedLock -----------------------------------------------------

    // Each holder takes the first number that nobody holds, as a private
    // file in the work root; a number comes free when its holder goes, and
    // with every number held there is none.
    void numberedLock_firstFree()
    {
        // Held through unique_ptr so the first holder can be released while the second and third
        // stay alive.
        auto first = std::make_unique<NumberedLock>(QStringLiteral("window-"), 3);
        const NumberedLock second(QStringLiteral("window-"), 3);
        const NumberedLock third(QStringLiteral("window-"), 3);
        // Numbers start at 0 and stay below the count, 3 here.
        QCOMPARE(first->number(), 0);
        QCOMPARE(second.number(), 1);
        QCOMPARE(third.number(), 2);
        // The temporary holder is destroyed at the end of the statement. It found no free number
        // and made no window-3.lock, as the listing below shows.
        QCOMPARE(NumberedLock(QStringLiteral("window-"), 3).number(), -1);
        first.reset();
        QCOMPARE(NumberedLock(QStringLiteral("window-"), 3).number(), 0);
        // The released number 0 still has its file, so a file left on disk does not by itself keep
        // its number held.
        QCOMPARE(entries(workRoot()),
                 (QStringList{"window-0.lock", "window-1.lock", "window-2.lock"}));
        QCOMPARE(modeOf(path("run/window-0.lock")), mode_t(0600));
        // Another name is another set of numbers.
        QCOMPARE(NumberedLock(QStringLiteral("other-"), 3).number(), 0);
    }

    // A name that something other than a plain file has taken is passed
    // over and left as it is: a link is never followed.
    void numberedLock_passesOverOthers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a file") << "link";
        QTest::newRow("pipe") << "fifo";
    }
    void numberedLock_passesOverOthers()
    {
        QFETCH(QString, kind);
        const QString taken = path("run/window-0.lock");
        QVERIFY(writeBytes(path("elsewhere"), "kept"));
        if (kind == "folder")
            QVERIFY(QDir().mkdir(taken));
        else if (kind == "link")
            QVERIFY(QFile::link(path("elsewhere"), taken));
        else
            QVERIFY(filestest::makeFifo(taken));
        // Whatever the kind, slot 0 is skipped and the next number is taken.
        QCOMPARE(NumberedLock(QStringLiteral("window-"), 3).number(), 1);
        QCOMPARE(readBytes(path("elsewhere")), QByteArray("kept"));
    }

    // Without a work root there is no number, and nothing is made.
    void numberedLock_noWorkRoot()
    {
        // This is the same setup as the fallback-root test. Unlike CreateNumberedFolder,
        // NumberedLock makes nothing in the temporary folder.
        QVERIFY(writeBytes(path("file"), "x"));
        filestest::ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
        filestest::ScopedEnv badCache("XDG_CACHE_HOME", path("file/cache"));
        QCOMPARE(NumberedLock(QStringLiteral("window-"), 3).number(), -1);
        QVERIFY(entries(path("tmp")).isEmpty());
    }

    // --- DeleteFolder -----------------------------------------------------

    void deleteFolder_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<bool>("treeGone");

        // With force, the read-only file does not stop the tree from being removed.
        QTest::newRow("tree with read-only file, forced")
            << "@/tree" << true << true << QString() << true;
        QTest::newRow("trailing slashes") << "@/tree//" << true << true << QString() << true;
        // Without force, the read-only file makes the call fail with EACCES, and the tree still
        // exists afterwards.
        QTest::newRow("read-only file without force")
            << "@/tree" << false << false << errorText(EACCES) << false;
        QTest::newRow("missing folder") << "@/missing" << true << false << errorText(ENOENT)
                                        << false;
        QTest::newRow("file where a folder is expected")
            << "@/tree/a.txt" << true << false << errorText(ENOTDIR) << false;
        // A link to the folder is not followed: it is rejected as not a folder.
        QTest::newRow("link to the folder is not a folder")
            << "@/link-to-tree" << true << false << errorText(ENOTDIR) << false;
        // An empty path fails with ENOENT.
        QTest::newRow("empty path") << QString() << true << false << errorText(ENOENT) << false;
    }

    void deleteFolder()
    {
        QFETCH(QString, given);
        QFETCH(bool, force);
        QFETCH(bool, expected);
        QFETCH(QString, expectedError);
        QFETCH(bool, treeGone);

        // tree/ holds files, a read-only file, a nested folder, a link to a
        // folder outside and a link to a file outside.
        QTemporaryDir outside;
        QVERIFY(writeBytes(outside.filePath("keep.txt"), "outside"));
        QVERIFY(QDir().mkpath(path("tree/Unterordner mit Ü/deeper")));
        QVERIFY(writeBytes(path("tree/a.txt"), "a"));
        QVERIFY(writeBytes(path("tree/Unterordner mit Ü/deeper/b.txt"), "b"));
        QVERIFY(writeBytes(path("tree/Unterordner mit Ü/readonly.txt"), "r"));
        QVERIFY(QFile::setPermissions(path("tree/Unterordner mit Ü/readonly.txt"),
                                      QFileDevice::ReadOwner));
        QVERIFY(QFile::link(outside.path(), path("tree/link-to-outside")));
        QVERIFY(QFile::link(outside.filePath("keep.txt"), path("tree/link-to-file")));
        QVERIFY(QFile::link(path("tree"), path("link-to-tree")));
        given.replace("@", dir->path());

        // Preset to "stale" so each row also shows the error is overwritten, with an empty string
        // on success.
        QString error("stale");
        QCOMPARE(folder::DeleteFolder(given, error, force), expected);
        QCOMPARE(error, expectedError);
        QCOMPARE(!QFileInfo::exists(path("tree")), treeGone);
        // Links inside the tree are removed without being followed, so the outside folder and its
        // file stay intact.
        QCOMPARE(entries(outside.path()), QStringList{"keep.txt"});
        QCOMPARE(readBytes(outside.filePath("keep.txt")), QByteArray("outside"));
    }

    void deleteFolder_keepsRoots_data()
    {
        QTest::addColumn<QString>("which");
        // The work root, the temporary folder and the folder holding both are refused with EPERM,
        // even with force.
        QTest::newRow("work root") << "run";
        QTest::newRow("work root with trailing slash") << "run/";
        QTest::newRow("temporary folder") << "tmp";
        QTest::newRow("folder holding the roots") << "";
    }

    void deleteFolder_keepsRoots()
    {
        QFETCH(QString, which);
        QVERIFY(writeBytes(path("run/keep.txt"), "k"));
        QVERIFY(writeBytes(path("tmp/keep.txt"), "k"));
        // An empty row stands for the test folder itself.
        const QString given = which.isEmpty() ? dir->path() : path(which);

        QString error;
        QVERIFY(!folder::DeleteFolder(given, error, true));
        QCOMPARE(error, errorText(EPERM));
        QCOMPARE(readBytes(path("run/keep.txt")), QByteArray("k"));
        QCOMPARE(readBytes(path("tmp/keep.txt")), QByteArray("k"));
    }

    void deleteFolder_numberedFolderRoundTrip()
    {
        // The result ends in "/", so a file name can be appended directly.
        const QString made = folder::CreateNumberedFolder("temp_slp", true);
        QVERIFY(writeBytes(made + "temp01.plt", "plaintext"));
        QString error;
        QVERIFY(folder::DeleteFolder(made, error, true));
        QCOMPARE(error, QString());
        // Deleting the numbered folder leaves the work root empty again.
        QCOMPARE(entries(workRoot()), QStringList());
    }

    void deleteFolder_noPermission()
    {
        if (filestest::runningAsRoot())
            QSKIP("permission checks do not apply to the superuser");
        QVERIFY(QDir().mkpath(path("tree/locked")));
        QVERIFY(writeBytes(path("tree/locked/f.txt"), "x"));
        // Mode 0 keeps the folder's entries from being listed or removed. Deletion fails with
        // EACCES and the folder survives; cleanup restores its mode.
        QVERIFY(::chmod(QFile::encodeName(path("tree/locked")).constData(), 0) == 0);
        QString error;
        QVERIFY(!folder::DeleteFolder(path("tree"), error, true));
        QCOMPARE(error, errorText(EACCES));
        QVERIFY(QFileInfo::exists(path("tree/locked")));
    }
};

// Runs without a GUI application. BrowseForFolder is given a null parent and answered by the
// fakes.
QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"

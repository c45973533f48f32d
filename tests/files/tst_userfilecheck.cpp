// The shared look at a file a user named: what the name leads to (links
// followed, and said so), its size, whether it opens for reading, and the
// system's error, for every kind of thing a name can lead to.

#include "FilesTestSupport.h"

#include "files/UserFileCheck.h"
#include "support/ObeyingPermissions.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using FileProc::UserFileCheck;
using FileProc::UserFileKind;
using FileProc::UserFileOpen;

Q_DECLARE_METATYPE(UserFileKind)
Q_DECLARE_METATYPE(UserFileOpen)

namespace {

// Writes an empty file, then truncate stretches it to the requested length without writing the
// bytes, so a file of more than 4 GiB costs no real data. The && stops before truncate if the
// write fails.
bool makeSparse(const QString &path, qint64 size)
{
    return filestest::writeBytes(path, QByteArray())
        && ::truncate(QFile::encodeName(path).constData(), static_cast<off_t>(size)) == 0;
}

// Binding a Unix-domain socket to a path is what creates the socket file. Closing the descriptor
// afterwards leaves that file in place for the check to find.
bool makeSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address {};
    // The refusal starts at a name exactly as long as sun_path, so a terminating zero always fits.
    // The zero-initialised address supplies that terminator, because memcpy copies only the name's
    // bytes.
    if (native.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// symlink does not require the target to exist. The "link:gone" row and the self-pointing "loop"
// link depend on that.
bool makeLink(const QString &target, const QString &path)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData())
        == 0;
}

} // namespace

class TestUserFileCheck : public QObject {
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
};

// "fixture" names what to build in the temporary folder, or holds a path used as given. The other
// columns are the expected fields of the result.
void TestUserFileCheck::kinds_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<UserFileOpen>("open");
    QTest::addColumn<UserFileKind>("kind");
    QTest::addColumn<bool>("link");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("error");

    const auto look = UserFileOpen::LookOnly;
    const auto open = UserFileOpen::TryReading;
    // 16 * 1024 * 1024 is 16777216, so largest + 1 is the 16777217 named in the "sparse:16777217"
    // fixture of the next rows.
    const qint64 largest = 16 * 1024 * 1024;
    // clang-format off
    QTest::newRow("file") << "file" << open << UserFileKind::RegularFile << false << qint64(5) << true << 0;
    // With LookOnly the file is never opened, so readable stays false and error stays 0 even for a
    // readable file.
    QTest::newRow("file, only looked at") << "file" << look << UserFileKind::RegularFile << false << qint64(5) << false << 0;
    QTest::newRow("empty file") << "empty" << open << UserFileKind::RegularFile << false << qint64(0) << true << 0;
    QTest::newRow("over-size, one byte past 16 MiB") << "sparse:16777217" << open << UserFileKind::RegularFile << false << largest + 1 << true << 0;
    // 4294967301 is 2^32 + 5. A size kept in 32 bits would come out as 5 here, so this row shows
    // the full 64-bit size is reported.
    QTest::newRow("over 4 GiB") << "sparse:4294967301" << look << UserFileKind::RegularFile << false << qint64(4294967301) << false << 0;
    QTest::newRow("folder") << "folder" << open << UserFileKind::Folder << false << qint64(0) << false << 0;
    QTest::newRow("pipe, never opened") << "fifo" << open << UserFileKind::Pipe << false << qint64(0) << false << 0;
    // An absolute fixture is passed through unchanged by the path mapping in kinds().
    QTest::newRow("device") << "/dev/null" << open << UserFileKind::Device << false << qint64(0) << false << 0;
    QTest::newRow("socket") << "socket" << open << UserFileKind::Socket << false << qint64(0) << false << 0;
    QTest::newRow("link to a file") << "link:file" << open << UserFileKind::RegularFile << true << qint64(5) << true << 0;
    QTest::newRow("link to a folder") << "link:folder" << open << UserFileKind::Folder << true << qint64(0) << false << 0;
    QTest::newRow("link to a pipe") << "link:fifo" << open << UserFileKind::Pipe << true << qint64(0) << false << 0;
    QTest::newRow("link that leads nowhere") << "link:gone" << open << UserFileKind::Missing << true << qint64(0) << false << ENOENT;
    QTest::newRow("links in a loop") << "loop" << open << UserFileKind::Unreachable << true << qint64(0) << false << ELOOP;
    QTest::newRow("missing") << "gone" << open << UserFileKind::Missing << false << qint64(0) << false << ENOENT;
    // "file" is a regular file, so walking through it to "inside" fails with ENOTDIR rather than
    // ENOENT.
    QTest::newRow("under a file") << "file/inside" << open << UserFileKind::Missing << false << qint64(0) << false << ENOTDIR;
    // The empty name is not joined to the folder, so the check really sees an empty path.
    QTest::newRow("empty name") << "" << open << UserFileKind::Missing << false << qint64(0) << false << ENOENT;
    QTest::newRow("unreadable") << "unreadable" << open << UserFileKind::RegularFile << false << qint64(5) << false << EACCES;
    QTest::newRow("unreadable, only looked at") << "unreadable" << look << UserFileKind::RegularFile << false << qint64(5) << false << 0;
    // "closed" loses all its permissions, so the name cannot be followed into it. The result is
    // Unreachable with EACCES, not Missing.
    QTest::newRow("in a folder that may not be searched") << "closed/file" << open << UserFileKind::Unreachable << false << qint64(0) << false << EACCES;
    // clang-format on
}

void TestUserFileCheck::kinds()
{
    QFETCH(QString, fixture);
    QFETCH(UserFileOpen, open);
    QFETCH(UserFileKind, kind);
    QFETCH(bool, link);
    QFETCH(qint64, size);
    QFETCH(bool, readable);
    QFETCH(int, error);

    // Every row gets a fresh folder with all fixtures rebuilt, so no row sees another row's sparse
    // file or link.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir at(dir.path());
    QVERIFY(filestest::writeBytes(at.filePath(QStringLiteral("file")), "12345"));
    QVERIFY(filestest::writeBytes(at.filePath(QStringLiteral("empty")), QByteArray()));
    QVERIFY(at.mkdir(QStringLiteral("folder")));
    QVERIFY(filestest::makeFifo(at.filePath(QStringLiteral("fifo"))));
    QVERIFY(makeSocket(at.filePath(QStringLiteral("socket"))));
    // The link points at its own path, so following it loops.
    QVERIFY(makeLink(at.filePath(QStringLiteral("loop")), at.filePath(QStringLiteral("loop"))));
    QVERIFY(filestest::writeBytes(at.filePath(QStringLiteral("unreadable")), "12345"));
    QVERIFY(QFile::setPermissions(at.filePath(QStringLiteral("unreadable")), {}));
    QVERIFY(at.mkdir(QStringLiteral("closed")));
    QVERIFY(filestest::writeBytes(at.filePath(QStringLiteral("closed/file")), "12345"));
    // The file inside must be written before "closed" loses its permissions; after that nothing
    // can be created in it.
    QVERIFY(QFile::setPermissions(at.filePath(QStringLiteral("closed")), {}));
    // Search permission is restored before QTemporaryDir removes the folder's contents. The guard
    // is declared after dir, so it is destroyed first.
    const auto restore = qScopeGuard([&at] {
        (void)QFile::setPermissions(at.filePath(QStringLiteral("closed")),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    QString path = fixture;
    if (fixture.startsWith(QLatin1String("sparse:"))) {
        path = at.filePath(QStringLiteral("sparse"));
        // mid(7) drops "sparse:", so "sparse:16777217" makes a file "sparse" of 16777217 bytes.
        QVERIFY(makeSparse(path, fixture.mid(7).toLongLong()));
    } else if (fixture.startsWith(QLatin1String("link:"))) {
        path = at.filePath(QStringLiteral("link"));
        // mid(5) drops "link:", so "link:fifo" makes a link named "link" that points at the
        // folder's "fifo".
        QVERIFY(makeLink(at.filePath(fixture.mid(5)), path));
    } else if (!fixture.isEmpty() && !fixture.startsWith(QLatin1Char('/'))) {
        path = at.filePath(fixture);
    }

    UserFileCheck check;
    {
        // Rows about permissions are those expecting EACCES or using "unreadable". That includes
        // the look-only row, whose expected error is 0.
        const bool aboutPermissions = error == EACCES
                                      || fixture == QLatin1String("unreadable");
        const testfiles::ObeyingPermissions obeying;
        if (aboutPermissions && !obeying.obeyed())
            QSKIP("permissions are not checked for this account");
        // The check runs inside the block, while obeying is still alive.
        check = FileProc::CheckUserFile(path, open);
    }
    QCOMPARE(check.kind, kind);
    QCOMPARE(check.link, link);
    QCOMPARE(check.size, size);
    QCOMPARE(check.readable, readable);
    QCOMPARE(check.error, error);
    // errorText() must be empty when error is 0, and otherwise match the test support's text for
    // that code.
    QCOMPARE(check.errorText(), error ? filestest::errorText(error) : QString());
}

QTEST_GUILESS_MAIN(TestUserFileCheck)
#include "tst_userfilecheck.moc"

// Whole-file reading and writing, line reading, existence, deletion with
// retries, overwriting, temporary names and the disk procedures.

#include "FilesTestSupport.h"
#include "support/FakeServices.h"
#include "support/TestFiles.h"

#include "files/DiskProc.h"
#include "files/FileProc.h"
#include "libs/filecipher/filecipher.h"
#include "libs/packlib/packlib.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using filestest::errorText;
using filestest::readBytes;
using filestest::writeBytes;

namespace {

// A deletion that fails a given number of times before it works; it may
// delete the file while reporting the failure.
int failuresLeft = 0;
// When set, each simulated failure still unlinks the path, so the caller gets EBUSY although the
// file is already gone; the retry test uses this to expect that RemoveFile then reports success
// without waiting.
bool removeWhileFailing = false;

// Stands in for unlink through SetUnlinkFunction: while failuresLeft is positive it counts down
// and returns -1 with EBUSY, and once it reaches zero it passes the call to the real unlink. For
// example, failuresLeft 3 gives three failures and then a real unlink on the fourth call.
int flakyUnlink(const char *path)
{
    if (failuresLeft > 0) {
        --failuresLeft;
        if (removeWhileFailing)
            ::unlink(path);
        // Set after the optional real unlink, so the caller always reads EBUSY whatever that
        // unlink left in errno.
        errno = EBUSY;
        return -1;
    }
    return ::unlink(path);
}

// A fault hook that fails every call of one kind with one value and keeps
// what it was asked.
using FileProc::detail::Operation;
// The one kind of call the hook fails, and the value it returns for it; every other kind gets 0,
// which the fault test treats as no fault.
Operation faultyOperation = Operation::Read;
int faultValue = 0;
// Every call the hook receives, in order, with its operation and path; the fault test expects
// exactly one entry per row.
QList<QPair<Operation, QString>> faultCalls;

// Records the call before answering, so a call of any other kind is logged too and the final
// comparison catches it.
int faultyHook(Operation operation, const QString &path)
{
    faultCalls.append({operation, path});
    return operation == faultyOperation ? faultValue : 0;
}

// Uses lstat, so for a symbolic link it reports the link's own bits, not its target's; the 07777
// mask keeps permission, setuid, setgid and sticky bits and drops the file-type bits. A failed
// lstat gives 0, the same as a file with no permission bits.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace

// Needed so Operation can be a QTest data column, as faultHookFailsTheChosenCall_data declares
// with addColumn<Operation>.
Q_DECLARE_METATYPE(FileProc::detail::Operation)

class TestFileProc : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run so the XDG variables set in initTestCase point into a folder that
    // exists until the last test.
    QTemporaryDir env;                    // runtime and cache folders for the whole run
    // Recreated in init and destroyed in cleanup, so files left by one test never make another
    // test's names taken.
    std::unique_ptr<QTemporaryDir> dir;   // a fresh folder for each test
    // Declared after env, so, as members are destroyed in reverse order, both variables are
    // restored before env's folder is removed.
    std::unique_ptr<filestest::ScopedEnv> runtime;
    std::unique_ptr<filestest::ScopedEnv> cache;

    // Valid only between init and cleanup, since dir is empty outside them.
    QString path(const QString &name) const { return dir->filePath(name); }

private slots:
    // Only the runtime folder is made; the cache folder is named but left missing, so code that
    // wants it must create it.
    void initTestCase()
    {
        QVERIFY(env.isValid());
        QDir(env.path()).mkpath(QStringLiteral("runtime"));
        runtime = std::make_unique<filestest::ScopedEnv>("XDG_RUNTIME_DIR",
                                                         env.filePath(QStringLiteral("runtime")));
        cache = std::make_unique<filestest::ScopedEnv>("XDG_CACHE_HOME",
                                                       env.filePath(QStringLiteral("cache")));
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // The flaky-unlink counters and the unlink hook are reset so a test that stopped midway
        // cannot pass its injected failures on to the next.
        failuresLeft = 0;
        removeWhileFailing = false;
        FileProc::detail::SetUnlinkFunction(nullptr);
    }

    void cleanup()
    {
        // Both hooks are removed here as well, because a failed QVERIFY returns from the test
        // before its own tidying runs.
        FileProc::detail::SetUnlinkFunction(nullptr);
        FileProc::detail::SetFaultFunction(nullptr);
        // Give back permissions taken away by a test so the folder can go.
        QDir d(dir->path());
        // Only the top level of dir is walked, which is where the tests lock files and folders;
        // links are skipped because chmod follows them and would change targets outside dir.
        for (const QFileInfo &fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (!fi.isSymLink())
                ::chmod(QFile::encodeName(fi.filePath()).constData(), 0700);
        // Deleting the folder now works even for entries inside a folder that a test made
        // read-only, as its permissions were given back above.
        dir.reset();
    }

    // --- ReadBinaryFile ---------------------------------------------------

    void readBinaryFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint32>("maxLength");
        QTest::addColumn<QByteArray>("expected");

        // Holds a NUL, a 0xFF byte and CR LF, any of which a text-based read would lose or change;
        // the explicit length 10 keeps the bytes after the NUL, where the literal's C-string
        // length would stop.
        const QByteArray bytes("ab\0c\xFF\r\nxyz", 10);
        QTest::newRow("whole file") << "f.bin" << bytes << 0 << bytes;
        QTest::newRow("limit below length") << "f.bin" << bytes << 4 << bytes.left(4);
        QTest::newRow("limit equal to length") << "f.bin" << bytes << 10 << bytes;
        QTest::newRow("limit above length") << "f.bin" << bytes << 1000 << bytes;
        // A negative limit is expected to behave like 0, reading the whole file.
        QTest::newRow("negative limit reads all") << "f.bin" << bytes << -5 << bytes;
        QTest::newRow("empty file") << "empty.bin" << QByteArray() << 0 << QByteArray();
        QTest::newRow("spaces and accents in the name")
            << QStringLiteral("Äpfel und Brötchen.dat") << bytes << 0 << bytes;
    }

    void readBinaryFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(qint32, maxLength);
        QFETCH(QByteArray, expected);
        QVERIFY(writeBytes(path(name), content));

        // Both outputs start non-empty, so the checks show ReadBinaryFile replaces the buffer and
        // clears the error rather than leaving them as they were.
        QByteArray destination("stale");
        QString error("stale");
        QVERIFY(FileProc::ReadBinaryFile(path(name), destination, maxLength, error));
        QCOMPARE(error, QString());
        QCOMPARE(destination, expected);

        // A number left over from an earlier failure is cleared.
        int number = EIO;
        QVERIFY(FileProc::ReadBinaryFile(path(name), destination, maxLength, error, number));
        QCOMPARE(number, 0);
        QCOMPARE(destination, expected);
    }

    // A pipe tells no length; every byte it carries is read, up to the limit.
    void readBinaryFile_pipe_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<qint32>("maxLength");
        QTest::addColumn<int>("expectedLength");
        QTest::newRow("a few bytes") << 10 << 0 << 10;
        QTest::newRow("several reads' worth") << 300000 << 0 << 300000;
        QTest::newRow("limit above length") << 300000 << 400000 << 300000;
        QTest::newRow("limit equal to length") << 5000 << 5000 << 5000;
        // The limit caps the result: of the 5000 bytes in the pipe only the first 4001 are
        // expected, and the read still counts as success.
        QTest::newRow("one byte past a limit tells too large") << 5000 << 4001 << 4001;
        QTest::newRow("nothing") << 0 << 0 << 0;
    }

    void readBinaryFile_pipe()
    {
        QFETCH(int, length);
        QFETCH(qint32, maxLength);
        QFETCH(int, expectedLength);
        // The pattern changes along the buffer, so a chunk read twice, skipped or out of order
        // fails the comparison; the 300000-byte rows take more than one read.
        QByteArray content(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            content[i] = char((i * 7 + i / 251) & 0xFF);

        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        // The writer runs beside the read because the larger rows do not fit in the pipe at once;
        // the loop carries on after partial writes, and closing the write end gives the reader
        // end-of-file.
        std::thread writer([&] {
            qsizetype done = 0;
            while (done < content.size()) {
                const ssize_t w = ::write(ends[1], content.constData() + done,
                                          size_t(content.size() - done));
                if (w <= 0)
                    break;
                done += w;
            }
            ::close(ends[1]);
        });
        QByteArray destination("stale");
        QString error("stale");
        // /dev/fd/N names the already-open read end, so ReadBinaryFile opens it by path like any
        // file and meets a pipe that reports no length.
        const QString name = QStringLiteral("/dev/fd/%1").arg(ends[0]);
        const bool read = FileProc::ReadBinaryFile(name, destination, maxLength, error);
        // Joined before the read end is closed, so the writer never writes into a pipe that has
        // lost its reader.
        writer.join();
        ::close(ends[0]);
        QVERIFY(read);
        QCOMPARE(error, QString());
        QCOMPARE(destination.size(), expectedLength);
        QCOMPARE(destination, content.left(expectedLength));
    }

    // The read in two steps: the second only when the first filled its bound
    // and the question, asked of exactly those bytes, says so; then on to the
    // wider bound through the same descriptor, from a file or a pipe.
    void readBinaryFile_readOn_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<int>("length");
        QTest::addColumn<qint32>("maxLength");
        QTest::addColumn<qint32>("extendedLength");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("expectedLength");
        for (const bool pipe : {false, true}) {
            // Each row is made twice, for a regular file and for a pipe, and the source prefix
            // keeps the row names unique.
            const QByteArray source = pipe ? "pipe: " : "file: ";
            // Traced: 60000 bytes, first bound 4001; the callback sees those 4001 bytes and
            // answers yes, so the read goes on and stops at 20001 although more bytes remain.
            QTest::newRow(source + "reads on to the wider bound")
                << pipe << 60000 << 4001 << 20001 << true << true << 20001;
            QTest::newRow(source + "stops at the first bound")
                << pipe << 60000 << 4001 << 20001 << false << true << 4001;
            // With 10000 bytes the wider bound of 20001 is never reached, so the read ends with
            // the data at 10000.
            QTest::newRow(source + "reads on to the end")
                << pipe << 10000 << 4001 << 20001 << true << true << 10000;
            // 4001 bytes exactly fill the first bound, so the question is still asked; the answer
            // is yes, but the source has nothing more and the result stays 4001.
            QTest::newRow(source + "exactly the first bound")
                << pipe << 4001 << 4001 << 20001 << true << true << 4001;
            // 4000 bytes never fill the 4001 bound, so the callback is not called and seen keeps
            // its starting text.
            QTest::newRow(source + "short of the first bound, not asked")
                << pipe << 4000 << 4001 << 20001 << true << false << 4000;
        }
    }

    void readBinaryFile_readOn()
    {
        QFETCH(bool, pipe);
        QFETCH(int, length);
        QFETCH(qint32, maxLength);
        QFETCH(qint32, extendedLength);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(int, expectedLength);
        QByteArray content(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            content[i] = char((i * 7 + i / 251) & 0xFF);

        QString name = path(QStringLiteral("f.bin"));
        int ends[2] = {-1, -1};
        if (pipe) {
            // Less than a pipe holds, so the writer is done before the read.
            QCOMPARE(::pipe(ends), 0);
            // A short write fails the test here; the write end is closed right after so the read
            // meets end-of-file instead of waiting for more.
            QCOMPARE(::write(ends[1], content.constData(), size_t(length)), ssize_t(length));
            ::close(ends[1]);
            name = QStringLiteral("/dev/fd/%1").arg(ends[0]);
        } else {
            QVERIFY(writeBytes(name, content));
        }
        // Starts with a text the callback never stores for these rows, so an uncalled callback
        // shows up as exactly that text.
        QByteArray seen("not asked");
        QByteArray destination("stale");
        QString error("stale");
        const bool read = FileProc::ReadBinaryFile(
            name, destination, maxLength, extendedLength,
            [&](QByteArrayView first) {
                // Copied, because a QByteArrayView does not own the bytes it shows and they are
                // checked after the call returns.
                seen = first.toByteArray();
                return answer;
            },
            error);
        if (pipe)
            ::close(ends[0]);
        QVERIFY(read);
        QCOMPARE(error, QString());
        QCOMPARE(destination.size(), expectedLength);
        QCOMPARE(destination, content.left(expectedLength));
        // The callback must have seen exactly the first maxLength bytes, neither fewer nor bytes
        // from the extended read.
        QCOMPARE(seen, asked ? content.left(maxLength) : QByteArray("not asked"));
    }

    // A FIFO that nobody writes to reads as empty at once instead of
    // waiting for ever.
    void fifoWithoutWriter_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::newRow("whole-file read") << false;
        QTest::newRow("line read") << true;
    }

    void fifoWithoutWriter()
    {
        QFETCH(bool, lines);
        // Made fresh in dir and never opened for writing, so a plain blocking open for reading
        // would wait for a writer.
        const QString fifo = path("pipe");
        QVERIFY(filestest::makeFifo(fifo));
        bool read = false;
        QByteArray bytes("stale");
        QString text("stale");
        QString error("stale");
        // The helper releases a waiting open by briefly opening the FIFO for writing, so a read
        // that waits fails here after about five seconds instead of stopping the run.
        QVERIFY(filestest::finishesWithoutWriter(fifo, [&] {
            if (lines) {
                int number = -1;
                qint32 count = -1;
                text = FileProc::ReadTextFileLines(fifo, error, number, count, false, 0, false,
                                                   false, false, false);
                // ReadTextFileLines returns text, not a flag, so success is judged from a zero
                // error number and zero lines.
                read = number == 0 && count == 0;
            } else {
                read = FileProc::ReadBinaryFile(fifo, bytes, 0, error);
                // Cleared so the shared check below, that text is empty, also holds in the binary
                // branch.
                text.clear();
            }
        }));
        QVERIFY(read);
        QCOMPARE(error, QString());
        QCOMPARE(text, QString());
        if (!lines)
            QCOMPARE(bytes, QByteArray());
    }

    // A FIFO with a writer is read like a file, lines included, until the
    // writer goes.
    void fifoWithWriterReadsLines()
    {
        const QString fifo = path("pipe");
        QVERIFY(filestest::makeFifo(fifo));
        // On Linux a read-write open of a FIFO does not wait for the other end, so a writer exists
        // before ReadTextFileLines opens it.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR);
        QVERIFY(writer >= 0);
        QString error;
        int number = -1;
        qint32 count = 0;
        QString text;
        // The ninth argument set to true joins the lines with spaces, which is why the expected
        // text is "one two three".
        std::thread reader([&] {
            text = FileProc::ReadTextFileLines(fifo, error, number, count, false, 0, false, false,
                                               true, false);
        });
        const QByteArray lines("one\r\ntwo\nthree");
        // Only recorded here and checked after the join, so a failed check cannot return while the
        // reader thread is still joinable.
        const bool written = ::write(writer, lines.constData(), size_t(lines.size())) == lines.size();
        // The writer goes once the reader has taken every byte.
        int pending = 1;
        // FIONREAD on the write end reports bytes still in the FIFO, polled up to 500 times at 10
        // ms; closing before it drains could let the reader open a FIFO with no writer left, which
        // reads as empty.
        for (int i = 0; i < 500 && pending > 0; ++i) {
            if (::ioctl(writer, FIONREAD, &pending) != 0)
                break;
            if (pending > 0)
                QThread::msleep(10);
        }
        ::close(writer);
        reader.join();
        QVERIFY(written);
        QCOMPARE(number, 0);
        QCOMPARE(text, QStringLiteral("one two three"));
        QCOMPARE(count, 3);
    }

    void readBinaryFile_failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("errorNumber");
        QTest::newRow("missing file") << "missing.bin" << ENOENT;
        QTest::newRow("missing folder") << "nowhere/f.bin" << ENOENT;
        // "sub" is made by the test before each call; reading a folder as a file is expected to
        // fail with EISDIR.
        QTest::newRow("folder where a file is expected") << "sub" << EISDIR;
    }

    void readBinaryFile_failures()
    {
        QFETCH(QString, name);
        QFETCH(int, errorNumber);
        // Made in every row so the folder row has its "sub"; the other rows ignore it.
        QDir(dir->path()).mkdir(QStringLiteral("sub"));

        QByteArray destination("stale");
        QString error;
        QVERIFY(!FileProc::ReadBinaryFile(path(name), destination, 0, error));
        QCOMPARE(error, errorText(errorNumber));
        // A failed read is expected to leave the destination empty, not holding the stale or
        // partial content.
        QVERIFY(destination.isEmpty());

        // The same failure with the system's number.
        destination = "stale";
        error.clear();
        int number = 0;
        QVERIFY(!FileProc::ReadBinaryFile(path(name), destination, 0, error, number));
        QCOMPARE(number, errorNumber);
        QCOMPARE(error, errorText(errorNumber));
        QVERIFY(destination.isEmpty());
    }

    void readBinaryFile_noPermission()
    {
        // The superuser passes permission checks, so the locked file would be read and the test
        // would show nothing.
        if (filestest::runningAsRoot())
            QSKIP("permission checks do not apply to the superuser");
        QVERIFY(writeBytes(path("locked.bin"), "secret"));
        // Owner write only: the file exists but cannot be opened for reading, which should give
        // EACCES.
        QVERIFY(QFile::setPermissions(path("locked.bin"), QFileDevice::WriteOwner));
        QByteArray destination;
        QString error;
        QVERIFY(!FileProc::ReadBinaryFile(path("locked.bin"), destination, 0, error));
        QCOMPARE(error, errorText(EACCES));
        int number = 0;
        QVERIFY(!FileProc::ReadBinaryFile(path("locked.bin"), destination, 0, error, number));
        QCOMPARE(number, EACCES);
    }

    // --- WriteBinaryFile --------------------------------------------------

    void writeBinaryFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("expected");

        // The second part may be empty, and then only the first is written.
        QTest::newRow("one string") << "out.bin" << QByteArray() << QByteArray("header")
                                    << QByteArray() << QByteArray("header");
        QTest::newRow("two strings back to back")
            << "out.bin" << QByteArray() << QByteArray("PK\x03\x04", 4)
            << QByteArray("\0cipher\xFF", 8) << QByteArray("PK\x03\x04\0cipher\xFF", 12);
        // The existing 5000-byte file checks that writing truncates it instead of overwriting just
        // its start.
        QTest::newRow("longer file is truncated")
            << "out.bin" << QByteArray(5000, 'x') << QByteArray("short") << QByteArray()
            << QByteArray("short");
        QTest::newRow("spaces and accents in the name")
            << QStringLiteral("Nachricht für Jürgen.slp") << QByteArray() << QByteArray("a")
            << QByteArray("b") << QByteArray("ab");
    }

    void writeBinaryFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, expected);
        if (!existing.isEmpty())
            QVERIFY(writeBytes(path(name), existing));

        // An empty string means success; failures return the system's error text.
        QCOMPARE(FileProc::WriteBinaryFile(first, path(name), second), QString());
        QCOMPARE(readBytes(path(name)), expected);
    }

    void writeBinaryFile_nothingToWrite()
    {
        // An empty first part refuses the write even when the second part has content: no file is
        // created and an existing one keeps its bytes.
        QCOMPARE(FileProc::WriteBinaryFile(QByteArray(), path("new.bin"), "second"),
                 QStringLiteral("Nothing to write."));
        QVERIFY(!QFileInfo::exists(path("new.bin")));

        QVERIFY(writeBytes(path("old.bin"), "keep me"));
        QCOMPARE(FileProc::WriteBinaryFile(QByteArray(), path("old.bin"), "second"),
                 QStringLiteral("Nothing to write."));
        QCOMPARE(readBytes(path("old.bin")), QByteArray("keep me"));
    }

    void writeBinaryFile_failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("errorNumber");
        QTest::newRow("folder where a file is expected") << "sub" << EISDIR;
        QTest::newRow("missing folder") << "nowhere/out.bin" << ENOENT;
    }

    void writeBinaryFile_failures()
    {
        QFETCH(QString, name);
        QFETCH(int, errorNumber);
        QDir(dir->path()).mkdir(QStringLiteral("sub"));
        // Only the first part is given here, so the second part has a default.
        QCOMPARE(FileProc::WriteBinaryFile("data", path(name)), errorText(errorNumber));
        // The failed write must not have made the missing folder on the way.
        QVERIFY(!QFileInfo::exists(dir->filePath("nowhere")));
    }

    void writeBinaryFile_noPermission()
    {
        if (filestest::runningAsRoot())
            QSKIP("permission checks do not apply to the superuser");
        QDir(dir->path()).mkdir(QStringLiteral("ro"));
        // Read and search only: the folder can be listed and entered, but nothing can be created
        // in it.
        QVERIFY(QFile::setPermissions(path("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QCOMPARE(FileProc::WriteBinaryFile("data", path("ro/out.bin")), errorText(EACCES));
    }

    // --- ReadTextFileLines ------------------------------------------------

    void readTextFileLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("skipEmpty");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("repair");
        QTest::addColumn<bool>("cleanUp");
        QTest::addColumn<bool>("joinSpace");
        QTest::addColumn<bool>("joinSlash");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("lineCount");

        const QString crlf = QStringLiteral("\r\n");
        // Lines come back joined with CR LF whatever ending the file used, and the final
        // terminator adds no line: three lines, no trailing CR LF.
        QTest::newRow("CR LF lines") << QByteArray("one\r\ntwo\r\nthree\r\n") << false << 0
                                     << false << false << false << false
                                     << "one" + crlf + "two" + crlf + "three" << 3;
        QTest::newRow("LF lines") << QByteArray("one\ntwo") << false << 0 << false << false
                                  << false << false << "one" + crlf + "two" << 2;
        QTest::newRow("lone CR lines") << QByteArray("one\rtwo\r") << false << 0 << false
                                       << false << false << false << "one" + crlf + "two" << 2;
        QTest::newRow("empty line inside is kept")
            << QByteArray("a\r\n\r\nb\r\n") << false << 0 << false << false << false << false
            << "a" + crlf + crlf + "b" << 3;
        // "a\r\n\r\n" gives the lines "a" and "", counted as 2 and joined as "a" plus one CR LF.
        QTest::newRow("empty last line is kept")
            << QByteArray("a\r\n\r\n") << false << 0 << false << false << false << false
            << "a" + crlf << 2;
        // The two empty leading lines count, making 4, but add no separator to the text.
        QTest::newRow("leading empty lines leave no trace but count")
            << QByteArray("\r\n\nfirst\nsecond") << false << 0 << false << false << false
            << false << "first" + crlf + "second" << 4;
        QTest::newRow("skip empty lines") << QByteArray("a\n\n\nb\n\n") << true << 0 << false
                                          << false << false << false << "a" + crlf + "b" << 2;
        QTest::newRow("line limit") << QByteArray("1\n2\n3\n4\n") << false << 2 << false
                                    << false << false << false << "1" + crlf + "2" << 2;
        // With skipping, empty lines neither count nor use up the limit: "\n1\n\n2\n3\n" keeps 1
        // and 2 and stops at the limit of 2.
        QTest::newRow("line limit counts kept lines only")
            << QByteArray("\n1\n\n2\n3\n") << true << 2 << false << false << false << false
            << "1" + crlf + "2" << 2;
        QTest::newRow("join with space") << QByteArray("a\nb\nc") << false << 0 << false
                                         << false << true << false << QStringLiteral("a b c")
                                         << 3;
        QTest::newRow("join with slash") << QByteArray("a\nb") << false << 0 << false << false
                                         << false << true << QStringLiteral("a / b") << 2;
        // With both join flags set, the space is used.
        QTest::newRow("space wins over slash") << QByteArray("a\nb") << false << 0 << false
                                               << false << true << true
                                               << QStringLiteral("a b") << 2;
        QTest::newRow("empty file") << QByteArray() << false << 0 << false << false << false
                                    << false << QString() << 0;
        QTest::newRow("UTF-8 line") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x99x")
                                    << false << 0 << false << false << false << false
                                    << QStringLiteral("Grüße \u2019x") << 1;
        // Bytes 0xFC 0xDF are not valid UTF-8; the expected text shows such a line is read in a
        // single-byte encoding that gives ü and ß.
        QTest::newRow("single-byte line") << QByteArray("Gr\xFC\xDF" "e") << false << 0 << false
                                          << false << false << false
                                          << QStringLiteral("Grüße") << 1;
        // The UTF-8 byte-order mark at the start is dropped rather than showing up as a character.
        QTest::newRow("byte-order mark is not text")
            << QByteArray("\xEF\xBB\xBFhello\r\nworld") << false << 0 << false << false << false
            << false << "hello" + crlf + "world" << 2;
        QTest::newRow("repair puts UTF-8 pairs back together")
            << QByteArray("Gr\xC3\xBC\xC3\x9F" "e") << false << 0 << true << false << false
            << false << QStringLiteral("Grüße") << 1;
        // Expected as three characters whose codes equal the bytes 0xE2, 0x80 and 0x99, so in this
        // row repair rejoins the two-byte sequences of the row above but not this three-byte one.
        QTest::newRow("repair alone keeps typographic punctuation")
            << QByteArray("it\xE2\x80\x99s") << false << 0 << true << false << false << false
            << QString(QStringLiteral("it") + QChar(226) + QChar(128) + QChar(153) + "s") << 1;
        // Repair together with clean-up turns the right quote into a plain apostrophe and rejoins
        // é.
        QTest::newRow("repair and clean-up")
            << QByteArray("it\xE2\x80\x99s \xC3\xA9t\xC3\xA9") << false << 0 << true << true
            << false << false << QStringLiteral("it's été") << 1;
        // Without repair the ordinary UTF-8 reading already gives U+2019, and clean-up alone
        // leaves it.
        QTest::newRow("clean-up without repair does nothing")
            << QByteArray("it\xE2\x80\x99s") << false << 0 << false << true << false << false
            << QStringLiteral("it\u2019s") << 1;
    }

    void readTextFileLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, skipEmpty);
        QFETCH(int, maxLines);
        QFETCH(bool, repair);
        QFETCH(bool, cleanUp);
        QFETCH(bool, joinSpace);
        QFETCH(bool, joinSlash);
        QFETCH(QString, expected);
        QFETCH(int, lineCount);
        QVERIFY(writeBytes(path("lines.txt"), content));

        // All three outputs start with values the call must overwrite on success.
        QString error("stale");
        int errorNumber = -1;
        qint32 count = -1;
        const QString text = FileProc::ReadTextFileLines(path("lines.txt"), error, errorNumber,
                                                         count, skipEmpty, maxLines, repair,
                                                         cleanUp, joinSpace, joinSlash);
        QCOMPARE(error, QString());
        QCOMPARE(errorNumber, 0);
        QCOMPARE(text, expected);
        QCOMPARE(count, lineCount);
    }

    void readTextFileLines_failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("errorNumber");
        QTest::newRow("missing file") << "missing.txt" << ENOENT;
        QTest::newRow("folder where a file is expected") << "sub" << EISDIR;
    }

    void readTextFileLines_failures()
    {
        QFETCH(QString, name);
        QFETCH(int, errorNumber);
        QDir(dir->path()).mkdir(QStringLiteral("sub"));
        QString error;
        int number = 0;
        qint32 count = 0;
        const QString text = FileProc::ReadTextFileLines(path(name), error, number, count, false,
                                                         0, false, false, false, false);
        // On failure the text is empty, while the error number and text report the system's
        // reason.
        QVERIFY(text.isEmpty());
        QCOMPARE(number, errorNumber);
        QCOMPARE(error, errorText(errorNumber));
    }

    // --- WriteTextFile ----------------------------------------------------

    void writeTextFile_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QByteArray>("expected");

        // print true writes the text as it is; false writes it in double quotes; either way the
        // line ends with CR LF.
        QTest::newRow("printed line") << QByteArray() << "hello" << true << false
                                      << QByteArray("hello\r\n");
        QTest::newRow("quoted record") << QByteArray() << "hello" << false << false
                                       << QByteArray("\"hello\"\r\n");
        QTest::newRow("replaces the file") << QByteArray("old old old\r\n") << "new" << true
                                           << false << QByteArray("new\r\n");
        QTest::newRow("appends") << QByteArray("old\r\n") << "new" << true << true
                                 << QByteArray("old\r\nnew\r\n");
        // Appending to a missing file creates it.
        QTest::newRow("appends to a missing file") << QByteArray() << "x" << true << true
                                                   << QByteArray("x\r\n");
        QTest::newRow("written as UTF-8") << QByteArray() << QStringLiteral("Grüße €") << true
                                          << false << QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\n");
    }

    void writeTextFile()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QString, text);
        QFETCH(bool, print);
        QFETCH(bool, append);
        QFETCH(QByteArray, expected);
        // A space and accents in the name check that the name is encoded for the file system.
        const QString file = path(QStringLiteral("Notiz für dich.txt"));
        if (!existing.isEmpty())
            QVERIFY(writeBytes(file, existing));
        QCOMPARE(FileProc::WriteTextFile(text, file, print, append), QString());
        QCOMPARE(readBytes(file), expected);
    }

    void writeTextFile_folderWhereAFileIsExpected()
    {
        QDir(dir->path()).mkdir(QStringLiteral("sub"));
        // Both the replacing and the appending mode report EISDIR for a folder.
        QCOMPARE(FileProc::WriteTextFile("x", path("sub"), true, false), errorText(EISDIR));
        QCOMPARE(FileProc::WriteTextFile("x", path("sub"), true, true), errorText(EISDIR));
    }

    // --- FileExists -------------------------------------------------------

    void fileExists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        // A null QString is passed instead of path(""), which would name dir itself.
        QTest::newRow("empty path") << QString() << false;
        QTest::newRow("missing") << "missing.txt" << false;
        QTest::newRow("file") << "file.txt" << true;
        QTest::newRow("spaces and accents") << QStringLiteral("Ä ö ü.txt") << true;
        // A folder is not a file; links count by what they point to, so a dangling link gives
        // false.
        QTest::newRow("folder") << "sub" << false;
        QTest::newRow("link to a file") << "link-to-file" << true;
        QTest::newRow("dangling link") << "dangling" << false;
    }

    void fileExists()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QVERIFY(writeBytes(path("file.txt"), "x"));
        QVERIFY(writeBytes(path(QStringLiteral("Ä ö ü.txt")), "x"));
        QDir(dir->path()).mkdir(QStringLiteral("sub"));
        QVERIFY(QFile::link(path("file.txt"), path("link-to-file")));
        QVERIFY(QFile::link(path("gone.txt"), path("dangling")));
        QCOMPARE(FileProc::FileExists(name.isEmpty() ? QString() : path(name)), expected);
    }

    // --- RemoveFile -------------------------------------------------------

    void removeFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("clearReadOnly");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("goneAfterwards");

        // Removing a file that is already gone counts as success.
        QTest::newRow("missing file") << "missing.txt" << false << true << true;
        QTest::newRow("plain file") << "file.txt" << false << true << true;
        QTest::newRow("read-only file, flag set") << "readonly.txt" << true << true << true;
        QTest::newRow("spaces and accents") << QStringLiteral("Ä ö ü.txt") << false << true << true;
        // The link is removed while its read-only target outside dir keeps its bytes and its mode,
        // even with the read-only flag set.
        QTest::newRow("link: the link goes, its target stays") << "link" << true << true << true;
        QTest::newRow("folder is not a file") << "sub" << true << false << false;
    }

    void removeFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, clearReadOnly);
        QFETCH(bool, expected);
        QFETCH(bool, goneAfterwards);
        // fakes.sleep.calls lists the waits asked for; every row here is expected to finish on the
        // first try without one.
        fakes::FakeServices fakes;
        QTemporaryDir outside;
        const QString target = outside.filePath("target.txt");
        QVERIFY(writeBytes(target, "target"));
        // The target is made read-only so any chmod through the link would show in its mode
        // afterwards.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner));
        QVERIFY(writeBytes(path("file.txt"), "x"));
        QVERIFY(writeBytes(path(QStringLiteral("Ä ö ü.txt")), "x"));
        QVERIFY(writeBytes(path("readonly.txt"), "x"));
        QVERIFY(QFile::setPermissions(path("readonly.txt"), QFileDevice::ReadOwner));
        QVERIFY(QFile::link(target, path("link")));
        QDir(dir->path()).mkdir(QStringLiteral("sub"));

        QCOMPARE(FileProc::RemoveFile(path(name), true, clearReadOnly, true), expected);
        // Gone means neither a file nor a link is left by that name; exists() alone follows links
        // and would call a leftover dangling link gone.
        QCOMPARE(!QFileInfo(path(name)).exists() && !QFileInfo(path(name)).isSymLink(),
                 goneAfterwards);
        QCOMPARE(fakes.sleep.calls, QList<int>());
        // Nothing outside the folder was touched, not even its permissions.
        QCOMPARE(readBytes(target), QByteArray("target"));
        QCOMPARE(modeOf(target), mode_t(S_IRUSR));
    }

    void removeFile_retries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("removedWhileFailing");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QList<int>>("sleeps");

        QTest::newRow("first try works") << 0 << false << true << QList<int>();
        // One 500 ms wait comes between tries, not after the last: three failures take three
        // waits, and four failures also give three waits and then false.
        QTest::newRow("second try works") << 1 << false << true << QList<int>{500};
        QTest::newRow("fourth try works") << 3 << false << true << QList<int>{500, 500, 500};
        QTest::newRow("four failed tries") << 4 << false << false << QList<int>{500, 500, 500};
        // The first try reports failure but the file has gone; true with no wait is expected, so
        // RemoveFile looks for the file after a failed try.
        QTest::newRow("failure that left the file gone") << 1 << true << true << QList<int>();
    }

    void removeFile_retries()
    {
        QFETCH(int, failures);
        QFETCH(bool, removedWhileFailing);
        QFETCH(bool, expected);
        QFETCH(QList<int>, sleeps);
        fakes::FakeServices fakes;
        QVERIFY(writeBytes(path("busy.tmp"), "x"));
        failuresLeft = failures;
        removeWhileFailing = removedWhileFailing;
        FileProc::detail::SetUnlinkFunction(&flakyUnlink);

        QCOMPARE(FileProc::RemoveFile(path("busy.tmp"), true, true, true), expected);
        // After success the file is gone; after four failures it remains.
        QCOMPARE(QFileInfo::exists(path("busy.tmp")), !expected);
        QCOMPARE(fakes.sleep.calls, sleeps);
    }

    void removeFile_noPermission()
    {
        if (filestest::runningAsRoot())
            QSKIP("permission checks do not apply to the superuser");
        fakes::FakeServices fakes;
        QDir(dir->path()).mkdir(QStringLiteral("ro"));
        QVERIFY(writeBytes(path("ro/f.txt"), "x"));
        QVERIFY(QFile::setPermissions(path("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QVERIFY(!FileProc::RemoveFile(path("ro/f.txt"), true, true, true));
        // A permission failure is retried like a busy file: three waits, then false.
        QCOMPARE(fakes.sleep.calls, (QList<int>{500, 500, 500}));
    }

    // --- OverwriteFile ----------------------------------------------------

    void overwriteFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("clearReadOnly");
        QTest::addColumn<bool>("useClusterSize");
        QTest::addColumn<bool>("expected");

        QTest::newRow("writable file") << "plain.tmp" << false << false << true;
        QTest::newRow("cluster size asked for") << "plain.tmp" << false << true << true;
        // Without the flag a read-only file is left alone and the call fails.
        QTest::newRow("read-only file, flag not set") << "readonly.tmp" << false << false << false;
        QTest::newRow("read-only file, flag set") << "readonly.tmp" << true << false << true;
        QTest::newRow("missing file") << "missing.tmp" << true << false << false;
        QTest::newRow("folder") << "sub" << true << false << false;
        // A link is refused whatever the flags, and the check below shows its target keeps its
        // bytes.
        QTest::newRow("link is not followed") << "link" << true << false << false;
    }

    void overwriteFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, clearReadOnly);
        QFETCH(bool, useClusterSize);
        QFETCH(bool, expected);
        const QByteArray secret(3000, 'S');
        QTemporaryDir outside;
        const QString target = outside.filePath("target.txt");
        QVERIFY(writeBytes(target, secret));
        QVERIFY(writeBytes(path("plain.tmp"), secret));
        QVERIFY(writeBytes(path("readonly.tmp"), secret));
        QVERIFY(QFile::setPermissions(path("readonly.tmp"), QFileDevice::ReadOwner));
        QVERIFY(QFile::link(target, path("link")));
        QDir(dir->path()).mkdir(QStringLiteral("sub"));

        QCOMPARE(FileProc::OverwriteFile(path(name), 1000, clearReadOnly, useClusterSize),
                 expected);
        // The target outside dir must keep its bytes in every row, the link row included.
        QCOMPARE(readBytes(target), secret);
        const QFileInfo info(path(name));
        // Only for a real file at that name: it keeps its 3000 bytes, and its content differs from
        // secret exactly when the call reported success.
        if (info.isFile() && !info.isSymLink()) {
            const QByteArray after = readBytes(path(name));
            QCOMPARE(after.size(), secret.size()); // the file keeps its length
            QCOMPARE(after != secret, expected);
        }
    }

    // A link to a read-only file elsewhere: neither the target's mode nor its
    // content is touched, whatever the flags.
    void overwriteFile_linkToReadOnlyFile_data()
    {
        QTest::addColumn<bool>("clearReadOnly");
        QTest::addColumn<bool>("useClusterSize");
        QTest::newRow("read-only flag cleared") << true << false;
        QTest::newRow("read-only flag cleared, cluster size") << true << true;
        QTest::newRow("read-only flag kept") << false << false;
    }

    void overwriteFile_linkToReadOnlyFile()
    {
        QFETCH(bool, clearReadOnly);
        QFETCH(bool, useClusterSize);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString target = outside.filePath("target.txt");
        const QByteArray secret(3000, 'S');
        QVERIFY(writeBytes(target, secret));
        // Mode 0400 lets the test see whether clearing the read-only flag reaches through the
        // link.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0400), 0);
        QVERIFY(QFile::link(target, path("link")));

        QVERIFY(!FileProc::OverwriteFile(path("link"), 1, clearReadOnly, useClusterSize));
        // The target's mode is unchanged, so no chmod followed the link.
        QCOMPARE(modeOf(target), mode_t(0400));
        QCOMPARE(readBytes(target), secret);
        QVERIFY(QFileInfo(path("link")).isSymLink());
        ::chmod(QFile::encodeName(target).constData(), 0600);
    }

    // A file its owner may neither read nor write is still given back the
    // write permission it needs, and overwritten.
    void overwriteFile_noPermissionAtAll()
    {
        const QByteArray secret(3000, 'S');
        QVERIFY(writeBytes(path("locked.tmp"), secret));
        // Mode 0: the owner may neither read nor write the file.
        QCOMPARE(::chmod(QFile::encodeName(path("locked.tmp")).constData(), 0), 0);
        // Without the flag the call fails and leaves the mode at 0.
        QVERIFY(!FileProc::OverwriteFile(path("locked.tmp"), 1, false, false));
        QCOMPARE(modeOf(path("locked.tmp")), mode_t(0));
        QVERIFY(FileProc::OverwriteFile(path("locked.tmp"), 1, true, false));
        // With the flag the file gains only owner write, not read, so the test grants 0600 itself
        // before reading the result back.
        QCOMPARE(modeOf(path("locked.tmp")), mode_t(S_IWUSR));
        QCOMPARE(::chmod(QFile::encodeName(path("locked.tmp")).constData(), 0600), 0);
        const QByteArray after = readBytes(path("locked.tmp"));
        QCOMPARE(after.size(), secret.size());
        QVERIFY(after != secret);
    }

    // --- NewTempFileName --------------------------------------------------

    void newTempFileName_data()
    {
        QTest::addColumn<QString>("folderSuffix");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("takenFiles");
        QTest::addColumn<QStringList>("takenFolders");
        QTest::addColumn<QString>("expectedName");

        // The counter has two digits and starts at 01.
        QTest::newRow("first number") << QString() << "plt" << QStringList() << QStringList()
                                      << "temp01.plt";
        // A leading point on the extension is not doubled.
        QTest::newRow("extension with its point") << QString() << ".lop" << QStringList()
                                                  << QStringList() << "temp01.lop";
        // Trailing slashes on the folder are dropped, so the name has a single separator.
        QTest::newRow("trailing slashes on the folder") << "///" << "plt" << QStringList()
                                                        << QStringList() << "temp01.plt";
        // Files and folders both take a number: 01 and 03 are files, 02 a folder, so 04 is the
        // first free one.
        QTest::newRow("file and folder names are skipped")
            << QString() << "plt" << QStringList{"temp01.plt", "temp03.plt"}
            << QStringList{"temp02.plt"} << "temp04.plt";
        QStringList first98;
        for (int i = 1; i <= 98; ++i)
            first98 << QStringLiteral("temp%1.plt").arg(i, 2, 10, QLatin1Char('0'));
        // With 01 to 98 taken, 99 is still free; newTempFileName_allTaken shows it is the last
        // number tried.
        QTest::newRow("98 names taken") << QString() << "plt" << first98 << QStringList()
                                        << "temp99.plt";
        // Only names with the same extension are taken.
        QTest::newRow("other extensions do not count")
            << QString() << "plt" << QStringList{"temp01.dec"} << QStringList() << "temp01.plt";
    }

    void newTempFileName()
    {
        QFETCH(QString, folderSuffix);
        QFETCH(QString, extension);
        QFETCH(QStringList, takenFiles);
        QFETCH(QStringList, takenFolders);
        QFETCH(QString, expectedName);
        fakes::FakeServices fakes;
        // A space and Ü in the folder name check that folder names are encoded too.
        const QString work = path(QStringLiteral("Arbeit mit Ü"));
        QVERIFY(QDir().mkpath(work));
        for (const QString &f : takenFiles)
            QVERIFY(writeBytes(work + "/" + f, "taken"));
        for (const QString &f : takenFolders)
            QVERIFY(QDir(work).mkdir(f));

        QString error("stale");
        // folderSuffix is appended to the folder to test trailing slashes.
        const QString name = FileProc::NewTempFileName(work + folderSuffix, "temp", extension, error);
        QCOMPARE(error, QString());
        QCOMPARE(name, work + "/" + expectedName);
        // The name is claimed: an empty file that only its owner can read.
        QVERIFY(QFileInfo(name).isFile());
        QCOMPARE(QFileInfo(name).size(), 0);
        QCOMPARE(modeOf(name), mode_t(0600));
        // One 100 ms wait follows a successful claim; the failing tests below expect none.
        QCOMPARE(fakes.sleep.calls, QList<int>{100});
        for (const QString &f : takenFiles)
            QCOMPARE(readBytes(work + "/" + f), QByteArray("taken"));
    }

    void newTempFileName_allTaken()
    {
        fakes::FakeServices fakes;
        for (int i = 1; i <= 99; ++i)
            QVERIFY(writeBytes(path(QStringLiteral("temp%1.plt").arg(i, 2, 10, QLatin1Char('0'))), "t"));
        QString error;
        QCOMPARE(FileProc::NewTempFileName(dir->path(), "temp", "plt", error), QString());
        // The error names the 99th candidate, and no wait is asked for.
        QCOMPARE(error, "On 99th attempt, " + path("temp99.plt") + " was not creatable.");
        QCOMPARE(fakes.sleep.calls, QList<int>());
    }

    void newTempFileName_plantedLinks()
    {
        // A link planted under the first candidate names, one dangling and
        // one pointing at a file elsewhere: neither is written through.
        fakes::FakeServices fakes;
        QTemporaryDir outside;
        const QString existing = outside.filePath("victim.txt");
        const QString absent = outside.filePath("would-be-created.txt");
        QVERIFY(writeBytes(existing, "victim"));
        // A dangling link named temp01.plt: writing through it would create the missing file
        // outside dir.
        QVERIFY(QFile::link(absent, path("temp01.plt")));
        QVERIFY(QFile::link(existing, path("temp02.plt")));

        QString error;
        const QString name = FileProc::NewTempFileName(dir->path(), "temp", "plt", error);
        // Both link names are passed over, so the first name claimed is temp03.plt.
        QCOMPARE(name, path("temp03.plt"));
        QVERIFY(!QFileInfo::exists(absent));
        QCOMPARE(readBytes(existing), QByteArray("victim"));
        QCOMPARE(QFileInfo(path("temp01.plt")).symLinkTarget(), absent);
        // Nothing was created outside: the folder still holds only victim.txt.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"victim.txt"});
    }

    void newTempFileName_noFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expectedError");
        // The error is the folder followed by "/ does not exist."; for an empty name only " does
        // not exist." is expected, without the slash.
        QTest::newRow("missing folder") << "missing" << "missing/ does not exist.";
        QTest::newRow("file where a folder is expected") << "file.txt" << "file.txt/ does not exist.";
        QTest::newRow("empty folder name") << QString() << " does not exist.";
    }

    void newTempFileName_noFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expectedError);
        fakes::FakeServices fakes;
        QVERIFY(writeBytes(path("file.txt"), "x"));
        const QString full = folder.isEmpty() ? QString() : path(folder);
        // Non-empty rows expect the full folder path in front of the row's text; the empty row
        // expects the row's text as it is.
        const QString expected = folder.isEmpty() ? expectedError : dir->path() + "/" + expectedError;
        QString error;
        QCOMPARE(FileProc::NewTempFileName(full, "temp", "plt", error), QString());
        QCOMPARE(error, expected);
        QCOMPARE(fakes.sleep.calls, QList<int>());
    }

    void newTempFileName_noPermission()
    {
        if (filestest::runningAsRoot())
            QSKIP("permission checks do not apply to the superuser");
        fakes::FakeServices fakes;
        QDir(dir->path()).mkdir(QStringLiteral("ro"));
        QVERIFY(QFile::setPermissions(path("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QString error;
        QCOMPARE(FileProc::NewTempFileName(path("ro"), "temp", "plt", error), QString());
        // In a folder where nothing can be created every candidate fails, giving the same error as
        // when all names are taken.
        QCOMPARE(error, "On 99th attempt, " + path("ro/temp99.plt") + " was not creatable.");
    }

    // --- Disk procedures --------------------------------------------------

    void diskFreeSpace()
    {
        double freeBytes = 0;
        // A real folder is expected to give a cluster size from 512 to 65536; a missing or empty
        // path gives -1 and sets freeBytes to -1.
        const qint32 cluster = DiskProc::DiskFreeSpace(dir->path(), freeBytes);
        QVERIFY2(cluster >= 512 && cluster <= 65536, qPrintable(QString::number(cluster)));
        QVERIFY(freeBytes >= 0);

        freeBytes = 0;
        QCOMPARE(DiskProc::DiskFreeSpace(path("missing/folder"), freeBytes), -1);
        QCOMPARE(freeBytes, -1.0);
        freeBytes = 0;
        QCOMPARE(DiskProc::DiskFreeSpace(QString(), freeBytes), -1);
        QCOMPARE(freeBytes, -1.0);
    }

    void clusterSizeResult_data()
    {
        QTest::addColumn<qint64>("clusterSize");
        QTest::addColumn<qint32>("expected");
        QTest::addColumn<double>("expectedFree");
        // Sizes outside 512 to 65536 give -2 and set freeBytes to -1; inside, the size comes back
        // and freeBytes is the size times the second argument, 10 here, so 4096 gives 40960.
        QTest::newRow("128-byte clusters") << qint64(128) << -2 << -1.0;
        QTest::newRow("just below 512") << qint64(511) << -2 << -1.0;
        QTest::newRow("512") << qint64(512) << 512 << 512.0 * 10;
        QTest::newRow("4096") << qint64(4096) << 4096 << 4096.0 * 10;
        QTest::newRow("65536") << qint64(65536) << 65536 << 65536.0 * 10;
        QTest::newRow("just above 65536") << qint64(65537) << -2 << -1.0;
    }

    void clusterSizeResult()
    {
        QFETCH(qint64, clusterSize);
        QFETCH(qint32, expected);
        QFETCH(double, expectedFree);
        // Starts at -1 so the in-range rows prove freeBytes is written.
        double freeBytes = -1;
        QCOMPARE(DiskProc::detail::ClusterSizeResult(clusterSize, 10, freeBytes), expected);
        QCOMPARE(freeBytes, expectedFree);
    }

    void firstFixedDrive_data()
    {
        QTest::addColumn<QString>("runtimeKind");
        QTest::addColumn<bool>("expectRuntime");
        QTest::newRow("writable runtime folder") << "folder" << true;
        // The trailing slash is dropped from the result.
        QTest::newRow("runtime folder with trailing slash") << "folder/" << true;
        QTest::newRow("runtime unset") << "unset" << false;
        QTest::newRow("runtime folder missing") << "missing" << false;
        QTest::newRow("runtime names a file") << "file" << false;
        // A relative runtime path is refused, and the cache folder is used instead.
        QTest::newRow("runtime relative") << "relative" << false;
    }

    void firstFixedDrive()
    {
        QFETCH(QString, runtimeKind);
        QFETCH(bool, expectRuntime);
        const QString runtimeFolder = path("run");
        QDir().mkpath(runtimeFolder);
        QVERIFY(writeBytes(path("file"), "x"));
        std::optional<QString> value;
        if (runtimeKind == "folder")
            value = runtimeFolder;
        else if (runtimeKind == "folder/")
            value = runtimeFolder + "/";
        else if (runtimeKind == "missing")
            value = path("missing");
        else if (runtimeKind == "file")
            value = path("file");
        else if (runtimeKind == "relative")
            value = QStringLiteral("run");
        // An empty optional, as in the "unset" row, removes the variable for the test.
        filestest::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", value);
        filestest::ScopedEnv cacheEnv("XDG_CACHE_HOME", path("cache"));

        const QString root = DiskProc::FirstFixedDrive();
        if (expectRuntime) {
            QCOMPARE(root, runtimeFolder);
            // When the runtime folder is used, the cache folder is not created.
            QVERIFY(!QFileInfo::exists(path("cache")));
        } else {
            // Otherwise the result is "sealpost" below XDG_CACHE_HOME, created with mode 0700.
            QCOMPARE(root, path("cache/sealpost"));
            QVERIFY(QFileInfo(root).isDir());
            QCOMPARE(modeOf(root), mode_t(0700));
        }
    }

    void firstFixedDrive_nothingUsable()
    {
        // The cache folder cannot be made under a file.
        QVERIFY(writeBytes(path("file"), "x"));
        filestest::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", std::nullopt);
        // No folder can be made below a regular file, and with the runtime variable unset too, an
        // empty string is expected.
        filestest::ScopedEnv cacheEnv("XDG_CACHE_HOME", path("file/cache"));
        QCOMPARE(DiskProc::FirstFixedDrive(), QString());
    }

    // The cache folder below $HOME is reached only through this user's own
    // folders: after a plain "su" the superuser keeps another account's
    // $HOME, whose owner may have made .cache a link to anywhere. Then
    // nothing is made there and the caller goes on to the last resort.
    void firstFixedDrive_cacheBelowHome_data()
    {
        QTest::addColumn<QString>("cache"); // what $HOME/.cache is
        QTest::addColumn<bool>("used");
        QTest::newRow("missing, made") << "missing" << true;
        QTest::newRow("own folder") << "folder" << true;
        // A link as .cache is refused even when it leads to a folder of this user.
        QTest::newRow(".cache a link to an own folder") << "link" << false;
        QTest::newRow("sealpost a link to an own folder") << "sealpost link" << false;
        QTest::newRow(".cache a file") << "file" << false;
        // $HOME itself may be a link; the result keeps the spelling from $HOME.
        QTest::newRow("home a link to an own folder") << "home link" << true;
        QTest::newRow(".cache of another account") << "other account" << false;
    }

    void firstFixedDrive_cacheBelowHome()
    {
        QFETCH(QString, cache);
        QFETCH(bool, used);
        // Only the superuser can give a folder to another account.
        if (cache == "other account" && !filestest::runningAsRoot())
            QSKIP("giving a folder to another account needs root");
        const QString realHome = path("home");
        const QString elsewhere = path("elsewhere");
        QVERIFY(QDir().mkpath(realHome) && QDir().mkpath(elsewhere));
        QString home = realHome;
        if (cache == "folder") {
            QVERIFY(QDir().mkpath(realHome + "/.cache"));
        } else if (cache == "link") {
            QVERIFY(QFile::link(elsewhere, realHome + "/.cache"));
        } else if (cache == "sealpost link") {
            QVERIFY(QDir().mkpath(realHome + "/.cache"));
            QVERIFY(QFile::link(elsewhere, realHome + "/.cache/sealpost"));
        } else if (cache == "file") {
            QVERIFY(writeBytes(realHome + "/.cache", "x"));
        } else if (cache == "home link") {
            home = path("home-link");
            QVERIFY(QFile::link(realHome, home));
        } else if (cache == "other account") {
            QVERIFY(QDir().mkpath(realHome + "/.cache"));
            // Gives .cache to an account other than the one running the test.
            QCOMPARE(::chown(QFile::encodeName(realHome + "/.cache").constData(), 65534, 65534), 0);
        }
        ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
        filestest::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", std::nullopt);
        // Both XDG variables are unset so FirstFixedDrive falls back to $HOME/.cache.
        filestest::ScopedEnv cacheEnv("XDG_CACHE_HOME", std::nullopt);
        filestest::ScopedEnv homeEnv("HOME", home);

        const QString root = DiskProc::FirstFixedDrive();
        if (used) {
            // The mode is checked through realHome, since home may be the link.
            QCOMPARE(root, home + "/.cache/sealpost");
            QCOMPARE(modeOf(realHome + "/.cache/sealpost"), mode_t(0700));
        } else {
            QCOMPARE(root, QString());
            // On refusal, sealpost is either absent or the link the test planted.
            QVERIFY(!QFileInfo::exists(realHome + "/.cache/sealpost")
                    || QFileInfo(realHome + "/.cache/sealpost").isSymLink());
        }
        // Nothing lands where a link points.
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // The decision itself, for an account other than the one running the
    // test: a $HOME that belongs to someone else is not entered at all, so
    // not even its .cache is made.
    void ownFolderBelowIsOwnedAllTheWay()
    {
        const QString home = path("home");
        QVERIFY(QDir().mkpath(home + "/.cache"));
        const uid_t me = ::geteuid();
        // Any uid other than the running one will do; no such account needs to exist.
        const uid_t someoneElse = me + 1;

        // Refused before anything is made, so not even sealpost below the existing .cache appears.
        QCOMPARE(DiskProc::detail::OpenOwnFolderBelow(home, ".cache/sealpost/deeper", someoneElse), -1);
        QVERIFY(!QFileInfo::exists(home + "/.cache/sealpost"));

        // For the running user it returns a descriptor for the deepest folder, making the missing
        // levels, sealpost with mode 0700.
        const int fd = DiskProc::detail::OpenOwnFolderBelow(home, ".cache/sealpost/deeper", me);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(QFileInfo(home + "/.cache/sealpost/deeper").isDir());
        QCOMPARE(modeOf(home + "/.cache/sealpost"), mode_t(0700));

        // No way out of the top, and no absolute path below it.
        QCOMPARE(DiskProc::detail::OpenOwnFolderBelow(home, ".cache/../..", me), -1);
        QCOMPARE(DiskProc::detail::OpenOwnFolderBelow(home, "/tmp", me), -1);
        QCOMPARE(DiskProc::detail::OpenOwnFolderBelow("relative", ".cache", me), -1);
    }

    void longToBytes_data()
    {
        QTest::addColumn<quint32>("n");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("0") << quint32(0) << QByteArray("\0\0\0\0", 4);
        QTest::newRow("1") << quint32(1) << QByteArray("\x01\0\0\0", 4);
        // Four bytes, lowest first: 0x01020304 gives 04 03 02 01, and 2027520, which is
        // 0x001EF000, gives 00 F0 1E 00.
        QTest::newRow("0x01020304") << quint32(0x01020304) << QByteArray("\x04\x03\x02\x01", 4);
        QTest::newRow("2,027,520") << quint32(2027520) << QByteArray("\x00\xf0\x1e\x00", 4);
        QTest::newRow("largest") << quint32(0xFFFFFFFF) << QByteArray("\xff\xff\xff\xff", 4);
    }

    void longToBytes()
    {
        QFETCH(quint32, n);
        QFETCH(QByteArray, expected);
        QCOMPARE(DiskProc::LongToBytes(n), expected);
    }

    void leftIfShorter_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        // The first n characters: empty for n of 0 or less, the whole text when n reaches its
        // length; the QByteArray overload is expected to agree.
        QTest::newRow("negative") << -1 << QString();
        QTest::newRow("zero") << 0 << QString();
        QTest::newRow("one") << 1 << "a";
        QTest::newRow("shorter") << 4 << "abcd";
        QTest::newRow("equal") << 5 << "abcde";
        QTest::newRow("longer") << 9 << "abcde";
    }

    void leftIfShorter()
    {
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(DiskProc::LeftIfShorter(QStringLiteral("abcde"), n), expected);
        QCOMPARE(DiskProc::LeftIfShorter(QByteArray("abcde"), n), expected.toLatin1());
    }

    void measureRandomness()
    {
        QByteArray bytes(4096, '\0');
        // Fixed arithmetic instead of a random source, so the measure is the same on every run.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + (i >> 3) * 104729) & 0xFF);
        const double whole = DiskProc::MeasureRandomness(bytes, bytes.size(), 64);
        QVERIFY(whole >= 0 && whole <= 1);
        // A count beyond the buffer measures the buffer, never past it.
        QCOMPARE(DiskProc::MeasureRandomness(bytes, bytes.size() + 100000, 64), whole);
        // A count inside the buffer measures that many bytes.
        QCOMPARE(DiskProc::MeasureRandomness(bytes, 1000, 64),
                 DiskProc::MeasureRandomness(bytes.left(1000), 1000, 64));
        // Fewer bytes than the third argument, 63 against 64, give a negative result.
        QVERIFY(DiskProc::MeasureRandomness(bytes, 63, 64) < 0);
    }

    // The library wrappers: a file goes through compression and back, with
    // a name the file system encodes, and a run without buffers is refused.
    void compressionThroughTheWrappers()
    {
        const QString plain = path(QStringLiteral("Grüße.txt"));
        const QString packed = path(QStringLiteral("Grüße.packed"));
        const QString back = path(QStringLiteral("Grüße.back"));
        // Repeated text, so the packed file should be smaller than the original.
        const QByteArray data = QByteArray("no letter lost: äöü ß ") .repeated(5000);
        QVERIFY(testfiles::writeFile(plain, data));

        // Before the buffers are allocated, the call returns PACKLIB_NO_BUFFERS and writes
        // nothing.
        QCOMPARE(FileProc::CompressFile(plain, packed, 0), PACKLIB_NO_BUFFERS);
        QVERIFY(!QFileInfo::exists(packed));

        QVERIFY(FileProc::AllocateCompressionBuffers());
        QCOMPARE(FileProc::CompressFile(plain, packed, 0), 0);
        QVERIFY(QFileInfo(packed).size() < data.size());
        QCOMPARE(FileProc::DecompressFile(packed, back, 0), 0);
        FileProc::DeallocateCompressionBuffers();
        QCOMPARE(testfiles::readFile(back), data);
        // After deallocation the library refuses again.
        QCOMPARE(FileProc::DecompressFile(packed, path(QStringLiteral("again")), 0),
                 PACKLIB_NO_BUFFERS);

        // Only the allocation of the cipher buffers and their release are checked here.
        QVERIFY(FileProc::AllocateCipherBuffers());
        FileProc::DeallocateCipherBuffers();
    }

    // --- The fault hook ---------------------------------------------------

    void faultHookFailsTheChosenCall_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("asked"); // the name the hook is given
        // The asked column gives the name the hook is expected to receive: empty means the folder
        // itself, and "-" means an empty name.
        QTest::newRow("new temporary name") << Operation::NewTempName << int(ENOSPC) << "";
        QTest::newRow("read") << Operation::Read << int(EIO) << "source.txt";
        QTest::newRow("write") << Operation::Write << int(ENOSPC) << "target";
        // The buffer allocations are failed with the value 1 and pass no name.
        QTest::newRow("compression buffers") << Operation::CompressionBuffers << 1 << "-";
        QTest::newRow("cipher buffers") << Operation::CipherBuffers << 1 << "-";
        QTest::newRow("compress") << Operation::Compress << int(PACKLIB_TARGET_UNWRITABLE) << "target";
        QTest::newRow("decompress") << Operation::Decompress << int(PACKLIB_READ_ERROR) << "target";
        QTest::newRow("encipher") << Operation::Encipher << int(FILECIPHER_READ_ERROR) << "target";
        QTest::newRow("decipher") << Operation::Decipher << int(FILECIPHER_SOURCE_UNREADABLE)
                                  << "target";
    }

    // The chosen call fails as the hook documents it, and only while the
    // hook is installed: removed, the same call does its work again.
    void faultHookFailsTheChosenCall()
    {
        QFETCH(Operation, operation);
        QFETCH(int, fault);
        QFETCH(QString, asked);
        fakes::FakeServices fakes;
        const QString source = path(QStringLiteral("source.txt"));
        const QString target = path(QStringLiteral("target"));
        QVERIFY(writeBytes(source, "some content"));
        faultyOperation = operation;
        faultValue = fault;
        faultCalls.clear();
        // SetFaultFunction returns the hook it replaces; nullptr shows no hook was left from an
        // earlier test.
        QVERIFY(FileProc::detail::SetFaultFunction(&faultyHook) == nullptr);

        // The same call is made twice: with the hook installed, then without it.
        for (const bool injected : {true, false}) {
            // Removing the hook hands back faultyHook, proving it stayed installed through the
            // first pass.
            if (!injected)
                QVERIFY(FileProc::detail::SetFaultFunction(nullptr) == &faultyHook);
            // Used only by the cases that report error text; there a positive fault is expected as
            // the system's text for that number.
            const QString failure = injected && fault > 0 ? errorText(fault) : QString();
            QString error(QStringLiteral("stale"));
            switch (operation) {
            case Operation::NewTempName: {
                const QString name = FileProc::NewTempFileName(dir->path(), "temp", "plt", error);
                QCOMPARE(error, failure);
                QCOMPARE(name, injected ? QString() : path(QStringLiteral("temp01.plt")));
                break;
            }
            case Operation::Read: {
                QByteArray bytes("stale");
                int number = -1;
                QCOMPARE(FileProc::ReadBinaryFile(source, bytes, 0, error, number), !injected);
                QCOMPARE(bytes, injected ? QByteArray() : QByteArray("some content"));
                QCOMPARE(error, failure);
                // The error number is the injected fault in the first pass and 0 in the second.
                QCOMPARE(number, injected ? fault : 0);
                break;
            }
            case Operation::Write:
                QCOMPARE(FileProc::WriteBinaryFile("new ", target, "content"), failure);
                // A failed write leaves the file created and empty.
                QVERIFY(QFileInfo(target).isFile());
                QCOMPARE(readBytes(target), injected ? QByteArray() : QByteArray("new content"));
                break;
            case Operation::CompressionBuffers:
                QCOMPARE(FileProc::AllocateCompressionBuffers(), !injected);
                FileProc::DeallocateCompressionBuffers();
                break;
            case Operation::CipherBuffers:
                QCOMPARE(FileProc::AllocateCipherBuffers(), !injected);
                FileProc::DeallocateCipherBuffers();
                break;
            // Without buffers the libraries themselves refuse a run: their
            // answer shows that the call reached them once the hook is gone.
            case Operation::Compress:
                QCOMPARE(FileProc::CompressFile(source, target, 0),
                         injected ? fault : qint32(PACKLIB_NO_BUFFERS));
                break;
            case Operation::Decompress:
                QCOMPARE(FileProc::DecompressFile(source, target, 0),
                         injected ? fault : qint32(PACKLIB_NO_BUFFERS));
                break;
            case Operation::Encipher:
                QCOMPARE(FileProc::EncipherFile(source, target),
                         qint16(injected ? fault : FILECIPHER_NO_BUFFERS));
                break;
            case Operation::Decipher:
                QCOMPARE(FileProc::DecipherFile(source, target),
                         qint16(injected ? fault : FILECIPHER_NO_BUFFERS));
                break;
            }
            // Except for writing and the temporary name, the target must not appear in either
            // pass.
            if (operation != Operation::Write && operation != Operation::NewTempName)
                QVERIFY(!QFileInfo::exists(target));
        }
        QCOMPARE(readBytes(source), QByteArray("some content"));
        // Turns the asked column into the full name the hook should have been given.
        const QString expected = asked == QLatin1String("-") ? QString()
                                 : asked.isEmpty()           ? dir->path()
                                                             : path(asked);
        // Exactly one call is logged: the chosen operation in the hooked pass, with no other kind
        // passing through the hook during it.
        QCOMPARE(faultCalls, (QList<QPair<Operation, QString>>{{operation, expected}}));
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestFileProc)
#include "tst_fileproc.moc"

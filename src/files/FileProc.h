#pragma once
// Whole-file reading and writing, deleting, overwriting and temporary names.
// Paths use "/" as the separator. Failures come back as values: an error text
// (empty on success) that is the system's description of the error, false, or
// an empty name; nothing here shows a message.

#include <QByteArray>
#include <QString>

#include <functional>

namespace FileProc {

// Reads the file into destination: the whole file, or only its first
// maxLength bytes when maxLength is above 0 and below the file's length. A
// pipe or a device is read to its end (at most maxLength bytes when above 0).
// errorText is emptied first and set on failure, when destination is emptied.
// Returns true on success.
[[nodiscard]]
bool ReadBinaryFile(const QString &path, QByteArray &destination, qint32 maxLength,
                    QString &errorText);
// The same, also giving the system's error number on failure (EACCES for
// permission denied, ...); 0 on success.
[[nodiscard]]
bool ReadBinaryFile(const QString &path, QByteArray &destination, qint32 maxLength,
                    QString &errorText, int &errorNumber);

// The same, reading in two steps through one descriptor (a pipe too): the
// first maxLength bytes, and then, only when there were that many and
// readOn says so of them, on to at most extendedLength bytes in all. For
// input whose bound depends on what it starts with.
[[nodiscard]]
bool ReadBinaryFile(const QString &path, QByteArray &destination, qint32 maxLength,
                    qint32 extendedLength, const std::function<bool(QByteArrayView)> &readOn,
                    QString &errorText);

// Creates or truncates the file and writes first, then second right after
// it. An empty first string writes nothing and gives "Nothing to write.".
// Returns an empty string on success, else the error's description.
[[nodiscard]]
QString WriteBinaryFile(const QByteArray &first, const QString &path,
                        const QByteArray &second = QByteArray());

// The same two on a regular file the caller holds open: read whole from its
// start; written from its start and cut to the bytes written. `name` stands
// for the file in the test fault hook.
[[nodiscard]]
bool ReadBinaryFile(int fd, const QString &name, QByteArray &destination, QString &errorText);
[[nodiscard]]
QString WriteBinaryFile(const QByteArray &first, int fd, const QString &name,
                        const QByteArray &second = QByteArray());

// Reads the file's lines (line ends CR LF, LF or a lone CR) and joins the ones
// used: empty lines are skipped when skipEmpty is true; a line used while the
// result is still empty becomes the result, later ones are added after " "
// (joinWithSpace), " / " (joinWithSlash) or CR LF. Reading stops once
// lineCount reaches maxLines when maxLines is above 0.
// A line that is valid UTF-8 is read as UTF-8, any other line one byte per
// character. With repair every line is read one byte per character and its
// two-byte UTF-8 sequences are put back together (StrProc::RepairUtf8Pairs);
// with repair and cleanUp, typographic punctuation also becomes plain
// characters. A byte-order mark at the start of the file is not text.
// On failure the result is empty, errorText holds the error's description
// and errorNumber the system's error number (EACCES for permission denied);
// on success both are empty / 0.
[[nodiscard]]
QString ReadTextFileLines(const QString &path, QString &errorText, int &errorNumber,
                          qint32 &lineCount, bool skipEmpty, qint32 maxLines, bool repair,
                          bool cleanUp, bool joinWithSpace, bool joinWithSlash);

// Writes text as UTF-8 to the file, appending when append is true, else
// replacing the file. With print the text is followed by CR LF; without it the
// text is written as a quoted record ("text" and CR LF). Returns an empty
// string on success, else the error's description.
[[nodiscard]]
QString WriteTextFile(const QString &text, const QString &path, bool print, bool append);

// What a path names, links followed: nothing, a regular file (size is set
// to its length), a folder, or something else (a pipe, a device, a socket)
// that is never opened where a file is expected. The short form of
// CheckUserFile (files/UserFileCheck.h): a name that cannot be looked up
// counts as missing.
enum class PathKind { Missing, RegularFile, Folder, Other };
PathKind KindOfPath(const QString &path, qint64 &size);

// True when something that is not a folder exists under that name (links are
// followed); false for an empty path.
bool FileExists(const QString &path);

// Deletes the file. True at once when there is no file of that name; false
// for a folder. A read-only file has its owner write permission given back
// first when clearReadOnly is true; hidden and system attributes do not exist
// here and their flags change nothing. A failed deletion is tried again after
// 500 ms, up to four tries in all; true as soon as the file is gone.
[[nodiscard]]
bool RemoveFile(const QString &path, bool clearHidden, bool clearReadOnly, bool clearSystem);

// Overwrites the file's contents in place (fileaux overwrite_file with count).
// A read-only file (no owner write permission) gives false unless
// clearReadOnly is true, which gives the permission back. With
// useClusterSize the overwritten length is rounded up to the cluster size of
// the file system that holds the file. True when the overwrite succeeded; the
// file itself stays.
[[nodiscard]]
bool OverwriteFile(const QString &path, qint16 count, bool clearReadOnly, bool useClusterSize);

// The compression and cipher libraries' buffers, allocated right before a
// run and freed right after it: true when the allocation succeeded.
[[nodiscard]]
bool AllocateCompressionBuffers();
void DeallocateCompressionBuffers();
[[nodiscard]]
bool AllocateCipherBuffers();
void DeallocateCipherBuffers();

// One compression or decompression run of the file source into target
// (packlib cf and dcf, flag passed as true when not 0); their result code.
[[nodiscard]]
qint32 CompressFile(const QString &source, const QString &target, qint16 flag);
[[nodiscard]]
qint32 DecompressFile(const QString &source, const QString &target, qint16 flag);
// The same runs on descriptors the caller holds open (packlib_cf_fd and
// packlib_dcf_fd): the source is read from its start, the target written at
// its current position; a failed run leaves the target as it was.
// targetName names the target for the test fault hook.
[[nodiscard]]
qint32 CompressFile(int source, int target, const QString &targetName);
[[nodiscard]]
qint32 DecompressFile(int source, int target, const QString &targetName);

// One enciphering or deciphering run of the file source into target
// (filecipher encrypt_file and decrypt_file, after operation_initialization);
// their result code.
[[nodiscard]]
qint16 EncipherFile(const QString &source, const QString &target);
[[nodiscard]]
qint16 DecipherFile(const QString &source, const QString &target);
// The same runs on descriptors the caller holds open (filecipher_encrypt_fd
// and filecipher_decrypt_fd): the source is read from its start, the target
// written at its current position; a failed run leaves the target as it was.
// targetName names the target for the test fault hook.
[[nodiscard]]
qint16 EncipherFile(int source, int target, const QString &targetName);
[[nodiscard]]
qint16 DecipherFile(int source, int target, const QString &targetName);

// Overwrites the contents of a file the caller holds open for writing
// (fileaux_overwrite_fd with count). True when the overwrite succeeded.
[[nodiscard]]
bool OverwriteFile(int fd, qint16 count);

// Deletes the file `path` names inside the folder held open as folderFd,
// by its name in that folder and without following a link; retried like
// RemoveFile. True when the name is gone.
[[nodiscard]]
bool RemoveFileAt(int folderFd, const QString &path);

// 1 when a new file can be created under that name (fileaux new_file_creatable).
[[nodiscard]]
qint32 FileCreatable(const QString &path);

// Finds a free name folder/prefixNN.extension (NN from 01 to 99) and claims
// it: the file is created empty, exclusively, with mode 0600 and never
// through a symbolic link, so the caller writes over a file that is its own.
// A name under which anything exists (file, folder or link) is skipped.
// Waits 100 ms before returning the name. On failure returns an empty string
// and sets errorText to "<folder> does not exist." or
// "On 99th attempt, <path> was not creatable.".
[[nodiscard]]
QString NewTempFileName(const QString &folder, const QString &prefix, const QString &extension,
                        QString &errorText);

// NewTempFileName inside a folder held open as folderFd (`folder` is its
// path, for the names returned and the messages): the name is claimed by
// creating it relative to the descriptor, exclusively, with mode 0600 and
// without following a link, and the claiming descriptor (read and write) is
// handed over in `claimed` instead of being closed. Waits 100 ms before
// returning the name; on failure returns an empty string with the error text
// NewTempFileName gives, and `claimed` is -1.
[[nodiscard]]
QString NewTempFileAt(int folderFd, const QString &folder, const QString &prefix,
                      const QString &extension, QString &errorText, int &claimed);

namespace detail {
// The call that deletes a file name; tests replace it to make deletions fail.
using UnlinkFunction = int (*)(const char *path);
// Installs a replacement (nullptr restores the system call); returns the
// previous one.
UnlinkFunction SetUnlinkFunction(UnlinkFunction function);

// The operations a test can make fail, one call at a time.
enum class Operation {
    NewTempName,        // NewTempFileName; the path is the folder
    Read,               // ReadBinaryFile; the file read
    Write,              // WriteBinaryFile; the file written
    CompressionBuffers, // AllocateCompressionBuffers; no path
    CipherBuffers,      // AllocateCipherBuffers; no path
    Compress,           // CompressFile; the target
    Decompress,         // DecompressFile; the target
    Encipher,           // EncipherFile; the target
    Decipher,           // DecipherFile; the target
};
// Asked before each of those operations. 0 lets the call go on as usual;
// anything else makes it fail the way that failure would: an error number
// (EIO, ENOSPC, ...) for a new name, a read or a write, which fails after the
// file is opened (a write leaves it created and empty) and is reported with
// that error's description; the library's own result code (negative) for a
// compression or cipher run, which then does not run; any value for a buffer
// allocation, which is then not made.
using FaultFunction = int (*)(Operation operation, const QString &path);
// Installs a replacement (nullptr: no call ever fails on purpose); returns
// the previous one.
FaultFunction SetFaultFunction(FaultFunction function);
// What the installed function says about this call; 0 when none is installed.
int InjectedFault(Operation operation, const QString &path);
} // namespace detail

} // namespace FileProc

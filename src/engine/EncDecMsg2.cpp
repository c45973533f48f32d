#include "engine/EncDecMsg2.h"
#include "engine/ArmoredMessage.h"

#include "engine/EndingSignals.h"

#include "files/FileProc.h"
#include "libs/filecipher/filecipher.h"
#include "libs/packlib/packlib.h"
#include "libs/posixio/posixio.h"
#include "platform/Services.h"
#include "text/Language.h"
#include "util/Random.h"
#include "util/StrProc.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace EncDecMsg2 {

namespace {

using platform::Button;
using platform::Buttons;
using platform::Icon;

QString PT(int number)
{
    return Language::ProgramText(number);
}

bool GermanIsCurrent()
{
    return Language::intLanguage == Language::intGerman;
}


void Scrub(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void Scrub(QString &text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

// Message boxes of one run share the caption of the button that started it.
class Boxes {
public:
    Boxes(MessageWindow &window, QString title) : m_window(window), m_title(std::move(title)) {}

    // Once the user has chosen to quit, the run says nothing more: a
    // question is answered No.
    void plain(const QString &text) const
    {
        if (!m_window.stopRequested())
            platform::messageBox(m_window.dialogOwner(), m_title, text, Buttons::Ok, Icon::None,
                                 Button::Ok);
    }
    void warning(const QString &text) const
    {
        if (!m_window.stopRequested())
            platform::messageBox(m_window.dialogOwner(), m_title, text, Buttons::Ok,
                                 Icon::Exclamation, Button::Ok);
    }
    bool yes(const QString &text, Icon icon, Button defaultButton) const
    {
        return !m_window.stopRequested()
            && platform::messageBox(m_window.dialogOwner(), m_title, text, Buttons::YesNo, icon,
                                    defaultButton)
            == Button::Yes;
    }

    const QString &title() const { return m_title; }

private:
    MessageWindow &m_window;
    QString m_title;
};

// The temporary files and library buffers of one run. Each temporary file
// (a stage) is claimed in the work folder and held by the descriptor that
// claimed it: it is written, read and handed to the libraries through that
// descriptor, and unlinked by its name in the work folder's descriptor.
// Whatever is still held when the run ends, by any path, is released: stages
// that held plaintext or compressed plaintext are overwritten before they
// are deleted, and the work folder goes with them.
class RunResources {
public:
    ~RunResources()
    {
        if (m_cipherBuffers)
            FileProc::DeallocateCipherBuffers();
        if (m_compressionBuffers)
            FileProc::DeallocateCompressionBuffers();
        // A stage that resists here is wiped again with its work folder.
        const QList<Stage> left = m_stages;
        for (const Stage &stage : left)
            release(stage.path);
        for (const Stage &stage : std::as_const(m_stages))
            ::close(stage.fd);
        if (m_workFolder)
            RemoveWorkFolder();
    }

    void workFolderPrepared() { m_workFolder = true; }

    bool allocateCipherBuffers() { return (m_cipherBuffers = FileProc::AllocateCipherBuffers()); }
    void freeCipherBuffers()
    {
        if (m_cipherBuffers)
            FileProc::DeallocateCipherBuffers();
        m_cipherBuffers = false;
    }
    bool allocateCompressionBuffers()
    {
        return (m_compressionBuffers = FileProc::AllocateCompressionBuffers());
    }
    void freeCompressionBuffers()
    {
        if (m_compressionBuffers)
            FileProc::DeallocateCompressionBuffers();
        m_compressionBuffers = false;
    }

    // Claims a fresh temporary name in the work folder: one that holds (or
    // will hold) plaintext or compressed plaintext, or only ciphertext. Its
    // path, empty when no name could be claimed, when error says why.
    [[nodiscard]]
    QString claim(const char *extension, bool plaintext, QString &error)
    {
        int fd = -1;
        const QString path = FileProc::NewTempFileAt(
            WorkFolderDescriptor(), strWorkFolder, QString::fromLatin1(TempPrefix),
            QString::fromLatin1(extension), error, fd);
        if (!path.isEmpty())
            m_stages.append({path, fd, plaintext});
        return path;
    }
    // The descriptor that claimed a stage.
    int fd(const QString &path) const
    {
        for (const Stage &stage : m_stages) {
            if (stage.path == path)
                return stage.fd;
        }
        return -1;
    }
    // Right after its use: a plaintext stage is overwritten, then deleted;
    // a ciphertext stage is deleted. One that resists stays held, to be
    // tried again when the run ends.
    void release(const QString &path)
    {
        for (qsizetype i = 0; i < m_stages.size(); ++i) {
            const Stage stage = m_stages.at(i);
            if (stage.path != path)
                continue;
            // A stage that cannot be overwritten is still deleted: its name
            // and its length at least go with it.
            if (stage.plaintext)
                (void)FileProc::OverwriteFile(stage.fd, 1000);
            if (FileProc::RemoveFileAt(WorkFolderDescriptor(), stage.path)) {
                ::close(stage.fd);
                m_stages.removeAt(i);
            }
            return;
        }
    }
    void removeWorkFolder()
    {
        RemoveWorkFolder();
        m_workFolder = false;
    }

private:
    struct Stage {
        QString path;
        int fd;
        bool plaintext;
    };
    bool m_cipherBuffers = false;
    bool m_compressionBuffers = false;
    bool m_workFolder = false;
    QList<Stage> m_stages;
};

// The key field shows what the run is doing while its cipher call derives
// the key (most of that call's time), then the run's own status again.
class DerivingKeyStatus {
public:
    DerivingKeyStatus(MessageWindow &window, QString runStatus)
        : m_window(window), m_runStatus(std::move(runStatus))
    {
        m_window.showWorkingStatus(WorkingStatus(DerivingKeyText));
    }
    ~DerivingKeyStatus()
    {
        if (!m_window.stopRequested())
            m_window.showWorkingStatus(m_runStatus);
    }

private:
    MessageWindow &m_window;
    QString m_runStatus;
};

// A program text followed, on its own line, by the system's reason.
QString WithReason(int number, const QString &reason)
{
    return PT(number) + QLatin1Char('\n') + reason;
}

// The length of a file held open; -1 when it cannot be told.
qint64 SizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<qint64>(st.st_size) : -1;
}

// Writes the decoy header at the start of the output file held open. "" or
// the error's description.
QString WriteThrough(int fd, const QByteArray &header, const QString &path)
{
    if (const int fault =
            FileProc::detail::InjectedFault(FileProc::detail::Operation::Write, path))
        return QString::fromLocal8Bit(std::strerror(fault));
    if (!posixio::writeFullAt(fd, header.constData(), static_cast<size_t>(header.size()), 0))
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

// The text shown after program text 148 for a result of decrypt_file.
QString DecipherFailureText(int code)
{
    switch (code) {
    case FILECIPHER_SOURCE_UNREADABLE:
    case FILECIPHER_READ_ERROR:
    case FILECIPHER_TARGET_UNWRITABLE:
        return PT(150);
    case FILECIPHER_NOT_OURS:
    case FILECIPHER_UNSUPPORTED:
    case FILECIPHER_DAMAGED:
        return PT(151);
    case FILECIPHER_WRONG_KEY:
        return PT(153) + QLatin1Char('\n') + PT(154);
    default:
        return PT(152);
    }
}

Outcome DecipherFailureOutcome(int code)
{
    switch (code) {
    case FILECIPHER_SOURCE_UNREADABLE:
    case FILECIPHER_READ_ERROR:
    case FILECIPHER_TARGET_UNWRITABLE:
        return Outcome::FileError;
    case FILECIPHER_NOT_OURS:
    case FILECIPHER_UNSUPPORTED:
    case FILECIPHER_DAMAGED:
        return Outcome::BadMessage;
    case FILECIPHER_WRONG_KEY:
        return Outcome::WrongKey;
    default:
        return Outcome::Failed;
    }
}

} // namespace

QString WorkingStatus(int textNumber)
{
    const QString spaces(5, QLatin1Char(' '));
    return spaces + PT(textNumber) + QStringLiteral(" ...") + spaces;
}

void NoKeyErrorMsg(MessageWindow &window)
{
    const QString title = window.encryptOptionSelected() ? PT(147) : PT(52);
    platform::messageBox(window.dialogOwner(), title, PT(382), Buttons::Ok, Icon::None,
                         Button::Ok);
}

Outcome EncryptMessage(MessageWindow &window, int outputFile)
{
    // 1. Title; a new run invalidates the last randomness report.
    const Boxes box(window, window.encryptButtonCaption());
    window.setRandomnessButtonEnabled(false);
    window.ClearRM();

    // 2, 3. The trimmed text; an empty one is refused.
    const QString text = StrProc::TrimSpaces(window.messageText());
    window.setMessageText(text);
    if (text.isEmpty()) {
        box.plain(PT(120));
        return Outcome::Refused;
    }
    // The text length field has five digits: a longer text is refused, never cut.
    QByteArray textBytes = TextToContainer(text);
    if (textBytes.size() > MaxContainerTextBytes) {
        box.warning(PT(TextTooLongText));
        return Outcome::Refused;
    }

    // 4. The output file.
    const QString outputPath = window.fileText(1);
    if (outputPath.isEmpty()) {
        box.plain(PT(374));
        return Outcome::Refused;
    }

    // 5. Offer to append a file when none is named.
    if (window.fileText(0).isEmpty()) {
        if (box.yes(PT(137) + QLatin1Char('\n') + PT(139), Icon::None, Button::No))
            window.cmdSpecifyFile_Click(0);
    }
    const QString appendPath = window.fileText(0);
    const bool appending = !appendPath.isEmpty();

    // 6. The key field becomes the status line.
    window.redraw();
    window.showWorkingStatus(WorkingStatus(84));
    window.redraw();

    // 7. Fresh random values for every encryption: the filler and the decoy
    // header must not repeat for the same message, or the file's size and
    // clear header would give the message away.
    Rnd::RandomizeFromSystem();

    // 8. The appended file, or filler in its place.
    QByteArray fileData;
    QByteArray name;
    if (appending) {
        QString error;
        // One byte past the limit is enough to tell a file that is too large.
        if (!FileProc::ReadBinaryFile(appendPath, fileData, lngMaxAppendedFileSize + 1, error)) {
            Scrub(fileData);
            box.warning(PT(47) + QLatin1Char('\n') + error);
            return Outcome::FileError;
        }
        // An empty file (or a pipe that carried nothing) is refused: the
        // recipient would only be handed a file of no bytes.
        if (fileData.isEmpty()) {
            box.warning(PT(50) + QLatin1Char('\n') + appendPath);
            return Outcome::Refused;
        }
        if (fileData.size() > lngMaxAppendedFileSize) {
            Scrub(fileData);
            box.warning(PT(405) + QLatin1Char('\n') + PT(406) + QLatin1Char(' ')
                        + StrProc::FormatBytesAndKb(lngMaxAppendedFileSize, GermanIsCurrent())
                        + QLatin1Char('.'));
            return Outcome::Refused;
        }
        const QString fileName =
            StrProc::FileNameOfPath(QFileInfo(appendPath).absoluteFilePath(), true);
        name = fileName.toUtf8();
        if (!AppendedFileNameFits(fileName)) {
            Scrub(fileData);
            box.warning(PT(61));
            return Outcome::Refused;
        }
    } else {
        fileData = MakeFiller();
    }

    // 9. A fresh work folder.
    RunResources run;
    PrepareWorkFolder();
    run.workFolderPrepared();

    // 10. The container; the filler never counts in the plaintext figure.
    QByteArray plaintext = ContainerHead(textBytes, name);
    Scrub(textBytes);
    const SlowCallRunner runSlow = [&window](const std::function<void()> &call) {
        window.runSlowCall(call);
    };
    if (appending) {
        plaintext += fileData;
        ShowPlaintextRandomness(window.randomnessView(), plaintext, runSlow);
    } else {
        ShowPlaintextRandomness(window.randomnessView(), plaintext, runSlow);
        plaintext += fileData;
    }
    Scrub(fileData);
    QByteArray digest;
    runSlow([&digest, &plaintext] { digest = MD5Hex(plaintext); });
    plaintext += digest;
    if (window.stopRequested()) {
        Scrub(plaintext);
        return Outcome::Stopped;
    }

    // 11, 12. The plaintext stage.
    QString nameError;
    const QString plainPath = run.claim(ExtPlaintext, true, nameError);
    // Claiming a name waits; the user may have quit meanwhile.
    if (window.stopRequested()) {
        Scrub(plaintext);
        return Outcome::Stopped;
    }
    if (plainPath.isEmpty()) {
        Scrub(plaintext);
        box.warning(WithReason(22, nameError));
        return Outcome::FileError;
    }
    const QString writeError = FileProc::WriteBinaryFile(plaintext, run.fd(plainPath), plainPath);
    Scrub(plaintext);
    if (!writeError.isEmpty()) {
        box.warning(PT(19) + QLatin1Char(' ') + FolderOfPath(outputPath));
        return Outcome::FileError;
    }

    // 13, 14. The compressed stage; the plaintext stage is wiped right after.
    const QString packedPath = run.claim(ExtCompressed, true, nameError);
    if (window.stopRequested())
        return Outcome::Stopped;
    if (packedPath.isEmpty()) {
        box.warning(WithReason(23, nameError));
        return Outcome::FileError;
    }
    if (!run.allocateCompressionBuffers()) {
        box.warning(PT(62));
        return Outcome::Failed;
    }
    int32_t packed = PACKLIB_OK;
    {
        const int source = run.fd(plainPath);
        const int target = run.fd(packedPath);
        window.runSlowCall([&packed, source, target, packedPath] {
            packed = FileProc::CompressFile(source, target, packedPath);
        });
    }
    run.freeCompressionBuffers();
    run.release(plainPath);
    if (window.stopRequested())
        return Outcome::Stopped;
    if (packed != PACKLIB_OK) {
        box.warning(PT(CompressionFailedText));
        return packed == PACKLIB_TARGET_UNWRITABLE ? Outcome::FileError : Outcome::Failed;
    }

    // 15, 16. Cipher buffers and key.
    if (!run.allocateCipherBuffers()) {
        box.warning(PT(33));
        return Outcome::Failed;
    }
    QString cipherKey = MakeCipherKey(window);
    if (cipherKey.isEmpty())
        return Outcome::Refused;

    // 17. Encipher straight into the output file and wipe the compressed
    // stage. The output is written through a descriptor: the caller's, or
    // the named file opened (created or emptied) here, which an ending
    // signal removes while it is written. The ciphertext goes after room for
    // the decoy header, so the file is the only place it is ever written.
    const bool throughDescriptor = outputFile >= 0;
    posixio::Fd ownOutput;
    struct stat ownFile {};
    const QByteArray nativeOutput = QFile::encodeName(outputPath);
    if (!throughDescriptor) {
        sigset_t before;
        BlockEndingSignals(before);
        int fd;
        do {
            fd = ::open(nativeOutput.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        ownOutput.reset(fd);
        if (fd >= 0 && ::fstat(fd, &ownFile) != 0)
            ownFile.st_ino = 0;
        HoldOutputForSignals(fd, nativeOutput);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    const struct OutputHeld {
        bool own;
        ~OutputHeld()
        {
            if (own)
                ReleaseOutputForSignals();
        }
    } outputHeld{!throughDescriptor};
    const int output = throughDescriptor ? outputFile : ownOutput.get();

    DecoyHeader header = DrawDecoyHeader();
    QByteArray key8 = cipherKey.toUtf8();
    Scrub(cipherKey);
    operation_initialization(key8.constData(), 1, SizeOf(run.fd(packedPath)), 0);
    Scrub(key8);
    const auto headerLength = static_cast<off_t>(header.bytes.size());
    int16_t r = FILECIPHER_TARGET_UNWRITABLE;
    if (output >= 0 && ::ftruncate(output, 0) == 0
        && ::lseek(output, headerLength, SEEK_SET) == headerLength) {
        const DerivingKeyStatus deriving(window, WorkingStatus(84));
        const int source = run.fd(packedPath);
        window.runSlowCall([&r, source, output, outputPath] {
            r = FileProc::EncipherFile(source, output, outputPath);
        });
    }
    run.freeCipherBuffers();
    run.release(packedPath);

    // From here on a failed run leaves no output file: one without its
    // header, or cut short, is no message. A file the caller holds open is
    // the caller's to remove; it is left empty. A file opened here is
    // removed while its name still leads to it. Gives what the warning adds:
    // nothing, or that the unfinished file is still there and where.
    const auto dropOutput = [&]() -> QString {
        // Emptied first: a name that leads elsewhere by now is not removed,
        // and what was written must not stay readable through it.
        if (output >= 0 && (throughDescriptor || ownOutput.valid())
            && ::ftruncate(output, 0) != 0) {
        }
        struct stat named {};
        if (ownFile.st_ino != 0 && ::lstat(nativeOutput.constData(), &named) == 0
            && ownFile.st_dev == named.st_dev && ownFile.st_ino == named.st_ino
            && !FileProc::RemoveFile(outputPath, true, true, true))
            return QLatin1Char('\n') + PT(520) + QLatin1Char('\n') + outputPath;
        return QString();
    };

    // The user quit during the cipher run: nothing of it stays.
    if (window.stopRequested()) {
        (void)dropOutput();
        return Outcome::Stopped;
    }

    // 19. Cipher failure.
    if (r < 0) {
        box.warning(PT(32) + dropOutput());
        run.removeWorkFolder();
        return Outcome::Failed;
    }

    // 18. Put the decoy header in front of the ciphertext, into the room
    // left for it.
    QByteArray messageFile;
    QString error;
    header.setCipherLength(SizeOf(output) - headerLength);
    error = WriteThrough(output, header.bytes, outputPath);
    if (error.isEmpty() && ownOutput.valid() && ::fsync(output) != 0 && errno != EINVAL)
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (!error.isEmpty()) {
        box.warning(PT(86) + QLatin1Char(' ') + FolderOfPath(outputPath) + dropOutput());
        return Outcome::FileError;
    }
    // The file written is read back once, for its randomness figure; one
    // that cannot be read back is still a finished message, without a figure.
    const bool readBack = FileProc::ReadBinaryFile(output, outputPath, messageFile, error);
    const qint64 outputSize = SizeOf(output);
    if (ownOutput.valid() && ownOutput.close() != 0) {
        box.warning(PT(86) + QLatin1Char(' ') + FolderOfPath(outputPath) + dropOutput());
        return Outcome::FileError;
    }

    // 20. Report, with the size of the file as written. The user may quit
    // until the report shows: the file is then removed, as the run has not
    // said that it is done.
    window.clearStatus();
    window.redraw();
    if (readBack && !window.stopRequested())
        ShowCiphertextRandomness(window.randomnessView(), outputPath, messageFile, runSlow);
    if (window.stopRequested()) {
        (void)dropOutput();
        return Outcome::Stopped;
    }
    const QString report = (appending ? PT(35) : PT(146)) + QStringLiteral("\n\n") + PT(69)
                     + QLatin1Char(' ') + QLocale().toString(outputSize / 1024.0, 'f', 2)
                     + QStringLiteral(" KB ") + PT(93) + QLatin1Char('\n') + PT(70)
                     // The reminder not to send the key along, in every language.
                     + QLatin1Char('\n') + PT(71);
    window.showEncryptionReport(box.title(), report, outputPath);

    // 21. The report button follows the two figures.
    window.setRandomnessButtonEnabled(dblRandomnessMeasure[0] > 0 && dblRandomnessMeasure[1] > 0);
    run.removeWorkFolder();
    return Outcome::Done;
}

namespace {

// The message file a received text stands for: the bytes of its first
// armored block when it holds one, else the text itself. False, with the
// warning of a damaged file shown, when it cannot be one: a block that is
// refused, an armored text over its bound, anything else over the largest
// message file. Decided here, before anything of the run is made.
bool TakeMessageFile(const Boxes &box, QByteArray &received)
{
    bool taken = false;
    if (Armor::HoldsBlock(received)) {
        if (received.size() <= MaxArmoredTextSize) {
            Armor::Decoded decoded = Armor::Decode(received);
            taken = decoded.ok();
            received = std::move(decoded.bytes);
        }
    } else {
        taken = received.size() <= MaxMessageFileSize;
    }
    if (!taken) {
        received.clear();
        box.warning(PT(InconsistentFileText));
    }
    return taken;
}

// Steps 3 on of a decryption, once the message file is in memory.
Outcome DecryptReceived(MessageWindow &window, const Boxes &box, QByteArray input,
                        DecryptDetails &found);

// Step 2: no folder named yet, the lower row waits.
void HoldLowerRow(MessageWindow &window)
{
    if (window.fileText(1).isEmpty()) {
        window.setFileEnabled(1, false);
        window.setSecondFileButtonEnabled(false);
    }
}

} // namespace

bool ReceivedFileIsNoMessage(const QString &path)
{
    // A file larger than any message file is not read: the received row
    // refuses it already.
    QByteArray bytes;
    QString error;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxMessageFileSize
        || !FileProc::ReadBinaryFile(path, bytes, static_cast<qint32>(MaxMessageFileSize), error))
        return false;
    return !StartsAsMessageFile(bytes) && !Armor::HoldsBlock(bytes);
}

Outcome DecryptMessage(MessageWindow &window, DecryptDetails *details)
{
    DecryptDetails localDetails;
    DecryptDetails &found = details ? *details : localDetails;
    found = DecryptDetails();

    // 1. Title and input file.
    const Boxes box(window, window.decryptButtonCaption());
    const QString inputPath = window.fileText(0);
    if (inputPath.isEmpty()) {
        box.plain(PT(138));
        return Outcome::Refused;
    }
    HoldLowerRow(window);

    // The received file, either form, read and decided on before any work
    // folder is made. A file larger than any armored message is refused
    // unread. A pipe or device has no size to check first: one byte past the
    // largest message file is read, and only a text that holds an armored
    // block is read on, to one byte past the bound of armored text.
    QByteArray input;
    QString error;
    const QFileInfo inputInfo(inputPath);
    if (inputInfo.isFile() && inputInfo.size() > MaxArmoredTextSize) {
        box.warning(PT(InconsistentFileText));
        return Outcome::BadMessage;
    }
    if (!FileProc::ReadBinaryFile(inputPath, input, static_cast<qint32>(MaxMessageFileSize + 1),
                                  static_cast<qint32>(MaxArmoredTextSize + 1), &Armor::HoldsBlock,
                                  error)) {
        box.warning(PT(87) + QLatin1Char(' ') + FolderOfPath(inputPath) + QStringLiteral(":\n")
                    + error);
        return Outcome::FileError;
    }
    if (!TakeMessageFile(box, input))
        return Outcome::BadMessage;
    return DecryptReceived(window, box, std::move(input), found);
}

Outcome DecryptMessageText(MessageWindow &window, QByteArrayView text, DecryptDetails *details)
{
    DecryptDetails localDetails;
    DecryptDetails &found = details ? *details : localDetails;
    found = DecryptDetails();
    const Boxes box(window, window.decryptButtonCaption());
    HoldLowerRow(window);

    // Only an armored block is taken from a text; the bytes of a message
    // file never arrive this way.
    if (text.size() > MaxArmoredTextSize || !Armor::HoldsBlock(text)) {
        box.warning(PT(InconsistentFileText));
        return Outcome::BadMessage;
    }
    QByteArray input = text.toByteArray();
    if (!TakeMessageFile(box, input))
        return Outcome::BadMessage;
    return DecryptReceived(window, box, std::move(input), found);
}

namespace {

Outcome DecryptReceived(MessageWindow &window, const Boxes &box, QByteArray input,
                        DecryptDetails &found)
{
    // 3. Cipher buffers.
    RunResources run;
    if (!run.allocateCipherBuffers()) {
        box.warning(PT(34));
        return Outcome::Failed;
    }

    // 4. Work folder and the name of the ciphertext stage.
    PrepareWorkFolder();
    run.workFolderPrepared();
    QString nameError;
    const QString receivedPath = run.claim(ExtReceived, false, nameError);
    // Claiming a name waits; the user may have quit meanwhile.
    if (window.stopRequested())
        return Outcome::Stopped;
    if (receivedPath.isEmpty()) {
        box.warning(WithReason(87, nameError));
        return Outcome::FileError;
    }
    QString error;

    // 6. Byte 11 is the header's length; the ciphertext follows it.
    if (input.size() < MinimumMessageFileLength
        || static_cast<unsigned char>(input.at(HeaderLengthOffset)) >= input.size()) {
        box.warning(PT(InconsistentFileText));
        return Outcome::BadMessage;
    }
    const int headerLength = static_cast<unsigned char>(input.at(HeaderLengthOffset));
    error = FileProc::WriteBinaryFile(input.mid(headerLength), run.fd(receivedPath), receivedPath);
    if (!error.isEmpty()) {
        box.warning(PT(86) + QLatin1Char(' ') + FolderOfPath(receivedPath) + QStringLiteral(":\n")
                    + error);
        return Outcome::FileError;
    }

    // 7. The deciphered stage.
    const QString decipheredPath = run.claim(ExtDeciphered, true, nameError);
    if (window.stopRequested())
        return Outcome::Stopped;
    if (decipheredPath.isEmpty()) {
        box.warning(WithReason(22, nameError));
        return Outcome::FileError;
    }

    // 8. Decipher; the ciphertext stage is deleted right after.
    QString cipherKey = MakeCipherKey(window);
    if (cipherKey.isEmpty())
        return Outcome::Refused;
    QByteArray key8 = cipherKey.toUtf8();
    Scrub(cipherKey);
    operation_initialization(key8.constData(), 0, input.size(), 0);
    Scrub(key8);
    int16_t g = FILECIPHER_OK;
    {
        const DerivingKeyStatus deriving(window, WorkingStatus(85));
        const int source = run.fd(receivedPath);
        const int target = run.fd(decipheredPath);
        window.runSlowCall([&g, source, target, decipheredPath] {
            g = FileProc::DecipherFile(source, target, decipheredPath);
        });
    }
    run.release(receivedPath);
    run.freeCipherBuffers();
    if (window.stopRequested())
        return Outcome::Stopped;

    // 9. Cipher failures, each with its own text.
    if (g != FILECIPHER_OK) {
        run.release(decipheredPath);
        run.removeWorkFolder();
        box.warning(PT(148) + QLatin1Char('\n') + DecipherFailureText(g));
        return DecipherFailureOutcome(g);
    }

    // 10. Compression buffers and the decompressed stage.
    if (!run.allocateCompressionBuffers()) {
        box.warning(PT(63));
        return Outcome::Failed;
    }
    const QString containerPath = run.claim(ExtDecompressed, true, nameError);
    if (window.stopRequested())
        return Outcome::Stopped;
    if (containerPath.isEmpty()) {
        box.warning(WithReason(23, nameError));
        return Outcome::FileError;
    }

    // 11. Decompress, wipe both plaintext stages, remove the work folder.
    int32_t unpacked = PACKLIB_OK;
    {
        const int source = run.fd(decipheredPath);
        const int target = run.fd(containerPath);
        window.runSlowCall([&unpacked, source, target, containerPath] {
            unpacked = FileProc::DecompressFile(source, target, containerPath);
        });
    }
    run.release(decipheredPath);
    run.freeCompressionBuffers();
    if (window.stopRequested())
        return Outcome::Stopped;
    if (unpacked != PACKLIB_OK) {
        run.release(containerPath);
        run.removeWorkFolder();
        box.warning(PT(CompressionFailedText));
        switch (unpacked) {
        case PACKLIB_SOURCE_UNREADABLE:
        case PACKLIB_READ_ERROR:
        case PACKLIB_TARGET_UNWRITABLE:
            return Outcome::FileError;
        default:
            return Outcome::BadMessage;
        }
    }
    QByteArray container;
    const bool read =
        FileProc::ReadBinaryFile(run.fd(containerPath), containerPath, container, error);
    run.release(containerPath);
    run.removeWorkFolder();
    if (window.stopRequested()) {
        Scrub(container);
        return Outcome::Stopped;
    }

    // 12. The container could not be read.
    if (!read) {
        box.warning(PT(20) + QLatin1Char(' ') + FolderOfPath(containerPath) + QStringLiteral(":\n")
                    + error);
        return Outcome::FileError;
    }

    // 13. The digest; on a mismatch the user decides whether to see the data.
    QByteArray body;
    bool matches = false;
    bool parsed = false;
    window.runSlowCall([&parsed, &container, &body, &matches] {
        parsed = CheckDigest(container, body, matches);
    });
    if (window.stopRequested()) {
        Scrub(container);
        Scrub(body);
        return Outcome::Stopped;
    }
    if (!parsed) {
        Scrub(container);
        box.warning(PT(InconsistentFileText));
        return Outcome::BadMessage;
    }
    Scrub(container);
    found.verified = matches;
    if (!matches) {
        const QString question =
            PT(21) + QLatin1Char('\n') + PT(55) + QLatin1Char('\n') + PT(56);
        if (!box.yes(question, Icon::Exclamation, Button::Yes)) {
            Scrub(body);
            return Outcome::Unverified;
        }
    }

    // 14. Text, name and file data. Length fields that claim more than is
    // there are reported before anything is shown.
    ContainerParts parts;
    const bool consistent = ParseContainerBody(body, parts);
    Scrub(body);
    if (!consistent) {
        box.warning(PT(InconsistentFileText));
        return Outcome::BadMessage;
    }
    if (window.stopRequested()) {
        Scrub(parts.text);
        Scrub(parts.data);
        return Outcome::Stopped;
    }
    window.setMessageText(TextFromContainer(parts.text));
    Scrub(parts.text);

    // 15. The appended file, saved into a folder the user chooses.
    const bool hasFile = !parts.name.isEmpty();
    bool declined = false;
    if (hasFile) {
        found.fileName = SafeReceivedFileName(parts.name);
        window.setFileEnabled(1, true);
        window.setSecondFileButtonEnabled(true);
        window.setLowerRowVisible(true);
        window.setAppendedFileLabel(PT(17) + QLatin1Char(':'), true);
        window.setFileText(1, QString());

        // The question names the file, so that the user knows what is to be
        // saved before choosing where.
        const QString fileLine = PT(433) + QLatin1Char(' ') + found.fileName + QStringLiteral(", ")
            + StrProc::FormatBytesAndKb(static_cast<qint32>(parts.data.size()), GermanIsCurrent());
        while (window.fileText(1).isEmpty() && !window.stopRequested()) {
            box.plain(PT(65) + QLatin1Char('\n') + fileLine + QLatin1Char('\n') + PT(66));
            window.cmdSpecifyFile_Click(1);
            const QString chosen = window.folderForAppendedFile();
            if (chosen.isEmpty()) {
                if (box.yes(PT(73), Icon::None, Button::No)) {
                    declined = true;
                    window.setAppendedFileLabel(PT(41), true);
                    break;
                }
            } else if (window.fileText(1).isEmpty()) {
                window.setFileText(1, chosen);
            }
        }

        if (window.stopRequested()) {
            Scrub(parts.data);
            return Outcome::Stopped;
        }
        if (!declined) {
            const QString folder = window.fileText(1);
            QString savedPath;
            const QString saveError = SaveAsNewFile(folder, found.fileName, parts.data, savedPath);
            Scrub(parts.data);
            if (!saveError.isEmpty()) {
                box.warning(PT(31) + QLatin1Char(' ') + folder);
                window.setAppendedFileLabel(PT(43), true);
                window.setFileText(1, QString());
                return Outcome::FileError;
            }
            found.savedPath = savedPath;
            window.setSecondFileButtonVisible(false);
            window.setAppendedFileLabel(PT(37) + QLatin1Char(':'), true);
            window.setFileText(1, savedPath);
        }
    }
    Scrub(parts.data);

    // 16. Closing message.
    QString closing;
    if (!hasFile)
        closing = PT(67);
    else if (declined)
        closing = PT(67) + QLatin1Char(' ') + PT(74);
    else
        closing = PT(68);
    closing += QStringLiteral("\n\n") + PT(106) + QLatin1Char('\n') + PT(107) + QLatin1Char('\n')
               + QLatin1Char('\'') + window.encryptOptionCaption()
               + (GermanIsCurrent() ? QStringLiteral("' klicken.") : QStringLiteral("'."));
    window.showDecryptionReport(box.title(), closing, found.savedPath);
    return Outcome::Done;
}

} // namespace

} // namespace EncDecMsg2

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
#include <QScopeGuard>
#include <QStringList>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <optional>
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
    // Titled like every other box of the command: with its button's caption.
    const QString title = window.encryptOptionSelected() ? window.encryptButtonCaption()
                                                         : window.decryptButtonCaption();
    platform::messageBox(window.dialogOwner(), title, PT(382), Buttons::Ok, Icon::None,
                         Button::Ok);
}

namespace {

// What a step of a run gives back: nothing while the run goes on, else the
// outcome the run ends with (the step has already said why).
using StepEnd = std::optional<Outcome>;
constexpr StepEnd GoOn = std::nullopt;

// The engine's slow calls go through the window, one at a time.
SlowCallRunner SlowCalls(MessageWindow &window)
{
    return [&window](const std::function<void()> &call) { window.runSlowCall(call); };
}

// Encryption, steps 2 and 3: the trimmed text, as the container holds it.
// An empty text is refused, and so is one longer than its five-digit length
// field: a text is never cut.
StepEnd TakeMessageText(MessageWindow &window, const Boxes &box, QByteArray &textBytes)
{
    const QString text = StrProc::TrimSpaces(window.messageText());
    window.setMessageText(text);
    if (text.isEmpty()) {
        box.plain(PT(120));
        return Outcome::Refused;
    }
    textBytes = TextToContainer(text);
    if (textBytes.size() > MaxContainerTextBytes) {
        Scrub(textBytes);
        box.warning(PT(TextTooLongText));
        return Outcome::Refused;
    }
    return GoOn;
}

// Encryption, step 5: with no file named, the user is offered to choose
// one. The file to append; empty for none.
QString OfferFileToAppend(MessageWindow &window, const Boxes &box)
{
    if (window.fileText(0).isEmpty()) {
        if (box.yes(PT(137) + QLatin1Char('\n') + PT(139), Icon::None, Button::No))
            window.cmdSpecifyFile_Click(0);
    }
    return window.fileText(0);
}

// Encryption, step 8 with a file: its bytes and its name as the container
// holds them. A file that cannot be read, is empty or is too large is
// refused, and so is a name too long for its field.
StepEnd TakeAppendedFile(const Boxes &box, const QString &appendPath, QByteArray &fileData,
                         QByteArray &name)
{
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
    return GoOn;
}

// Encryption, step 10: the container with its digest, built in `plaintext`;
// the text and the file data are wiped as they go in. The plaintext figure
// is measured on the way; the filler never counts in it.
StepEnd BuildContainer(MessageWindow &window, QByteArray &textBytes, const QByteArray &name,
                       QByteArray &fileData, bool appending, QByteArray &plaintext)
{
    plaintext = ContainerHead(textBytes, name);
    Scrub(textBytes);
    const SlowCallRunner runSlow = SlowCalls(window);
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
    return GoOn;
}

// Encryption, steps 11 and 12: the plaintext stage, claimed and written;
// the container in memory is wiped on every path.
StepEnd WritePlaintextStage(MessageWindow &window, const Boxes &box, RunResources &run,
                            QByteArray &plaintext, const QString &outputPath, QString &plainPath)
{
    QString nameError;
    plainPath = run.claim(ExtPlaintext, true, nameError);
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
    return GoOn;
}

// Encryption, steps 13 and 14: the compressed stage; the plaintext stage is
// wiped right after the compression run.
StepEnd CompressStage(MessageWindow &window, const Boxes &box, RunResources &run,
                      const QString &plainPath, QString &packedPath)
{
    QString nameError;
    packedPath = run.claim(ExtCompressed, true, nameError);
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
        const QString targetName = packedPath;
        window.runSlowCall([&packed, source, target, targetName] {
            packed = FileProc::CompressFile(source, target, targetName);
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
    return GoOn;
}

// Encryption, steps 15 and 16: the cipher buffers and the cipher key.
StepEnd PrepareCipher(MessageWindow &window, const Boxes &box, RunResources &run,
                      QString &cipherKey)
{
    if (!run.allocateCipherBuffers()) {
        box.warning(PT(33));
        return Outcome::Failed;
    }
    cipherKey = MakeCipherKey(window);
    if (cipherKey.isEmpty())
        return Outcome::Refused;
    return GoOn;
}

// The output file of an encryption, written through one descriptor: the
// caller's, or the named file opened (created or emptied) here, which an
// ending signal removes while it is held.
class EncryptionOutput {
public:
    EncryptionOutput(const QString &path, int callersFd)
        : m_path(path), m_native(QFile::encodeName(path)), m_callersFd(callersFd)
    {
        if (callersOwn())
            return;
        sigset_t before;
        BlockEndingSignals(before);
        int fd;
        do {
            fd = ::open(m_native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        m_own.reset(fd);
        if (fd >= 0 && ::fstat(fd, &m_ownFile) != 0)
            m_ownFile.st_ino = 0;
        HoldOutputForSignals(fd, m_native);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    ~EncryptionOutput()
    {
        if (!callersOwn())
            ReleaseOutputForSignals();
    }
    EncryptionOutput(const EncryptionOutput &) = delete;
    EncryptionOutput &operator=(const EncryptionOutput &) = delete;

    const QString &path() const { return m_path; }
    // The descriptor the file is written through; -1 when the named file
    // could not be opened or has been closed.
    int fd() const { return callersOwn() ? m_callersFd : m_own.get(); }
    // Whether the file was opened here and is still open: it is then made
    // durable and closed here too.
    bool openedHere() const { return m_own.valid(); }
    // Closes a file opened here: 0 or the errno of a failed close.
    int close() { return m_own.close(); }

    // From the cipher run on, a failed run leaves no output file: one
    // without its header, or cut short, is no message. A file the caller
    // holds open is the caller's to remove; it is left empty. A file opened
    // here is removed while its name still leads to it. Gives what the
    // warning adds: nothing, or that the unfinished file is still there and
    // where.
    QString drop() const
    {
        // Emptied first: a name that leads elsewhere by now is not removed,
        // and what was written must not stay readable through it.
        if (fd() >= 0 && ::ftruncate(fd(), 0) != 0) {
        }
        struct stat named {};
        if (m_ownFile.st_ino != 0 && ::lstat(m_native.constData(), &named) == 0
            && m_ownFile.st_dev == named.st_dev && m_ownFile.st_ino == named.st_ino
            && !FileProc::RemoveFile(m_path, true, true, true))
            return QLatin1Char('\n') + PT(520) + QLatin1Char('\n') + m_path;
        return QString();
    }

private:
    bool callersOwn() const { return m_callersFd >= 0; }

    QString m_path;
    QByteArray m_native;
    int m_callersFd;
    posixio::Fd m_own;
    struct stat m_ownFile {};
};

// Encryption, step 17: enciphers the compressed stage straight into the
// output file, after room for the decoy header, so that the file is the only
// place the ciphertext is ever written; the cipher key is wiped once handed
// over, and the compressed stage right after the run. The cipher's result.
int16_t EncipherIntoOutput(MessageWindow &window, RunResources &run,
                           const EncryptionOutput &output, const QString &packedPath,
                           QString &cipherKey, off_t headerLength)
{
    QByteArray key8 = cipherKey.toUtf8();
    Scrub(cipherKey);
    operation_initialization(key8.constData(), 1, SizeOf(run.fd(packedPath)), 0);
    Scrub(key8);
    int16_t result = FILECIPHER_TARGET_UNWRITABLE;
    const int target = output.fd();
    if (target >= 0 && ::ftruncate(target, 0) == 0
        && ::lseek(target, headerLength, SEEK_SET) == headerLength) {
        const DerivingKeyStatus deriving(window, WorkingStatus(84));
        const int source = run.fd(packedPath);
        const QString targetName = output.path();
        window.runSlowCall([&result, source, target, targetName] {
            result = FileProc::EncipherFile(source, target, targetName);
        });
    }
    run.freeCipherBuffers();
    run.release(packedPath);
    return result;
}

// The finished message file, read back once for its randomness figure.
struct WrittenFile {
    QByteArray bytes;
    bool readBack = false; // false: a finished message still, without a figure
    qint64 size = 0;       // the size the report gives
};

// Encryption, step 18: the decoy header in front of the ciphertext, into
// the room left for it; a file opened here is then made durable and closed.
StepEnd PutDecoyHeader(const Boxes &box, EncryptionOutput &output, DecoyHeader &header,
                       WrittenFile &written)
{
    const auto headerLength = static_cast<off_t>(header.bytes.size());
    header.setCipherLength(SizeOf(output.fd()) - headerLength);
    QString error = WriteThrough(output.fd(), header.bytes, output.path());
    if (error.isEmpty() && output.openedHere() && ::fsync(output.fd()) != 0 && errno != EINVAL)
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (!error.isEmpty()) {
        box.warning(PT(86) + QLatin1Char(' ') + FolderOfPath(output.path()) + output.drop());
        return Outcome::FileError;
    }
    written.readBack = FileProc::ReadBinaryFile(output.fd(), output.path(), written.bytes, error);
    written.size = SizeOf(output.fd());
    if (output.openedHere() && output.close() != 0) {
        box.warning(PT(86) + QLatin1Char(' ') + FolderOfPath(output.path()) + output.drop());
        return Outcome::FileError;
    }
    return GoOn;
}

// Encryption, steps 20 and 21: the report, with the size of the file as
// written, and the report button, which follows the two figures. The user
// may quit until the report shows: the file is then removed, as the run has
// not said that it is done.
Outcome ReportEncryption(MessageWindow &window, const Boxes &box, RunResources &run,
                         const EncryptionOutput &output, const WrittenFile &written,
                         bool appending)
{
    window.clearStatus();
    window.redraw();
    if (written.readBack && !window.stopRequested())
        ShowCiphertextRandomness(window.randomnessView(), output.path(), written.bytes,
                                 SlowCalls(window));
    if (window.stopRequested()) {
        (void)output.drop();
        return Outcome::Stopped;
    }
    const QString report = (appending ? PT(35) : PT(146)) + QStringLiteral("\n\n") + PT(69)
                           + QLatin1Char(' ') + QLocale().toString(written.size / 1024.0, 'f', 2)
                           + QStringLiteral(" KB ") + PT(93) + QLatin1Char('\n') + PT(70)
                           // The reminder not to send the key along, in every language.
                           + QLatin1Char('\n') + PT(71);
    window.showEncryptionReport(box.title(), report, output.path());

    window.setRandomnessButtonEnabled(dblRandomnessMeasure[0] > 0 && dblRandomnessMeasure[1] > 0);
    run.removeWorkFolder();
    return Outcome::Done;
}

} // namespace

Outcome EncryptMessage(MessageWindow &window, int outputFile)
{
    // 1. Title; a new run invalidates the last randomness report.
    const Boxes box(window, window.encryptButtonCaption());
    window.setRandomnessButtonEnabled(false);
    window.ClearRM();

    // 2, 3. The trimmed text; an empty or too long one is refused.
    QByteArray textBytes;
    const auto wipeText = qScopeGuard([&textBytes] { Scrub(textBytes); });
    if (const StepEnd end = TakeMessageText(window, box, textBytes))
        return *end;

    // 4. The output file.
    const QString outputPath = window.fileText(1);
    if (outputPath.isEmpty()) {
        box.plain(PT(374));
        return Outcome::Refused;
    }

    // 5. Offer to append a file when none is named.
    const QString appendPath = OfferFileToAppend(window, box);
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
        if (const StepEnd end = TakeAppendedFile(box, appendPath, fileData, name))
            return *end;
    } else {
        fileData = MakeFiller();
    }

    // 9. A fresh work folder.
    RunResources run;
    PrepareWorkFolder();
    run.workFolderPrepared();

    // 10. The container with its digest.
    QByteArray plaintext;
    if (const StepEnd end = BuildContainer(window, textBytes, name, fileData, appending, plaintext))
        return *end;

    // 11, 12. The plaintext stage.
    QString plainPath;
    if (const StepEnd end = WritePlaintextStage(window, box, run, plaintext, outputPath, plainPath))
        return *end;

    // 13, 14. The compressed stage; the plaintext stage is wiped right after.
    QString packedPath;
    if (const StepEnd end = CompressStage(window, box, run, plainPath, packedPath))
        return *end;

    // 15, 16. Cipher buffers and key.
    QString cipherKey;
    if (const StepEnd end = PrepareCipher(window, box, run, cipherKey))
        return *end;

    // 17. Encipher into the output file, after room for the decoy header.
    EncryptionOutput output(outputPath, outputFile);
    DecoyHeader header = DrawDecoyHeader();
    const int16_t enciphered = EncipherIntoOutput(window, run, output, packedPath, cipherKey,
                                                  static_cast<off_t>(header.bytes.size()));
    // The user quit during the cipher run: nothing of it stays.
    if (window.stopRequested()) {
        (void)output.drop();
        return Outcome::Stopped;
    }

    // 19. Cipher failure.
    if (enciphered < 0) {
        box.warning(PT(32) + output.drop());
        run.removeWorkFolder();
        return Outcome::Failed;
    }

    // 18. The decoy header in front of the ciphertext.
    WrittenFile written;
    if (const StepEnd end = PutDecoyHeader(box, output, header, written))
        return *end;

    // 20, 21. Report and the report button.
    return ReportEncryption(window, box, run, output, written, appending);
}

namespace {

// The message file a received text stands for: the bytes of its first
// armored block when it holds one, else the text itself. False, with a
// warning shown, when it cannot be one: a block that was cut before its END
// line has its own text, which says how to copy it whole; a block refused
// otherwise, an armored text over its bound, anything else over the largest
// message file get the warning of a damaged file. Decided here, before
// anything of the run is made.
bool TakeMessageFile(const Boxes &box, QByteArray &received)
{
    bool taken = false;
    bool cut = false;
    if (Armor::HoldsBlock(received)) {
        if (received.size() <= MaxArmoredTextSize) {
            Armor::Decoded decoded = Armor::Decode(received);
            taken = decoded.ok();
            cut = decoded.error == Armor::ArmorError::NoEndLine;
            received = std::move(decoded.bytes);
        }
    } else {
        taken = received.size() <= MaxMessageFileSize;
    }
    if (!taken) {
        received.clear();
        box.warning(PT(cut ? CutBlockText : InconsistentFileText));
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

// Decryption, steps 3 to 6: the cipher buffers, a fresh work folder and the
// ciphertext stage, which holds the message file without its decoy header
// (byte 11 is the header's length; the ciphertext follows it).
StepEnd StageCiphertext(MessageWindow &window, const Boxes &box, RunResources &run,
                        const QByteArray &input, QString &receivedPath)
{
    // 3. Cipher buffers.
    if (!run.allocateCipherBuffers()) {
        box.warning(PT(34));
        return Outcome::Failed;
    }

    // 4. Work folder and the name of the ciphertext stage.
    PrepareWorkFolder();
    run.workFolderPrepared();
    QString nameError;
    receivedPath = run.claim(ExtReceived, false, nameError);
    // Claiming a name waits; the user may have quit meanwhile.
    if (window.stopRequested())
        return Outcome::Stopped;
    if (receivedPath.isEmpty()) {
        box.warning(WithReason(87, nameError));
        return Outcome::FileError;
    }

    // 6. The ciphertext, after the header.
    if (input.size() < MinimumMessageFileLength
        || static_cast<unsigned char>(input.at(HeaderLengthOffset)) >= input.size()) {
        box.warning(PT(InconsistentFileText));
        return Outcome::BadMessage;
    }
    const int headerLength = static_cast<unsigned char>(input.at(HeaderLengthOffset));
    const QString error =
        FileProc::WriteBinaryFile(input.mid(headerLength), run.fd(receivedPath), receivedPath);
    if (!error.isEmpty()) {
        box.warning(PT(86) + QLatin1Char(' ') + FolderOfPath(receivedPath) + QStringLiteral(":\n")
                    + error);
        return Outcome::FileError;
    }
    return GoOn;
}

// Decryption, steps 7 to 9: the deciphered stage; the ciphertext stage is
// deleted right after the cipher run. A cipher failure is told with its own
// text, and nothing of the run is left. `messageFileSize` is the length of
// the received message file, decoy header included.
StepEnd Decipher(MessageWindow &window, const Boxes &box, RunResources &run,
                 qsizetype messageFileSize, const QString &receivedPath, QString &decipheredPath)
{
    // 7. The deciphered stage.
    QString nameError;
    decipheredPath = run.claim(ExtDeciphered, true, nameError);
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
    operation_initialization(key8.constData(), 0, messageFileSize, 0);
    Scrub(key8);
    int16_t deciphered = FILECIPHER_OK;
    {
        const DerivingKeyStatus deriving(window, WorkingStatus(85));
        const int source = run.fd(receivedPath);
        const int target = run.fd(decipheredPath);
        const QString targetName = decipheredPath;
        window.runSlowCall([&deciphered, source, target, targetName] {
            deciphered = FileProc::DecipherFile(source, target, targetName);
        });
    }
    run.release(receivedPath);
    run.freeCipherBuffers();
    if (window.stopRequested())
        return Outcome::Stopped;

    // 9. Cipher failures, each with its own text.
    if (deciphered != FILECIPHER_OK) {
        run.release(decipheredPath);
        run.removeWorkFolder();
        box.warning(PT(148) + QLatin1Char('\n') + DecipherFailureText(deciphered));
        return DecipherFailureOutcome(deciphered);
    }
    return GoOn;
}

// Decryption, steps 10 to 12: the decompressed stage, read into `container`;
// both plaintext stages are wiped and the work folder is removed on the way.
StepEnd Decompress(MessageWindow &window, const Boxes &box, RunResources &run,
                   const QString &decipheredPath, QByteArray &container)
{
    // 10. Compression buffers and the decompressed stage.
    if (!run.allocateCompressionBuffers()) {
        box.warning(PT(63));
        return Outcome::Failed;
    }
    QString nameError;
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
    QString error;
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
    return GoOn;
}

// Decryption, step 13: the digest, split off the container (wiped here)
// into `body`. On a mismatch the user decides whether to see the data.
StepEnd CheckContainerDigest(MessageWindow &window, const Boxes &box, QByteArray &container,
                             QByteArray &body, DecryptDetails &found)
{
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
    return GoOn;
}

// Decryption, step 14: text, name and file data, split off the body (wiped
// here) into `parts`; the text goes into the text box. Length fields that
// claim more than is there are reported before anything is shown.
StepEnd ShowMessageText(MessageWindow &window, const Boxes &box, QByteArray &body,
                        ContainerParts &parts)
{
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
    return GoOn;
}

// Decryption, step 15, the save loop: the user is asked for a folder until
// one is named or saving is declined. True when the user declined.
bool AskForSaveFolder(MessageWindow &window, const Boxes &box, const QString &fileLine)
{
    while (window.fileText(1).isEmpty() && !window.stopRequested()) {
        box.plain(PT(65) + QLatin1Char('\n') + fileLine + QLatin1Char('\n') + PT(66));
        window.cmdSpecifyFile_Click(1);
        const QString chosen = window.folderForAppendedFile();
        if (chosen.isEmpty()) {
            if (box.yes(PT(73), Icon::None, Button::No)) {
                window.setAppendedFileLabel(PT(41), true);
                return true;
            }
        } else if (window.fileText(1).isEmpty()) {
            window.setFileText(1, chosen);
        }
    }
    return false;
}

// Decryption, step 15: the appended file, saved into a folder the user
// chooses unless the user declines; its data is wiped on every path.
StepEnd SaveAppendedFile(MessageWindow &window, const Boxes &box, ContainerParts &parts,
                         DecryptDetails &found, bool &declined)
{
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
    declined = AskForSaveFolder(window, box, fileLine);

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
    Scrub(parts.data);
    return GoOn;
}

// Decryption, step 16: the closing message.
void ReportDecryption(MessageWindow &window, const Boxes &box, bool hasFile, bool declined,
                      const DecryptDetails &found)
{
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
}

Outcome DecryptReceived(MessageWindow &window, const Boxes &box, QByteArray input,
                        DecryptDetails &found)
{
    RunResources run;

    // 3 to 6. Cipher buffers, work folder and the ciphertext stage.
    QString receivedPath;
    if (const StepEnd end = StageCiphertext(window, box, run, input, receivedPath))
        return *end;

    // 7 to 9. Decipher.
    QString decipheredPath;
    if (const StepEnd end = Decipher(window, box, run, input.size(), receivedPath, decipheredPath))
        return *end;

    // 10 to 12. Decompress into the container; the work folder goes.
    QByteArray container;
    if (const StepEnd end = Decompress(window, box, run, decipheredPath, container))
        return *end;

    // 13. The digest.
    QByteArray body;
    if (const StepEnd end = CheckContainerDigest(window, box, container, body, found))
        return *end;

    // 14. The text.
    ContainerParts parts;
    if (const StepEnd end = ShowMessageText(window, box, body, parts))
        return *end;

    // 15. The appended file, saved into a folder the user chooses.
    const bool hasFile = !parts.name.isEmpty();
    bool declined = false;
    if (hasFile) {
        if (const StepEnd end = SaveAppendedFile(window, box, parts, found, declined))
            return *end;
    }
    Scrub(parts.data);

    // 16. Closing message.
    ReportDecryption(window, box, hasFile, declined, found);
    return Outcome::Done;
}

} // namespace

} // namespace EncDecMsg2

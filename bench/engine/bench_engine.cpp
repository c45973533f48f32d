// Times encryption and decryption of the largest message (a 2,027,520-byte
// file of random bytes plus a 61,440-byte text), stage by stage in-process
// and as whole sealpost-cli runs, with the peak memory of each.
//
//   bench_engine [rounds]
//
// In-process figures leave out the key derivation (run at its cheapest cost)
// and the fixed 100 ms waits after each temporary name (the sleep service
// returns at once); the key derivation at its default cost is timed on its
// own. The whole-process figures include everything. Work files live under
// $XDG_RUNTIME_DIR when it is set (a per-user tmpfs), else the temporary folder.

#include "engine/EncDecMsg2.h"
#include "files/FileProc.h"
#include "libs/filecipher/filecipher.h"
#include "libs/packlib/packlib.h"
#include "platform/Services.h"
#include "text/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace EncDecMsg2;

namespace {

// Both sizes are multiples of 4. RandomBytes fills whole 32-bit words, so 2,027,520 bytes take
// 506,880 words and leave no byte unset.
constexpr int kFileSize = 2027520;
constexpr int kTextSize = 61440;
// The same key reaches every run. The window runs read it from quickKey, the sealpost-cli runs get
// it through SEALPOST_KEY, and the direct cipher stages take it after CipherKeyFromKey.
const QString kKey = QStringLiteral("benchmark key of some length");

// Answers each box without showing it: No to a yes/no question and OK to anything else, so no run
// waits on a user.
class QuietBoxes final : public platform::MessageBoxService {
public:
    platform::Button show(QWidget *, const QString &, const QString &, platform::Buttons buttons,
                          platform::Icon, platform::Button) override
    {
        return buttons == platform::Buttons::YesNo ? platform::Button::No : platform::Button::Ok;
    }
};

// Once installed, every engine wait ends at once, which keeps the fixed waits out of the
// in-process figures.
class NoWait final : public platform::SleepService {
public:
    void sleep(int) override {}
};

// Stands in for the window with plain fields. The engine reads the text, file paths and key from
// it and writes its results back into text and files, while every display call does nothing.
class BenchWindow final : public MessageWindow {
public:
    QString text;
    QString files[2];
    QString folder;
    QString messageText() const override { return text; }
    void setMessageText(const QString &t) override { text = t; }
    // Only indexes 0 and 1 exist in files.
    QString fileText(int index) const override { return files[index]; }
    void setFileText(int index, const QString &t) override { files[index] = t; }
    void setFileEnabled(int, bool) override {}
    QString quickKey() const override { return kKey; }
    void showWorkingStatus(const QString &) override {}
    void clearStatus() override {}
    QString encryptButtonCaption() const override { return QString(); }
    QString decryptButtonCaption() const override { return QString(); }
    QString encryptOptionCaption() const override { return QString(); }
    bool encryptOptionSelected() const override { return true; }
    void ClearRM() override { dblRandomnessMeasure[0] = dblRandomnessMeasure[1] = -1; }
    void setRandomnessButtonEnabled(bool) override {}
    void setLowerRowVisible(bool) override {}
    void setSecondFileButtonEnabled(bool) override {}
    void setSecondFileButtonVisible(bool) override {}
    void setAppendedFileLabel(const QString &, bool) override {}
    // Choosing the second file puts the folder into files[1], as a user choosing where a received
    // appended file goes would; index 0 changes nothing.
    void cmdSpecifyFile_Click(int index) override
    {
        if (index == 1)
            files[1] = folder;
    }
    QString folderForAppendedFile() const override { return folder; }
};

// Takes the times by value, so sorting leaves the caller's vector alone. With an even count it
// returns the upper middle: for 4 sorted times it returns the one at index 2. The vector must not
// be empty, which rounds ≥ 1 and cliRounds ≥ 1 ensure.
double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Converts QElapsedTimer nanoseconds to milliseconds: 1,500,000 ns gives 1.5 ms.
double TimeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The rounds run back to back, so whatever one round leaves on disk is what the next one starts
// from.
double MedianMs(int rounds, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(TimeMs(work));
    return Median(times);
}

// On Linux ru_maxrss is in kibibytes. RUSAGE_SELF gives this process, and RUSAGE_CHILDREN gives
// children that have been waited for.
long PeakKiB(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// True only when the file opened and every byte went out. WriteOnly truncates, so an existing file
// is replaced.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Fills n/4 32-bit words, so only the first 4*(n/4) bytes are set; both sizes used here divide by
// 4.
QByteArray RandomBytes(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), n / 4);
    return bytes;
}

// The path in the local 8-bit file-name encoding, as the C-style library calls take it.
QByteArray U8(const QString &path)
{
    return QFile::encodeName(path);
}

// Stages that failed: a failed stage measures nothing, so the run says so
// and ends with 1.
int failures = 0;
// Counts and carries on, so a run with failures still prints every row before returning 1.
void Check(bool worked)
{
    failures += worked ? 0 : 1;
}

// Prints the stage left-aligned in 34 columns and the time right-aligned in 9 columns with two
// decimals.
void Row(const char *stage, double ms)
{
    std::printf("  %-34s %9.2f ms\n", stage, ms);
}

} // namespace

// Order of work: whole sealpost-cli processes, then each encryption stage, then EncryptMessage,
// then each decryption stage, then DecryptMessage, then key derivation at its default cost. Setup
// failures return 1 before any figure is printed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric or zero argument makes atoi give 0, which is raised to 1 round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 11;

    QuietBoxes boxes;
    NoWait noWait;
    // Installed before any engine call, so every box and wait in the later runs goes to boxes and
    // noWait. Both are locals of main and outlive every run.
    platform::Services quiet;
    quiet.messageBox = &boxes;
    quiet.sleep = &noWait;
    platform::install(quiet);
    // The engine runs measured here need their program texts.
    if (!Language::LoadProgramText(QStringLiteral("slp.dat")))
        return 1;
    Language::intLanguage = 0;
    SetSizeLimits();

    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The folder is made from the template bench-XXXXXX under the runtime folder, or in the
    // default temporary folder. It is removed with its contents when dir goes out of scope at the
    // end of main.
    QTemporaryDir dir = runtime.isEmpty() ? QTemporaryDir()
                                          : QTemporaryDir(runtime + QStringLiteral("/bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const auto path = [&](const QString &name) { return dir.filePath(name); };

    const QByteArray fileData = RandomBytes(kFileSize);
    // Each 'm' is one UTF-8 byte, so text.txt holds exactly 61,440 bytes.
    const QString text(kTextSize, QLatin1Char('m'));
    const QString attachment = path(QStringLiteral("attachment.bin"));
    const QString textFile = path(QStringLiteral("text.txt"));
    // These two files are written once and read by both the sealpost-cli runs and the in-process
    // runs.
    if (!WriteFile(attachment, fileData) || !WriteFile(textFile, text.toUtf8()))
        return 1;
    std::printf("Largest message: %d-byte file of random bytes, %d-byte text; %d rounds, "
                "medians.\n\n",
                kFileSize, kTextSize, rounds);

    // --- sealpost-cli as whole processes ----------------------------------
    // Run first, while this process is still small: a child's peak memory
    // counts what it shared with this process when it was started.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/sealpost-cli");
    // -1 marks "not run"; the closing summary prints only when cliEncrypt was set.
    double cliEncrypt = -1, cliDecrypt = -1;
    if (QFileInfo(cli).isExecutable()) {
        // The child inherits this environment plus the key, and $XDG_RUNTIME_DIR points at the
        // work folder. A child that puts work files under that variable therefore keeps them
        // inside this folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SEALPOST_KEY"), kKey);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        // Waits with no time limit and sends standard output to the null device; only the exit
        // code comes back.
        const auto runCli = [&](const QStringList &args) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(cli, args);
            process.waitForFinished(-1);
            return process.exitCode();
        };
        // At most 5 rounds, because each whole run pays the default key derivation.
        const int cliRounds = std::min(rounds, 5);
        std::vector<double> encTimes, decTimes;
        const QString cliOut = path(QStringLiteral("cli.zip"));
        const QString inbox = path(QStringLiteral("cli-inbox"));
        for (int i = 0; i < cliRounds; ++i) {
            // Each round writes a new file rather than meeting the previous round's output.
            QFile::remove(cliOut);
            int rc = 0;
            encTimes.push_back(TimeMs([&] {
                rc = runCli({QStringLiteral("encrypt"), QStringLiteral("--out"), cliOut,
                             QStringLiteral("--attach"), attachment,
                             QStringLiteral("--text-file"), textFile});
            }));
            // A nonzero exit is printed but not counted in failures, and its time still enters the
            // median.
            if (rc != 0)
                std::printf("  encrypt exited with %d\n", rc);
        }
        for (int i = 0; i < cliRounds; ++i) {
            // The inbox is removed and remade, so each decryption saves into an empty folder. Each
            // round decrypts the cli.zip left by the last encryption round.
            QDir(inbox).removeRecursively();
            QDir().mkdir(inbox);
            int rc = 0;
            decTimes.push_back(TimeMs([&] {
                rc = runCli({QStringLiteral("decrypt"), QStringLiteral("--in"), cliOut,
                             QStringLiteral("--save-dir"), inbox});
            }));
            if (rc != 0)
                std::printf("  decrypt exited with %d\n", rc);
        }
        cliEncrypt = Median(encTimes);
        cliDecrypt = Median(decTimes);
        std::printf("sealpost-cli, whole process (default key derivation, 100 ms waits "
                    "included):\n");
        Row("sealpost-cli encrypt", cliEncrypt);
        Row("sealpost-cli decrypt", cliDecrypt);
        // The largest peak of any finished child process.
        std::printf("  %-34s %9.1f MiB\n\n", "peak memory of a child process",
                    PeakKiB(RUSAGE_CHILDREN) / 1024.0);
    } else {
        std::printf("sealpost-cli not built; whole-process figures skipped.\n\n");
    }

    // --- Stages of encryption, in-process, cheapest key derivation --------
    Check(filecipher_set_kdf_limits(1, 8192) == 0);
    const QByteArray textBytes = TextToContainer(text);
    QByteArray container;
    const QString plt = path(QStringLiteral("stage.plt"));
    const QString packed = path(QStringLiteral("stage.packlib"));
    const QString sealed = path(QStringLiteral("stage.sealed"));
    const QString output = path(QStringLiteral("stage.zip"));
    // Key bytes for the direct cipher calls, which take a C string.
    const QByteArray cipherKey = CipherKeyFromKey(kKey).toUtf8();
    QByteArray cipher;

    std::printf("Encryption stages:\n");
    // Rebuilt by assignment each round, so container does not grow across rounds.
    const double tBuild = MedianMs(rounds, [&] {
        container = ContainerHead(textBytes, "attachment.bin") + fileData;
    });
    const double tMd5 = MedianMs(rounds, [&] { (void)MD5Hex(container); });
    // The digest is appended once, outside the timer. tMd5 was measured on the container alone,
    // and every later stage works on container plus digest.
    container += MD5Hex(container);
    const double tWritePlt = MedianMs(
        rounds, [&] { Check(FileProc::WriteBinaryFile(container, plt).isEmpty()); });
    // Buffers are set up before and freed after the call inside every round, so that cost is in
    // each figure, as it is when alb and dalb surround a single call.
    const double tCompress = MedianMs(rounds, [&] {
        Check(alb() != 0);
        Check(cf(U8(plt).constData(), U8(packed).constData(), 0) == PACKLIB_OK);
        dalb();
    });
    // A fresh full-size copy is written before each timed round, outside the timer, so every round
    // wipes a whole 2 MB file. The same figure is printed again among the decryption stages.
    const double tWipeOnly = [&] {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            WriteFile(path(QStringLiteral("wipe.tmp")), container);
            times.push_back(TimeMs([&] { Check(WipeFile(path(QStringLiteral("wipe.tmp")))); }));
        }
        return Median(times);
    }();
    // Mode 1 encrypts; the third argument stays 0 here, while decryption passes the received size
    // in that place.
    const double tEncipher = MedianMs(rounds, [&] {
        Check(allocate_buffers() != 0);
        operation_initialization(cipherKey.constData(), 1, 0, 0);
        Check(encrypt_file(U8(packed).constData(), U8(sealed).constData()) == FILECIPHER_OK);
        deallocate_buffers();
    });
    QFile::copy(sealed, output);
    // cipher keeps the sealed bytes after this stage. The header is sized from cipher.size() and
    // written ahead of the cipher bytes into stage.zip.
    const double tHeader = MedianMs(rounds, [&] {
        QString error;
        Check(FileProc::ReadBinaryFile(sealed, cipher, 0, error));
        const QByteArray header = MakeDecoyHeader(cipher.size());
        Check(FileProc::WriteBinaryFile(header, output, cipher).isEmpty());
    });
    // Both figures are taken with no window: one on the plaintext container in memory, the other
    // on the finished output file.
    const double tMeasure = MedianMs(rounds, [&] {
        ShowPlaintextRandomness(nullptr, container);
        ShowCiphertextRandomness(nullptr, output);
    });
    Row("build container", tBuild);
    Row("MD5 of the container", tMd5);
    Row("write plaintext stage", tWritePlt);
    Row("compress", tCompress);
    Row("wipe one 2 MB stage", tWipeOnly);
    Row("encipher (no key derivation)", tEncipher);
    Row("read back, header, write output", tHeader);
    Row("randomness figures (both)", tMeasure);

    BenchWindow window;
    window.text = text;
    window.files[0] = attachment;
    window.files[1] = path(QStringLiteral("whole.zip"));
    // The previous output is removed before each round, so every EncryptMessage writes a new
    // whole.zip; a failure is printed, not counted.
    const double tEncryptAll = MedianMs(rounds, [&] {
        QFile::remove(window.files[1]);
        if (EncryptMessage(window) != Outcome::Done)
            std::printf("  encryption failed\n");
    });
    Row("EncryptMessage as a whole", tEncryptAll);

    // --- Stages of decryption ---------------------------------------------
    std::printf("\nDecryption stages:\n");
    // Decryption works on the whole.zip left by the last EncryptMessage round.
    const QString input = window.files[1];
    const QString lop = path(QStringLiteral("stage.lop"));
    const QString dec = path(QStringLiteral("stage.dec"));
    const QString dcr = path(QStringLiteral("stage.dcr"));
    QByteArray received;
    const double tRead = MedianMs(rounds, [&] {
        QString error;
        Check(FileProc::ReadBinaryFile(input, received, 0, error));
        // The header length is read as an unsigned byte, so it lies in 0..255, and the ciphertext
        // starts there: a byte of 0x40 gives mid(64). received must be longer than
        // HeaderLengthOffset.
        const int h = static_cast<unsigned char>(received.at(HeaderLengthOffset));
        Check(FileProc::WriteBinaryFile(received.mid(h), lop).isEmpty());
    });
    const double tDecipher = MedianMs(rounds, [&] {
        Check(allocate_buffers() != 0);
        // Mode 0 decrypts, and the size passed is that of the whole received file, header
        // included.
        operation_initialization(cipherKey.constData(), 0, received.size(), 0);
        Check(decrypt_file(U8(lop).constData(), U8(dec).constData()) == FILECIPHER_OK);
        deallocate_buffers();
    });
    const double tDecompress = MedianMs(rounds, [&] {
        Check(alb() != 0);
        Check(dcf(U8(dec).constData(), U8(dcr).constData(), 0) == PACKLIB_OK);
        dalb();
    });
    QByteArray opened;
    const double tReadContainer = MedianMs(rounds, [&] {
        QString error;
        Check(FileProc::ReadBinaryFile(dcr, opened, 0, error));
    });
    ContainerParts parts;
    const double tCheck = MedianMs(rounds, [&] {
        QByteArray body;
        bool matches = false;
        // Both the digest check and its match must hold. The body left after the check is then
        // parsed into parts; the decoded text is thrown away because only its time counts.
        Check(CheckDigest(opened, body, matches) && matches);
        Check(ParseContainerBody(body, parts));
        (void)TextFromContainer(parts.text);
    });
    const double tSave = MedianMs(rounds, [&] {
        QString saved;
        // Removing the saved file leaves the folder as it was, so every round saves under the same
        // starting conditions.
        Check(SaveAsNewFile(dir.path(), QStringLiteral("saved.bin"), parts.data, saved).isEmpty());
        QFile::remove(saved);
    });
    Row("read input, write ciphertext stage", tRead);
    Row("decipher (no key derivation)", tDecipher);
    Row("decompress", tDecompress);
    Row("read container", tReadContainer);
    Row("digest check and fields", tCheck);
    Row("save appended file", tSave);
    Row("wipe one 2 MB stage", tWipeOnly);

    QDir(dir.path()).mkdir(QStringLiteral("inbox"));
    BenchWindow reader;
    reader.files[0] = input;
    reader.folder = dir.filePath(QStringLiteral("inbox"));
    const double tDecryptAll = MedianMs(rounds, [&] {
        // Clearing files[1] means each round starts with no folder chosen. The engine's call to
        // cmdSpecifyFile_Click then fills it with reader.folder.
        reader.files[1].clear();
        DecryptDetails details;
        if (DecryptMessage(reader, &details) != Outcome::Done || details.savedPath.isEmpty())
            std::printf("  decryption failed\n");
        // Removing the saved file empties the inbox before the next round.
        QFile::remove(details.savedPath);
    });
    Row("DecryptMessage as a whole", tDecryptAll);
    // Only the last round's text is compared with the original.
    if (reader.text != text)
        std::printf("  decrypted text differs!\n");

    // --- Key derivation at its default cost -------------------------------
    Check(filecipher_set_kdf_limits(0, 0) == 0);
    // A one-byte file makes the encryption cost mostly setup and key derivation.
    const QString tiny = path(QStringLiteral("tiny"));
    WriteFile(tiny, "x");
    // The same tiny run at the cheapest cost, subtracted from the default-cost run below. For
    // example, 1,520 ms minus 20 ms leaves 1,500 ms for the key derivation itself; limits go back
    // to default before returning.
    const double tKdfMin = [&] {
        Check(filecipher_set_kdf_limits(1, 8192) == 0);
        const double t = MedianMs(3, [&] {
            Check(allocate_buffers() != 0);
            operation_initialization(cipherKey.constData(), 1, 0, 0);
            Check(encrypt_file(U8(tiny).constData(), U8(sealed).constData()) == FILECIPHER_OK);
            deallocate_buffers();
        });
        Check(filecipher_set_kdf_limits(0, 0) == 0);
        return t;
    }();
    // Only 3 rounds, since each run pays the full default key derivation.
    const double tKdf = MedianMs(3, [&] {
        Check(allocate_buffers() != 0);
        operation_initialization(cipherKey.constData(), 1, 0, 0);
        Check(encrypt_file(U8(tiny).constData(), U8(sealed).constData()) == FILECIPHER_OK);
        deallocate_buffers();
    }) - tKdfMin;
    std::printf("\nKey derivation (Argon2id, 3 passes, 256 MiB): %.1f ms per run\n", tKdf);
    // This peak counts the fileData, container, cipher and received copies held at once.
    std::printf("Peak memory of this process (with its own copies of the data): %.1f MiB\n",
                PeakKiB(RUSAGE_SELF) / 1024.0);

    if (cliEncrypt >= 0) {
        // Rough: the process totals less the key derivation timed here and the
        // 100 ms waits (two temporary names to encrypt, three to decrypt);
        // what is left includes starting the process.
        std::printf("sealpost-cli outside key derivation and waits (rough): encrypt %.1f ms, "
                    "decrypt %.1f ms\n",
                    cliEncrypt - tKdf - 200.0, cliDecrypt - tKdf - 300.0);
    }
    if (failures) {
        std::printf("%d stage runs failed: the figures above do not hold\n", failures);
        return 1;
    }
    return 0;
}

/*
 * Sets up, once per process, a Qt application, three private temporary folders (runtime, config,
 * scratch), the prepared program texts and cipher, and platform services that answer every message
 * box with its default and skip sleeps. The fuzz targets call Setup first. Decrypt then writes a
 * message file into an emptied scratch folder and runs the engine's file or in-memory decryption
 * through a TestWindow, counting boxes and noting cipher work through the file-operation hook. It
 * then checks that the work root is empty and that the only new entry in scratch is the reported
 * file, inside the chosen folder. Fail aborts the process so the fuzzer keeps the input.
 */
#include "FuzzSupport.h"

#include "MessageTestSupport.h"
#include "TestFiles.h"
#include "TestWindow.h"
#include "engine/WorkFolder.h"
#include "files/FileProc.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

// The key each Decrypt run places in the window.
const QString kKey = QStringLiteral("fuzzing key of enough length");

namespace {

// Answers every box with its default button, silently.
class DefaultAnswers final : public platform::MessageBoxService {
public:
    // A running total over the whole process that is never reset, so a caller takes the difference
    // around one run.
    int shown = 0;
    platform::Button show(QWidget *, const QString &, const QString &, platform::Buttons,
                          platform::Icon, platform::Button defaultButton) override
    {
        ++shown;
        // Returning the caller's default means every question gets the answer the program marks as
        // default.
        return defaultButton;
    }
};

class NoSleep final : public platform::SleepService {
public:
    void sleep(int) override {}
};

DefaultAnswers g_boxes;
NoSleep g_sleep;

// Scratch space on a memory file system where there is one: the engine
// syncs every file it overwrites, which costs a disk write on a real disk.
QString ScratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    // QTemporaryDir replaces the trailing XXXXXX with random characters, so each of the three
    // folders gets its own name.
    return base + QStringLiteral("/sealpost-fuzz-XXXXXX");
}

} // namespace

void Fail(const char *file, int line, const char *what, const QString &detail)
{
    std::fprintf(stderr, "\n%s:%d: expectation broken: %s\n", file, line, what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toLocal8Bit().constData());
    std::fflush(stderr);
    // abort never returns; the fuzzer records the crash together with the input that caused it.
    std::abort();
}

const Environment &Setup()
{
    static const Environment environment = [] {
        // QCoreApplication keeps references to argc and argv, so they are static and outlive the
        // application.
        static int argc = 1;
        static char name[] = "sealpost-fuzz";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        // Private folders (mode 0700), removed again when the process ends.
        static QTemporaryDir runtime(ScratchTemplate());
        static QTemporaryDir config(ScratchTemplate());
        static QTemporaryDir scratch(ScratchTemplate());
        if (!scratch.isValid())
            Fail(__FILE__, __LINE__, "a scratch folder could be made");
        // The same preparation as the tests that run whole messages.
        if (!messagetest::prepare(runtime, config))
            Fail(__FILE__, __LINE__, "the program texts and the cipher could be prepared");
        EncDecMsg2::SetSizeLimits();

        platform::Services quiet;
        quiet.messageBox = &g_boxes;
        quiet.sleep = &g_sleep;
        platform::install(quiet);
        // The QTemporaryDir objects are function statics, so these paths stay valid until the
        // process ends.
        return Environment{runtime.path(), config.path(), scratch.path()};
    }();
    return environment;
}

// Sorted paths relative to the folder, hidden entries included, so two snapshots can be compared
// as plain lists.
QStringList Tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext())
        entries << base.relativeFilePath(it.next());
    entries.sort();
    return entries;
}

void Empty(const QString &folder)
{
    QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        // A link to a folder is removed as a link rather than followed, so nothing outside the
        // folder is deleted.
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

void WriteOrDie(const QString &path, const QByteArray &bytes)
{
    if (!testfiles::writeFile(path, bytes))
        Fail(__FILE__, __LINE__, "the input could be written", path);
}

namespace {

bool g_workStarted = false;

// Notes when cipher buffers are taken or a temporary name is made, and returns 0 for every
// operation.
int NoteWorkStarted(FileProc::detail::Operation operation, const QString &)
{
    using FileProc::detail::Operation;
    if (operation == Operation::CipherBuffers || operation == Operation::NewTempName)
        g_workStarted = true;
    return 0;
}

} // namespace

Decryption Decrypt(const QByteArray &messageFile, bool fromMemory)
{
    const Environment &env = Setup();
    Empty(env.scratch);
    const QDir scratch(env.scratch);
    const QString input = scratch.filePath(QStringLiteral("message.zip"));
    const QString chosen = scratch.filePath(QStringLiteral("chosen"));
    WriteOrDie(input, messageFile);
    scratch.mkdir(QStringLiteral("chosen"));
    // Taken after the input and the chosen folder exist, so both appear in the snapshot and are
    // expected afterwards.
    const QStringList before = Tree(env.scratch);

    TestWindow window;
    window.encryptSelected = false;
    window.key = kKey;
    window.files[0] = input;
    window.folderAnswers.enqueue(chosen);
    Decryption run;
    const int boxesBefore = g_boxes.shown;
    g_workStarted = false;
    // The hook is in place only for this one call and is cleared straight after it.
    FileProc::detail::SetFaultFunction(&NoteWorkStarted);
    run.outcome = fromMemory ? EncDecMsg2::DecryptMessageText(window, messageFile, &run.details)
                             : EncDecMsg2::DecryptMessage(window, &run.details);
    FileProc::detail::SetFaultFunction(nullptr);
    run.workStarted = g_workStarted;
    run.boxes = g_boxes.shown - boxesBefore;
    run.text = window.text;

    // Nothing left on the work root, whatever happened.
    const QStringList left = Tree(env.runtime);
    FUZZ_CHECK_MSG(left.isEmpty(), left.join(QLatin1Char(' ')));

    // Nothing but the one reported file was written, and only into the
    // chosen folder.
    QStringList after = Tree(env.scratch);
    if (!run.details.savedPath.isEmpty()) {
        const QFileInfo saved(run.details.savedPath);
        FUZZ_CHECK_MSG(saved.absolutePath() == QFileInfo(chosen).absoluteFilePath(),
                       run.details.savedPath);
        const QString name = saved.fileName();
        const QByteArray name8 = QFile::encodeName(name);
        FUZZ_CHECK_MSG(!name.isEmpty() && !name.startsWith(QLatin1Char('.'))
                           && !name.startsWith(QLatin1Char('-')) && name8.size() <= 255
                           && !name.contains(QLatin1Char('/')),
                       name);
        struct stat st {};
        FUZZ_CHECK(::lstat(QFile::encodeName(run.details.savedPath).constData(), &st) == 0);
        // Regular file, not a link, with no permission bits for group or others.
        FUZZ_CHECK(S_ISREG(st.st_mode) && (st.st_mode & 077) == 0);
        run.saved = testfiles::readFile(run.details.savedPath);
        // With the saved file taken out, the tree must match: before {chosen, message.zip}, after
        // {chosen, chosen/plan.txt, message.zip} gives back {chosen, message.zip}.
        after.removeOne(QStringLiteral("chosen/") + name);
    }
    FUZZ_CHECK_MSG(after == before, after.join(QLatin1Char(' ')));
    // Emptied again so the next run starts from a bare folder.
    Empty(env.scratch);
    return run;
}

} // namespace fuzzsupport

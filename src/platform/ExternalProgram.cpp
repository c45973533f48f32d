#include "platform/ExternalProgram.h"
#include "platform/ProcessHardening.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace platform {

namespace {

constexpr int PollMs = 20;

// The child's exit status once it has ended; false while it runs.
bool Ended(pid_t pid, int &status)
{
    pid_t r;
    do {
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // An error (the child is gone some other way) counts as an end.
    if (r < 0) {
        status = -1;
        return true;
    }
    return r == pid;
}

// A program left running is reaped when it ends, so it never lingers as a
// zombie; the waiting thread does not keep this program from ending.
void ReapLater(pid_t pid)
{
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

Launch StartProgram(const QString &program, const QStringList &arguments, int waitMs)
{
    if (program.isEmpty())
        return Launch::Missing;
    std::vector<QByteArray> bytes;
    bytes.reserve(static_cast<size_t>(arguments.size()) + 1);
    bytes.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return Launch::Failed;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return Launch::Failed;
    }
    // It reads nothing of ours and holds none of our output streams open, so
    // nothing that reads this program's output waits for the mail program.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Its own session, no blocked signals and every signal at its default:
    // what this program blocks or ignores is none of the other's business.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // Never the key, should one still be in the environment.
    std::vector<char *> environment = EnvironmentWithoutKey(environ);
    const int error =
        posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return (error == ENOENT || error == ENOTDIR) ? Launch::Missing : Launch::Failed;

    QElapsedTimer waited;
    waited.start();
    int status = 0;
    while (!Ended(pid, status)) {
        if (waited.elapsed() >= waitMs) {
            ReapLater(pid);
            return Launch::Started;
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, PollMs);
        QThread::msleep(PollMs);
    }
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? Launch::Started : Launch::Failed;
}

Launch OpenWithDesktop(const QString &path, int waitMs)
{
    if (path.isEmpty())
        return Launch::Failed;
    // A full path: never taken for an option, whatever the name.
    return StartProgram(QStringLiteral("xdg-open"), {QFileInfo(path).absoluteFilePath()}, waitMs);
}

MailHandOff XdgMail::compose(const MailDraft &draft)
{
    MailHandOff handOff;
    // A full path: never taken for an option, whatever the name. A path the
    // hand-off would mangle goes as a copy under a safe name.
    const QString attachment = m_attachments.pathFor(QFileInfo(draft.file).absoluteFilePath());
    if (attachment.isEmpty()) {
        handOff.launch = Launch::Failed;
        return handOff;
    }
    // The name the mail program shows is that of the file the path leads to.
    const QString resolved = QFileInfo(attachment).canonicalFilePath();
    handOff.attachedName = QFileInfo(resolved.isEmpty() ? attachment : resolved).fileName();
    // The texts are UTF-8 whatever the locale says.
    QStringList arguments{QStringLiteral("--utf8")};
    if (!draft.subject.isEmpty())
        arguments << QStringLiteral("--subject") << draft.subject;
    if (!draft.body.isEmpty())
        arguments << QStringLiteral("--body") << draft.body;
    arguments << QStringLiteral("--attach") << attachment;
    handOff.launch = StartProgram(QStringLiteral("xdg-email"), arguments);
    return handOff;
}

void XdgMail::removeHandedOverFiles()
{
    m_attachments.removeAll();
}

} // namespace platform

#pragma once
// Starting another program of the desktop (the mail program's helper) on its
// own: with an argument vector and never through a shell, so no character of
// an argument can change what runs; in a session of its own, so that it
// outlives this program; and with a bounded wait for its answer, so that a
// program that hangs never holds up the window.

#include "platform/MailAttachment.h"
#include "platform/Services.h"

#include <QString>
#include <QStringList>

namespace platform {

// How long StartProgram waits, at most, for the program to answer.
inline constexpr int ProgramAnswerWaitMs = 3000;

// Runs `program` (found on the PATH) with `arguments`, its standard input
// and output on /dev/null. Waits up to `waitMs` for it to end: an end with exit code 0 is
// Started, any other end Failed; a program still running when the wait is
// over is taken as Started (a mail program that opens its window keeps its
// helper running) and is left to run. Missing when no such program exists.
// Window events other than the user's input are handled while waiting, so
// the window keeps painting.
[[nodiscard]] Launch StartProgram(const QString &program, const QStringList &arguments,
                                  int waitMs = ProgramAnswerWaitMs);

// Opens a local folder or file with the desktop's program for it through
// "xdg-open PATH" (Debian package xdg-utils), the path made absolute, and
// waits for the answer as StartProgram does. Failed when xdg-open reports
// that nothing could open it (no file manager, say): Qt's own opening
// starts xdg-open and reports success before that answer comes.
[[nodiscard]] Launch OpenWithDesktop(const QString &path, int waitMs = ProgramAnswerWaitMs);

// The user's mail program through the desktop's
// "xdg-email --utf8 [--subject S] [--body B] --attach FILE" (Debian package
// xdg-utils), the file given by its full path. A file whose path the
// hand-off would mangle is attached as a copy with a safe name, in a
// private folder removed with this object (at the end of the program) or by
// removeHandedOverFiles().
class XdgMail final : public MailService {
public:
    MailHandOff compose(const MailDraft &draft) override;
    void removeHandedOverFiles() override;

    // The private folder of the copies; empty while there is none.
    QString attachmentFolder() const { return m_attachments.folder(); }

private:
    MailAttachmentFolder m_attachments;
};

} // namespace platform

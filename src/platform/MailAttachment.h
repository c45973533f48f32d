#pragma once
// File names that survive the hand-off to the mail program. The desktop's
// "xdg-email" gets the attachment as one argument, but passes it on to some
// mail programs inside a quoted, comma-separated argument that it builds
// without escaping, after the shell has split and expanded it: a quote or a
// comma in the path breaks that argument (a crafted name can add
// recipients), a backslash or a wildcard is taken as syntax, and runs of
// white space or characters outside printable ones are lost or changed.
// Such a file is handed over as a hard link or copy with a safe name in a
// private folder of ours, which goes when the program ends.

#include <QString>

#include <memory>

class QTemporaryDir;

namespace platform {

// Whether the mail hand-off passes this full path on unchanged.
[[nodiscard]] bool PathSurvivesMailHandOff(const QString &path);

// The name with every character that the hand-off mangles replaced by "_".
[[nodiscard]] QString SafeNameForMailHandOff(const QString &name);

// A private folder (mode 0700) for the files handed over under safe names,
// made at the first need and removed with everything in it when the object
// goes (at the end of the program) or on removeAll().
class MailAttachmentFolder {
public:
    MailAttachmentFolder();
    ~MailAttachmentFolder();
    MailAttachmentFolder(const MailAttachmentFolder &) = delete;
    MailAttachmentFolder &operator=(const MailAttachmentFolder &) = delete;

    // The path to hand over for `file` (a full path): the file itself when
    // its path survives the hand-off; else a hard link to it (where the file
    // systems allow) or a copy of it, under its safe name, in a subfolder of
    // its own, so that two hand-offs never meet. Empty when neither could be
    // made.
    [[nodiscard]] QString pathFor(const QString &file);

    // The folder while it exists; empty before the first copy and after
    // removeAll().
    QString folder() const;

    void removeAll();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    int m_handOffs = 0;
};

} // namespace platform

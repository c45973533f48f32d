#pragma once
// The window system's services, each behind a small interface so that the
// program's logic can be driven by tests. Application code reaches these
// services only through platform::services(); tests install scripted fakes
// (tests/support/FakeServices.h).
//
// This header and its defaults need Qt Core alone, so a program without a
// display (the command-line tool) links no widget or GUI library. The window
// program installs the Qt Widgets implementations (platform/QtServices.h) at
// start.

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
inline constexpr int FirstActionValue = 16;
enum class Button { Ok, Cancel, Yes, No };

// A box may offer, beside OK, buttons of the caller's own: its actions. The
// answer for the action at `index` (counted from 0) of the list given.
constexpr Button ActionButton(int index)
{
    return static_cast<Button>(FirstActionValue + index);
}
// The index of the action an answer names; -1 for the standard buttons.
constexpr int ActionIndex(Button button)
{
    return static_cast<int>(button) >= FirstActionValue
        ? static_cast<int>(button) - FirstActionValue
        : -1;
}

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Shows a modal box and returns the button pressed. Closing the box from
    // its frame counts as Cancel (or No where there is no Cancel, or Ok for a
    // single-button box).
    virtual Button show(QWidget *owner, const QString &title, const QString &text,
                        Buttons buttons, Icon icon, Button defaultButton) = 0;
    // Shows a modal box with OK, its default button, and beside it one button
    // for each of `actions`, captioned with them. Returns Button::Ok (also
    // when the box is closed from its frame) or ActionButton(i) for the
    // action pressed. A service without buttons of its own offers OK alone.
    virtual Button showWithActions(QWidget *owner, const QString &title, const QString &text,
                                   Icon icon, const QStringList &actions)
    {
        Q_UNUSED(actions);
        return show(owner, title, text, Buttons::Ok, icon, Button::Ok);
    }
};

struct FileDialogRequest {
    bool save = false;          // save dialog instead of open dialog
    QString title;
    QString filter;             // Qt filter string, e.g. "Text (*.txt);;All files (*)"
    QString initialName;        // file name or full path shown at start
    QString initialFolder;
    bool confirmOverwrite = false; // ask before replacing (save dialog only)
    // Added, after a dot, to a name typed without an extension (save dialog
    // only), e.g. "zip"; empty adds nothing.
    QString defaultSuffix;
};

struct FileDialogResult {
    QString fileName;           // full path; empty when cancelled or on error
    QString error;              // non-empty when the dialog itself failed
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual FileDialogResult run(QWidget *owner, const FileDialogRequest &request) = 0;
};

class FolderBrowserService {
public:
    virtual ~FolderBrowserService() = default;
    // Full path of the chosen folder, or empty when the user cancels.
    virtual QString browse(QWidget *owner, const QString &prompt, const QString &startFolder) = 0;
};

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    // Reads the clipboard's text. Returns false and sets error when the
    // clipboard cannot be read; an empty clipboard is a success with empty text.
    virtual bool text(QString &out, QString &error) = 0;
    virtual void setText(const QString &text) = 0;
    // Empties the clipboard and, where the window system has one, the
    // selection (the X11 primary selection) as well.
    virtual void clear() = 0;
};

class ShellService {
public:
    virtual ~ShellService() = default;
    // Opens a web address or a file with its associated program. Result codes:
    // above 32 success; 2 file not found; 8 out of memory; 31 no associated program.
    virtual int open(const QString &target) = 0;
};

// How a request to another program went.
enum class Launch {
    Started,  // the program took the request (or was still at it when the wait ended)
    Missing,  // there is no program to ask
    Failed,   // the program answered with a failure, or could not be started
};

// A new mail for the user's mail program: a file attached, and a subject
// and body that the user sees there and may change (empty: none given).
struct MailDraft {
    QString file;     // full path
    QString subject;
    QString body;
};

// How handing a draft to the mail program went, and the file name the
// correspondent will see: the file's own name, or the safe name of the copy
// handed over in its place (see XdgMail).
struct MailHandOff {
    Launch launch = Launch::Missing;
    QString attachedName;
};

class MailService {
public:
    virtual ~MailService() = default;
    // Opens the user's mail program with a new message made from `draft`.
    // Returns without waiting for the user.
    virtual MailHandOff compose(const MailDraft &draft) = 0;
    // Removes what the hand-offs left for the mail program to read; called
    // when the program ends. A service that leaves nothing has nothing to do.
    virtual void removeHandedOverFiles() {}
};

class FileManagerService {
public:
    virtual ~FileManagerService() = default;
    // Shows `file` (a full path) selected in the user's file manager, or at
    // least the folder that holds it; false when neither could be shown.
    virtual bool showFile(const QString &file) = 0;
};

class SleepService {
public:
    virtual ~SleepService() = default;
    virtual void sleep(int milliseconds) = 0;
};

struct Services {
    MessageBoxService *messageBox = nullptr;
    FileDialogService *fileDialog = nullptr;
    FolderBrowserService *folderBrowser = nullptr;
    ClipboardService *clipboard = nullptr;
    ShellService *shell = nullptr;
    SleepService *sleep = nullptr;
    MailService *mail = nullptr;
    FileManagerService *fileManager = nullptr;
};

// The services in force. Until a program installs others, these are the
// defaults, which need no display:
//   message box    writes its title and text to standard error and answers
//                  with its default button (or, when that button is not
//                  offered, as closing the box would);
//   file dialog    cancelled (empty name, no error);
//   folder browser cancelled (empty);
//   clipboard      held in memory by this process;
//   shell open     31, no associated program;
//   sleep          really sleeps, or, on the application's thread while a
//                  WaitsTurnEvents exists (platform/EventTurningWait.h),
//                  waits with the event loop turning;
//   mail program   missing;
//   file manager   shows nothing (false).
Services &services();

// Replaces the services in force; a service left null falls back to the
// default. Returns the previous set.
Services install(const Services &replacement);

// Makes `defaults` the defaults (a null entry keeps the display-free default)
// and puts them in force. The window program calls this once at start with
// its Qt implementations; after that install() falls back to them.
void installDefaults(const Services &defaults);

// Captions of the message-box buttons in the current language. The program
// sets them whenever the language changes; empty captions keep the toolkit's own.
struct ButtonCaptions {
    QString ok, cancel, yes, no;
};
void setButtonCaptions(const ButtonCaptions &captions);
const ButtonCaptions &buttonCaptions();

// Shorthands used throughout the program.
Button messageBox(QWidget *owner, const QString &title, const QString &text,
                  Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                  Button defaultButton = Button::Ok);
Button messageBoxWithActions(QWidget *owner, const QString &title, const QString &text,
                             Icon icon, const QStringList &actions);
void sleepMs(int milliseconds);

} // namespace platform

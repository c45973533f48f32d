/*
 * Keeps the process-wide service set and the defaults that work without a display. Three
 * function-local statics are layered: displayFree holds fixed instances, defaults starts as a copy
 * of them and is replaced by installDefaults, and current starts as a copy of defaults and is
 * replaced by install. withFallback fills every null entry from the layer below, so the set in
 * force holds no null entry. The shorthands at the end dispatch through the set in force, and
 * button captions are kept in a store of their own.
 */
#include "platform/Services.h"
#include "platform/EventTurningWait.h"

#include <QThread>

#include <cstdio>

namespace platform {

namespace {

// The answer of a box closed from its frame: Cancel where offered, else No,
// else Ok.
Button closingAnswer(Buttons buttons)
{
    // Buttons::Ok, and any value outside the enum, reaches the final return and answers Ok.
    switch (buttons) {
    case Buttons::OkCancel:
    case Buttons::YesNoCancel: return Button::Cancel;
    case Buttons::YesNo: return Button::No;
    case Buttons::Ok: break;
    }
    return Button::Ok;
}

// Example: defaultButton Yes with OkCancel is not offered, so show answers
// closingAnswer(OkCancel), which is Cancel.
bool offers(Buttons buttons, Button button)
{
    switch (buttons) {
    case Buttons::Ok: return button == Button::Ok;
    case Buttons::OkCancel: return button == Button::Ok || button == Button::Cancel;
    case Buttons::YesNo: return button == Button::Yes || button == Button::No;
    case Buttons::YesNoCancel: return button != Button::Ok;
    }
    return false;
}

// Nobody can answer: the box is reported on standard error and answered the
// way pressing Enter would, so a run without a display neither blocks nor
// takes a choice that the box does not offer.
class StandardErrorMessageBox final : public MessageBoxService {
public:
    Button show(QWidget *, const QString &title, const QString &text, Buttons buttons, Icon,
                Button defaultButton) override
    {
        // The title line is written only when non-empty; the text always ends with a newline, and
        // the flush makes the report appear before any later output.
        QByteArray report;
        if (!title.isEmpty())
            report += title.toUtf8() + '\n';
        report += text.toUtf8() + '\n';
        std::fwrite(report.constData(), 1, static_cast<size_t>(report.size()), stderr);
        std::fflush(stderr);
        return offers(buttons, defaultButton) ? defaultButton : closingAnswer(buttons);
    }
};

class CancelledFileDialog final : public FileDialogService {
public:
    FileDialogResult run(QWidget *, const FileDialogRequest &) override { return {}; }
};

class CancelledFolderBrowser final : public FolderBrowserService {
public:
    QString browse(QWidget *, const QString &, const QString &) override { return {}; }
};

// Text lives only in this process; reading never fails and leaves the error untouched.
class MemoryClipboard final : public ClipboardService {
public:
    bool text(QString &out, QString &) override
    {
        out = m_text;
        return true;
    }
    void setText(const QString &text) override { m_text = text; }
    void clear() override { m_text.clear(); }

private:
    QString m_text;
};

class NoShell final : public ShellService {
public:
    // 31 is the ShellService code for no associated program.
    int open(const QString &) override { return 31; }
};

class NoMail final : public MailService {
public:
    // A default MailHandOff: launch Missing and no attached name.
    MailHandOff compose(const MailDraft &) override { return {}; }
};

class NoFileManager final : public FileManagerService {
public:
    bool showFile(const QString &) override { return false; }
};

class ThreadSleep final : public SleepService {
public:
    void sleep(int milliseconds) override
    {
        // Zero or negative waits return at once without yielding.
        if (milliseconds <= 0)
            return;
        // During a run of the window the wait lets the window's events run.
        if (WaitsTurnEventsHere())
            WaitTurningEvents(milliseconds);
        else
            QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
};

struct DisplayFreeServices {
    StandardErrorMessageBox messageBox;
    CancelledFileDialog fileDialog;
    CancelledFolderBrowser folderBrowser;
    MemoryClipboard clipboard;
    NoShell shell;
    ThreadSleep sleep;
    NoMail mail;
    NoFileManager fileManager;

    Services all()
    {
        // The order must match the fields of Services (messageBox, fileDialog, folderBrowser,
        // clipboard, shell, sleep, mail, fileManager), since this fills them by position.
        return {&messageBox, &fileDialog, &folderBrowser, &clipboard, &shell, &sleep, &mail,
                &fileManager};
    }
};

Services withFallback(const Services &chosen, const Services &fallback)
{
    Services result = fallback;
    if (chosen.messageBox) result.messageBox = chosen.messageBox;
    if (chosen.fileDialog) result.fileDialog = chosen.fileDialog;
    if (chosen.folderBrowser) result.folderBrowser = chosen.folderBrowser;
    if (chosen.clipboard) result.clipboard = chosen.clipboard;
    if (chosen.shell) result.shell = chosen.shell;
    if (chosen.sleep) result.sleep = chosen.sleep;
    if (chosen.mail) result.mail = chosen.mail;
    if (chosen.fileManager) result.fileManager = chosen.fileManager;
    return result;
}

Services displayFree()
{
    // Static so the pointers in every copied Services stay valid until the program ends.
    static DisplayFreeServices services;
    return services.all();
}

// What install() falls back to for a service it is not given.
Services &defaults()
{
    static Services d = displayFree();
    return d;
}

Services &current()
{
    // Copies defaults on the first call; installDefaults overwrites this copy anyway, so the order
    // of first use does not matter.
    static Services s = defaults();
    return s;
}

ButtonCaptions &captionStore()
{
    static ButtonCaptions captions;
    return captions;
}

} // namespace

Services &services()
{
    return current();
}

// Returns the previous set so that install(previous) restores it exactly; nulls in the replacement
// fall back to the current defaults, the Qt ones once installDefaults has run.
Services install(const Services &replacement)
{
    Services previous = current();
    current() = withFallback(replacement, defaults());
    return previous;
}

void installDefaults(const Services &chosen)
{
    // Nulls fall back to the display-free set, not to earlier defaults; putting the new defaults
    // in force drops anything an earlier install() set.
    defaults() = withFallback(chosen, displayFree());
    current() = defaults();
}

void setButtonCaptions(const ButtonCaptions &captions)
{
    captionStore() = captions;
}

const ButtonCaptions &buttonCaptions()
{
    return captionStore();
}

Button messageBox(QWidget *owner, const QString &title, const QString &text, Buttons buttons,
                  Icon icon, Button defaultButton)
{
    return services().messageBox->show(owner, title, text, buttons, icon, defaultButton);
}

Button messageBoxWithActions(QWidget *owner, const QString &title, const QString &text,
                             Icon icon, const QStringList &actions)
{
    return services().messageBox->showWithActions(owner, title, text, icon, actions);
}

void sleepMs(int milliseconds)
{
    services().sleep->sleep(milliseconds);
}

} // namespace platform

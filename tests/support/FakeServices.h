#pragma once
// Scripted stand-ins for the window system's services. A test queues the
// answers first, runs the code, then reads back what was shown. A message box
// that finds no queued answer fails the test. Construct a FakeServices in a
// test (or a fixture); it installs itself and restores the previous services
// when destroyed.

#include "platform/Services.h"

#include <QFileInfo>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

namespace fakes {

struct ShownBox {
    QString title;
    QString text;
    platform::Buttons buttons;
    platform::Icon icon;
    platform::Button defaultButton;
    // Captions of the buttons offered beside OK (showWithActions).
    QStringList actions = {};
};

class FakeMessageBox final : public platform::MessageBoxService {
public:
    QList<ShownBox> shown;
    QQueue<platform::Button> answers;
    bool unexpected = false; // a box was shown with no queued answer

    platform::Button show(QWidget *owner, const QString &title, const QString &text,
                          platform::Buttons buttons, platform::Icon icon,
                          platform::Button defaultButton) override;
    // Answered from the same queue: Button::Ok or platform::ActionButton(i);
    // an answer the box does not offer fails the test.
    platform::Button showWithActions(QWidget *owner, const QString &title, const QString &text,
                                     platform::Icon icon, const QStringList &actions) override;
};

class FakeFileDialog final : public platform::FileDialogService {
public:
    QList<platform::FileDialogRequest> requests;
    QQueue<platform::FileDialogResult> answers; // an empty queue answers "cancelled"

    platform::FileDialogResult run(QWidget *owner,
                                   const platform::FileDialogRequest &request) override;
};

class FakeFolderBrowser final : public platform::FolderBrowserService {
public:
    QStringList prompts;
    QQueue<QString> answers; // an empty queue answers "cancelled"

    QString browse(QWidget *owner, const QString &prompt, const QString &startFolder) override;
};

class FakeClipboard final : public platform::ClipboardService {
public:
    QString content;
    bool failRead = false;
    QString failure = QStringLiteral("Clipboard is busy.");

    bool text(QString &out, QString &error) override;
    void setText(const QString &text) override { content = text; }
    void clear() override { content.clear(); }
};

class FakeShell final : public platform::ShellService {
public:
    QStringList targets;
    int result = 42;

    int open(const QString &target) override
    {
        targets << target;
        return result;
    }
};

class FakeSleep final : public platform::SleepService {
public:
    QList<int> calls;
    // Called during each wait, with its length; what a person does meanwhile.
    std::function<void(int)> during;

    void sleep(int milliseconds) override
    {
        calls << milliseconds;
        if (during)
            during(milliseconds);
    }
};

class FakeMail final : public platform::MailService {
public:
    QStringList files;                 // every file handed over, one entry each
    QList<platform::MailDraft> drafts; // every draft, whole
    platform::Launch result = platform::Launch::Started;

    platform::MailHandOff compose(const platform::MailDraft &draft) override
    {
        files << draft.file;
        drafts << draft;
        return {result, QFileInfo(draft.file).fileName()};
    }
};

class FakeFileManager final : public platform::FileManagerService {
public:
    QStringList files; // every file asked to be shown
    bool result = true;

    bool showFile(const QString &file) override
    {
        files << file;
        return result;
    }
};

class FakeServices {
public:
    FakeMessageBox messageBox;
    FakeFileDialog fileDialog;
    FakeFolderBrowser folderBrowser;
    FakeClipboard clipboard;
    FakeShell shell;
    FakeSleep sleep;
    FakeMail mail;
    FakeFileManager fileManager;

    FakeServices();
    ~FakeServices();
    FakeServices(const FakeServices &) = delete;
    FakeServices &operator=(const FakeServices &) = delete;

private:
    platform::Services previous;
};

} // namespace fakes

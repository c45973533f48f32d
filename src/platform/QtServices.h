#pragma once
// Qt implementations of the window system's services.

#include "Services.h"

namespace platform {

class QtMessageBox final : public MessageBoxService {
public:
    Button show(QWidget *owner, const QString &title, const QString &text, Buttons buttons,
                Icon icon, Button defaultButton) override;
};

class QtFileDialog final : public FileDialogService {
public:
    FileDialogResult run(QWidget *owner, const FileDialogRequest &request) override;
};

class QtFolderBrowser final : public FolderBrowserService {
public:
    QString browse(QWidget *owner, const QString &prompt, const QString &startFolder) override;
};

class QtClipboard final : public ClipboardService {
public:
    bool text(QString &out, QString &error) override;
    void setText(const QString &text) override;
    void clear() override;
};

class QtShell final : public ShellService {
public:
    int open(const QString &target) override;
};

class ThreadSleep final : public SleepService {
public:
    void sleep(int milliseconds) override;
};

} // namespace platform

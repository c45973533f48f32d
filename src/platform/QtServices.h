#pragma once
// Qt Widgets implementations of the window system's services. Only the window
// program links these (target sealpost_platform_qt); everything else sees the
// interfaces of platform/Services.h alone.

#include "ExternalProgram.h"
#include "Services.h"

namespace platform {

class QtMessageBox final : public MessageBoxService {
public:
    Button show(QWidget *owner, const QString &title, const QString &text, Buttons buttons,
                Icon icon, Button defaultButton) override;
    Button showWithActions(QWidget *owner, const QString &title, const QString &text, Icon icon,
                           const QStringList &actions) override;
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

// The file manager's ShowItems over D-Bus (org.freedesktop.FileManager1);
// where no file manager answers, the folder opened by the desktop
// (OpenWithDesktop); false when that fails too.
class QtFileManager final : public FileManagerService {
public:
    bool showFile(const QString &file) override;
};

// Makes the Qt implementations above the services in force and the defaults
// that install() falls back to. Sleeping stays the default sleep (a real
// sleep, or a wait that turns the event loop during a run). Call it
// once at start, after the QApplication is made and before anything shows a box.
void InstallQtServices();

} // namespace platform

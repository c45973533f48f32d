#pragma once
// The command-line tool's stand-in for the main window: it holds what the
// engine reads (message, file names, key) and keeps what it writes. The
// folder for a received appended file is the one named with --save-dir; with
// none, the appended file is not saved.

#include "engine/MessageWindow.h"

#include <QString>

#include <functional>

namespace cli {

class CliWindow final : public EncDecMsg2::MessageWindow {
public:
    QString text;
    QString files[2];
    QString key;
    QString saveDir;   // absolute folder from --save-dir; empty: do not save
    bool encryptMode = true;
    // Shows a decrypted message the moment the engine puts it into the
    // message box, as the window does, before the appended file is saved.
    std::function<void(const QString &)> showDecryptedText;

    QString messageText() const override { return text; }
    void setMessageText(const QString &t) override;
    QString fileText(int index) const override { return files[index & 1]; }
    void setFileText(int index, const QString &t) override { files[index & 1] = t; }
    void setFileEnabled(int, bool) override {}
    QString quickKey() const override { return key; }
    void showWorkingStatus(const QString &) override {}
    void clearStatus() override {}
    QString encryptButtonCaption() const override;
    QString decryptButtonCaption() const override;
    QString encryptOptionCaption() const override;
    bool encryptOptionSelected() const override { return encryptMode; }
    void ClearRM() override;
    void setRandomnessButtonEnabled(bool) override {}
    void setLowerRowVisible(bool) override {}
    void setSecondFileButtonEnabled(bool) override {}
    void setSecondFileButtonVisible(bool) override {}
    void setAppendedFileLabel(const QString &, bool) override {}
    void cmdSpecifyFile_Click(int index) override;
    QString folderForAppendedFile() const override { return m_folder; }

private:
    QString m_folder;
};

} // namespace cli

#pragma once
// A main window for engine tests: it keeps what the engine writes and lets a
// test script the file commands.

#include "engine/MessageWindow.h"
#include "engine/RandomnessReport.h"
#include "platform/EventTurningWait.h"

#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

// Keeps what the engine hands to the randomness report.
class RecordingView final : public EncDecMsg2::RandomnessView {
public:
    QString title;
    QString sizeText[2];
    QString randomnessText[2];
    QByteArray plotted[2];
    bool plottedAny[2] = {false, false};

    void setWindowTitle(const QString &t) override { title = t; }
    void setColumnTitle(int, const QString &) override {}
    void setSizeText(int index, const QString &t) override { sizeText[index & 1] = t; }
    void setRandomnessText(int index, const QString &t) override { randomnessText[index & 1] = t; }
    void PlotRandomness(int index, const QByteArray &bytes) override
    {
        plotted[index & 1] = bytes;
        plottedAny[index & 1] = true;
    }
};

class TestWindow final : public EncDecMsg2::MessageWindow {
public:
    RecordingView *view = nullptr; // the randomness report, when a test wants one
    QString text;
    QString files[2];
    bool fileEnabled[2] = {true, true};
    QString key;
    QString status;
    int statusShown = 0;
    QStringList statuses; // every status shown, in order
    // Slow calls run on a worker thread, as in the main window; how many ran.
    int slowCalls = 0;
    // The user quits while slow call number stopAtSlowCall runs (0: never);
    // stop says whether the run has been asked to stop.
    int stopAtSlowCall = 0;
    bool stop = false;
    bool encryptSelected = true;
    bool randomnessButton = true;
    int clearRMCalls = 0;
    bool lowerRowVisible = false;
    bool secondButtonEnabled = true;
    bool secondButtonVisible = true;
    QString labelCaption;
    bool labelVisible = false;
    QString folderForFile;
    QList<int> specifyFileCalls;
    // Folders handed out by cmdSpecifyFile_Click(1), in order; an empty
    // entry (or an empty queue) is a cancelled browse.
    QQueue<QString> folderAnswers;
    // What cmdSpecifyFile_Click(0) puts into the upper field.
    QString fileToAppend;

    QString messageText() const override { return text; }
    void setMessageText(const QString &t) override { text = t; }
    QString fileText(int index) const override { return files[index]; }
    void setFileText(int index, const QString &t) override { files[index] = t; }
    void setFileEnabled(int index, bool enabled) override { fileEnabled[index] = enabled; }
    QString quickKey() const override { return key; }
    void showWorkingStatus(const QString &t) override
    {
        status = t;
        statuses << t;
        ++statusShown;
    }
    void runSlowCall(const std::function<void()> &call) override
    {
        platform::RunOffThread(call);
        if (++slowCalls == stopAtSlowCall)
            stop = true;
    }
    bool stopRequested() const override { return stop; }
    void clearStatus() override { status.clear(); }
    QString encryptButtonCaption() const override { return QStringLiteral("Encrypt-Title"); }
    QString decryptButtonCaption() const override { return QStringLiteral("Decrypt-Title"); }
    QString encryptOptionCaption() const override { return QStringLiteral("Encrypt-Option"); }
    bool encryptOptionSelected() const override { return encryptSelected; }
    void ClearRM() override
    {
        ++clearRMCalls;
        EncDecMsg2::dblRandomnessMeasure[0] = EncDecMsg2::dblRandomnessMeasure[1] = -1;
    }
    void setRandomnessButtonEnabled(bool enabled) override { randomnessButton = enabled; }
    void setLowerRowVisible(bool visible) override { lowerRowVisible = visible; }
    void setSecondFileButtonEnabled(bool enabled) override { secondButtonEnabled = enabled; }
    void setSecondFileButtonVisible(bool visible) override { secondButtonVisible = visible; }
    void setAppendedFileLabel(const QString &caption, bool visible) override
    {
        labelCaption = caption;
        labelVisible = visible;
    }
    void cmdSpecifyFile_Click(int index) override
    {
        specifyFileCalls << index;
        if (index == 0) {
            files[0] = fileToAppend;
            return;
        }
        folderForFile = folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
        if (!folderForFile.isEmpty())
            files[1] = folderForFile;
    }
    QString folderForAppendedFile() const override { return folderForFile; }
    EncDecMsg2::RandomnessView *randomnessView() override { return view; }
};

#pragma once
// What the main-window tests share: private settings, work and file folders
// for each test, the scripted platform services, a started window, and the
// key dialog answered the way a person would answer it.

#include "app/frmMain.h"
#include "engine/MessageFile.h"
#include "keys/frmKeyboardWithDisplay.h"
#include "libs/fileaux/fileaux.h"
#include "support/FakeServices.h"
#include "support/TestFiles.h"
#include "text/Language.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <unistd.h>

class MainWindowFixture {
public:
    std::unique_ptr<QTemporaryDir> config;
    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<fakes::FakeServices> services;

    // Fresh folders and services; call from the test's init().
    bool setUp()
    {
        config = std::make_unique<QTemporaryDir>();
        runtime = std::make_unique<QTemporaryDir>();
        files = std::make_unique<QTemporaryDir>();
        if (!config->isValid() || !runtime->isValid() || !files->isValid())
            return false;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        // The old fakes go first: each restores, when it goes, the services
        // it found installed.
        services.reset();
        services = std::make_unique<fakes::FakeServices>();
        return true;
    }

    // Call from the test's cleanup(): no box went unanswered and no work
    // folder is left behind.
    bool tearDown()
    {
        const bool clean = !services->messageBox.unexpected && workFoldersLeft().isEmpty();
        services.reset();
        files.reset();
        return clean;
    }

    QStringList workFoldersLeft() const
    {
        return QDir(runtime->path()).entryList({QStringLiteral("temp_slp*")},
                                               QDir::AllEntries | QDir::Hidden);
    }

    QString filePath(const QString &name) const { return files->filePath(name); }

    // Loads the program texts with the given online help address and web
    // site in place of the shipped ones (empty: "~", none). The next start
    // reads the shipped texts again.
    bool useAddresses(const QString &help, const QString &site) const
    {
        const QString shipped = Language::ProgramFilePath(
            Language::ProgramFolderFor(QStringLiteral("slp.dat")), QStringLiteral("slp.dat"));
        QString texts = QString::fromUtf8(testfiles::readFile(shipped));
        const auto line = [](int number, const QString &address) {
            const QString value = address.isEmpty() ? QStringLiteral("~") : address;
            return QString::number(number) + QLatin1Char('|') + value + QLatin1Char('|') + value;
        };
        texts.replace(QRegularExpression(QStringLiteral("(?m)^350\\|.*$")), line(350, help));
        texts.replace(QRegularExpression(QStringLiteral("(?m)^351\\|.*$")), line(351, site));
        const QString copy = filePath(QStringLiteral("slp.dat"));
        return testfiles::writeFile(copy, texts.toUtf8())
            && lt(QFile::encodeName(copy).constData(), 0) >= 1
            && Language::ProgramText(350) == help && Language::ProgramText(351) == site;
    }

    // sealpost-cli as a whole process, with the key in its environment.
    QProcess::ExitStatus runCli(const QStringList &args, const QByteArray &input,
                                const QString &key, int &code, QByteArray &out)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SEALPOST_KEY"), key);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config->path());
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sealpost-cli"),
                      args);
        process.waitForStarted();
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(120000);
        code = process.exitCode();
        out = process.readAllStandardOutput();
        return process.exitStatus();
    }

    // A started main window, shown, switched to `language` (-1: kept in
    // the language start-up chose); null when start-up failed.
    std::unique_ptr<frmMain> start(int language = 0)
    {
        auto window = std::make_unique<frmMain>();
        if (!window->Form_Load())
            return nullptr;
        if (language >= 0 && language != Language::intLanguage)
            window->cboLanguage->setCurrentIndex(language);
        window->activateWindow();
        return window;
    }

    // The start of a message file as encryption writes it: the decoy
    // header, then the cipher's header, which begins with its magic. The
    // received row looks no further; a decryption finds it damaged.
    static QByteArray messageFileStart()
    {
        return EncDecMsg2::MakeDecoyHeader(200) + QByteArray("SLPCIPH\x1a", 8)
            + testfiles::randomBytes(192, 7);
    }

    // Types text into a widget key by key, letters beyond ASCII included.
    static void typeText(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClicks(widget, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }

    // Opens the key dialog with `open` and, once it shows, types `typed`
    // into its key field (and, for a key to encrypt with, into the second
    // field as well) and presses Yes (accept) or `answer` otherwise.
    // Returns after the dialog has closed.
    enum class Answer { Yes, No, Cancel, CloseBox, Escape };
    static void answerKeyDialog(frmMain &w, const QString &typed, Answer answer,
                                const std::function<void()> &open)
    {
        frmKeyboardWithDisplay *dialog = w.KeyDialog();
        QTimer::singleShot(0, dialog, [dialog, typed, answer] {
            typeText(dialog->txbKey, typed);
            if (dialog->blnConfirmKey)
                typeText(dialog->txbKeyAgain, typed);
            switch (answer) {
            case Answer::Yes: QTest::mouseClick(dialog->cmdYes, Qt::LeftButton); break;
            case Answer::No: QTest::mouseClick(dialog->cmdNo, Qt::LeftButton); break;
            case Answer::Cancel: QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton); break;
            case Answer::CloseBox: dialog->close(); break;
            case Answer::Escape: QTest::keyClick(dialog->txbKey, Qt::Key_Escape); break;
            }
            // A dialog left open would block the test for ever.
            if (dialog->isVisible())
                dialog->hide();
        });
        open();
        // Closing a modal dialog posts the events that unblock the main
        // window; a person's next click always comes after them.
        QCoreApplication::processEvents();
    }

    // Enters a key through the key button, as a person types it.
    static void enterKey(frmMain &w, const QString &typed, Answer answer = Answer::Yes)
    {
        answerKeyDialog(w, typed, answer, [&w] { QTest::mouseClick(w.cmdQuickKey, Qt::LeftButton); });
    }
};

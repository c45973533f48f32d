/*
 * Qt Widgets versions of the message box, file and folder dialogs, clipboard, opening of addresses
 * and files, and showing a file in the file manager. The toQt helpers turn the program's enums
 * into QMessageBox values, and both box methods apply the captions from setButtonCaptions each
 * time a box is shown. InstallQtServices keeps one static instance of each class and passes them
 * to installDefaults, so they live until the program ends and become both the services in force
 * and the ones install() falls back to.
 */
#include "QtServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace platform {

namespace {

// A value outside the four standard buttons, such as ActionButton(0) with value 16, reaches the
// final return and gives NoButton.
QMessageBox::StandardButton toQt(Button b)
{
    switch (b) {
    case Button::Ok: return QMessageBox::Ok;
    case Button::Cancel: return QMessageBox::Cancel;
    case Button::Yes: return QMessageBox::Yes;
    case Button::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::StandardButtons toQt(Buttons b)
{
    switch (b) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Exclamation has no Qt name of its own and is shown as Warning.
QMessageBox::Icon toQt(Icon i)
{
    switch (i) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Button QtMessageBox::show(QWidget *owner, const QString &title, const QString &text,
                          Buttons buttons, Icon icon, Button defaultButton)
{
    // The owner makes the box modal over that window; a null owner leaves it without a parent.
    QMessageBox box(toQt(icon), title, text, toQt(buttons), owner);
    box.setDefaultButton(toQt(defaultButton));
    const ButtonCaptions &captions = buttonCaptions();
    const std::pair<QMessageBox::StandardButton, QString> named[] = {
        {QMessageBox::Ok, captions.ok}, {QMessageBox::Cancel, captions.cancel},
        {QMessageBox::Yes, captions.yes}, {QMessageBox::No, captions.no}};
    // box.button returns null for a button the set does not hold, so a caption is applied only to
    // buttons present, and an empty caption keeps Qt's text.
    for (const auto &[which, caption] : named) {
        if (QAbstractButton *button = box.button(which); button && !caption.isEmpty())
            button->setText(caption);
    }
    // Closing from the frame: Cancel where offered, else No, else Ok.
    if (buttons == Buttons::OkCancel || buttons == Buttons::YesNoCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons == Buttons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    else
        box.setEscapeButton(QMessageBox::Ok);
    // Any result other than Ok, Yes or No, including an escape that selects Cancel, becomes
    // Button::Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok: return Button::Ok;
    case QMessageBox::Yes: return Button::Yes;
    case QMessageBox::No: return Button::No;
    default: return Button::Cancel;
    }
}

Button QtMessageBox::showWithActions(QWidget *owner, const QString &title, const QString &text,
                                    Icon icon, const QStringList &actions)
{
    // The box starts with OK alone; each action is added with ActionRole, and the list `offered`
    // keeps their order so a pressed button can be turned back into its index.
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, owner);
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    if (!buttonCaptions().ok.isEmpty())
        ok->setText(buttonCaptions().ok);
    QList<QAbstractButton *> offered;
    for (const QString &caption : actions)
        offered << box.addButton(caption, QMessageBox::ActionRole);
    // OK stays the default, and closing the box from its frame is OK too.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(ok);
    box.exec();
    // OK, or closing from the frame, is not in `offered` and gives -1, hence Button::Ok. With
    // actions {"Save", "Open"}, pressing "Open" gives index 1 and ActionButton(1), value 17.
    const qsizetype pressed = offered.indexOf(box.clickedButton());
    return pressed >= 0 ? ActionButton(static_cast<int>(pressed)) : Button::Ok;
}

FileDialogResult QtFileDialog::run(QWidget *owner, const FileDialogRequest &request)
{
    QString start = request.initialName;
    // Only a relative name is joined to the folder: folder "/home/u/out" and name "a.zip" give
    // "/home/u/out/a.zip", while an absolute name is kept as it is. The error field is never set
    // here.
    if (!request.initialFolder.isEmpty() && QFileInfo(start).isRelative())
        start = request.initialFolder + QLatin1Char('/') + start;
    FileDialogResult result;
    if (request.save) {
        // A dialog of our own, since only it adds the default extension.
        QFileDialog dialog(owner, request.title, start, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        dialog.setDefaultSuffix(request.defaultSuffix);
        // A start that is a folder opens the dialog in it; any other non-empty start is
        // preselected as the file name.
        if (QFileInfo(start).isDir())
            dialog.setDirectory(start);
        else if (!start.isEmpty())
            dialog.selectFile(start);
        // A cancelled dialog, or an accepted one with no selection, leaves fileName empty.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            result.fileName = dialog.selectedFiles().constFirst();
    } else {
        result.fileName = QFileDialog::getOpenFileName(owner, request.title, start,
                                                       request.filter);
    }
    return result;
}

QString QtFolderBrowser::browse(QWidget *owner, const QString &prompt, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(owner, prompt, startFolder,
                                             QFileDialog::ShowDirsOnly);
}

// A missing clipboard is the only failure; an empty clipboard is a success with empty text.
bool QtClipboard::text(QString &out, QString &error)
{
    QClipboard *board = QApplication::clipboard();
    if (!board) {
        error = QStringLiteral("The clipboard is not available.");
        return false;
    }
    out = board->text();
    return true;
}

void QtClipboard::setText(const QString &text)
{
    if (QClipboard *board = QApplication::clipboard())
        board->setText(text);
}

void QtClipboard::clear()
{
    QClipboard *board = QApplication::clipboard();
    if (!board)
        return;
    board->clear();
    // Selected text is offered to other programs too (the X11 primary
    // selection): it goes with the clipboard.
    if (board->supportsSelection())
        board->clear(QClipboard::Selection);
}

int QtShell::open(const QString &target)
{
    const bool isWeb = target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    QUrl url;
    if (isWeb) {
        url = QUrl(target, QUrl::StrictMode);
        if (!url.isValid())
            return 2;
    } else {
        // Local paths are passed as file URLs, never through a shell, so no
        // character of the name can change what is run.
        if (!QFileInfo::exists(target))
            return 2;
        url = QUrl::fromLocalFile(target);
    }
    return QDesktopServices::openUrl(url) ? 33 : 31;
}

bool QtFileManager::showFile(const QString &file)
{
    const QFileInfo info(file);
    // A file that does not exist skips the D-Bus call and goes straight to its folder.
    if (info.exists()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of fully encoded file URLs, so spaces and non-ASCII characters
        // travel as percent escapes, followed by an empty string as its second argument.
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)}
             << QString();
        // Bounded: a file manager that is slow to start never holds the
        // window for long.
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // Only a real reply within ProgramAnswerWaitMs (3000 ms) counts; an error reply, a timeout
        // or no session bus falls through to opening the folder.
        if (bus.isConnected()
            && bus.call(call, QDBus::Block, ProgramAnswerWaitMs).type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // The folder opened by the desktop, as far as its answer says that it
    // was: where nothing can open a folder, that is no success.
    const QDir folder = info.absoluteDir();
    // Only Launch::Started counts as success; Missing or Failed from OpenWithDesktop gives false.
    return folder.exists() && OpenWithDesktop(folder.absolutePath()) == Launch::Started;
}

void InstallQtServices()
{
    // Function-local statics, so the pointers handed over stay valid until the program ends.
    static QtMessageBox messageBox;
    static QtFileDialog fileDialog;
    static QtFolderBrowser folderBrowser;
    static QtClipboard clipboard;
    static QtShell shell;
    static XdgMail mail;
    static QtFileManager fileManager;
    // sleep is left null, so withFallback keeps the display-free ThreadSleep.
    Services qt;
    qt.messageBox = &messageBox;
    qt.fileDialog = &fileDialog;
    qt.folderBrowser = &folderBrowser;
    qt.clipboard = &clipboard;
    qt.shell = &shell;
    qt.mail = &mail;
    qt.fileManager = &fileManager;
    installDefaults(qt);
}

} // namespace platform

#include "FakeServices.h"

#include <QFileInfo>
#include <QTest>

namespace fakes {

platform::Button FakeMessageBox::show(QWidget *, const QString &title, const QString &text,
                                      platform::Buttons buttons, platform::Icon icon,
                                      platform::Button defaultButton)
{
    shown.append({title, text, buttons, icon, defaultButton});
    if (answers.isEmpty()) {
        unexpected = true;
        const QByteArray what = "unexpected message box: " + title.toUtf8() + " / " + text.toUtf8();
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        return buttons == platform::Buttons::Ok ? platform::Button::Ok : platform::Button::Cancel;
    }
    return answers.dequeue();
}

platform::Button FakeMessageBox::showWithActions(QWidget *, const QString &title,
                                                 const QString &text, platform::Icon icon,
                                                 const QStringList &actions)
{
    shown.append({title, text, platform::Buttons::Ok, icon, platform::Button::Ok, actions});
    if (answers.isEmpty()) {
        unexpected = true;
        const QByteArray what = "unexpected message box: " + title.toUtf8() + " / " + text.toUtf8();
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        return platform::Button::Ok;
    }
    const platform::Button answer = answers.dequeue();
    const int action = platform::ActionIndex(answer);
    if (answer != platform::Button::Ok && (action < 0 || action >= actions.size())) {
        unexpected = true;
        QTest::qFail("answer not offered by the box", __FILE__, __LINE__);
        return platform::Button::Ok;
    }
    return answer;
}

platform::FileDialogResult FakeFileDialog::run(QWidget *, const platform::FileDialogRequest &request)
{
    requests.append(request);
    platform::FileDialogResult result =
        answers.isEmpty() ? platform::FileDialogResult{} : answers.dequeue();
    // As the toolkit's save dialog does: a name without an extension gets
    // the default one.
    if (request.save && !request.defaultSuffix.isEmpty() && !result.fileName.isEmpty()
        && QFileInfo(result.fileName).suffix().isEmpty())
        result.fileName += QLatin1Char('.') + request.defaultSuffix;
    return result;
}

QString FakeFolderBrowser::browse(QWidget *, const QString &prompt, const QString &)
{
    prompts << prompt;
    return answers.isEmpty() ? QString() : answers.dequeue();
}

bool FakeClipboard::text(QString &out, QString &error)
{
    if (failRead) {
        error = failure;
        return false;
    }
    out = content;
    return true;
}

FakeServices::FakeServices()
{
    previous = platform::install(
        {&messageBox, &fileDialog, &folderBrowser, &clipboard, &shell, &sleep});
}

FakeServices::~FakeServices()
{
    platform::install(previous);
}

} // namespace fakes

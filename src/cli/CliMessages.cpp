#include "cli/CliMessages.h"

#include "text/Language.h"

#include <QStringList>

#include <cstdio>

namespace cli {

namespace {

bool StartsWithText(const QString &text, int number)
{
    const QString programText = Language::ProgramText(number);
    return !programText.isEmpty() && text.startsWith(programText);
}

} // namespace

void PrintError(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

platform::Button CliMessages::show(QWidget *, const QString &, const QString &text,
                                   platform::Buttons buttons, platform::Icon,
                                   platform::Button defaultButton)
{
    using platform::Button;
    if (buttons == platform::Buttons::YesNo || buttons == platform::Buttons::YesNoCancel) {
        // The offer to choose a file to append: the command line named it or not.
        if (StartsWithText(text, 137))
            return Button::No;
        // No folder for a received appended file: only its name is reported.
        if (StartsWithText(text, 73))
            return Button::Yes;
        // The digest did not match: tell, then go on only when asked to.
        if (StartsWithText(text, 21)) {
            const QStringList lines = text.split(QLatin1Char('\n'));
            PrintError(lines.mid(0, 2).join(QLatin1Char('\n')));
            return acceptUnverified ? Button::Yes : Button::No;
        }
        PrintError(text);
        return defaultButton == Button::Yes ? Button::Yes : Button::No;
    }
    if (buttons == platform::Buttons::OkCancel) {
        PrintError(text);
        return Button::Cancel;
    }
    // The request to choose a folder and the closing reports, written for the
    // window, have no place on the command line: the tool's exit code and its
    // own lines say how the run ended.
    for (const int number : {65, 67, 68, 35, 146}) {
        if (StartsWithText(text, number))
            return Button::Ok;
    }
    PrintError(text);
    return Button::Ok;
}

} // namespace cli

/*
 * Decides whether a file may be loaded as the message: CheckTextFile runs IsTextFile on it, counts
 * the codes from PlainText through CarriageReturnsOnly as loadable, and asks NotLoadedReason for
 * the reason text otherwise.
 */
#include "engine/TextFileCheck.h"

#include "files/IsTextFileFns.h"
#include "text/Language.h"

namespace EncDecMsg2 {

namespace {

QString NotLoadedReason(qint16 code)
{
    switch (code) {
    case IsTextFileFns::NotText: return Language::ProgramText(395);
    case IsTextFileFns::RtfDocument: return Language::ProgramText(398);
    case IsTextFileFns::WideText: return Language::ProgramText(392);
    case IsTextFileFns::NameEmpty: return Language::ProgramText(111);
    case IsTextFileFns::TooShort:
    case IsTextFileFns::FileEmpty: return Language::ProgramText(393);
    // TooShort and FileEmpty share one text; any other negative code gets a general text, and an
    // unlisted non-negative code gives an empty reason.
    default: return code < 0 ? Language::ProgramText(397) : QString();
    }
}

} // namespace

TextFileCheck CheckTextFile(const QString &path)
{
    TextFileCheck check;
    quint8 firstNonText = 0;
    qint32 position = 0;
    double percentage = 0;
    bool utf8 = false;
    check.code = IsTextFileFns::IsTextFile(path, 16384, firstNonText, position, 1.0, percentage,
                                           utf8, true);
    // A numeric range, so a code's numeric value decides whether it counts as loadable.
    check.loadable = check.code >= IsTextFileFns::PlainText
                     && check.code <= IsTextFileFns::CarriageReturnsOnly;
    if (!check.loadable)
        check.reason = NotLoadedReason(check.code);
    return check;
}

} // namespace EncDecMsg2

/*
 * Hands a target to the platform shell service and, when its result code is 32 or less, shows an
 * exclamation box whose text LaunchFailureMessage builds from that code; UsableAddress separately
 * screens out addresses on reserved example hosts.
 */
#include "app/weblink.h"

#include "platform/Services.h"
#include "util/StrProc.h"

#include <QUrl>

namespace weblink {

QString LaunchFailureMessage(int r, const QString &target)
{
    QString m = QStringLiteral("Error launching web browser, error code = %1.").arg(r);
    switch (r) {
    case 31:
        m += QStringLiteral("\n\nFile extension '") + StrProc::FileExtension(target, true)
            + QStringLiteral("' is not associated with any application program.");
        break;
    case 8:
        m += QStringLiteral("\n\nOut of memory.");
        break;
    case 2:
        m += QStringLiteral("\n\nPlease try once more.");
        break;
    default:
        break;
    }
    return m;
}

void OpenDocument(QWidget *owner, const QString &target)
{
    const int r = platform::services().shell->open(target);
    // Results above 32 count as success; for example r = 31 gives the base line plus the extension
    // note.
    if (r > 32)
        return;
    platform::messageBox(owner, QStringLiteral("Cannot launch web browser"),
                         LaunchFailureMessage(r, target), platform::Buttons::Ok,
                         platform::Icon::Exclamation);
}

QString UsableAddress(const QString &address)
{
    const QString host = QUrl(address.trimmed()).host().toLower();
    for (const QLatin1String reserved : {QLatin1String("example"), QLatin1String("example.com"),
                                         QLatin1String("example.net"), QLatin1String("example.org")}) {
        // The leading dot makes "a.example.com" match while "myexample.com" does not.
        if (host == reserved || host.endsWith(QLatin1Char('.') + reserved))
            return QString();
    }
    // The trimmed original address is returned, not the lowered host.
    return address.trimmed();
}

} // namespace weblink

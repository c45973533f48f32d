#pragma once
// Hands a web address or a file to the desktop, to be opened with its
// associated program (the web browser for an address). A failure is told
// to the user here, in a fixed English message with the system's code.

#include <QString>

class QWidget;

namespace weblink {

// Opens the target; on failure shows "Cannot launch web browser" with the
// error code, and for codes 31, 8 and 2 a line on what it means.
void OpenDocument(QWidget *owner, const QString &target);

// The message OpenDocument shows for a failed open with result code r.
QString LaunchFailureMessage(int r, const QString &target);

// The web address as one that can be opened: empty when there is none, and
// empty for a placeholder on a domain reserved for examples ("example",
// "example.com", "example.net", "example.org" and their subdomains), whose
// host can never exist: following it would only lead to a browser error.
QString UsableAddress(const QString &address);

} // namespace weblink

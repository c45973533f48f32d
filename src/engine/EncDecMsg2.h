#pragma once
// Encrypting the message on the main window, with an optional appended file,
// into an encrypted message file, and decrypting a received one. Both run on
// the calling thread, show their own messages (titled with the caption of the
// command button that started them) and return how the run ended. Their slow
// calls go through MessageWindow::runSlowCall, and after each slow call and
// each wait they stop when the window asks them to.

#include "engine/MessageFile.h"
#include "engine/MessageWindow.h"
#include "engine/RandomnessReport.h"
#include "engine/WorkFolder.h"

#include <QByteArrayView>

namespace EncDecMsg2 {

// How a run ended. The main window ignores it (the messages said it all);
// the command-line tool turns it into its exit code.
enum class Outcome {
    Done,           // finished; the closing message was shown
    Refused,        // the input breaks a rule: no text, no output file, no key,
                    // text or name too long
    WrongKey,       // the key does not open this message
    BadMessage,     // not a message file, damaged, truncated or inconsistent
    FileError,      // a file could not be read, written or named
    Unverified,     // the digest did not match and the data was not shown
    Failed,         // the cipher or compression failed otherwise
    Stopped,        // the user quit during the run (MessageWindow::stopRequested):
                    // nothing was shown after that, nothing of the run is left
};

// Encrypts txbText (and the file named in txbFile(0), if any) into the file
// named in txbFile(1). `outputFile`, when given, is an open descriptor of the
// empty file the caller has just created under that name for this run: the
// message file is then written through it alone, and the name is never
// opened, replaced or removed, so nothing put there in the meantime is
// touched. The caller keeps the descriptor, closes it and removes the file
// when the run fails.
Outcome EncryptMessage(MessageWindow &window, int outputFile = -1);

// What a decryption found, for callers that report it themselves.
struct DecryptDetails {
    bool verified = false;  // the digest matched
    QString fileName;       // name of the appended file as it is saved; empty: none
    QString savedPath;      // where it was saved; empty when it was not saved
};

// Decrypts the file named in txbFile(0), a message file or a text holding an
// armored block (told apart by content), into txbText and saves its appended
// file, if any, into a folder the user chooses. `details`, when given, is
// filled as far as the run got.
Outcome DecryptMessage(MessageWindow &window, DecryptDetails *details = nullptr);

// Decrypts the first armored block in `text` exactly as a received file
// holding it: for text that is already in memory, such as the clipboard's.
// Text without a block is refused as not a message file.
Outcome DecryptMessageText(MessageWindow &window, QByteArrayView text,
                           DecryptDetails *details = nullptr);

// The key field's text while a run is under way: program text `textNumber`
// (84 encrypting, 85 decrypting) framed by five spaces, with " ...".
QString WorkingStatus(int textNumber);

// The message shown when no key is set, titled with the caption of the
// selected mode's command button, as every box of that command is.
void NoKeyErrorMsg(MessageWindow &window);

// No message file is larger than this: the largest container, compressed
// and enciphered, is about 2.2 MB. A larger file is refused unread.
inline constexpr qint64 MaxMessageFileSize = 16 * 1024 * 1024;
// No received text holding an armored block is larger than this: the Base64
// of the largest message file (4 characters for every 3 bytes) with as much
// again for each line's end, quoting and white space, and 1 MiB of text
// around the block; about 43.7 MiB. A larger text is refused unread, and a
// received file is read past MaxMessageFileSize only when what was read
// holds a BEGIN line (so a BEGIN line further on is not looked for).
inline constexpr qint64 MaxArmoredTextSize = (MaxMessageFileSize + 2) / 3 * 4 * 2 + 1024 * 1024;

// Whether a received file is certainly no message, told at once and without
// the key: it was read, holds no armored block and does not start as a
// message file does (a document or a picture chosen by mistake). False for
// a file that cannot be read or is larger than any message: the decryption
// or the row says why.
[[nodiscard]] bool ReceivedFileIsNoMessage(const QString &path);

// Program texts of the engine's own failures.
inline constexpr int TextTooLongText = 407;        // text over 99,999 bytes
inline constexpr int InconsistentFileText = 408;   // file too short or inconsistent
inline constexpr int CompressionFailedText = 409;  // compression/decompression failed
inline constexpr int CutBlockText = 680;           // an armored block cut before its END line
// The status while the key is derived (the slow part of a cipher run).
inline constexpr int DerivingKeyText = 660;

} // namespace EncDecMsg2

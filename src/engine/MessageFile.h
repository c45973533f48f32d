#pragma once
// The encrypted message file: the plaintext container (text, appended file or
// filler, MD5 digest), the decoy header that disguises the file as an archive
// member, the cipher key and the names of the temporary files by stage.
//
// Container, in this order and without separators:
//   5 digits   text length L in bytes (zero-padded)
//   L bytes    the message text, UTF-8, line breaks CR LF
//   3 digits   name length N in bytes (zero-padded), "000" without a file
//   N bytes    the appended file's name, UTF-8, lower case, no folder
//   ...        the appended file's bytes, or filler when there is none
//   32 bytes   MD5 of everything before, upper-case hexadecimal
//
// File on disk: a 37..42-byte decoy header whose byte 11 is its own length,
// then the ciphertext.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace EncDecMsg2 {

class MessageWindow;

// Largest text the five-digit length field can hold, in bytes.
inline constexpr int MaxContainerTextBytes = 99999;
// Largest name the three-digit length field can hold, in bytes.
inline constexpr int MaxContainerNameBytes = 999;
// Length of the digest field.
inline constexpr int DigestLength = 32;
// Filler for a message without an appended file: its length and byte range.
inline constexpr int FillerMinLength = 20000;
inline constexpr int FillerMaxLength = 50000;
inline constexpr int FillerLowByte = 1;
inline constexpr int FillerHighByte = 254;
// Offset of the header byte that gives the ciphertext's offset.
inline constexpr int HeaderLengthOffset = 11;
// A file shorter than this cannot even hold the header length byte and the
// shortest possible ciphertext start.
inline constexpr int MinimumMessageFileLength = 12;

// Whether the bytes begin as a message file does: byte 11 gives the decoy
// header's length, and the cipher's ciphertext starts right after it. The
// first thing a decryption checks, told without the key; bytes that fail it
// are no message file of this program (or one damaged in its first bytes).
[[nodiscard]] bool StartsAsMessageFile(QByteArrayView file);

// Extensions of the temporary files, by stage.
inline constexpr const char *ExtPlaintext = "plt";      // plaintext container
inline constexpr const char *ExtCompressed = "packlib"; // compressed container
inline constexpr const char *ExtReceived = "lop";       // ciphertext without header
inline constexpr const char *ExtDeciphered = "dec";     // deciphered, still compressed
inline constexpr const char *ExtDecompressed = "dcr";   // plaintext container
// Prefix of every temporary file name.
inline constexpr const char *TempPrefix = "temp";

// Raw 16-byte MD5 of the bytes (through digestlib).
QByteArray MD5Digest(const QByteArray &bytes);
// The same digest as 32 upper-case hexadecimal digits.
QByteArray MD5Hex(const QByteArray &bytes);

// `value` in decimal, left-padded with "0" to `width` digits and cut to its
// last `width` characters.
QByteArray PaddedNumber(qint64 value, int width);
// The number spelled by the leading digits of `field`; 0 when it begins with
// no digit.
qint64 LeadingNumber(const QByteArray &field);

// Whether the name of a file to append fits: at most lngMaxFileNameLength
// characters, and at most 999 bytes as UTF-8 for the length field.
bool AppendedFileNameFits(const QString &fileName);

// Fields 1 to 4 of the container: text length, text, name length, name.
// The caller keeps the text within 99,999 bytes and the name within 999.
QByteArray ContainerHead(const QByteArray &text, const QByteArray &name);
// Appends the digest field to a container body.
QByteArray WithDigest(const QByteArray &body);

// A container body taken apart (CheckDigest tells whether the stored digest
// fits the body).
struct ContainerParts {
    QByteArray text;
    QByteArray name; // empty: no file was appended
    QByteArray data; // the file's bytes; the filler is dropped
};

// Splits off the stored digest. False when the container is too short to
// hold one; otherwise `matches` tells whether it fits the body.
[[nodiscard]]
bool CheckDigest(const QByteArray &container, QByteArray &body, bool &matches);

// Reads the fields of a container body (the container without its digest).
// False when a length field claims more bytes than there are.
[[nodiscard]]
bool ParseContainerBody(const QByteArray &body, ContainerParts &parts);

// Message text as stored: line breaks CR LF, UTF-8. And back: CR LF and lone
// CR become "\n".
QByteArray TextToContainer(const QString &text);
QString TextFromContainer(const QByteArray &bytes);

// Draws the filler from the program's generator: 20,000 to 50,000 bytes,
// each from 1 to 254.
QByteArray MakeFiller();

// The decoy header for a ciphertext of `cipherLength` bytes, drawn from the
// program's generator in a fixed order.
QByteArray MakeDecoyHeader(qint64 cipherLength);

// A decoy header drawn before the ciphertext exists (the same draws, in the
// same order, as MakeDecoyHeader): its length is known at once, so the
// ciphertext can be written after it; its two size fields are set once the
// ciphertext's length is known.
struct DecoyHeader {
    QByteArray bytes;
    int q = 0; // uncompressed size above the ciphertext's, in percent
    int p = 0; // compressed size as a percentage of the uncompressed
    void setCipherLength(qint64 cipherLength);
};
DecoyHeader DrawDecoyHeader();

// The 64-character cipher key: the normalised key repeated. Empty when the
// normalised key is empty.
QString CipherKeyFromKey(const QString &key);
// The cipher key of the window's key; with no key set, shows the no-key
// message and returns an empty string.
QString MakeCipherKey(MessageWindow &window);

// Numbered variants tried when saving a received file: "name (2).ext" up to
// "name (9999).ext".
inline constexpr int MaxSaveCandidates = 9999;
// Longest name a file system takes (NAME_MAX), in bytes.
inline constexpr int FileSystemNameBytes = 255;
// Longest saved name before numbering: room is left for " (9999)".
inline constexpr int MaxSavedNameBytes = FileSystemNameBytes - 7;

// A name taken from a received container, safe to use inside a chosen folder:
// cut after its last "/" or "\"; names with control characters become
// NeutralFileName. Format characters (direction overrides, zero-width ones),
// line and paragraph separators, private-use, surrogate and unassigned
// characters become "_"; leading "." and "-" are dropped, so the file is
// neither hidden nor taken for an option, and a name left empty becomes
// NeutralFileName. A name longer than MaxSavedNameBytes as UTF-8 is cut to
// that, between characters, keeping a short extension.
QString SafeReceivedFileName(const QByteArray &name);
inline constexpr const char *NeutralFileName = "appended-file";

// The n-th candidate name for saving: n = 1 gives `name` itself, n = 2
// gives "base (2).ext", and so on.
QString NumberedFileName(const QString &name, int n);

// Writes `data` to a new file in `folder` under `name`, or under the first
// free numbered variant of it; never replaces an existing file and never
// follows a link. The file is created with mode 0600, readable by the owner
// alone. Returns an empty string and sets `savedPath`, or an error text.
[[nodiscard]]
QString SaveAsNewFile(const QString &folder, const QString &name, const QByteArray &data,
                      QString &savedPath);

} // namespace EncDecMsg2

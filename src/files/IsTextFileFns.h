#pragma once
// Whether a file can be loaded into the message box as plain text: byte-order
// marks and other signatures, a UTF-8 declaration in files of a text type,
// and the share of control bytes among the file's first bytes.

#include <QByteArray>
#include <QString>

namespace IsTextFileFns {

// Codes of FileTextEncoding (negative codes are passed on by IsTextFile).
enum TextEncoding : qint16 {
    NameEmpty = -5,
    NotFound = -1,
    FileEmpty = -2,
    TooShort = -4,           // 1 to 4 bytes
    PermissionDenied = -3,
    ReadFailed = -9,
    NoSignature = 0,
    Utf16LittleEndian = 1,
    Utf16BigEndian = 2,
    Utf8 = 3,
    Utf32BigEndian = 5,
    RtfDocument = 6,
};

// Codes of IsTextFile besides the negative ones and RtfDocument.
enum TextKind : qint16 {
    NotText = 0,
    PlainText = 1,          // UTF-8, or both CR and LF, or neither
    LineFeedsOnly = 2,
    CarriageReturnsOnly = 3,
    WideText = 7,           // UTF-16 or UTF-32
};

// The decision. Files without a signature are scanned: at most maxBytes
// bytes are read; a byte below 32 other than backspace, tab, line feed, form
// feed and carriage return is a non-text byte. firstNonTextByte is set to 32
// (none) when the scan starts and then to the first non-text byte found, with
// its 1-based position in position (written only then). percentage is the
// share of non-text bytes among the bytes scanned; once more than a fifth of
// maxBytes has been scanned, the scan gives up with NotText as soon as that
// share exceeds ten times threshold. utf8 is set to true for UTF-8 files and
// never set to false. searchDeclaration: files of a text type without a
// signature are searched for a UTF-8 declaration.
qint16 IsTextFile(const QString &path, qint32 maxBytes, quint8 &firstNonTextByte,
                  qint32 &position, double threshold, double &percentage, bool &utf8,
                  bool searchDeclaration);

// The signature of the file's first five bytes, and, for files of a text type
// when searchDeclaration is true, a UTF-8 declaration ("charset=UTF-8" or
// charset="UTF-8") or UTF-8 punctuation in the first ten non-empty lines.
qint16 FileTextEncoding(const QString &path, bool searchDeclaration);

// True when the extension, lower-cased, is txt, log, xml, htm, html, shtm,
// shtml, xhtm, xhtml, csv or prn.
bool HasTextExtension(const QString &path);

// The text of a file's bytes: UTF-8 when the bytes are valid UTF-8 (a
// byte-order mark is dropped), otherwise Windows-1252, the single-byte code
// page such files were most likely written in, so that no letter is lost.
QString DecodeText(const QByteArray &bytes);

} // namespace IsTextFileFns

#pragma once
// Whether a text file may be loaded as the message, and if not, the words
// that say why: the same check and words in the window and on the command
// line.

#include <QString>

namespace EncDecMsg2 {

struct TextFileCheck {
    qint16 code = 0;     // the IsTextFile code
    bool loadable = false;
    QString reason;      // when not loadable: the text that follows the file's name
};

// IsTextFile over the file's first 16,384 bytes with a threshold of 1.0,
// searching for a UTF-8 declaration.
TextFileCheck CheckTextFile(const QString &path);

} // namespace EncDecMsg2

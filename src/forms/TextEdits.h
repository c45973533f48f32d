#pragma once
// Reading and changing the text of a multi-line text field exactly: the text
// as typed (no-break spaces stay what they are) and changes made as edits,
// so that the user can take them back with Ctrl+Z.

#include <QString>

class QPlainTextEdit;
class QTextCursor;

namespace forms {

// The field's text exactly as typed. QPlainTextEdit::toPlainText would also
// turn no-break spaces into plain spaces; here only the document's paragraph
// and line separators become "\n".
QString PlainText(const QPlainTextEdit *field);

// The selected text of a cursor in the same exact form.
QString SelectedPlainText(const QTextCursor &cursor);

// Replaces the whole text as one edit, which Ctrl+Z takes back in one step
// (setPlainText would empty the undo history). The caret ends at the start.
void ReplaceText(QPlainTextEdit *field, const QString &text);

} // namespace forms

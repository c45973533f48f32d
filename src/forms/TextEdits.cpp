#include "forms/TextEdits.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace forms {

namespace {

// The document's own separators as the line feeds they stand for.
QString WithLineFeeds(QString text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0: // beginning of a frame
        case 0xFDD1: // end of a frame
            c = QLatin1Char('\n');
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

QString PlainText(const QPlainTextEdit *field)
{
    return WithLineFeeds(field->document()->toRawText());
}

QString SelectedPlainText(const QTextCursor &cursor)
{
    return WithLineFeeds(cursor.selectedText());
}

void ReplaceText(QPlainTextEdit *field, const QString &text)
{
    QTextCursor cursor(field->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text);
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::Start);
    field->setTextCursor(cursor);
}

} // namespace forms

/*
 * Cross-checks the program's source against its text file. SourcesUnder reads every .cpp and .h
 * file under a folder. CitedTextNumbers strips comments and literals from each, then finds calls
 * that cite a text number: first argument 0 of gt, then functions that forward one of their
 * integer parameters to such a call. It resolves each cited argument to numbers through literals,
 * integer constants and braced loop lists. ProblemsOfTextFile then checks a
 * number|English|German[|Spanish] text file for its own format, for the cited numbers and for a
 * few texts with fixed rules.
 */
#include "ProgramTextCheck.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace textcheck {

namespace {

// The source with comments, string literals and character literals blanked
// out (line breaks kept, so offsets still give the right line), for a scan
// that must not take a number in a comment or a text for a citation.
QString CodeOnly(const QString &source)
{
    // Blanking writes spaces over the same positions instead of removing them, so every offset
    // into the result points at the same character of the source.
    QString code = source;
    const qsizetype n = code.size();
    auto blank = [&code](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            if (code.at(k) != QLatin1Char('\n'))
                code[k] = QLatin1Char(' ');
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < n ? source.at(i + 1) : QChar();
        // Only the comment text is blanked; the newline that ends it is kept and scanned on the
        // next pass.
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = n;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // An unclosed block comment blanks everything to the end of the source.
            qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"')
                   && (i == 0 || !(source.at(i - 1).isLetterOrNumber()
                                   || source.at(i - 1) == QLatin1Char('_')))) {
            // A raw string: R"delimiter( ... )delimiter"
            const qsizetype open = source.indexOf(QLatin1Char('('), i + 2);
            // With no "(" after R" the delimiter cannot be found, so the rest of the source is
            // blanked and the scan stops.
            if (open < 0) {
                blank(i, n);
                break;
            }
            // The terminator is built from the delimiter between R" and "(": for R"x(a)x" it is
            // )x", so a plain )" inside the raw string does not end it.
            const QString closing =
                QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
            qsizetype end = source.indexOf(closing, open);
            end = end < 0 ? n : end + closing.size();
            blank(i, end);
            i = end;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype k = i + 1;
            // A backslash skips the next character, so an escaped quote does not end the literal.
            // A newline ends the scan, so an unclosed quote blanks only the rest of its line.
            while (k < n && source.at(k) != c && source.at(k) != QLatin1Char('\n'))
                k += source.at(k) == QLatin1Char('\\') ? 2 : 1;
            // Includes the closing quote and is capped at the end of the source.
            const qsizetype end = qMin(k + 1, n);
            blank(i, end);
            i = end;
        } else {
            ++i;
        }
    }
    return code;
}

int LineAt(const QString &code, qsizetype offset)
{
    return int(QStringView(code).left(offset).count(QLatin1Char('\n'))) + 1;
}

// The offset of the parenthesis that closes the one at `open`, or -1.
qsizetype MatchingClose(const QString &code, qsizetype open, QChar opening, QChar closing)
{
    // Only the given pair is counted. The first character is expected to be the opener, which
    // raises depth to 1, and the result is where depth falls back to 0.
    int depth = 0;
    for (qsizetype k = open; k < code.size(); ++k) {
        if (code.at(k) == opening)
            ++depth;
        else if (code.at(k) == closing && --depth == 0)
            return k;
    }
    return -1;
}

// The arguments of a call whose "(" is at `open`, split at the commas of the
// outer level.
QStringList Arguments(const QString &code, qsizetype open, qsizetype close)
{
    QStringList arguments;
    // Depth covers all three bracket kinds, so "f(1,2), {3,4}" splits into "f(1,2)" and "{3,4}".
    // An empty list "()" yields one empty argument.
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype k = open + 1; k < close; ++k) {
        const QChar c = code.at(k);
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            arguments << code.mid(start, k - start).trimmed();
            start = k + 1;
        }
    }
    arguments << code.mid(start, close - start).trimmed();
    return arguments;
}

QSet<QString> IntegerTypes()
{
    // Compared with the last ::-segment of a word, so std::int32_t also counts as int32_t.
    return {QStringLiteral("int"),     QStringLiteral("qint32"),  QStringLiteral("int32_t"),
            QStringLiteral("qint16"),  QStringLiteral("int16_t"), QStringLiteral("quint16"),
            QStringLiteral("uint16_t")};
}

// The name of a parameter of an integer type ("const int number = 0"), or
// empty for any other parameter.
QString IntegerParameterName(const QString &parameter)
{
    // A default value after "=" is cut off first. Words may contain ":", so qualified types stay
    // one word. Example "const int number = 0": the parts are const, int, number; "int" is a type
    // and is not last, so the result is "number". A lone "int", a reference or a pointer gives an
    // empty name.
    QString declaration = parameter.section(QLatin1Char('='), 0, 0).trimmed();
    static const QRegularExpression words(QStringLiteral("[A-Za-z_][A-Za-z_0-9:]*"));
    QStringList parts;
    for (auto it = words.globalMatch(declaration); it.hasNext();)
        parts << it.next().captured();
    if (parts.size() < 2 || declaration.contains(QLatin1Char('&'))
        || declaration.contains(QLatin1Char('*')))
        return QString();
    const QSet<QString> types = IntegerTypes();
    // The last word is never tested as a type, since it must be the name.
    for (qsizetype k = 0; k + 1 < parts.size(); ++k) {
        if (types.contains(parts.at(k).section(QStringLiteral("::"), -1)))
            return parts.last();
    }
    return QString();
}

// One scanned file, its code blanked by CodeOnly, with the constants and loop lists found in it.
struct SourceFile {
    QString path;
    QString code;
    QMap<QString, int> constants;          // constexpr/const integers of the file
    QMap<QString, QList<int>> loopValues;  // loop variable -> the braced list it runs over
};

// A function head followed by a body. Entries of parameters line up with the positions in the
// head, so an index in citing picks the right name.
struct Definition {
    QString name;
    QStringList parameters; // integer parameters by position, empty for the others
    qsizetype headOpen = 0; // where the parameter list opens
    QString body;
};

// Offsets of the call's parentheses in the scanned code, and its split arguments.
struct Call {
    qsizetype open = 0;
    qsizetype close = 0;
    QStringList arguments;
};

QList<Call> CallsOf(const QString &code, const QString &name)
{
    QList<Call> calls;
    // The lookbehind keeps a longer name such as xgt( from matching gt(. capturedEnd - 1 is the
    // "(" itself.
    const QRegularExpression pattern(QStringLiteral("(?<![A-Za-z_0-9])")
                                     + QRegularExpression::escape(name)
                                     + QStringLiteral("\\s*\\("));
    for (auto it = pattern.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        Call call;
        call.open = match.capturedEnd() - 1;
        call.close = MatchingClose(code, call.open, QLatin1Char('('), QLatin1Char(')'));
        // A call without a balanced ")" is dropped.
        if (call.close < 0)
            continue;
        call.arguments = Arguments(code, call.open, call.close);
        calls << call;
    }
    return calls;
}

// Whether a call's arguments are a parameter list (a declaration or the head
// of a definition) rather than values.
bool IsParameterList(const QStringList &arguments)
{
    // A declaration such as gt(int n) would otherwise be read as a citation whose argument names
    // no number.
    for (const QString &argument : arguments) {
        if (!IntegerParameterName(argument).isEmpty())
            return true;
    }
    return false;
}

QList<Definition> DefinitionsIn(const QString &code)
{
    QList<Definition> definitions;
    // Matches a name, a parameter list with no nested parentheses, an optional const or noexcept,
    // then "{". Control keywords take the same form and are skipped below.
    static const QRegularExpression head(QStringLiteral(
        "(?<![A-Za-z_0-9])([A-Za-z_][A-Za-z_0-9]*)\\s*\\(([^()]*)\\)\\s*(?:const\\s*)?(?:noexcept\\s*)?\\{"));
    for (auto it = head.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        static const QSet<QString> keywords = {
            QStringLiteral("if"),     QStringLiteral("for"),   QStringLiteral("while"),
            QStringLiteral("switch"), QStringLiteral("catch"), QStringLiteral("return")};
        if (keywords.contains(match.captured(1)))
            continue;
        Definition definition;
        definition.name = match.captured(1);
        // Points at the "(" just before the captured parameter list.
        definition.headOpen = match.capturedStart(2) - 1;
        const QString list = match.captured(2).trimmed();
        if (!list.isEmpty()) {
            for (const QString &parameter : list.split(QLatin1Char(',')))
                definition.parameters << IntegerParameterName(parameter);
        }
        const qsizetype open = match.capturedEnd() - 1;
        const qsizetype close = MatchingClose(code, open, QLatin1Char('{'), QLatin1Char('}'));
        if (close < 0)
            continue;
        // The body runs from "{" to its matching "}", braces included.
        definition.body = code.mid(open, close - open + 1);
        definitions << definition;
    }
    return definitions;
}

} // namespace

QMap<QString, QByteArray> SourcesUnder(const QString &folder)
{
    QMap<QString, QByteArray> sources;
    // Keys are paths relative to the folder. A file that cannot be opened is still listed, with
    // empty contents.
    QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sources.insert(path.mid(folder.size() + 1), file.readAll());
        else
            sources.insert(path.mid(folder.size() + 1), QByteArray());
    }
    return sources;
}

Citations CitedTextNumbers(const QMap<QString, QByteArray> &sources)
{
    // Only decimal, non-negative initializers in the form "= 12;" or "{12};" are taken.
    // allConstants merges all files, so a name defined in several files keeps the value from the
    // last one in path order.
    static const QRegularExpression constant(QStringLiteral(
        "\\b(?:constexpr|const)\\s+(?:[A-Za-z_][A-Za-z_0-9:]*\\s+)*?(?:int|qint32|int32_t|qint16|"
        "int16_t|quint16|uint16_t)\\s+([A-Za-z_][A-Za-z_0-9]*)\\s*(?:=\\s*([0-9]+)|\\{\\s*([0-9]+)\\s*\\})\\s*;"));
    // Range-for loops over a braced list. Values from loops that reuse a variable name are
    // appended, not replaced.
    static const QRegularExpression loop(QStringLiteral(
        "\\bfor\\s*\\(\\s*(?:const\\s+)?(?:int|auto)\\s+([A-Za-z_][A-Za-z_0-9]*)\\s*:\\s*\\{([^{}]*)\\}\\s*\\)"));
    // Digits touching a letter, an underscore or a dot are skipped, so 1.5, x2 and 0x1F yield
    // nothing.
    static const QRegularExpression integer(QStringLiteral("(?<![A-Za-z_0-9.])([0-9]+)(?![A-Za-z_0-9.])"));
    static const QRegularExpression identifier(QStringLiteral("[A-Za-z_][A-Za-z_0-9]*(?:::[A-Za-z_][A-Za-z_0-9]*)*"));

    QList<SourceFile> files;
    QMap<QString, int> allConstants;
    QList<Definition> definitions;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        SourceFile file;
        file.path = it.key();
        file.code = CodeOnly(QString::fromUtf8(it.value()));
        for (auto m = constant.globalMatch(file.code); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const int value = (match.hasCaptured(2) ? match.captured(2) : match.captured(3)).toInt();
            file.constants.insert(match.captured(1), value);
            allConstants.insert(match.captured(1), value);
        }
        for (auto m = loop.globalMatch(file.code); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            QList<int> values;
            for (auto n = integer.globalMatch(match.captured(2)); n.hasNext();)
                values << n.next().captured(1).toInt();
            file.loopValues[match.captured(1)] += values;
        }
        definitions += DefinitionsIn(file.code);
        files << file;
    }

    // The functions that cite a text, and which argument is the number: the
    // library lookup, then every function that hands a parameter on to one.
    QMap<QString, QSet<int>> citing;
    citing[QStringLiteral("gt")].insert(0);
    // Passes repeat until one adds nothing. Example: if f(int id) contains gt(id), then f gets
    // index 0; if g(int n) calls f(n), g joins in a later pass.
    for (bool grown = true; grown;) {
        grown = false;
        for (const Definition &definition : std::as_const(definitions)) {
            for (qsizetype p = 0; p < definition.parameters.size(); ++p) {
                const QString &parameter = definition.parameters.at(p);
                // Non-integer parameters and those already known to cite are not retested.
                if (parameter.isEmpty() || citing.value(definition.name).contains(int(p)))
                    continue;
                bool passesItOn = false;
                for (auto c = citing.cbegin(); c != citing.cend() && !passesItOn; ++c) {
                    for (const Call &call : CallsOf(definition.body, c.key())) {
                        for (const int index : c.value()) {
                            // The argument must be exactly the parameter's name: gt(id + 1) does
                            // not make id a forwarded parameter.
                            if (index < call.arguments.size()
                                && call.arguments.at(index) == parameter)
                                passesItOn = true;
                        }
                    }
                }
                if (passesItOn) {
                    citing[definition.name].insert(int(p));
                    grown = true;
                }
            }
        }
    }
    // Names of forwarding parameters. Inside a wrapper, a call that only hands one on is not
    // reported as unreadable.
    QSet<QString> parameterNames;
    for (const Definition &definition : std::as_const(definitions)) {
        if (citing.contains(definition.name)) {
            for (const int index : citing.value(definition.name))
                parameterNames.insert(definition.parameters.value(index));
        }
    }

    Citations citations;
    for (const SourceFile &file : std::as_const(files)) {
        for (auto c = citing.cbegin(); c != citing.cend(); ++c) {
            for (const Call &call : CallsOf(file.code, c.key())) {
                // Heads and declarations of citing functions match CallsOf too and are skipped
                // here.
                if (IsParameterList(call.arguments))
                    continue;
                const QString where =
                    file.path + QLatin1Char(':') + QString::number(LineAt(file.code, call.open));
                for (const int index : c.value()) {
                    // value() gives an empty argument when the call has too few, which yields no
                    // number and is reported.
                    const QString argument = call.arguments.value(index);
                    QList<int> found;
                    for (auto n = integer.globalMatch(argument); n.hasNext();)
                        found << n.next().captured(1).toInt();
                    bool passedOn = false;
                    // Each identifier is looked up in this order: a loop variable of this file, a
                    // constant of this file, a constant of any file. Literals and names add
                    // separately: with Base = 100, gt(Base + 2) cites 2 and 100, not 102.
                    for (auto n = identifier.globalMatch(argument); n.hasNext();) {
                        const QString name = n.next().captured().section(QStringLiteral("::"), -1);
                        if (file.loopValues.contains(name))
                            found += file.loopValues.value(name);
                        else if (file.constants.contains(name))
                            found << file.constants.value(name);
                        else if (allConstants.contains(name))
                            found << allConstants.value(name);
                        else if (argument == name && parameterNames.contains(name))
                            passedOn = true;
                    }
                    if (found.isEmpty() && !passedOn) {
                        citations.unreadable << where + QStringLiteral(": ") + c.key()
                                                    + QLatin1Char('(') + argument
                                                    + QStringLiteral(") names no text number");
                    }
                    // Every place citing a number is kept under that number, so one number may
                    // list many places.
                    for (const int number : std::as_const(found))
                        citations.numbers[number] << where;
                }
            }
        }
    }
    return citations;
}

QStringList ProblemsOfTextFile(const QByteArray &content, const QSet<int> &cited)
{
    constexpr int MaxTextCharacters = 1024;
    constexpr int LargestNumber = 32767;
    QStringList problems;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(content);
    // Undecodable content ends the check with this single problem.
    if (decoder.hasError())
        return {QStringLiteral("the file is not UTF-8")};

    QMap<int, QStringList> texts; // number -> English, German[, Spanish]
    const QStringList lines = text.split(QLatin1Char('\n'));
    static const QRegularExpression plainNumber(QStringLiteral("^[1-9][0-9]*$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString where = QStringLiteral("line ") + QString::number(i + 1) + QStringLiteral(": ");
        // Blank lines and lines starting with "#" (after spaces) are skipped. A CR before the
        // newline has already been removed.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        const QString &numberField = fields.first();
        bool ok = false;
        const int number = numberField.toInt(&ok);
        // The field must be digits with no sign, space or leading zero, and at most 32767. "0",
        // "007" and " 5" are rejected; ok also guards against overflow.
        if (!plainNumber.match(numberField).hasMatch() || !ok || number > LargestNumber) {
            problems << where + QStringLiteral("no text number from 1 to ")
                            + QString::number(LargestNumber) + QStringLiteral(" at its start");
            continue;
        }
        // Too few or too many fields are reported, but the line is still recorded below.
        if (fields.size() < 3)
            problems << where + QStringLiteral("text ") + numberField
                            + QStringLiteral(" lacks English or German");
        if (fields.size() > 4)
            problems << where + QStringLiteral("text ") + numberField
                            + QStringLiteral(" has more than three languages, or a \"|\" inside a text");
        for (qsizetype f = 1; f < fields.size(); ++f) {
            if (fields.at(f).isEmpty())
                problems << where + QStringLiteral("text ") + numberField
                                + QStringLiteral(" has an empty field (write \"~\" for an empty text)");
            // Length is counted in code points, so a character outside the BMP counts once.
            if (fields.at(f).toUcs4().size() > MaxTextCharacters)
                problems << where + QStringLiteral("text ") + numberField
                                + QStringLiteral(" is longer than ")
                                + QString::number(MaxTextCharacters) + QStringLiteral(" characters");
        }
        // The first line with a number wins; each later one is reported and ignored.
        if (texts.contains(number)) {
            problems << where + QStringLiteral("text ") + numberField + QStringLiteral(" given twice");
            continue;
        }
        texts.insert(number, fields.mid(1));
    }

    QList<int> missing;
    QList<int> empty;
    // Sorted so that the missing and empty lists name numbers in ascending order.
    QList<int> sorted(cited.cbegin(), cited.cend());
    std::sort(sorted.begin(), sorted.end());
    for (const int number : std::as_const(sorted)) {
        if (!texts.contains(number)) {
            missing << number;
            continue;
        }
        const QStringList &forms = texts[number];
        // Only English (0) and German (1) must be filled. A missing field, blanks or "~" count as
        // empty, and break lists each number once.
        for (int language = 0; language < 2; ++language) {
            const QString form = forms.value(language);
            if (form.trimmed().isEmpty() || form == QLatin1String("~")) {
                empty << number;
                break;
            }
        }
    }
    auto joined = [](const QList<int> &numbers) {
        QStringList list;
        for (const int n : numbers)
            list << QString::number(n);
        return list.join(QLatin1Char(' '));
    };
    if (!missing.isEmpty())
        problems << QStringLiteral("cited but not in the file: ") + joined(missing);
    if (!empty.isEmpty())
        problems << QStringLiteral("cited but empty in English or German: ") + joined(empty);

    // The texts other code relies on, in English and German.
    const QStringList languages = {QStringLiteral("English"), QStringLiteral("German")};
    for (int language = 0; language < 2; ++language) {
        auto form = [&](int number) { return texts.value(number).value(language); };
        const QString in = QStringLiteral(" (") + languages.at(language) + QStringLiteral(")");
        for (const int number : {12, 27}) {
            // Counts the character '2' anywhere in the text: "22 files" or "2 of 2" fail as well.
            if (texts.contains(number) && form(number).count(QLatin1Char('2')) != 1)
                problems << QStringLiteral("text ") + QString::number(number) + in
                                + QStringLiteral(" must hold the count placeholder \"2\" exactly once");
        }
        if (texts.contains(136) && !form(136).endsWith(QLatin1Char(' ')))
            problems << QStringLiteral("text 136") + in
                            + QStringLiteral(" must end in a space: the checksum follows it");
        const QString showCaption = language == 0 ? QStringLiteral("Show") : QStringLiteral("Zeigen");
        if (texts.contains(380) && form(380) != showCaption)
            problems << QStringLiteral("text 380") + in + QStringLiteral(" must read \"")
                            + showCaption + QStringLiteral("\": the key row compares its caption with it");
        for (const int number : {350, 351}) {
            const QString address = form(number);
            // A missing text gives an empty form, but the contains check keeps it from being
            // reported.
            if (texts.contains(number) && !address.startsWith(QLatin1String("https://"))
                && !address.startsWith(QLatin1String("http://")))
                problems << QStringLiteral("text ") + QString::number(number) + in
                                + QStringLiteral(" must be a web address");
        }
    }
    return problems;
}

} // namespace textcheck

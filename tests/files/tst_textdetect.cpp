// Text-file detection: text-type extensions, signatures and declarations,
// and the scan for non-text bytes with its early stop.

#include "FilesTestSupport.h"

#include "files/IsTextFileFns.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using filestest::writeBytes;
using namespace IsTextFileFns;

namespace {

// 16384 bytes of text in lines of 64 ending in LF, with a NUL byte at each
// given 1-based position.
QByteArray textWithNuls(qsizetype length, const QList<qsizetype> &nulPositions)
{
    QByteArray bytes;
    bytes.reserve(length);
    // Byte i (1-based) is LF when i is a multiple of 64, otherwise 'a' + i % 26. For example, i =
    // 1 gives 'b' and i = 26 gives 'a'. The text therefore has LF-only line ends.
    for (qsizetype i = 1; i <= length; ++i)
        bytes.append(i % 64 == 0 ? '\n' : char('a' + i % 26));
    // Positions are 1-based: p = 150 overwrites bytes[149]. A NUL placed at a multiple of 64
    // replaces that line's LF.
    for (qsizetype p : nulPositions)
        bytes[p - 1] = '\0';
    return bytes;
}

// Arithmetic positions first, first+step, and so on. For example, positions(99, 163, 99) runs 99,
// 198, … up to 16137.
QList<qsizetype> positions(qsizetype first, qsizetype count, qsizetype step = 1)
{
    QList<qsizetype> list;
    for (qsizetype i = 0; i < count; ++i)
        list << first + i * step;
    return list;
}

} // namespace

class TestTextDetect : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path(const QString &name) const { return dir->filePath(name); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup()
    {
        dir.reset();
    }

    void hasTextExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        // Each of these eleven extensions counts as text.
        for (const char *ext : {"txt", "log", "xml", "htm", "html", "shtm", "shtml", "xhtm",
                                "xhtml", "csv", "prn"})
            QTest::newRow(ext) << QStringLiteral("/d/file.") + QLatin1String(ext) << true;
        // Extensions are compared without regard to case.
        QTest::newRow("upper case") << "/d/README.TXT" << true;
        QTest::newRow("mixed case") << "/d/page.HtMl" << true;
        // Only the part after the last point counts, so ".bak" decides here.
        QTest::newRow("last point counts") << "/d/notes.txt.bak" << false;
        QTest::newRow("other extension") << "/d/data.dat" << false;
        QTest::newRow("no point") << "/d/Makefile" << false;
        // A point in a folder name does not give the file an extension.
        QTest::newRow("point in the folder only") << "/d/logs.txt/readme" << false;
        // A name made only of ".txt" still has the extension txt.
        QTest::newRow("name that is only an extension") << "/d/.txt" << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("extension with spaces and accents") << QStringLiteral("/d/Brief für Sie.txt")
                                                           << true;
    }

    void hasTextExtension()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(HasTextExtension(path), expected);
    }

    void fileTextEncoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("searchDeclaration");
        QTest::addColumn<int>("expected");

        const QByteArray meta("<html>\n<head>\n<meta http-equiv=\"Content-Type\" "
                              "content=\"text/html; charset=UTF-8\">\n</head>\n");
        // Files of one to four bytes give -4 even with a .txt name, and an empty file gives its
        // own -2.
        QTest::newRow("one byte") << "a.txt" << QByteArray("a") << true << -4;
        QTest::newRow("four bytes") << "a.txt" << QByteArray("abcd") << true << -4;
        QTest::newRow("empty file") << "a.txt" << QByteArray() << true << -2;
        QTest::newRow("five plain bytes") << "a.dat" << QByteArray("abcde") << true << 0;
        QTest::newRow("RTF") << "a.doc" << QByteArray("{\\rtf1\\ansi") << true << 6;
        // The RTF signature is matched case-sensitively.
        QTest::newRow("RTF in other case") << "a.doc" << QByteArray("{\\RTF1\\ansi") << true << 0;
        QTest::newRow("UTF-16 LE") << "a.dat" << QByteArray("\xFF\xFEh\0i\0", 6) << true << 1;
        // FF FE is taken as UTF-16 LE even when 00 00 follows.
        QTest::newRow("FF FE 00 00 is UTF-16 LE") << "a.dat" << QByteArray("\xFF\xFE\0\0h\0\0\0", 8)
                                                  << true << 1;
        QTest::newRow("UTF-16 BE") << "a.dat" << QByteArray("\xFE\xFF\0h\0i", 6) << true << 2;
        QTest::newRow("UTF-8 mark") << "a.dat" << QByteArray("\xEF\xBB\xBFhi") << true << 3;
        QTest::newRow("UTF-32 BE") << "a.dat" << QByteArray("\0\0\xFE\xFF\0\0\0h", 8) << true
                                   << 5;
        // The xml signatures apply only to a .xml name: "<" followed by a single-byte character
        // gives 3, "<" 00 gives 1 and 00 "<" gives 2. The same bytes in a .txt file give 0.
        QTest::newRow("xml starting <") << "a.xml" << QByteArray("<?xml version=\"1.0\"?>")
                                        << true << 3;
        QTest::newRow("xml starting 3C 00") << "a.xml" << QByteArray("<\0?\0x\0", 6) << true << 1;
        QTest::newRow("xml starting 00 3C") << "a.xml" << QByteArray("\0<\0?\0x", 6) << true << 2;
        QTest::newRow("xml start in a txt file") << "a.txt" << QByteArray("<?xml version=\"1.0\"?>")
                                                 << true << 0;
        QTest::newRow("xml extension in upper case") << "A.XML" << QByteArray("<?xml v") << true
                                                     << 3;
        // The charset declaration is searched only when the flag is set and only for an htm-type
        // name, not for .dat.
        QTest::newRow("htm declaring UTF-8") << "a.htm" << meta << true << 3;
        QTest::newRow("declaration not searched") << "a.htm" << meta << false << 0;
        QTest::newRow("declaration in a dat file") << "a.dat" << meta << true << 0;
        QTest::newRow("quoted declaration") << "a.html" << QByteArray("<meta charset=\"UTF-8\">")
                                            << true << 3;
        // The declaration match is case-sensitive, so lower-case utf-8 is not recognized.
        QTest::newRow("declaration in lower case") << "a.html"
                                                   << QByteArray("<meta charset=utf-8>") << true
                                                   << 0;
        // A UTF-8 multi-byte sequence marks the file as UTF-8 only when the name has a text
        // extension.
        QTest::newRow("UTF-8 punctuation in a txt file")
            << "a.txt" << QByteArray("It\xE2\x80\x99s here") << true << 3;
        QTest::newRow("UTF-8 punctuation in a dat file")
            << "a.dat" << QByteArray("It\xE2\x80\x99s here") << true << 0;

        // Only the first ten non-empty lines are searched.
        QByteArray tenth, eleventh;
        // Each numbered line is followed by an empty one. Empty lines are not counted, so
        // "charset" becomes the tenth non-empty line in one file and the eleventh in the other.
        for (int i = 1; i <= 9; ++i)
            tenth += "line " + QByteArray::number(i) + "\r\n\r\n";
        eleventh = tenth + "line 10\r\n";
        tenth += "charset=UTF-8\r\n";
        eleventh += "charset=UTF-8\r\n";
        QTest::newRow("declaration on the tenth non-empty line") << "a.txt" << tenth << true << 3;
        QTest::newRow("declaration on the eleventh non-empty line") << "a.txt" << eleventh << true
                                                                    << 0;
    }

    void fileTextEncoding()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, searchDeclaration);
        QFETCH(int, expected);
        QVERIFY(writeBytes(path(name), content));
        QCOMPARE(int(FileTextEncoding(path(name), searchDeclaration)), expected);
    }

    void fileTextEncoding_noFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty name") << QString() << -5;
        QTest::newRow("missing file") << "missing.txt" << -1;
        QTest::newRow("missing folder") << "nowhere/missing.txt" << -1;
        QTest::newRow("folder where a file is expected") << "sub.txt" << -1;
        QTest::newRow("FIFO without a writer") << "pipe.txt" << -1;
    }

    void fileTextEncoding_noFile()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        QVERIFY(QDir(dir->path()).mkdir("sub.txt"));
        QVERIFY(filestest::makeFifo(path("pipe.txt")));
        // An empty name stays empty instead of becoming the test folder's path.
        const QString full = name.isEmpty() ? QString() : path(name);
        int encoding = 0;
        // The call must return even though nothing writes to the FIFO; opening a FIFO for reading
        // normally waits for a writer.
        QVERIFY(filestest::finishesWithoutWriter(
            path("pipe.txt"), [&] { encoding = FileTextEncoding(full, true); }));
        QCOMPARE(encoding, expected);

        quint8 firstByte = 99;
        qint32 position = -7;
        double percentage = -7;
        bool utf8 = false;
        int kind = 0;
        QVERIFY(filestest::finishesWithoutWriter(path("pipe.txt"), [&] {
            kind = IsTextFile(full, 16384, firstByte, position, 1.0, percentage, utf8, true);
        }));
        // IsTextFile gives the same code as FileTextEncoding. It leaves position and the UTF-8
        // flag untouched.
        QCOMPARE(kind, expected);
        QCOMPARE(position, -7);
        QVERIFY(!utf8);
    }

    void fileTextEncoding_noPermission()
    {
        if (filestest::runningAsRoot())
            QSKIP("permission checks do not apply to the superuser");
        QVERIFY(writeBytes(path("locked.txt"), "some text here"));
        // A write-only file cannot be opened for reading, and both functions give -3.
        QVERIFY(QFile::setPermissions(path("locked.txt"), QFileDevice::WriteOwner));
        QCOMPARE(int(FileTextEncoding(path("locked.txt"), true)), -3);
        quint8 firstByte = 0;
        qint32 position = 0;
        double percentage = 0;
        bool utf8 = false;
        QCOMPARE(int(IsTextFile(path("locked.txt"), 16384, firstByte, position, 1.0, percentage,
                                utf8, true)),
                 -3);
    }

    void isTextFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<int>("firstNonText");   // 32: none found
        QTest::addColumn<int>("position");       // -7: left alone
        QTest::addColumn<double>("percentage");  // -7: left alone

        // Signatures decide without a scan.
        QTest::newRow("UTF-8 mark") << "a.dat" << QByteArray("\xEF\xBB\xBFhello\0\0\0", 11)
                                    << 16384 << 1 << true << 99 << -7 << -7.0;
        QTest::newRow("UTF-16 LE") << "a.dat" << QByteArray("\xFF\xFEh\0i\0", 6) << 16384 << 7
                                   << false << 99 << -7 << -7.0;
        QTest::newRow("UTF-16 BE") << "a.dat" << QByteArray("\xFE\xFF\0h\0i", 6) << 16384 << 7
                                   << false << 99 << -7 << -7.0;
        QTest::newRow("UTF-32 BE") << "a.dat" << QByteArray("\0\0\xFE\xFF\0\0\0h", 8) << 16384
                                   << 7 << false << 99 << -7 << -7.0;
        QTest::newRow("RTF") << "a.rtf" << QByteArray("{\\rtf1 text}") << 16384 << 6 << false
                             << 99 << -7 << -7.0;
        QTest::newRow("xml <?xml") << "a.xml" << QByteArray("<?xml version=\"1.0\"?>") << 16384
                                   << 1 << true << 99 << -7 << -7.0;
        QTest::newRow("xml 3C 00") << "a.xml" << QByteArray("<\0?\0x\0", 6) << 16384 << 7 << false
                                   << 99 << -7 << -7.0;
        const QByteArray meta("<html><head>\r\n<meta charset=UTF-8>\r\n</head>\r\n");
        QTest::newRow("htm declaring UTF-8") << "a.htm" << meta << 16384 << 1 << true << 99 << -7
                                             << -7.0;
        // The same bytes under .dat are scanned. The scan sets firstByte to 32 and percentage to 0
        // when it finds no non-text byte, but leaves position alone.
        QTest::newRow("same file as dat is scanned") << "a.dat" << meta << 16384 << 1 << false
                                                     << 32 << -7 << 0.0;

        // Line ends of single-byte text.
        QTest::newRow("CR LF") << "a.dat" << QByteArray("one\r\ntwo\r\n") << 16384 << 1 << false
                               << 32 << -7 << 0.0;
        QTest::newRow("LF only") << "a.dat" << QByteArray("one\ntwo\n") << 16384 << 2 << false
                                 << 32 << -7 << 0.0;
        QTest::newRow("CR only") << "a.dat" << QByteArray("one\rtwo\r") << 16384 << 3 << false
                                 << 32 << -7 << 0.0;
        QTest::newRow("no line end") << "a.dat" << QByteArray("a single line") << 16384 << 1
                                     << false << 32 << -7 << 0.0;

        // Which bytes count as non-text.
        QTest::newRow("tab, form feed, backspace are text")
            << "a.dat" << QByteArray("a\tb\x0c" "c\x08" "d\n") << 16384 << 2 << false << 32 << -7
            << 0.0;
        QTest::newRow("DEL and high bytes are text")
            << "a.dat" << QByteArray("caf\xE9 \x7F \xFF\xA0\n") << 16384 << 2 << false << 32 << -7
            << 0.0;
        // One NUL in 200 bytes is 0.5 %, within 1 %, so this is still LF text. position is the
        // NUL's 1-based offset, 150.
        QTest::newRow("one NUL in 200 bytes") << "a.dat" << textWithNuls(200, {150}) << 16384 << 2
                                              << false << 0 << 150 << 0.5;
        // One ESC in 50 bytes is 2 %, over 1 %, so the result is 0 and firstByte is 0x1b.
        QTest::newRow("one ESC in 50 bytes") << "a.dat"
                                             << QByteArray(20, 'x') + '\x1b' + QByteArray(29, 'y')
                                             << 16384 << 0 << false << 0x1b << 21 << 2.0;
        // The file is 2000 bytes with non-text bytes at 1001 and 2000. The first one found is
        // reported, and 2 of 2000 gives 0.1 %.
        QTest::newRow("first non-text byte is the first found")
            << "a.dat" << QByteArray(1000, 'x').append('\x01').append(QByteArray(998, 'x')).append('\x02')
            << 16384 << 1 << false << 1 << 1001 << 0.1;

        // The 1 % threshold over 16384 bytes.
        QTest::newRow("163 non-text bytes are within 1 %")
            << "a.dat" << textWithNuls(16384, positions(99, 163, 99)) << 16384 << 2 << false << 0
            << 99 << 163 * 100.0 / 16384;
        QTest::newRow("164 non-text bytes exceed 1 %")
            << "a.dat" << textWithNuls(16384, positions(99, 164, 99)) << 16384 << 0 << false << 0
            << 99 << 164 * 100.0 / 16384;
        // All 500 NULs lie past byte 16384, so a limit of 16384 never reads them.
        QTest::newRow("bytes past the scan limit are not read")
            << "a.dat" << textWithNuls(20000, positions(16385, 500)) << 16384 << 2 << false << 32
            << -7 << 0.0;

        // The early stop once more than a fifth of the limit is scanned.
        QTest::newRow("over 10 % at byte 3277 stops there")
            << "a.dat" << textWithNuls(16384, positions(1, 328)) << 16384 << 0 << false << 0 << 1
            << 328 * 100.0 / 3277;
        // At 3277 the ratio is 327/3277 ≈ 9.979 %, not enough. The NUL at 3278 gives 328/3278 ≈
        // 10.006 %, which stops the scan.
        QTest::newRow("10 % reached one byte later stops at 3278")
            << "a.dat" << textWithNuls(16384, positions(1, 327) << 3278) << 16384 << 0 << false
            << 0 << 1 << 328 * 100.0 / 3278;
        // 327 NULs never pass 10 % at a checked point, so all 16384 bytes are read. 327/16384 ≈
        // 1.996 % is non-text.
        QTest::newRow("just under 10 % scans to the end")
            << "a.dat" << textWithNuls(16384, positions(1, 327)) << 16384 << 0 << false << 0 << 1
            << 327 * 100.0 / 16384;
        // 200 NULs fill the start, but no check comes before byte 3277. At that point the ratio is
        // ≈ 6.1 %, so the scan runs on and gives ≈ 1.22 %.
        QTest::newRow("no early stop before a fifth of the limit")
            << "a.dat" << textWithNuls(16384, positions(1, 200)) << 16384 << 0 << false << 0 << 1
            << 200 * 100.0 / 16384;
        // A 1000-byte file is measured over its 1000 bytes: 9 NULs give 0.9 %, so it is text.
        QTest::newRow("short file is judged on all its bytes")
            << "a.dat" << textWithNuls(1000, positions(1, 9)) << 16384 << 2 << false << 0 << 1
            << 0.9;
        // With a limit of 100, a fifth is 20, so the check at byte 21 sees 21 NULs in 21 bytes,
        // which is 100 %.
        QTest::newRow("smaller limit moves the early stop")
            << "a.dat" << textWithNuls(1000, positions(1, 21)) << 100 << 0 << false << 0 << 1
            << 21 * 100.0 / 21;
    }

    void isTextFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, maxBytes);
        QFETCH(int, expected);
        QFETCH(bool, utf8);
        QFETCH(int, firstNonText);
        QFETCH(int, position);
        QFETCH(double, percentage);
        QVERIFY(writeBytes(path(name), content));

        // Sentinels: a value left at 99 or -7 shows the output was not written.
        quint8 firstByte = 99;
        qint32 pos = -7;
        double pct = -7;
        bool isUtf8 = false;
        // The 1.0 is the percentage threshold the rows are computed against.
        QCOMPARE(int(IsTextFile(path(name), maxBytes, firstByte, pos, 1.0, pct, isUtf8, true)),
                 expected);
        QCOMPARE(isUtf8, utf8);
        QCOMPARE(int(firstByte), firstNonText);
        QCOMPARE(pos, position);
        QCOMPARE(pct, percentage);
    }

    // A plain file with the flag preset to true gives 2 and leaves the flag true, so callers must
    // clear it themselves.
    void isTextFile_neverClearsUtf8Flag()
    {
        QVERIFY(writeBytes(path("plain.dat"), "plain text\n"));
        quint8 firstByte = 0;
        qint32 position = 0;
        double percentage = 0;
        bool utf8 = true;
        QCOMPARE(int(IsTextFile(path("plain.dat"), 16384, firstByte, position, 1.0, percentage,
                                utf8, true)),
                 2);
        QVERIFY(utf8);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestTextDetect)
#include "tst_textdetect.moc"

// Writes the seed corpus of every fuzz target from the program's own code:
// message files made by the engine's encryption (at the fuzz targets'
// cheap key derivation and with their key) and their armored forms,
// containers, compressed stages, program-text and settings files. Run it from
// the fuzz build to renew the committed seeds: fuzz_make_seeds <corpus folder>.

#include "support/FuzzSupport.h"

#include "TestFiles.h"
#include "TestWindow.h"
#include "engine/ArmoredMessage.h"
#include "engine/MessageFile.h"
#include "libs/packlib/packlib.h"
#include "text/Language.h"
#include "text/Registry3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace EncDecMsg2;

namespace {

QDir g_corpus;

void Put(const char *target, const QString &name, const QByteArray &bytes)
{
    g_corpus.mkpath(QLatin1String(target));
    fuzzsupport::WriteOrDie(g_corpus.filePath(QLatin1String(target) + QLatin1Char('/') + name), bytes);
}

// A message file made the way the window makes one.
QByteArray Encrypted(const QString &text, const QString &fileName, const QByteArray &fileData)
{
    const QDir scratch(fuzzsupport::Setup().scratch);
    fuzzsupport::Empty(scratch.path());
    const QString attachment = scratch.filePath(fileName);
    const QString output = scratch.filePath(QStringLiteral("out.zip"));
    fuzzsupport::WriteOrDie(attachment, fileData);
    TestWindow window;
    window.text = text;
    window.key = fuzzsupport::kKey;
    window.files[0] = attachment;
    window.files[1] = output;
    FUZZ_CHECK(EncryptMessage(window) == Outcome::Done);
    const QByteArray bytes = testfiles::readFile(output);
    fuzzsupport::Empty(scratch.path());
    return bytes;
}

QByteArray Compressed(const QByteArray &plain)
{
    const QDir scratch(fuzzsupport::Setup().scratch);
    const QString in = scratch.filePath(QStringLiteral("stage.plt"));
    const QString out = scratch.filePath(QStringLiteral("stage.packlib"));
    fuzzsupport::WriteOrDie(in, plain);
    FUZZ_CHECK(alb() != 0);
    FUZZ_CHECK(cf(QFile::encodeName(in).constData(), QFile::encodeName(out).constData(), 0) == 0);
    dalb();
    const QByteArray bytes = testfiles::readFile(out);
    fuzzsupport::Empty(scratch.path());
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    fuzzsupport::Setup();
    g_corpus = QDir(QFile::decodeName(argv[1]));

    Put("message_file", QStringLiteral("with-file"),
        Encrypted(QStringLiteral("See you at noon.\nBring the plan."), QStringLiteral("plan.txt"),
                  "the plan\r\n"));
    Put("message_file", QStringLiteral("non-latin-name"),
        Encrypted(QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442"),
                  QStringLiteral("\u0444\u0430\u0439\u043b.bin"), QByteArray("\x00\x01\x02\xff", 4)));

    // The armored form of a message file as it was written and as mail
    // programs pass it on; and the refusals closest to acceptance.
    const QByteArray block = Armor::Encode(
        Encrypted(QStringLiteral("See you at noon."), QStringLiteral("plan.txt"), "the plan\r\n"));
    const QByteArray shortBlock = Armor::Encode(QByteArray("\x00\x01\x02\xff", 4));
    auto relined = [](const QByteArray &text, const QByteArray &before, const QByteArray &end) {
        QByteArray out;
        for (const QByteArray &line : text.trimmed().split('\n'))
            out += before + line + end;
        return out;
    };
    Put("armor", QStringLiteral("block"), block);
    Put("armor", QStringLiteral("quoted-crlf-with-text-around"),
        "Hi,\r\n\r\nthe message:\r\n" + relined(block, "> ", "\r\n") + "\r\nBye\r\n");
    Put("armor", QStringLiteral("two-blocks"), relined(shortBlock, "  ", " \t\n") + "\n" + block);
    Put("armor", QStringLiteral("nested-quoting"), relined(shortBlock, ">> ", "\n"));
    Put("armor", QStringLiteral("missing-end-line"), block.left(block.lastIndexOf("-----END")));
    QByteArray mixed = relined(block, "> ", "\n");
    mixed.insert(mixed.indexOf("\n> ") + 1, '>');
    Put("armor", QStringLiteral("mixed-quoting"), mixed);

    // Received texts for the engine's reading path: a block as mail passes
    // it on, a block around the bytes of a block, a damaged message inside a
    // sound block, a broken block, and a message file that is no text.
    const QByteArray messageFile =
        Encrypted(QStringLiteral("See you at noon."), QStringLiteral("plan.txt"), "the plan\r\n");
    const QByteArray sealed = Armor::Encode(messageFile);
    Put("armored_message", QStringLiteral("block"), sealed);
    Put("armored_message", QStringLiteral("quoted-reply-crlf"),
        "On Monday you wrote:\r\n" + relined(sealed, "> ", "\r\n") + ">\r\n> Bye\r\n");
    Put("armored_message", QStringLiteral("two-blocks"), "Hi,\n\n" + sealed + "\n" + block);
    Put("armored_message", QStringLiteral("block-in-a-block"), Armor::Encode(sealed));
    QByteArray damaged = messageFile;
    damaged[damaged.size() / 2] = char(damaged.at(damaged.size() / 2) ^ 0x04);
    Put("armored_message", QStringLiteral("damaged-message"), Armor::Encode(damaged));
    Put("armored_message", QStringLiteral("missing-end-line"),
        sealed.left(sealed.lastIndexOf("-----END")));
    Put("armored_message", QStringLiteral("message-file"), messageFile);

    const QByteArray head = ContainerHead("See you at noon.\r\nBring the plan.", "plan.txt");
    Put("container", QStringLiteral("with-file"), WithDigest(head + "the plan\r\n"));
    Put("container", QStringLiteral("filler"), WithDigest(ContainerHead("hi", "") + QByteArray(64, '\x7f')));
    QByteArray mismatch = WithDigest(ContainerHead("unverified", "a.txt") + "x");
    mismatch[mismatch.size() - 1] = 'X';
    Put("container", QStringLiteral("digest-mismatch"), mismatch);
    Put("container", QStringLiteral("unicode-name"),
        WithDigest(ContainerHead("x", QStringLiteral("\u00fcber \u202e.txt").toUtf8()) + "y"));

    Put("dcf", QStringLiteral("text"), Compressed("See you at noon.\r\nBring the plan.\r\n"));
    Put("dcf", QStringLiteral("empty"), Compressed(QByteArray()));
    Put("dcf", QStringLiteral("two-frames"), Compressed("one frame") + Compressed("and another"));
    Put("dcf", QStringLiteral("repetitive"), Compressed(QByteArray(70000, 'z') + testfiles::randomBytes(300, 3)));

    // Scripts of alterations: none, one bit, a header field, a chunk swap.
    Put("cipher_mutations", QStringLiteral("unaltered"), QByteArray());
    Put("cipher_mutations", QStringLiteral("bit"), QByteArray("\x00\x10\x20\x00\x03", 5));
    Put("cipher_mutations", QStringLiteral("header"), QByteArray("\x01\x0c\x00\x00\x05", 5));
    Put("cipher_mutations", QStringLiteral("swap"), QByteArray("\x04\x00\x00\x00\x01\x00\x00", 7));
    Put("cipher_mutations", QStringLiteral("cost"), QByteArray("\x08\x02\x0e", 3));

    const QByteArray texts = testfiles::readFile(Language::ProgramFilePath(
        Language::ProgramFolderFor(QStringLiteral("slp.dat")), QStringLiteral("slp.dat")));
    FUZZ_CHECK(!texts.isEmpty());
    Put("program_texts", QStringLiteral("head"), texts.left(texts.indexOf("\n200|")));
    Put("program_texts", QStringLiteral("three-languages"),
        "# comment\n1|One|Eins|Uno\n2|~|Zwei\n\n3|Three|Drei\n");

    Language::RecordProgramIdentity(QStringLiteral("SLP"), QStringLiteral("Sealpost"));
    Language::intLanguage = Language::intGerman;
    Language::SaveLanguage();
    const QString settings = Registry3::SettingsFilePath();
    Put("settings", QStringLiteral("saved-language"), testfiles::readFile(settings));
    QFile::remove(settings);
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}

#include "MessageTestSupport.h"

#include "TestFiles.h"
#include "engine/MessageFile.h"
#include "libs/filecipher/filecipher.h"
#include "libs/packlib/packlib.h"
#include "text/Language.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace messagetest {

bool prepare(const QTemporaryDir &runtime, const QTemporaryDir &config)
{
    if (!runtime.isValid() || !config.isValid())
        return false;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    if (!Language::LoadProgramText(QStringLiteral("slp.dat")))
        return false;
    Language::intLanguage = 0;
    return filecipher_set_kdf_limits(1, 8192) == 0;
}

QByteArray seal(const QByteArray &container, const QString &key, const QString &scratchFolder)
{
    return sealStage(container, key, scratchFolder, true);
}

QByteArray sealStage(const QByteArray &stage, const QString &key, const QString &scratchFolder,
                     bool compress)
{
    const QDir scratch(scratchFolder);
    const QString plain = scratch.filePath(QStringLiteral("seal.plt"));
    const QString packed = scratch.filePath(QStringLiteral("seal.packed"));
    const QString cipher = scratch.filePath(QStringLiteral("seal.cipher"));
    const auto sealed = [&]() -> QByteArray {
        const QByteArray plainName = QFile::encodeName(plain);
        const QByteArray packedName = QFile::encodeName(packed);
        const QByteArray cipherName = QFile::encodeName(cipher);
        if (!compress) {
            if (!testfiles::writeFile(packed, stage))
                return {};
        } else {
            if (!testfiles::writeFile(plain, stage) || !alb())
                return {};
            const int32_t packResult = cf(plainName.constData(), packedName.constData(), 0);
            dalb();
            if (packResult != 0)
                return {};
        }
        if (!allocate_buffers())
            return {};
        operation_initialization(EncDecMsg2::CipherKeyFromKey(key).toUtf8().constData(), 1, 0, 0);
        const int16_t cipherResult = encrypt_file(packedName.constData(), cipherName.constData());
        deallocate_buffers();
        if (cipherResult != 0)
            return {};
        const QByteArray ciphertext = testfiles::readFile(cipher);
        return EncDecMsg2::MakeDecoyHeader(ciphertext.size()) + ciphertext;
    }();
    for (const QString &p : {plain, packed, cipher})
        QFile::remove(p);
    return sealed;
}

} // namespace messagetest

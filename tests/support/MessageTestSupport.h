#pragma once
// Set-up shared by the tests that encrypt and decrypt whole messages, and
// message files built straight from a container, for decryption input that
// encryption itself would never write.

#include <QByteArray>
#include <QString>

class QTemporaryDir;

namespace messagetest {

// Points the work root (XDG_RUNTIME_DIR) and the settings (XDG_CONFIG_HOME)
// at the given temporary folders, loads the program texts in English and
// sets the cheapest key derivation the cipher accepts, so that the many runs
// of a test stay fast. False when a step fails.
bool prepare(const QTemporaryDir &runtime, const QTemporaryDir &config);

// A message file around any container, sealed the way encryption seals it:
// compressed, encrypted under the cipher key made from `key` and put behind a
// decoy header. The scratch files go into `scratchFolder` and are removed
// again. Empty when a step fails.
QByteArray seal(const QByteArray &container, const QString &key, const QString &scratchFolder);

// The same with the stage that is enciphered given as it is (compress
// false): a compressed stage that decompression must refuse.
QByteArray sealStage(const QByteArray &stage, const QString &key, const QString &scratchFolder,
                     bool compress);

} // namespace messagetest

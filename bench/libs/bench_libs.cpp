// Times each in-house library on the largest message: a 2,027,520-byte file
// of random bytes plus a 61,440-byte text. The key derivation is timed on its
// own (default cost) and kept out of the stream figures (cheapest cost).
//
//   bench_libs [rounds]      prints the median of each stage in milliseconds
//
// The files live where the program's work folder lives: under
// $XDG_RUNTIME_DIR (a per-user tmpfs) when it is set, else the temporary
// folder (set TMPDIR=/dev/shm to measure on tmpfs there).

#include "libs/digestlib/digestlib.h"
#include "libs/fileaux/fileaux.h"
#include "libs/filecipher/filecipher.h"
#include "libs/packlib/packlib.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The same 64-character key seals and opens, so decrypt_file reads back exactly what encrypt_file
// wrote.
const char kKey[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ01";

// Returns the upper middle of the sorted times, so rounds must be at least 1; main guarantees
// this.
double medianMs(int rounds, const std::function<void()> &stage)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        stage();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A nonzero mode encrypts and zero decrypts. Buffers are set up and freed around each call, so
// each timed round includes that cost. If setup fails, FILECIPHER_NO_BUFFERS is returned and
// nothing is freed.
int cipher(int mode, const QByteArray &src, const QByteArray &dst)
{
    if (!allocate_buffers())
        return FILECIPHER_NO_BUFFERS;
    operation_initialization(kKey, mode, 0, 0);
    int rc = mode ? encrypt_file(src, dst) : decrypt_file(src, dst);
    deallocate_buffers();
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QTemporaryDir dir = runtime.isEmpty() ? QTemporaryDir()
                                          : QTemporaryDir(runtime + "/bench_libs-XXXXXX");
    if (!dir.isValid())
        return 1;
    auto path = [&](const char *name) { return QFile::encodeName(dir.filePath(name)); };

    // File and text sizes together: 2,088,960 bytes, or 522,240 random 32-bit words, so every byte
    // is set.
    QByteArray plain(2027520 + 61440, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(plain.data()),
                                          plain.size() / 4);
    {
        QFile f(dir.filePath("plain"));
        if (!f.open(QIODevice::WriteOnly) || f.write(plain) != plain.size())
            return 1;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(plain.constData());
    int failures = 0;
    // Any nonzero code counts as a failure, so PACKLIB_OK and success from the cipher calls must
    // be 0 for a good run to count as one.
    auto check = [&](int rc) { failures += rc != 0; };

    std::printf("stage                         median ms (%d rounds, %lld bytes)\n", rounds,
                static_cast<long long>(plain.size()));
    std::printf("md5                           %8.2f\n", medianMs(rounds, [&] {
        MD5Context2 ctx;
        unsigned char digest[16];
        MD5Init2(&ctx);
        MD5Update2(&ctx, bytes, size_t(plain.size()));
        MD5Final2(digest, &ctx);
    }));
    std::printf("randomness_measure            %8.2f\n", medianMs(rounds, [&] {
        // A negative result counts as a failure.
        if (randomness_measure(bytes, plain.size(), 64) < 0)
            ++failures;
    }));
    std::printf("cf (compress)                 %8.2f\n", medianMs(rounds, [&] {
        check(alb() ? PACKLIB_OK : PACKLIB_NO_BUFFERS);
        // The stages must run in this order: dcf reads packed, encrypt reads packed, decrypt reads
        // the sealed file from the stage before it, and overwrite_file works on unpacked.
        check(cf(path("plain"), path("packed"), 0));
        dalb();
    }));
    std::printf("dcf (decompress)              %8.2f\n", medianMs(rounds, [&] {
        check(alb() ? PACKLIB_OK : PACKLIB_NO_BUFFERS);
        check(dcf(path("packed"), path("unpacked"), 0));
        dalb();
    }));
    // Cheapest key derivation, so the two stream figures measure the cipher alone.
    check(filecipher_set_kdf_limits(1, 8192));
    std::printf("encrypt_file, stream only     %8.2f\n", medianMs(rounds, [&] {
        check(cipher(1, path("packed"), path("sealed")));
    }));
    std::printf("decrypt_file, stream only     %8.2f\n", medianMs(rounds, [&] {
        check(cipher(0, path("sealed"), path("opened")));
    }));
    std::printf("overwrite_file                %8.2f\n", medianMs(rounds, [&] {
        check(overwrite_file(path("unpacked"), 1000, 0, -1));
    }));
    // Back to the default cost; only 3 rounds each because every run pays the whole key
    // derivation.
    check(filecipher_set_kdf_limits(0, 0));
    std::printf("encrypt_file, default Argon2id %7.2f\n", medianMs(3, [&] {
        check(cipher(1, path("packed"), path("sealed")));
    }));
    std::printf("decrypt_file, default Argon2id %7.2f\n", medianMs(3, [&] {
        check(cipher(0, path("sealed"), path("opened")));
    }));
    if (failures)
        std::printf("%d runs failed\n", failures);
    return failures ? 1 : 0;
}

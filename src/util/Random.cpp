#include "util/Random.h"

#include <sodium.h>

#include <QDateTime>
#include <QtEndian>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

namespace Rnd {

namespace {

// The stream is produced in blocks: block i is the ChaCha20 (IETF) key
// stream for the seed key and a nonce holding i, so consecutive blocks never
// overlap and the whole sequence depends only on the key.
constexpr std::size_t kBlockSize = 4096;

struct Generator {
    std::array<unsigned char, crypto_stream_chacha20_ietf_KEYBYTES> key{};
    quint64 blockIndex = 0;
    std::array<unsigned char, kBlockSize> block{};
    std::size_t pos = kBlockSize; // all used: the next draw refills
    bool seeded = false;
};

Generator &gen()
{
    static Generator g;
    return g;
}

void ensureSodium()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            qFatal("The cryptographic library could not be initialised.");
    });
}

void refill(Generator &g)
{
    std::array<unsigned char, crypto_stream_chacha20_ietf_NONCEBYTES> nonce{};
    quint64 idx = g.blockIndex++;
    for (std::size_t i = 0; i < 8; ++i) {
        nonce[i] = static_cast<unsigned char>(idx & 0xFF);
        idx >>= 8;
    }
    crypto_stream_chacha20_ietf(g.block.data(), g.block.size(), nonce.data(), g.key.data());
    g.pos = 0;
}

void seedWith(const unsigned char *data, std::size_t len)
{
    ensureSodium();
    Generator &g = gen();
    crypto_generichash(g.key.data(), g.key.size(), data, len, nullptr, 0);
    g.blockIndex = 0;
    g.pos = kBlockSize;
    sodium_memzero(g.block.data(), g.block.size());
    g.seeded = true;
}

Generator &ready()
{
    Generator &g = gen();
    if (!g.seeded)
        RandomizeFromSystem();
    return g;
}

// 53 bits from the next eight stream bytes, scaled to [0, 1).
inline double nextDouble(Generator &g)
{
    if (g.pos + 8 > kBlockSize)
        refill(g);
    quint64 v;
    std::memcpy(&v, g.block.data() + g.pos, sizeof v);
    g.pos += 8;
    v = qFromLittleEndian(v);
    return static_cast<double>(v >> 11) * 0x1.0p-53;
}

} // namespace

void Randomize(const QByteArray &seed)
{
    seedWith(reinterpret_cast<const unsigned char *>(seed.constData()),
             static_cast<std::size_t>(seed.size()));
}

void Randomize(qint64 seed)
{
    std::array<unsigned char, 8> bytes{};
    quint64 v = static_cast<quint64>(seed);
    for (auto &b : bytes) {
        b = static_cast<unsigned char>(v & 0xFF);
        v >>= 8;
    }
    seedWith(bytes.data(), bytes.size());
}

void RandomizeFromSystem()
{
    ensureSodium();
    std::array<unsigned char, 32> seed{};
    randombytes_buf(seed.data(), seed.size());
    seedWith(seed.data(), seed.size());
    sodium_memzero(seed.data(), seed.size());
}

void RandomizeFromClock()
{
    const qint64 wall = QDateTime::currentMSecsSinceEpoch();
    const qint64 mono = std::chrono::steady_clock::now().time_since_epoch().count();
    std::array<unsigned char, 16> bytes{};
    quint64 a = static_cast<quint64>(wall);
    quint64 b = static_cast<quint64>(mono);
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(a & 0xFF);
        bytes[8 + i] = static_cast<unsigned char>(b & 0xFF);
        a >>= 8;
        b >>= 8;
    }
    seedWith(bytes.data(), bytes.size());
}

double Rnd()
{
    return nextDouble(ready());
}

QByteArray RandomFillerBytes(qsizetype n)
{
    if (n <= 0)
        return QByteArray();
    Generator &g = ready();
    QByteArray out(n, Qt::Uninitialized);
    char *p = out.data();
    for (qsizetype i = 0; i < n; ++i)
        p[i] = static_cast<char>(1 + static_cast<int>(254.0 * nextDouble(g)));
    return out;
}

} // namespace Rnd

#include "fileaux.h"

#include "libs/posixio/posixio.h"

#include <sodium.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 256 * 1024;

} // namespace

// One pass of XChaCha20 keystream under a fresh random key and nonce: as
// unpredictable as random bytes and far cheaper to make. With the cluster
// flag the pass reaches the end of the last cluster, then the file is cut
// back to its length, so its size never changes. count is accepted for the
// contract; one pass is what it gets.
int16_t fileaux_overwrite_fd(int fd, int32_t /*count*/, int32_t clusterSizeFlag,
                             int32_t clusterSize)
{
    if (fd < 0)
        return -1;
    if (sodium_init() < 0)
        return -5;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -2;
    const off_t length = st.st_size;
    off_t end = length;
    if (clusterSizeFlag != 0 && clusterSize > 0 && length % clusterSize != 0)
        end = (length / clusterSize + 1) * clusterSize;

    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kBlock]);
    if (!block)
        return -5;
    unsigned char key[crypto_stream_xchacha20_KEYBYTES];
    unsigned char nonce[crypto_stream_xchacha20_NONCEBYTES];
    crypto_stream_xchacha20_keygen(key);
    randombytes_buf(nonce, sizeof nonce);

    int16_t result = 0;
    for (off_t offset = 0; offset < end;) {
        const size_t n = static_cast<size_t>(
            end - offset < static_cast<off_t>(kBlock) ? end - offset : static_cast<off_t>(kBlock));
        crypto_stream_xchacha20(block.get(), n, nonce, key);
        sodium_increment(nonce, sizeof nonce); // each block its own keystream
        if (!posixio::writeFullAt(fd, block.get(), n, offset)) {
            result = -3;
            break;
        }
        offset += static_cast<off_t>(n);
    }
    sodium_memzero(key, sizeof key);
    // Cut back to the original length even after a failed write.
    if (end != length && ::ftruncate(fd, length) != 0 && result == 0)
        result = -3;
    if (result != 0)
        return result;
    if (::fsync(fd) != 0)
        return -4;
    return 0;
}

int16_t overwrite_file(const char *path, int32_t count, int32_t clusterSizeFlag,
                       int32_t clusterSize)
{
    if (!path || !*path)
        return -1;
    // Never wipes whatever a link at this name points to, and a FIFO under
    // this name does not hang the open.
    posixio::Fd file(posixio::openNoFollow(path, O_WRONLY));
    if (!file.valid())
        return -1;
    return fileaux_overwrite_fd(file.get(), count, clusterSizeFlag, clusterSize);
}

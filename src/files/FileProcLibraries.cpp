// The thin wrappers around the compression and cipher libraries: every
// buffer allocation, every compression run and every cipher run of the
// program goes through them, with paths in the file system's own encoding.
// Each asks the test fault hook first, which is not set outside tests.

#include "files/FileProc.h"

#include "files/PosixIo.h"
#include "libs/filecipher/filecipher.h"
#include "libs/packlib/packlib.h"

#include <unistd.h>

namespace FileProc {

using detail::InjectedFault;
using detail::nativePath;
using detail::Operation;

bool AllocateCompressionBuffers()
{
    if (InjectedFault(Operation::CompressionBuffers, QString()))
        return false;
    return alb() != 0;
}

void DeallocateCompressionBuffers()
{
    dalb();
}

bool AllocateCipherBuffers()
{
    if (InjectedFault(Operation::CipherBuffers, QString()))
        return false;
    return allocate_buffers() != 0;
}

void DeallocateCipherBuffers()
{
    deallocate_buffers();
}

qint32 CompressFile(const QString &source, const QString &target, qint16 flag)
{
    if (const int fault = InjectedFault(Operation::Compress, target))
        return fault;
    return cf(nativePath(source).constData(), nativePath(target).constData(), flag != 0);
}

qint32 DecompressFile(const QString &source, const QString &target, qint16 flag)
{
    if (const int fault = InjectedFault(Operation::Decompress, target))
        return fault;
    return dcf(nativePath(source).constData(), nativePath(target).constData(), flag != 0);
}

qint16 EncipherFile(const QString &source, const QString &target)
{
    if (const int fault = InjectedFault(Operation::Encipher, target))
        return static_cast<qint16>(fault);
    return encrypt_file(nativePath(source).constData(), nativePath(target).constData());
}

qint16 DecipherFile(const QString &source, const QString &target)
{
    if (const int fault = InjectedFault(Operation::Decipher, target))
        return static_cast<qint16>(fault);
    return decrypt_file(nativePath(source).constData(), nativePath(target).constData());
}

namespace {
// Puts a source descriptor back to its start; false when it cannot be.
bool Rewound(int source)
{
    return source >= 0 && ::lseek(source, 0, SEEK_SET) == 0;
}
} // namespace

qint32 CompressFile(int source, int target, const QString &targetName)
{
    if (const int fault = InjectedFault(Operation::Compress, targetName))
        return fault;
    if (!Rewound(source))
        return PACKLIB_SOURCE_UNREADABLE;
    return packlib_cf_fd(source, target);
}

qint32 DecompressFile(int source, int target, const QString &targetName)
{
    if (const int fault = InjectedFault(Operation::Decompress, targetName))
        return fault;
    if (!Rewound(source))
        return PACKLIB_SOURCE_UNREADABLE;
    return packlib_dcf_fd(source, target);
}

qint16 EncipherFile(int source, int target, const QString &targetName)
{
    if (const int fault = InjectedFault(Operation::Encipher, targetName))
        return static_cast<qint16>(fault);
    if (!Rewound(source))
        return FILECIPHER_SOURCE_UNREADABLE;
    return filecipher_encrypt_fd(source, target);
}

qint16 DecipherFile(int source, int target, const QString &targetName)
{
    if (const int fault = InjectedFault(Operation::Decipher, targetName))
        return static_cast<qint16>(fault);
    if (!Rewound(source))
        return FILECIPHER_SOURCE_UNREADABLE;
    return filecipher_decrypt_fd(source, target);
}

} // namespace FileProc

// The thin wrappers around the compression and cipher libraries: every
// buffer allocation and every compression run of the program goes through
// them, with paths in the file system's own encoding.

#include "files/FileProc.h"

#include "files/PosixIo.h"
#include "libs/filecipher/filecipher.h"
#include "libs/packlib/packlib.h"

namespace FileProc {

using detail::nativePath;

bool AllocateCompressionBuffers()
{
    return alb() != 0;
}

void DeallocateCompressionBuffers()
{
    dalb();
}

bool AllocateCipherBuffers()
{
    return allocate_buffers() != 0;
}

void DeallocateCipherBuffers()
{
    deallocate_buffers();
}

qint32 CompressFile(const QString &source, const QString &target, qint16 flag)
{
    return cf(nativePath(source).constData(), nativePath(target).constData(), flag != 0);
}

qint32 DecompressFile(const QString &source, const QString &target, qint16 flag)
{
    return dcf(nativePath(source).constData(), nativePath(target).constData(), flag != 0);
}

} // namespace FileProc

#include "TestFiles.h"

#include <QFile>
#include <QRandomGenerator>

namespace testfiles {

namespace {

QByteArray bytesFrom(QRandomGenerator &generator, qsizetype n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        data[i] = static_cast<char>(generator.bounded(256));
    return data;
}

} // namespace

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList readRecordedArguments(const QString &path)
{
    QByteArray bytes = readFile(path);
    QStringList arguments;
    if (bytes.isEmpty())
        return arguments;
    bytes.chop(1);
    for (const QByteArray &one : bytes.split('\0'))
        arguments << QFile::decodeName(one);
    return arguments;
}

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator generator(seed);
    return bytesFrom(generator, n);
}

QByteArray randomBytes(qsizetype n)
{
    return bytesFrom(*QRandomGenerator::global(), n);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::getrlimit(RLIMIT_FSIZE, &m_limit) != 0
        || ::sigaction(SIGXFSZ, &ignore, &m_action) != 0)
        return;
    struct rlimit small = m_limit;
    small.rlim_cur = static_cast<rlim_t>(bytes);
    m_active = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_limit);
    ::sigaction(SIGXFSZ, &m_action, nullptr);
}

} // namespace testfiles

#include "network/fileserver.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>

#include <cstring>
#include <limits>

FileServer::FileServer()
    : QObject(nullptr)
{
}

FileServer::~FileServer()
{
    qDebug() << "~FileServer running";
    closeFile();
}

void FileServer::closeFile()
{
    mBuffer.reset();
    mStream.reset();
    if (mFile)
        mFile->close();
    mFile.reset();
}

void FileServer::initFileConfig(const QString &directory, const QString &name)
{
    m_blocksize = 0;
    mSize = 0;
    mBlockLength = kBlockLength;
    mBlock.clear();
    mFileName = name;
    setFile(directory + name);
}

void FileServer::setFile(const QString &path)
{
    closeFile();
    m_blocksize = 0;
    mSize = 0;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        qDebug() << "FileServer : file can't read!";
        return;
    }
    mFile = std::move(file);
    mSize = mFile->size();
    const qint64 blocks = mSize / mBlockLength + (mSize % mBlockLength != 0 ? 1 : 0);
    // The block index travels as 16 bits on the wire but counts as an int
    // here; a file of more than INT_MAX blocks would be 2.7 TB.
    m_blocksize = int(qMin<qint64>(blocks, std::numeric_limits<int>::max()));
    mStream = std::make_unique<QDataStream>(mFile.get());
    mBuffer = std::make_unique<char[]>(size_t(mBlockLength));
}

QByteArray FileServer::getBlockData(int index)
{
    if (!mFile || !mStream || index < 0)
        return QByteArray();
    std::memset(mBuffer.get(), 0, size_t(mBlockLength));
    mBlock.clear();
    // Every read seeks first: resends ask for blocks out of order.
    if (!mFile->seek(qint64(index) * mBlockLength))
        return QByteArray();
    mStream->resetStatus();
    const int read = mStream->readRawData(mBuffer.get(), int(mBlockLength));
    if (read <= 0)
        return QByteArray();
    mBlock = QByteArray(mBuffer.get(), read);
    return mBlock;
}

#ifndef FILESERVER_H
#define FILESERVER_H

// Reads one of the files that LAN clients download ("ui_utf_8.xml",
// "images.zip") as numbered blocks of 1300 bytes: block i covers the bytes
// from i x 1300 to the smaller of (i + 1) x 1300 and the file's size. The
// panel only reads these files. One reader per transfer, used by one session
// worker thread only, so it has no lock.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QDataStream;
class QFile;

class FileServer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kBlockLength = 1300;

    FileServer();
    ~FileServer() override;

    // Opens directory + name (plain concatenation: the directory ends in
    // "/"); a file that can't be opened leaves 0 bytes and 0 blocks.
    void initFileConfig(const QString &directory, const QString &name);
    void setFile(const QString &path);

    // Block index, or an empty array when nothing can be read (no file, a
    // negative index, an index at or past the block count, a read error).
    QByteArray getBlockData(int index);

    QString fileName() const { return mFileName; }
    qint64 size() const { return mSize; }
    int blocksize() const { return m_blocksize; }

private:
    void closeFile();

    QString mFileName;
    std::unique_ptr<QFile> mFile;
    int m_blocksize = 0;
    qint64 mSize = 0;
    qint64 mBlockLength = kBlockLength;
    QByteArray mBlock;
    std::unique_ptr<QDataStream> mStream;
    std::unique_ptr<char[]> mBuffer;
};

#endif // FILESERVER_H

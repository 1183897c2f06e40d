// The file block reader over real files: block counts and boundaries, reads
// out of order, and files that can't be read.

#include "lanfixture.h"
#include "logcapture.h"
#include "network/fileserver.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

// Blocks 0 and 1 start with different bytes (0 and 145), so data read from the wrong offset shows
// up in a comparison.
QByteArray pattern(int size)
{
    return LanService::fileBytes(size);
}

} // namespace

// The cases share one log capture and one folder, so a case that counts messages clears the log
// first.
class FileServerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void blocksCoverTheFileIn1300ByteSteps_data();
    void blocksCoverTheFileIn1300ByteSteps();
    void everyReadSeeksFirst();
    void unreadableFileHasNoBlocks_data();
    void unreadableFileHasNoBlocks();
    void releasingTheReaderIsLogged();

private:
    TempWorkDir mDir;
    std::unique_ptr<LogCapture> mLog;
};

void FileServerTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mDir.isValid());
}

void FileServerTest::blocksCoverTheFileIn1300ByteSteps_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("blocks");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one byte") << 1 << 1;
    QTest::newRow("one block exactly") << 1300 << 1;
    QTest::newRow("two blocks exactly") << 2600 << 2;
    QTest::newRow("one byte past two blocks") << 2601 << 3;
    // 3846 full blocks cover 4,999,800 bytes, and the last 200 need one more.
    QTest::newRow("large") << 5 * 1000 * 1000 << 3847;
}

void FileServerTest::blocksCoverTheFileIn1300ByteSteps()
{
    QFETCH(int, size);
    QFETCH(int, blocks);
    const QByteArray content = pattern(size);
    QVERIFY(mDir.writeFile("ui_utf_8.xml", content));

    FileServer reader;
    reader.initFileConfig(mDir.path() + "/", "ui_utf_8.xml");
    QCOMPARE(reader.fileName(), QString("ui_utf_8.xml"));
    QCOMPARE(reader.size(), qint64(size));
    QCOMPARE(reader.blocksize(), blocks);

    QByteArray joined;
    for (int i = 0; i < blocks; ++i) {
        const QByteArray block = reader.getBlockData(i);
        // The last block is only as long as what remains: 2601 bytes come as 1300, 1300 and 1.
        QCOMPARE(block.size(), qMin(1300, size - i * 1300));
        joined += block;
    }
    QCOMPARE(joined, content);
    // Indexes just past the end, far past it and below zero must all give empty data. For the
    // empty file this asks for block 0.
    QVERIFY(reader.getBlockData(blocks).isEmpty());
    QVERIFY(reader.getBlockData(blocks + 1000).isEmpty());
    QVERIFY(reader.getBlockData(-1).isEmpty());
}

void FileServerTest::everyReadSeeksFirst()
{
    const QByteArray content = pattern(4000);
    QVERIFY(mDir.writeFile("images.zip", content));
    FileServer reader;
    reader.initFileConfig(mDir.path() + "/", "images.zip");
    // The order 1, 0, 3, 1 goes backwards, skips a block and repeats one, so a reader that merely
    // continued from its last position would fail.
    QCOMPARE(reader.getBlockData(1), content.mid(1300, 1300));
    QCOMPARE(reader.getBlockData(0), content.mid(0, 1300));
    // Block 3 starts at 3900 and holds the last 100 of the 4000 bytes.
    QCOMPARE(reader.getBlockData(3), content.mid(3900));
    QCOMPARE(reader.getBlockData(1), content.mid(1300, 1300));
}

void FileServerTest::unreadableFileHasNoBlocks_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "absent.xml";
    QTest::newRow("a folder") << "folder";
}

void FileServerTest::unreadableFileHasNoBlocks()
{
    QFETCH(QString, name);
    // mkpath also succeeds when the folder exists, so each data row can call it.
    QVERIFY(QDir(mDir.path()).mkpath("folder"));
    mLog->clear();
    FileServer reader;
    reader.initFileConfig(mDir.path() + "/", name);
    QCOMPARE(mLog->count("FileServer : file can't read!"), 1);
    // The name is kept although the file could not be read.
    QCOMPARE(reader.fileName(), name);
    QCOMPARE(reader.size(), qint64(0));
    QCOMPARE(reader.blocksize(), 0);
    QVERIFY(reader.getBlockData(0).isEmpty());
}

void FileServerTest::releasingTheReaderIsLogged()
{
    mLog->clear();
    {
        // The inner scope destroys the reader before the log is counted. Its file is missing, so
        // the message must come even when nothing could be read.
        FileServer reader;
        reader.initFileConfig(mDir.path() + "/", "absent.xml");
    }
    QCOMPARE(mLog->count("~FileServer running"), 1);
}

KELVARA_TEST_MAIN(FileServerTest)
#include "tst_fileserver.moc"

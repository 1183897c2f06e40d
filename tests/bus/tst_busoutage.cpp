// A line that goes away while the user keeps tapping: the frames queued
// during the outage must not all fire at the board once it is back. A frame
// that waited longer than the limit for the closed port is dropped, with one
// log line per outage; frames queued once the line is back go out as usual.

#include "bus/commanager.h"
#include "buspeer.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {

const char kDropLine[] = "comPort closed: frames that waited over 1000 ms dropped";
const int kLimitMs = 1000;

tsenddata tapFor(uchar board)
{
    const QByteArray frame = BusPeer::frame(0x01, board, 0x01, QByteArray::fromHex("010100"));
    tsenddata entry;
    entry.queue = comManager::GetInstance()->GetCurSendQueue();
    entry.type = 1;
    memcpy(entry.data, frame.constData(), size_t(frame.size()));
    return entry;
}

QList<int> boardsOf(const QList<BusPeer::Frame> &frames)
{
    QList<int> boards;
    for (const BusPeer::Frame &f : frames)
        boards << int(uchar(f.bytes.at(4)));
    return boards;
}

} // namespace

class BusOutageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void framesQueuedDuringAnOutageNeverReachTheBoardThatComesBack();
    void cleanupTestCase();

private:
    // The board goes: its line hangs up and the device disappears.
    void boardGone();
    // A new board on the same device name; waits until the port is open.
    BusPeer *boardBack();

    std::unique_ptr<TempWorkDir> mDir;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<BusPeer> mPeer;
    QString mLink;
};

void BusOutageTest::initTestCase()
{
    mDir = std::make_unique<TempWorkDir>();
    mLog = std::make_unique<LogCapture>();
    mLink = mDir->filePath("ttyS2");
    comManager *m = comManager::GetInstance();
    m->setStaleFrameLimit(kLimitMs);
    m->setPortName(mLink);
    QVERIFY(boardBack() != nullptr);
    m->comThreadStart();
    QTRY_VERIFY_WITH_TIMEOUT(m->isPortOpen(), 5000);
}

void BusOutageTest::cleanupTestCase()
{
    QFile::remove(mLink);
}

void BusOutageTest::boardGone()
{
    const int failures = mLog->count("comPort read ERR !");
    mPeer->hangUp();
    // The pty's number may soon belong to another process's line.
    QVERIFY(QFile::remove(mLink));
    QVERIFY(mLog->waitFor("comPort read ERR !", 5000, failures + 1));
    QTRY_VERIFY_WITH_TIMEOUT(!comManager::GetInstance()->isPortOpen(), 5000);
}

BusPeer *BusOutageTest::boardBack()
{
    mPeer = std::make_unique<BusPeer>();
    if (!mPeer->isValid() || !QFile::link(mPeer->portName(), mLink))
        return nullptr;
    return mPeer.get();
}

void BusOutageTest::framesQueuedDuringAnOutageNeverReachTheBoardThatComesBack()
{
    comManager *m = comManager::GetInstance();
    m->AddSendData(tapFor(0x02));
    QVERIFY(mPeer->waitForFrames(1, 5000));

    for (int outage = 1; outage <= 2; ++outage) {
        boardGone();
        // Taps while the line is down, then longer than the limit passes.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(m->AddSendData(tapFor(uchar(0x10 + i))), 0);
        QTest::qWait(kLimitMs + 500);

        BusPeer *board = boardBack();
        QVERIFY(board != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(m->isPortOpen(), 5000);
        // A tap once the line is back goes out, and it is the only frame the
        // board gets: the queue is first in, first out, so anything stale
        // would have arrived before it.
        QCOMPARE(m->AddSendData(tapFor(0x40)), 0);
        QVERIFY(board->waitForFrames(1, 5000));
        QTRY_VERIFY_WITH_TIMEOUT(!m->ReadSendData().has_value(), 5000);
        QCOMPARE(boardsOf(board->frames()), QList<int>{0x40});
        QCOMPARE(mLog->count(kDropLine), outage);
    }
}

KELVARA_TEST_MAIN(BusOutageTest)
#include "tst_busoutage.moc"

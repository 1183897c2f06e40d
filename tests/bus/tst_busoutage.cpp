// A line that goes away while the user keeps tapping: the frames queued
// during the outage must not all fire at the board once it is back. A frame
// that waited longer than the limit for the closed port is dropped, with one
// log line per outage; frames queued once the line is back go out as usual.
// A line that comes back broken, opening and failing again at once, doesn't
// make the frames forget the time they already waited.

#include "bus/commanager.h"
#include "bus/comreceive.h"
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
    void framesKeepTheTimeTheyWaitedWhenTheLineFlaps();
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

void BusOutageTest::framesKeepTheTimeTheyWaitedWhenTheLineFlaps()
{
    comManager *m = comManager::GetInstance();
    // The outage after the flap lasts one rest of the receive thread
    // between two attempts, well within the limit; only the whole wait,
    // from before the flap, is over it.
    const int limitMs = 2 * comReceive::kReopenPauseMs;
    const int waitBeforeFlapMs = 3 * comReceive::kReopenPauseMs / 2;
    m->setStaleFrameLimit(limitMs);

    // A scene step's long pause keeps the send thread away from the queue
    // while the line flaps, as a busy send thread would be.
    mPeer->clear();
    tsenddata step = tapFor(0x03);
    step.delay = scaledWait(8000);
    QCOMPARE(m->AddSendData(step), 0);
    QVERIFY(mPeer->waitForFrames(1, 5000));

    boardGone();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m->AddSendData(tapFor(uchar(0x20 + i))), 0);
    QTest::qWait(waitBeforeFlapMs);

    // A device that opens and fails at its first read: the port is open for
    // a moment and closed again before the send thread looks.
    const int failures = mLog->count("comPort read ERR !");
    {
        QFile broken(mLink);
        QVERIFY(broken.open(QIODevice::WriteOnly));
    }
    QVERIFY(mLog->waitFor("comPort read ERR !", 5000, failures + 1));
    QVERIFY(QFile::remove(mLink));

    BusPeer *board = boardBack();
    QVERIFY(board != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(m->isPortOpen(), 5000);
    QCOMPARE(m->AddSendData(tapFor(0x40)), 0);
    QVERIFY(board->waitForFrames(1, scaledWait(20000)));
    QTRY_VERIFY_WITH_TIMEOUT(!m->ReadSendData().has_value(), 5000);
    QCOMPARE(boardsOf(board->frames()), QList<int>{0x40});
    QCOMPARE(mLog->count(QStringLiteral("comPort closed: frames that waited over %1 ms dropped")
                             .arg(limitMs)),
             1);
}

KELVARA_TEST_MAIN(BusOutageTest)
#include "tst_busoutage.moc"

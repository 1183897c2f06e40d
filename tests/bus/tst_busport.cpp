// The port's life: frames queued before the port exists wait for it, a port
// that can't be opened or that hangs up logs one line, and no bus thread
// spins on the CPU meanwhile.

#include "bus/commanager.h"
#include "buspeer.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QFile>
#include <QtTest>

#include <sys/resource.h>

namespace {

// CPU time used by the whole process so far, in milliseconds.
qint64 processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

tsenddata relayEntry(uchar board, uchar mask, uchar value)
{
    const QByteArray frame = BusPeer::frame(0x01, board, 0x01, QByteArray(1, char(mask)) + char(value) + '\0');
    tsenddata entry;
    entry.queue = comManager::GetInstance()->GetCurSendQueue();
    entry.type = 1;
    memcpy(entry.data, frame.constData(), size_t(frame.size()));
    return entry;
}

} // namespace

class BusPortTest : public QObject
{
    Q_OBJECT
private slots:
    void framesQueuedBeforeThePortWaitForIt();
};

void BusPortTest::framesQueuedBeforeThePortWaitForIt()
{
    TempWorkDir dir;
    LogCapture log;
    BusPeer peer;
    QVERIFY(peer.isValid());
    const QString link = dir.filePath("ttyS2");

    comManager *m = comManager::GetInstance();
    // This is about frames that wait for a port to appear; how long they
    // may wait is tst_busoutage's matter.
    m->setStaleFrameLimit(60000);
    m->setPortName(link);
    m->AddSendData(relayEntry(0x02, 0x01, 0x01));
    m->comThreadStart();
    m->AddSendData(relayEntry(0x03, 0x02, 0x02));

    // The port is missing: one line, no frame lost, no spinning.
    QVERIFY(log.waitFor("comPort open ERR !", 5000));
    const qint64 cpuBefore = processCpuMs();
    QTest::qWait(2500);
    QVERIFY2(processCpuMs() - cpuBefore < 500, "a bus thread spins while the port is missing");
    QCOMPARE(log.count("comPort open ERR !"), 1);
    QCOMPARE(peer.frameCount(), 0);
    QVERIFY(m->ReadSendData().has_value());

    // The port appears: both frames go out, in order.
    QVERIFY(QFile::link(peer.portName(), link));
    QVERIFY(peer.waitForFrames(2, 5000));
    const QList<BusPeer::Frame> got = peer.frames();
    QCOMPARE(int(uchar(got.at(0).bytes.at(4))), 0x02);
    QCOMPARE(int(uchar(got.at(1).bytes.at(4))), 0x03);
    QCOMPARE(log.count("comPort send ERR !"), 0);

    // The peer hangs up: one line, and again no spinning. The link goes at
    // once: the pty's number may soon belong to another process's line.
    peer.hangUp();
    QVERIFY(QFile::remove(link));
    QVERIFY(log.waitFor("comPort read ERR !", 5000));
    const qint64 cpuAfterHangUp = processCpuMs();
    QTest::qWait(2500);
    QVERIFY2(processCpuMs() - cpuAfterHangUp < 500, "a bus thread spins after the line hung up");
    QCOMPARE(log.count("comPort read ERR !"), 1);
    QCOMPARE(log.count("comPort open ERR !"), 1);

    // A line that comes back is used again.
    BusPeer second;
    QVERIFY(QFile::link(second.portName(), link));
    m->AddSendData(relayEntry(0x04, 0x04, 0x04));
    QVERIFY(second.waitForFrames(1, 5000));
    QCOMPARE(int(uchar(second.frames().first().bytes.at(4))), 0x04);
    QVERIFY(QFile::remove(link));
}

KELVARA_TEST_MAIN(BusPortTest)
#include "tst_busport.moc"

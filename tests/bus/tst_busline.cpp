// The whole bus over a pseudo-terminal: frames queued by the panel arrive at
// the peer byte for byte and with their pauses; frames written by the peer
// reach the relay table, the sensor list and the Modbus path. The line is
// left in cooked mode, so the panel must make it raw itself (frames carry
// 0x0A, 0x0D, 0x11 and 0x13).

#include "bus/commanager.h"
#include "bus/comreceive.h"
#include "buspeer.h"
#include "devices/shareprovider.h"
#include "logcapture.h"
#include "testmain.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtTest>

#include <memory>

namespace {

tsenddata entryFor(const QByteArray &frame, int type, int delay = 0, uchar fill = 0xEE)
{
    tsenddata entry;
    entry.queue = comManager::GetInstance()->GetCurSendQueue();
    entry.type = type;
    entry.delay = delay;
    // Bytes past the frame must never reach the line.
    memset(entry.data, fill, sizeof entry.data);
    memcpy(entry.data, frame.constData(), size_t(qMin(frame.size(), 20)));
    return entry;
}

struct ModbusReply
{
    uchar target, rectype, relayid, port;
    QByteArray recdata;
};

} // namespace

class BusLineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void entriesLeaveWithExactBytes_data();
    void entriesLeaveWithExactBytes();
    void entryOfUnknownTypeSendsNothing();
    void pausesAreHonouredInOrder();
    void statusFramesReachRelayTable_data();
    void statusFramesReachRelayTable();
    void sensorReportQueuedWhenSensorsConfigured();
    void modbusReplyCarriesPortAndDataByLength();
    void secondStartDoesNothing();

private:
    BusPeer mPeer{false};
    std::unique_ptr<LogCapture> mLog;
    QMutex mLock;
    QList<QList<uchar>> mRelayFrames;
    QList<ModbusReply> mModbus;
};

void BusLineTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mPeer.isValid());
    comManager *m = comManager::GetInstance();
    m->setPortName(mPeer.portName());
    m->comThreadStart();
    QVERIFY(m->receiver() != nullptr);
    connect(m->receiver(), &comReceive::receivecomplete, this,
            [this](uchar target, uchar rectype, uchar relayid, uchar val, uchar mark, uchar reserve) {
                QMutexLocker locker(&mLock);
                mRelayFrames.append({target, rectype, relayid, val, mark, reserve});
            },
            Qt::DirectConnection);
    connect(m->receiver(), &comReceive::receivemodbuscomplete, this,
            [this](uchar target, uchar rectype, uchar relayid, uchar port, QByteArray recdata) {
                QMutexLocker locker(&mLock);
                mModbus.append({target, rectype, relayid, port, recdata});
            },
            Qt::DirectConnection);
    QTRY_VERIFY_WITH_TIMEOUT(m->isPortOpen(), 5000);
}

void BusLineTest::init()
{
    // Let anything still queued leave first.
    QTRY_VERIFY_WITH_TIMEOUT(!comManager::GetInstance()->ReadSendData().has_value(), 5000);
    mPeer.clear();
    mLog->clear();
    QMutexLocker locker(&mLock);
    mRelayFrames.clear();
    mModbus.clear();
}

void BusLineTest::entriesLeaveWithExactBytes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("frame");
    // Payloads hold the bytes a cooked line would translate or swallow.
    QTest::newRow("relay command, 10 bytes")
        << 1 << BusPeer::frame(0x01, 0x0A, 0x01, QByteArray::fromHex("0d110a"));
    QTest::newRow("Modbus port 0, 12 bytes")
        << 2 << BusPeer::frame(0x01, 0x13, 0x13, QByteArray::fromHex("0a0d111303"));
    QTest::newRow("Modbus port 2, 13 bytes")
        << 3 << BusPeer::frame(0x01, 0x11, 0x13, QByteArray::fromHex("020a0d111303"));
}

void BusLineTest::entriesLeaveWithExactBytes()
{
    QFETCH(int, type);
    QFETCH(QByteArray, frame);
    comManager::GetInstance()->AddSendData(entryFor(frame, type));
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QTest::qWait(50);
    const QList<BusPeer::Frame> got = mPeer.frames();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().bytes.toHex(), frame.toHex());
    QCOMPARE(mPeer.strayBytes().toHex(), QByteArray());
    QTRY_VERIFY(!comManager::GetInstance()->ReadSendData().has_value());
}

void BusLineTest::entryOfUnknownTypeSendsNothing()
{
    comManager *m = comManager::GetInstance();
    const QByteArray first = BusPeer::frame(0x01, 0x02, 0x01, QByteArray::fromHex("010100"));
    const QByteArray second = BusPeer::frame(0x01, 0x03, 0x01, QByteArray::fromHex("020200"));
    m->AddSendData(entryFor(first, 0));
    m->AddSendData(entryFor(first, 4));
    m->AddSendData(entryFor(second, 1));
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QTest::qWait(100);
    const QList<BusPeer::Frame> got = mPeer.frames();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().bytes.toHex(), second.toHex());
    QVERIFY(!m->ReadSendData().has_value());
}

void BusLineTest::pausesAreHonouredInOrder()
{
    // A pause belongs to the entry it is queued with and follows that entry's
    // frame. The peer stamps a frame when it gets to read it, which can be
    // late on a loaded machine, so a pause is checked from the moment the
    // entries were queued (a lower bound that no delay can break), and the
    // frames without a pause get a whole pause's length of slack.
    comManager *m = comManager::GetInstance();
    constexpr qint64 pauseMs = 400;
    const int pauses[] = {0, int(pauseMs), 0, 0};
    QList<QByteArray> sent;
    const qint64 queuedNs = BusPeer::now();
    for (int i = 0; i < 4; ++i) {
        sent << BusPeer::frame(0x01, uchar(0x20 + i), 0x01, QByteArray::fromHex("0101") + char(i));
        m->AddSendData(entryFor(sent.last(), 1, pauses[i]));
    }
    QVERIFY(mPeer.waitForFrames(4, 5000));
    const QList<BusPeer::Frame> got = mPeer.frames();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(got.at(i).bytes.toHex(), sent.at(i).toHex());
    const qint64 pauseNs = pauseMs * 1000 * 1000;
    QVERIFY2(got.at(2).arrivalNs - queuedNs >= pauseNs,
             "third frame came before the second frame's pause had passed");
    QVERIFY2(got.at(1).arrivalNs - queuedNs < pauseNs,
             "the second frame waited for its own pause");
    QVERIFY2(got.at(3).arrivalNs - got.at(2).arrivalNs < pauseNs,
             "a frame without pause was held back");
}

void BusLineTest::statusFramesReachRelayTable_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<int>>("cuts");
    QTest::addColumn<int>("crcErrors");
    QByteArray bad = BusPeer::statusFrame(0x31, 0x01, 0xFF, 0xFF);
    bad[9] = char(bad.at(9) ^ 0x01);
    QTest::newRow("whole") << QByteArray() << QList<int>{} << 0;
    QTest::newRow("split across two reads") << QByteArray() << QList<int>{4} << 0;
    QTest::newRow("split across three reads") << QByteArray() << QList<int>{1, 8} << 0;
    QTest::newRow("after garbage") << QByteArray("\x0a\x0d\x11\x13VxN", 7) << QList<int>{} << 0;
    QTest::newRow("after a bad check byte") << bad << QList<int>{} << 1;
}

void BusLineTest::statusFramesReachRelayTable()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<int>, cuts);
    QFETCH(int, crcErrors);
    setrelaymapdata(0x30, 0x00, 0xFF);
    setrelaymapdata(0x31, 0x00, 0xFF);

    // Mask 0x0D with value 0x11 carries the bytes a cooked line would eat.
    const QByteArray frame = BusPeer::statusFrame(0x30, 0x01, 0x0D, 0x11, 0x13, 2);
    QList<int> shifted;
    for (int cut : cuts)
        shifted << before.size() + cut;
    mPeer.writeSplit(before + frame, shifted);

    // The receiver stores the table and the reserve byte before it signals,
    // so wait for the signal: it is the last thing a frame does.
    const auto relayFrameCount = [this] {
        QMutexLocker locker(&mLock);
        return mRelayFrames.size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(relayFrameCount(), 1, 5000);
    QCOMPARE(getrelaymapdata(0x30, 0xFF), 0x11 & 0x0D);
    QCOMPARE(getComReserveByte(0x30 * 256 + 0x0D), 0x13);
    QTest::qWait(50);
    QMutexLocker locker(&mLock);
    QCOMPARE(mRelayFrames.size(), 1);
    QCOMPARE(mRelayFrames.first(), (QList<uchar>{0x01, 0x02, 0x30, 0x11, 0x0D, 0x13}));
    QCOMPARE(getrelaymapdata(0x31, 0xFF), 0);
    QCOMPARE(mLog->count("crc err !"), crcErrors);
}

void BusLineTest::sensorReportQueuedWhenSensorsConfigured()
{
    setHadCanHumiture(true);
    mPeer.write(BusPeer::sensorReport(0x21, 0x01, '+', 19, 9, 0x0A, 0x0D));
    QTRY_VERIFY_WITH_TIMEOUT(ReadHumitureListFirst().has_value(), 5000);
    const t_humiture reading = *ReadHumitureListFirst();
    QCOMPARE(int(reading.id), 0x21);
    QCOMPARE(int(reading.tempInt), 19);
    QCOMPARE(int(reading.tempDec), 9);
    QCOMPARE(int(reading.humiInt), 0x0A);
    QCOMPARE(int(reading.humiDec), 0x0D);
    DelHumitureListFirst();
    setHadCanHumiture(false);
}

void BusLineTest::modbusReplyCarriesPortAndDataByLength()
{
    setHadModbus(true);
    mPeer.write(BusPeer::modbusReply(0x40, 0x01, 0x13, -1, 0x11, 0x00, 0x0D, 0x01, 0x0A)
                + BusPeer::modbusReply(0x40, 0x01, 0x13, 2, 0x11, 0x00, 0x0D, 0x01, 0x0A));
    QTRY_COMPARE_WITH_TIMEOUT([this] { QMutexLocker l(&mLock); return mModbus.size(); }(), 2, 5000);
    QMutexLocker locker(&mLock);
    QCOMPARE(int(mModbus.at(0).port), 0);
    QCOMPARE(mModbus.at(0).recdata.toHex(), QByteArray("11000d010a"));
    QCOMPARE(int(mModbus.at(1).port), 2);
    QCOMPARE(mModbus.at(1).recdata.toHex(), QByteArray("11000d010a"));
    QCOMPARE(int(mModbus.at(1).relayid), 0x40);
    QCOMPARE(int(mModbus.at(1).rectype), 0x13);
    setHadModbus(false);
}

void BusLineTest::secondStartDoesNothing()
{
    comReceive *before = comManager::GetInstance()->receiver();
    comManager::GetInstance()->comThreadStart();
    QCOMPARE(mLog->count("comManager threads already started"), 1);
    QCOMPARE(comManager::GetInstance()->receiver(), before);
    // Still one sender: a frame goes out once.
    const QByteArray frame = BusPeer::frame(0x01, 0x05, 0x01, QByteArray::fromHex("010100"));
    comManager::GetInstance()->AddSendData(entryFor(frame, 1));
    QVERIFY(mPeer.waitForFrames(1, 5000));
    QTest::qWait(150);
    QCOMPARE(mPeer.frameCount(), 1);
}

KELVARA_TEST_MAIN(BusLineTest)
#include "tst_busline.moc"

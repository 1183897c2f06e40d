// The device-choice list that meetings take their devices from.

#include "core/deviceslist.h"
#include "testmain.h"

#include <QtTest>

namespace {

// Flattens the groups into one text, so a single comparison covers values and order. A group reads
// "title [choose,current]" followed by its states as label/itemid/status/attr; groups are joined
// by " | ", and an empty list gives an empty text.
QString describe(const QList<m_deviceObject> &groups)
{
    QStringList out;
    for (const m_deviceObject &g : groups) {
        QStringList states;
        for (const d_device &s : g.attributes)
            states << QString("%1/%2/%3/%4").arg(s.modelData, s.itemid).arg(s.status).arg(s.attr);
        out << QString("%1 [%2,%3] %4").arg(g.title).arg(g.chooseState).arg(g.currentState)
                   .arg(states.join(' '));
    }
    return out.join(" | ");
}

} // namespace

class DevicesListTest : public QObject
{
    Q_OBJECT
private slots:
    void rowsGroupByTitle_data();
    void rowsGroupByTitle();
    void getInstanceKeepsOneList();
};

void DevicesListTest::rowsGroupByTitle_data()
{
    // Each row: the rows handed over ("title;choose;current;label;itemid;status;attr"),
    // the kind asked for, and what comes back.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("attr");
    QTest::addColumn<QString>("expected");

    // The group comes back once for each of its states of the kind asked for. Both states here
    // have kind 8, so the whole group appears twice.
    QTest::newRow("two states of one title keep their order")
        << QStringList{"Hall;1;0;on;0x0101;1;8", "Hall;1;0;off;0x0102;0;8"} << 8
        << "Hall [1,0] on/0x0101/1/8 off/0x0102/0/8 | Hall [1,0] on/0x0101/1/8 off/0x0102/0/8";
    // Within a group the itemid identifies a state: the second row overwrites label and status
    // instead of adding a state.
    QTest::newRow("same row twice keeps one state with the second values")
        << QStringList{"Hall;0;0;on;0x0101;1;8", "Hall;0;0;lamp on;0x0101;0;8"} << 8
        << "Hall [0,0] lamp on/0x0101/0/8";
    QTest::newRow("a known item takes the new kind")
        << QStringList{"Hall;0;0;on;0x0101;1;8", "Hall;0;0;on;0x0101;1;21"} << 21
        << "Hall [0,0] on/0x0101/1/21";
    // The second row's 0 and 5 are dropped, so the group stays at [1,2]. The kind selects whole
    // groups: the state of kind 3 comes along because its neighbour has kind 8.
    QTest::newRow("later rows keep the group's choice and state")
        << QStringList{"Hall;1;2;on;0x0101;1;8", "Hall;0;5;off;0x0102;0;3"} << 8
        << "Hall [1,2] on/0x0101/1/8 off/0x0102/0/3";
    QTest::newRow("groups in the order they came, only those with the kind")
        << QStringList{"Desk;0;0;on;0x0201;1;8", "Blind;0;0;open;0x0301;1;21",
                       "Hall;0;1;on;0x0101;1;8"}
        << 8 << "Desk [0,0] on/0x0201/1/8 | Hall [0,1] on/0x0101/1/8";
    QTest::newRow("no state of the kind gives nothing")
        << QStringList{"Blind;0;0;open;0x0301;1;21"} << 8 << "";
    QTest::newRow("empty list gives nothing") << QStringList{} << 8 << "";
}

void DevicesListTest::rowsGroupByTitle()
{
    QFETCH(QStringList, rows);
    QFETCH(int, attr);
    QFETCH(QString, expected);
    DevicesList list;
    for (const QString &row : rows) {
        const QStringList f = row.split(';');
        // Stops a malformed row before the indexes up to f[6] are used.
        QCOMPARE(f.size(), 7);
        list.initDevicesList(f[0], f[1].toInt(), f[2].toInt(), f[3], f[4], f[5].toInt(),
                             f[6].toInt());
    }
    QCOMPARE(describe(list.getDevicesListByInt(attr)), expected);
}

void DevicesListTest::getInstanceKeepsOneList()
{
    DevicesList *list = DevicesList::GetInstance();
    // The shared list has to start empty, which holds because the other test fills a local
    // DevicesList and not this instance.
    QVERIFY(list->getDevicesListByInt(8).isEmpty());
    list->initDevicesList("Hall", 0, 0, "on", "0x0101", 1, 8);
    QCOMPARE(DevicesList::GetInstance(), list);
    QCOMPARE(DevicesList::GetInstance()->getDevicesListByInt(8).size(), 1);
}

KELVARA_TEST_MAIN(DevicesListTest)
#include "tst_deviceslist.moc"

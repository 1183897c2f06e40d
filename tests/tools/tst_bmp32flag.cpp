/*
 * Runs bmp32flag on "img.bmp" in a fresh folder and compares its exit code, its console line and
 * the bytes of the file afterwards. The tool edits the file in place: it fills the four marker
 * bytes of a 32-bit BMP with 0xFF or with zero, depending on the flag argument. The expected exit
 * code is 0 for failures too, so only the message and the file's content tell the outcomes apart.
 * The _data slots supply the rows for the slot of the same name.
 */
#include "tempworkdir.h"
#include "testmain.h"
#include "toolrig.h"

#include <QtTest>

using namespace ToolRig;

class TestBmp32Flag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void markerIsWrittenOnlyInto32BitBmp_data();
    void markerIsWrittenOnlyInto32BitBmp();
    void badArgumentsAreReported_data();
    void badArgumentsAreReported();
    void failingWriteIsReportedNotSuccess();
};

void TestBmp32Flag::initTestCase()
{
    qInfo() << "bmp32flag under test:" << toolPath("bmp32flag");
}

void TestBmp32Flag::markerIsWrittenOnlyInto32BitBmp_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("message");

    // The marker follows "BM" (2 bytes) and the file size (4 bytes), so it fills bytes 6 to 9. The
    // image is taken by value, so the caller's array stays as it was.
    const auto marked = [](QByteArray image, char fill) {
        return image.replace(6, 4, QByteArray(4, fill));
    };
    QTest::newRow("1 sets") << bmp32(64) << "1" << marked(bmp32(64), char(0xFF))
                            << "set 32bpp flag success:img.bmp";
    QTest::newRow("10 sets: only the first character counts")
        << bmp32(64) << "10" << marked(bmp32(64), char(0xFF)) << "set 32bpp flag success:img.bmp";
    QTest::newRow("0 clears") << bmp32(64, 0xFFFFFFFF) << "0" << bmp32(64)
                              << "clear 32bpp flag success:img.bmp";
    // In the file this marker reads 05 0D 0A 1A: neither all zero nor all 0xFF, and with bytes
    // that a text-mode read or write would change.
    QTest::newRow("01 clears an odd marker") << bmp32(64, 0x1A0A0D05) << "01" << bmp32(64)
                                             << "clear 32bpp flag success:img.bmp";
    QTest::newRow("header only") << bmp32(0) << "1" << marked(bmp32(0), char(0xFF))
                                 << "set 32bpp flag success:img.bmp";

    // Refused: the file stays as it was.
    QTest::newRow("flag x") << bmp32(32) << "x" << bmp32(32) << "invalid para...";
    // An empty argument still counts as one, so the expected message is the one for a bad value,
    // not the one for too few arguments.
    QTest::newRow("empty flag") << bmp32(32) << "" << bmp32(32) << "invalid para...";
    QTest::newRow("24 bits per pixel") << bmp24(48) << "1" << bmp24(48) << "not 32bpp file:img.bmp";
    QTest::newRow("not a BMP") << notBmp() << "1" << notBmp() << "not bmp file:img.bmp";
    // The 30 bytes do begin with "BM", so the failed read has to be reported, not a wrong
    // signature.
    QTest::newRow("shorter than the headers")
        << truncatedBmp() << "1" << truncatedBmp() << "read file fail:img.bmp";
    QTest::newRow("empty file") << QByteArray() << "0" << QByteArray() << "read file fail:img.bmp";
}

void TestBmp32Flag::markerIsWrittenOnlyInto32BitBmp()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, flag);
    QFETCH(QByteArray, expected);
    QFETCH(QString, message);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("img.bmp", image));
    const Result r = run(toolPath("bmp32flag"), { "img.bmp", flag }, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines, QStringList{ message });
    // Compares the whole file, so a change outside the marker or a different length fails as well.
    QCOMPARE(dir.readFile("img.bmp"), expected);
}

void TestBmp32Flag::badArgumentsAreReported_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("no arguments") << QStringList() << "too few argments...";
    QTest::newRow("no flag") << QStringList{ "img.bmp" } << "too few argments...";
    QTest::newRow("missing file") << QStringList{ "none.bmp", "1" } << "file not found: none.bmp...";
}

void TestBmp32Flag::badArgumentsAreReported()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("img.bmp", bmp32(16)));
    const Result r = run(toolPath("bmp32flag"), args, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines, QStringList{ message });
    QCOMPARE(dir.readFile("img.bmp"), bmp32(16));
    // A tool that opened the missing file in a creating mode would leave it behind.
    QVERIFY(!QFile::exists(dir.filePath("none.bmp")));
}

void TestBmp32Flag::failingWriteIsReportedNotSuccess()
{
    TempWorkDir dir;
    const QByteArray image = bmp32(32);
    QVERIFY(dir.writeFile("img.bmp", image));
    // A limit of 0 makes even overwriting existing bytes fail. The message still arrives, because
    // standard output is a pipe and the limit covers files only. The fixture is written by the
    // test process, which has no limit.
    const Result r = run(toolPath("bmp32flag"), { "img.bmp", "1" }, dir.path(), 0);

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines, QStringList{ "write file fail:img.bmp" });
    QCOMPARE(dir.readFile("img.bmp"), image);
}

KELVARA_TEST_MAIN(TestBmp32Flag)
#include "tst_bmp32flag.moc"

/*
 * Runs bmpalpha on "in.bmp" and checks that it sets the fourth byte of each whole 32-bit pixel in
 * that same file; "out.bmp" is passed but must not appear. Here exit code 1 means success and 0
 * means failure. Once it has enough arguments the tool echoes them, so the expected output starts
 * with echoLine(), followed by the result lines. The refusal and write failure tests also compare
 * the input with its old bytes.
 */
#include "tempworkdir.h"
#include "testmain.h"
#include "toolrig.h"

#include <QtTest>

using namespace ToolRig;

namespace {

// The alpha is given as the tool prints it, in lower-case hexadecimal without leading zeros:
// "0x0D" on the command line comes back as "0xd". The file names are fixed, so each run that uses
// this line must pass the same two.
QString echoLine(const QString &command, const QString &alpha)
{
    return QStringLiteral("strCmd=%1, strInFileName=in.bmp, strOutFileName=out.bmp, nAlpha=%2")
        .arg(command, alpha);
}

// The pixel offset field follows "BM", the file size and the marker: 2 + 4 + 4 = 10.
QByteArray withPixelOffset(QByteArray file, quint32 offset)
{
    return file.replace(10, 4, le32(offset));
}

} // namespace

class TestBmpAlpha : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void alphaIsSetInPlace_data();
    void alphaIsSetInPlace();
    void otherCommandChangesNothing_data();
    void otherCommandChangesNothing();
    void refusedFileStaysUnchanged_data();
    void refusedFileStaysUnchanged();
    void tooFewArgumentsPrintUsage_data();
    void tooFewArgumentsPrintUsage();
    void failingWriteIsReportedNotSuccess();
};

void TestBmpAlpha::initTestCase()
{
    qInfo() << "bmpalpha under test:" << toolPath("bmpalpha");
}

void TestBmpAlpha::alphaIsSetInPlace_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("alphaText");
    QTest::addColumn<QList<int>>("alphaOffsets");
    QTest::addColumn<char>("alpha");
    QTest::addColumn<QString>("printedAlpha");

    // Pixels start at 54, so the first alpha is at 57. 4003 bytes hold 1000 whole pixels and a
    // tail of 3; the last alpha is at 4053, and 4057 would already be past the end of the file.
    QList<int> every;
    for (int offset = 57; offset < 54 + 4003; offset += 4)
        every << offset;

    QTest::newRow("62 bytes: two pixels") << bmp32(8) << "80" << QList<int>{ 57, 61 } << char(0x80) << "0x80";
    // The file ends at byte 60, so the second pixel has no alpha byte at 61. The tool must neither
    // fail nor lengthen the file.
    QTest::newRow("61 bytes: the second pixel is cut") << bmp32(7) << "80" << QList<int>{ 57 } << char(0x80) << "0x80";
    QTest::newRow("header only") << bmp32(0) << "80" << QList<int>() << char(0x80) << "0x80";
    QTest::newRow("many pixels and a tail") << bmp32(4003) << "1a" << every << char(0x1A) << "0x1a";
    QTest::newRow("0x prefix") << bmp32(8) << "0x0D" << QList<int>{ 57, 61 } << char(0x0D) << "0xd";
    // The text is longer than 32 bits can hold, yet the last two digits alone decide the value.
    QTest::newRow("only the low byte") << bmp32(8) << "12345678ff" << QList<int>{ 57, 61 } << char(0xFF) << "0xff";
    QTest::newRow("not hexadecimal reads as 0") << bmp32(8) << "zz" << QList<int>{ 57, 61 } << char(0) << "0x0";
    // The pixels start where the header says: colour masks and a larger
    // information header before them keep their bytes.
    QTest::newRow("pixels behind colour masks")
        << bmpFile(32, awkwardBytes(12, 7), awkwardBytes(8)) << "80" << QList<int>{ 69, 73 } << char(0x80) << "0x80";
    // 84 extra bytes make the information header 40 + 84 = 124 long. The pixels start at 54 + 84 =
    // 138, which puts the alphas at 141 and 145. With the 12 mask bytes above, they start at 66,
    // hence 69 and 73.
    QTest::newRow("pixels behind a 124-byte information header")
        << bmpFile(32, awkwardBytes(84, 9), awkwardBytes(8)) << "80" << QList<int>{ 141, 145 } << char(0x80) << "0x80";
    QTest::newRow("pixel offset unset: the pixels follow the header")
        << withPixelOffset(bmp32(8), 0) << "80" << QList<int>{ 57, 61 } << char(0x80) << "0x80";
    // Still reported as a success, with the file unchanged. An offset this large also overflows if
    // 32-bit arithmetic adds to it.
    QTest::newRow("pixel offset past the end: nothing to set")
        << withPixelOffset(bmp32(8), 0xFFFFFFFF) << "80" << QList<int>() << char(0x80) << "0x80";
}

void TestBmpAlpha::alphaIsSetInPlace()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, alphaText);
    QFETCH(QList<int>, alphaOffsets);
    QFETCH(char, alpha);
    QFETCH(QString, printedAlpha);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("in.bmp", image));
    const Result r = run(toolPath("bmpalpha"), { "alpha", "in.bmp", "out.bmp", alphaText }, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.lines, (QStringList{ echoLine("alpha", printedAlpha), "process file success:in.bmp" }));
    // Starts from the input and changes only the listed offsets, so a colour byte, header byte or
    // tail byte that the tool touched shows as a difference.
    QByteArray expected = image;
    for (int offset : alphaOffsets)
        expected[offset] = alpha;
    QCOMPARE(dir.readFile("in.bmp"), expected);
    QVERIFY(!QFile::exists(dir.filePath("out.bmp")));
}

// The command must match "alpha" exactly, including case and length. Any other word here still
// ends in the success line and exit code 1.
void TestBmpAlpha::otherCommandChangesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("image");

    QTest::newRow("Alpha") << "Alpha" << bmp32(8);
    QTest::newRow("alphas") << "alphas" << bmp32(8);
    QTest::newRow("empty") << "" << bmp32(8);
    // An unknown command isn't followed by a format check, so even this file is reported as
    // processed.
    QTest::newRow("on a file that isn't a BMP") << "x" << notBmp();
}

void TestBmpAlpha::otherCommandChangesNothing()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, image);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("in.bmp", image));
    const Result r = run(toolPath("bmpalpha"), { command, "in.bmp", "out.bmp", "80" }, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.lines, (QStringList{ echoLine(command, "0x80"), "process file success:in.bmp" }));
    QCOMPARE(dir.readFile("in.bmp"), image);
}

void TestBmpAlpha::refusedFileStaysUnchanged_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("message");

    // An empty image stands for no file at all; the test then skips writing it.
    QTest::newRow("missing file") << QByteArray() << "fopen fail...";
    QTest::newRow("shorter than the headers") << truncatedBmp() << "fread fail...";
    QTest::newRow("not a BMP") << notBmp() << "not a bmp file...";
    QTest::newRow("24 bits per pixel") << bmp24(48) << "not a 32bit bmp file...";
    QTest::newRow("8 bits per pixel") << bmp8(48) << "not a 32bit bmp file...";
}

void TestBmpAlpha::refusedFileStaysUnchanged()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, message);

    TempWorkDir dir;
    if (!image.isEmpty())
        QVERIFY(dir.writeFile("in.bmp", image));
    const Result r = run(toolPath("bmpalpha"), { "alpha", "in.bmp", "out.bmp", "80" }, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    // The closing line names the output file, although the input was the one refused.
    QCOMPARE(r.lines, (QStringList{ echoLine("alpha", "0x80"), message, "process file fail:out.bmp" }));
    QCOMPARE(dir.readFile("in.bmp"), image);
    QVERIFY(!QFile::exists(dir.filePath("out.bmp")));
}

void TestBmpAlpha::tooFewArgumentsPrintUsage_data()
{
    QTest::addColumn<QStringList>("args");
    // The file name that ends the failure line: the last one given, or nothing when there is only
    // the command or no argument.
    QTest::addColumn<QString>("name");

    QTest::newRow("none") << QStringList() << "";
    QTest::newRow("command") << QStringList{ "alpha" } << "";
    QTest::newRow("command and input") << QStringList{ "alpha", "in.bmp" } << "in.bmp";
    QTest::newRow("no alpha") << QStringList{ "alpha", "in.bmp", "out.bmp" } << "out.bmp";
}

void TestBmpAlpha::tooFewArgumentsPrintUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, name);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("in.bmp", bmp32(8)));
    const Result r = run(toolPath("bmpalpha"), args, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    // There is no echo line here: the argument count is checked before the arguments are printed.
    QCOMPARE(r.lines, (QStringList{ "argc too small...", "usage: bmpalpha alpha input output alpha(hex)",
                                    "process file fail:" + name }));
    QCOMPARE(dir.readFile("in.bmp"), bmp32(8));
}

void TestBmpAlpha::failingWriteIsReportedNotSuccess()
{
    TempWorkDir dir;
    const QByteArray image = bmp32(400);
    QVERIFY(dir.writeFile("in.bmp", image));
    // The tool can still read the file and print its echo line; with a limit of 0 the first write
    // into the file is what fails.
    const Result r = run(toolPath("bmpalpha"), { "alpha", "in.bmp", "out.bmp", "80" }, dir.path(), 0);

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines, (QStringList{ echoLine("alpha", "0x80"), "fwrite fail...", "process file fail:out.bmp" }));
    QCOMPARE(dir.readFile("in.bmp"), image);
}

KELVARA_TEST_MAIN(TestBmpAlpha)
#include "tst_bmpalpha.moc"

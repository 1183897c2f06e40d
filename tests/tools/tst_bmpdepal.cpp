/*
 * Runs bmpdepal, which copies an 8-bit BMP without its 1024-byte palette, and compares the output
 * file with what stripped() computes from the same input. The expected exit code is 0 throughout,
 * so the outcome shows only in the console lines and in the files. The tool first prints its own
 * path and its arguments; withProgramLine() evens out the path before the comparison. A plain
 * success and a file of the wrong kind both add no message, and the presence of the output tells
 * them apart. The last tests cover an output that is the input itself and a write that fails
 * halfway.
 */
#include "tempworkdir.h"
#include "testmain.h"
#include "toolrig.h"

#include <QtTest>

using namespace ToolRig;

class TestBmpDepal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paletteIsStripped_data();
    void paletteIsStripped();
    void otherFilesGiveNoOutput_data();
    void otherFilesGiveNoOutput();
    void badArgumentsAreReported_data();
    void badArgumentsAreReported();
    void failingWriteIsReported_data();
    void failingWriteIsReported();
    void outputThatIsTheInputGetsTheStrippedImage_data();
    void outputThatIsTheInputGetsTheStrippedImage();
    void failedWriteLeavesTheOldOutputWhole();
};

namespace {

// The header as it was, with the file size and the pixel offset of the copy,
// then whatever follows the 1024-byte palette.
QByteArray stripped(const QByteArray &image)
{
    // 1078 is the 54 header bytes plus the palette. For 7 pixel bytes, 1085 bytes become 61. When
    // the image is shorter than 1078 bytes, mid() gives nothing and only the header is left.
    QByteArray out = image.left(54) + image.mid(1078);
    // Set after the parts are joined, because the size field must hold the length of the copy, not
    // of the input.
    out.replace(2, 4, le32(quint32(out.size())));
    out.replace(10, 4, le32(54));
    return out;
}

} // namespace

void TestBmpDepal::initTestCase()
{
    qInfo() << "bmpdepal under test:" << toolPath("bmpdepal");
}

void TestBmpDepal::paletteIsStripped_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("expected");

    for (int count : { 7, 1024, 3001 }) {
        const QByteArray image = bmp8(count);
        QTest::addRow("%d pixel bytes", count) << image << stripped(image);
    }
    QTest::newRow("no pixels") << bmp8(0) << stripped(bmp8(0));

    // Only the low byte of the bits per pixel counts.
    QByteArray wide = bmp8(9);
    // The bits per pixel are at 28 and 29, low byte first, so 0x01 here turns 8 into 0x108.
    wide[29] = 0x01;
    QTest::newRow("bits per pixel 0x108") << wide << stripped(wide);

    // The palette is taken to be full: a file that ends inside it gives the
    // header alone.
    const QByteArray shortPalette = bmpFile(8, awkwardBytes(100), awkwardBytes(40));
    // The file has 54 + 100 + 40 = 194 bytes. Its own pixel offset says 154, but the tool skips a
    // full palette regardless, so the 40 pixel bytes are lost as well.
    QTest::newRow("file ends inside the palette") << shortPalette << stripped(shortPalette);
}

void TestBmpDepal::paletteIsStripped()
{
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, expected);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("in.bmp", image));
    // An existing output is replaced, not merged.
    QVERIFY(dir.writeFile("out.bmp", QByteArray(5000, 'o')));
    const Result r = run(toolPath("bmpdepal"), { "in.bmp", "out.bmp" }, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(withProgramLine(r.lines, "bmpdepal"), (QStringList{ "<program>", "in.bmp", "out.bmp" }));
    // The old output had 5000 bytes and the longest expected one has 54 + 3001 = 3055, so an
    // output that wasn't cut would keep a tail and differ.
    QCOMPARE(dir.readFile("out.bmp"), expected);
    QCOMPARE(dir.readFile("in.bmp"), image);
}

// Files that aren't 8-bit BMPs are passed over silently: the console shows the arguments and
// nothing more.
void TestBmpDepal::otherFilesGiveNoOutput_data()
{
    QTest::addColumn<QByteArray>("image");

    QTest::newRow("24 bits per pixel") << bmp24(300);
    QTest::newRow("32 bits per pixel") << bmp32(300);
    QTest::newRow("not a BMP") << notBmp();
    QTest::newRow("shorter than the header") << truncatedBmp();
    QTest::newRow("one byte") << QByteArray("B");
}

void TestBmpDepal::otherFilesGiveNoOutput()
{
    QFETCH(QByteArray, image);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("in.bmp", image));
    const Result r = run(toolPath("bmpdepal"), { "in.bmp", "out.bmp" }, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(withProgramLine(r.lines, "bmpdepal"), (QStringList{ "<program>", "in.bmp", "out.bmp" }));
    // No output file existed before the run, so even an empty one means that the tool opened it
    // too early.
    QVERIFY(!QFile::exists(dir.filePath("out.bmp")));
    QCOMPARE(dir.readFile("in.bmp"), image);
}

void TestBmpDepal::badArgumentsAreReported_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("no arguments") << QStringList() << "too few para...";
    QTest::newRow("no output") << QStringList{ "in.bmp" } << "too few para...";
    QTest::newRow("missing input") << QStringList{ "none.bmp", "out.bmp" }
                                   << "file not found: none.bmp...";
    // The folder "nodir" doesn't exist. The message is the same as for a missing input, but it
    // names the output.
    QTest::newRow("output can't be created") << QStringList{ "in.bmp", "nodir/out.bmp" }
                                             << "file not found: nodir/out.bmp...";
}

void TestBmpDepal::badArgumentsAreReported()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("in.bmp", bmp8(16)));
    const Result r = run(toolPath("bmpdepal"), args, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    // The arguments are echoed before they are checked, so they precede the message even when
    // there are too few.
    QCOMPARE(withProgramLine(r.lines, "bmpdepal"), QStringList{ "<program>" } + args + QStringList{ message });
    QVERIFY(!QFile::exists(dir.filePath("out.bmp")));
    QCOMPARE(dir.readFile("in.bmp"), bmp8(16));
}

void TestBmpDepal::failingWriteIsReported_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<qint64>("fileSizeLimit");

    // On Linux, writes to this device fail as if the disk had no space left, while opening it
    // works. It needs no size limit, hence -1.
    QTest::newRow("full disk") << "/dev/full" << qint64(-1);
    QTest::newRow("file size limit") << "out.bmp" << qint64(0);
}

void TestBmpDepal::failingWriteIsReported()
{
    QFETCH(QString, output);
    QFETCH(qint64, fileSizeLimit);

    TempWorkDir dir;
    QVERIFY(dir.writeFile("in.bmp", bmp8(500)));
    const Result r = run(toolPath("bmpdepal"), { "in.bmp", output }, dir.path(), fileSizeLimit);

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(withProgramLine(r.lines, "bmpdepal"),
             (QStringList{ "<program>", "in.bmp", output, "write file fail:" + output }));
}

// Each row names the input file in a different way, so comparing the two names as text would catch
// only the first. The link is left out for the Windows build.
void TestBmpDepal::outputThatIsTheInputGetsTheStrippedImage_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("same name") << "in.bmp";
    QTest::newRow("same file, other spelling") << "./in.bmp";
    if (!windowsBuild())
        QTest::newRow("link to the input") << "link.bmp";
}

void TestBmpDepal::outputThatIsTheInputGetsTheStrippedImage()
{
    QFETCH(QString, output);

    // 101,078 bytes, as a full-screen image with its palette.
    const QByteArray image = bmp8(100000);
    TempWorkDir dir;
    QVERIFY(dir.writeFile("in.bmp", image));
    if (!windowsBuild()) {
        // Readable and writable for the owner, readable for the group, nothing for others. A file
        // created anew in its place would normally get other permissions, and the check after the
        // run would show that.
        QVERIFY(QFile::setPermissions(dir.filePath("in.bmp"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // The target is relative, so it is resolved from the folder of the link, which is the same
        // one.
        QVERIFY(QFile::link("in.bmp", dir.filePath("link.bmp")));
    }
    const Result r = run(toolPath("bmpdepal"), { "in.bmp", output }, dir.path());

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(withProgramLine(r.lines, "bmpdepal"), (QStringList{ "<program>", "in.bmp", output }));
    // Checked before the content, so that a wrong length shows as two numbers: 101,078 - 1024 =
    // 100,054.
    QCOMPARE(dir.readFile("in.bmp").size(), image.size() - 1024);
    QCOMPARE(dir.readFile("in.bmp"), stripped(image));
    if (!windowsBuild()) {
        // The file keeps its permissions, and a link stays a link.
        QCOMPARE(QFile::permissions(dir.filePath("in.bmp")),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser
                     | QFile::WriteUser);
        // If the tool had put a regular file in the link's place, symLinkTarget() would return an
        // empty string.
        QCOMPARE(QFileInfo(dir.filePath("link.bmp")).symLinkTarget(), dir.filePath("in.bmp"));
    }
    // The folder must hold nothing else, so a temporary file that the tool left behind fails the
    // test, even a hidden one.
    QStringList expectedFiles{ "in.bmp" };
    if (!windowsBuild())
        expectedFiles << "link.bmp";
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
             expectedFiles);
}

void TestBmpDepal::failedWriteLeavesTheOldOutputWhole()
{
    TempWorkDir dir;
    QVERIFY(dir.writeFile("in.bmp", bmp8(3000)));
    // The new output would need 54 + 3000 = 3054 bytes, so the limit of 1000 stops it partway.
    // Writing straight into "out.bmp" would by then have destroyed these 1978 bytes.
    const QByteArray old = bmp8(900);
    QVERIFY(dir.writeFile("out.bmp", old));
    // The writes stop with an error after 1000 bytes.
    const Result r = run(toolPath("bmpdepal"), { "in.bmp", "out.bmp" }, dir.path(), 1000);

    QVERIFY2(r.finished, r.err.constData());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(withProgramLine(r.lines, "bmpdepal"),
             (QStringList{ "<program>", "in.bmp", "out.bmp", "write file fail:out.bmp" }));
    QCOMPARE(dir.readFile("out.bmp"), old);
    // The partly written data must be gone too: only the two files from before the run may be
    // there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{ "in.bmp", "out.bmp" }));
}

KELVARA_TEST_MAIN(TestBmpDepal)
#include "tst_bmpdepal.moc"

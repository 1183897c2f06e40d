/*
 * Starts a tool as a child process, waits for it and returns its exit state and output as a
 * Result, and builds the BMP bytes that the tests feed to the tools. Paths come from environment
 * variables, read again at each call, with build-time paths as the fallback. The presence of one
 * .exe in the tools folder decides whether the build counts as Windows, and that answer steers
 * file names, path lengths and the line ends that run() expects. The BMP builders go through
 * bmpFile(), so their header fields sit at the same offsets.
 */
#include "toolrig.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>

namespace ToolRig {

namespace {

// Applies to the start and to the finish separately, so a hanging run can take longer than this in
// total.
constexpr int kRunTimeoutMs = 60000;

// A variable that is set but empty counts as unset.
QString environment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString toolsDir()
{
    return environment("KELVARA_TOOLS_DIR", QStringLiteral(KELVARA_TOOLS_BUILD_DIR));
}

// A child whose writes into files stop at a size limit. The signal that the
// limit raises is ignored so that the write fails instead of killing it.
class LimitedProcess : public QProcess
{
public:
    qint64 fileSizeLimit = -1;

protected:
    // Runs in the child between fork and exec, so the limit doesn't touch the test process. An
    // ignored signal stays ignored across exec, which is how the setting reaches the tool.
    void setupChildProcess() override
    {
        if (fileSizeLimit < 0)
            return;
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t(fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

// With crlf, "a\r\nb" gives "a" and "b<no line end>". Without it a CR stays in the line and spoils
// the comparison. Empty output gives an empty list.
QStringList splitLines(const QByteArray &out, bool crlf)
{
    QStringList lines;
    int start = 0;
    while (start < out.size()) {
        const int end = out.indexOf('\n', start);
        if (end < 0) {
            lines << QString::fromLocal8Bit(out.mid(start)) + QStringLiteral("<no line end>");
            break;
        }
        QByteArray line = out.mid(start, end - start);
        if (crlf) {
            if (line.endsWith('\r'))
                line.chop(1);
            else
                line += "<LF without CR>";
        }
        lines << QString::fromLocal8Bit(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

bool windowsBuild()
{
    return QFile::exists(QDir(toolsDir()).filePath(QStringLiteral("bmp32flag.exe")));
}

QString fileName(const QString &tool)
{
    return windowsBuild() ? tool + QStringLiteral(".exe") : tool;
}

QString toolPath(const QString &tool)
{
    return QDir(toolsDir()).filePath(fileName(tool));
}

QString fakePackerPath()
{
    return environment("KELVARA_FAKE_PACKER", QStringLiteral(KELVARA_FAKE_PACKER_BUILD));
}

int lengthSeenByTool(const QString &unixPath)
{
    return unixPath.length() + (windowsBuild() ? 2 : 0);
}

Result run(const QString &program, const QStringList &args, const QString &workDir,
           qint64 fileSizeLimit)
{
    Result result;
    LimitedProcess process;
    process.fileSizeLimit = fileSizeLimit;
    process.setWorkingDirectory(workDir);
    const QString runner = qEnvironmentVariable("KELVARA_TOOLS_RUNNER");
    if (runner.isEmpty())
        process.start(program, args);
    else
        process.start(runner, QStringList{ program } + args);
    // A program that doesn't start returns early: finished stays false, exitCode stays -1, and err
    // holds Qt's error text.
    if (!process.waitForStarted(kRunTimeoutMs)) {
        result.err = process.errorString().toLocal8Bit();
        return result;
    }
    if (!process.waitForFinished(kRunTimeoutMs)) {
        // The second wait lets the killed child end before its output is read; finished stays
        // false.
        process.kill();
        process.waitForFinished();
    } else {
        result.finished = process.exitStatus() == QProcess::NormalExit;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.lines = splitLines(result.out, windowsBuild());
    // What the runner (wine) or the tool said on standard error shows in the
    // test's output, so that a failed run can be told apart from a wrong tool.
    if (!result.err.isEmpty())
        qInfo().noquote() << "standard error of" << QFileInfo(program).fileName() << args.join(' ')
                          << "(exit code" << result.exitCode << "):" << result.err;
    return result;
}

QStringList withProgramLine(const QStringList &lines, const QString &tool)
{
    QStringList replaced = lines;
    // Only the end of the line is compared, since the folder part may be spelled differently. A
    // line that doesn't match is kept and so shows up in the test's comparison.
    if (!replaced.isEmpty() && replaced.first().endsWith(fileName(tool)))
        replaced.first() = QStringLiteral("<program>");
    return replaced;
}

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray awkwardBytes(int count, int seed)
{
    static const char cycle[] = { 0x0D, 0x0A, 0x1A, 0x00, char(0xFF), 0x0A, 0x0D, 0x42 };
    QByteArray bytes;
    // Every fifth byte is a counter (index 4 gives 0, index 9 gives 1), so that lost or moved
    // blocks show in spite of the repeating cycle.
    for (int i = 0; i < count; ++i)
        bytes += i % 5 == 4 ? char(i / 5) : cycle[(i + seed) % sizeof cycle];
    return bytes;
}

QByteArray bmpFile(quint16 bitsPerPixel, const QByteArray &palette, const QByteArray &pixels,
                   quint32 marker)
{
    const quint32 pixelOffset = 54 + quint32(palette.size());
    QByteArray file = "BM" + le32(pixelOffset + quint32(pixels.size())) + le32(marker)
        + le32(pixelOffset);
    // One row holds all the pixels: 64 bytes at 32 bits give width 16. Both qMax calls keep zero
    // out, from the divisor and from the width.
    const quint32 width = qMax<quint32>(1, quint32(pixels.size()) * 8 / qMax<quint16>(1, bitsPerPixel));
    file += le32(40) + le32(width) + le32(1) + le16(1) + le16(bitsPerPixel) + le32(0)
        + le32(quint32(pixels.size())) + le32(0x0A0D) + le32(0x1A0D) + le32(0) + le32(0);
    return file + palette + pixels;
}

QByteArray bmp32(int pixelBytes, quint32 marker)
{
    return bmpFile(32, QByteArray(), awkwardBytes(pixelBytes), marker);
}

QByteArray bmp8(int pixelBytes)
{
    // 256 entries of 4 bytes, so the pixels start at 54 + 1024 = 1078.
    return bmpFile(8, awkwardBytes(1024, 3), awkwardBytes(pixelBytes, 5));
}

QByteArray bmp24(int pixelBytes)
{
    return bmpFile(24, QByteArray(), awkwardBytes(pixelBytes));
}

QByteArray notBmp()
{
    // 79 bytes, longer than both headers, so a tool can't refuse it for its length.
    return QByteArray("PK") + char(3) + char(4) + "not an image\r\n" + char(0x1A) + QByteArray(60, 'x');
}

QByteArray truncatedBmp()
{
    return bmp32(16).left(30);
}

} // namespace ToolRig

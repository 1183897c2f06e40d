#ifndef TOOLRIG_H
#define TOOLRIG_H

// Runs the desktop tools as child processes and makes their BMP fixtures.
//
// The tools are taken from the native build by default. KELVARA_TOOLS_DIR
// names another folder of tool programs (the Windows build's .exe files),
// KELVARA_TOOLS_RUNNER a program that runs them (wine) and
// KELVARA_FAKE_PACKER the stand-in packer built for the same system.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ToolRig {

// True when the tools are the Windows build (.exe files).
bool windowsBuild();
// File name of a tool: "bmpalpha", or "bmpalpha.exe" for the Windows build.
QString fileName(const QString &tool);
QString toolPath(const QString &tool);
QString fakePackerPath();
// Where the record of the stand-in packer's start lands (in its working
// directory): "cmdline=" and the raw command line (Windows only), then one
// "arg=" line per argument.
inline const char *packerRecordName() { return "rendex-call.txt"; }
// Length of a path as a tool sees it: wine shows a Unix path as "Z:" and the
// path with backslashes.
int lengthSeenByTool(const QString &unixPath);

struct Result
{
    bool finished = false; // ended by itself within the time limit
    int exitCode = -1;
    QByteArray out;        // standard output as written
    QByteArray err;
    // Standard output cut into lines without their line ends. A line end of
    // the wrong kind for the build (Windows writes CR LF, Linux LF) stays
    // visible in the line, so a comparison of lines checks line ends too.
    QStringList lines;
};

// Runs program (a tool, or a copy of one) with args in workDir. With
// fileSizeLimit >= 0 the child may not write past that many bytes into any
// file, which makes its writes fail; under wine the wine server must be
// running already, since a server started by the limited child dies.
Result run(const QString &program, const QStringList &args, const QString &workDir,
           qint64 fileSizeLimit = -1);

// Console lines of a tool that first prints its arguments: the program's own
// name (however the system spells the path) is replaced by "<program>".
QStringList withProgramLine(const QStringList &lines, const QString &tool);

QByteArray le16(quint16 value);
QByteArray le32(quint32 value);

// Bytes that a text-mode file would corrupt (CR, LF, Ctrl-Z) among others.
QByteArray awkwardBytes(int count, int seed = 0);

// A BMP file: the 54-byte header with the given bits per pixel and marker,
// then palette and pixels. The resolution fields hold CR LF and Ctrl-Z
// bytes too, so that a text-mode read of the header goes wrong as well.
QByteArray bmpFile(quint16 bitsPerPixel, const QByteArray &palette, const QByteArray &pixels,
                   quint32 marker = 0);
QByteArray bmp32(int pixelBytes, quint32 marker = 0);
QByteArray bmp8(int pixelBytes);   // with a full palette of 256 entries
QByteArray bmp24(int pixelBytes);
QByteArray notBmp();
// The first 30 bytes of a 32-bit BMP: less than the two headers.
QByteArray truncatedBmp();

} // namespace ToolRig

#endif // TOOLRIG_H

// bmpalpha command input output alpha
// Command "alpha" sets the alpha byte of every pixel of the 32-bit BMP input
// to alpha (hexadecimal), in place; output is only named in the messages.
// Exits with 1 on success and 0 on failure.

#include "bmpfile.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Where the first pixel's alpha byte lies: the fourth byte of the pixels,
// which start where the file header's pixel-data offset says. Files with a
// larger information header or colour masks keep those untouched. An offset
// that points into the 54 header bytes (unset, as in some writers' files)
// means the pixels follow the header directly.
long firstAlpha(const unsigned char *header)
{
    unsigned long offset = 0;
    for (int i = 3; i >= 0; --i)
        offset = offset << 8 | header[bmp::kPixelOffsetOffset + i];
    if (offset < static_cast<unsigned long>(bmp::kHeaderSize))
        offset = bmp::kHeaderSize;
    // Past the end of any file this tool can read whole: no pixel to set.
    if (offset > static_cast<unsigned long>(LONG_MAX - 3))
        return LONG_MAX;
    return static_cast<long>(offset) + 3;
}

// The low byte of text read as a hexadecimal number with an optional "0x";
// text that is not hexadecimal reads as 0. Only the last two digits can
// reach the low byte, so any length of text gives the same byte everywhere.
unsigned char parseAlpha(const char *text)
{
    while (isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    unsigned value = 0;
    for (; isxdigit(static_cast<unsigned char>(*text)); ++text) {
        const char c = static_cast<char>(tolower(static_cast<unsigned char>(*text)));
        value = (value << 4 | unsigned(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xFF;
    }
    return static_cast<unsigned char>(value);
}

// Reads the whole of file, sets the alpha bytes and writes it back from the
// start. Prints the message of the first failure.
bool setAlpha(FILE *file, unsigned char alpha)
{
    unsigned char header[bmp::kHeaderSize];
    if (!bmp::readHeader(file, header)) {
        printf("fread fail...\n");
        return false;
    }
    if (!bmp::hasSignature(header)) {
        printf("not a bmp file...\n");
        return false;
    }
    if (bmp::bitsPerPixel(header) != 32) {
        printf("not a 32bit bmp file...\n");
        return false;
    }

    if (fseek(file, 0, SEEK_END) != 0) {
        printf("fread fail...\n");
        return false;
    }
    const long length = ftell(file);
    if (length < bmp::kHeaderSize) {
        printf("fread fail...\n");
        return false;
    }
    unsigned char *buffer = static_cast<unsigned char *>(malloc(size_t(length)));
    if (!buffer) {
        printf("mem not enough...\n");
        return false;
    }
    if (fseek(file, 0, SEEK_SET) != 0 || fread(buffer, 1, size_t(length), file) != size_t(length)) {
        printf("fread fail...\n");
        free(buffer);
        return false;
    }

    for (long i = firstAlpha(header); i < length; i += 4)
        buffer[i] = alpha;

    const bool written = bmp::writeAt(file, 0, buffer, size_t(length));
    free(buffer);
    if (!written)
        printf("fwrite fail...\n");
    return written;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5) {
        printf("argc too small...\n");
        printf("usage: bmpalpha alpha input output alpha(hex)\n");
        // Name the output as every failure does, or the input when no output
        // was given.
        const char *name = argc > 3 ? argv[3] : argc > 2 ? argv[2] : "";
        printf("process file fail:%s\n", name);
        return 0;
    }
    const char *command = argv[1];
    const char *inputName = argv[2];
    const char *outputName = argv[3];
    const unsigned char alpha = parseAlpha(argv[4]);

    printf("strCmd=%s, strInFileName=%s, strOutFileName=%s, nAlpha=0x%x\n",
           command, inputName, outputName, unsigned(alpha));

    if (strcmp(command, "alpha") == 0) {
        FILE *file = fopen(inputName, "rb+");
        if (!file) {
            printf("fopen fail...\n");
            printf("process file fail:%s\n", outputName);
            return 0;
        }
        const bool done = setAlpha(file, alpha);
        const bool closed = bmp::closeWritten(file);
        if (done && !closed)
            printf("fwrite fail...\n");
        if (!done || !closed) {
            printf("process file fail:%s\n", outputName);
            return 0;
        }
    }

    printf("process file success:%s\n", inputName);
    return 1;
}

// bmp32flag file flag
// Sets (flag "1") or clears (flag "0") the marker in the reserved bytes of a
// 32-bit BMP's file header. Only the first character of flag counts.

#include "bmpfile.h"

#include <cstdio>

// Validates the header and flag before the first write, so a rejected file keeps its bytes, then
// overwrites four bytes in place. Every path returns 0; only the printed message tells the
// outcome.
int main(int argc, char *argv[])
{
    if (argc < 3) {
        printf("too few argments...\n");
        return 0;
    }
    const char *fileName = argv[1];
    const char flag = argv[2][0];

    // "rb+" allows reading and writing without truncating, and fails on a missing file instead of
    // creating it.
    FILE *file = fopen(fileName, "rb+");
    if (!file) {
        printf("file not found: %s...\n", fileName);
        return 0;
    }

    unsigned char header[bmp::kHeaderSize];
    if (!bmp::readHeader(file, header)) {
        printf("read file fail:%s\n", fileName);
        fclose(file);
        return 0;
    }
    if (!bmp::hasSignature(header)) {
        printf("not bmp file:%s\n", fileName);
        fclose(file);
        return 0;
    }
    if (bmp::bitsPerPixel(header) != 32) {
        printf("not 32bpp file:%s\n", fileName);
        fclose(file);
        return 0;
    }
    // An empty flag argument yields the terminating null character and is rejected here.
    if (flag != '1' && flag != '0') {
        printf("invalid para...\n");
        fclose(file);
        return 0;
    }

    const unsigned char fill = flag == '1' ? 0xFF : 0x00;
    const unsigned char marker[4] = { fill, fill, fill, fill };
    bool written = bmp::writeAt(file, bmp::kMarkerOffset, marker, sizeof marker);
    // closeWritten stands left of && so that the file is closed even when writeAt failed.
    written = bmp::closeWritten(file) && written;
    if (!written) {
        printf("write file fail:%s\n", fileName);
        return 0;
    }

    if (flag == '1')
        printf("set 32bpp flag success:%s\n", fileName);
    else
        printf("clear 32bpp flag success:%s\n", fileName);
    return 0;
}

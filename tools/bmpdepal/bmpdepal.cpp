// bmpdepal input output
// Writes output as a copy of the 8-bit BMP input without its colour palette:
// the header, then the pixel indices straight after it.

#include "bmpfile.h"
#include "outputfile.h"
#include "toolargs.h"

#include <cstdio>

namespace {

// A full palette of 256 four-byte entries is assumed; the header's count of
// colours is not read.
constexpr long kPixelsWithPalette = bmp::kHeaderSize + 256 * 4;
constexpr size_t kCopyBlock = 1024;

// Copies everything of input from its pixel data on to output, then points
// output's header at its own length and at pixels right after the header.
bool writeWithoutPalette(FILE *input, FILE *output, const unsigned char *header)
{
    if (fwrite(header, 1, bmp::kHeaderSize, output) != size_t(bmp::kHeaderSize))
        return false;
    if (fseek(input, kPixelsWithPalette, SEEK_SET) != 0)
        return false;

    unsigned char block[kCopyBlock];
    size_t got;
    while ((got = fread(block, 1, sizeof block, input)) > 0) {
        if (fwrite(block, 1, got, output) != got)
            return false;
    }

    const long length = ftell(output);
    if (length < 0)
        return false;
    unsigned char field[4];
    bmp::putLe32(field, static_cast<unsigned long>(length));
    if (!bmp::writeAt(output, bmp::kFileSizeOffset, field, sizeof field))
        return false;
    bmp::putLe32(field, bmp::kHeaderSize);
    return bmp::writeAt(output, bmp::kPixelOffsetOffset, field, sizeof field);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!echoInputAndOutput(argc, argv))
        return 0;
    const char *inputName = argv[1];
    const char *outputName = argv[2];

    FILE *input = fopen(inputName, "rb");
    if (!input) {
        printf("file not found: %s...\n", inputName);
        return 0;
    }

    unsigned char signature[2];
    if (fread(signature, 1, sizeof signature, input) != sizeof signature
            || !bmp::hasSignature(signature)) {
        fclose(input);
        return 0;
    }
    unsigned char header[bmp::kHeaderSize];
    if (!bmp::readHeader(input, header) || header[bmp::kBitsPerPixelOffset] != 8) {
        fclose(input);
        return 0;
    }

    // Output and input may be one file: the old output is replaced only
    // once the new one is complete, and input is read to its end by then.
    bmp::OutputFile outputFile;
    FILE *output = outputFile.open(outputName);
    if (!output) {
        fclose(input);
        printf("file not found: %s...\n", outputName);
        return 0;
    }

    const bool written = writeWithoutPalette(input, output, header);
    fclose(input);
    if (!written)
        outputFile.discard();
    if (!written || !outputFile.commit())
        printf("write file fail:%s\n", outputName);
    return 0;
}

#ifndef BMPFILE_H
#define BMPFILE_H

// The few BMP header fields the desktop tools use, and the file handling
// they share. All fields are little-endian.

#include <cstdio>

namespace bmp {

constexpr long kFileHeaderSize = 14;
constexpr long kInfoHeaderSize = 40;
constexpr long kHeaderSize = kFileHeaderSize + kInfoHeaderSize;

constexpr long kFileSizeOffset = 2;
constexpr long kMarkerOffset = 6; // the two reserved 16-bit fields as one
constexpr long kPixelOffsetOffset = 10;
constexpr long kBitsPerPixelOffset = 28;

inline bool hasSignature(const unsigned char *header)
{
    return header[0] == 'B' && header[1] == 'M';
}

inline unsigned bitsPerPixel(const unsigned char *header)
{
    return header[kBitsPerPixelOffset] | unsigned(header[kBitsPerPixelOffset + 1]) << 8;
}

inline void putLe32(unsigned char *field, unsigned long value)
{
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads the file header and the information header from the start of file.
inline bool readHeader(FILE *file, unsigned char header[kHeaderSize])
{
    return std::fseek(file, 0, SEEK_SET) == 0
        && std::fread(header, 1, kFileHeaderSize, file) == size_t(kFileHeaderSize)
        && std::fread(header + kFileHeaderSize, 1, kInfoHeaderSize, file) == size_t(kInfoHeaderSize);
}

// Seeks and writes size bytes at offset. On a file open for update the seek
// is also what lets a write follow a read.
inline bool writeAt(FILE *file, long offset, const void *data, size_t size)
{
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(data, 1, size, file) == size;
}

// Closes a file that was written; false when any of its writes failed. A
// buffered write fails only when it is flushed, and some C runtimes' fclose
// drops the flush's result, so the flush and the error flag are checked
// before closing.
inline bool closeWritten(FILE *file)
{
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    return std::fclose(file) == 0 && flushed;
}

} // namespace bmp

#endif // BMPFILE_H

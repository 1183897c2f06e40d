#ifndef OUTPUTFILE_H
#define OUTPUTFILE_H

// An output file that replaces an existing one only once it is complete: the
// bytes go to a temporary file beside it, which is renamed over the output
// after the last write succeeded. Until then the old output stays as it was,
// so a failed write leaves it whole, and an output that is also the input is
// read to the end before it is replaced.
//
// An output that exists and is no regular file (a device, a pipe) can't be
// replaced by a rename: it is written directly, as before.

#include "bmpfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bmp {

class OutputFile
{
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile() { discard(); }

    // Opens a new file for binary writing that will become name; null when
    // none can be created.
    FILE *open(const char *name)
    {
        mTarget = name;
        if (!replaceable(mTarget)) {
            mDirect = true;
            mFile = std::fopen(name, "wb");
            return mFile;
        }
        for (int i = 0; i < 1000 && !mFile; ++i) {
            mTemp = mTarget + ".~" + std::to_string(i);
            mFile = createNew(mTemp.c_str());
        }
        if (!mFile)
            mTemp.clear();
        return mFile;
    }

    // Closes the file and puts it in place of the output; false, with the
    // old output left as it was, when a write or the replacement failed.
    bool commit()
    {
        if (!mFile)
            return false;
        FILE *file = mFile;
        mFile = nullptr;
        const bool written = closeWritten(file);
        if (mDirect)
            return written;
        const bool replaced = written && replace(mTemp.c_str(), mTarget.c_str());
        if (!replaced)
            std::remove(mTemp.c_str());
        mTemp.clear();
        return replaced;
    }

    // Drops what was written; the output stays as it was.
    void discard()
    {
        if (mFile)
            std::fclose(mFile);
        mFile = nullptr;
        if (!mTemp.empty())
            std::remove(mTemp.c_str());
        mTemp.clear();
    }

private:
#ifdef _WIN32
    // Absent, or a file on a disk (not a device such as NUL or CON).
    static bool replaceable(const std::string &name)
    {
        const HANDLE h = CreateFileA(name.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_FILE_NOT_FOUND;
        BY_HANDLE_FILE_INFORMATION info;
        const bool regular = GetFileType(h) == FILE_TYPE_DISK
            && GetFileInformationByHandle(h, &info)
            && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        CloseHandle(h);
        return regular;
    }

    static FILE *createNew(const char *name)
    {
        const int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
        if (fd < 0)
            return nullptr;
        FILE *file = _fdopen(fd, "wb");
        if (!file) {
            _close(fd);
            std::remove(name);
        }
        return file;
    }

    // Windows' rename fails when the target exists.
    static bool replace(const char *from, const char *to)
    {
        return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
#else
    // Absent, or a regular file; a link is followed, so that the rename
    // replaces the file it names and the link stays.
    bool replaceable(std::string &name)
    {
        struct stat st;
        if (::stat(name.c_str(), &st) != 0)
            return true;
        if (!S_ISREG(st.st_mode))
            return false;
        mMode = st.st_mode & 07777;
        if (char *real = ::realpath(name.c_str(), nullptr)) {
            name = real;
            std::free(real);
        }
        return true;
    }

    FILE *createNew(const char *name)
    {
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return nullptr;
        // The new file keeps the permissions of the one it replaces.
        if (mMode >= 0)
            ::fchmod(fd, mode_t(mMode));
        FILE *file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            std::remove(name);
        }
        return file;
    }

    static bool replace(const char *from, const char *to)
    {
        return std::rename(from, to) == 0;
    }

    int mMode = -1;
#endif

    std::string mTarget;
    std::string mTemp;
    FILE *mFile = nullptr;
    bool mDirect = false;
};

} // namespace bmp

#endif // OUTPUTFILE_H

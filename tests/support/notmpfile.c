/* Preloaded into a test's child process: a filesystem that can't make a
 * file without a name (open with O_TMPFILE fails with EOPNOTSUPP, as on
 * flash filesystems that lack it), so a save falls back on a named
 * temporary file. With KELVARA_KILL_AT_FSYNC=n in the environment the
 * process is also killed at its n-th fsync (1 when n is no number): a save
 * cut short once its bytes are written (the file's sync) or once the new
 * file is in place (the folder's sync). Nothing of Qt is linked in. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

typedef int (*open_fn)(const char *, int, ...);
typedef int (*openat_fn)(int, const char *, int, ...);
typedef int (*fsync_fn)(int);

static int refused(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

/* The mode argument is there only when the flags ask for one. */
#define MODE_OF(flags, mode)                                                                       \
    do {                                                                                           \
        if (((flags) & O_CREAT) || refused(flags)) {                                               \
            va_list ap;                                                                            \
            va_start(ap, flags);                                                                   \
            mode = va_arg(ap, mode_t);                                                             \
            va_end(ap);                                                                            \
        }                                                                                          \
    } while (0)

static int open_through(const char *name, const char *path, int flags, mode_t mode)
{
    if (refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    open_fn real = (open_fn)dlsym(RTLD_NEXT, name);
    return real(path, flags, mode);
}

static int openat_through(const char *name, int dirfd, const char *path, int flags, mode_t mode)
{
    if (refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    openat_fn real = (openat_fn)dlsym(RTLD_NEXT, name);
    return real(dirfd, path, flags, mode);
}

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    MODE_OF(flags, mode);
    return open_through("open", path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    MODE_OF(flags, mode);
    return open_through("open64", path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    MODE_OF(flags, mode);
    return openat_through("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    MODE_OF(flags, mode);
    return openat_through("openat64", dirfd, path, flags, mode);
}

int fsync(int fd)
{
    static int calls = 0;
    const char *killAt = getenv("KELVARA_KILL_AT_FSYNC");
    if (killAt != NULL) {
        const int n = atoi(killAt);
        if (++calls >= (n > 0 ? n : 1))
            raise(SIGKILL);
    }
    fsync_fn real = (fsync_fn)dlsym(RTLD_NEXT, "fsync");
    return real(fd);
}

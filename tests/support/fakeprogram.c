/*
 * One stand-in for every platform program the panel starts (wpa_cli, dhcpcd,
 * date, hwclock, sync, the updater, netsh). The test rig links it into a fake
 * folder under each program's name; it tells itself apart by the name it was
 * started as, and keeps its state in files of that folder:
 *
 *   calls.log      every start, appended in one write: the pid, the number of
 *                  argv entries, then the program name and each argument,
 *                  every field ended by a NUL byte.
 *   NAME.rules     one rule a line: "ACTION<TAB>EXIT<TAB>PATTERN". PATTERN is
 *                  an fnmatch() pattern over the arguments joined by single
 *                  blanks; the last matching rule is taken. No rule: print
 *                  nothing and exit 0.
 *   NAME.N.out     what rule N (counted from 0) prints on standard output.
 *   NAME.N.count   rule N of action "count": the number printed (with a line
 *                  end) before it is raised by one.
 *   NAME.release   a rule of action "block" waits for this file.
 *
 * Actions: "print" (print and exit), "count", "block" (print, wait for the
 * release file, exit), "crash" (print, then die by SIGSEGV), "descriptors"
 * (print the numbers of the descriptors it was started with, one a line, in
 * ascending order, and exit).
 */

#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

static char g_dir[4096];
static char g_name[256];

static void pathOf(char *out, size_t size, const char *suffix)
{
    snprintf(out, size, "%s/%s%s", g_dir, g_name, suffix);
}

static void recordCall(int argc, char **argv)
{
    size_t size = 64;
    for (int i = 0; i < argc; ++i)
        size += strlen(argv[i]) + 1;
    char *record = malloc(size);
    if (!record)
        return;
    int used = snprintf(record, size, "%ld%c%d%c", (long)getpid(), 0, argc, 0);
    size_t length = (size_t)used;
    for (int i = 0; i < argc; ++i) {
        const char *field = i == 0 ? g_name : argv[i];
        size_t n = strlen(field) + 1;
        memcpy(record + length, field, n);
        length += n;
    }
    char path[8192];
    snprintf(path, sizeof path, "%s/calls.log", g_dir);
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        ssize_t written = write(fd, record, length);
        (void)written;
        close(fd);
    }
    free(record);
}

static void printFile(const char *path)
{
    FILE *in = fopen(path, "rb");
    if (!in)
        return;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        fwrite(buffer, 1, n, stdout);
    fclose(in);
    fflush(stdout);
}

static void printCount(const char *path)
{
    int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0)
        return;
    flock(fd, LOCK_EX);
    char text[32] = {0};
    ssize_t n = read(fd, text, sizeof text - 1);
    long value = n > 0 ? strtol(text, NULL, 10) : 0;
    printf("%ld\n", value);
    fflush(stdout);
    int length = snprintf(text, sizeof text, "%ld\n", value + 1);
    if (ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0) {
        ssize_t written = write(fd, text, (size_t)length);
        (void)written;
    }
    close(fd);
}

/* Every descriptor open now is one it was started with: the files above are
 * closed again by the time this runs. */
static void printDescriptors(void)
{
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return;
    char seen[1024] = {0};
    struct dirent *entry;
    while ((entry = readdir(fds)) != NULL) {
        char *end;
        const long fd = strtol(entry->d_name, &end, 10);
        if (*end == 0 && end != entry->d_name && fd != dirfd(fds))
            seen[fd < (long)sizeof seen ? fd : (long)sizeof seen - 1] = 1;
    }
    closedir(fds);
    for (size_t fd = 0; fd < sizeof seen; ++fd) {
        if (seen[fd])
            printf("%zu\n", fd);
    }
    fflush(stdout);
}

static void waitForRelease(void)
{
    char path[8192];
    pathOf(path, sizeof path, ".release");
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (access(path, F_OK) != 0)
        nanosleep(&pause, NULL);
}

int main(int argc, char **argv)
{
    const char *slash = strrchr(argv[0], '/');
    if (slash) {
        snprintf(g_dir, sizeof g_dir, "%.*s", (int)(slash - argv[0]), argv[0]);
        snprintf(g_name, sizeof g_name, "%s", slash + 1);
    } else {
        snprintf(g_dir, sizeof g_dir, ".");
        snprintf(g_name, sizeof g_name, "%s", argv[0]);
    }
    recordCall(argc, argv);

    size_t joinedSize = 1;
    for (int i = 1; i < argc; ++i)
        joinedSize += strlen(argv[i]) + 1;
    char *joined = calloc(joinedSize, 1);
    if (!joined)
        return 99;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            strcat(joined, " ");
        strcat(joined, argv[i]);
    }

    char rulesPath[8192];
    pathOf(rulesPath, sizeof rulesPath, ".rules");
    FILE *rules = fopen(rulesPath, "r");
    int chosen = -1;
    char action[32] = "";
    int exitCode = 0;
    if (rules) {
        char *line = NULL;
        size_t capacity = 0;
        ssize_t length;
        for (int index = 0; (length = getline(&line, &capacity, rules)) >= 0; ++index) {
            if (length > 0 && line[length - 1] == '\n')
                line[length - 1] = 0;
            char *firstTab = strchr(line, '\t');
            char *secondTab = firstTab ? strchr(firstTab + 1, '\t') : NULL;
            if (!secondTab)
                continue;
            *firstTab = 0;
            *secondTab = 0;
            if (fnmatch(secondTab + 1, joined, 0) == 0) {
                chosen = index;
                snprintf(action, sizeof action, "%s", line);
                exitCode = atoi(firstTab + 1);
            }
        }
        free(line);
        fclose(rules);
    }
    free(joined);
    if (chosen < 0)
        return 0;

    char suffix[64];
    char path[8192];
    if (strcmp(action, "count") == 0) {
        snprintf(suffix, sizeof suffix, ".%d.count", chosen);
        pathOf(path, sizeof path, suffix);
        printCount(path);
        return exitCode;
    }
    if (strcmp(action, "descriptors") == 0) {
        printDescriptors();
        return exitCode;
    }
    snprintf(suffix, sizeof suffix, ".%d.out", chosen);
    pathOf(path, sizeof path, suffix);
    printFile(path);
    if (strcmp(action, "block") == 0)
        waitForRelease();
    if (strcmp(action, "crash") == 0) {
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    return exitCode;
}

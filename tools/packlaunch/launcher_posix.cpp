#include "launcher.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace launcher {

bool ownProgramPath(char *path, size_t capacity)
{
    const ssize_t length = readlink("/proc/self/exe", path, capacity);
    if (length <= 0 || size_t(length) >= capacity)
        return false;
    path[length] = '\0';
    return true;
}

char *lastSeparator(char *path)
{
    return strrchr(path, '/');
}

bool runAndWait(const char *program, char *commandLine, int *error)
{
    // The words of the command line become the argument vector, split at
    // blanks as Windows splits it for the started program.
    std::vector<char *> arguments;
    for (char *word = strtok(commandLine, " \t"); word; word = strtok(nullptr, " \t"))
        arguments.push_back(word);
    arguments.push_back(nullptr);

    pid_t child;
    const int failed = posix_spawn(&child, program, nullptr, nullptr, arguments.data(), environ);
    if (failed != 0) {
        *error = failed;
        return false;
    }
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

} // namespace launcher

#ifndef LAUNCHER_H
#define LAUNCHER_H

// What packlaunch needs of the operating system: its own path, the place of
// the last directory separator in a path, and starting a program and waiting
// for it. Windows has its own version; the POSIX one behaves alike so that
// the launcher runs and is tested on Linux too.

#include <cstddef>

namespace launcher {

// Longest program path that is accepted, the terminating zero included.
constexpr size_t kPathCapacity = 260;

// Writes the full path of the running program to path; false when it does
// not fit in capacity bytes.
bool ownProgramPath(char *path, size_t capacity);

// The last directory separator in path ('\\' on Windows, found with a
// multibyte-aware search so that a trail byte of a double-byte character is
// not taken for one; '/' elsewhere), or null.
char *lastSeparator(char *path);

// Starts program with commandLine, whose first word stands as the program
// name, and waits for it to end. False when it can't be started; error then
// holds the system's error code. commandLine may be changed.
bool runAndWait(const char *program, char *commandLine, int *error);

} // namespace launcher

#endif // LAUNCHER_H

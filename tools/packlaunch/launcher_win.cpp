/*
 * Implements the launcher's system calls with the ANSI Windows API, so paths and command lines are
 * byte strings.
 */
#include "launcher.h"

#include <windows.h>

#include <mbstring.h>

namespace launcher {

bool ownProgramPath(char *path, size_t capacity)
{
    // A path that doesn't fit comes back cut to capacity characters.
    const DWORD length = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(capacity));
    return length > 0 && length < capacity;
}

char *lastSeparator(char *path)
{
    return reinterpret_cast<char *>(_mbsrchr(reinterpret_cast<unsigned char *>(path), '\\'));
}

bool runAndWait(const char *program, char *commandLine, int *error)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);

    // The program is named by its path, so the first word of commandLine only fills the place of
    // argv[0].
    if (!CreateProcessA(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        *error = static_cast<int>(GetLastError());
        return false;
    }
    // The exit code is not read: true says only that the program was started. Both returned
    // handles must be closed here.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

} // namespace launcher

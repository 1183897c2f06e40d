// Stand-in for the image packer "rendex.exe": records how it was started in
// "rendex-call.txt" in its working directory ("cmdline=" and the raw command
// line on Windows, then "arg=" and each argument). It records only after a
// pause, so a launcher that doesn't wait for it ends before the record is
// there. Its exit code is not 0, which the launcher must not report.

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char *argv[])
{
#ifdef _WIN32
    Sleep(400);
#else
    usleep(400 * 1000);
#endif
    FILE *record = fopen("rendex-call.txt", "wb");
    if (!record)
        return 2;
#ifdef _WIN32
    fprintf(record, "cmdline=%s\n", GetCommandLineA());
#endif
    for (int i = 0; i < argc; ++i)
        fprintf(record, "arg=%s\n", argv[i]);
    fclose(record);
    return 7;
}

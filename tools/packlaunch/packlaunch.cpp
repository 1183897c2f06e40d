// packlaunch input output
// Runs the image packer "rendex.exe" from packlaunch's own directory on input
// and output and waits for it to end. Always exits with 0.

#include "launcher.h"
#include "toolargs.h"

#include <cstdio>
#include <cstring>

namespace {

const char kPackerName[] = "rendex.exe";
// The first "e" stands in the place of the program name, the second is the
// packer's command.
const char kPackerCommand[] = "e e";
constexpr size_t kCommandLineCapacity = 2050;

// "e e input output". The names go in as given, without quotes: the packer
// takes a name with a blank as two words.
bool buildCommandLine(char *line, size_t capacity, const char *input, const char *output)
{
    const size_t commandLength = strlen(kPackerCommand);
    const size_t inputLength = strlen(input);
    const size_t outputLength = strlen(output);
    if (commandLength + 1 + inputLength + 1 + outputLength + 1 > capacity)
        return false;
    char *end = line;
    memcpy(end, kPackerCommand, commandLength);
    end += commandLength;
    *end++ = ' ';
    memcpy(end, input, inputLength);
    end += inputLength;
    *end++ = ' ';
    memcpy(end, output, outputLength);
    end += outputLength;
    *end = '\0';
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!echoInputAndOutput(argc, argv))
        return 0;
    const char *input = argv[1];
    const char *output = argv[2];

    FILE *probe = fopen(input, "rb");
    if (!probe) {
        printf("file not found: %s...\n", input);
        return 0;
    }
    fclose(probe);

    char commandLine[kCommandLineCapacity];
    if (!buildCommandLine(commandLine, sizeof commandLine, input, output)) {
        printf("command line too long...\n");
        return 0;
    }

    char program[launcher::kPathCapacity];
    if (!launcher::ownProgramPath(program, sizeof program)) {
        printf("program path too long...\n");
        return 0;
    }
    char *separator = launcher::lastSeparator(program);
    if (!separator) {
        printf("error: fail to find char \\ \n");
        return 0;
    }
    char *name = separator + 1;
    if (size_t(name - program) + sizeof kPackerName > sizeof program) {
        printf("program path too long...\n");
        return 0;
    }
    memcpy(name, kPackerName, sizeof kPackerName);

    // What the packer prints comes after our own lines.
    fflush(stdout);
    int error = 0;
    if (!launcher::runAndWait(program, commandLine, &error))
        printf("CreateProcess failed (%d)\n", error);
    return 0;
}

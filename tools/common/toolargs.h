#ifndef TOOLARGS_H
#define TOOLARGS_H

// The start shared by the tools that take an input and an output name.

#include <cstdio>

// Prints every argument, the program's own name first, one a line. False,
// after saying so, when the input and output names are not both there.
inline bool echoInputAndOutput(int argc, char *argv[])
{
    for (int i = 0; i < argc; ++i)
        printf("%s\n", argv[i]);
    if (argc < 3) {
        printf("too few para...\n");
        return false;
    }
    return true;
}

#endif // TOOLARGS_H

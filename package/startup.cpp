/*
 * Skips a command line's program name, whose quotes may hold blanks, and the blanks that follow
 * it.
 */
#include "startup.h"

const char* CommandLineArguments(const char* commandLine)
{
    const char* p = commandLine;
    BOOL quoted = FALSE;
    while (*p && (quoted || (unsigned char)*p > ' ')) {
        if (*p == '"')
            quoted = !quoted;
        p++;
    }
    while (*p && (unsigned char)*p <= ' ')
        p++;
    return p;
}

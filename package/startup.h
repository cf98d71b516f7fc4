// The programs' start-up. They use none of the C runtime's start-up work
// (arguments split into argv, constructors, locale, thread support), so
// their entry point is their own: a fraction of the size.
#pragma once

#include <windows.h>

// The arguments in a command line: what follows the program's name, which
// may be quoted, and the blanks after it. What WinMain has always received.
const char* CommandLineArguments(const char* commandLine);

// The programs' own entry point hands WinMain the arguments as the C
// runtime's did: the command line without the program's name.
#include <gtest/gtest.h>

#include <string>

#include "startup.h"

namespace {

TEST(CommandLineArguments, FollowTheProgramName)
{
    struct {
        const char* commandLine;
        const char* arguments;
    } cases[] = {
        {"Uninst.exe C:\\App\\Uninst.ini", "C:\\App\\Uninst.ini"},
        {"\"C:\\Program Files\\App\\Uninst.exe\" C:\\Program Files\\App\\Uninst.ini",
         "C:\\Program Files\\App\\Uninst.ini"},
        {"\"C:\\Program Files\\App\\Uninst.exe\"   \t /x:C:\\Temp\\a.ini ", "/x:C:\\Temp\\a.ini "},
        {"C:\\\"Program Files\"\\Setup.exe second", "second"},  // a quote inside the name
        {"Setup.exe", ""},
        {"\"C:\\Program Files\\Setup.exe\"", ""},
        {"\"C:\\Unterminated Setup.exe", ""},
        {"", ""},
        {"Uninst.exe \"quoted argument\"", "\"quoted argument\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.arguments), CommandLineArguments(c.commandLine)) << c.commandLine;
}

}  // namespace

// The unattended setup's command line: "/S [/D=folder]", the folder being the
// rest of the line, quoted or not.
#include <gtest/gtest.h>

#include <string>

#include "setup.h"

namespace {

struct ArgumentCase {
    std::string arguments;
    int code;
    std::string folder;
};

TEST(ReadSetupArguments, TakesSlashSAndTheRestOfTheLineAsFolder)
{
    const std::string long259 = "C:\\" + std::string(256, 'f');
    const ArgumentCase cases[] = {
        {"/S", ExitDone, ""},
        {"/s", ExitDone, ""},
        {"/S   ", ExitDone, ""},
        {"/S /D=C:\\Apps\\Tinker", ExitDone, "C:\\Apps\\Tinker"},
        {"/S /D=C:\\My Apps\\Tinker Box", ExitDone, "C:\\My Apps\\Tinker Box"},  // 5
        {"/S /D=\"C:\\My Apps\\Tinker Box\"", ExitDone, "C:\\My Apps\\Tinker Box"},
        {"/S /D=C:\\Apps  ", ExitDone, "C:\\Apps"},
        {"/s /d=C:\\Apps", ExitDone, "C:\\Apps"},
        {"/S\t/D=C:\\Apps", ExitDone, "C:\\Apps"},
        // /D= takes everything after it, switches included.
        {"/S /D=C:\\Apps /S", ExitDone, "C:\\Apps /S"},  // 10
        {"/S /D=", ExitBadCommandLine, ""},
        {"/S /D=\"\"", ExitBadCommandLine, ""},
        {"/S /D=   ", ExitBadCommandLine, ""},
        {"/D=C:\\Apps", ExitBadCommandLine, ""},
        {"/S /X", ExitBadCommandLine, ""},  // 15
        {"/SD=C:\\Apps", ExitBadCommandLine, ""},
        {"/S /D C:\\Apps", ExitBadCommandLine, ""},
        {"/Q", ExitBadCommandLine, ""},
        {"S", ExitBadCommandLine, ""},
        {"-S", ExitBadCommandLine, ""},  // 20
        // The folder buffer holds 259 characters; a longer folder is refused, never cut.
        {"/S /D=" + long259, ExitDone, long259},
        {"/S /D=" + long259 + "g", ExitFolderRefused, ""},
        {"/S /D=\"" + long259 + "\"", ExitDone, long259},
        // Quoted whole, as tools that quote each argument with a blank pass it.
        {"/S \"/D=C:\\My Apps\\Tinker Box\"", ExitDone, "C:\\My Apps\\Tinker Box"},
        {"/S \"/D=C:\\Apps", ExitBadCommandLine, ""},  // 25
        {"/S \"/D=\"", ExitBadCommandLine, ""},
        {"/S \"/D=" + long259 + "\"", ExitDone, long259},
        {"/S \"/D=" + long259 + "g\"", ExitFolderRefused, ""},
    };
    int row = 0;
    for (const ArgumentCase& c : cases) {
        row++;
        char folder[260];
        FillMemory(folder, sizeof folder, 'x');
        int code = ReadSetupArguments(c.arguments.c_str(), folder);
        EXPECT_EQ(c.code, code) << "row " << row << ": " << c.arguments;
        if (code == ExitDone)
            EXPECT_EQ(c.folder, std::string(folder)) << "row " << row;
    }
}

}  // namespace

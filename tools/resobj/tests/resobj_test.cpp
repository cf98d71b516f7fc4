// resobj makes the object that windres makes of the same script, byte for
// byte, for both machines; and it refuses what it does not take, naming the
// line, without leaving an output.
#include <gtest/gtest.h>

#include "run_program.h"
#include "test_util.h"

namespace resobj::test {
namespace {

using szdd::test::Bytes;
using szdd::test::PseudoRandom;
using szdd::test::ReadBytes;
using szdd::test::TempDir;
using szdd::test::ToBytes;
using szdd::test::WriteBytes;
using wrenfield::test::RunProgram;
using wrenfield::test::RunResult;

// One passing case: the name printed on a mismatch and the script, whose FILE names must all be
// files that WriteFiles makes.
struct Case {
    const char* name;
    std::string script;
};

// Data of every length modulo 8 (the data's steps), ids out of order, two
// types, a name with blanks and '|', a file in a sub-folder, the largest id.
const Case kCases[] = {
    /* 0 */ {"OneFile", "LANGUAGE 9, 1\n1000 FILES \"a.bin\"\n"},
    {"LengthsAroundTheSteps",
     "// a comment\nLANGUAGE 9, 1\n300 FILES \"empty\"\n301 FILES \"one\"\n302 FILES \"seven\"\n"
     "303 FILES \"eight\"\n304 FILES \"nine\"\n292 UNINST \"u.szdd\"\n"},
    {"IdsOutOfOrder", "LANGUAGE 9, 1\n900 FILES \"one\"\n2 FILES \"nine\"\n65535 FILES \"seven\"\n450 FILES \"a.bin\"\n"},
    {"NamesWithBlanksAndBars", "LANGUAGE 9, 1\n5 FILES \"payload/Data|my file.txt\"\n292 UNINST \"u.szdd\"\n"},
    {"AnotherLanguage", "LANGUAGE 7, 2\n7 FILES \"nine\"\n"},
};

// Files of 0, 1, 7, 8 and 9 bytes sit on both sides of the 8-byte data step: "nine", 9 bytes,
// takes 16 in the section. The sub-folder and the name with a blank and '|' test how FILE is
// joined to the script's folder.
void WriteFiles(const TempDir& dir) {
    WriteBytes(dir.File("a.bin"), PseudoRandom(5000, 3));
    WriteBytes(dir.File("empty"), {});
    WriteBytes(dir.File("one"), ToBytes("1"));
    WriteBytes(dir.File("seven"), ToBytes("1234567"));
    WriteBytes(dir.File("eight"), ToBytes("12345678"));
    WriteBytes(dir.File("nine"), ToBytes("123456789"));
    WriteBytes(dir.File("u.szdd"), PseudoRandom(777, 5));
    std::filesystem::create_directory(dir.path() / "payload");
    WriteBytes(dir.File("payload/Data|my file.txt"), ToBytes("text\r\n"));
}

TEST(Resobj, MakesWhatWindresMakes) {
    // Each case is made by the matching windres for each machine and by resobj, then the two
    // objects are compared.
    const std::pair<const char*, const char*> machines[] = {{"i386", WINDRES_I686}, {"amd64", WINDRES_X86_64}};
    for (const Case& c : kCases) {
        for (const auto& [machine, windres] : machines) {
            // A fresh folder for each case and machine, so no object from an earlier run is read.
            TempDir dir;
            WriteFiles(dir);
            WriteBytes(dir.File("in.rc"), ToBytes(c.script));
            // windres runs in the folder with the script named relatively; resobj is given the
            // paths from dir.File, so both must resolve FILE names to the same files.
            RunResult w = RunProgram(windres, dir.path(), {"-O", "coff", "in.rc", "windres.o"}, dir.path());
            ASSERT_EQ(w.exitCode, 0) << c.name << ": " << w.err;
            RunResult r = RunProgram(RESOBJ_CLI, dir.path(), {"--machine", machine, dir.File("in.rc"), dir.File("ours.o")});
            ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
            // This holds only if the whole objects match byte for byte: headers, section,
            // relocations and symbol alike.
            EXPECT_TRUE(ReadBytes(dir.File("ours.o")) == ReadBytes(dir.File("windres.o"))) << c.name << " " << machine;
        }
    }
}

// mentions is looked for as a substring of the error output, not matched whole.
struct Refusal {
    const char* name;
    std::string script;
    std::string mentions;
};

// Parser refusals read "in.rc: line N:", while a repeated type and id or a missing file are found
// afterwards by main and read "in.rc:N:"; MissingFile checks only that prefix, as the rest comes
// from the file reader.
const Refusal kRefusals[] = {
    /* 0 */ {"NoLanguage", "1 FILES \"one\"\n", "in.rc: line 1: a resource before the LANGUAGE line"},
    {"LanguageTwice", "LANGUAGE 9, 1\nLANGUAGE 9, 1\n", "in.rc: line 2: one LANGUAGE line"},
    {"LanguageAfterResources", "LANGUAGE 9, 1\n1 FILES \"one\"\nLANGUAGE 7, 1\n", "in.rc: line 3: one LANGUAGE"},
    {"IdZero", "LANGUAGE 9, 1\n0 FILES \"one\"\n", "in.rc: line 2: expected ID TYPE \"FILE\""},
    {"IdTooLarge", "LANGUAGE 9, 1\n65536 FILES \"one\"\n", "in.rc: line 2: expected ID TYPE"},
    /* 5 */ {"LowerCaseType", "LANGUAGE 9, 1\n1 files \"one\"\n", "in.rc: line 2: expected ID TYPE"},
    {"UnquotedFile", "LANGUAGE 9, 1\n1 FILES one\n", "in.rc: line 2: expected ID TYPE"},
    {"Backslash", "LANGUAGE 9, 1\n1 FILES \"a\\\\one\"\n", "in.rc: line 2: expected ID TYPE"},
    {"TrailingText", "LANGUAGE 9, 1\n1 FILES \"one\" x\n", "in.rc: line 2: expected ID TYPE"},
    {"Twice", "LANGUAGE 9, 1\n1 FILES \"one\"\n1 FILES \"nine\"\n", "in.rc:3: FILES 1 is named twice"},
    /* 10 */ {"MissingFile", "LANGUAGE 9, 1\n1 FILES \"gone\"\n", "in.rc:2: "},
};

// Each refusal must exit with 1, not the usage code 2, name its line, and leave no out.o behind.
TEST(Resobj, RefusesWhatItDoesNotTakeAndWritesNothing) {
    for (const Refusal& c : kRefusals) {
        TempDir dir;
        WriteFiles(dir);
        WriteBytes(dir.File("in.rc"), ToBytes(c.script));
        // The machine is fixed to i386, since every refusal here comes before the object is made.
        RunResult r = RunProgram(RESOBJ_CLI, dir.path(), {"--machine", "i386", dir.File("in.rc"), dir.File("out.o")});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.o"))) << c.name;
    }
}

}  // namespace
}  // namespace resobj::test

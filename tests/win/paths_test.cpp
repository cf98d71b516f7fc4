// The path and folder helpers against the real platform.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "folder_removal.h"
#include "paths.h"

using fixtures::Exists;
using fixtures::IsFolder;
using fixtures::ScratchFolder;
using fixtures::WriteFileText;

namespace {

// Checks the path and folder helpers against real files in scratch folders. JoinPath and
// AppendBackslash are driven by tables of inputs, each with the exact text expected back, so every
// length bound is tried one character either side. CreateDirectoryChain and the two removal
// functions are tested by building files and folders, then checking what still exists. IsFileInUse
// is tried on files that are closed, held open, missing or read-only, and on a folder. The removal
// globals KeptFiles, FilesLeft and FilesLeftNames are set before the call that reads them and
// reset afterwards.
std::string Repeat(char c, size_t n) { return std::string(n, c); }

// One row: the folder and name given to JoinPath, and the exact text it must leave. An empty
// expected text means the join is refused and the buffer holds an empty string.
struct JoinCase {
    std::string folder, name, expected;
};

TEST(JoinPath, JoinsByTheBackslashRule)
{
    // Nothing is normalised: an empty folder still gets a backslash, a name starting with one gets
    // a second, and a forward slash is not taken as a separator. For the bounds, 257 + 1 + 1 = 259
    // characters is accepted and 258 + 1 + 1 = 260 is refused. Likewise "C:\A\" (5 characters)
    // plus 254 characters fits, and plus 255 does not.
    const JoinCase cases[] = {
        {"C:\\Program Files", "Fernwickhold", "C:\\Program Files\\Fernwickhold"},
        {"C:\\", "Uninst.ini", "C:\\Uninst.ini"},
        {"", "Uninst.ini", "\\Uninst.ini"},
        {"C:\\A", "", "C:\\A\\"},
        {"C:\\A\\", "", "C:\\A\\"},  // 5
        {"C:\\A", "\\b", "C:\\A\\\\b"},
        {"C:/A", "b", "C:/A\\b"},
        // Boundaries: 259 characters fit, 260 do not; nothing is ever cut.
        {Repeat('f', 257), "x", Repeat('f', 257) + "\\x"},
        {Repeat('f', 258), "x", ""},
        {Repeat('f', 257) + "\\", "x", Repeat('f', 257) + "\\x"},  // 10
        {"C:\\A", Repeat('n', 254), "C:\\A\\" + Repeat('n', 254)},
        {"C:\\A", Repeat('n', 255), ""},
        {Repeat('f', 300), "x", ""},
    };
    int row = 0;
    for (const JoinCase& c : cases) {
        row++;
        char result[PathSize];
        // The 'z' fill leaves no zero behind, so a result written without its terminator, or a
        // refusal that leaves the buffer untouched, fails the comparison.
        memset(result, 'z', sizeof result);
        BOOL joined = JoinPath(result, c.folder.c_str(), c.name.c_str());
        EXPECT_EQ(c.expected, result) << "row " << row;
        // The return value must agree with the text: TRUE exactly for the rows that expect a path.
        EXPECT_EQ(!c.expected.empty(), joined != FALSE) << "row " << row;

        // The result buffer may be the folder's own buffer.
        char inPlace[400] = {};
        // inPlace is zeroed, so a copied folder is always terminated. A folder of PathSize
        // characters or more is not copied, and its in-place join is not tried.
        memcpy(inPlace, c.folder.c_str(), c.folder.size() < PathSize ? c.folder.size() : 0);
        if (c.folder.size() < PathSize) {
            // Result and folder are the same buffer here. The text must match the separate-buffer
            // join, refusals included.
            JoinPath(inPlace, inPlace, c.name.c_str());
            EXPECT_EQ(c.expected, inPlace) << "row " << row << " in place";
        }
    }
}

// One row: the text before AppendBackslash and the text it must leave. An empty expected text
// means the text was cleared because the backslash did not fit.
struct AppendCase {
    std::string text, expected;
};

TEST(AppendBackslash, AddsOneBackslashOrRefuses)
{
    // 258 characters plus the backslash fit. 259 would need one more, so the text is emptied
    // rather than cut. A text already ending in a backslash is left as it is.
    const AppendCase cases[] = {
        {"C:\\Fernwickhold", "C:\\Fernwickhold\\"},
        {"C:\\Fernwickhold\\", "C:\\Fernwickhold\\"},
        {"", "\\"},
        {Repeat('a', 258), Repeat('a', 258) + "\\"},
        {Repeat('a', 259), ""},  // 5: the backslash does not fit
        {Repeat('a', 258) + "\\", Repeat('a', 258) + "\\"},
    };
    int row = 0;
    for (const AppendCase& c : cases) {
        row++;
        char text[PathSize];
        // Bytes past the copied terminator stay 'z', so an append that writes the backslash
        // without a new terminator shows up as trailing z's.
        memset(text, 'z', sizeof text);
        memcpy(text, c.text.c_str(), c.text.size() + 1);
        AppendBackslash(text);
        EXPECT_EQ(c.expected, text) << "row " << row;
    }
}

TEST(AppendBackslash, EndsTheTextRightAfterTheBackslash)
{
    char text[PathSize] = "C:\\Fernwickhold\\Older\\Longer";
    text[15] = '\0';  // "C:\Fernwickhold" with an earlier, longer text behind it
    // Index 16 still holds the 'O' of "Older", so the expected text only results if a terminator
    // is written right after the new backslash.
    AppendBackslash(text);
    EXPECT_STREQ("C:\\Fernwickhold\\", text);
}

TEST(CreateDirectoryChain, CreatesEveryFolderUpToTheLastBackslash)
{
    ScratchFolder scratch("chain");
    // Everything after the last backslash is taken as a file name and not created.
    CreateDirectoryChain((scratch / "A\\B\\file.txt").c_str(), NULL);
    EXPECT_TRUE(IsFolder(scratch / "A"));
    EXPECT_TRUE(IsFolder(scratch / "A\\B"));
    EXPECT_FALSE(Exists(scratch / "A\\B\\file.txt"));

    // D has no backslash after it, so only C is made.
    CreateDirectoryChain((scratch / "C\\D").c_str(), NULL);
    EXPECT_TRUE(IsFolder(scratch / "C"));
    EXPECT_FALSE(Exists(scratch / "C\\D"));

    // The trailing backslash puts F before the last backslash, so F is made too.
    CreateDirectoryChain((scratch / "E\\F\\").c_str(), NULL);
    EXPECT_TRUE(IsFolder(scratch / "E\\F"));
}

TEST(CreateDirectoryChain, RefusesAPathTooLongRatherThanCreatingPartOfIt)
{
    ScratchFolder scratch("chain-long");
    std::string path = scratch / "Q\\";
    // The path comes to 301 characters. Q alone would fit, yet the test expects nothing at all to
    // be created.
    path += Repeat('x', 300 - path.size()) + "\\";
    CreateDirectoryChain(path.c_str(), NULL);
    EXPECT_FALSE(Exists(scratch / "Q"));

    CreateDirectoryChain("", NULL);  // nothing to do, and nothing happens
}

// A folder a.txt, sub\b.txt, sub\deep\c.txt, .profile, .cache\x.txt.
void MakeTree(const std::string& root)
{
    CreateDirectoryA(root.c_str(), NULL);
    WriteFileText(root + "\\a.txt", "a");
    CreateDirectoryA((root + "\\sub").c_str(), NULL);
    WriteFileText(root + "\\sub\\b.txt", "b");
    CreateDirectoryA((root + "\\sub\\deep").c_str(), NULL);
    WriteFileText(root + "\\sub\\deep\\c.txt", "c");
    // The dot-named file and folder are what the RemoveFolderTree test below checks.
    WriteFileText(root + "\\.profile", "p");
    CreateDirectoryA((root + "\\.cache").c_str(), NULL);
    WriteFileText(root + "\\.cache\\x.txt", "x");
}

// Names that begin with a full stop are files and folders like any other:
// only the "." and ".." entries of a listing are passed over.
TEST(RemoveFolderTree, RemovesDotFilesAndDotFoldersLikeAnyOther)
{
    ScratchFolder scratch("tree");
    std::string root = scratch / "T";
    MakeTree(root);
    RemoveFolderTree(root.c_str());
    EXPECT_FALSE(Exists(root + "\\.profile"));
    EXPECT_FALSE(Exists(root + "\\.cache"));
    EXPECT_FALSE(Exists(root));
    // The scratch folder above root must still stand: the removal stops at root.
    EXPECT_TRUE(IsFolder(scratch / ""));
}

TEST(RemoveFolderTree, RemovesTheWholeFolderWithOrWithoutTrailingBackslash)
{
    ScratchFolder scratch("tree-all");
    // The second name ends in a backslash, so the root text is passed with a trailing separator.
    for (const char* name : {"plain", "slash\\"}) {
        std::string root = scratch / name;
        CreateDirectoryA(root.c_str(), NULL);
        CreateDirectoryA((root + "\\sub").c_str(), NULL);
        WriteFileText(root + "\\sub\\b.txt", "b");
        RemoveFolderTree(root.c_str());
        EXPECT_FALSE(Exists(root)) << name;
    }
}

// A read-only file goes; a file held open stays and is named, with the
// folders above it; the kept records stay until they are no longer kept.
TEST(RemoveFolderTree, RemovesReadOnlyFilesKeepsTheRecordsAndNamesWhatIsLeft)
{
    ScratchFolder scratch("tree-left");
    std::string root = scratch / "T";
    CreateDirectoryA(root.c_str(), NULL);
    CreateDirectoryA((root + "\\sub").c_str(), NULL);
    for (const char* name : {"other.txt", "Uninst.exe", "Uninst.ini", "sub\\ro.txt", "sub\\open.txt"})
        WriteFileText(root + "\\" + name, name);
    SetFileAttributesA((root + "\\sub\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // Opened with no sharing, so no one else can delete this file while the handle is open.
    HANDLE open = CreateFileA((root + "\\sub\\open.txt").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, open);
    // The file was written as Uninst.exe but is kept under UNINST.EXE, and the test expects it to
    // survive despite the different case.
    const std::string program = root + "\\UNINST.EXE", log = root + "\\Uninst.ini";
    // KeptFiles points into program and log, so both strings must live until the pointers are
    // cleared below.
    KeptFiles[0] = program.c_str();
    KeptFiles[1] = log.c_str();
    // Reset before each removal, so the count and names checked come from this call alone.
    FilesLeft = 0;
    FilesLeftNames[0] = '\0';

    RemoveFolderTree(root.c_str());
    EXPECT_FALSE(Exists(root + "\\other.txt"));
    EXPECT_FALSE(Exists(root + "\\sub\\ro.txt")) << "a read-only file stays";
    EXPECT_TRUE(Exists(root + "\\sub\\open.txt"));
    EXPECT_TRUE(Exists(program));
    EXPECT_TRUE(Exists(log));
    EXPECT_EQ(1, FilesLeft);
    // Only the open file is counted; kept files are neither counted nor named. Each name left is
    // followed by a newline.
    EXPECT_EQ(root + "\\sub\\open.txt\n", std::string(FilesLeftNames));

    CloseHandle(open);
    KeptFiles[0] = KeptFiles[1] = NULL;
    FilesLeft = 0;
    FilesLeftNames[0] = '\0';
    // With the handle closed and nothing kept, the second pass removes everything, root included.
    RemoveFolderTree(root.c_str());
    EXPECT_FALSE(Exists(root));
    EXPECT_EQ(0, FilesLeft);
}

TEST(RemoveFolderTree, DoesNothingForAMissingFolder)
{
    ScratchFolder scratch("tree-missing");
    WriteFileText(scratch / "keep.txt", "k");
    // A missing root must not lead the call to touch anything else, such as its parent.
    RemoveFolderTree((scratch / "missing").c_str());
    EXPECT_TRUE(Exists(scratch / "keep.txt"));
}

TEST(RemoveFolderFiles, DeletesOnlyTheFilesDirectlyInTheFolder)
{
    ScratchFolder scratch("files");
    std::string root = scratch / "T";
    MakeTree(root);
    RemoveFolderFiles((root + "\\").c_str());
    // Files directly in T go, the dot file included. Files inside subfolders, the dot folder's
    // included, stay, and so does T itself.
    EXPECT_FALSE(Exists(root + "\\a.txt"));
    EXPECT_FALSE(Exists(root + "\\.profile"));
    EXPECT_TRUE(Exists(root + "\\sub\\b.txt"));
    EXPECT_TRUE(Exists(root + "\\.cache\\x.txt"));
    EXPECT_TRUE(IsFolder(root));

    RemoveFolderFiles((scratch / "missing\\").c_str());  // nothing listed, nothing done
}

TEST(RemoveFolderFiles, DoesNothingForAnEmptyFolderText)
{
    // Unguarded, "" + "*.*" would list the current folder.
    ScratchFolder scratch("files-empty");
    WriteFileText(scratch / "keep.txt", "k");
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    // The current folder becomes scratch, so if "" were taken as the current folder, keep.txt
    // would be deleted. The previous folder is restored before the check.
    ASSERT_TRUE(SetCurrentDirectoryA(scratch.path().c_str()));
    RemoveFolderFiles("");
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(Exists(scratch / "keep.txt"));
}

// The wide API with "\\?\" makes folders and files whose paths the ANSI
// API's creation functions refuse (CreateDirectoryA stops at 248 characters).
std::wstring Long(const std::string& path)
{
    // Widens each byte to one wide character, which matches only ASCII paths, and adds the "\\?\"
    // prefix so the wide calls take paths past the usual limit.
    return L"\\\\?\\" + std::wstring(path.begin(), path.end());
}

// tree picks RemoveFolderTree over RemoveFolderFiles. folderLength is the whole folder path's
// length and nameLength the file name's. removed says whether the file must be gone.
struct FitCase {
    bool tree;
    size_t folderLength;
    size_t nameLength;
    bool removed;
};

TEST(RemoveFolderFiles, TouchesNothingWhosePatternOrPathDoesNotFit)
{
    // Wine's ANSI functions take 260 characters, one more than the helpers
    // allow: each refused row would be carried out if the bound were off.
    const FitCase cases[] = {
        {false, 255, 1, true},  // "\*.*" makes 259 characters
        {false, 256, 1, false},
        {false, 250, 8, true},  // the file's path is 259 characters
        {false, 250, 9, false},
        {true, 255, 1, true},  // 5
        {true, 256, 1, false},
        {true, 250, 8, true},
        {true, 250, 9, false},
    };
    ScratchFolder scratch("fit");
    int row = 0;
    for (const FitCase& c : cases) {
        row++;
        std::string base = scratch / std::to_string(row) + "\\";
        // The base must leave at least three 'd's of padding, or the folder could not be made
        // exactly folderLength long.
        ASSERT_LT(base.size() + 2, c.folderLength) << "row " << row << ": the temporary folder is too long";
        std::string folder = base + Repeat('d', c.folderLength - base.size());
        std::string file = folder + "\\" + Repeat('n', c.nameLength);
        CreateDirectoryA(base.c_str(), NULL);
        ASSERT_TRUE(CreateDirectoryW(Long(folder).c_str(), NULL)) << "row " << row;
        HANDLE created = CreateFileW(Long(file).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, created) << "row " << row;
        CloseHandle(created);

        if (c.tree)
            RemoveFolderTree(folder.c_str());
        else
            RemoveFolderFiles((folder + "\\").c_str());

        bool fileLeft = GetFileAttributesW(Long(file).c_str()) != INVALID_FILE_ATTRIBUTES;
        bool folderLeft = GetFileAttributesW(Long(folder).c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(!c.removed, fileLeft) << "row " << row;
        // The folder itself goes only with RemoveFolderTree, and only in a row whose file went
        // too.
        EXPECT_EQ(!(c.removed && c.tree), folderLeft) << "row " << row;
        // Cleanup goes through the wide prefix, because the refused rows leave paths too long for
        // the ANSI calls.
        DeleteFileW(Long(file).c_str());
        RemoveDirectoryW(Long(folder).c_str());
    }
}

TEST(IsFileInUse, CountsEveryFailedExclusiveOpenAsInUse)
{
    ScratchFolder scratch("inuse");
    std::string closed = scratch / "closed.txt";
    std::string held = scratch / "held.txt";
    std::string readOnly = scratch / "ro.txt";
    WriteFileText(closed, "c");
    WriteFileText(held, "h");
    WriteFileText(readOnly, "r");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    // Only the closed file is expected to be free. The held, missing and read-only files and the
    // folder are all expected to count as in use.
    struct {
        std::string path;
        BOOL inUse;
    } cases[] = {
        {closed, FALSE},
        {held, TRUE},
        {scratch / "missing.txt", TRUE},
        {readOnly, TRUE},
        {scratch.path(), TRUE},
    };
    int row = 0;
    for (const auto& c : cases) {
        row++;
        EXPECT_EQ(c.inUse, IsFileInUse(c.path.c_str()) != FALSE) << "row " << row << ": " << c.path;
    }
    CloseHandle(holder);
    EXPECT_TRUE(Exists(closed)) << "the test must not change the file";
}

}  // namespace

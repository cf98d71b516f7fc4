// Payload deployment: each file of the product, expanded into InstallDir
// and followed by its shortcut.
#include "kill_point.h"
#include "log_digest.h"
#include "paths.h"
#include "resources.h"
#include "security.h"
#include "setup.h"
#include "setup_description.h"

DWORD InstalledBytes;

// Names of the files that could not be installed, one a line.
static char FailedFiles[1024];
int FailedFileCount;

// Remembers a file that could not be installed.
static void RememberFailure(const char* fileName)
{
    FailedFileCount++;
    AppendLine(FailedFiles, sizeof FailedFiles, fileName);
}

// Writes the folder part of path (up to its last backslash) into folder.
static void FolderOf(const char* path, char* folder)
{
    int length = PathLength(path);
    while (length > 0 && path[length - 1] != '\\')
        length--;
    lstrcpynA(folder, path, length + 1);
}

// TRUE when no folder between InstallDir and folder (which ends in a
// backslash) is a link: a file installed below must not land elsewhere.
// Folders that do not exist yet are made new.
BOOL IsPlainBelowInstallDir(const char* folder)
{
    char path[PathSize];
    ZeroMemory(path, sizeof path);
    int start = PathLength(InstallDir);
    for (int i = 0; folder[i] != '\0'; i++) {
        if (folder[i] == '\\' && i > start) {
            DWORD attributes = GetFileAttributesA(path);
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return TRUE;
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                return FALSE;
        }
        path[i] = folder[i];
    }
    return TRUE;
}

// The install's staging: a private folder in the Windows folder's temporary
// folder (not the user's, which the user's registry names) and one
// file in it, held open without sharing from the first DeployFile to
// EndStaging and written anew for each file. Per file, a folder and a file
// of their own would cost more than the expansion of most files.
static char StagingFolder[PathSize];
static HANDLE Staged;  // none yet: zero, which keeps it out of the image's data
// Beside a file that stands, a new one is expanded under a name of its own
// and then put in its place: the start of the staging folder's random name,
// new with every install, and a count. As long as the system's temporary
// names ("osf1234.tmp"), up to a million files.
static int FreshCount;
// The folder of the last target, made already; and whether this install made it.
static char MadeFolder[PathSize];
static BOOL NewFolder;

void EndStaging()
{
    EndExpansion();
    if (Staged != NULL && Staged != INVALID_HANDLE_VALUE)
        CloseHandle(Staged);  // deletes it
    Staged = NULL;
    RemoveDirectoryA(StagingFolder);
    StagingFolder[0] = MadeFolder[0] = '\0';
}

// Makes the staging folder, recorded for removal at the next restart: a
// setup killed before EndStaging leaves nothing for good (the staged file,
// deleted when closed, goes with the process).
static BOOL MakeStagingFolder()
{
    char name[RandomNameLength + 1];
    if (!MakeRandomName(name) || !CreateProtectedTempFolder(name, StagingFolder))
        return FALSE;
    KILL_POINT("staging made");
    return TRUE;
}

BOOL DeployFile(const char* fileName, const BYTE* bytes, DWORD count, const BYTE* digest)
{
    char target[PathSize];
    char fresh[PathSize];
    ZeroMemory(target, sizeof target);
    ZeroMemory(fresh, sizeof fresh);

    // Made empty: every file to be written, the first too, is written into it.
    if ((Staged == NULL || Staged == INVALID_HANDLE_VALUE) && (StagingFolder[0] != '\0' || MakeStagingFolder()))
        Staged = StageResource(bytes, 0, StagingFolder);
    BOOL ok = InInstallDir(target, fileName);
    BOOL replacing = FALSE;
    const char* into = target;
    if (ok) {
        // The target holds a backslash, so its folder is never empty.
        FolderOf(target, fresh);
        // Names that differ only in case name the same folder.
        if (lstrcmpiA(fresh, MadeFolder) != 0) {
            ok = IsPlainBelowInstallDir(fresh);
            NewFolder = ok && CreateDirectoryChain(target, &ProtectedFolderAttributes);
        }
        lstrcpyA(MadeFolder, ok ? fresh : "");
        // A file that stands there already is replaced only by a complete
        // one: expanded beside it under a fresh name, and put in its place.
        // Where none stands (nothing does in a folder just made), there is
        // nothing to lose: straight into place.
        DWORD attributes = GetFileAttributesA(target);
        replacing = ok && !NewFolder && attributes != INVALID_FILE_ATTRIBUTES;
        // One that holds these very bytes already stays as it is: an
        // upgrade installs most files unchanged, and hashing one costs a
        // fraction of expanding it. Never a link: it would stay one.
        if (replacing && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && digest != NULL &&
            FileHasDigest(target, digest))
            return TRUE;
    }
    // Only a file to be written is staged.
    ok = ok && RestageResource(Staged, bytes, count);
    if (ok && replacing) {
        // A name that ExpandFile creates only where none stands: one taken
        // meanwhile fails the file, never overwrites. (Reserving a name
        // through the system and giving it up again took two more file
        // operations a file; a random name a file, a cryptographic
        // provider loaded and let go each time.)
        char name[RandomNameLength + 1];
        ZeroMemory(name, sizeof name);
        wsprintfA(name, "%.6s%05X", StagingFolder + PathLength(StagingFolder) - RandomNameLength, ++FreshCount);
        ok = JoinPath(fresh, MadeFolder, name);
        into = fresh;
    }
    if (ok) {
        ok = ExpandFile(into, Staged) &&
             (!replacing || MoveFileExA(fresh, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
        if (!ok)
            DeleteFileA(into);
    }
    if (!ok)
        RememberFailure(fileName);
    return ok;
}

void DeployPayload()
{
    char linkPath[PathSize];
    char targetPath[PathSize];
    InstalledBytes = 0;
    // Each file's size and digest as the build took them, in row order: of
    // the sealed file, as the files are.
    DWORD digests = 0;
    const BYTE* digest = FindPackageResource("Digests", 1, &digests);
    if (digests != (DWORD)PayloadRowCount * DigestEntrySize)
        digest = NULL;
    for (int i = 0; i < PayloadRowCount; i++) {
        ShowProgress(i + 1, PayloadRowCount, Description.files.fileName[i]);
        DWORD count = 0;
        const BYTE* bytes = FindPackageResource("Files", Description.files.resourceId[i], &count);
        // Expanded, the file holds what its header promises.
        if (DeployFile(Description.files.fileName[i], bytes, count, digest))
            InstalledBytes += ExpandedSize(bytes);
        KILL_POINT("payload file");
        if (digest != NULL)
            digest += DigestEntrySize;
        if (Description.files.shortcutName[i][0] == '\0')
            continue;
        ZeroMemory(linkPath, sizeof linkPath);
        ZeroMemory(targetPath, sizeof targetPath);
        if (ShortcutPath(linkPath, Description.files.shortcutName[i]) &&
            InInstallDir(targetPath, Description.files.fileName[i]))
            CreateShortcut(linkPath, targetPath, NULL, Description.files.shortcutName[i]);
        KILL_POINT("shortcut");
    }
    NotifyProgramGroup();
}

BOOL ReportFailedFiles()
{
    if (FailedFileCount == 0)
        return FALSE;
    char message[1400];
    ZeroMemory(message, sizeof message);
    wsprintfA(message, Message(FailedFilesMessage), FailedFiles, ProductName());
    MessageBoxA(SetupDialog, message, Caption, MB_OK | MB_ICONERROR);
    return TRUE;
}

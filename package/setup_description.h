// The compiled-in record of what one setup build installs.
//
// Every table is stored column by column, as the setup program has always
// kept it: all resource ids, then all file names, then all shortcut names;
// row i is the triple at index i. Loops run over every row: an empty text
// never ends a table. Texts are pointers to their literals: the manifest
// tool bounds every length, and fixed arrays would carry mostly zeros (a
// product of thousands of files, megabytes of them).
//
// The columns are arrays of the generated description, reached through
// pointers, and the row counts are constants that it defines: so the setup
// program's code does not depend on any one product and is compiled once for
// all of them.
#pragma once

// The row counts of the product being built.
extern const int PayloadRowCount, RegistryRowCount, ObsoleteFileCount;

// The product's files, in installation order.
struct PayloadFile {
    const unsigned short* resourceId;             // type "Files"
    const char* const* fileName;                  // relative to InstallDir, fits with it in 259
    const char* const* shortcutName;              // without ".lnk"; empty: none
};

// Registry data that the uninstaller removes.
struct RegistryCleanupEntry {
    const char* const* rootName;                  // "HKCU", "HKLM", ...
    const char* const* subKey;                    // < 256
    const char* const* valueName;                 // empty: the whole key tree
};

struct SetupDescription {
    const char* productName;                      // < 124
    const char* defaultFolderName;                // < 16
    const char* runningWindowTitle;               // < 16
    const char* runningWindowClass;               // < 16
    PayloadFile files;
    RegistryCleanupEntry registryCleanup;
    const char* const* obsoleteFiles;
    const char* launchParameters;                 // < 256
    int mainFileIndex;
    int launchFileIndex;                          // negative: start nothing
    const char* productVersion;                   // for Add/Remove Programs; may be empty; < 32
    const char* publisher;                        // likewise; < 256
    int unattended;                               // 1: /S and /D= are read
    int maxInstallDirLength;                      // what the longest name leaves of a path; < 191
    unsigned codePage;                            // of the names; 0: they are ASCII
};

extern const SetupDescription Description;

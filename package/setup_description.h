// The compiled-in record of what one setup build installs.
//
// Every table is stored column by column, as the setup program has always
// kept it: all resource ids, then all file names, then all shortcut names;
// row i is the triple at index i. Loops run over every row: an empty text
// never ends a table. Texts are pointers to their literals: the manifest
// tool bounds every length, and fixed arrays would carry mostly zeros (a
// product of thousands of files, megabytes of them).
#pragma once

// The row counts of the product being built (generated with the description).
#include "setup_rows.h"

// The product's files, in installation order.
struct PayloadFile {
    unsigned short resourceId[PayloadRowCount];   // type "Files"
    const char* fileName[PayloadRowCount];        // relative to InstallDir, < 260
    const char* shortcutName[PayloadRowCount];    // without ".lnk"; empty: none
};

// Registry data that the uninstaller removes.
struct RegistryCleanupEntry {
    const char* rootName[RegistryRowCount];       // "HKCU", "HKLM", ...
    const char* subKey[RegistryRowCount];         // < 256
    const char* valueName[RegistryRowCount];      // empty: the whole key tree
};

struct SetupDescription {
    const char* productName;                      // < 124
    const char* defaultFolderName;                // < 16
    const char* runningWindowTitle;               // < 16
    const char* runningWindowClass;               // < 16
    PayloadFile files;
    RegistryCleanupEntry registryCleanup;
    const char* obsoleteFiles[ObsoleteFileCount > 0 ? ObsoleteFileCount : 1];
    const char* launchParameters;                 // < 256
    int mainFileIndex;
    int launchFileIndex;                          // negative: start nothing
    const char* productVersion;                   // for Add/Remove Programs; may be empty; < 32
    const char* publisher;                        // likewise; < 256
    int unattended;                               // 1: /S and /D= are read; last, so that
                                                  // descriptions without it leave it 0
};

extern const SetupDescription Description;

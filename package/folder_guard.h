// Which folders may be named for removal with everything in them. The
// uninstaller removes the installation folder with all it holds, so setup
// refuses to install into, and the uninstaller refuses to remove, a folder
// whose removal would take far more than one product.
#pragma once

#include <windows.h>

enum FolderVerdict {
    FolderAllowed,
    FolderEmpty,       // no text at all
    FolderNotFull,     // not "X:\..." nor "\\server\share\...": also a
                       // device or raw form ("\\.\", "\\?\"), an
                       // administrative share ("\\host\C$") or a stream
    FolderRoot,        // a drive root or share root, or a link to one
    FolderShared,      // a folder of Windows or of all programs or users
                       // (Windows, Program Files, Common Files, ProgramData,
                       // the profiles, Public, AppData, Temp, Desktop,
                       // Documents, Start menu ...), a folder above one of
                       // them, one inside the Windows folder, or a link to
                       // any of these
};

FolderVerdict CheckFolder(const char* path);

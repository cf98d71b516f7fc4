// Which registry keys may be named for removal with all their sub-keys. The
// uninstaller removes whatever tree its log names, and the log is a text file
// that others may be able to edit; the manifest tool refuses a product that
// names such a key, the uninstaller skips the row.
//
// Plain code without the platform: the manifest tool compiles this file too,
// so that a build and the uninstaller can never disagree.
#pragma once

// The seven roots in the order of the log's mnemonics HKCR, HKCU, HKLM, HKU,
// HKPD, HKCC, HDD: the low bits of HKEY_CLASSES_ROOT ... HKEY_DYN_DATA.
enum RegistryRoot {
    RootClassesRoot,
    RootCurrentUser,
    RootLocalMachine,
    RootUsers,
    RootPerformanceData,
    RootCurrentConfig,
    RootDynData,
};

// True when key below root (a RegistryRoot) holds what Windows or other
// programs keep there: a root or one of its top keys; Software\Microsoft and
// the two levels below it (Windows\CurrentVersion), and the children of any
// Software\Microsoft\*\CurrentVersion (Run, Uninstall, App Paths ...);
// Software\Classes and the keys in it that are not a program's own
// "Program.Component" class (file types, CLSID, *, txtfile); Software\Clients
// and its kinds; anything under SYSTEM but a service's own key; the second
// level of every other top key (Control Panel\Desktop); and all of HKCC (a
// view into SYSTEM). Parts named Wow6432Node or Policies count as absent and
// HKU's first part as the user, so that mirrors and other spellings of these
// keys are refused too.
bool IsSharedKey(int root, const char* key);

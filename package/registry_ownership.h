// Which registry rows name something that is the product's own, so that
// the uninstaller may remove it. A row is the product's when its place says
// so by construction: the product's name stands in it where only the
// product would put it. Everything else (a shared key, another program's
// class or entry, a value that Windows owns) is refused by the manifest
// tool and skipped by the uninstaller, whatever a log says; an upgrade
// carries no such row of an earlier log into its own.
//
// Plain code without the platform: the manifest tool compiles this file too,
// so that a build, setup and the uninstaller can never disagree.
#pragma once

// What the rows may be named after, in the programs' code page.
struct ProductNames {
    const char* name;       // the product's name; empty or null: nothing is the product's
    const char* publisher;  // empty or null: none
    const char* mainFile;   // the main file's name, a folder before it or not; may be empty
};

// True when the row (root a RegistryRow of registry_guard.h, key, value:
// empty or null for the whole key) names something of the product's:
//  - HKLM or HKCU "Software\<name>" or "Software\<publisher>\<name>", or
//    below, as a whole key or one value;
//  - HKLM or HKCU "Software\Microsoft\Windows\CurrentVersion\Run" or
//    "RunOnce", a value named as the product or as its main file (with or
//    without ".exe");
//  - a class of the product's own: HKLM or HKCU "Software\Classes\<name>.<x>",
//    or HKCR "<name>.<x>", or below;
//  - the product's Add/Remove Programs key, HKLM or HKCU
//    "Software\Microsoft\Windows\CurrentVersion\Uninstall\<name>", or below.
// "Software\Wow6432Node" stands for "Software" (the 32-bit view). Names are
// compared as the registry compares them, but letters beyond ASCII exactly;
// empty parts (doubled backslashes) do not count. A name or publisher that
// is one of the keys Windows keeps in "Software" (Microsoft, Classes,
// Wow6432Node, Policies, Clients, RegisteredApplications) makes no place the
// product's.
bool IsProductsOwnRow(int root, const char* key, const char* value, const ProductNames& names);

// The RegistryRow of a root's mnemonic as the log writes it (HKCR, HKCU,
// HKLM, HKU, HKPD, HKCC, HDD; in any case); -1 for any other text.
int RegistryRootNamed(const char* mnemonic);

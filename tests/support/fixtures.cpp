/*
 * Implements the fixtures: it converts Linux paths to Wine paths for the programs under test,
 * makes scratch folders named by tag, process and instance, reads and writes whole files as text,
 * and polls for conditions. ScratchFolder and RemoveTree work as a pair: the constructor clears
 * anything left at its name before it makes the folder, and the destructor removes the whole tree.
 * SavedVariable and SavedRegistryValue capture state in their constructors and write it back in
 * their destructors. When several of them live in one scope, they restore in the reverse order of
 * their construction.
 */
#include "fixtures.h"

namespace fixtures {

std::string FromLinuxPath(const char* path)
{
    std::string windows = path;
    // An empty path stays empty instead of becoming a bare "Z:". Otherwise every slash becomes a
    // backslash, so "/tmp/a.exe" becomes "Z:\tmp\a.exe".
    if (windows.empty())
        return "";
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return "Z:" + windows;
}

std::string SetupProgram()
{
    return FromLinuxPath(WRENFIELD_SETUP);
}

std::string ShippedSetupProgram()
{
    return FromLinuxPath(WRENFIELD_SHIPPED_SETUP);
}

ScratchFolder::ScratchFolder(const char* tag)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    // GetTempPath ends in a backslash, so the tag is appended directly. The process id and the
    // counter keep folders with the same tag apart: tag "x" in process 42 gives
    // "<temp>wrf-x-42-1", then "wrf-x-42-2".
    static int counter = 0;
    char name[MAX_PATH] = {};
    wsprintfA(name, "%swrf-%s-%lu-%d", temp, tag, GetCurrentProcessId(), ++counter);
    path_ = name;
    // Removes whatever an earlier run left at this name, so the folder starts out empty.
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), NULL);
}

ScratchFolder::~ScratchFolder()
{
    RemoveTree(path_);
}

void WriteFileText(const std::string& path, const std::string& content)
{
    // CREATE_ALWAYS truncates an existing file. A file that cannot be opened is left as it was,
    // and a short write is not reported.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, content.data(), (DWORD)content.size(), &written, NULL);
    CloseHandle(file);
}

std::string ReadFileText(const std::string& path)
{
    // Reads in 4096-byte chunks until ReadFile fails or reports zero bytes at end of file. A
    // missing or locked file gives "", the same as an empty file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return "";
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    return content;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitUntil(const std::function<bool()>& condition)
{
    // The condition is checked before the first 20 ms sleep, so a condition that already holds
    // returns at once. The unsigned difference of tick counts stays correct when the counter wraps
    // around.
    for (DWORD start = GetTickCount(); !condition(); Sleep(20))
        if (GetTickCount() - start > 30000)
            return false;
    return true;
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WhatAnotherProgramCanDo(const std::string& path)
{
    std::string done;
    // This asks for write access while sharing everything, so a failure reflects how the file is
    // already held or protected, not a conflict caused by this probe.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (other != INVALID_HANDLE_VALUE) {
        CloseHandle(other);
        done += "opened it for writing; ";
    }
    // A successful move is undone at once so the file stays where the test expects it. Each step
    // that succeeded is added to the result; for example, "moved it; " alone means writing was
    // refused.
    if (MoveFileA(path.c_str(), (path + ".moved").c_str())) {
        MoveFileA((path + ".moved").c_str(), path.c_str());
        done += "moved it; ";
    }
    return done;
}

void RemoveTree(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Attributes are cleared first because DeleteFile and RemoveDirectory refuse read-only items.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path.c_str());
        return;
    }
    // A directory that is a reparse point (a junction or symbolic link) is not entered, so only
    // the link is removed and its target's content is kept.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = entry.cFileName;
                if (name != "." && name != "..")
                    RemoveTree(path + "\\" + name);
            } while (FindNextFileA(search, &entry));
            FindClose(search);
        }
    }
    // Runs after the entries are gone; a directory that still holds something stays.
    RemoveDirectoryA(path.c_str());
}

SavedVariable::SavedVariable(const char* name, const std::string& value) : name_(name)
{
    char old[4096] = {};
    // A return of 0 means the variable is unset or empty, and 4096 or more means it did not fit.
    // Both count as absent, so the destructor deletes the variable instead of restoring it.
    DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
    present_ = length > 0 && length < sizeof old;
    old_ = old;
    SetEnvironmentVariableA(name, value.c_str());
}

SavedVariable::~SavedVariable()
{
    // A NULL value deletes the variable, which restores its absence.
    SetEnvironmentVariableA(name_.c_str(), present_ ? old_.c_str() : NULL);
}

SavedRegistryValue::SavedRegistryValue(HKEY root, const char* subKey, const char* name)
    : root_(root), subKey_(subKey), name_(name)
{
    HKEY key;
    if (RegOpenKeyExA(root_, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // The first query learns the size and the second fills the buffer. The size from the second
    // query replaces the first so that data_ holds exactly the bytes returned.
    DWORD size = 0;
    if (RegQueryValueExA(key, name, NULL, &type_, NULL, &size) == ERROR_SUCCESS) {
        data_.resize(size);
        RegQueryValueExA(key, name, NULL, &type_, (BYTE*)&data_[0], &size);
        data_.resize(size);
        present_ = true;
    }
    RegCloseKey(key);
}

SavedRegistryValue::~SavedRegistryValue()
{
    HKEY key;
    // Opens the key, or creates it if the test removed it, so the remembered value can be written
    // back. An absent value is deleted instead.
    if (RegCreateKeyExA(root_, subKey_.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) !=
        ERROR_SUCCESS)
        return;
    if (present_)
        RegSetValueExA(key, name_.c_str(), 0, type_, (const BYTE*)data_.data(),
                       (DWORD)data_.size());
    else
        RegDeleteValueA(key, name_.c_str());
    RegCloseKey(key);
}

}  // namespace fixtures

/*
 * Reads back what an install leaves on the machine and removes it again. Shortcuts are read
 * through the shell's link object, with COM initialized and uninitialized within each call.
 * Profile files are split into section, key and value lines. Registry values are read with one
 * query for the size and a second for the bytes. Sha256 feeds RecordInstall and VouchForLog, which
 * store a log's digest under the product's uninstall key in HKLM. PrivateFolders lists the
 * 32-hex-digit folders in the Windows temporary folder; interruption compares those lists from
 * before and after a run.
 */
#include "machine.h"

#include <shlobj.h>
#include <wincrypt.h>
#include <sddl.h>

#include <algorithm>

#include "fixtures.h"
#include "windriver.h"

namespace machine {

Shortcut ReadShortcut(const std::string& linkPath)
{
    Shortcut shortcut;
    CoInitialize(NULL);
    IShellLinkA* link = NULL;
    // If any step fails, the fields keep their defaults and loaded stays false.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   (void**)&link))) {
        IPersistFile* file = NULL;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
            WCHAR wide[MAX_PATH] = {};
            // The path is converted from the ANSI code page because IPersistFile::Load takes a
            // wide string.
            MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
            if (SUCCEEDED(file->Load(wide, STGM_READ))) {
                char text[1024] = {};
                shortcut.loaded = true;
                // SLGP_RAWPATH leaves environment variables in the target unexpanded. The buffer
                // is cleared before each later call, so a call that writes nothing gives an empty
                // field instead of the previous text.
                link->GetPath(text, sizeof text, NULL, SLGP_RAWPATH);
                shortcut.target = text;
                text[0] = '\0';
                link->GetArguments(text, sizeof text);
                shortcut.arguments = text;
                text[0] = '\0';
                link->GetDescription(text, sizeof text);
                shortcut.description = text;
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return shortcut;
}

std::vector<ProfileLine> ReadProfile(const std::string& path)
{
    std::vector<ProfileLine> lines;
    std::string content = fixtures::ReadFileText(path);
    std::string section;
    size_t start = 0;
    // Splits on '\n' and drops a trailing '\r', so both kinds of line ending parse alike. For
    // example, "[Files]" followed by "a=b=c" gives {Files,"",""} and then {Files,a,b=c}. A line
    // without '=' becomes a key with an empty value, and lines before any section get an empty
    // section.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            lines.push_back({section, "", ""});
            continue;
        }
        size_t equals = line.find('=');
        lines.push_back({section, line.substr(0, equals),
                         equals == std::string::npos ? "" : line.substr(equals + 1)});
    }
    return lines;
}

RegistryValue ReadValue(HKEY root, const std::string& key, const std::string& name)
{
    RegistryValue value;
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // data keeps the bytes exactly as stored, so a string value includes its terminating zero and
    // a multi-string keeps all its separators.
    if (RegQueryValueExA(handle, name.c_str(), NULL, &value.type, NULL, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        RegQueryValueExA(handle, name.c_str(), NULL, &value.type, (BYTE*)&value.data[0], &size);
        value.data.resize(size);
        value.present = true;
    }
    RegCloseKey(handle);
    return value;
}

bool KeyExists(HKEY root, const std::string& key)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

void DeleteKeyTree(HKEY root, const std::string& key)
{
    // RegDeleteKey then removes the key if the tree deletion left it. When the key is already
    // gone, both calls fail quietly.
    RegDeleteTreeA(root, key.c_str());
    RegDeleteKeyA(root, key.c_str());
}

void DeleteValue(HKEY root, const std::string& key, const std::string& name)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(handle, name.c_str());
    RegCloseKey(handle);
}

std::string AccessList(const std::string& path)
{
    BYTE buffer[4096] = {};
    DWORD needed = 0;
    char* text = NULL;
    // The descriptor must fit in 4096 bytes. A larger descriptor, a failed read or a failed
    // conversion gives "(unreadable)".
    if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer, sizeof buffer, &needed) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorA(buffer, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, NULL))
        return "(unreadable)";
    std::string list = text;
    LocalFree(text);
    return list;
}

std::string Sha256(const std::string& path)
{
    std::string bytes = fixtures::ReadFileText(path);
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    BYTE digest[32] = {};
    DWORD length = sizeof digest;
    // Short-circuiting stops at the first step that fails. An empty or unreadable file is never
    // hashed, done stays false and the result is "". PROV_RSA_AES is the provider type that offers
    // SHA-256, and CRYPT_VERIFYCONTEXT needs no key container.
    bool done = !bytes.empty() && CryptAcquireContextA(&provider, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
                CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) &&
                CryptHashData(hash, (const BYTE*)bytes.data(), (DWORD)bytes.size(), 0) &&
                CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
    if (hash)
        CryptDestroyHash(hash);
    if (provider)
        CryptReleaseContext(provider, 0);
    std::string text;
    // Each byte becomes two digits, high nibble first; for example, 0x3c becomes "3c".
    for (int i = 0; done && i < 32; i++) {
        text += "0123456789abcdef"[digest[i] >> 4];
        text += "0123456789abcdef"[digest[i] & 15];
    }
    return text;
}

void RecordInstall(const std::string& product, const std::string& folder)
{
    std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
    // A missing log gives an empty digest, which is still stored.
    std::string digest = Sha256(folder + "\\Uninst.ini");
    HKEY handle;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &handle, NULL) !=
        ERROR_SUCCESS)
        return;
    // The sizes count the terminating zero, as REG_SZ data includes it.
    RegSetValueExA(handle, "InstallLocation", 0, REG_SZ, (const BYTE*)folder.c_str(), (DWORD)folder.size() + 1);
    RegSetValueExA(handle, "UninstallLogSHA256", 0, REG_SZ, (const BYTE*)digest.c_str(), (DWORD)digest.size() + 1);
    RegCloseKey(handle);
}

std::string ProgramsFolder()
{
    return SpecialFolder(CSIDL_COMMON_PROGRAMS);
}

std::string SpecialFolder(int csidl)
{
    char path[MAX_PATH] = {};
    SHGetFolderPathA(NULL, csidl, NULL, 0, path);
    return path;
}

std::string TempFolder()
{
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    return folder;
}

std::vector<std::string> StagingFiles()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    // The temporary path already ends in a backslash. Names are sorted so that lists taken at two
    // different times can be compared.
    HANDLE search = FindFirstFileA((TempFolder() + "osf*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(entry.cFileName);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::string WindowsTempFolder()
{
    char folder[MAX_PATH] = {};
    GetSystemWindowsDirectoryA(folder, sizeof folder);
    // A Windows folder of "C:\windows" gives "C:\windows\Temp\".
    return std::string(folder) + "\\Temp\\";
}

std::vector<std::string> PrivateFolders()
{
    std::vector<std::string> folders;
    const std::string temp = WindowsTempFolder();
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((temp + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return folders;
    do {
        std::string name = entry.cFileName;
        // Only directories whose names are exactly 32 hexadecimal digits, in either case, qualify.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() == 32 &&
            name.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
            folders.push_back(temp + name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::string ProductKey(const std::string& product)
{
    return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
}

void VouchForLog(const std::string& product, const std::string& logPath)
{
    std::string digest = Sha256(logPath);
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, ProductKey(product).c_str(), 0, NULL, 0, KEY_SET_VALUE,
                        NULL, &key, NULL) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, "UninstallLogSHA256", 0, REG_SZ, (const BYTE*)digest.c_str(),
                   (DWORD)digest.size() + 1);
    RegCloseKey(key);
}

void CloseWindows(const char* className, const char* title)
{
    // The window list is taken once, so windows that appear during the loop are not closed. Each
    // window is waited for before the next is posted.
    for (HWND window : driver::FindWindows(className, title)) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        driver::WaitGone(window);
    }
}

std::string Parent(std::string path)
{
    // A trailing backslash is dropped except on a root such as "C:\". So "C:\a\b\" gives "C:\a",
    // while "C:\a" and "C:\" both give "C:".
    if (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path.substr(0, path.rfind('\\'));
}

std::string Environment(const char* name, const char* fallback)
{
    char value[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // An unset or empty variable, or one of MAX_PATH characters or more, gives fallback.
    return length > 0 && length < sizeof value ? value : fallback;
}

}  // namespace machine

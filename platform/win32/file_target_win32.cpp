// Windows: a handle opened for no access at all (so that it works on any file, a
// folder and a device), GetFileType and GetFileInformationByHandle. Names are
// UTF-8, made wide for the system's calls.
#include "platform/file_target.h"
#include "platform/win32/wide_text.h"

#include <cerrno>
#include <io.h>
#include <windows.h>

namespace {

HANDLE handle_open(const std::string& path)
{
    return CreateFileW(wide_text_from_utf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Kind and identity of an open handle; false when the system gives no identity.
bool handle_identity(HANDLE handle, FileKind* kind, FileIdentity* identity)
{
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        *kind = FILE_KIND_SPECIAL;
        *identity = FileIdentity{};
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return false;
    *kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FILE_KIND_FOLDER : FILE_KIND_REGULAR;
    *identity = FileIdentity{uint64_t(info.dwVolumeSerialNumber),
                             uint64_t(info.nFileIndexHigh) << 32 | uint64_t(info.nFileIndexLow), true};
    return true;
}

bool path_identity(const std::string& path, FileKind* kind, FileIdentity* identity)
{
    HANDLE handle = handle_open(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = handle_identity(handle, kind, identity);
    CloseHandle(handle);
    return known;
}

// The name in the system's upper case (its own rule for names that differ only in
// case), as UTF-8, without the trailing dots and spaces the system drops.
std::string name_folded(std::string name)
{
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    std::wstring wide = wide_text_from_utf8(name);
    if (wide.empty())
        return name;
    CharUpperBuffW(wide.data(), DWORD(wide.size()));
    return wide_text_to_utf8(wide);
}

// The name the system opened for handle, links followed ("\\?\C:\..." made
// "C:\..."); empty when it gives none.
std::string handle_final_path(HANDLE handle)
{
    wchar_t path[32768];
    const DWORD room = sizeof path / sizeof path[0];
    const DWORD length = GetFinalPathNameByHandleW(handle, path, room, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= room)
        return std::string();
    std::string name = wide_text_to_utf8(std::wstring_view(path, length));
    if (name.size() > 6 && name.compare(0, 4, "\\\\?\\") == 0 && name[5] == ':')
        name.erase(0, 4);
    return name;
}

} // namespace

bool file_target_resolve(const std::string& path, FileTarget* target)
{
    *target = FileTarget{path, FILE_KIND_NONE, {}};
    HANDLE handle = handle_open(path);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return true;
        errno = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES : EIO;
        return false;
    }
    handle_identity(handle, &target->kind, &target->identity);
    // A link to a file (which the system followed in opening it): the file it names.
    if (target->kind == FILE_KIND_REGULAR) {
        const std::string final_path = handle_final_path(handle);
        if (!final_path.empty())
            target->path = final_path;
    }
    CloseHandle(handle);
    return true;
}

bool file_identity_of_path(const std::string& path, FileIdentity* identity)
{
    FileKind kind = FILE_KIND_NONE;
    return path_identity(path, &kind, identity);
}

bool file_identity_of_stream(FILE* stream, FileIdentity* identity)
{
    FileKind kind = FILE_KIND_NONE;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && handle_identity(handle, &kind, identity);
}

bool file_identity_same(const FileIdentity& a, const FileIdentity& b)
{
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

std::string file_target_key(const FileTarget& target)
{
    const std::string& path = target.path;
    const size_t cut = path.find_last_of("/\\:");
    std::string folder = ".";
    if (cut != std::string::npos)
        folder = path[cut] == ':' ? path.substr(0, cut + 1) + "." : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    FileKind kind = FILE_KIND_NONE;
    FileIdentity folder_identity;
    if (name.empty() || name == "." || name == ".." || !path_identity(folder, &kind, &folder_identity) ||
        kind != FILE_KIND_FOLDER)
        return "path:" + name_folded(path);
    return std::to_string(folder_identity.volume) + ":" + std::to_string(folder_identity.index) + "/" +
           name_folded(name);
}

/*
 * Splits and joins paths by their text alone, without asking the file system; the parent is the
 * split's folder part with its trailing separators trimmed.
 */
#include "platform/file_name.h"

namespace {

#ifdef _WIN32
constexpr const char* SLASHES = "/\\";
constexpr const char* SEPARATORS = "/\\:"; // a drive's ':' ends a folder too ("C:name")
constexpr char SEPARATOR = '\\';
#else
constexpr const char* SLASHES = "/";
constexpr const char* SEPARATORS = "/";
constexpr char SEPARATOR = '/';
#endif

bool slash(char c)
{
    return std::string(SLASHES).find(c) != std::string::npos;
}

} // namespace

void file_name_split(const std::string& path, std::string* folder, std::string* name)
{
    const size_t cut = path.find_last_of(SEPARATORS);
    *folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    *name = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string file_name_parent(const std::string& path)
{
    std::string folder;
    std::string name;
    file_name_split(path, &folder, &name);
    size_t end = folder.size();
    // Repeated separators go too: "a//b" has the folder "a//" and ends as "a". A drive's ':' is
    // not in SLASHES, so the loop stops at it.
    while (end > 0 && slash(folder[end - 1]))
        --end;
    if (end == 0 || folder[end - 1] == ':') // a root, or a drive and its root
        return folder;
    folder.resize(end);
    return folder;
}

std::string file_name_join(const std::string& folder, const std::string& name)
{
    bool absolute = !name.empty() && slash(name[0]);
#ifdef _WIN32
    absolute = absolute || (name.size() >= 2 && name[1] == ':' &&
                            ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')));
#endif
    if (absolute || folder.empty())
        return name;
    // A bare drive counts as ending in a separator: "C:" and "name" give "C:name", in the drive's
    // current folder, whereas "C:\name" would be in its root.
    if (std::string(SEPARATORS).find(folder.back()) != std::string::npos)
        return folder + name;
    return folder + SEPARATOR + name;
}

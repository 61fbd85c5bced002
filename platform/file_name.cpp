#include "platform/file_name.h"

namespace {

#ifdef _WIN32
constexpr const char* SEPARATORS = "/\\:";
constexpr char SEPARATOR = '\\';
#else
constexpr const char* SEPARATORS = "/";
constexpr char SEPARATOR = '/';
#endif

} // namespace

void file_name_split(const std::string& path, std::string* folder, std::string* name)
{
    const size_t cut = path.find_last_of(SEPARATORS);
    *folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    *name = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string file_name_join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || std::string(SEPARATORS).find(folder.back()) != std::string::npos)
        return folder + name;
    return folder + SEPARATOR + name;
}

#include "platform/files.h"

#include <cerrno>

FILE* file_create_beside(const std::string& target, std::string* temp_path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp_path = target + "." + std::to_string(process_id()) + "-" + std::to_string(attempt) + ".part";
        FILE* file = file_create_new(temp_path->c_str());
        if (file || errno != EEXIST)
            return file;
    }
    return nullptr;
}

// The Songlengths database above a tune (songlengths_search.h).
#include "lib/import/songlengths_search.h"

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Walks up from folder; true with *found at the first hit.
bool folders_walk(fs::path folder, std::string* found)
{
    for (int step = 0; step < SONGLENGTHS_SEARCH_MAX_STEPS; ++step) {
        const fs::path candidate = folder / "DOCUMENTS" / "Songlengths.md5";
        std::error_code error;
        // The error_code form returns false instead of throwing, so a missing or unreadable folder
        // just sends the walk one up.
        if (fs::is_regular_file(candidate, error)) {
            *found = candidate.string();
            return true;
        }
        const fs::path parent = folder.parent_path();
        // The root is its own parent: from /music the walk tries /music, then /, and ends here.
        if (parent == folder || parent.empty())
            return false;
        folder = parent;
    }
    return false;
}

} // namespace

bool songlengths_search(const std::string& tune_path, std::string* found)
{
    if (tune_path.empty() || tune_path == "-")
        return false;
    std::error_code error;
    // A bare a.sid has no parent folder until made absolute; folding .. by text makes each step
    // truly climb.
    const fs::path given = fs::absolute(fs::path(tune_path), error).lexically_normal();
    if (error)
        return false;
    if (folders_walk(given.parent_path(), found))
        return true;
    const fs::path resolved = fs::canonical(given, error);
    // canonical fails when the tune does not exist; an equal path would only repeat the first
    // walk.
    if (error || resolved == given)
        return false;
    return folders_walk(resolved.parent_path(), found);
}

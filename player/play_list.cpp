// Playlists and the order of a run (play_list.h).
#include "player/play_list.h"

#include "platform/file_name.h"
#include "platform/file_read.h"
#include "platform/file_target.h"
#include "lib/tune/info_text.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool name_ends_with(const std::string& name, const char* suffix)
{
    const size_t length = std::char_traits<char>::length(suffix);
    if (name.size() <= length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[name.size() - length + i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != suffix[i])
            return false;
    }
    return true;
}

struct Expansion {
    std::vector<std::string>* files;
    std::vector<std::string>* problems;
    std::vector<FileIdentity> open_lists; // the lists being read, outermost first
    int lists_read = 0;
    bool full = false;                    // a limit is reached: the rest is passed over
};

void expand(Expansion* expansion, const std::string& path, int depth);

// Reads the list at path and takes its entries in its place.
void list_expand(Expansion* expansion, const std::string& path, int depth)
{
    if (depth > PLAY_LIST_MAX_DEPTH) {
        expansion->problems->push_back(path + ": lists nested more than " + std::to_string(PLAY_LIST_MAX_DEPTH) +
                                       " deep; passed over");
        return;
    }
    FileIdentity identity;
    if (file_identity_of_path(path, &identity))
        for (const FileIdentity& open : expansion->open_lists)
            if (file_identity_same(open, identity)) {
                expansion->problems->push_back(path + ": a list that contains itself; passed over");
                return;
            }
    if (++expansion->lists_read > PLAY_LIST_MAX_LISTS) {
        expansion->problems->push_back(path + ": more than " + std::to_string(PLAY_LIST_MAX_LISTS) +
                                       " playlists read in all; this one and the rest passed over");
        expansion->full = true;
        return;
    }
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // A list named "-" is a file of that name: standard input may be a tune's.
    const std::string name = path == "-" ? "./-" : path;
    const FileReadResult result = file_read_bounded(name.c_str(), PLAY_LIST_MAX_BYTES, &bytes, &size, nullptr);
    if (result != FILE_READ_OK) {
        expansion->problems->push_back(path + ": " +
                                       info_read_reason(result, errno, PLAY_LIST_MAX_BYTES, "a playlist"));
        return;
    }
    const std::vector<std::string> entries = play_list_entries(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    if (entries.empty()) {
        expansion->problems->push_back(path + ": the playlist names no file");
        return;
    }
    expansion->open_lists.push_back(identity);
    const std::string folder = file_name_parent(path);
    for (const std::string& entry : entries) {
        std::string resolved = file_name_join(folder, entry);
        if (resolved == "-")
            resolved = "./-"; // a file named -, not standard input
        expand(expansion, resolved, depth + 1);
        if (expansion->full)
            break;
    }
    expansion->open_lists.pop_back();
}

void expand(Expansion* expansion, const std::string& path, int depth)
{
    if (expansion->full)
        return;
    if (play_list_named(path)) {
        list_expand(expansion, path, depth);
        return;
    }
    if (expansion->files->size() >= PLAY_LIST_MAX_FILES) {
        expansion->problems->push_back(path + ": more than " + std::to_string(PLAY_LIST_MAX_FILES) +
                                       " files in all; this one and the rest passed over");
        expansion->full = true;
        return;
    }
    expansion->files->push_back(path);
}

// splitmix64: a 64-bit state moved on by a fixed odd constant and mixed, the same
// sequence from the same seed everywhere.
uint64_t random_next(uint64_t* state)
{
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A number from 0 to bound - 1, each as likely: draws that fall in the last,
// incomplete run of bound values are drawn again.
uint64_t random_below(uint64_t* state, uint64_t bound)
{
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t draw = random_next(state);
    while (draw >= limit)
        draw = random_next(state);
    return draw % bound;
}

} // namespace

bool play_list_named(const std::string& path)
{
    return name_ends_with(path, ".m3u") || name_ends_with(path, ".m3u8");
}

std::vector<std::string> play_list_entries(const char* text, size_t size)
{
    std::vector<std::string> entries;
    size_t at = 0;
    if (size >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        at = 3; // a UTF-8 byte order mark
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n')
            ++end;
        size_t first = at;
        size_t last = end; // one past the line's last byte, its CR dropped
        at = end + 1;
        while (first < last && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        while (last > first && (text[last - 1] == '\r' || text[last - 1] == ' ' || text[last - 1] == '\t'))
            --last;
        if (first == last || text[first] == '#')
            continue;
        entries.emplace_back(text + first, last - first);
    }
    return entries;
}

bool play_list_expand(const std::vector<std::string>& args, std::vector<std::string>* files,
                      std::vector<std::string>* problems)
{
    Expansion expansion{files, problems, {}, 0, false};
    const size_t problems_before = problems->size();
    for (const std::string& arg : args)
        expand(&expansion, arg, 1);
    return problems->size() == problems_before;
}

void play_files_shuffle(std::vector<std::string>* files, uint64_t* state)
{
    // Fisher and Yates: each place from the last down takes one of the files not
    // yet placed.
    for (size_t i = files->size(); i > 1; --i) {
        const size_t j = size_t(random_below(state, i));
        std::swap((*files)[i - 1], (*files)[j]);
    }
}

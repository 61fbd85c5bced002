// Song lengths read by our own parser from the bytes read once (file_read.h), keyed
// by the tune's MD5 as the emulation library computes it (the whole file's, as
// Songlengths files since their "new" form use).
#include "lib/import/songlengths.h"

#include "platform/file_read.h"
#include "lib/tune/info_text.h"

#include <sidplayfp/SidTune.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

struct Songlengths {
    // MD5 in lower-case hex -> each song's length in milliseconds, song 1 first.
    std::unordered_map<std::string, std::vector<int32_t>> lengths;
};

namespace {

constexpr int64_t MAX_LENGTH_MS = INT32_MAX;

// One length: minutes, a colon, two digits of seconds, optionally a dot and up to
// three digits of a fraction of a second, optionally an attribute in parentheses.
// *ms gets the length (at most MAX_LENGTH_MS).
bool length_parse(const std::string& line, size_t* at, int32_t* ms)
{
    size_t i = *at;
    const size_t minutes_at = i;
    int64_t minutes = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        if (minutes <= MAX_LENGTH_MS)
            minutes = minutes * 10 + (line[i] - '0');
        ++i;
    }
    if (i == minutes_at || i >= line.size() || line[i] != ':')
        return false;
    ++i;
    if (i + 2 > line.size() || !std::isdigit(static_cast<unsigned char>(line[i])) ||
        !std::isdigit(static_cast<unsigned char>(line[i + 1])))
        return false;
    const int64_t seconds = (line[i] - '0') * 10 + (line[i + 1] - '0');
    i += 2;
    int64_t fraction_ms = 0;
    if (i < line.size() && line[i] == '.') {
        const size_t fraction = ++i;
        int64_t scale = 100;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && i - fraction < 3) {
            fraction_ms += (line[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == fraction)
            return false;
    }
    if (i < line.size() && line[i] == '(') {
        while (i < line.size() && line[i] != ')')
            ++i;
        if (i == line.size())
            return false;
        ++i;
    }
    const int64_t total = minutes > MAX_LENGTH_MS ? MAX_LENGTH_MS : (minutes * 60 + seconds) * 1000 + fraction_ms;
    *ms = int32_t(total > MAX_LENGTH_MS ? MAX_LENGTH_MS : total);
    *at = i;
    return true;
}

// Reads the database line by line: blank lines, comments (;), section headers, and
// "md5=length length ...", one length per song. A damaged file is refused with its
// line; of an MD5 given twice the first entry counts.
bool database_parse(const uint8_t* bytes, size_t size, Songlengths* db, std::string* why)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    int number = 0;
    bool entries = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        bool ok = true;
        if (line[0] == '[') {
            ok = line.back() == ']';
        } else {
            size_t i = 0;
            while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])))
                ++i;
            ok = i == 32 && i < line.size() && line[i] == '=';
            std::vector<int32_t> songs;
            for (++i; ok && i < line.size();) {
                int32_t ms = 0;
                ok = length_parse(line, &i, &ms);
                songs.push_back(ms);
                while (ok && i < line.size() && line[i] == ' ')
                    ++i;
            }
            if (ok) {
                std::string md5 = line.substr(0, 32);
                for (char& c : md5)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                db->lengths.emplace(std::move(md5), std::move(songs));
            }
            entries = true;
        }
        if (!ok) {
            *why = "line " + std::to_string(number) + " is neither an entry (md5=m:ss ...) nor a comment";
            return false;
        }
    }
    if (!entries) {
        *why = "it holds no entries";
        return false;
    }
    return true;
}

} // namespace

Songlengths* songlengths_open(const char* path, std::string* why)
{
    uint8_t* bytes = nullptr;
    size_t size = 0;
    // "-" is a file of that name here: standard input may be a tune's.
    const std::string name = std::strcmp(path, "-") == 0 ? std::string("./-") : std::string(path);
    const FileReadResult read = file_read_bounded(name.c_str(), SONGLENGTHS_MAX_BYTES, &bytes, &size, nullptr);
    if (read == FILE_READ_TOO_LARGE) {
        *why = "the file is larger than " + std::to_string(SONGLENGTHS_MAX_BYTES) +
               " bytes, the most a Songlengths file may be";
        return nullptr;
    }
    if (read != FILE_READ_OK) {
        *why = "damaged or unreadable Songlengths file: " +
               info_read_reason(read, errno, SONGLENGTHS_MAX_BYTES, "a Songlengths file");
        return nullptr;
    }
    Songlengths* db = nullptr;
    std::string problem;
    try {
        db = new Songlengths;
        if (!database_parse(bytes, size, db, &problem)) {
            *why = "damaged or unreadable Songlengths file: " + problem;
            delete db;
            db = nullptr;
        }
    } catch (const std::bad_alloc&) {
        delete db;
        db = nullptr;
        *why = "damaged or unreadable Songlengths file: out of memory";
    }
    std::free(bytes);
    return db;
}

void songlengths_close(Songlengths* db) { delete db; }

double songlengths_seconds(Songlengths* db, const uint8_t* bytes, size_t size, unsigned song)
{
    try {
        SidTune tune(bytes, uint_least32_t(size));
        if (!tune.getStatus())
            return 0;
        const unsigned selected = tune.selectSong(song);
        const char* md5 = tune.createMD5New();
        if (selected == 0 || !md5)
            return 0;
        const auto entry = db->lengths.find(md5);
        if (entry == db->lengths.end() || selected > entry->second.size())
            return 0;
        const int32_t ms = entry->second[selected - 1];
        return ms > 0 ? ms / 1000.0 : 0;
    } catch (...) {
        return 0;
    }
}

// Song length look-up through the emulation library's database reader.
#include "import/songlengths.h"

#include <sidplayfp/SidDatabase.h>
#include <sidplayfp/SidTune.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <string>

struct Songlengths {
    SidDatabase database;
};

namespace {

// One length: minutes, a colon, two digits of seconds, optionally a dot and up to
// three digits of milliseconds, optionally an attribute in parentheses.
bool length_parse(const std::string& line, size_t* at)
{
    size_t i = *at;
    const size_t minutes = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
        ++i;
    if (i == minutes || i >= line.size() || line[i] != ':')
        return false;
    ++i;
    if (i + 2 > line.size() || !std::isdigit(static_cast<unsigned char>(line[i])) ||
        !std::isdigit(static_cast<unsigned char>(line[i + 1])))
        return false;
    i += 2;
    if (i < line.size() && line[i] == '.') {
        const size_t ms = ++i;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && i - ms < 3)
            ++i;
        if (i == ms)
            return false;
    }
    if (i < line.size() && line[i] == '(') {
        while (i < line.size() && line[i] != ')')
            ++i;
        if (i == line.size())
            return false;
        ++i;
    }
    *at = i;
    return true;
}

// Checks the database's form line by line: blank lines, comments (;), section
// headers, and "md5=length length ...", one length per song. The library's reader
// takes nearly anything; a damaged file must be refused with its line.
bool database_check(const char* path, std::string* why)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        *why = "cannot open it";
        return false;
    }
    std::string text;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    int number = 0;
    bool entries = false;
    bool ok = true;
    for (size_t start = 0; ok && start < text.size();) {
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
        if (line[0] == '[') {
            ok = line.back() == ']';
        } else {
            size_t i = 0;
            while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])))
                ++i;
            ok = i == 32 && i < line.size() && line[i] == '=';
            for (++i; ok && i < line.size();) {
                ok = length_parse(line, &i);
                while (ok && i < line.size() && line[i] == ' ')
                    ++i;
            }
            entries = true;
        }
        if (!ok)
            *why = "line " + std::to_string(number) + " is neither an entry (md5=m:ss ...) nor a comment";
    }
    if (ok && !entries) {
        *why = "it holds no entries";
        ok = false;
    }
    return ok;
}

} // namespace

Songlengths* songlengths_open(const char* path, std::string* why)
{
    std::string problem;
    if (!database_check(path, &problem)) {
        *why = "damaged or unreadable Songlengths file: " + problem;
        return nullptr;
    }
    try {
        Songlengths* db = new Songlengths;
        if (db->database.open(path))
            return db;
        const char* error = db->database.error();
        *why = std::string("damaged or unreadable Songlengths file: ") + (error ? error : "cannot open");
        delete db;
    } catch (const std::exception& e) {
        *why = std::string("damaged or unreadable Songlengths file: ") + e.what();
    } catch (...) {
        *why = "damaged or unreadable Songlengths file";
    }
    return nullptr;
}

void songlengths_close(Songlengths* db) { delete db; }

double songlengths_seconds(Songlengths* db, const uint8_t* bytes, size_t size, unsigned song)
{
    try {
        SidTune tune(bytes, uint_least32_t(size));
        if (!tune.getStatus() || tune.selectSong(song) == 0)
            return 0;
        const int_least32_t ms = db->database.lengthMs(tune);
        return ms > 0 ? ms / 1000.0 : 0;
    } catch (...) {
        return 0;
    }
}

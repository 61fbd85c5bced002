// Song length look-up through the emulation library's database reader.
#include "import/songlengths.h"

#include <sidplayfp/SidDatabase.h>
#include <sidplayfp/SidTune.h>

#include <exception>

struct Songlengths {
    SidDatabase database;
};

Songlengths* songlengths_open(const char* path, std::string* why)
{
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

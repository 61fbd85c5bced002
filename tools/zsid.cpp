// zsid: the tune tool. Packs a register dump (CSV) into a zsid file, unpacks a zsid
// file back to CSV, and prints a file's header.
//
// Files are read through the loader from memory, so a file the player would refuse
// is refused here with the loader's reason. Output is written to a temporary file
// beside the target and renamed into place only when all of it has been written:
// a refused input leaves nothing behind.
#include "engine/engine.h"
#include "platform/files.h"
#include "tune/zsid.h"
#include "tune/zsid_csv.h"
#include "tune/zsid_writer.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* USAGE =
    "usage: zsid pack IN.csv -o OUT.zsid     build a tune from a register dump\n"
    "       zsid unpack IN.zsid -o OUT.csv   write a tune's register dump\n"
    "       zsid info IN.zsid                print a tune's header\n"
    "       zsid --help\n"
    "The CSV format is described in docs/zsid-csv.md.\n";

constexpr int EXIT_REFUSED = 1; // an input could not be read, parsed or written
constexpr int EXIT_USAGE = 2;

int usage_error(const char* why)
{
    // The reason comes first and the whole usage text after it, both on stderr, so that stdout
    // carries only output that was asked for.
    std::fprintf(stderr, "zsid: %s\n%s", why, USAGE);
    return EXIT_USAGE;
}

// Returns the exit status so that a caller can report and leave in one statement. Functions that
// return bool use the comma operator to drop the status and give false.
int refuse(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "zsid: %s: %s\n", path.c_str(), why.c_str());
    return EXIT_REFUSED;
}

bool file_read(const std::string& path, std::vector<uint8_t>* bytes, std::string* why)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *why = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    bytes->clear();
    uint8_t chunk[65536];
    size_t got = 0;
    // fread gives 0 both at the end of the file and on an error, so the loop ends the same way for
    // either and ferror has to tell them apart.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed)
        *why = "cannot read the file";
    return !failed;
}

// Writes bytes to path through a temporary file in the same folder.
bool file_write(const std::string& path, const void* bytes, size_t size, std::string* why)
{
    std::string temp;
    FILE* file = file_create_beside(path, &temp);
    if (!file) {
        *why = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes, 1, size, file) == size;
    // Buffered bytes may reach the disk only at fclose, so a full disk can first show here. The
    // call stands left of && so that the file is closed even after a short fwrite.
    ok = std::fclose(file) == 0 && ok;
    if (ok && !file_rename_replace(temp.c_str(), path.c_str()))
        ok = false;
    // The reason is taken from errno before std::remove, which may set errno itself. A failed
    // rename comes here too, so the temporary file goes in that case as well.
    if (!ok) {
        *why = std::string("cannot write: ") + std::strerror(errno);
        std::remove(temp.c_str());
    }
    return ok;
}

// A zsid file loaded into an engine, as the player would load it.
struct LoadedTune {
    // Owned by this struct and freed by its destructor. A copy would free the same engine twice,
    // so the struct is handed on by pointer.
    SidEngine* engine = nullptr;
    size_t file_size = 0;
    ~LoadedTune() { engine_free(engine); }
};

// Reports its own failures through refuse, so the caller prints nothing more and just returns
// EXIT_REFUSED. An engine allocated before a failure stays in loaded, whose destructor frees it.
bool tune_load(const std::string& path, LoadedTune* loaded)
{
    std::vector<uint8_t> raw;
    std::string why;
    if (!file_read(path, &raw, &why))
        return refuse(path, why), false;
    loaded->engine = engine_alloc();
    if (!loaded->engine)
        return refuse(path, zsid_result_text(ZSID_NO_MEMORY)), false;
    loaded->file_size = raw.size();
    int frame_count = 0;
    int samples_per_frame = 0;
    const int result = zsid_open(loaded->engine, raw.data(), raw.size(), &frame_count, &samples_per_frame);
    if (result != ZSID_OK)
        return refuse(path, zsid_result_text(result)), false;
    return true;
}

// Arguments of pack and unpack: IN and -o OUT, in either order.
bool in_out_parse(int argc, char** argv, std::string* in, std::string* out, int* status)
{
    // Flags, not a test for empty strings, record what was given, so an empty argument still
    // counts as a file name.
    bool have_in = false;
    bool have_out = false;
    // argv[0] is the program and argv[1] the command, so the file arguments start at 2.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o") {
            // Only a last -o lacks a name. Otherwise the next argument is taken as it stands, even
            // one that starts with a dash: "-o -x" names the output "-x".
            if (i + 1 == argc)
                return *status = usage_error("-o needs a file name"), false;
            if (have_out)
                return *status = usage_error("-o is given twice"), false;
            *out = argv[++i];
            have_out = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return *status = usage_error(("unknown option " + arg).c_str()), false;
        } else {
            if (have_in)
                return *status = usage_error("more than one input file"), false;
            *in = arg;
            have_in = true;
        }
    }
    if (!have_in)
        return *status = usage_error("no input file"), false;
    if (!have_out)
        return *status = usage_error("no output file (-o OUT)"), false;
    return true;
}

// Works wholly in memory until the trial load has passed; the output path is first touched by
// file_write at the end.
int command_pack(const std::string& in, const std::string& out)
{
    std::vector<uint8_t> text;
    std::string why;
    if (!file_read(in, &text, &why))
        return refuse(in, why);
    ZsidTune tune;
    ZsidCsvError error;
    if (!zsid_csv_read(reinterpret_cast<const char*>(text.data()), text.size(), &tune, &error))
        return refuse(in + ":" + std::to_string(error.line), error.message);
    const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(tune));
    // Refuse a tune the player would refuse, with the loader's reason.
    SidEngine* engine = engine_alloc();
    int frame_count = 0;
    int samples_per_frame = 0;
    const int result = engine ? zsid_open(engine, file.data(), file.size(), &frame_count, &samples_per_frame)
                              : int(ZSID_NO_MEMORY);
    // Freed before the result is looked at, so that the returns below have nothing left to
    // release.
    engine_free(engine);
    if (result != ZSID_OK)
        return refuse(in, std::string("the tune would not load: ") + zsid_result_text(result));
    if (!file_write(out, file.data(), file.size(), &why))
        return refuse(out, why);
    return 0;
}

int command_unpack(const std::string& in, const std::string& out)
{
    LoadedTune loaded;
    if (!tune_load(in, &loaded))
        return EXIT_REFUSED;
    ZsidTune tune;
    // The image is reached through the engine, so loaded has to stay alive while it is read.
    if (!zsid_image_read(loaded.engine->image, loaded.engine->image_size, &tune))
        return refuse(in, "the frame data overlaps the strings, which a register dump cannot express");
    const std::string text = zsid_csv_build(tune);
    std::string why;
    if (!file_write(out, text.data(), text.size(), &why))
        return refuse(out, why);
    return 0;
}

int command_info(const std::string& in)
{
    LoadedTune loaded;
    if (!tune_load(in, &loaded))
        return EXIT_REFUSED;
    const SidEngine* engine = loaded.engine;
    const uint8_t* image = engine->image;
    // Two bytes, low one first: 0x02 then 0x01 gives 0x0102, which is 258. The shift binds tighter
    // than the OR.
    const unsigned version = unsigned(image[4] | image[5] << 8);
    const uint8_t flags = image[18];
    const unsigned timer = unsigned(image[19] | image[20] << 8);
    std::printf("version: %u\n", version);
    std::printf("frames: %" PRId32 "\n", engine->frame_count);
    std::printf("loop frame: %" PRId32 "\n", engine->loop_frame);
    // With this bit set the rate is a fixed 50 Hz and the timer bytes are not used; only the other
    // branch divides by them.
    if (flags & 0x02)
        std::printf("frame rate: 50 Hz\n");
    else
        std::printf("frame rate: %.2f Hz (timer value %u cycles)\n", double(CHIP_CLOCK) / timer, timer);
    std::printf("samples per frame: %" PRId32 "\n", engine->samples_per_frame);
    // One pass plays frame_count frames of samples_per_frame samples each.
    const int64_t ms = int64_t(engine->frame_count) * engine->samples_per_frame * 1000 / SAMPLE_RATE;
    // The product is formed in 64 bits, since 10000 frames of 882 samples times 1000 is already
    // 8820000000. Minutes are not wrapped into hours: 185042 ms gives 3, then 185 % 60 = 5, then
    // 42, printed as 3:05.042.
    std::printf("duration: %" PRId64 ":%02d.%03d (one pass)\n", ms / 60000, int(ms / 1000 % 60), int(ms % 1000));
    // Sample data runs from its offset to the end of the image: a size of 5000 and an offset of
    // 3200 give 1800 bytes.
    if (engine->has_samples)
        std::printf("samples: yes, %" PRId64 " bytes of sample data\n",
                    int64_t(engine->image_size) - engine->sample_data_offset);
    else
        std::printf("samples: no\n");
    const TuneInfo* info = engine_tune_info(engine);
    std::printf("title: %s\ncomposer: %s\ncopyright: %s\n", info->title, info->composer, info->copyright);
    // Printed text may still sit in the buffer. Flushing here lets a failed write change the exit
    // status.
    return std::fflush(stdout) == 0 ? 0 : EXIT_REFUSED;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage_error("no command");
    const std::string command = argv[1];
    // Help that was asked for goes to stdout with status 0, unlike a usage error.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (command == "info") {
        // The program, the command and one file make three.
        if (argc != 3)
            return usage_error("info takes one file");
        return command_info(argv[2]);
    }
    if (command == "pack" || command == "unpack") {
        std::string in;
        std::string out;
        int status = 0;
        // in_out_parse has already printed the reason and sets status only when it fails.
        if (!in_out_parse(argc, argv, &in, &out, &status))
            return status;
        return command == "pack" ? command_pack(in, out) : command_unpack(in, out);
    }
    // The joined string lives until the end of the full expression, so its c_str stays valid
    // throughout the call.
    return usage_error(("unknown command " + command).c_str());
}

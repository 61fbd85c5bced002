// zsid: the tune tool. Packs a register dump (CSV) into a zsid file, unpacks a zsid
// file back to CSV, prints tunes' headers, and imports .sid tunes.
//
// Files are read through the loader from memory, so a file the player would refuse
// is refused here with the loader's reason. "-" stands for standard input or output.
// Output is written to a temporary file beside the target and moved into place only
// when all of it has been written (platform/file_output.h), so a refused input, a
// failed write or a stop leaves nothing behind; an existing file is replaced only
// with --force, and never when it is the input itself. A device or a FIFO is
// written in place. File names and tune strings are printed with their control
// characters escaped (tune_text.h), and output lost on standard output is reported
// at the end.
#include "lib/engine/engine.h"
#include "platform/file_output.h"
#include "platform/file_read.h"
#include "platform/file_target.h"
#include "platform/files.h"
#include "platform/command_line.h"
#include "platform/console_start.h"
#include "platform/standard_output.h"
#include "platform/text_output.h"
#include "platform/version.h"
#include "lib/tune/info_text.h"
#include "lib/tune/tune_text.h"
#include "lib/tune/zsid.h"
#include "lib/tune/zsid_csv.h"
#include "lib/tune/zsid_writer.h"
#include "zsid_tool/zsid_import.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* USAGE =
    "usage: zsid pack IN.csv -o OUT.zsid [--force]     build a tune from a register dump\n"
    "       zsid unpack IN.zsid -o OUT.csv [--force]   write a tune's register dump\n"
    "       zsid info FILE.zsid...                     print tunes' headers\n"
    "       zsid import IN.sid... [options]            convert .sid tunes (zsid import --help)\n"
    "       zsid --help | -V, --version\n"
    "A file name of - stands for standard input or output, and after -- every word is\n"
    "a file name. An existing output file is replaced only with --force. The CSV\n"
#ifdef _WIN32
    "format is described in zsid-csv.md, beside zsid.exe in the tarnwell-win64 folder\n"
    "(docs/zsid-csv.md in the source).\n";
#else
    "format is described in zsid-csv.md, installed in share/doc/tarnwell/ beside the\n"
    "man pages (docs/zsid-csv.md in the source).\n";
#endif

constexpr int EXIT_REFUSED = 1; // an input could not be read, parsed or written
constexpr int EXIT_USAGE = 2;

int usage_error(const std::string& why)
{
    text_print(stderr, "zsid: %s\nTry 'zsid --help'.\n", tune_text_to_terminal(why).c_str());
    return EXIT_USAGE;
}

int refuse(const std::string& path, const std::string& why)
{
    text_print(stderr, "zsid: %s: %s\n", tune_text_to_terminal(path).c_str(), tune_text_to_terminal(why).c_str());
    return EXIT_REFUSED;
}

// A file read whole, malloc'd.
struct InputFile {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { std::free(bytes); }
};

// Reads path whole, at most limit bytes (what is a larger file is named by what);
// "-" reads standard input.
bool file_read(const std::string& path, size_t limit, const char* what, InputFile* file, std::string* why)
{
    if (path == "-")
        file_binary_mode(stdin);
    const FileReadResult result = file_read_bounded(path.c_str(), limit, &file->bytes, &file->size, nullptr);
    if (result == FILE_READ_OK)
        return true;
    *why = info_read_reason(result, errno, limit, what);
    return false;
}

// A zsid file loaded into an engine, as the player would load it.
struct LoadedTune {
    SidEngine* engine = nullptr;
    ~LoadedTune() { engine_free(engine); }
};

// Loads bytes into loaded; returns the loader's result.
int tune_open(const uint8_t* raw, size_t size, LoadedTune* loaded)
{
    loaded->engine = engine_alloc();
    if (!loaded->engine)
        return ZSID_NO_MEMORY;
    int frame_count = 0;
    int samples_per_frame = 0;
    return zsid_open(loaded->engine, raw, size, &frame_count, &samples_per_frame);
}

bool tune_load(const std::string& path, LoadedTune* loaded)
{
    InputFile raw;
    std::string why;
    if (!file_read(path, zsid_file_max_bytes(), "a zsid tune", &raw, &why))
        return refuse(path, why), false;
    if (raw.size == 0)
        return refuse(path, INFO_EMPTY_REASON), false;
    const int result = tune_open(raw.bytes, raw.size, loaded);
    if (result == ZSID_OK)
        return true;
    return refuse(path, info_load_reason(result, raw.bytes, raw.size)), false;
}

// Arguments of pack and unpack: IN, -o OUT and --force, in any order.
struct InOut {
    std::string in;
    std::string out;
    bool force = false;
};

bool in_out_parse(int argc, char** argv, InOut* args, int* status)
{
    bool have_in = false;
    bool have_out = false;
    bool names_only = false; // after --
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool option = !names_only && arg.size() > 1 && arg[0] == '-';
        if (option && arg == "--") {
            names_only = true;
        } else if (option && arg == "-o") {
            if (i + 1 == argc)
                return *status = usage_error("-o needs a file name"), false;
            if (have_out)
                return *status = usage_error("-o is given twice"), false;
            args->out = argv[++i];
            have_out = true;
        } else if (option && arg == "--force") {
            args->force = true;
        } else if (option && arg.rfind("--force=", 0) == 0) {
            return *status = usage_error("--force takes no value"), false;
        } else if (option) {
            return *status = usage_error("unknown option " + arg.substr(0, arg.find('='))), false;
        } else {
            if (have_in)
                return *status = usage_error("more than one input file"), false;
            args->in = arg;
            have_in = true;
        }
    }
    if (!have_in)
        return *status = usage_error("no input file"), false;
    if (!have_out)
        return *status = usage_error("no output file (-o OUT)"), false;
    return true;
}

// Refuses at once an output that is the input itself (by identity: another name,
// a link, standard input redirected from it), before any work.
bool out_not_input(const InOut& args)
{
    if (args.out == "-")
        return true;
    FileIdentity in;
    FileIdentity out;
    const bool in_known = args.in == "-" ? file_identity_of_stream(stdin, &in) : file_identity_of_path(args.in, &in);
    if (in_known && file_identity_of_path(args.out, &out) && file_identity_same(in, out)) {
        text_print(stderr, "zsid: writing %s would replace the input %s\n", tune_text_to_terminal(args.out).c_str(),
                   args.in == "-" ? "(standard input)" : tune_text_to_terminal(args.in).c_str());
        return false;
    }
    return true;
}

// The output of pack or unpack. A file is opened before the input is read (a
// target that cannot be written costs no work, and a stop at any moment removes
// the temporary file) and dropped, its temporary file removed, unless written;
// standard output is written at the end.
struct Output {
    bool standard = false;
    FileOutput file;
    ~Output()
    {
        if (file.file)
            file_output_abandon(&file);
    }
};

bool output_open(const InOut& args, Output* out)
{
    out->standard = args.out == "-";
    if (out->standard || file_output_begin(&out->file, args.out, args.force))
        return true;
    refuse(args.out, errno == EEXIST ? "already exists; use --force to replace it"
                                     : std::string("cannot write: ") + std::strerror(errno));
    return false;
}

// Writes bytes and publishes the file; false when that failed (and said why).
bool output_write(const InOut& args, Output* out, const void* bytes, size_t size)
{
    bool ok = false;
    if (out->standard) {
        file_binary_mode(stdout);
        ok = std::fwrite(bytes, 1, size, stdout) == size && std::fflush(stdout) == 0;
        if (!ok)
            standard_output_failure_reported(); // said below
    } else if (std::fwrite(bytes, 1, size, out->file.file) == size) {
        ok = file_output_commit(&out->file);
    }
    if (!ok)
        refuse(args.out, std::string("cannot write: ") + std::strerror(errno));
    return ok;
}

int command_pack(int argc, char** argv)
{
    InOut args;
    int status = 0;
    if (!in_out_parse(argc, argv, &args, &status))
        return status;
    // A tune is compressed bytes: never to a terminal, as tarnwell-play --render - does.
    if (args.out == "-" && file_is_terminal(stdout)) {
        text_put(stderr, "zsid: pack -o - writes a zsid tune to standard output, which is a terminal here\n");
        return EXIT_REFUSED;
    }
    Output out;
    if (!out_not_input(args) || !output_open(args, &out))
        return EXIT_REFUSED;
    InputFile text;
    std::string why;
    if (!file_read(args.in, ZSID_CSV_MAX_BYTES, "a register dump", &text, &why))
        return refuse(args.in, why);
    ZsidTune tune;
    ZsidCsvError error;
    if (!zsid_csv_read(reinterpret_cast<const char*>(text.bytes), text.size, &tune, &error)) {
        LoadedTune loaded;
        if (tune_open(text.bytes, text.size, &loaded) == ZSID_OK)
            return refuse(args.in, "not CSV: this is a zsid tune (zsid unpack writes its CSV)");
        return refuse(args.in + ":" + std::to_string(error.line), error.message);
    }
    const std::vector<uint8_t> file = zsid_file_build(zsid_image_build(tune));
    // Refuse a tune the player would refuse, with the loader's reason.
    LoadedTune loaded;
    const int result = tune_open(file.data(), file.size(), &loaded);
    if (result != ZSID_OK)
        return refuse(args.in, std::string("the tune would not load: ") + zsid_result_text(result));
    return output_write(args, &out, file.data(), file.size()) ? 0 : EXIT_REFUSED;
}

int command_unpack(int argc, char** argv)
{
    InOut args;
    int status = 0;
    if (!in_out_parse(argc, argv, &args, &status))
        return status;
    Output out;
    if (!out_not_input(args) || !output_open(args, &out))
        return EXIT_REFUSED;
    LoadedTune loaded;
    if (!tune_load(args.in, &loaded))
        return EXIT_REFUSED;
    ZsidTune tune;
    if (!zsid_image_read(loaded.engine->image, loaded.engine->image_size, &tune))
        return refuse(args.in, "the frame data overlaps the strings, which a register dump cannot express");
    const std::string text = zsid_csv_build(tune);
    return output_write(args, &out, text.data(), text.size()) ? 0 : EXIT_REFUSED;
}

void info_print(const SidEngine* engine)
{
    const uint8_t* image = engine->image;
    const unsigned version = unsigned(image[4] | image[5] << 8);
    text_print(stdout, "version: %u\n", version);
    text_print(stdout, "frames: %" PRId32 "\n", engine->frame_count);
    text_print(stdout, "loop frame: %" PRId32 "\n", engine->loop_frame);
    text_print(stdout, "frame rate: %s\n", info_rate_text(engine).c_str());
    text_print(stdout, "samples per frame: %" PRId32 "\n", engine->samples_per_frame);
    // One pass plays frame_count frames of samples_per_frame samples each.
    text_print(stdout, "duration: %s, one pass\n",
               info_length_text(int64_t(engine->frame_count) * engine->samples_per_frame).c_str());
    if (engine->has_samples)
        text_print(stdout, "samples: yes, %" PRId64 " bytes of sample data\n",
                   int64_t(engine->image_size) - engine->sample_data_offset);
    else
        text_print(stdout, "samples: no\n");
    // The strings are bytes: shown as UTF-8 where they are, else as Windows-1252,
    // with their control characters escaped, so that none begins a line of its own.
    const TuneInfo* info = engine_tune_info(engine);
    text_print(stdout, "title: %s\ncomposer: %s\ncopyright: %s\n", tune_text_to_terminal(info->title).c_str(),
               tune_text_to_terminal(info->composer).c_str(), tune_text_to_terminal(info->copyright).c_str());
}

// Each file's header; with several files each block begins with "file: NAME" and
// blocks are apart by a blank line. A refused file is reported and the rest go on.
int command_info(int argc, char** argv)
{
    std::vector<std::string> files;
    bool names_only = false; // after --
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!names_only && arg == "--")
            names_only = true;
        else if (!names_only && arg.size() > 1 && arg[0] == '-')
            return usage_error("unknown option " + arg.substr(0, arg.find('=')));
        else
            files.push_back(arg);
    }
    if (files.empty())
        return usage_error("info needs at least one file");
    const bool several = files.size() > 1;
    int status = 0;
    bool first = true;
    for (const std::string& file : files) {
        LoadedTune loaded;
        if (!tune_load(file, &loaded)) {
            status = EXIT_REFUSED;
            continue;
        }
        if (several)
            text_print(stdout, "%sfile: %s\n", first ? "" : "\n", tune_text_to_terminal(file).c_str());
        first = false;
        info_print(loaded.engine);
    }
    return status;
}

// The subcommands: each runs with its own argument vector, argv[0] its name.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

constexpr Command COMMANDS[] = {
    {"pack", command_pack},
    {"unpack", command_unpack},
    {"info", command_info},
    {"import", zsid_import_main},
};

int zsid_main(int argc, char** argv)
{
    if (argc < 2)
        return usage_error("no command");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        text_put(stdout, USAGE);
        return 0;
    }
    if (command == "--version" || command == "-V") {
        text_print(stdout, "zsid (Tarnwell) %s\n", TARNWELL_VERSION);
        return 0;
    }
    for (const Command& c : COMMANDS)
        if (command == c.name)
            return c.run(argc - 1, argv + 1);
    return usage_error("unknown command " + command);
}

} // namespace

// Whatever escapes a command (out of memory, above all) ends the run with one line.
int main(int argc, char** argv)
{
    // Double-clicked: the help, kept on the screen until a key is pressed.
    if (argc == 1 && console_is_own()) {
        text_put(stdout, USAGE);
        console_key_wait("\nzsid is a command-line program: run it from a Command Prompt or PowerShell\n"
                         "as shown above.\n"
                         "Press any key to close this window.\n");
        return 0;
    }
    standard_output_begin();
    int status = EXIT_REFUSED;
    try {
        char** arguments = command_line_utf8(&argc, argv);
        status = zsid_main(argc, arguments);
    } catch (const std::bad_alloc&) {
        text_put(stderr, "zsid: out of memory\n");
    } catch (const std::exception& e) {
        text_print(stderr, "zsid: %s\n", e.what());
    } catch (...) {
        text_put(stderr, "zsid: failed\n");
    }
    return standard_output_end("zsid", status);
}

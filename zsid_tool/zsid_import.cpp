// zsid import IN.sid... : every tune (and subtune) through the importer, in
// parallel, each written to a temporary file beside its target, made when its job
// begins, and renamed into place only when whole (platform/file_output.h). A
// refused tune, a failed write or a stop leaves nothing behind; an existing target
// is kept unless --force is given. A run whose outputs would replace one of its
// inputs, or in which two jobs would write one file, is refused before any job.
//
// Threads: the main thread reads the inputs, looks up lengths (the Songlengths
// reader is not shared) and plans one job per tune and subtune; -j workers take jobs
// in order and import, write and report them; the main thread redraws the progress
// line on a terminal. Reports and the progress line share one lock. File names
// and reasons are printed with their control characters escaped (tune_text.h).
#include "zsid_tool/zsid_import.h"

#include "lib/engine/engine.h"
#include "lib/import/frame_clock.h"
#include "lib/import/sid_emulation.h"
#include "lib/import/sid_header.h"
#include "lib/import/sid_import.h"
#include "lib/import/songlengths.h"
#include "lib/import/songlengths_search.h"
#include "platform/file_output.h"
#include "platform/file_read.h"
#include "platform/file_target.h"
#include "platform/files.h"
#include "platform/version.h"
#include "lib/tune/info_text.h"
#include "lib/tune/tune_text.h"
#include "lib/tune/zsid.h"
#include "lib/tune/zsid_writer.h"

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

// The status zsid_import_main returns is handed on unchanged by zsid_main, so these two values
// match those in zsid.cpp and the "Exit status" line of USAGE.
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;
// The 3 minutes USAGE promises, taken when neither --seconds nor a Songlengths entry gives a
// length.
constexpr double DEFAULT_SECONDS = 180;
// Bounds --seconds and also caps a database length. The figure 3600 is written out in USAGE and in
// the --seconds message as well, so a change here must reach both.
constexpr double MAX_SECONDS = 3600;

constexpr const char* USAGE =
    "usage: zsid import IN.sid... [-o OUT.zsid | -d DIR]\n"
    "                   [--subtune K | --all-subtunes] [--seconds S]\n"
    "                   [--songlengths FILE] [--force] [-j N] [-v]\n"
    "Runs each .sid tune (PSID or RSID) on an emulated computer and writes its sound\n"
    "chip's registers, frame by frame, as a zsid tune: NAME.zsid beside NAME.sid, or\n"
    "in DIR with -d, or OUT.zsid with -o (one input, one song).\n"
    "  --subtune K       convert song K (default: the tune's start song); a tune with\n"
    "                    several songs then gives NAME-K.zsid\n"
    "  --all-subtunes    convert every song, each to NAME-K.zsid\n"
    "  --seconds S       record S seconds, above 0 and at most 3600 (default: the\n"
    "                    song's entry in the Songlengths database, else 3 minutes)\n"
    "  --songlengths FILE  a Songlengths database (.md5); a damaged one stops the run.\n"
    "                    Without it, each tune's is DOCUMENTS/Songlengths.md5 in its\n"
    "                    folder or the nearest one above it, as collections keep it\n"
    "  --force           replace output files that exist (else they are kept)\n"
    "  -j N              tunes converted at once, 1 to 256 (default: the cores)\n"
    "  -v, --verbose     print the versions of the program and the libraries it runs\n"
    "                    on, and the Songlengths file each tune takes its length from\n"
    "  --help, -h        show this text\n"
    "A value may follow its option after \"=\" (--seconds=90); after -- every word\n"
    "is an input.\n"
    "Each tune gets a line with its frames, timing and loop frame (where the\n"
    "registers repeat to the end the tune loops there, else from frame 0), and a\n"
    "warning line when zsid cannot carry something it uses; a refused tune gets its\n"
    "reason and leaves no file.\n"
    "On a terminal a progress line shows the tune under way; a summary ends the run.\n"
    "Exit status: 0 all converted, 1 any refused, 2 bad arguments.\n";

// What is printed for a file name, or a text that may hold one.
std::string shown(const std::string& text)
{
    return tune_text_to_terminal(text);
}

// Takes why unescaped and escapes it here, so callers pass words of the command line as they came.
// It returns the status so that a caller can print and set it in one statement.
int usage_error(const std::string& why)
{
    std::fprintf(stderr, "zsid import: %s\nTry 'zsid import --help'.\n", shown(why).c_str());
    return EXIT_USAGE;
}

// The parsed command line. Empty or 0 means "not given": subtune 0 selects the start song, seconds
// 0 a database or default length, jobs 0 the number of cores. No accepted value of --subtune,
// --seconds or -j is 0, so the two cannot be confused.
struct Options {
    std::vector<std::string> inputs;
    std::string out;
    std::string dir;
    unsigned subtune = 0;
    bool all_subtunes = false;
    double seconds = 0;
    std::string songlengths;
    bool force = false;
    unsigned jobs = 0;
    bool verbose = false;
};

// Accepts text only if the whole of it is one number: "90s" fails because end stops at the s, ""
// because end never moves, "1e999" because strtod sets errno on overflow. Fractions pass, so a
// caller that needs a whole number must test for that itself.
bool number_parse(const char* text, double* value)
{
    char* end = nullptr;
    // strtod does not clear errno on success, so an old value would make a good number look bad.
    errno = 0;
    *value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0';
}

// Fills o from argv[1] on. False means the run ends now with *status, which is 0 after --help and
// EXIT_USAGE after an error. Words are taken in order, so the first error or --help met decides.
// The returns use the comma operator: *status is set, then false is returned.
bool options_parse(int argc, char** argv, Options* o, int* status)
{
    bool names_only = false; // after --
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and an empty word count as inputs, not options.
        if (names_only || arg == "-" || arg.empty() || arg[0] != '-') {
            o->inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            names_only = true;
            continue;
        }
        // --name=value: the value in the same word; a value the option must take.
        std::string inline_value;
        // Only words beginning with "--" are split at "=". "--seconds=90" becomes arg "--seconds"
        // and inline_value "90", while "-j=4" stays whole and ends as an unknown option.
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const bool has_inline = equals != std::string::npos;
        if (has_inline) {
            inline_value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        // Gives the option's value from the same word, or else from the next one, which it
        // consumes by moving i even if that word begins with a dash. Null means there was none,
        // with the error printed and *status set. An inline value points into inline_value, which
        // lives only for this turn of the loop, so it must be copied or parsed before the turn
        // ends.
        auto value = [&](const char* what) -> const char* {
            if (has_inline)
                return inline_value.c_str();
            if (i + 1 == argc) {
                *status = usage_error(arg + " needs " + what);
                return nullptr;
            }
            return argv[++i];
        };
        // The options that take no value. A new one must be listed here too, or "--name=x" would
        // be accepted and its x dropped.
        const bool flag = arg == "--all-subtunes" || arg == "--force" || arg == "--help" || arg == "-h" ||
                          arg == "-v" || arg == "--verbose";
        if (has_inline && flag)
            return *status = usage_error(arg + " takes no value"), false;
        double number = 0;
        if (arg == "-o" || arg == "-d") {
            const char* v = value("a path");
            if (!v)
                return false;
            // The two path options are refused when repeated; for the other options that take a
            // value, the last one given wins.
            if (!(arg == "-o" ? o->out : o->dir).empty())
                return *status = usage_error(arg + " is given twice"), false;
            (arg == "-o" ? o->out : o->dir) = v;
        } else if (arg == "--subtune") {
            const char* v = value("a song number");
            if (!v)
                return false;
            // The last test refuses fractions: 2.5 converts to 2, which differs from 2.5. The
            // upper bound is tested first, so a number too large for unsigned is never converted.
            if (!number_parse(v, &number) || number < 1 || number > 65535 || number != unsigned(number))
                return *status = usage_error("--subtune needs a song number from 1"), false;
            o->subtune = unsigned(number);
        } else if (arg == "--all-subtunes") {
            o->all_subtunes = true;
        } else if (arg == "--seconds") {
            const char* v = value("a length");
            if (!v)
                return false;
            // Written as !(number > 0) because strtod also reads "nan", for which every ordering
            // comparison is false; number <= 0 would let it through.
            if (!number_parse(v, &number) || !(number > 0) || number > MAX_SECONDS)
                return *status = usage_error("--seconds needs a length above 0 and at most 3600"), false;
            o->seconds = number;
        } else if (arg == "--songlengths") {
            const char* v = value("a file");
            if (!v)
                return false;
            o->songlengths = v;
        } else if (arg == "--force") {
            o->force = true;
        } else if (arg == "-v" || arg == "--verbose") {
            o->verbose = true;
        } else if (arg == "-j") {
            const char* v = value("a number");
            if (!v)
                return false;
            if (!number_parse(v, &number) || number < 1 || number > 256 || number != unsigned(number))
                return *status = usage_error("-j needs a number from 1 to 256"), false;
            o->jobs = unsigned(number);
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return *status = 0, false;
        } else {
            return *status = usage_error("unknown option " + arg), false;
        }
    }
    // The checks that involve several options wait until all words are read, so the order of the
    // options does not matter.
    if (o->inputs.empty())
        return *status = usage_error("no input file"), false;
    if (!o->out.empty() && !o->dir.empty())
        return *status = usage_error("-o and -d exclude each other"), false;
    if (o->subtune && o->all_subtunes)
        return *status = usage_error("--subtune and --all-subtunes exclude each other"), false;
    if (!o->out.empty() && (o->inputs.size() > 1 || o->all_subtunes))
        return *status = usage_error("-o names one output: give one input and one subtune, or use -d"), false;
    return true;
}

// A .sid file whole; what is larger than the largest .sid is refused unread.
bool file_read(const std::string& path, std::vector<uint8_t>* bytes, std::string* why)
{
    // file_read_bounded hands back a malloc'd block, which is copied into the vector and freed
    // here, so the caller owns only the vector.
    uint8_t* read = nullptr;
    size_t size = 0;
    // The inputs are files: "-" is one of that name, not standard input.
    const std::string name = path == "-" ? "./-" : path;
    const FileReadResult result = file_read_bounded(name.c_str(), SID_FILE_MAX_BYTES, &read, &size, nullptr);
    if (result == FILE_READ_OK) {
        bytes->assign(read, read + size);
        std::free(read);
        return true;
    }
    *why = result == FILE_READ_TOO_LARGE
               ? "not a .sid tune: the file is larger than " + std::to_string(SID_FILE_MAX_BYTES) +
                     " bytes, the most a .sid tune can be (64 KiB of data and its header)"
               : info_read_reason(result, errno, SID_FILE_MAX_BYTES, "a .sid tune");
    return false;
}

// The reason a write of path failed with errno.
std::string write_failure(const std::string& path)
{
    // Reads errno, so it must be called before anything else can change it. EEXIST is worded apart
    // because --force is the remedy.
    return errno == EEXIST ? path + " exists (--force replaces it)"
                           : std::string("cannot write ") + path + ": " + std::strerror(errno);
}

// Drops the extension of the last path component only: "a/b.sid" gives "a/b". In "v1.0/tune" the
// dot lies before the slash and is left alone, and in "a/.sid" the dot starts the name, so that
// name is kept whole.
std::string path_stem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return path.substr(0, dot);
    return path;
}

std::string path_base(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One song to convert. The main thread fills in every field before the workers start; after that
// only permille changes. The atomic member makes a Job neither copyable nor movable, which is why
// jobs are held by unique_ptr.
struct Job {
    size_t input = 0;        // index into the inputs' bytes
    std::string name;        // the input path, for messages
    // The real song number, counted from 1; the 0 that stands for the start song is replaced
    // during planning.
    unsigned song = 0;
    unsigned songs = 0;
    // Above 0 once planned, as DEFAULT_SECONDS fills any gap.
    double seconds = 0;
    bool seconds_from_database = false;
    std::string out;
    // Progress in thousandths, stored by the worker and read by the main thread's progress loop
    // without the report lock.
    std::atomic<int> permille{0};
};

// What the threads share for output. While workers run, lock guards line_shown, the counts and the
// writing of whole lines. The main thread touches the counts without it only before the workers
// start and after they are joined.
struct Report {
    std::mutex lock;
    bool terminal = false;
    bool line_shown = false;
    int converted = 0;
    int warned = 0;
    int refused = 0;
};

// Prints one whole line, first wiping a progress line if one is showing. It takes the lock itself
// and the mutex is not recursive, so a caller that already holds the lock would hang.
void report_line(Report* r, FILE* stream, const std::string& text)
{
    std::lock_guard<std::mutex> hold(r->lock);
    if (r->line_shown) {
        // Back to the first column, then erase to the end of the line. This goes to stderr, where
        // the progress line is drawn, whichever stream the text is for.
        std::fputs("\r\033[K", stderr);
        r->line_shown = false;
    }
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The name is already escaped here, so callers put the result into messages as it is.
std::string job_title(const Job& job)
{
    const std::string name = shown(job.name);
    return job.songs > 1 ? name + " (song " + std::to_string(job.song) + " of " + std::to_string(job.songs) + ")"
                         : name;
}

// Carries one job from target to report: open the temporary file, import, build the zsid bytes,
// load them back as a test, write, commit. ok and why run through these steps; after the first
// failure the later ones are skipped, and the end reports either one refusal or one result line.
// It runs on a worker thread, several at once, reading the shared inputs and changing only its own
// job and the locked report.
void job_run(Job* job, const std::vector<std::vector<uint8_t>>& inputs, bool force, Report* report)
{
    const std::vector<uint8_t>& bytes = inputs[job->input];
    SidImportOptions options;
    options.song = job->song;
    options.seconds = job->seconds;
    // Runs during the import and only stores to the atomic, so it needs no lock: a share of 0.457
    // is kept as 457.
    options.progress = [job](double share) { job->permille.store(int(share * 1000)); };
    SidImport im;
    std::string why;
    // The temporary file first: a target that cannot be written costs no import.
    FileOutput output;
    bool ok = file_output_begin(&output, job->out, force);
    if (!ok)
        why = write_failure(job->out);
    if (ok && !sid_import(bytes.data(), bytes.size(), options, &im)) {
        ok = false;
        why = im.error;
    }
    std::vector<uint8_t> file;
    if (ok) {
        file = zsid_file_build(zsid_image_build(im.tune));
        // The player's own loader must take what we write.
        SidEngine* engine = engine_alloc();
        int frame_count = 0;
        int samples_per_frame = 0;
        // An engine that could not be allocated is treated as a load that failed for lack of
        // memory, so both take the refusal path below.
        const int result = engine ? zsid_open(engine, file.data(), file.size(), &frame_count, &samples_per_frame)
                                  : int(ZSID_NO_MEMORY);
        engine_free(engine);
        if (result != ZSID_OK) {
            ok = false;
            why = std::string("the imported tune would not load: ") + zsid_result_text(result);
        }
    }
    if (ok) {
        ok = std::fwrite(file.data(), 1, file.size(), output.file) == file.size();
        if (ok) {
            ok = file_output_commit(&output);
        } else {
            // Removing the temporary file may itself change errno, and write_failure below must
            // still see why fwrite failed.
            const int saved_errno = errno;
            file_output_abandon(&output);
            errno = saved_errno;
        }
        if (!ok)
            why = write_failure(job->out);
    } else {
        // The import or the load test failed, or the output never opened; why already holds its
        // text, so errno no longer matters.
        file_output_abandon(&output);
    }
    job->permille.store(1000);
    if (!ok) {
        report_line(report, stderr, "zsid import: " + job_title(*job) + ": " + shown(why));
        // Taken only after report_line has returned, since that function locks the same mutex.
        std::lock_guard<std::mutex> hold(report->lock);
        report->refused += 1;
        return;
    }
    // The period is in clock cycles, so dividing by the clock rate gives the time of a frame:
    // 19656 cycles at 985248 Hz are 19.95 ms.
    const double frame_ms = double(im.period) * 1000.0 / (im.ntsc ? NTSC_CLOCK : PAL_CLOCK);
    char timing[160];
    // "timer" is printed only when the tune sets its own timing and its period differs from the
    // screen's; a tune that times itself at exactly the screen's rate is still shown as "screen
    // refresh".
    std::snprintf(timing, sizeof timing, "%zu frames of %.2f ms (%s, %s%s)", im.tune.frames.size(), frame_ms,
                  im.timed_by_tune && im.period != frame_clock_vbi_period(im.ntsc) ? "timer" : "screen refresh",
                  im.ntsc ? "NTSC" : "PAL",
                  im.period_found ? "" : ", period not found: screen refresh assumed");
    std::string line = job_title(*job) + " -> " + shown(job->out) + ": " + timing + ", ";
    if (im.looped)
        line += "loops from frame " + std::to_string(im.tune.loop_frame) + " (repeats every " +
                std::to_string(im.loop_period) + " frames)";
    else
        line += "no repeat found, loop frame 0";
    line += ", " + std::to_string(im.delayed_starts) + " late envelope starts";
    if (job->seconds_from_database)
        line += ", length from Songlengths";
    // Results go to stdout, refusals and warnings to stderr, so the two can be redirected apart.
    report_line(report, stdout, line);
    if (!im.lost.empty())
        report_line(report, stderr, "zsid import: warning: " + job_title(*job) + ": zsid cannot carry " + im.lost);
    // The counts come last, after every line that could throw, so job_try never counts as refused
    // a job already counted here. A tune with a warning adds to both converted and warned.
    std::lock_guard<std::mutex> hold(report->lock);
    report->converted += 1;
    report->warned += im.lost.empty() ? 0 : 1;
}

// Refuses, in one line, a run that would write over one of its inputs or write two
// jobs to one file (names the file system takes for one: links followed).
bool outputs_check(const Options& o, const std::vector<std::unique_ptr<Job>>& jobs)
{
    // Every input named on the command line is compared, even one refused during planning, and
    // --force does not lift the check.
    std::vector<FileIdentity> inputs(o.inputs.size());
    for (size_t i = 0; i < o.inputs.size(); ++i)
        file_identity_of_path(o.inputs[i], &inputs[i]);
    // A target that cannot be resolved leaves its key empty, and empty keys are skipped below, so
    // two such jobs are not taken for a clash.
    std::vector<std::string> keys(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j) {
        const Job& job = *jobs[j];
        FileTarget target;
        if (!file_target_resolve(job.out, &target))
            continue; // the job says why it cannot write there
        for (size_t i = 0; i < inputs.size(); ++i)
            if (file_identity_same(target.identity, inputs[i])) {
                std::fprintf(stderr, "zsid import: writing %s would replace the input %s\n", shown(job.out).c_str(),
                             shown(o.inputs[i]).c_str());
                return false;
            }
        // Comparing with the earlier jobs finds each pair once. With -d out, a/x.sid and b/x.sid
        // both become out/x.zsid and the run stops here.
        keys[j] = file_target_key(target);
        for (size_t k = 0; k < j; ++k)
            if (!keys[k].empty() && keys[k] == keys[j]) {
                std::fprintf(stderr, "zsid import: %s and %s would both be written to %s\n",
                             job_title(*jobs[k]).c_str(), job_title(job).c_str(), shown(job.out).c_str());
                return false;
            }
    }
    return true;
}

// job_run, with whatever escapes it (out of memory, above all) a refusal of the
// job: a worker thread must not end the program.
void job_try(Job* job, const std::vector<std::vector<uint8_t>>& inputs, bool force, Report* report)
{
    std::string why;
    try {
        job_run(job, inputs, force, report);
        return;
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "failed";
    }
    // Stored here as well, because an exception may have left job_run before its own store.
    job->permille.store(1000);
    // Building the message needs memory, which may be what ran out; the fallback prints a fixed
    // text and allocates no string.
    try {
        report_line(report, stderr, "zsid import: " + job_title(*job) + ": " + why);
    } catch (...) {
        std::fputs("zsid import: out of memory\n", stderr);
    }
    // job_run had not counted this job, since it counts as its last act.
    std::lock_guard<std::mutex> hold(report->lock);
    report->refused += 1;
}

// The Songlengths databases found above the inputs, each opened once.
struct FoundLengths {
    // Null entries are kept on purpose: they stop a bad database from being opened, and warned
    // about, again for the next input.
    std::map<std::string, Songlengths*> databases; // by path; null: it cannot be read
    FoundLengths() = default;
    FoundLengths(const FoundLengths&) = delete;
    FoundLengths& operator=(const FoundLengths&) = delete;
    ~FoundLengths()
    {
        for (const auto& [path, database] : databases)
            songlengths_close(database);
    }
};

// The database above the input at path, or null (a found one that cannot be read
// gets one warning line, the first time); *lengths_path names it.
Songlengths* found_lengths_for(FoundLengths* found, const std::string& path, std::string* lengths_path,
                               Report* report)
{
    if (!songlengths_search(path, lengths_path))
        return nullptr;
    // Keyed by the database's path, not the input's, so all the tunes of one collection share a
    // single open database.
    const auto known = found->databases.find(*lengths_path);
    if (known != found->databases.end())
        return known->second;
    std::string why;
    Songlengths* database = songlengths_open(lengths_path->c_str(), &why);
    if (!database)
        report_line(report, stderr, "zsid import: warning: " + shown(*lengths_path) + ": " + shown(why));
    found->databases[*lengths_path] = database;
    return database;
}

} // namespace

// Plans first, then runs. Inputs are read one after another and turned into jobs with their target
// and length settled; clashes and existing targets are dealt with; then workers run what is left.
// A bad option, a named database that cannot be opened or a clash of outputs ends the run before
// any job, while a bad input costs only that input.
int zsid_import_main(int argc, char** argv)
{
    Options o;
    int status = 0;
    if (!options_parse(argc, argv, &o, &status))
        return status;
    if (o.verbose)
        std::printf("zsid import %s (zlib %s, %s)\n", TARNWELL_VERSION, zlibVersion(),
                    sid_emulation_library_text().c_str());
    Songlengths* db = nullptr;
    if (!o.songlengths.empty()) {
        std::string why;
        db = songlengths_open(o.songlengths.c_str(), &why);
        // A database the user named must open, or the run ends. One merely found above a tune gets
        // a warning, and the default length is used.
        if (!db) {
            std::fprintf(stderr, "zsid import: %s: %s\n", shown(o.songlengths).c_str(), shown(why).c_str());
            return EXIT_REFUSED;
        }
    }
    // Without --songlengths (and --seconds), each tune's database from above it.
    FoundLengths found;
    Report report;
    report.terminal = file_is_terminal(stderr);
    // One slot per input, refused ones included, so Job::input can be the plain index. The bytes
    // stay until the workers are joined, as jobs read them in place.
    std::vector<std::vector<uint8_t>> inputs(o.inputs.size());
    std::vector<std::unique_ptr<Job>> jobs;
    for (size_t i = 0; i < o.inputs.size(); ++i) {
        const std::string& name = o.inputs[i];
        std::string why;
        unsigned songs = 0;
        unsigned start_song = 1;
        if (!file_read(name, &inputs[i], &why) ||
            !sid_import_songs(inputs[i].data(), inputs[i].size(), &songs, &start_song, &why))
            songs = 0;
        // Never true without --subtune, since 0 is not above any count.
        if (songs > 0 && o.subtune > songs) {
            why = "subtune " + std::to_string(o.subtune) + " out of range: the tune has " + std::to_string(songs) +
                  (songs == 1 ? " song" : " songs");
            songs = 0;
        }
        // songs of 0 marks an input refused above, with why set. It counts as one refusal, however
        // many songs it might have given.
        if (songs == 0) {
            report_line(&report, stderr, "zsid import: " + shown(name) + ": " + shown(why));
            report.refused += 1;
            continue;
        }
        std::vector<unsigned> wanted;
        if (o.all_subtunes)
            for (unsigned s = 1; s <= songs; ++s)
                wanted.push_back(s);
        else
            wanted.push_back(o.subtune); // 0: the start song
        if (!o.out.empty() && wanted.size() > 1) {
            songlengths_close(db);
            return usage_error("-o names one output, and " + name + " has " + std::to_string(songs) +
                               " songs: give --subtune K or use -d");
        }
        std::string lengths_path = o.songlengths;
        Songlengths* lengths = db;
        // A search is needed only when neither --songlengths nor --seconds was given. The "./"
        // makes an input named "-" a file path for the search, as file_read does for reading.
        if (!db && o.seconds <= 0)
            lengths = found_lengths_for(&found, name == "-" ? "./-" : name, &lengths_path, &report);
        if (o.verbose && o.seconds <= 0)
            report_line(&report, stdout,
                        shown(name) + ": " + (lengths ? "lengths from " + shown(lengths_path) : "no Songlengths file"));
        for (unsigned song : wanted) {
            auto job = std::make_unique<Job>();
            job->input = i;
            job->name = name;
            job->songs = songs;
            if (song == 0)
                song = start_song;
            job->song = song;
            std::string stem = path_stem(name);
            if (!o.dir.empty())
                stem = o.dir + "/" + path_base(stem);
            // The song number joins the name only when the tune has several songs and the user
            // chose among them. With three songs, --subtune 2 gives NAME-2.zsid and no option
            // gives NAME.zsid; a tune with one song stays NAME.zsid even under --all-subtunes.
            const bool numbered = songs > 1 && (o.all_subtunes || o.subtune != 0);
            job->out = !o.out.empty() ? o.out : stem + (numbered ? "-" + std::to_string(song) : "") + ".zsid";
            job->seconds = o.seconds;
            // --seconds wins over any database. A lookup that yields 0 or less counts as no entry
            // and falls through to the default, and the report then does not claim a length from
            // Songlengths.
            if (job->seconds <= 0 && lengths) {
                job->seconds =
                    std::min(MAX_SECONDS, songlengths_seconds(lengths, inputs[i].data(), inputs[i].size(), song));
                job->seconds_from_database = job->seconds > 0;
            }
            if (job->seconds <= 0)
                job->seconds = DEFAULT_SECONDS;
            jobs.push_back(std::move(job));
        }
    }
    // The lengths are already copied into the jobs, so the workers need no database.
    songlengths_close(db);
    if (!outputs_check(o, jobs))
        return EXIT_REFUSED;
    // Existing targets are refused before any import starts. The jobs still pass force to
    // file_output_begin, which covers a file that appears in the meantime.
    if (!o.force) {
        std::vector<std::unique_ptr<Job>> free_jobs;
        for (std::unique_ptr<Job>& job : jobs) {
            if (file_output_taken(job->out)) {
                report_line(&report, stderr,
                            "zsid import: " + job_title(*job) + ": " + shown(job->out) + " exists (--force replaces it)");
                report.refused += 1;
            } else {
                free_jobs.push_back(std::move(job));
            }
        }
        // Moving the free jobs out left null pointers in jobs; replacing the vector restores the
        // rule that every entry is a real job, which the workers and the progress loop rely on.
        jobs = std::move(free_jobs);
    }

    sid_emulation_prepare();
    // hardware_concurrency may return 0 when the count is unknown, hence at least 1.
    unsigned workers = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    // No more workers than jobs: 8 cores and 3 jobs give 3. With no jobs at all one worker still
    // starts, finds nothing and ends.
    workers = std::min<unsigned>(workers, unsigned(std::max<size_t>(1, jobs.size())));
    // The index of the next job to hand out. Each worker raises it once more when it finds no job
    // left, so it ends above jobs.size() and the progress loop has to clamp it.
    std::atomic<size_t> next{0};
    // Jobs finished, converted or refused alike; the progress loop ends when it reaches
    // jobs.size().
    std::atomic<size_t> done{0};
    std::vector<std::thread> pool;
    // The workers hold references to jobs, inputs, o, report and the counters, so none of the
    // vectors may be resized until the threads are joined.
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            // fetch_add gives each index to exactly one worker, so no two threads run the same
            // job.
            for (size_t j; (j = next.fetch_add(1)) < jobs.size();) {
                job_try(jobs[j].get(), inputs, o.force, &report);
                done.fetch_add(1);
            }
        });
    if (report.terminal) {
        while (done.load() < jobs.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The latest job under way, with its share done.
            const size_t started = std::min(next.load(), jobs.size());
            // Nothing to show before the first job is taken or after the last is finished; the
            // loop condition then decides whether to go on.
            if (started == 0 || done.load() == jobs.size())
                continue;
            const Job& job = *jobs[started - 1];
            // A title too long for the buffer is cut by snprintf. The permille is shown as a whole
            // percent, rounded down: 457 gives 45%.
            char line[512];
            std::snprintf(line, sizeof line, "\r\033[K[%zu of %zu] %s %d%%", started, jobs.size(),
                          job_title(job).c_str(), job.permille.load() / 10);
            std::lock_guard<std::mutex> hold(report.lock);
            std::fputs(line, stderr);
            std::fflush(stderr);
            // Tells report_line to wipe this line before it prints; set under the same lock as the
            // drawing.
            report.line_shown = true;
        }
    }
    // Once all are joined, the counts below are final and can be read without the lock.
    for (std::thread& t : pool)
        t.join();
    std::string summary = "zsid import: converted " + std::to_string(report.converted) + ", warned " +
                          std::to_string(report.warned) + ", refused " + std::to_string(report.refused);
    // Printed through report_line so that a progress line left on the terminal is wiped first.
    report_line(&report, stderr, summary);
    // Warnings do not affect the status; a single refusal does, even when other tunes were
    // converted.
    return report.refused > 0 ? EXIT_REFUSED : 0;
}

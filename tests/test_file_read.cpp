// The bounded reader: exactly the limit is read, one byte more is refused, from a
// regular file (whose size is known before any read), standard input and a pipe;
// a FIFO without a writer gives the read up when a stop request waits.
#include "platform/file_read.h"

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/console.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr size_t LIMIT = 1000;

std::vector<uint8_t> pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

struct Read {
    FileReadResult result;
    std::vector<uint8_t> bytes;
    size_t size;
};

Read read_path(const std::string& path, size_t limit, const FileReadStops* stops = nullptr)
{
    uint8_t* bytes = nullptr;
    size_t size = 12345;
    Read r;
    r.result = file_read_bounded(path.c_str(), limit, &bytes, &size, stops);
    r.size = size;
    if (r.result == FILE_READ_OK) {
        EXPECT_NE(bytes, nullptr);
        r.bytes.assign(bytes, bytes + size);
        std::free(bytes);
    }
    return r;
}

TEST(FileRead, RegularFileUpToTheLimit)
{
    const struct {
        size_t size;
        FileReadResult want;
    } cases[] = {{0, FILE_READ_OK}, {LIMIT - 1, FILE_READ_OK}, {LIMIT, FILE_READ_OK}, {LIMIT + 1, FILE_READ_TOO_LARGE}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> content = pattern(c.size);
        const Read r = read_path(fixture_write("regular-" + std::to_string(c.size), content), LIMIT);
        EXPECT_EQ(r.result, c.want) << c.size;
        if (c.want == FILE_READ_OK)
            EXPECT_EQ(r.bytes, content) << c.size;
        else
            EXPECT_EQ(r.size, c.size) << "the size known up front";
    }
}

// A file far past the limit is refused by its size, which the refusal reports:
// the reader did not stop at limit + 1 bytes, it never read.
TEST(FileRead, LargeFileRefusedBySize)
{
    const std::string path = fixture_write("sparse", {});
    FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    const long far = 64L << 20;
    ASSERT_EQ(std::fseek(file, far - 1, SEEK_SET), 0);
    ASSERT_EQ(std::fputc(0, file), 0);
    std::fclose(file);
    const Read r = read_path(path, LIMIT);
    EXPECT_EQ(r.result, FILE_READ_TOO_LARGE);
    EXPECT_EQ(r.size, size_t(far));
}

TEST(FileRead, FoldersAndMissingFiles)
{
    const std::string folder = fixture_path("");
    EXPECT_EQ(read_path(folder, LIMIT).result, FILE_READ_DIRECTORY);
    errno = 0;
    EXPECT_EQ(read_path(fixture_path("absent"), LIMIT).result, FILE_READ_CANNOT_OPEN);
    EXPECT_EQ(errno, ENOENT);
}

#ifndef _WIN32

// Standard input ("-") fed by a pipe: whatever is not a regular file is read until
// its end or one byte past the limit, and never more than that byte.
TEST(FileRead, StandardInputPipeUpToTheLimit)
{
    for (const size_t size : {size_t(0), LIMIT, LIMIT + 1, 3 * LIMIT}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const std::vector<uint8_t> content = pattern(size);
        ASSERT_EQ(write(ends[1], content.data(), size), ssize_t(size)); // within the pipe's buffer
        close(ends[1]);
        const int saved_stdin = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        const Read r = read_path("-", LIMIT);
        dup2(saved_stdin, STDIN_FILENO);
        close(saved_stdin);
        if (size <= LIMIT) {
            EXPECT_EQ(r.result, FILE_READ_OK) << size;
            EXPECT_EQ(r.bytes, content) << size;
        } else {
            EXPECT_EQ(r.result, FILE_READ_TOO_LARGE) << size;
            EXPECT_EQ(r.size, LIMIT + 1) << size;
        }
    }
}

// A FIFO whose writer never comes, with a stop request already waiting: the read
// hands it to the caller, which takes it, and gives up. In a child, whose signal
// mask console_stops_begin changes.
TEST(FileRead, StopGivesUpTheWaitForAWriter)
{
    const std::string fifo = fixture_path("never-written");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (!console_stops_begin())
            _exit(10);
        kill(getpid(), SIGTERM); // blocked: it waits in the signal descriptor
        static int taken = 0;
        FileReadStops stops;
        stops.stop = [](void*) {
            int number = 0;
            while (console_stop_take(&number) == CONSOLE_STOP_QUIT)
                taken = number;
            return taken != 0;
        };
        uint8_t* bytes = nullptr;
        size_t size = 0;
        const FileReadResult result = file_read_bounded(fifo.c_str(), LIMIT, &bytes, &size, &stops);
        _exit(result == FILE_READ_STOPPED && taken == SIGTERM ? 0 : 20 + int(result));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

#endif

} // namespace

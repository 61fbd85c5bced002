// The stop clean-up's hold: a stop that comes between making a file and recording
// that it exists waits for the release, so the clean-up finds the file to remove.
// Each case runs in a child process, which the stop ends.
#include "platform/interrupt.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

char made_path[PATH_MAX];
volatile sig_atomic_t made = 0;

void made_remove()
{
    if (made)
        unlink(made_path);
}

bool file_there(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

// In a child: the clean-up installed, a hold, the file made, optionally a stop
// before the flag says so, the flag, the release; then a normal exit (status 7).
// With outer_hold, the whole inside a second hold (as another writer's would be),
// and the stop comes after the inner release and before the flag, the outer
// release last. Returns the child's wait status.
int child_run(bool stop_inside_the_hold, bool outer_hold = false)
{
    const pid_t child = fork();
    if (child == 0) {
        interrupt_cleanup_begin(made_remove);
        if (outer_hold)
            interrupt_hold();
        interrupt_hold();
        FILE* file = std::fopen(made_path, "w");
        if (!file)
            _exit(3);
        if (stop_inside_the_hold)
            raise(SIGTERM);
        if (outer_hold)
            interrupt_release();
        made = 1;
        interrupt_release();
        _exit(7);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

} // namespace

TEST(Interrupt, AStopDuringAHoldCleansUpAtTheRelease)
{
    char folder[] = "/tmp/tarnwell-interrupt-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::snprintf(made_path, sizeof made_path, "%s/made", folder);

    const int stopped = child_run(true);
    EXPECT_TRUE(WIFSIGNALED(stopped) && WTERMSIG(stopped) == SIGTERM) << "wait status " << stopped;
    EXPECT_FALSE(file_there(made_path)) << "the stop left the file behind";

    // Without a stop the release does nothing: the child goes on and exits.
    const int normal = child_run(false);
    EXPECT_TRUE(WIFEXITED(normal) && WEXITSTATUS(normal) == 7) << "wait status " << normal;
    EXPECT_TRUE(file_there(made_path));

    unlink(made_path);
    rmdir(folder);
}

TEST(Interrupt, HoldsAreCountedAndTheLastReleaseActs)
{
    char folder[] = "/tmp/tarnwell-interrupt-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::snprintf(made_path, sizeof made_path, "%s/made", folder);

    const int stopped = child_run(true, true);
    EXPECT_TRUE(WIFSIGNALED(stopped) && WTERMSIG(stopped) == SIGTERM) << "wait status " << stopped;
    EXPECT_FALSE(file_there(made_path)) << "the first of two releases acted before the file was recorded";

    unlink(made_path);
    rmdir(folder);
}

// The end of standard output (standard_output.h): what stdio knows of it.
#include "platform/standard_output.h"
#include "platform/text_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool failure_reported = false;

} // namespace

void standard_output_failure_reported()
{
    failure_reported = true;
}

int standard_output_end(const char* program, int status)
{
    // A write that failed earlier left the error flag. What is still buffered fails
    // again in the flush, which tells why; when stdio dropped it all, the
    // descriptor is asked.
    const bool failed_before = std::ferror(stdout) != 0;
    errno = 0;
    const bool flush_failed = std::fflush(stdout) != 0;
    int error = flush_failed ? errno : failed_before ? standard_output_write_error() : 0;
    errno = 0;
    const bool close_failed = std::fclose(stdout) != 0;
    // Closing a descriptor that was never open fails too; with nothing written to
    // it, nothing was lost.
    const bool lost = failed_before || flush_failed || (close_failed && errno != EBADF);
    if (!lost)
        return status;
    if (!error && close_failed)
        error = errno;
    if (!failure_reported)
        text_print(stderr, "%s: cannot write standard output: %s\n", program,
                   std::strerror(error ? error : EIO));
    return status == 0 ? 1 : status;
}

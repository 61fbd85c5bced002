// A terminal outlives the programs run in it: nothing to wait for on POSIX.
#include "platform/console_start.h"

bool console_is_own()
{
    return false;
}

void console_key_wait(const char*) {}

// POSIX: the arguments are bytes, kept as they are (a file name is whatever bytes
// the file system holds).
#include "platform/command_line.h"

char** command_line_utf8(int*, char** argv)
{
    return argv;
}

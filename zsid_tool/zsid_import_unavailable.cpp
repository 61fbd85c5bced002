// zsid import in a build without the computer emulation (the Windows build: the
// emulation library has no package for the MinGW toolchain). The command exists so
// that it can say why it does nothing.
#include "zsid_tool/zsid_import.h"

#include "platform/text_output.h"

#include <cstdio>

int zsid_import_main(int, char**)
{
    text_put(stderr, "zsid: import is not available in this build: it has no .sid emulation "
             "(use the Linux build to import .sid tunes)\n");
    return 1;
}

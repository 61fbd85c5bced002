// Windows: CommandLineToArgvW on GetCommandLineW, each argument made UTF-8.
#include "platform/command_line.h"
#include "platform/win32/wide_text.h"

#include <string>
#include <vector>
#include <windows.h>
#include <shellapi.h>

namespace {

// The converted arguments, and the array of pointers into them that main reads.
std::vector<std::string> arguments;
std::vector<char*> pointers;

} // namespace

char** command_line_utf8(int* argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return argv;
    arguments.clear();
    for (int i = 0; i < count; ++i)
        arguments.push_back(wide_text_to_utf8(wide[i]));
    LocalFree(wide);
    pointers.clear();
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = count;
    return pointers.data();
}

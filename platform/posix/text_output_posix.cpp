// POSIX: a terminal takes the bytes, UTF-8 as they are.
#include "platform/text_output.h"

#include <cstdarg>

int text_print(FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vfprintf(stream, format, arguments);
    va_end(arguments);
    return length;
}

bool text_put(FILE* stream, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

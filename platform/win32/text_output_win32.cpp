// Windows: a stream whose handle is a console (GetConsoleMode succeeds) gets its
// stdio buffer flushed, so that the order of the lines holds, and then the text as
// UTF-16 through WriteConsoleW; any other stream gets the UTF-8 bytes through stdio.
#include "platform/text_output.h"
#include "platform/win32/wide_text.h"

#include <cstdarg>
#include <io.h>
#include <new>
#include <string>
#include <windows.h>

namespace {

constexpr DWORD CONSOLE_WRITE_UNITS = 8192; // per WriteConsoleW: old consoles refuse large writes

HANDLE stream_console(FILE* stream)
{
    const int fd = _fileno(stream);
    if (fd < 0)
        return nullptr;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

// False when the console refused the text. Out of memory the text goes out as bytes,
// as it would anywhere but on a console: a report of that must not fail itself.
bool console_write(FILE* stream, HANDLE console, std::string_view text)
{
    std::fflush(stream);
    std::wstring wide;
    try {
        for (const wchar_t c : wide_text_from_utf8(text)) {
            if (c == L'\n')
                wide += L'\r';
            wide += c;
        }
    } catch (const std::bad_alloc&) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    }
    size_t done = 0;
    while (done < wide.size()) {
        DWORD step = DWORD(wide.size() - done < CONSOLE_WRITE_UNITS ? wide.size() - done : CONSOLE_WRITE_UNITS);
        // A surrogate pair stays whole in one write.
        if (step < wide.size() - done && IS_HIGH_SURROGATE(wide[done + step - 1]))
            --step;
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + done, step, &written, nullptr))
            return false;
        done += step;
    }
    return true;
}

} // namespace

int text_print(FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const HANDLE console = stream_console(stream);
    if (!console) {
        const int length = std::vfprintf(stream, format, arguments);
        va_end(arguments);
        return length;
    }
    // A line fits the buffer on the stack; a longer text (the help) gets the heap.
    char line[1024];
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    bool ok = length >= 0;
    if (ok && size_t(length) < sizeof line) {
        ok = console_write(stream, console, std::string_view(line, size_t(length)));
    } else if (ok) {
        try {
            std::string text(size_t(length) + 1, '\0');
            std::vsnprintf(text.data(), text.size(), format, again);
            ok = console_write(stream, console, std::string_view(text.data(), size_t(length)));
        } catch (const std::bad_alloc&) {
            ok = std::vfprintf(stream, format, again) >= 0;
        }
    }
    va_end(again);
    return ok ? length : -1;
}

bool text_put(FILE* stream, std::string_view text)
{
    const HANDLE console = stream_console(stream);
    if (!console)
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return console_write(stream, console, text);
}

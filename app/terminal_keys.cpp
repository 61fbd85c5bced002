#include "app/terminal_keys.h"

#include "platform/console.h"

namespace {

constexpr uint8_t ESCAPE = 0x1B;

} // namespace

TerminalKey terminal_key_decode(TerminalKeyDecoder* decoder, uint8_t byte)
{
    if (decoder->pending == 2) {
        decoder->pending = 0;
        if (byte == 'C')
            return TERMINAL_KEY_FORWARD;
        if (byte == 'D')
            return TERMINAL_KEY_BACK;
        return TERMINAL_KEY_NONE; // another sequence (up, down, ...): ignored
    }
    if (decoder->pending == 1) {
        decoder->pending = 0;
        if (byte == '[' || byte == 'O') {
            decoder->pending = 2;
            return TERMINAL_KEY_NONE;
        }
        // A lone ESC: the byte after it counts as itself.
    }
    switch (byte) {
    case ESCAPE:
        decoder->pending = 1;
        return TERMINAL_KEY_NONE;
    case ' ':
        return TERMINAL_KEY_PAUSE;
    case 'n':
    case 'N':
        return TERMINAL_KEY_NEXT;
    case 'q':
    case 'Q':
        return TERMINAL_KEY_QUIT;
    default:
        return TERMINAL_KEY_NONE;
    }
}

bool terminal_keys_available(int fd)
{
    return console_keys_available(fd);
}

bool terminal_keys_raw_begin(int fd)
{
    return console_keys_raw_begin(fd);
}

void terminal_keys_restore()
{
    console_keys_restore();
}

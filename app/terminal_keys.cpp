/*
 * Turns the terminal's bytes into player keys and leaves raw mode and reading to the platform's
 * console. The decoder carries its state from call to call: pending goes to 1 at ESC, to 2 at "["
 * or "O", and back to 0 at the byte that ends the sequence. Bytes inside an unfinished sequence
 * give TERMINAL_KEY_NONE.
 */
#include "app/terminal_keys.h"

#include "platform/console.h"

namespace {

constexpr uint8_t ESCAPE = 0x1B;

} // namespace

TerminalKey terminal_key_decode(TerminalKeyDecoder* decoder, uint8_t byte)
{
    if (decoder->pending == 2) {
        // Parameters: digits and ";" (ESC [ 1 ; 2 C); the modifier is the number
        // after the semicolon.
        if (byte >= '0' && byte <= '9') {
            if (decoder->in_modifier && decoder->modifier < 100)
                decoder->modifier = uint8_t(decoder->modifier * 10 + (byte - '0'));
            return TERMINAL_KEY_NONE;
        }
        if (byte == ';') {
            // Each semicolon starts the number afresh, so only the last parameter counts as the
            // modifier.
            decoder->in_modifier = true;
            decoder->modifier = 0;
            return TERMINAL_KEY_NONE;
        }
        // Worked out before the reset below clears the fields. ESC [ 1 ; 2 C has modifier 2 and so
        // is shifted; ESC [ C never sets in_modifier.
        const bool shift = decoder->in_modifier && decoder->modifier == 2;
        *decoder = TerminalKeyDecoder{};
        if (byte == 'C')
            return shift ? TERMINAL_KEY_FORWARD_SHORT : TERMINAL_KEY_FORWARD;
        if (byte == 'D')
            return shift ? TERMINAL_KEY_BACK_SHORT : TERMINAL_KEY_BACK;
        return TERMINAL_KEY_NONE; // another sequence (up, down, ...): ignored
    }
    if (decoder->pending == 1) {
        // Cleared first, so that any byte but "[" or "O" falls through to the switch as a plain
        // key: ESC then q quits, and a second ESC sets pending again.
        decoder->pending = 0;
        if (byte == '[' || byte == 'O') {
            decoder->pending = 2;
            decoder->in_modifier = false;
            decoder->modifier = 0;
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
    case 'p':
    case 'P':
        return TERMINAL_KEY_PREVIOUS;
    case 'h':
    case 'H':
    case '?':
        return TERMINAL_KEY_HELP;
    case ',':
        return TERMINAL_KEY_BACK_SHORT;
    case '.':
        return TERMINAL_KEY_FORWARD_SHORT;
    default:
        return TERMINAL_KEY_NONE;
    }
}

// The console itself is the platform's (platform/console.h).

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

int terminal_keys_read(int fd, uint8_t* bytes, int size)
{
    return console_keys_read(fd, bytes, size);
}

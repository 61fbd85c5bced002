/*
 * Turns the bytes a terminal sends into player keys with a small state machine, and hands the
 * terminal's setup and reading on to the platform console. terminal_key_decode keeps what it has
 * seen so far in the caller's TerminalKeyDecoder, so one decoder must be passed for the whole
 * stream of bytes. When a sequence ends, sequence_key chooses the key from its last byte and
 * parameters. A lone ESC stays pending until another byte comes or the caller reports a silence
 * through terminal_key_decode_idle.
 */
#include "terminal/terminal_keys.h"

#include "platform/console.h"

namespace {

constexpr uint8_t ESCAPE = 0x1B;

} // namespace

namespace {

// The final byte of a sequence, with its parameters, as a key.
TerminalKey sequence_key(const TerminalKeyDecoder& decoder, uint8_t byte)
{
    const uint8_t modifier = decoder.in_modifier ? decoder.modifier : 0;
    switch (byte) {
    case 'C':
    case 'D': {
        const bool right = byte == 'C';
        if (modifier == 2)
            return right ? TERMINAL_KEY_FORWARD_SHORT : TERMINAL_KEY_BACK_SHORT;
        if (modifier == 5)
            return right ? TERMINAL_KEY_FORWARD_MINUTE : TERMINAL_KEY_BACK_MINUTE;
        // Any other modifier, such as 3, counts as the plain arrow.
        return right ? TERMINAL_KEY_FORWARD : TERMINAL_KEY_BACK;
    }
    case 'H': return TERMINAL_KEY_HOME;
    case 'F': return TERMINAL_KEY_END;
    case '~':
        switch (decoder.number) {
        case 1:
        case 7: return TERMINAL_KEY_HOME;
        case 4:
        case 8: return TERMINAL_KEY_END;
        case 5: return TERMINAL_KEY_BACK_MINUTE;
        case 6: return TERMINAL_KEY_FORWARD_MINUTE;
        default: return TERMINAL_KEY_NONE; // a function key, insert, delete
        }
    default: break;
    }
    if (!decoder.ss3)
        return TERMINAL_KEY_NONE; // another sequence (up, down, ...): ignored
    switch (byte) { // application mode: ctrl+arrows of some terminals, the keypad
    case 'c': return TERMINAL_KEY_FORWARD_MINUTE;
    case 'd': return TERMINAL_KEY_BACK_MINUTE;
    case 'm':
    case 'o': return TERMINAL_KEY_GAIN_DOWN;
    case 'k':
    case 'j': return TERMINAL_KEY_GAIN_UP;
    default: return TERMINAL_KEY_NONE;
    }
}

} // namespace

TerminalKey terminal_key_decode(TerminalKeyDecoder* decoder, uint8_t byte)
{
    if (decoder->pending == 2) {
        // Parameters: digits and ";" (ESC [ 1 ; 2 C); the modifier is the number
        // after the semicolon.
        if (byte >= '0' && byte <= '9') {
            // Digits go to whichever parameter is open: in ESC [ 1 ; 5 D the 1 lands in number and
            // the 5 in modifier, and D then gives a minute back.
            uint8_t& number = decoder->in_modifier ? decoder->modifier : decoder->number;
            if (number < 100)
                number = uint8_t(number * 10 + (byte - '0'));
            return TERMINAL_KEY_NONE;
        }
        if (byte == ';') {
            decoder->in_modifier = true;
            // Cleared at each semicolon, so only the digits after the last one count as the
            // modifier.
            decoder->modifier = 0;
            return TERMINAL_KEY_NONE;
        }
        // Any other byte ends the sequence, known or not. The key is worked out before the reset,
        // which clears the parameters it depends on.
        const TerminalKey key = sequence_key(*decoder, byte);
        *decoder = TerminalKeyDecoder{};
        return key;
    }
    if (decoder->pending == 1) {
        // Cleared first, so that a byte which falls through to the switch is read as if no ESC had
        // come; a second ESC sets it to 1 again there.
        decoder->pending = 0;
        if (byte == '[' || byte == 'O') {
            *decoder = TerminalKeyDecoder{};
            decoder->pending = 2;
            decoder->ss3 = byte == 'O';
            return TERMINAL_KEY_NONE;
        }
        // Must come before the switch, where 1 to 4 are the mute keys: ESC 3 gives
        // TERMINAL_KEY_JUMP_0 + 3, a bare 3 gives TERMINAL_KEY_MUTE_1 + 2.
        if (byte >= '0' && byte <= '9')
            return TerminalKey(TERMINAL_KEY_JUMP_0 + (byte - '0'));
        // Alt with another byte: the byte counts as itself.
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
    case '-':
    case '/':
        return TERMINAL_KEY_GAIN_DOWN;
    case '+':
    case '=': // + without shift on most layouts
    case '*':
        return TERMINAL_KEY_GAIN_UP;
    case '1':
    case '2':
    case '3':
    case '4':
        return TerminalKey(TERMINAL_KEY_MUTE_1 + (byte - '1'));
    default:
        return TERMINAL_KEY_NONE;
    }
}

bool terminal_key_escape_waiting(const TerminalKeyDecoder* decoder)
{
    return decoder->pending == 1;
}

TerminalKey terminal_key_decode_idle(TerminalKeyDecoder* decoder)
{
    // Only a lone ESC becomes a key by waiting. A sequence already in its parameters is left as it
    // is, so its late bytes can still complete it.
    if (decoder->pending != 1)
        return TERMINAL_KEY_NONE;
    *decoder = TerminalKeyDecoder{};
    return TERMINAL_KEY_QUIT;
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

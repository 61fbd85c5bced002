// Watching a playing buffer for a sound device that has gone: its status, and a
// play cursor that no longer moves.
#include "audio/sound_watch.h"

#include "audio/sound_impl.h"

void sound_watch_begin(SoundWatch* watch, SoundBuffer* buffer, uint32_t now_ms)
{
    watch->moved_ms = now_ms;
    watch->played = 0;
    if (!buffer || sound_buffer_get_current_position(buffer, &watch->cursor, nullptr) != SOUND_OK)
        watch->cursor = 0;
}

bool sound_watch_lost(SoundWatch* watch, SoundBuffer* buffer, bool playing, uint32_t now_ms)
{
    if (!buffer)
        return false;
    uint32_t status = 0;
    if (sound_buffer_get_status(buffer, &status) == SOUND_OK && (status & DSBSTATUS_BUFFERLOST))
        return true;
    if (!playing) {
        watch->moved_ms = now_ms; // a stopped cursor stands by right
        return false;
    }
    // A cursor that cannot be read does not move either.
    uint32_t cursor = watch->cursor;
    if (sound_buffer_get_current_position(buffer, &cursor, nullptr) == SOUND_OK && cursor != watch->cursor) {
        const uint32_t size = buffer->size;
        const uint32_t moved = size ? (cursor + size - watch->cursor) % size : 1;
        watch->played = watch->played + moved < SOUND_WATCH_START_BYTES ? watch->played + moved
                                                                         : SOUND_WATCH_START_BYTES;
        watch->cursor = cursor;
        watch->moved_ms = now_ms;
        return false;
    }
    return watch->played >= SOUND_WATCH_START_BYTES && now_ms - watch->moved_ms >= SOUND_WATCH_STALL_MS;
}

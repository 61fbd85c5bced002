// Output files (file_output.h) on the platform's file and stop operations.
//
// The stop handler reads a fixed table of slots, one per temporary file that may be
// in flight: a slot's state says whether its file exists (SLOT_LIVE), and its path
// is written before, and kept until after, that state. The handler needs nothing
// but the atomic loads and file_remove_now. The signals are caught while any slot
// is in use.
#include "platform/file_output.h"

#include "platform/file_name.h"
#include "platform/file_target.h"
#include "platform/files.h"
#include "platform/interrupt.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <thread>

namespace {

constexpr int SLOT_COUNT = 260; // zsid import's 256 workers, and room to spare
enum SlotState : int { SLOT_FREE = 0, SLOT_CLAIMED = 1, SLOT_LIVE = 2 };

// A temporary file's UTF-8 name. Windows' PATH_MAX counts UTF-16 units, which take
// up to 3 bytes each in UTF-8.
#ifdef _WIN32
constexpr int SLOT_PATH_BYTES = 3 * PATH_MAX;
#else
constexpr int SLOT_PATH_BYTES = PATH_MAX;
#endif

struct Slot {
    std::atomic<int> state{SLOT_FREE};
    char path[SLOT_PATH_BYTES];
};
static_assert(std::atomic<int>::is_always_lock_free, "the stop handler reads the slots' states");

Slot slots[SLOT_COUNT];
// Taken only around installing and removing the handler: a few system calls.
std::atomic_flag guard_lock = ATOMIC_FLAG_INIT;
int guard_users = 0;

void guard_lock_take()
{
    while (guard_lock.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

void guard_lock_give()
{
    guard_lock.clear(std::memory_order_release);
}

void slots_remove_on_stop()
{
    for (Slot& slot : slots)
        if (slot.state.load() == SLOT_LIVE)
            file_remove_now(slot.path);
}

void guard_take()
{
    guard_lock_take();
    if (guard_users++ == 0)
        interrupt_cleanup_begin(slots_remove_on_stop);
    guard_lock_give();
}

void guard_give()
{
    guard_lock_take();
    if (--guard_users == 0)
        interrupt_cleanup_end();
    guard_lock_give();
}

int slot_claim()
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        int expected = SLOT_FREE;
        if (slots[i].state.compare_exchange_strong(expected, SLOT_CLAIMED))
            return i;
    }
    return -1;
}

// Removes the slot's file if it is there, and frees the slot.
void slot_end(int slot)
{
    if (slots[slot].state.load() == SLOT_LIVE)
        file_remove_now(slots[slot].path);
    slots[slot].state.store(SLOT_FREE);
    guard_give();
}

// Makes a fresh file .NAME.<process>-<n>.part beside target in the slot; null with
// errno set.
FILE* slot_create(int slot, const std::string& target)
{
    std::string folder;
    std::string name;
    file_name_split(target, &folder, &name);
    char* path = slots[slot].path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int n = std::snprintf(path, SLOT_PATH_BYTES, "%s.%s.%ld-%d.part", folder.c_str(), name.c_str(),
                                    process_id(), attempt);
        if (n < 0 || n >= SLOT_PATH_BYTES) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        // A stop between the file's creation and its state would find no file to
        // remove: it waits for the state.
        interrupt_hold();
        FILE* file = file_create_new(path);
        const int saved_errno = errno;
        if (file)
            slots[slot].state.store(SLOT_LIVE);
        interrupt_release();
        if (file)
            return file;
        if (saved_errno != EEXIST) {
            errno = saved_errno;
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
}

} // namespace

bool file_output_begin(FileOutput* output, const std::string& path, bool force)
{
    *output = FileOutput{};
    output->force = force;
    FileTarget target;
    if (!file_target_resolve(path, &target))
        return false;
    output->target = target.path;
    if (target.kind == FILE_KIND_SPECIAL) {
        output->in_place = true;
        output->file = file_open(target.path.c_str(), "wb");
        return output->file != nullptr;
    }
    if (target.kind != FILE_KIND_NONE && !force) {
        errno = EEXIST;
        return false;
    }
    const int slot = slot_claim();
    if (slot < 0) {
        errno = EMFILE;
        return false;
    }
    guard_take();
    output->file = slot_create(slot, target.path);
    if (!output->file) {
        const int saved_errno = errno;
        slot_end(slot);
        errno = saved_errno;
        return false;
    }
    output->slot = slot;
    return true;
}

bool file_output_commit(FileOutput* output)
{
    const bool in_place = output->in_place;
    // A device or a FIFO has nothing to put on a disk.
    bool ok = in_place ? std::fflush(output->file) == 0 : file_sync(output->file);
    int saved_errno = errno;
    if (std::fclose(output->file) != 0 && ok) {
        ok = false;
        saved_errno = errno;
    }
    output->file = nullptr;
    if (!in_place) {
        const char* temp = slots[output->slot].path;
        const char* target = output->target.c_str();
        if (ok && !(output->force ? file_rename_replace(temp, target) : file_rename_new(temp, target))) {
            ok = false;
            saved_errno = errno;
        }
        if (ok) // moved: nothing of the slot's is left to remove
            slots[output->slot].state.store(SLOT_CLAIMED);
        slot_end(output->slot);
        output->slot = -1;
    }
    errno = saved_errno;
    return ok;
}

void file_output_abandon(FileOutput* output)
{
    if (output->file)
        std::fclose(output->file);
    output->file = nullptr;
    if (output->slot >= 0)
        slot_end(output->slot);
    output->slot = -1;
}

bool file_output_write(const std::string& path, const void* bytes, size_t size, bool force)
{
    FileOutput output;
    if (!file_output_begin(&output, path, force))
        return false;
    if (std::fwrite(bytes, 1, size, output.file) != size) {
        const int saved_errno = errno;
        file_output_abandon(&output);
        errno = saved_errno;
        return false;
    }
    return file_output_commit(&output);
}

bool file_output_taken(const std::string& path)
{
    FileTarget target;
    if (!file_target_resolve(path, &target))
        return true;
    return target.kind != FILE_KIND_NONE && target.kind != FILE_KIND_SPECIAL;
}

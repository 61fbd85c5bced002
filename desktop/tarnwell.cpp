// tarnwell: the desktop player. Its window, display and main loop live in desktop/.
#include "desktop/desktop_main.h"

#include <cstdio>
#include <exception>
#include <new>

// Whatever escapes (out of memory, above all) ends the player as a failed start
// does: one line and status 1.
int main(int argc, char** argv)
{
    try {
        return desktop_main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("tarnwell: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnwell: %s\n", e.what());
    } catch (...) {
        std::fputs("tarnwell: failed\n", stderr);
    }
    return 1;
}

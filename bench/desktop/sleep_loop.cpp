// The yardstick of the desktop player's CPU figures: a program that does nothing
// but sleep 10 ms in a loop, the same sleep the player's main loop makes on every
// pass. What it costs is the floor any 10 ms polling loop pays on this machine:
// one timer wakeup and one return to user space per pass.
#include <ctime>

int main()
{
    const timespec pass = {0, 10'000'000}; // 10 ms
    for (;;)
        nanosleep(&pass, nullptr);
}

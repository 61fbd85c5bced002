// tarnwell: the desktop player. Its window, display and main loop live in app/desktop.
#include "app/desktop/desktop_main.h"

int main(int argc, char** argv)
{
    return desktop_main(argc, argv);
}

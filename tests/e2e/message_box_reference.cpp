// message_box_reference TEXT: shows the desktop player's own message box with TEXT
// and the caption "Error!" until it is closed. The desktop tests photograph it next
// to the box the player shows, to check that box's text pixel for pixel.
#include "desktop/message_box_gtk.h"
#include "platform/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv) || argc != 2) {
        std::fprintf(stderr, "usage: message_box_reference TEXT (with a display)\n");
        return 2;
    }
    message_box_gtk(argv[1], MESSAGE_BOX_CAPTION);
    return 0;
}

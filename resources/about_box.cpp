/*
 * Holds the About box as constant tables: one dialog record that points at an array of control
 * records, with the version text joined into the first paragraph at compile time.
 */
#include "resources/about_box.h"

#include "platform/version.h"

namespace {

const DialogControlResource about_controls[] = {
    {DIALOG_DEFAULT_BUTTON, ABOUT_BUTTON_ID, 65, 205, 50, 14, "Hail the 6581"},
    {DIALOG_CENTRED_TEXT, -1, 7, 7, 169, 62,
     TARNWELL_NAME_VERSION "\n\n"
     "A small player for zsid chip-music tunes.\n"
     "Player, chip engine and its filter model\n"
     "written by the Tarnwell developers."},
    {DIALOG_CENTRED_TEXT, -1, 7, 66, 169, 67,
     "Thanks to everyone who helped: to those who\n"
     "measured the filter curve, puzzled out the\n"
     "envelope's quirks and answered our questions\n"
     "at any hour."},
    {DIALOG_CENTRED_TEXT, -1, 7, 141, 169, 45,
     "And thanks to the testers, who heard the same\n"
     "tunes a hundred times and still found\n"
     "one more glitch."},
};

} // namespace

// The last number must equal the length of about_controls, since the record carries only a pointer
// to the array.
const DialogResource about_box_resource = {
    "About Tarnwell", 0, 0, 183, 226, about_controls, 4,
};

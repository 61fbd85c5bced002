// DIALOG 106, the About box, as data: its caption, its size and its four controls
// in template order. Positions and sizes are in dialog units: a quarter of the
// dialog font's average character width across, an eighth of its height down
// (the template's font is an 8-point one; we measure the toolkit's default font).
#pragma once

#include <cstdint>

constexpr int16_t ABOUT_BUTTON_ID = 1001;

enum DialogControlKind : uint8_t {
    DIALOG_DEFAULT_BUTTON, // a push button that Enter presses
    DIALOG_CENTRED_TEXT,   // a static text, each line centred
};

struct DialogControlResource {
    DialogControlKind kind;
    int16_t id; // -1 for the texts
    int16_t x, y, width, height;
    const char* text;
};

struct DialogResource {
    const char* caption;
    int16_t x, y, width, height;
    const DialogControlResource* controls;
    int control_count;
};

extern const DialogResource about_box_resource;

// MENU 101: the main window's menu bar, as data. A mnemonic letter follows an
// underscore, as the toolkit writes it. No separators, no accelerators.
#pragma once

#include "resources/command_ids.h"

struct MenuItemResource {
    const char* text;
    CommandId command_id;
};

struct MenuPopupResource {
    const char* text;
    const MenuItemResource* items;
    int item_count;
};

// The popups in their order on the bar, each with its items in order.
extern const MenuPopupResource main_menu[];
extern const int main_menu_popup_count;

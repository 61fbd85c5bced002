/*
 * Constant tables of the menu bar, in which each popup points at its items and states their count.
 */
#include "resources/menu.h"

namespace {

const MenuItemResource file_items[] = {
    {"_Open", COMMAND_OPEN},
    {"E_xit", COMMAND_EXIT},
};

const MenuItemResource help_items[] = {
    {"About Tarnwell", COMMAND_ABOUT},
};

} // namespace

const MenuPopupResource main_menu[] = {
    {"_File", file_items, 2},
    {"_Help", help_items, 1},
};

const int main_menu_popup_count = 2;

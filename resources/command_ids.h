// Command ids of the main window: the four buttons and the three menu entries.
// A command carries its id in the low 16 bits of its first parameter.
#pragma once

#include <cstdint>

enum CommandId : uint16_t {
    COMMAND_PLAY = 0x3000,  // Play button
    COMMAND_STOP = 0x3001,  // Stop button
    COMMAND_PAUSE = 0x3002, // Pause button (also resumes)
    COMMAND_LOAD = 0x3003,  // Load button
    COMMAND_OPEN = 40001,   // File, Open
    COMMAND_ABOUT = 40002,  // Help, About Tarnwell
    COMMAND_EXIT = 40003,   // File, Exit
};

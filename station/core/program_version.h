#pragma once

inline constexpr const char *PRG_VERSION = "V3.11.00";
inline constexpr int PRG_VERSION_NUM = 31100;

// Word size of this build, shown in the main window caption.
inline constexpr const char *WORD_SIZE_TEXT = sizeof(void *) == 8 ? " (64 bit)" : " (32 bit)";

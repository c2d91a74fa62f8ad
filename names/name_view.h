#pragma once
// One name of a folder's entry: its bytes and its decoded text, as views.

#include <string_view>

#include "core/name_reading.h"

namespace korvane {

// One name: its bytes exactly as the file system holds them, and decodeFileName of them,
// for display and transliteration, with how they were read.
struct NameView {
    std::string_view raw;
    std::u32string_view text;
    NameReading reading = {};
};

}  // namespace korvane

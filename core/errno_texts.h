#pragma once
// The English texts of the operating system's error numbers, the same in every locale.

#include <string>

namespace korvane {

// What the GNU C library's strerror says of `error` in the C locale; null for a number it
// does not know.
const char* errnoText(int error);

// errnoText, or "Unknown error N" (as strerror says) for a number it does not know.
std::string errnoDescription(int error);

}  // namespace korvane

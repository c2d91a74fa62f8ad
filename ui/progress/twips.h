#pragma once
// Window layouts are given in twips; at 96 logical dots per inch 15 twips are one pixel.

#include <cmath>

namespace korvane {

inline constexpr float kTwipsPerPixel = 15.0f;

// A rectangle in twips, relative to the top left of its window's client area.
struct TwipRect {
    float left;
    float top;
    float width;
    float height;
};

// The nearest whole pixel to a length in twips; lengths below zero (and not-a-number) give 0.
inline int twipsToPixels(float twips) {
    if (!(twips > 0.0f)) {
        return 0;
    }
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

}  // namespace korvane

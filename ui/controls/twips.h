#pragma once
// Window layouts are given in twips (1/1440 inch). At 96 logical dots per inch 15 twips
// make one pixel; Qt's high-DPI scaling takes it from there.

#include <QRect>
#include <QSize>
#include <cmath>

namespace korvane {

struct TwipRect {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr int kTwipsPerPixel = 15;

// Twips to logical pixels, rounded to the nearest pixel.
constexpr int twipsToPixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

// A length in twips that may hold a fraction (a bar 1987.5 twips wide), to the nearest
// whole pixel; lengths below zero (and not-a-number) give 0.
inline int twipsToPixels(float twips) {
    if (!(twips > 0.0f)) {
        return 0;
    }
    return static_cast<int>(std::lround(twips / static_cast<float>(kTwipsPerPixel)));
}

// A control's place and size in logical pixels.
inline QRect toPixels(const TwipRect& r) {
    return {twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width), twipsToPixels(r.height)};
}

inline QSize toPixels(int widthTwips, int heightTwips) {
    return {twipsToPixels(widthTwips), twipsToPixels(heightTwips)};
}

}  // namespace korvane

#pragma once
// The main window's layout in twips, relative to the top left of its client area.

#include "ui/controls/twips.h"

namespace korvane::main_layout {

inline constexpr int kClientWidth = 7935;
inline constexpr int kClientHeight = 5640;

inline constexpr TwipRect Drive1{120, 120, 2895, 315};
inline constexpr TwipRect Dir1{120, 480, 2895, 5040};
inline constexpr TwipRect Label1{3120, 120, 3375, 255};
inline constexpr TwipRect ListTrans{3120, 480, 3375, 5025};
inline constexpr TwipRect ListRus{3120, 480, 3375, 5025};
inline constexpr TwipRect File1{5040, 1080, 1215, 1455};
inline constexpr TwipRect cmdGo{6600, 480, 1215, 495};
inline constexpr TwipRect chkCopy{6600, 1080, 1215, 255};
inline constexpr TwipRect cmdRefresh{6600, 1680, 1215, 375};
inline constexpr TwipRect cmdEdit{6600, 2160, 1215, 375};
inline constexpr TwipRect cmdAll{6600, 2880, 1215, 375};
inline constexpr TwipRect cmdNone{6600, 3360, 1215, 375};
inline constexpr TwipRect cmdAlpha{6600, 4080, 1215, 375};
inline constexpr TwipRect cmdExit{6600, 5040, 1215, 495};
// Added in the free space between Letters... and Exit, as far below the one as above the other.
inline constexpr TwipRect cmdUndo{6600, 4560, 1215, 375};
// Added in the free space under Copy and between Edit and Select all.
inline constexpr TwipRect chkSubfolders{6600, 1365, 1215, 255};
inline constexpr TwipRect chkFolders{6600, 2565, 1215, 255};

// Label1's font: "MS Sans Serif", 8.25 points, bold.
inline constexpr double kLabelPointSize = 8.25;

}  // namespace korvane::main_layout

#pragma once
// The program's window icon, at 16 and 32 pixels.

#include <QIcon>

namespace korvane {

QIcon appIcon();

}  // namespace korvane

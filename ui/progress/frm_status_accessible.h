#pragma once
// The progress window as a screen reader sees it: named by its title line, with the bar's
// track exposed as a progress bar whose value is the run's percentage.

namespace korvane {

// Installs the accessibility of the progress window's bar, once for the program.
void installFrmStatusAccessible();

}  // namespace korvane

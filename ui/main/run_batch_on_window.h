#pragma once
// Go! on the real windows: the batch run over the main window's lists, the progress window,
// the folder's file operations and the Abort / Retry / Ignore box.

namespace korvane {

class frmMain;

// Runs the batch over `window`'s folder and lists. Renames and copies go through one handle
// on the folder, opened at the first of them (a folder that cannot be opened is asked about
// like any failure). A failure that the run does not ask about (before the walk, or in the
// end actions after Abort) closes the progress, shows the main window again and leaves as
// an exception, for the Click handler to report.
void RunBatchOnWindow(frmMain& window);

}  // namespace korvane

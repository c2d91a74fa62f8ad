#pragma once
// Go! with "Sub-folders": one run over the tree the lists show. Each folder's rows are one run
// in that folder with its own journal, as Go! makes in one folder; the folders run deepest
// first (every folder after the folders below it), and in each its files before its
// sub-folders' names, so that a folder is renamed after everything inside it. A record beside
// the top folder's journal lists the folders as they run (batch/tree_record.h), for one Undo of
// the whole tree. Folder rows are skipped in Copy mode: a folder is never copied.

namespace korvane {

class frmMain;

// Runs the batch over `window`'s tree (frmMain::Tree(), which must be shown). Fails as
// RunBatchOnWindow does.
void RunTreeOnWindow(frmMain& window);

}  // namespace korvane

#pragma once
// The batch run behind Go!: renames or copies every checked row's file to its proposed name,
// asking Abort / Retry / Ignore on every failure. Plain C++ over plain functions, so that it
// runs the same over the real windows and over test fakes.

#include <cstdint>
#include <functional>
#include <string>

#include "core/failure.h"
#include "core/step_answer.h"

namespace korvane {

using BatchAnswer = StepAnswer;
enum class BatchMode { Rename, Copy };

// What the run needs of the main window, the progress window and the file system.
// Every function may throw Failure; the run catches it once the progress window is shown.
struct BatchOperations {
    // The folder of the run, read once before anything else: the path of File1. The file
    // operations below work on names inside it.
    std::function<std::string()> folderPath;
    std::function<void()> hideMain;
    std::function<void()> showMain;
    std::function<void()> refreshFiles;  // File1 re-reads its folder
    std::function<void()> rebuildLists;  // RebuildLists

    std::function<int()> checkedCount;                          // checked rows of ListTrans
    std::function<std::int16_t()> rowCount;                     // rows of ListTrans
    std::function<bool(std::int16_t row)> isChecked;            // check mark of a row of ListTrans
    std::function<std::string(std::int16_t row)> originalName;  // ListRus: raw bytes; "" for no row
    std::function<std::string(std::int16_t row)> proposedName;  // ListTrans: UTF-8; "" for no row
    std::function<int()> copyValue;                             // chkCopy: 1 checked, 0 clear

    std::function<void()> showProgress;   // create frmStatus and show it, owned by the main window
    std::function<void()> closeProgress;  // close and discard frmStatus
    std::function<void(double)> writeProgress;
    std::function<void(const std::string& utf8)> writeTitle;

    // A row's file in the run's folder: its original name (raw bytes) to its proposed
    // name (UTF-8), both plain names.
    std::function<void(const std::string& original, const std::string& proposed)> renameFile;
    std::function<void(const std::string& original, const std::string& proposed)> copyFile;
    // Optional: told that the file of `row` was renamed or copied, right after the file
    // operation succeeded and before the row is counted. A Failure it throws is asked
    // about as a failure of the row's file step; Retry then calls only rowDone again (the
    // file is not touched twice) and Ignore goes on with the next row.
    std::function<void(std::int16_t row, BatchMode mode)> rowDone;

    // Optional: whether the user asked the run to stop, looked at after each row. The run
    // then ends as an Abort does: the rows after the one in hand are left alone.
    std::function<bool()> stopRequested;

    // The modal question (critical icon; Abort, Retry, Ignore; Abort the default).
    std::function<BatchAnswer(const std::string& utf8Message)> ask;
};

// The body of Go!. Reads the folder, hides the main window and shows the progress window
// (failures there are not caught), then walks every row; ends with the progress window
// closed, the main window shown, the file list re-read and the lists rebuilt.
// A Failure of a step asks the user; any other exception leaves the run. A request to stop
// ends the run after the row in hand, with the end actions of an Abort.
void RunBatch(const BatchOperations& ops);

// `path` with "/" appended unless it already ends in one: the folder as it prefixes a name.
std::string batchFolder(const std::string& path);

// The question for a failure: six lines joined by CR LF ("Error <n>: <description>", "",
// "Rename" or, when copying, "Copy", the original name, "to", the proposed name).
// `originalRaw` is shown as its display text; `proposed` is UTF-8.
std::string batchErrorMessage(const Failure& failure, const std::string& originalRaw,
                              const std::string& proposed, bool copying = false);

}  // namespace korvane

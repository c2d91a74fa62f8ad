#pragma once
// The marks an undo leaves in the journal it takes back.

#include <string>
#include <string_view>

#include "journal/journal_records.h"

namespace korvane {

// Appends "U <n>" records to the journal of `folder` as an undo takes steps back.
class UndoMarks {
public:
    // Opens the journal read by readRunJournal, dropping a cut-off last line first. Throws Failure:
    // journalUnusableFailure when it changed since it was read (a later run replaced it).
    UndoMarks(const std::string& folder, const RunJournalContents& contents);
    ~UndoMarks();
    UndoMarks(const UndoMarks&) = delete;
    UndoMarks& operator=(const UndoMarks&) = delete;

    void markUndone(int step);
    // A trace record for `step` ("UL", "UR"), or its M record, synced before the trace is made.
    void markTrace(std::string_view kind, int step);
    void markMovedAside(int step, const std::string& aside);
    // The run is taken back as far as it can be: the journal goes.
    void remove();

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace korvane

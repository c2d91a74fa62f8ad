#pragma once
// A failure's text in the language loaded: the one place the window and korvane-cli take it
// from. The core gives every failure in English (the C library's texts for the system's error
// numbers, fixed texts for the program's own); here they are translated.

#include <QString>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/letter_table.h"

namespace korvane {

// The failure's description in the language loaded. A text made of a fixed beginning and a
// cause ("The journal of this run cannot be written: No space left on device") is translated
// part by part; a text not known is given as it is.
QString failureText(const Failure& failure);

// The same for a text the core made in English (a cause, a reason).
QString coreText(const std::string& english);

// The message that Undo left files as they were, one a line: each file's name as shown and
// why (as the core said it, in English).
struct NotChangedBackLine {
    std::string name;
    std::string why;
};
QString notChangedBackText(const std::vector<NotChangedBackLine>& files);

// The message for a failure to read or write the letter table at `path`, in the language
// loaded: the failure, then what follows from it (the program ends, or the table is kept).
QString tableFileFailureText(const Failure& failure, const std::string& path, TableFileStep step);

}  // namespace korvane

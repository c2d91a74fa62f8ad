#pragma once
// The one failure type of the program: a 32-bit number and a description.

#include <cstdint>
#include <exception>
#include <string>

namespace korvane {

class Failure : public std::exception {
public:
    Failure(std::int32_t number, std::string description);

    std::int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // An operating-system failure: errno and strerror's text for it.
    static Failure fromErrno(int error);

private:
    std::int32_t number_;
    std::string description_;
};

// The program's own failures, with fixed numbers and texts.
Failure overflowFailure();          // a 16-bit count left its range
Failure indexOutOfRangeFailure();   // a table or list index outside its bounds
Failure pastEndOfFileFailure();     // a read asked for more than the file holds
Failure noCodePageCharFailure();    // a character with no Windows-1251 code cannot be written
Failure badFileNameFailure();       // a name that is empty, ".", "..", or holds "/" or NUL
Failure notRegularFileFailure();    // a copy's source or the table file is a folder, pipe, socket
                                    // or device
Failure fieldTooLongFailure();      // a field of the table file is longer than any Latin text needs
// The journal of the last run in a folder is damaged, cut short, foreign or not the user's;
// `why` says which ("line 7 is damaged").
Failure journalUnusableFailure(const std::string& why);
// The journal of the run under way cannot be written or synced: the errno and its text.
Failure journalWriteFailure(int error);
// Another run or undo of Korvane holds the folder's journal lock, and did not let it go in time.
Failure folderBusyFailure();
// The empty file that reserved `name` for a rename was written to or replaced by another program
// before the rename: the rename was not made, and both files are kept.
Failure reservationTakenFailure(const std::string& name);
// The same with the program's own reason: "the folder "/x" belongs to another user".
Failure journalWriteFailure(int error, const std::string& why);
Failure divisionByZeroFailure();    // a fraction of a list with no rows
// The folder of a run is no longer the folder its names were read from (it was moved away
// and another folder or a link put under its path).
Failure folderReplacedFailure();
// The new name would begin with "." where the old one does not, and so hide the file: a run
// that asks no one (korvane-cli) leaves it as it is.
Failure hidingNameFailure();

// The failure that the exception being handled stands for: the Failure itself, or number 0
// with the exception's text for any other. Call it only inside a catch block.
Failure currentFailure();

}  // namespace korvane

#include "core/failure.h"

#include <cstring>
#include <utility>

#include "core/errno_texts.h"
#include "core/field_reader.h"

namespace korvane {

Failure::Failure(std::int32_t number, std::string description)
    : number_(number), description_(std::move(description)) {}

Failure Failure::fromErrno(int error) {
    return Failure(error, errnoDescription(error));
}

Failure overflowFailure() {
    return Failure(6, "Overflow");
}
Failure indexOutOfRangeFailure() {
    return Failure(9, "Subscript out of range");
}
Failure pastEndOfFileFailure() {
    return Failure(62, "Input past end of file");
}
Failure noCodePageCharFailure() {
    return Failure(1001, "A character has no Windows-1251 code and cannot be written");
}
Failure badFileNameFailure() {
    return Failure(1002, "Not a plain file name: it is empty, \".\" or \"..\", or holds \"/\"");
}
Failure notRegularFileFailure() {
    return Failure(1003, "Not a regular file (a folder, pipe, socket or device)");
}
Failure fieldTooLongFailure() {
    return Failure(1004, "A field is longer than " + std::to_string(kMaxFieldBytes) +
                             " bytes: this is not a table of letters");
}

Failure journalUnusableFailure(const std::string& why) {
    return Failure(1005, "The journal of the last run in this folder cannot be used: " + why);
}

Failure journalWriteFailure(int error) {
    return Failure(error,
                   std::string("The journal of this run cannot be written: ") + errnoDescription(error));
}

Failure folderBusyFailure() {
    return Failure(1007, "Another Korvane run is working in this folder");
}

Failure reservationTakenFailure(const std::string& name) {
    return Failure(1008, "Another program is writing to \"" + name + "\"");
}

Failure journalWriteFailure(int error, const std::string& why) {
    return Failure(error, "The journal of this run cannot be written: " + why);
}

Failure divisionByZeroFailure() {
    return Failure(11, "Division by zero");
}

Failure folderReplacedFailure() {
    return Failure(1006, "The folder was replaced since its files were listed: read it again");
}

Failure hidingNameFailure() {
    return Failure(1009, "The new name begins with \".\": the file would be hidden, so it is left as it is");
}

Failure currentFailure() {
    try {
        throw;
    } catch (const Failure& failure) {
        return failure;
    } catch (const std::exception& error) {
        return Failure(0, error.what());
    } catch (...) {
        return Failure(0, "Unknown failure");
    }
}

}  // namespace korvane

/*
 * Tests a proposed name for one fault after another and returns the first found.
 */
#include "batch/unfit_names.h"

namespace korvane {

UnfitName unfitName(std::string_view proposedUtf8, std::string_view originalRaw, const NameLimit& limit) {
    if (proposedUtf8.empty() || proposedUtf8 == "." || proposedUtf8 == "..") {
        return UnfitName::notAName;
    }
    if (proposedUtf8.find('/') != std::string_view::npos) {
        return UnfitName::holdsSlash;
    }
    if (proposedUtf8.find('\0') != std::string_view::npos) {
        return UnfitName::holdsNul;
    }
    if (nameLength(proposedUtf8, limit) > limit.most) {
        return UnfitName::tooLong;
    }
    // `hides` therefore means that nothing else is wrong: ".txt" gives it for "a.txt", but none
    // for ".a".
    if (hidesFile(proposedUtf8, originalRaw)) {
        return UnfitName::hides;
    }
    return UnfitName::none;
}

}  // namespace korvane

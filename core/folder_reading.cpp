#include "core/folder_reading.h"

#include <vector>

#include "core/russian_likeness.h"

namespace korvane {
namespace {

// How much less likely per character than its own reading the folder's reading of a name
// may be: within this it is not plainly worse.
constexpr double kPlainlyWorse = 24.0;
// For a name read surely on its own: how much less likely its letter pairs may be in the
// folder's reading (a reading within this is a rival the name alone could not rule out).
constexpr double kRival = 6.0;

std::size_t indexOf(NameReading reading) {
    return static_cast<std::size_t>(reading.writtenIn) * 8 + static_cast<std::size_t>(reading.garbledThrough);
}

// The code pages that read most bytes as the one a name was garbled through does, itself
// first.
std::vector<Encoding> alikeTo(Encoding through) {
    switch (through) {
        case Encoding::Latin1:
            return {Encoding::Latin1, Encoding::Windows1252};
        case Encoding::Windows1252:
            return {Encoding::Windows1252, Encoding::Latin1};
        case Encoding::Cp437:
            return {Encoding::Cp437, Encoding::Cp850, Encoding::Cp866};
        case Encoding::Cp850:
            return {Encoding::Cp850, Encoding::Cp437, Encoding::Cp866};
        case Encoding::Cp866:
            return {Encoding::Cp866, Encoding::Cp437, Encoding::Cp850};
        default:
            return {through};
    }
}

}  // namespace

void FolderEvidence::add(NameReading reading, ReadingCertainty certainty) {
    if (certainty != ReadingCertainty::sure) {
        return;
    }
    ++sure_[indexOf(reading)];
    ++allSure_;
}

std::optional<NameReading> FolderEvidence::prevailing() const {
    std::optional<NameReading> best;
    int bestVotes = 0;
    for (std::size_t i = 0; i < sure_.size(); ++i) {
        if (sure_[i] == 0) {
            continue;
        }
        const NameReading reading{static_cast<Encoding>(i / kEncodings),
                                  static_cast<Encoding>(i % kEncodings)};
        int votes = 0;
        for (const Encoding through : alikeTo(reading.garbledThrough)) {
            votes += sure_[indexOf({reading.writtenIn, through})];
        }
        // Of readings alike, the one most names were read through; ties to the first.
        if (votes > bestVotes || (votes == bestVotes && best && sure_[i] > sure_[indexOf(*best)])) {
            best = reading;
            bestVotes = votes;
        }
    }
    if (!best || bestVotes < 2 || 3 * bestVotes < 2 * allSure_) {
        return std::nullopt;
    }
    return best;
}

std::optional<NameReading> appendAsFolderReads(std::u32string& out, std::string_view rawName,
                                               std::u32string_view ownText, NameReading own,
                                               ReadingCertainty certainty, NameReading prevailing) {
    if (own == prevailing || certainty == ReadingCertainty::nothing) {
        return std::nullopt;
    }
    const std::size_t start = out.size();
    std::optional<NameReading> read;
    for (const Encoding through : alikeTo(prevailing.garbledThrough)) {
        if (appendReadAs(out, rawName, {prevailing.writtenIn, through})) {
            read = NameReading{prevailing.writtenIn, through};
            break;
        }
    }
    if (!read || *read == own) {
        out.resize(start);
        return std::nullopt;
    }
    const std::u32string_view text = std::u32string_view(out).substr(start);
    const RussianLikeness asFolder = russianLikeness(text);
    const bool russian = asFolder.russianLetters > 0 && asFolder.foreign == 0 && asFolder.mixedWords == 0;
    const RussianLikeness asItself = russianLikeness(ownText);
    // A name valid UTF-8 as it stands keeps it unless the folder's reading is nearly as
    // likely, and in no odd case that it does not have itself; a name that must be read in
    // some code page takes the folder's unless it is far less likely.
    const bool asItStands = own.plainUtf8();
    const double tolerance = asItStands ? kRival : kPlainlyWorse;
    const bool worse =
        (asItStands && asFolder.oddCaseWords > asItself.oddCaseWords) ||
        (certainty == ReadingCertainty::sure
             ? asFolder.value(RussianLikeness::noCase) < asItself.value(RussianLikeness::noCase) - kRival
             : asFolder.value(RussianLikeness::weakCase) <
                   asItself.value(RussianLikeness::weakCase) - tolerance);
    if (!russian || text == ownText || worse) {
        out.resize(start);
        return std::nullopt;
    }
    return read;
}

std::vector<FolderName> readFolderNames(const std::vector<std::string>& rawNames) {
    std::vector<FolderName> names(rawNames.size());
    FolderEvidence evidence;
    for (std::size_t i = 0; i < rawNames.size(); ++i) {
        names[i].reading = appendDecodedFileName(names[i].text, rawNames[i], &names[i].certainty);
        evidence.add(names[i].reading, names[i].certainty);
    }
    const std::optional<NameReading> prevailing = evidence.prevailing();
    if (!prevailing) {
        return names;
    }
    for (std::size_t i = 0; i < rawNames.size(); ++i) {
        std::u32string text;
        if (const auto reading = appendAsFolderReads(text, rawNames[i], names[i].text, names[i].reading,
                                                     names[i].certainty, *prevailing)) {
            names[i].text = std::move(text);
            names[i].reading = *reading;
        }
    }
    return names;
}

}  // namespace korvane

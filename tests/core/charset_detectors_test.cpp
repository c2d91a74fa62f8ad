// The reading of file names against the charset detectors packaged for the job, ICU's
// ucsdet and uchardet, on the table of Russian names written every way, and on everyday
// names that must stay as they are. Each detector is used as a reading built on it would
// use it:
// - bytes that are not UTF-8: its likeliest answer among Windows-1251, KOI8-R and CP866,
//   Windows-1251 when it names none of them;
// - valid UTF-8 outside ASCII: the text is taken back to bytes through each code page a
//   name may have been garbled through, and the detector is asked what those bytes are;
//   where it names UTF-8 or a legacy code page other than the one they were taken back
//   through, that is a repair, and the one it is most sure of wins (uchardet says nothing
//   of how sure it is: its first repair wins). No repair: the name as it stands.
// Ours reads each writing's names as one folder, as the program reads a folder of an old
// archive. The reading keeps its own score only while, for every writing, it reads at least as many
// names right as either detector, and it repairs no everyday name.
//
// Prints the table of names read right per writing: ours, ucsdet's, uchardet's.

#include <gtest/gtest.h>
#include <strings.h>
#include <uchardet.h>
#include <unicode/ucsdet.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/folder_reading.h"
#include "core/name_reading.h"
#include "core/text.h"
#include "tests/core/russian_names.h"

namespace korvane {
namespace {

using testing::Writing;

constexpr Encoding kGarbling[] = {Encoding::Windows1251, Encoding::Cp866,  Encoding::Koi8R,
                                  Encoding::Windows1252, Encoding::Latin1, Encoding::Cp437,
                                  Encoding::Cp850};

std::optional<Encoding> encodingNamed(const char* name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    if (strcasecmp(name, "UTF-8") == 0) {
        return Encoding::Utf8;
    }
    if (strcasecmp(name, "windows-1251") == 0) {
        return Encoding::Windows1251;
    }
    if (strcasecmp(name, "KOI8-R") == 0) {
        return Encoding::Koi8R;
    }
    if (strcasecmp(name, "IBM866") == 0 || strcasecmp(name, "CP866") == 0) {
        return Encoding::Cp866;
    }
    return std::nullopt;
}

// A detector's answer: one of UTF-8 and the three legacy code pages, and how sure it is.
struct Answer {
    Encoding encoding;
    int confidence;
};
using Detector = std::function<std::optional<Answer>(const std::string& bytes, bool legacyOnly)>;

// ucsdet's likeliest of them, if it names one (it has no recogniser for CP866).
std::optional<Answer> byUcsdet(const std::string& bytes, bool legacyOnly) {
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    ucsdet_setText(detector, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    int32_t found = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector, &found, &status);
    std::optional<Answer> answer;
    for (int32_t i = 0; U_SUCCESS(status) && i < found; ++i) {  // best first
        const auto encoding = encodingNamed(ucsdet_getName(matches[i], &status));
        if (encoding && !(legacyOnly && *encoding == Encoding::Utf8)) {
            answer = Answer{*encoding, ucsdet_getConfidence(matches[i], &status)};
            break;
        }
    }
    ucsdet_close(detector);
    return answer;
}

// uchardet's one answer, if it is one of them.
std::optional<Answer> byUchardet(const std::string& bytes, bool legacyOnly) {
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, bytes.data(), bytes.size());
    uchardet_data_end(detector);
    const std::optional<Encoding> encoding = encodingNamed(uchardet_get_charset(detector));
    uchardet_delete(detector);
    if (!encoding || (legacyOnly && *encoding == Encoding::Utf8)) {
        return std::nullopt;
    }
    return Answer{*encoding, 0};
}

std::u32string readIn(const std::string& bytes, Encoding encoding) {
    if (encoding == Encoding::Utf8) {
        return fromUtf8(bytes);
    }
    std::u32string text;
    codePage(encoding).appendText(text, bytes);
    return text;
}

// A file name read the way a reading built on `detect` would read it.
std::u32string readBy(const Detector& detect, const std::string& raw) {
    if (!isValidUtf8(raw)) {
        const std::optional<Answer> answer = detect(raw, true);
        return readIn(raw, answer ? answer->encoding : Encoding::Windows1251);
    }
    const std::u32string asItStands = fromUtf8(raw);
    std::optional<Answer> best;
    std::u32string repair;
    for (const Encoding through : kGarbling) {
        const std::optional<std::string> bytes = codePage(through).toBytes(asItStands);
        if (!bytes || *bytes == raw) {
            continue;  // not to be taken back through it, or plain ASCII
        }
        const std::optional<Answer> answer = detect(*bytes, false);
        if (!answer || answer->encoding == through ||
            (answer->encoding == Encoding::Utf8 && !isValidUtf8(*bytes))) {
            continue;
        }
        if (!best || answer->confidence > best->confidence) {
            best = answer;
            repair = readIn(*bytes, answer->encoding);
        }
    }
    return best ? repair : asItStands;
}

struct Tally {
    int ours = 0;
    int ucsdet = 0;
    int uchardet = 0;
    int all = 0;
};

TEST(CharsetDetectors, readNoNameBetterThanTheReading) {
    const Detector ucsdet = byUcsdet;
    const Detector uchardet = byUchardet;
    std::vector<std::pair<std::string, Tally>> table;  // in the order of everyWriting()
    Tally legacy;
    Tally garbled;
    for (const Writing& writing : testing::everyWriting()) {
        Tally tally;
        std::vector<std::string> folder;  // the names of the writing, read as one folder
        std::vector<std::u32string> names;
        for (const std::u32string& name : testing::russianFileNames()) {
            const std::optional<std::string> raw = testing::write(name, writing);
            if (!raw) {
                continue;  // the code page cannot hold the name
            }
            folder.push_back(*raw);
            names.push_back(name);
            tally.all++;
            tally.ucsdet += readBy(ucsdet, *raw) == name ? 1 : 0;
            tally.uchardet += readBy(uchardet, *raw) == name ? 1 : 0;
        }
        const std::vector<FolderName> read = readFolderNames(folder);
        for (std::size_t i = 0; i < names.size(); ++i) {
            tally.ours += read[i].text == names[i] ? 1 : 0;
        }
        Tally& sum = writing.through == Encoding::Utf8 ? legacy : garbled;
        sum.all += tally.all;
        sum.ours += tally.ours;
        sum.ucsdet += tally.ucsdet;
        sum.uchardet += tally.uchardet;
        table.emplace_back(testing::describe(writing), tally);
    }
    table.emplace_back("all legacy code pages", legacy);
    table.emplace_back("all garblings", garbled);
    std::printf("%-40s %9s %9s %9s\n", "names read right", "ours", "ucsdet", "uchardet");
    for (const auto& [writing, tally] : table) {
        std::printf("%-40s %4d/%4d %4d/%4d %4d/%4d\n", writing.c_str(), tally.ours, tally.all, tally.ucsdet,
                    tally.all, tally.uchardet, tally.all);
        EXPECT_GE(tally.ours, tally.ucsdet) << writing;
        EXPECT_GE(tally.ours, tally.uchardet) << writing;
    }

    // Names that must stay as they are: the table's names in plain UTF-8, and everyday names.
    std::vector<std::string> asTheyAre;
    for (const std::u32string& name : testing::russianFileNames()) {
        asTheyAre.push_back(toUtf8(name));
    }
    for (const std::string& name : testing::everydayNames()) {
        asTheyAre.push_back(name);
    }
    Tally rereads;
    for (const std::string& name : asTheyAre) {
        const std::u32string text = fromUtf8(name);
        rereads.all++;
        rereads.ours += decodeFileName(name) != text ? 1 : 0;
        rereads.ucsdet += readBy(ucsdet, name) != text ? 1 : 0;
        rereads.uchardet += readBy(uchardet, name) != text ? 1 : 0;
    }
    std::printf("%-40s %4d/%4d %4d/%4d %4d/%4d\n", "plain UTF-8 names re-read", rereads.ours, rereads.all,
                rereads.ucsdet, rereads.all, rereads.uchardet, rereads.all);
    EXPECT_EQ(rereads.ours, 0);
}

}  // namespace
}  // namespace korvane

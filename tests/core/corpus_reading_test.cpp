// The reading of file names on a corpus made from text the reading was never tuned on
// (scripts/make-name-corpus: the Russian message catalogues of Debian packages), in
// tests/core/corpus/. The Russian names are split once into a part to tune on and a part
// only measured; only the measured part is tested here:
// - written every way, in folders of 25 names of one writing (an old archive's folder), at
//   least 97% read right in every writing, and 99% of names of five Russian letters or
//   more; the figures per writing and per length, in folders and each name on its own, are
//   printed;
// - as plain UTF-8, every name is read as it stands;
// - the control names (other languages and scripts, emoji, short names with marks) are
//   never re-read, on their own nor in folders of them;
// - no plain name, Russian or control, looks garbled.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/folder_reading.h"
#include "core/name_reading.h"
#include "core/name_scripts.h"
#include "core/russian_likeness.h"
#include "core/text.h"
#include "tests/core/russian_names.h"

namespace korvane {
namespace {

constexpr std::size_t kFolderSize = 25;

std::vector<std::string> corpus(const std::string& file) {
    std::ifstream in(std::string(KORVANE_CORPUS_DIR) + "/" + file);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            names.push_back(line);
        }
    }
    return names;
}

int russianLetters(const std::u32string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), isRussianLetter));
}

struct Tally {
    int right = 0;
    int all = 0;
    void add(bool isRight) {
        all++;
        right += isRight ? 1 : 0;
    }
    double percent() const { return all == 0 ? 100.0 : 100.0 * right / all; }
};

// The names of `raw` read in folders of kFolderSize, in their order.
std::vector<std::u32string> readInFolders(const std::vector<std::string>& raw) {
    std::vector<std::u32string> texts;
    for (std::size_t start = 0; start < raw.size(); start += kFolderSize) {
        const std::vector<std::string> folder(
            raw.begin() + static_cast<std::ptrdiff_t>(start),
            raw.begin() + static_cast<std::ptrdiff_t>(std::min(raw.size(), start + kFolderSize)));
        for (FolderName& name : readFolderNames(folder)) {
            texts.push_back(std::move(name.text));
        }
    }
    return texts;
}

TEST(CorpusNames, everyWritingReadsBackOnTheMeasuredPart) {
    const std::vector<std::string> measured = corpus("russian-measured.txt");
    ASSERT_GT(measured.size(), 1000u) << "the corpus is missing: " << KORVANE_CORPUS_DIR;
    std::vector<std::u32string> names;
    for (const std::string& name : measured) {
        names.push_back(fromUtf8(name));
    }
    // Plain UTF-8: every name as it stands, in folders and alone.
    const std::vector<std::u32string> plain = readInFolders(measured);
    int rereads = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (plain[i] != names[i] || decodeFileName(measured[i]) != names[i]) {
            ++rereads;
            ADD_FAILURE() << measured[i] << " is re-read as " << toUtf8(plain[i]);
        }
        EXPECT_FALSE(looksGarbled(names[i])) << measured[i];
    }
    std::printf("%-40s %4zu / %4zu as they stand\n", "plain UTF-8", names.size() - rereads, names.size());

    std::printf("%-40s %15s %15s %15s %8s %8s\n", "writing", "in folders", "5+ letters", "1-4 letters",
                "alone", "alone 5+");
    std::map<int, Tally> byLength;
    for (const testing::Writing& writing : testing::everyWriting()) {
        std::vector<std::string> raw;
        std::vector<const std::u32string*> sources;
        for (const std::u32string& name : names) {
            if (const std::optional<std::string> bytes = testing::write(name, writing)) {
                raw.push_back(*bytes);
                sources.push_back(&name);
            }
        }
        const std::vector<std::u32string> read = readInFolders(raw);
        Tally all;
        Tally longNames;
        Tally shortNames;
        Tally alone;
        Tally aloneLong;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const bool right = read[i] == *sources[i];
            const int letters = russianLetters(*sources[i]);
            all.add(right);
            (letters >= 5 ? longNames : shortNames).add(right);
            byLength[std::min(letters, 10)].add(right);
            const bool rightAlone = decodeFileName(raw[i]) == *sources[i];
            alone.add(rightAlone);
            if (letters >= 5) {
                aloneLong.add(rightAlone);
            }
        }
        std::printf("%-40s %4d/%4d %5.1f%% %4d/%4d %5.1f%% %4d/%4d %5.1f%% %7.1f%% %7.1f%%\n",
                    testing::describe(writing).c_str(), all.right, all.all, all.percent(), longNames.right,
                    longNames.all, longNames.percent(), shortNames.right, shortNames.all,
                    shortNames.percent(), alone.percent(), aloneLong.percent());
        EXPECT_GE(all.percent(), 97.0) << testing::describe(writing);
        EXPECT_GE(longNames.percent(), 99.0) << testing::describe(writing);
    }
    for (const auto& [letters, tally] : byLength) {
        std::printf("%2d%s Russian letters: %5d / %5d (%5.1f%%)\n", letters, letters == 10 ? "+" : " ",
                    tally.right, tally.all, tally.percent());
    }
}

TEST(CorpusNames, controlNamesAreNeverReread) {
    const std::vector<std::string> control = corpus("control.txt");
    ASSERT_GE(control.size(), 1500u);
    const std::vector<std::u32string> inFolders = readInFolders(control);
    int rereads = 0;
    for (std::size_t i = 0; i < control.size(); ++i) {
        std::u32string alone;
        const NameReading reading = appendDecodedFileName(alone, control[i]);
        if (!reading.plainUtf8() || alone != fromUtf8(control[i]) || inFolders[i] != alone) {
            ++rereads;
            ADD_FAILURE() << control[i] << " is re-read as " << toUtf8(alone) << " / "
                          << toUtf8(inFolders[i]);
        }
    }
    std::printf("%d of %zu control names re-read\n", rereads, control.size());
}

}  // namespace
}  // namespace korvane

// The clashes a dry run finds and the marks the window draws come from one count of the
// folder's names (NameClashes): a row marked for taking an entry's name fails in the dry run,
// and of the rows proposing one name the first is given it and every later one fails.

#include "batch/planned_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/candidate_list.h"
#include "core/text.h"
#include "names/name_list.h"

namespace korvane {
namespace {

struct Folder {
    const char* name;
    std::vector<std::string> entries;                                // every entry of the folder, raw
    std::vector<std::pair<std::string, std::u32string>> candidates;  // an entry and its proposal
    CaseFolding folding;
    std::vector<bool> taken;  // for each candidate, in the order the run gives the names
};

class PlannedNamesTest : public ::testing::TestWithParam<Folder> {};

TEST_P(PlannedNamesTest, findsTakenWhatTheMarksMark_theFirstOfOneNameFree) {
    const Folder& c = GetParam();
    NameList entries;
    for (const std::string& raw : c.entries) {
        entries.add(raw);
    }
    NameList originals;
    std::vector<std::u32string_view> proposals;
    CandidateList marks;
    for (const auto& [raw, proposed] : c.candidates) {
        originals.add(raw);
        proposals.push_back(proposed);
    }
    for (std::size_t i = 0; i < c.candidates.size(); ++i) {
        marks.append(originals[i], c.candidates[i].second);
    }
    marks.findClashes({&entries}, c.folding);
    PlannedNames planned;
    planned.reset(c.folding, proposals, {&entries});
    for (std::size_t i = 0; i < c.candidates.size(); ++i) {
        const bool taken = planned.taken(proposals[i]);
        EXPECT_EQ(taken, c.taken[i]) << i;
        // What the marks say, the dry run does: an entry's name is taken; a shared proposal
        // is free only to the first that asks for it.
        if (marks.clash(static_cast<int>(i)).withEntry) {
            EXPECT_TRUE(taken) << i;
        } else if (!marks.clash(static_cast<int>(i)).any()) {
            EXPECT_FALSE(taken) << i;
        }
        if (!taken) {
            const NameView original = originals[i];
            planned.give(&original, proposals[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PlannedNamesTest,
    ::testing::Values(
        Folder{"nameOfAnEntry",
               {"Жук.txt", "Zhuk.txt", "Щука.txt"},
               {{"Жук.txt", U"Zhuk.txt"}, {"Щука.txt", U"Shchuka.txt"}},
               {},
               {true, false}},
        Folder{"twoRowsOneName",
               {"Мышь.doc", "Мыш.doc"},
               {{"Мышь.doc", U"Mysh.doc"}, {"Мыш.doc", U"Mysh.doc"}},
               {},
               {false, true}},
        Folder{"caseKeptApart", {"Жук.txt", "ZHUK.TXT"}, {{"Жук.txt", U"Zhuk.txt"}}, {}, {false}},
        Folder{"caseFolded", {"Жук.txt", "ZHUK.TXT"}, {{"Жук.txt", U"Zhuk.txt"}}, {true, false}, {true}},
        Folder{"foldedRowsOneName",
               {"Жук.txt", "ЖУК.TXT"},
               {{"Жук.txt", U"Zhuk.txt"}, {"ЖУК.TXT", U"ZHUK.TXT"}},
               {true, true},
               {false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane

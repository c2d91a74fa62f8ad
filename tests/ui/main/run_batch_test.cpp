// The batch run's walk, its question and where each answer leads, over a fake main window
// that records every visible effect in order.

#include "ui/main/run_batch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Kept as an aggregate so tests can write rows as brace lists; a row written without its third
// value counts as checked.
struct Row {
    std::string original;  // raw bytes, as ListRus holds them
    std::string proposed;
    bool checked = true;
};

// The main window, the progress window and the file system as plain recorded calls.
// Any call whose text was registered with failOn() throws `injected` that many times.
class FakeWindow {
public:
    // The operations read this field, like the rows and the copy value, at the moment they are
    // called, so a test may still change it after `ops()`.
    std::string folder = "/home/u/Фото";
    std::vector<Row> rows;
    int copyValue = 0;
    // Taken from the front, one per question. A test must supply exactly as many as it expects,
    // because a question with nothing left here fails the test.
    std::deque<BatchAnswer> answers;

    // Plain reads such as `checkedCount` or `copyValue` do not appear here, although they can be
    // made to fail.
    std::vector<std::string> effects;    // what the user or the disk would see, in order
    // Filled only after the write has succeeded, so a write that throws shows up in `effects` but
    // not here.
    std::vector<double> bar;             // every value written to Progress
    std::vector<std::string> questions;  // every question in full

    // Its number and text form the start of every question it causes, "Error -7: Injected
    // failure", which the expectations below spell out.
    const Failure injected{-7, "Injected failure"};

    // The text must equal the recorded call exactly, for example "isChecked 1" or "progress
    // 0.333333"; a text that never matches simply never fails. Repeated calls for the same text
    // add up. The folder path, both names and the question itself do not pass through this table,
    // so they cannot be made to fail.
    void failOn(const std::string& call, int times = 1) { failures_[call] += times; }

    BatchOperations ops() {
        BatchOperations o;
        o.folderPath = [this] {
            runFolder_ = batchFolder(folder);  // the file operations work inside it
            return folder;
        };
        o.hideMain = [this] { effect("hideMain"); };
        o.showMain = [this] { effect("showMain"); };
        o.refreshFiles = [this] { effect("refreshFiles"); };
        o.rebuildLists = [this] { effect("rebuildLists"); };
        o.checkedCount = [this] {
            read("checkedCount");
            int n = 0;
            for (const Row& r : rows) {
                n += r.checked ? 1 : 0;
            }
            return n;
        };
        o.rowCount = [this] {
            read("rowCount");
            return static_cast<std::int16_t>(rows.size());
        };
        o.isChecked = [this](std::int16_t i) {
            read("isChecked " + std::to_string(i));
            return has(i) && rows[i].checked;
        };
        o.originalName = [this](std::int16_t i) { return has(i) ? rows[i].original : std::string(); };
        o.proposedName = [this](std::int16_t i) { return has(i) ? rows[i].proposed : std::string(); };
        o.copyValue = [this] {
            read("copyValue");
            return copyValue;
        };
        o.showProgress = [this] { effect("showProgress"); };
        o.closeProgress = [this] { effect("closeProgress"); };
        o.writeProgress = [this](double v) {
            char text[32];
            std::snprintf(text, sizeof text, "progress %g", v);
            effect(text);
            bar.push_back(v);
        };
        o.writeTitle = [this](const std::string& t) { effect("title " + t); };
        o.renameFile = [this](const std::string& from, const std::string& to) {
            effect("rename " + runFolder_ + from + " -> " + runFolder_ + to);
        };
        o.copyFile = [this](const std::string& from, const std::string& to) {
            effect("copy " + runFolder_ + from + " -> " + runFolder_ + to);
        };
        o.ask = [this](const std::string& message) {
            questions.push_back(message);
            effects.push_back("ask " + message.substr(0, message.find('\r')));
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << message;
                return BatchAnswer::Abort;
            }
            const BatchAnswer a = answers.front();
            answers.pop_front();
            return a;
        };
        return o;
    }

    // Ten rows "Файл 0.txt" .. "Файл 9.txt" proposed as "Fayl 0.txt" .., only `checked` checked.
    void tenRows(const std::vector<int>& checked) {
        rows.clear();
        for (int i = 0; i < 10; ++i) {
            rows.push_back(
                {"Файл " + std::to_string(i) + ".txt", "Fayl " + std::to_string(i) + ".txt", false});
        }
        for (int i : checked) {
            rows[i].checked = true;
        }
    }

private:
    bool has(std::int16_t i) const { return i >= 0 && static_cast<std::size_t>(i) < rows.size(); }
    void read(const std::string& call) { maybeFail(call); }
    void effect(const std::string& call) {
        effects.push_back(call);
        maybeFail(call);
    }
    void maybeFail(const std::string& call) {
        auto it = failures_.find(call);
        if (it != failures_.end() && it->second > 0) {
            --it->second;
            throw injected;
        }
    }
    std::map<std::string, int> failures_;
    std::string runFolder_;
};

// The four closing steps in their required order: the progress window goes first, the main window
// returns, and only then is the folder read again and the lists rebuilt from it.
const std::vector<std::string> kEnd = {"closeProgress", "showMain", "refreshFiles", "rebuildLists"};

// Joins partial sequences, so an expectation can put `kEnd` or a parameter's steps after a literal
// list.
std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Both ways of having nothing to do are covered: an empty list and three unchecked rows. The
// windows still change places, but no progress value or title is written.
TEST(RunBatch, noRowChecked_touchesNoFileAndEndsAtOnce) {
    for (std::size_t size : {0u, 3u}) {
        SCOPED_TRACE(size);
        FakeWindow w;
        w.rows.assign(size, Row{"Ёж.txt", "Yozh.txt", false});
        RunBatch(w.ops());
        EXPECT_EQ(w.effects, concat({{"hideMain", "showProgress"}, kEnd}));
    }
}

// Rows 3 and 7 of 10 checked: the bar is written for every row, the title and the file
// operation only for the checked ones, with the rows passed and the count of all rows.
struct WalkCase {
    // Becomes the end of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    int copyValue;
    std::string folder;
    std::string operation;  // "copy " or "rename "
    std::string verb;       // the title's first word
    // Ends in exactly one slash whether or not `folder` does, so joining it with a file name gives
    // the full expected path.
    std::string prefix;     // the folder as it prefixes the names
};

class RunBatchWalk : public ::testing::TestWithParam<WalkCase> {};

// Row 7's title says 7 although only one file has been treated by then, because the number is the
// row's index. The bar is written before the row's work, as index divided by row count, so ten
// rows end at 0.9 and 1.0 is never written.
TEST_P(RunBatchWalk, treatsOnlyCheckedRowsWithTitlesAndTenBarWrites) {
    const WalkCase& c = GetParam();
    FakeWindow w;
    w.folder = c.folder;
    w.copyValue = c.copyValue;
    w.tenRows({3, 7});
    RunBatch(w.ops());

    // Builds the same text the fake records for a file operation, with the folder in front of both
    // names.
    const auto op = [&](int i) {
        return c.operation + c.prefix + "Файл " + std::to_string(i) + ".txt -> " + c.prefix + "Fayl " +
               std::to_string(i) + ".txt";
    };
    EXPECT_EQ(
        w.effects,
        concat({{"hideMain", "showProgress", "progress 0", "progress 0.1", "progress 0.2", "progress 0.3",
                 "title " + c.verb + " 3 files of 10", op(3), "progress 0.4", "progress 0.5", "progress 0.6",
                 "progress 0.7", "title " + c.verb + " 7 files of 10", op(7), "progress 0.8", "progress 0.9"},
                kEnd}));
    // Exact quotients, not just what %g prints.
    EXPECT_THAT(w.bar, ElementsAre(0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9));
}

// Only the value 1 copies: 2 and -1 both rename, so the mode must not be tested as "not zero". The
// two folders that already end in a slash guard the joining of paths; the root folder must give
// "/Файл 3.txt", not two slashes.
INSTANTIATE_TEST_SUITE_P(
    , RunBatchWalk,
    ::testing::Values(WalkCase{"copyMode", 1, "/home/u/Фото", "copy ", "Copy", "/home/u/Фото/"},
                      WalkCase{"renameMode", 0, "/home/u/Фото", "rename ", "Rename", "/home/u/Фото/"},
                      WalkCase{"folderEndingInSlash_getsNoSecond", 0, "/mnt/usb/", "rename ", "Rename",
                               "/mnt/usb/"},
                      WalkCase{"rootFolder", 1, "/", "copy ", "Copy", "/"},
                      WalkCase{"copyValueTwo_renames", 2, "/d", "rename ", "Rename", "/d/"},
                      WalkCase{"copyValueMinusOne_renames", -1, "/d", "rename ", "Rename", "/d/"}),
    [](const auto& info) { return std::string(info.param.name); });

// All ten rows checked, the file operation of row 4 fails once.
class RunBatchFailureAtRowFour : public ::testing::Test {
protected:
    // The copy value stays 0, so these tests rename unless one sets it to 1.
    void SetUp() override {
        w.folder = "/d";
        w.tenRows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    }
    // Serves both as the key for `failOn()` and as the expected entry, so it must match the text
    // built by the fake's `renameFile` character for character.
    std::string rename(int i) const {
        return "rename /d/Файл " + std::to_string(i) + ".txt -> /d/Fayl " + std::to_string(i) + ".txt";
    }
    // Drops the window, bar and title entries but keeps the questions, so a test can see between
    // which two file operations a question was asked.
    std::vector<std::string> fileOperations() const {
        std::vector<std::string> ops;
        for (const std::string& e : w.effects) {
            // `rfind` with position 0 matches only at the start of the text, so a title that
            // mentions "Rename" is not taken for an operation.
            if (e.rfind("rename ", 0) == 0 || e.rfind("copy ", 0) == 0 || e.rfind("ask ", 0) == 0) {
                ops.push_back(e);
            }
        }
        return ops;
    }
    FakeWindow w;
};

TEST_F(RunBatchFailureAtRowFour, ignore_keepsTheNameAndGoesOnCountingTheRow) {
    w.failOn(rename(4));
    w.answers = {BatchAnswer::Ignore};
    RunBatch(w.ops());

    // Row 4 is attempted once and not again, and row 5 follows directly after the question.
    EXPECT_THAT(fileOperations(), ElementsAre(rename(0), rename(1), rename(2), rename(3), rename(4),
                                              "ask Error -7: Injected failure", rename(5), rename(6),
                                              rename(7), rename(8), rename(9)));
    // The failed row still counts as passed: row 5's title says 5.
    EXPECT_NE(std::find(w.effects.begin(), w.effects.end(), "title Rename 5 files of 10"), w.effects.end());
    // The same ten values as in a run without a failure: Ignore neither skips a step of the bar
    // nor repeats one.
    EXPECT_THAT(w.bar, ElementsAre(0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9));
    EXPECT_THAT(w.questions,
                ElementsAre("Error -7: Injected failure\r\n\r\nRename\r\nФайл 4.txt\r\nto\r\nFayl 4.txt"));
}

TEST_F(RunBatchFailureAtRowFour, retryInCopyMode_triesTheSameCopyAgainAndAsksWithCopy) {
    w.copyValue = 1;
    const std::string copy4 = "copy /d/Файл 4.txt -> /d/Fayl 4.txt";
    w.failOn(copy4);  // the cause is gone by the second attempt
    w.answers = {BatchAnswer::Retry};
    RunBatch(w.ops());

    const std::vector<std::string> ops = fileOperations();
    ASSERT_EQ(ops.size(), 12u);
    EXPECT_EQ(ops[4], copy4);
    EXPECT_EQ(ops[5], "ask Error -7: Injected failure");
    EXPECT_EQ(ops[6], copy4);
    EXPECT_EQ(ops[7], "copy /d/Файл 5.txt -> /d/Fayl 5.txt");
    // The question names the copy that failed, not a rename.
    EXPECT_THAT(w.questions,
                ElementsAre("Error -7: Injected failure\r\n\r\nCopy\r\nФайл 4.txt\r\nto\r\nFayl 4.txt"));
    EXPECT_THAT(std::vector<std::string>(w.effects.end() - 4, w.effects.end()), ElementsAreArray(kEnd));
}

TEST_F(RunBatchFailureAtRowFour, abort_leavesLaterRowsUntouchedAndRunsTheEndActions) {
    w.failOn(rename(4));
    w.answers = {BatchAnswer::Abort};
    RunBatch(w.ops());

    EXPECT_THAT(fileOperations(), ElementsAre(rename(0), rename(1), rename(2), rename(3), rename(4),
                                              "ask Error -7: Injected failure"));
    // The question is followed at once by the closing steps: no further bar value or title is
    // written for rows 5 to 9.
    EXPECT_THAT(std::vector<std::string>(w.effects.end() - 5, w.effects.end()),
                ElementsAre("ask Error -7: Injected failure", "closeProgress", "showMain", "refreshFiles",
                            "rebuildLists"));
}

// Stop is looked at after each row: the row in hand is finished, the rest left alone, and
// the run ends with the end actions of an Abort. A stop asked on the last row changes nothing.
TEST_F(RunBatchFailureAtRowFour, stop_endsAfterTheRowInHandAsAbortDoes) {
    for (const int stopAfter : {4, 9}) {
        SCOPED_TRACE(stopAfter);
        w.effects.clear();
        BatchOperations ops = w.ops();
        int looks = 0;
        ops.stopRequested = [&] {
            ++looks;
            // Asked once the row's file is done, before the next row's first step.
            const std::string last = w.effects.back();
            EXPECT_TRUE(last.rfind("rename ", 0) == 0) << last;
            return last == rename(stopAfter);
        };
        RunBatch(ops);

        std::vector<std::string> expected;
        for (int i = 0; i <= stopAfter; ++i) {
            expected.push_back(rename(i));
        }
        EXPECT_EQ(fileOperations(), expected);
        EXPECT_EQ(looks, std::min(stopAfter + 1, 9)) << "not asked after the last row";
        EXPECT_THAT(std::vector<std::string>(w.effects.end() - 4, w.effects.end()), ElementsAreArray(kEnd));
    }
}

// Two closing steps fail once each. Ignore after `refreshFiles` moves on to `rebuildLists`; Retry
// after `rebuildLists` runs that step alone again, without going back to `refreshFiles`.
TEST(RunBatch, failureAfterTheWalk_asksWithEmptyNamesAndRetryRunsTheStepAgain) {
    FakeWindow w;
    w.rows = {{"Ёж.txt", "Yozh.txt", true}};
    w.failOn("refreshFiles");
    w.failOn("rebuildLists");
    w.answers = {BatchAnswer::Ignore, BatchAnswer::Retry};
    RunBatch(w.ops());

    // The row index stands one past the last row: no row, so both names are empty.
    EXPECT_THAT(w.questions, ElementsAre("Error -7: Injected failure\r\n\r\nRename\r\n\r\nto\r\n",
                                         "Error -7: Injected failure\r\n\r\nRename\r\n\r\nto\r\n"));
    // The five last entries show both answers: `refreshFiles` appears once, `rebuildLists` on both
    // sides of its question.
    EXPECT_THAT(std::vector<std::string>(w.effects.end() - 5, w.effects.end()),
                ElementsAre("refreshFiles", "ask Error -7: Injected failure", "rebuildLists",
                            "ask Error -7: Injected failure", "rebuildLists"));
}

// Calls the message builder directly, without a run. The original name is not valid UTF-8 here, so
// it has to be converted before it can stand beside the proposed name, and the number must keep
// its minus sign.
TEST(RunBatch, question_showsNonUtf8OriginalAsItsDisplayTextAndNegativeNumbers) {
    // "Жук.txt" in Windows-1251, as old archives name files.
    EXPECT_EQ(batchErrorMessage(Failure(-2147024891, "Access is denied"), "\xC6\xF3\xEA.txt", "Zhuk.txt"),
              "Error -2147024891: Access is denied\r\n\r\nRename\r\nЖук.txt\r\nto\r\nZhuk.txt");
}

// Ignore after a failed step that is not a file operation goes where the Ignore rules say.
// The list: row 0 checked, row 1 not, row 2 checked; rename mode.
struct IgnoreCase {
    const char* name;
    // A text as `failOn()` takes it. Reads are allowed as well as effects, so the failing step
    // need not itself appear in `walk`.
    std::string failingCall;
    std::vector<std::string> walk;  // the effects after showProgress
};

class RunBatchIgnore : public ::testing::TestWithParam<IgnoreCase> {};

// The shortened form the fake records for a question, not the full message.
const std::string kAsk = "ask Error -7: Injected failure";
const std::string kRename0 = "rename /d/Ёж0 -> /d/Yozh0";
// Row 1 is unchecked, so this entry can appear only when a failed check mark is ignored.
const std::string kRename1 = "rename /d/Ёж1 -> /d/Yozh1";
const std::string kRename2 = "rename /d/Ёж2 -> /d/Yozh2";

// One failure and one answer per case, so the expected sequence shows exactly where the run
// resumes after Ignore.
TEST_P(RunBatchIgnore, goesOnWhereTheIgnoreRuleSays) {
    const IgnoreCase& c = GetParam();
    FakeWindow w;
    w.folder = "/d";
    w.rows = {{"Ёж0", "Yozh0", true}, {"Ёж1", "Yozh1", false}, {"Ёж2", "Yozh2", true}};
    w.failOn(c.failingCall);
    w.answers = {BatchAnswer::Ignore};
    RunBatch(w.ops());
    EXPECT_EQ(w.effects, concat({{"hideMain", "showProgress"}, c.walk}));
    // An answer still in the queue would mean that the failing call was never reached or its text
    // never matched.
    EXPECT_TRUE(w.answers.empty()) << "the failure was never asked about";
}

INSTANTIATE_TEST_SUITE_P(
    , RunBatchIgnore,
    ::testing::Values(
        IgnoreCase{"failedCheckMark_treatsTheRowAsChecked", "isChecked 1",
                   concat({{"progress 0", "title Rename 0 files of 3", kRename0, "progress 0.333333", kAsk,
                            "title Rename 1 files of 3", kRename1, "progress 0.666667",
                            "title Rename 2 files of 3", kRename2},
                           kEnd})},
        IgnoreCase{"failedMode_copiesTheRow", "copyValue",
                   concat({{"progress 0", kAsk, "title Copy 0 files of 3", "copy /d/Ёж0 -> /d/Yozh0",
                            "progress 0.333333", "progress 0.666667", "title Rename 2 files of 3", kRename2},
                           kEnd})},
        IgnoreCase{"failedTitle_stillRenames", "title Rename 0 files of 3",
                   concat({{"progress 0", "title Rename 0 files of 3", kAsk, kRename0, "progress 0.333333",
                            "progress 0.666667", "title Rename 2 files of 3", kRename2},
                           kEnd})},
        IgnoreCase{"failedProgress_stillTreatsTheRow", "progress 0",
                   concat({{"progress 0", kAsk, "title Rename 0 files of 3", kRename0, "progress 0.333333",
                            "progress 0.666667", "title Rename 2 files of 3", kRename2},
                           kEnd})},
        // The first read of the row count is the walk's set-up: the last row stays at its
        // start value 0, so only row 0 is walked.
        IgnoreCase{"failedLoopSetup_walksTheCurrentRowOnly", "rowCount",
                   concat({{kAsk, "progress 0", "title Rename 0 files of 3", kRename0}, kEnd})},
        IgnoreCase{"failedCloseProgress_goesOnWithTheEnd",
                   "closeProgress",
                   {"progress 0", "title Rename 0 files of 3", kRename0, "progress 0.333333",
                    "progress 0.666667", "title Rename 2 files of 3", kRename2, "closeProgress", kAsk,
                    "showMain", "refreshFiles", "rebuildLists"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither row is checked, so a successful count would be 0 and lead straight to the closing steps.
// Ignoring the failed count skips that decision and goes on to the walk, where two rows give the
// bar 0 and 0.5.
TEST(RunBatch, failedCheck_setsTheWalkUpAnyway) {
    FakeWindow w;
    w.folder = "/d";
    w.rows = {{"Ёж0", "Yozh0", false}, {"Ёж1", "Yozh1", false}};
    w.failOn("checkedCount");
    w.answers = {BatchAnswer::Ignore};
    RunBatch(w.ops());
    // Without the Ignore rule the run would end at once; it walks both (unchecked) rows.
    EXPECT_EQ(w.effects, concat({{"hideMain", "showProgress", kAsk, "progress 0", "progress 0.5"}, kEnd}));
}

// Three failures follow one another. The ignored count leads into the set-up, the ignored set-up
// leaves the last row at 0, and so row 0 is walked although it does not exist. The row count can
// be read again by then and is 0, so the fraction would be 0/0, which for doubles is not a number
// and raises nothing by itself. It has to be turned into a failure before the bar is written.
TEST(RunBatch, emptyListAfterFailedSetUp_asksDivisionByZeroInsteadOfWritingNotANumber) {
    FakeWindow w;  // no rows at all
    w.failOn("checkedCount");
    w.failOn("rowCount");
    w.answers = {BatchAnswer::Ignore, BatchAnswer::Ignore, BatchAnswer::Ignore};
    RunBatch(w.ops());
    EXPECT_THAT(w.questions, ElementsAre("Error -7: Injected failure\r\n\r\nRename\r\n\r\nto\r\n",
                                         "Error -7: Injected failure\r\n\r\nRename\r\n\r\nto\r\n",
                                         "Error 11: Division by zero\r\n\r\nRename\r\n\r\nto\r\n"));
    EXPECT_TRUE(w.bar.empty());
}

// Two ways out of a run without a question: a `Failure` thrown before the questions apply, and an
// exception of another type during the walk. Both must reach the caller.
TEST(RunBatch, failuresBeforeTheWalkAndOtherExceptions_leaveTheRunUnasked) {
    FakeWindow w;
    w.rows = {{"Ёж.txt", "Yozh.txt", true}};
    w.failOn("showProgress");
    // `showProgress` comes before the part of the run that asks; a failure in `checkedCount`, the
    // step after it, is already asked about.
    EXPECT_THROW(RunBatch(w.ops()), Failure);
    EXPECT_TRUE(w.questions.empty());

    FakeWindow x;
    x.rows = {{"Ёж.txt", "Yozh.txt", true}};
    BatchOperations ops = x.ops();
    // Replaces one operation and leaves the rest tied to the fake. A `std::logic_error` stands for
    // a programming error, which must not be offered to the user as something to retry or ignore.
    ops.renameFile = [](const std::string&, const std::string&) { throw std::logic_error("bug"); };
    EXPECT_THROW(RunBatch(ops), std::logic_error);
    EXPECT_TRUE(x.questions.empty());
}

// The point where a row's file is done: after its operation succeeded, once per done row,
// and a failure there is retried without touching the file a second time.
TEST(RunBatchRowDone, isToldOfEachDoneRow_andARetryDoesNotRepeatTheFileOperation) {
    FakeWindow w;
    w.folder = "/d";
    w.tenRows({3, 7});
    w.answers = {BatchAnswer::Retry};
    BatchOperations ops = w.ops();
    std::vector<std::string> done;
    int failures = 1;
    ops.rowDone = [&](std::int16_t row, BatchMode mode) {
        if (row == 7 && failures-- > 0) {
            throw Failure(5, "Input/output error");
        }
        done.push_back(std::to_string(row) + (mode == BatchMode::Copy ? " copy" : " rename"));
    };
    RunBatch(ops);
    EXPECT_EQ(done, (std::vector<std::string>{"3 rename", "7 rename"}));
    EXPECT_EQ(std::count(w.effects.begin(), w.effects.end(), "rename /d/Файл 7.txt -> /d/Fayl 7.txt"), 1);
    ASSERT_EQ(w.questions.size(), 1u);
    EXPECT_EQ(w.questions[0].substr(0, w.questions[0].find('\r')), "Error 5: Input/output error");
}

}  // namespace
}  // namespace korvane

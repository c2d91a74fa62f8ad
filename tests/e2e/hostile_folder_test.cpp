// Folders that fight back, through the real main window, the real batch run behind Go! and
// the real file operations: odd but legal names, names that are not UTF-8, links, pipes,
// files that cannot be renamed or that vanish, clashing proposals and proposals edited to
// leave the folder. Every case ends by comparing the whole test folder with a snapshot
// taken before Go!, changed only by the renames and copies that the case expects, so a
// case cannot pass while a file was lost, replaced, altered or put somewhere else.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/immutable.h"
#include "ui/progress/frm_status.h"

namespace korvane::testing {
namespace {

struct Row {
    std::string original;  // as the list shows it (UTF-8)
    std::string proposed;  // as the list proposes it
};

struct Question {
    std::function<Failure()> failure;  // built when asked, in the locale the program runs in
    std::string original;
    std::string proposed;
};

struct Change {
    enum Kind { Rename, Copy } kind;
    std::string from;  // raw names inside the work folder
    std::string to;
};

struct FolderCase {
    const char* label = "";
    // Makes the work folder's entries; returns why the environment cannot, or "".
    std::function<std::string(const std::string& work)> setup{};
    bool copyMode = false;
    std::vector<Row> rows{};                     // every candidate, with its proposal before any edit
    std::map<std::string, std::string> edits{};  // original (as shown) -> text typed in Edit
    std::function<void(const std::string& work)> beforeGo{};  // another program at work
    std::vector<Question> questions{};                        // in order; each answered Ignore
    std::vector<Change> changes{};
    std::function<void(const std::string& work)> cleanup{};
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.label;
}

void write(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << printableName(path) << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Writes one small file per name, its content naming it, so a swap shows.
std::function<std::string(const std::string&)> files(std::vector<std::string> names) {
    return [names = std::move(names)](const std::string& work) {
        for (const auto& name : names) {
            write(work + "/" += name, "content of " + name);
        }
        return std::string();
    };
}

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// The longest name a Linux file system takes: 127 two-byte letters and one byte, 255 bytes.
// Each щ becomes four letters, so the proposal is 509 bytes.
const std::string kLongest = repeat("щ", 127) + "x";
const std::string kLongestProposed = repeat("shch", 127) + "x";

Failure errnoFailure(int error) {
    return Failure::fromErrno(error);
}

std::vector<FolderCase> folderCases() {
    using C = Change;
    const auto eNameTooLong = [] { return errnoFailure(ENAMETOOLONG); };
    const auto eNoEntry = [] { return errnoFailure(ENOENT); };
    const auto eExists = [] { return errnoFailure(EEXIST); };
    const auto ePermission = [] { return errnoFailure(EPERM); };
    return {
        {.label = "oddButLegalNames_areRenamedAsProposed",
         .setup = files({"жук\nжук.txt", "-жук.txt", ".жук", "  жук  ", "plain"}),
         .rows = {{"жук\nжук.txt", "zhuk\nzhuk.txt"},
                  {"-жук.txt", "-zhuk.txt"},
                  {".жук", ".zhuk"},
                  {"  жук  ", "  zhuk  "}},
         .changes = {{C::Rename, "жук\nжук.txt", "zhuk\nzhuk.txt"},
                     {C::Rename, "-жук.txt", "-zhuk.txt"},
                     {C::Rename, ".жук", ".zhuk"},
                     {C::Rename, "  жук  ", "  zhuk  "}}},
        {.label = "oddButLegalNames_areCopiedAsProposed",
         .setup = files({"жук\nжук.txt", "-жук.txt", ".жук", "  жук  "}),
         .copyMode = true,
         .rows = {{"жук\nжук.txt", "zhuk\nzhuk.txt"},
                  {"-жук.txt", "-zhuk.txt"},
                  {".жук", ".zhuk"},
                  {"  жук  ", "  zhuk  "}},
         .changes = {{C::Copy, "жук\nжук.txt", "zhuk\nzhuk.txt"},
                     {C::Copy, "-жук.txt", "-zhuk.txt"},
                     {C::Copy, ".жук", ".zhuk"},
                     {C::Copy, "  жук  ", "  zhuk  "}}},
        {.label = "longestName_whoseProposalIsTooLong_keepsItsName",
         .setup = files({kLongest, "я"}),
         .rows = {{kLongest, kLongestProposed}, {"я", "ya"}},
         .questions = {{eNameTooLong, kLongest, kLongestProposed}},
         .changes = {{C::Rename, "я", "ya"}}},
        // Windows-1251 "Мышь.doc"; KOI8-R "ЖУК.txt" (in Windows-1251 it would read "цхл.txt");
        // "жу" and half a "ж", and an overlong "/" (C0 AF), which must not become a "/":
        // neither is Russian in any code page, so both are read as Windows-1251.
        {.label = "namesThatAreNotUtf8_areShownAsTheirCodePage_andRenamedFromTheirBytes",
         .setup = files({"\xCC\xFB\xF8\xFC.doc", "\xF6\xF5\xEB.txt", "\xD0\xB6\xD1\x83\xD0", "x\xC0\xAFy"}),
         .rows = {{"Мышь.doc", "Mysh.doc"}, {"ЖУК.txt", "ZHUK.txt"}, {"Р¶СѓР", "R¶SѓR"}, {"xАЇy", "xAЇy"}},
         .changes = {{C::Rename, "\xCC\xFB\xF8\xFC.doc", "Mysh.doc"},
                     {C::Rename, "\xF6\xF5\xEB.txt", "ZHUK.txt"},
                     {C::Rename, "\xD0\xB6\xD1\x83\xD0", "R¶SѓR"},
                     {C::Rename, "x\xC0\xAFy", "xAЇy"}}},
        {.label = "linkToAFile_renamed_renamesTheLinkNotItsTarget",
         .setup =
             [](const std::string& work) {
                 write(work + "/target.txt", "the target");
                 EXPECT_EQ(::symlink("target.txt", (work + "/ссылка").c_str()), 0);
                 return std::string();
             },
         .rows = {{"ссылка", "ssylka"}},
         .changes = {{C::Rename, "ссылка", "ssylka"}}},
        {.label = "linkToAFile_copied_makesALinkWithTheSameTarget",
         .setup =
             [](const std::string& work) {
                 write(work + "/target.txt", "the target", 0640);
                 EXPECT_EQ(::symlink("target.txt", (work + "/ссылка").c_str()), 0);
                 return std::string();
             },
         .copyMode = true,
         .rows = {{"ссылка", "ssylka"}},
         .changes = {{C::Copy, "ссылка", "ssylka"}}},
        // Listed as a plain file; by Go! another user has made it a link to a file the run's
        // user may read and she may not. The copy is a link, never the target's bytes.
        {.label = "fileSwappedForALinkBeforeGo_copied_makesALinkNotACopyOfItsTarget",
         .setup =
             [](const std::string& work) {
                 write(work + "/../secret.txt", "not hers", 0600);
                 write(work + "/секрет.txt", "a plain file");
                 return std::string();
             },
         .copyMode = true,
         .rows = {{"секрет.txt", "sekret.txt"}},
         .beforeGo =
             [](const std::string& work) {
                 ASSERT_EQ(::unlink((work + "/секрет.txt").c_str()), 0);
                 const std::string secret = work.substr(0, work.rfind('/')) + "/secret.txt";
                 ASSERT_EQ(::symlink(secret.c_str(), (work + "/секрет.txt").c_str()), 0);
             },
         .changes = {{C::Copy, "секрет.txt", "sekret.txt"}}},
        {.label = "linkToAFolder_isNeverACandidate_aBrokenLinkIsRenamed",
         .setup =
             [](const std::string& work) {
                 EXPECT_EQ(::mkdir((work + "/folder").c_str(), 0755), 0);
                 write(work + "/folder/внутри", "inside");
                 EXPECT_EQ(::symlink("folder", (work + "/папка").c_str()), 0);
                 EXPECT_EQ(::symlink("nowhere", (work + "/битая").c_str()), 0);
                 return std::string();
             },
         .rows = {{"битая", "bitaya"}},
         .changes = {{C::Rename, "битая", "bitaya"}}},
        {.label = "brokenLink_copied_makesTheSameBrokenLink",
         .setup =
             [](const std::string& work) {
                 EXPECT_EQ(::symlink("nowhere", (work + "/битая").c_str()), 0);
                 return std::string();
             },
         .copyMode = true,
         .rows = {{"битая", "bitaya"}},
         .changes = {{C::Copy, "битая", "bitaya"}}},
        // Opening a pipe to read it would wait for a writer for ever.
        {.label = "namedPipe_copied_isRefusedWithoutWaiting",
         .setup =
             [](const std::string& work) {
                 EXPECT_EQ(::mkfifo((work + "/труба").c_str(), 0644), 0);
                 write(work + "/я", "after the pipe");
                 return std::string();
             },
         .copyMode = true,
         .rows = {{"труба", "truba"}, {"я", "ya"}},
         .questions = {{notRegularFileFailure, "труба", "truba"}},
         .changes = {{C::Copy, "я", "ya"}}},
        {.label = "readOnlyFile_isRenamed",
         .setup =
             [](const std::string& work) {
                 write(work + "/только.txt", "read only", 0444);
                 return std::string();
             },
         .rows = {{"только.txt", "tolko.txt"}},
         .changes = {{C::Rename, "только.txt", "tolko.txt"}}},
        {.label = "readOnlyFile_isCopiedWithItsMode",
         .setup =
             [](const std::string& work) {
                 write(work + "/только.txt", "read only", 0444);
                 return std::string();
             },
         .copyMode = true,
         .rows = {{"только.txt", "tolko.txt"}},
         .changes = {{C::Copy, "только.txt", "tolko.txt"}}},
        // Root may rename any file but an immutable one.
        {.label = "immutableFile_keepsItsName",
         .setup =
             [](const std::string& work) {
                 write(work + "/вечный", "immutable");
                 write(work + "/я", "after it");
                 return setImmutable(work + "/вечный", true)
                            ? std::string()
                            : std::string("cannot make a file immutable here: ") + std::strerror(errno);
             },
         .rows = {{"вечный", "vechnyy"}, {"я", "ya"}},
         .questions = {{ePermission, "вечный", "vechnyy"}},
         .changes = {{C::Rename, "я", "ya"}},
         .cleanup = [](const std::string& work) { setImmutable(work + "/вечный", false); }},
        {.label = "fileRemovedAfterTheListing_isReported_andTheRunGoesOn",
         .setup = files({"а.txt", "б.txt", "в.txt"}),
         .rows = {{"а.txt", "a.txt"}, {"б.txt", "b.txt"}, {"в.txt", "v.txt"}},
         .beforeGo = [](const std::string& work) { ASSERT_EQ(::unlink((work + "/б.txt").c_str()), 0); },
         .questions = {{eNoEntry, "б.txt", "b.txt"}},
         .changes = {{C::Rename, "а.txt", "a.txt"}, {C::Rename, "в.txt", "v.txt"}}},
        // ь has the empty text, so both propose "mysh"; "мыш" sorts first and takes it.
        {.label = "twoFilesWithTheSameProposal_theSecondIsRefused",
         .setup = files({"мышь", "мыш"}),
         .rows = {{"мыш", "mysh"}, {"мышь", "mysh"}},
         .questions = {{eExists, "мышь", "mysh"}},
         .changes = {{C::Rename, "мыш", "mysh"}}},
        // Edit refuses a "/" (the unfit-name marks' test shows it, and a "/" from a table
        // reaching Go!); "." and ".." get through Edit and are refused by the run.
        {.label = "proposalsEditedToNameNoFile_areRefused_spacesOnlyIsRenamed",
         .setup = files({"пять", "три", "четыре"}),
         .rows = {{"пять", "pyat"}, {"три", "tri"}, {"четыре", "chetyre"}},
         .edits = {{"пять", "."}, {"три", ".."}, {"четыре", "   "}},
         .questions = {{badFileNameFailure, "пять", "."}, {badFileNameFailure, "три", ".."}},
         .changes = {{C::Rename, "четыре", "   "}}},
    };
}

QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

bool progressWindowVisible() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmStatus*>(top) != nullptr && top->isVisible()) {
            return true;
        }
    }
    return false;
}

class HostileFolder : public EndToEndTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(HostileFolder, goChangesOnlyWhatItShould) {
    const FolderCase& c = GetParam();
    struct Cleanup {
        const FolderCase& c;
        const std::string& work;
        ~Cleanup() {
            if (c.cleanup) {
                c.cleanup(work);
            }
        }
    } cleanup{c, work()};
    const std::string cannot = c.setup(work());
    if (!cannot.empty()) {
        GTEST_SKIP() << cannot;
    }
    ASSERT_FALSE(HasFailure()) << "the folder could not be set up";

    frmMain& w = startWindow();
    w.show();
    std::map<std::string, std::string> listed;
    for (int row = 0; row < w.ListRus().count(); ++row) {
        listed[w.ListRus().text(row).toStdString()] = w.ListTrans().text(row).toStdString();
    }
    std::map<std::string, std::string> expectedRows;
    for (const Row& row : c.rows) {
        expectedRows[row.original] = row.proposed;
    }
    EXPECT_EQ(listed, expectedRows);
    EXPECT_EQ(w.ListTrans().checkedCount(), static_cast<int>(c.rows.size()));

    for (const auto& [original, typed] : c.edits) {
        editProposal(w, q(original), q(typed));
    }
    w.chkCopy().setValue(c.copyMode ? 1 : 0);
    if (c.beforeGo) {
        c.beforeGo(work());
    }
    FolderSnapshot expected = snapshot();
    for (const Change& change : c.changes) {
        if (change.kind == Change::Rename) {
            expected.renamed("work/" + change.from, "work/" + change.to);
        } else {
            expected.copied("work/" + change.from, "work/" + change.to);
        }
    }
    const std::size_t boxesBefore = dialogs_.shown().size();
    for (std::size_t i = 0; i < c.questions.size(); ++i) {
        dialogs_.answerMessage(MessageAnswer::Ignore);
    }

    pressGo(w);

    EXPECT_TRUE(sameEntries(expected, snapshot()));
    std::vector<std::string> asked;
    for (std::size_t i = boxesBefore; i < dialogs_.shown().size(); ++i) {
        const ShownBox& box = dialogs_.shown()[i];
        EXPECT_EQ(box.buttons, MessageButtons::AbortRetryIgnore);
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        asked.push_back(box.text.toStdString());
    }
    std::vector<std::string> expectedQuestions;
    for (const Question& question : c.questions) {
        expectedQuestions.push_back(
            EndToEndTest::question(question.failure(), q(question.original), q(question.proposed), c.copyMode)
                .toStdString());
    }
    EXPECT_EQ(asked, expectedQuestions);
    EXPECT_TRUE(w.isVisible()) << "the main window is back after the run";
    EXPECT_FALSE(progressWindowVisible());
}

INSTANTIATE_TEST_SUITE_P(Folders, HostileFolder, ::testing::ValuesIn(folderCases()),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
}  // namespace korvane::testing

// The command Letters...: the editor shown modally over the main window, closed in every
// way a user can close it, and the main window's start-up step run once afterwards.

#include "ui/letters/letters_command.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/letter_table.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_mount.h"
#include "tests/ui/letters/letters_fixture.h"
#include "ui/letters/frm_letters.h"

namespace korvane::testing {
namespace {

// Notes whether a letters editor was ever put on screen.
class EditorShowWatcher : public QObject {
public:
    // Installed on the application, the filter sees the events of every object in the GUI thread,
    // so no pointer to an editor is needed.
    EditorShowWatcher() { qApp->installEventFilter(this); }
    ~EditorShowWatcher() override { qApp->removeEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<frmLetters*>(watched) != nullptr) {
            seen_ = true;
        }
        return false;
    }

private:
    bool seen_ = false;
};

// Holds an active main window for the command to work on. runCommand blocks while the editor is
// open, so a test first queues its clicks with whileEditorOpen and its answers in dialogs, and
// checks the counters after runCommand returns.
class LettersCommandTest : public LettersTest {
protected:
    void SetUp() override {
        owner.setGeometry(300, 200, 640, 480);
        owner.show();
        ASSERT_TRUE(waitUntilActive(owner));
    }
    void TearDown() override { owner.close(); }

    // Runs the command; the start-up step counts its runs and notes how many editors
    // still existed when it ran (the editor must be gone by then), then runs `more`.
    void runCommand(const std::function<void()>& more = {}) {
        runLettersCommand(&owner, dialogs, [&] {
            ++startupRuns;
            // The editor is a child of owner, so this also counts one that is hidden but not yet
            // destroyed.
            editorsAtStartup = owner.findChildren<frmLetters*>().size();
            if (more) {
                more();
            }
        });
    }

    // Row 7 is the record of byte 230, so the text "j" turns the line "ж, zh" into "ж, j" and
    // leaves the other 32 lines as they are.
    std::string withZheLine(const std::string& latin) const {
        LatinTexts latins = defaultLatins();
        latins[kZheRow] = latin;
        return tableFile(latins);
    }

    QWidget owner;
    int startupRuns = 0;
    // Starts at -1, a count findChildren cannot give, so a step that never ran is not mistaken for
    // one that found no editor.
    qsizetype editorsAtStartup = -1;
};

TEST_F(LettersCommandTest, opensTheEditorModallyOverItsOwnerAndCentredOnIt) {
    // Only queued here: the checks run inside runCommand, once the editor's modal loop handles the
    // timer.
    whileEditorOpen([&](frmLetters& editor) {
        EXPECT_EQ(editor.parentWidget(), &owner);
        EXPECT_TRUE(editor.isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), &editor);
        const QPoint offset = editor.frameGeometry().center() - owner.frameGeometry().center();
        // The centre of a QRect is rounded to whole pixels, so an offset of one pixel on each
        // axis, 1 + 1 = 2, still passes.
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
        QTest::mouseClick(cmdCancel(editor), Qt::LeftButton);
    });

    runCommand();

    EXPECT_EQ(startupRuns, 1);
    EXPECT_EQ(editorsAtStartup, 0);
}

// After ж was edited to "J" by a double-click (so the list has the focus and a
// selected, current row), the editor is closed this way.
struct CloseCase {
    const char* name;
    std::function<void(frmLetters&)> close;
    bool writes;
};

// gtest shows a case by its name.
void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class LettersCommandCloseTest : public LettersCommandTest, public ::testing::WithParamInterface<CloseCase> {};

// Each way of closing starts from the same edit, which changes the editor's row but not yet the
// file, so the file shows whether the close saved.
TEST_P(LettersCommandCloseTest, editThenClose_writesOnlyOnOk_andRunsTheStartupStepOnceAfterwards) {
    const std::string before = tableBytes();
    dialogs.answerInput(QStringLiteral("J"));
    whileEditorOpen([&](frmLetters& editor) {
        doubleClickRow(editor, kZheRow);
        // A failed ASSERT leaves only this lambda; whileEditorOpen then closes the editor, and the
        // checks after runCommand still run.
        ASSERT_EQ(QApplication::focusWidget(), List1(editor));
        ASSERT_EQ(List1(editor)->currentRow(), kZheRow);
        GetParam().close(editor);
        EXPECT_FALSE(editor.isVisible());
    });

    runCommand();

    // The answer "J" is stored in lower case, hence "j" in the expected file.
    EXPECT_EQ(tableBytes(), GetParam().writes ? withZheLine("j") : before);
    EXPECT_EQ(startupRuns, 1);
    EXPECT_EQ(editorsAtStartup, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LettersCommandCloseTest,
    ::testing::Values(
        // The list view would take Enter for its own "activate"; it must reach OK.
        CloseCase{"enterOnTheList", [](frmLetters& e) { QTest::keyClick(List1(e), Qt::Key_Return); }, true},
        CloseCase{"keypadEnterOnTheList",
                  [](frmLetters& e) { QTest::keyClick(List1(e), Qt::Key_Enter, Qt::KeypadModifier); }, true},
        CloseCase{"okButton", [](frmLetters& e) { QTest::mouseClick(cmdOK(e), Qt::LeftButton); }, true},
        CloseCase{"cancelButton", [](frmLetters& e) { QTest::mouseClick(cmdCancel(e), Qt::LeftButton); },
                  false},
        CloseCase{"enterWhileCancelHasTheFocus",
                  [](frmLetters& e) {
                      // With the focus on Cancel, Enter must press Cancel although OK is the
                      // editor's default button.
                      cmdCancel(e)->setFocus(Qt::TabFocusReason);
                      QTest::keyClick(cmdCancel(e), Qt::Key_Return);
                  },
                  false},
        CloseCase{"escapeOnTheList", [](frmLetters& e) { QTest::keyClick(List1(e), Qt::Key_Escape); }, false},
        CloseCase{"escapeOnOk",
                  [](frmLetters& e) {
                      cmdOK(e)->setFocus(Qt::TabFocusReason);
                      QTest::keyClick(cmdOK(e), Qt::Key_Escape);
                  },
                  false},
        // What the window manager's close button sends.
        CloseCase{"closeButton", [](frmLetters& e) { e.close(); }, false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A Letters.txt that cannot be read when the editor opens.
struct UnreadableCase {
    const char* name;
    std::optional<std::string> bytes;  // nothing: no file at all
};

// gtest shows a case by its name.
void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

class LettersCommandUnreadableTest : public LettersCommandTest,
                                     public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(LettersCommandUnreadableTest, showsTheTableFileMessageAndNoEditor_thenRunsTheStartupStep) {
    if (GetParam().bytes) {
        folder.write("Letters.txt", *GetParam().bytes);
    } else {
        std::remove(folder.file("Letters.txt").c_str());
    }
    std::string expected;
    try {
        LetterTable table;
        LoadLetters(table);
        FAIL() << "the fixture's table loads";
    } catch (const Failure& failure) {
        expected = tableFileFailureMessage(failure, folder.file("Letters.txt"), TableFileStep::Load);
    }
    dialogs.answerMessage(MessageAnswer::Ok);
    EditorShowWatcher watcher;

    runCommand();

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text.toStdString(), expected);
    EXPECT_EQ(dialogs.shown()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(dialogs.shown()[0].buttons, MessageButtons::Ok);
    EXPECT_FALSE(watcher.seen()) << "the editor was shown";
    EXPECT_EQ(startupRuns, 1);
    EXPECT_EQ(editorsAtStartup, 0);
}

// The 120 bytes of cutShort hold 19 whole lines, ё to с, which take 116 bytes, and then "т, t"
// without its line end.
INSTANTIATE_TEST_SUITE_P(
    Files, LettersCommandUnreadableTest,
    ::testing::Values(UnreadableCase{"missing", std::nullopt}, UnreadableCase{"empty", std::string()},
                      UnreadableCase{"cutShort", tableFile(defaultLatins()).substr(0, 120)}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// A program folder that cannot be written, for real: the immutable attribute on it, or the
// folder seen through a read-only mount. `where` is then the program's folder, holding the
// default table. Empty, or why not where it cannot be made.
std::string makeReadOnlyProgramFolder(const TempFolder& folder, bool throughAMount, std::string& where,
                                      std::optional<Immutable>& locked, std::optional<ScopedMount>& mount) {
    if (throughAMount) {
        folder.makeFolder("source");
        folder.makeFolder("readonly");
        folder.write("source/Letters.txt", tableFile(defaultLatins()));
        mount.emplace(ScopedMount::readOnlyBind(folder.file("source"), folder.file("readonly")));
        where = folder.file("readonly");
        return mount->mounted() ? std::string() : mount->why();
    }
    locked.emplace(folder.path());
    where = folder.path();
    return locked->ok() ? std::string() : locked->why();
}

// What makes the save fail, for real: the immutable attribute on Letters.txt in a writable
// program folder, a full disk, or a program folder that cannot be written while the user's
// folder cannot be made either.
enum class SaveBlocker { ImmutableFile, FullDisk, NoUserFolder };

struct FailedSaveCase {
    const char* name;
    SaveBlocker blocker;
    const char* answer;  // the new text of ж, UTF-8
};

// gtest shows a case by its name.
void PrintTo(const FailedSaveCase& c, std::ostream* out) {
    *out << c.name;
}

// Sorted because directory_iterator gives no fixed order, and two listings are compared as
// vectors.
std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LettersCommandFailedSaveTest : public LettersCommandTest,
                                     public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(LettersCommandFailedSaveTest, showsTheTableFileMessage_closes_andLeavesTheOldTableWhole) {
    std::string where = folder.path();  // the program's folder while the editor saves
    std::string savedTo = folder.file("Letters.txt");
    std::string cannot;
    std::optional<Immutable> locked;
    std::optional<ScopedMount> mount;
    switch (GetParam().blocker) {
        case SaveBlocker::ImmutableFile:
            locked.emplace(folder.file("Letters.txt"));
            cannot = locked->ok() ? std::string() : locked->why();
            break;
        case SaveBlocker::FullDisk:
            folder.makeFolder("disk");
            mount.emplace(ScopedMount::tmpfs(folder.file("disk"), std::size_t{64} * 1024));
            if (mount->mounted()) {
                folder.write("disk/Letters.txt", tableFile(defaultLatins()));
                fillFileSystem(folder.file("disk"), "filler");
            }
            cannot = mount->mounted() ? std::string() : mount->why();
            where = folder.file("disk");
            savedTo = where + "/Letters.txt";
            break;
        case SaveBlocker::NoUserFolder:
            // The test programs' XDG_CONFIG_HOME lies below /dev/null, where no folder can be made.
            cannot = makeReadOnlyProgramFolder(folder, true, where, locked, mount);
            savedTo = std::string(std::getenv("XDG_CONFIG_HOME")) + "/korvane/Letters.txt";
            break;
    }
    if (!cannot.empty()) {
        GTEST_SKIP() << cannot;
    }
    ScopedProgramFolder programFolderForThisCase(where);
    const std::string before = readFile(where + "/Letters.txt");
    const std::vector<std::string> namesBefore = namesIn(where);

    dialogs.answerInput(QString::fromUtf8(GetParam().answer));
    dialogs.answerMessage(MessageAnswer::Ok);
    whileEditorOpen([&](frmLetters& editor) {
        doubleClickRow(editor, kZheRow);
        QTest::mouseClick(cmdOK(editor), Qt::LeftButton);
        EXPECT_FALSE(editor.isVisible());
    });
    bool reloaded = false;

    runCommand([&] {
        LetterTable table;
        LoadLetters(table);
        reloaded = table[230] == U"zh";
    });

    ASSERT_EQ(dialogs.shown().size(), 2u);
    const ShownBox& message = dialogs.shown()[1];
    EXPECT_EQ(message.icon, MessageIcon::Critical);
    EXPECT_EQ(message.buttons, MessageButtons::Ok);
    EXPECT_TRUE(message.text.startsWith(
        QStringLiteral("Error of file \"%1\": ").arg(QString::fromStdString(savedTo))))
        << message.text.toStdString();
    // The program goes on with the old table, so the message says so rather than that it ends.
    EXPECT_TRUE(message.text.endsWith(QStringLiteral("\r\nThe table was not changed.")))
        << message.text.toStdString();
    EXPECT_EQ(readFile(where + "/Letters.txt"), before);
    EXPECT_EQ(namesIn(where), namesBefore) << "a temporary file was left behind";
    EXPECT_EQ(startupRuns, 1);
    EXPECT_TRUE(reloaded) << "the main window's reload must find the old table";
}

INSTANTIATE_TEST_SUITE_P(
    Causes, LettersCommandFailedSaveTest,
    ::testing::Values(FailedSaveCase{"fileCannotBeReplaced", SaveBlocker::ImmutableFile, "J"},
                      FailedSaveCase{"diskIsFull", SaveBlocker::FullDisk, "J"},
                      FailedSaveCase{"noFolderForTheUsersTable", SaveBlocker::NoUserFolder, "J"}),
    [](const ::testing::TestParamInfo<FailedSaveCase>& info) { return std::string(info.param.name); });

// Installed where the user may not write, the program still saves an edit: to the user's own
// table, which the main window reads from then on; the table beside the program stays as it was.
class LettersCommandReadOnlyProgramTest : public LettersCommandTest,
                                          public ::testing::WithParamInterface<bool> {};

TEST_P(LettersCommandReadOnlyProgramTest, savesTheEditAsTheUsersOwnTable) {
    TempFolder config;
    std::string where;
    std::optional<Immutable> locked;
    std::optional<ScopedMount> mount;
    const std::string cannot = makeReadOnlyProgramFolder(folder, GetParam(), where, locked, mount);
    if (!cannot.empty()) {
        GTEST_SKIP() << cannot;
    }
    ScopedEnvironment environment({{"XDG_CONFIG_HOME", config.path()}});
    ScopedProgramFolder programFolderForThisCase(where);
    const std::string before = readFile(where + "/Letters.txt");

    dialogs.answerInput(QStringLiteral("J"));
    whileEditorOpen([&](frmLetters& editor) {
        doubleClickRow(editor, kZheRow);
        QTest::mouseClick(cmdOK(editor), Qt::LeftButton);
    });
    std::u32string reloadedZhe;
    runCommand([&] {
        LetterTable table;
        LoadLetters(table);
        reloadedZhe = table[230];
    });

    EXPECT_EQ(dialogs.shown().size(), 1u) << "no message after the input box";
    EXPECT_EQ(readFile(where + "/Letters.txt"), before);
    LatinTexts latins = defaultLatins();
    latins[kZheRow] = std::string(1, 'j');
    EXPECT_EQ(readFile(config.file("korvane/Letters.txt")), tableFile(latins));
    EXPECT_EQ(reloadedZhe, U"j") << "the main window reads the user's table from now on";
}

INSTANTIATE_TEST_SUITE_P(Folders, LettersCommandReadOnlyProgramTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "readOnlyMount" : "immutableFolder");
                         });

}  // namespace
}  // namespace korvane::testing

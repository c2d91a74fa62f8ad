// Undo through the real main window over real folders: a run taken back after the program
// was closed and started again, byte for byte, and what changed since the run left alone
// and listed in one message.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journal/folder_lock.h"
#include "journal/journal_store.h"
#include "journal/run_journal.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/immutable.h"
#include "ui/progress/frm_status.h"

namespace fs = std::filesystem;

namespace korvane::testing {
namespace {

class UndoOnWindow : public EndToEndTest {
protected:
    // Candidates "NN <word>" in list order, each with its own mode and modification time.
    void makeCandidates(const std::vector<std::string>& names) {
        int i = 0;
        for (const std::string& name : names) {
            const std::string path = workFile(name);
            std::ofstream(path, std::ios::binary)
                << "the bytes of " << name << std::string(static_cast<std::size_t>(i) * 997, 'x');
            fs::permissions(path, i % 3 == 0   ? fs::perms(0600)
                                  : i % 3 == 1 ? fs::perms(0644)
                                               : fs::perms(0755));
            const timespec times[2] = {{1400000000 + i, 5}, {1500000000 + i * 7, 123456789}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            ++i;
        }
    }

    // Go! in rename mode over every row, where the row proposing `clash` fails: its question
    // is answered by checking Copy and Ignore, so the rows after it are copied.
    void renameThenCopy(frmMain& w, const std::string& original, const std::string& clash) {
        dialogs_.answerMessage([&w, original, clash](const ShownBox& box) {
            EXPECT_TRUE(box.text.contains(QString::fromStdString(original) + QStringLiteral("\r\nto\r\n") +
                                          QString::fromStdString(clash)))
                << box.text.toStdString();
            w.chkCopy().setValue(1);
            return MessageAnswer::Ignore;
        });
        pressGo(w);
    }

    QPushButton& undoButton(frmMain& w) { return *w.findChild<QPushButton*>(QStringLiteral("cmdUndo")); }

    // Presses Undo and lets the closed progress window go.
    void pressUndo(frmMain& w) {
        undoButton(w).click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The title of the progress window while it is shown; empty when none is.
    static QString progressTitle() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* status = qobject_cast<frmStatus*>(top); status != nullptr && status->isVisible()) {
                return status->Title();
            }
        }
        return {};
    }

    // Five candidates and "3 Sok.txt" in the way of the third.
    void makeFiveRows() {
        makeCandidates({"1 Жук.txt", "2 Юла.txt", "3 Сок.txt", "4 Фото.jpg", "5 Чай.txt"});
        std::ofstream(workFile("3 Sok.txt")) << "already here";
    }
    // The run over them: 1 and 2 renamed, 3 refused, 4 and 5 copied. Undo takes them back
    // from 5 to 1.
    void fiveRowRun(frmMain& w) {
        renameThenCopy(w, "3 Сок.txt", "3 Sok.txt");
        ASSERT_EQ(dialogs_.pending(), 0u);
    }

    // Closes the program and starts it again in the work folder.
    frmMain& restart() {
        window_->close();
        window_.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return startWindow();
    }
};

TEST_F(UndoOnWindow, aRunOf10RenamesAnd5Copies_isTakenBackAfterARestart_toTheByte) {
    const std::vector<std::string> renamed = {"01 Жук.txt",  "02 Юла.txt", "03 Фото.jpg", "04 Ёлка.doc",
                                              "05 Щука.txt", "06 Чай.txt", "07 Мышь.doc", "08 Отчёт.docx",
                                              "09 Ёж.txt",   "10 Сыр.txt"};
    const std::vector<std::string> copied = {"12 Лес.txt", "13 Дом.txt", "14 Кот.txt", "15 Луна.txt",
                                             "16 Река.txt"};
    makeCandidates(renamed);
    makeCandidates({"11 Сок.txt"});
    makeCandidates(copied);
    std::ofstream(workFile("11 Sok.txt")) << "already here";
    std::ofstream(workFile("notes.txt")) << "no Russian letter";
    const FolderSnapshot before = snapshot();

    frmMain& first = startWindow();
    EXPECT_FALSE(undoButton(first).isEnabled()) << "no run yet";
    renameThenCopy(first, "11 Сок.txt", "11 Sok.txt");
    ASSERT_EQ(dialogs_.pending(), 0u);
    EXPECT_TRUE(undoButton(first).isEnabled());
    EXPECT_TRUE(fs::exists(workFile("01 Zhuk.txt")));
    EXPECT_TRUE(fs::exists(workFile("16 Reka.txt")));
    EXPECT_TRUE(fs::exists(workFile("16 Река.txt")));

    frmMain& w = restart();
    ASSERT_TRUE(undoButton(w).isEnabled()) << "the journal outlives the program";
    dialogs_.answerMessage(MessageAnswer::Yes);
    undoButton(w).click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_GE(dialogs_.shown().size(), 2u);
    const ShownBox& asked = dialogs_.shown().back();
    EXPECT_EQ(asked.text, QStringLiteral("Undo the last run: 10 renamed, 5 copied?"));
    EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    EXPECT_EQ(asked.icon, MessageIcon::Question);
    EXPECT_TRUE(sameEntries(before, snapshot()));
    EXPECT_FALSE(undoButton(w).isEnabled()) << "an undone run cannot be undone again";
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ListRus().count(), 16) << "the lists show the folder as it is again";
    EXPECT_EQ(w.ListRus().text(0), QStringLiteral("01 Жук.txt"));
}

TEST_F(UndoOnWindow, answeringNo_changesNothingAndKeepsUndo) {
    makeCandidates({"1 Жук.txt", "2 Юла.txt"});
    frmMain& w = startWindow();
    pressGo(w);
    const FolderSnapshot afterRun = snapshot();
    dialogs_.answerMessage(MessageAnswer::No);
    undoButton(w).click();
    EXPECT_EQ(dialogs_.shown().back().text, QStringLiteral("Undo the last run: 2 renamed, 0 copied?"));
    EXPECT_TRUE(sameEntries(afterRun, snapshot()));
    EXPECT_TRUE(undoButton(w).isEnabled());
}

TEST_F(UndoOnWindow, aCopyChangedAndAnOldNameTaken_areLeftAloneAndListed) {
    makeCandidates({"1 Жук.txt", "2 Юла.txt", "3 Сок.txt", "4 Фото.jpg", "5 Чай.txt"});
    std::ofstream(workFile("3 Sok.txt")) << "already here";
    frmMain& w = startWindow();
    renameThenCopy(w, "3 Сок.txt", "3 Sok.txt");

    // Meanwhile, other programs: a new file under a renamed file's old name, a copy edited.
    std::ofstream(workFile("1 Жук.txt")) << "a new file";
    std::ofstream(workFile("4 Foto.jpg"), std::ios::app) << " edited";
    const FolderSnapshot changed = snapshot();

    dialogs_.answerMessage(MessageAnswer::Yes);
    dialogs_.answerMessage(MessageAnswer::Ok);
    undoButton(w).click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const ShownBox& end = dialogs_.shown().back();
    EXPECT_EQ(end.text, QStringLiteral("2 files were not changed back:\n"
                                       "4 Foto.jpg: it was changed after the run\n"
                                       "1 Zhuk.txt: its old name \"1 Жук.txt\" is taken"));
    EXPECT_EQ(end.buttons, MessageButtons::Ok);
    FolderSnapshot expected = changed;
    expected.renamed("work/2 Yula.txt", "work/2 Юла.txt").removed("work/5 Chay.txt");
    EXPECT_TRUE(sameEntries(expected, snapshot()));
    EXPECT_FALSE(undoButton(w).isEnabled());
}

// A step that fails asks the run's own question over the progress window: Retry tries it
// again, Ignore leaves the file and names it at the end. The failures are real: root may
// rename and remove any file but an immutable one.
TEST_F(UndoOnWindow, aFailingStep_asksAbortRetryIgnoreOverTheProgressWindow_retryAndIgnoreDoWhatTheySay) {
    makeFiveRows();
    const FolderSnapshot before = snapshot();
    frmMain& w = startWindow();
    fiveRowRun(w);
    Immutable copy(workFile("4 Foto.jpg"));
    Immutable renamed(workFile("2 Yula.txt"));
    if (!copy.ok() || !renamed.ok()) {
        GTEST_SKIP() << "cannot make a file immutable here: " << copy.why() << renamed.why();
    }
    const Failure refused = Failure::fromErrno(EPERM);
    const QString removeQuestion = QStringLiteral("Error %1: %2\r\n\r\nRemove\r\n4 Foto.jpg")
                                       .arg(refused.number())
                                       .arg(QString::fromStdString(refused.description()));
    const QString renameQuestion =
        question(refused, QStringLiteral("2 Yula.txt"), QStringLiteral("2 Юла.txt"));

    dialogs_.answerMessage(MessageAnswer::Yes);
    dialogs_.answerMessage([&](const ShownBox& box) {
        EXPECT_EQ(box.text, removeQuestion);
        EXPECT_EQ(box.buttons, MessageButtons::AbortRetryIgnore);
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        EXPECT_EQ(progressTitle(), QStringLiteral("Undo 1 files of 4"))
            << "the progress window shows the step";
        EXPECT_FALSE(w.isVisible()) << "the main window is hidden while Undo works, as during a run";
        return MessageAnswer::Ignore;
    });
    dialogs_.answerMessage([&](const ShownBox& box) {
        EXPECT_EQ(box.text, renameQuestion);
        EXPECT_EQ(progressTitle(), QStringLiteral("Undo 2 files of 4"));
        return MessageAnswer::Retry;  // still refused: asked again
    });
    dialogs_.answerMessage([&](const ShownBox& box) {
        EXPECT_EQ(box.text, renameQuestion);
        EXPECT_TRUE(setImmutable(workFile("2 Yula.txt"), false));
        return MessageAnswer::Retry;
    });
    dialogs_.answerMessage([&](const ShownBox& box) {
        EXPECT_EQ(box.text, QStringLiteral("1 file was not changed back:\n4 Foto.jpg: ") +
                                QString::fromStdString(refused.description()));
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_TRUE(progressTitle().isEmpty()) << "the end message comes after the progress window";
        return MessageAnswer::Ok;
    });
    pressUndo(w);
    EXPECT_EQ(dialogs_.pending(), 0u);

    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(undoButton(w).isEnabled()) << "what was ignored is said, and offered again";
    ASSERT_TRUE(setImmutable(workFile("4 Foto.jpg"), false));
    FolderSnapshot expected = before;
    expected.copied("work/4 Фото.jpg", "work/4 Foto.jpg");
    EXPECT_TRUE(sameEntries(expected, snapshot()));

    // Once the copy is freed, the next Undo takes back that step alone.
    dialogs_.answerMessage([&](const ShownBox& box) {
        EXPECT_EQ(box.text, QStringLiteral("Undo the last run: 0 renamed, 1 copied?"));
        return MessageAnswer::Yes;
    });
    pressUndo(w);
    EXPECT_EQ(dialogs_.pending(), 0u);
    EXPECT_TRUE(sameEntries(before, snapshot()));
    EXPECT_FALSE(undoButton(w).isEnabled());
}

// Abort stops where it is; what is left stays in the journal, and the next Undo offers
// exactly that and finishes the job.
TEST_F(UndoOnWindow, abortKeepsTheRestForTheNextUndo) {
    makeFiveRows();
    const FolderSnapshot before = snapshot();
    frmMain& w = startWindow();
    fiveRowRun(w);
    Immutable renamed(workFile("2 Yula.txt"));
    if (!renamed.ok()) {
        GTEST_SKIP() << "cannot make a file immutable here: " << renamed.why();
    }
    dialogs_.answerMessage(MessageAnswer::Yes);
    dialogs_.answerMessage(MessageAnswer::Abort);
    pressUndo(w);
    EXPECT_EQ(dialogs_.pending(), 0u) << "Abort ends Undo with no message: nothing was left alone";
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(undoButton(w).isEnabled());
    EXPECT_TRUE(fs::exists(workFile("1 Zhuk.txt")));
    EXPECT_FALSE(fs::exists(workFile("5 Chay.txt"))) << "the steps before the Abort are back";

    ASSERT_TRUE(setImmutable(workFile("2 Yula.txt"), false));
    dialogs_.answerMessage(MessageAnswer::Yes);
    pressUndo(w);
    EXPECT_EQ(dialogs_.shown().back().text, QStringLiteral("Undo the last run: 2 renamed, 0 copied?"));
    EXPECT_TRUE(sameEntries(before, snapshot()));
    EXPECT_FALSE(undoButton(w).isEnabled());
}

// The run tells its journal the rows ahead, a stretch at a time. A question in the middle of
// a stretch, whatever its answer, leaves a journal from which Undo takes back exactly the
// rows that were done: a retried row counted once, the rows an Abort never reached not at all.
struct MidStretchCase {
    const char* name;
    std::vector<MessageAnswer> answers;  // to the questions about row 10, in turn
    bool obstacleGoneAtLastAnswer;       // "10 Zhuk.txt" removed as the last answer is given
    int renamed;                         // rows the run renamed
};

class QuestionInAStretch : public UndoOnWindow, public ::testing::WithParamInterface<MidStretchCase> {};

TEST_P(QuestionInAStretch, undoTakesBackExactlyTheRowsDone) {
    const MidStretchCase& c = GetParam();
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back(std::string(i < 10 ? "0" : "").append(std::to_string(i)).append(" Жук.txt"));
    }
    makeCandidates(names);
    std::ofstream(workFile("10 Zhuk.txt")) << "already here";
    FolderSnapshot before = snapshot();
    frmMain& w = startWindow();
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        const bool last = i + 1 == c.answers.size();
        dialogs_.answerMessage([&, last, answer = c.answers[i]](const ShownBox& box) {
            EXPECT_TRUE(box.text.contains(QStringLiteral("10 Жук.txt\r\nto\r\n10 Zhuk.txt")))
                << box.text.toStdString();
            if (last && c.obstacleGoneAtLastAnswer) {
                fs::remove(workFile("10 Zhuk.txt"));
            }
            return answer;
        });
    }
    pressGo(w);
    ASSERT_EQ(dialogs_.pending(), 0u);
    int renamed = 0;
    for (const std::string& name : names) {
        renamed += fs::exists(workFile(name)) ? 0 : 1;
    }
    EXPECT_EQ(renamed, c.renamed);
    if (c.obstacleGoneAtLastAnswer) {
        before.removed("work/10 Zhuk.txt");
    }

    frmMain& again = restart();
    ASSERT_TRUE(undoButton(again).isEnabled());
    dialogs_.answerMessage(MessageAnswer::Yes);
    pressUndo(again);
    EXPECT_EQ(dialogs_.shown().back().text,
              QStringLiteral("Undo the last run: %1 renamed, 0 copied?").arg(c.renamed));
    EXPECT_TRUE(sameEntries(before, snapshot()));
    EXPECT_FALSE(undoButton(again).isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, QuestionInAStretch,
    ::testing::Values(MidStretchCase{"ignore", {MessageAnswer::Ignore}, false, 39},
                      MidStretchCase{
                          "retryThenIgnore", {MessageAnswer::Retry, MessageAnswer::Ignore}, false, 39},
                      MidStretchCase{"retryOnceFree", {MessageAnswer::Retry}, true, 40},
                      MidStretchCase{"abort", {MessageAnswer::Abort}, false, 10}),
    [](const ::testing::TestParamInfo<MidStretchCase>& info) { return std::string(info.param.name); });

// Copies of a run already made, and the same copies asked for again and aborted at the first:
// the second run made nothing, so Undo still offers the first run, each copy once.
TEST_F(UndoOnWindow, copiesAskedForAgainAndAborted_undoTakesBackTheFirstRunsCopiesOnce) {
    makeCandidates({"1 Жук.txt", "2 Юла.txt", "3 Сок.txt", "4 Фото.jpg"});
    const FolderSnapshot before = snapshot();
    frmMain& w = startWindow();
    w.chkCopy().setValue(1);
    pressGo(w);
    ASSERT_TRUE(fs::exists(workFile("4 Foto.jpg")));

    dialogs_.answerMessage(MessageAnswer::Abort);
    pressGo(w);
    ASSERT_EQ(dialogs_.pending(), 0u);
    ASSERT_TRUE(undoButton(w).isEnabled()) << "the second run made nothing: the first is the last";
    dialogs_.answerMessage(MessageAnswer::Yes);
    pressUndo(w);
    EXPECT_EQ(dialogs_.shown().back().text, QStringLiteral("Undo the last run: 0 renamed, 4 copied?"));
    EXPECT_TRUE(sameEntries(before, snapshot()));
    EXPECT_FALSE(undoButton(w).isEnabled());
}

// A run whose only checked row fails, however the question is answered, changed nothing: Undo
// stays enabled and takes back the run before it.
class AFailedRunAfterAnother : public UndoOnWindow, public ::testing::WithParamInterface<MessageAnswer> {};

TEST_P(AFailedRunAfterAnother, leavesUndoToTakeBackTheRunBeforeIt) {
    makeCandidates({"1 Жук.txt", "2 Юла.txt"});
    frmMain& w = startWindow();
    pressGo(w);
    ASSERT_TRUE(undoButton(w).isEnabled());

    // A new file, the one row now, whose proposal is taken.
    std::ofstream(workFile("3 Сок.txt")) << "сок";
    std::ofstream(workFile("3 Sok.txt")) << "already here";
    FolderSnapshot expected = snapshot();
    expected.renamed("work/1 Zhuk.txt", "work/1 Жук.txt").renamed("work/2 Yula.txt", "work/2 Юла.txt");
    w.findChild<QPushButton*>(QStringLiteral("cmdRefresh"))->click();
    ASSERT_EQ(w.ListRus().count(), 1);
    dialogs_.answerMessage([](const ShownBox& box) {
        EXPECT_TRUE(box.text.contains(QStringLiteral("3 Сок.txt\r\nto\r\n3 Sok.txt")))
            << box.text.toStdString();
        return GetParam();
    });
    pressGo(w);
    ASSERT_EQ(dialogs_.pending(), 0u);
    EXPECT_TRUE(undoButton(w).isEnabled()) << "the run before it can still be taken back";

    dialogs_.answerMessage(MessageAnswer::Yes);
    pressUndo(w);
    EXPECT_EQ(dialogs_.shown().back().text, QStringLiteral("Undo the last run: 2 renamed, 0 copied?"));
    EXPECT_TRUE(sameEntries(expected, snapshot()));
    EXPECT_FALSE(undoButton(w).isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Answers, AFailedRunAfterAnother,
                         ::testing::Values(MessageAnswer::Ignore, MessageAnswer::Abort),
                         [](const ::testing::TestParamInfo<MessageAnswer>& info) {
                             return std::string(info.param == MessageAnswer::Ignore ? "ignore" : "abort");
                         });

// Copy checked at one question and cleared at the next: the rows after the second are
// renamed again, as the first stretch of the run had planned them. Each file is counted once.
TEST_F(UndoOnWindow, copySwitchedOnAndOffAgainMidRun_undoCountsEachRowOnce) {
    makeCandidates({"1 Жук.txt", "2 Юла.txt", "3 Сок.txt", "4 Фото.jpg", "5 Чай.txt", "6 Лес.txt"});
    std::ofstream(workFile("2 Yula.txt")) << "already here";
    std::ofstream(workFile("4 Foto.jpg")) << "already here";
    const FolderSnapshot before = snapshot();
    frmMain& w = startWindow();
    for (const int copy : {1, 0}) {
        dialogs_.answerMessage([&w, copy](const ShownBox&) {
            w.chkCopy().setValue(copy);
            return MessageAnswer::Ignore;
        });
    }
    pressGo(w);
    ASSERT_EQ(dialogs_.pending(), 0u);
    ASSERT_TRUE(fs::exists(workFile("3 Sok.txt")) && fs::exists(workFile("3 Сок.txt")));
    ASSERT_TRUE(fs::exists(workFile("6 Les.txt")) && !fs::exists(workFile("6 Лес.txt")));

    dialogs_.answerMessage(MessageAnswer::Yes);
    pressUndo(w);
    EXPECT_EQ(dialogs_.shown().back().text, QStringLiteral("Undo the last run: 3 renamed, 1 copied?"));
    EXPECT_TRUE(sameEntries(before, snapshot()));
    EXPECT_FALSE(undoButton(w).isEnabled());
}

TEST_F(UndoOnWindow, theButtonStandsBelowLettersAndComesLastInTheFocusOrder) {
    frmMain& w = startWindow();
    QPushButton& undo = undoButton(w);
    EXPECT_EQ(undo.text(), QStringLiteral("Undo"));
    EXPECT_EQ(undo.geometry(), QRect(440, 304, 81, 25));  // 6600, 4560, 1215 x 375 twips
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("cmdEdit"))->nextInFocusChain(), &undo);
}

TEST_F(UndoOnWindow, aDamagedJournal_disablesUndoAndSaysWhyInItsTooltip) {
    makeCandidates({"1 Жук.txt"});
    frmMain& w = startWindow();
    pressGo(w);
    ASSERT_TRUE(undoButton(w).isEnabled());
    const std::string journal = journalPathFor(work());
    std::fstream(journal, std::ios::in | std::ios::out | std::ios::binary).seekp(30).put('#');
    w.findChild<QPushButton*>(QStringLiteral("cmdRefresh"))->click();
    EXPECT_FALSE(undoButton(w).isEnabled());
    EXPECT_TRUE(undoButton(w).toolTip().startsWith(
        QStringLiteral("The journal of the last run in this folder cannot be used: ")))
        << undoButton(w).toolTip().toStdString();
}

// The journal damaged while Undo stood enabled: the click says why, and touches nothing.
TEST_F(UndoOnWindow, aJournalDamagedAfterTheButtonWasEnabled_isRefusedWithAMessage) {
    makeCandidates({"1 Жук.txt", "2 Юла.txt"});
    frmMain& w = startWindow();
    pressGo(w);
    ASSERT_TRUE(undoButton(w).isEnabled());
    const FolderSnapshot afterRun = snapshot();
    const std::string journal = journalPathFor(work());
    std::ofstream(journal, std::ios::binary | std::ios::app) << "U 0 00000000\n";

    dialogs_.answerMessage(MessageAnswer::Ok);
    pressUndo(w);
    const ShownBox& refused = dialogs_.shown().back();
    EXPECT_EQ(refused.text, QStringLiteral("The journal of the last run in this folder cannot be used: "
                                           "line 7 is damaged"));
    EXPECT_EQ(refused.buttons, MessageButtons::Ok);
    EXPECT_EQ(refused.icon, MessageIcon::Critical);
    EXPECT_TRUE(sameEntries(afterRun, snapshot()));
    EXPECT_FALSE(undoButton(w).isEnabled());
    EXPECT_EQ(undoButton(w).toolTip(), refused.text);
}

// Another run at work in the folder (korvane-cli, another window) holds its lock: Go! waits a
// moment, then asks about the first file with the reason, and Undo says it; nothing is touched.
TEST_F(UndoOnWindow, anotherRunAtWorkInTheFolder_isSaidByGoAndByUndo_andNothingIsTouched) {
    makeCandidates({"1 Жук.txt", "2 Юла.txt"});
    frmMain& w = startWindow();
    pressGo(w);
    ASSERT_TRUE(undoButton(w).isEnabled());
    const FolderSnapshot afterRun = snapshot();
    const std::string busy = "Another Korvane run is working in this folder";
    {
        const FolderLock other(journalPathFor(work()));
        dialogs_.answerMessage(MessageAnswer::Yes);
        dialogs_.answerMessage(MessageAnswer::Ok);
        pressUndo(w);
        ASSERT_FALSE(dialogs_.shown().empty());
        EXPECT_EQ(dialogs_.shown().back().text, QString::fromStdString(busy));

        fs::rename(workFile("1 Zhuk.txt"), workFile("3 Жук.txt"));
        w.File1().refresh();
        w.RebuildLists();
        dialogs_.answerMessage([&](const ShownBox& box) {
            EXPECT_TRUE(box.text.contains(QString::fromStdString(busy))) << box.text.toStdString();
            return MessageAnswer::Abort;
        });
        pressGo(w);
        EXPECT_EQ(dialogs_.pending(), 0u);
    }
    FolderSnapshot expected = afterRun;
    expected.renamed("work/1 Zhuk.txt", "work/3 Жук.txt");
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

// The files put back by hand while Undo stood enabled: the click says there is nothing
// left, rather than doing nothing silently.
TEST_F(UndoOnWindow, filesPutBackByHandSinceTheButtonWasEnabled_theClickSaysSo) {
    makeCandidates({"1 Жук.txt", "2 Юла.txt"});
    frmMain& w = startWindow();
    pressGo(w);
    ASSERT_TRUE(undoButton(w).isEnabled());
    fs::rename(workFile("1 Zhuk.txt"), workFile("1 Жук.txt"));
    fs::rename(workFile("2 Yula.txt"), workFile("2 Юла.txt"));

    dialogs_.answerMessage(MessageAnswer::Ok);
    pressUndo(w);
    EXPECT_EQ(dialogs_.shown().back().text,
              QStringLiteral("The last run in this folder has nothing left to take back."));
    EXPECT_EQ(dialogs_.pending(), 0u);
    EXPECT_FALSE(undoButton(w).isEnabled());
}

}  // namespace
}  // namespace korvane::testing

// Go! whose journal cannot be written at the end of the run: the files are renamed, and the
// window says that Undo may not find the run after a crash, as korvane-cli does. The window
// runs in a child process in which the kernel refuses the journal's last sync.

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <QApplication>
#include <QPushButton>
#include <cerrno>
#include <cstring>

#include "core/failure.h"
#include "tests/support/refused_call.h"
#include "tests/ui/main/main_window_fixture.h"

namespace korvane::testing {
namespace {

class GoJournalLostTest : public MainWindowTest {};

TEST_F(GoJournalLostTest, aJournalWhoseLastSyncFails_isSaidAfterTheRun_theFilesStayRenamed) {
    folder_.write("Жук.txt", "beetle");
    frmMain& w = startWindow();
    w.show();
    // The first fdatasync is the new journal's header, before the first rename.
    const RefusedOutcome outcome = runWithCallRefusedFrom(SYS_fdatasync, 2, EIO, [&] {
        dialogs_.answerMessage(MessageAnswer::Ok);
        w.findChild<QPushButton*>(QStringLiteral("cmdGo"))->click();
        const std::vector<ShownBox>& shown = dialogs_.shown();
        if (shown.size() != 1 || shown[0].buttons != MessageButtons::Ok ||
            !shown[0].text.startsWith(QStringLiteral("The run is done, but its journal could not be written: "
                                                     "Undo may not find it after a crash.")) ||
            !shown[0].text.contains(QString::fromUtf8(std::strerror(EIO)))) {
            throw Failure(-1, "the window did not say that the journal was lost");
        }
        throw Failure(EIO, "said");
    });
    ASSERT_TRUE(outcome.ran) << outcome.why;
    EXPECT_EQ(outcome.failure, EIO) << "the window did not say that the journal was lost";
    EXPECT_EQ(folder_.entries(), std::vector<std::string>{"Zhuk.txt"});
}

}  // namespace
}  // namespace korvane::testing

// A folder with more candidates than the lists can hold, through the real main window and
// the real batch run: the row counts are 16-bit, so nothing on the way may overflow.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/int16.h"
#include "tests/e2e/e2e_fixture.h"

namespace korvane::testing {
namespace {

constexpr int kFiles = 50000;

// "ф0" … "ф49999", empty: the file manager's order is numeric, so the first 32767 rows are
// "ф0" … "ф32766".
void makeFiles(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0) << std::strerror(errno);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "ф" + std::to_string(i);
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name << ": " << std::strerror(errno);
        ::close(fd);
    }
    ::close(dir);
}

TEST_F(EndToEndTest, folderOf50000Candidates_listsTheFirst32767_andGoRenamesEveryOneOfThem) {
    makeFiles(work());
    ASSERT_FALSE(HasFailure());
    dialogs_.answerMessage(MessageAnswer::Ok);

    frmMain& w = startWindow();
    w.show();

    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("This folder holds 50000 files with russian letters. The lists show the first "
                             "32767; 17233 are left out."));
    EXPECT_EQ(w.ListRus().count(), kMaxRows);
    EXPECT_EQ(w.ListTrans().count(), kMaxRows);
    EXPECT_EQ(w.ListTrans().checkedCount(), kMaxRows);
    EXPECT_EQ(w.Label1().text(), QStringLiteral("32767 files with russian letters"));
    EXPECT_EQ(w.ListRus().text(kMaxRows - 1), QStringLiteral("ф32766"));

    FolderSnapshot expected = snapshot();
    for (int i = 0; i < kMaxRows; ++i) {
        expected.renamed("work/ф" + std::to_string(i), "work/f" + std::to_string(i));
    }

    pressGo(w);

    EXPECT_EQ(dialogs_.shown().size(), 1u) << "no row failed, and the rest fit the lists";
    EXPECT_TRUE(sameEntries(expected, snapshot()));
    // The lists show what is left: the 17233 that were left out, now all listed.
    EXPECT_EQ(w.ListRus().count(), kFiles - kMaxRows);
    EXPECT_EQ(w.ListRus().text(0), QStringLiteral("ф32767"));
    EXPECT_EQ(w.Label1().text(), QStringLiteral("17233 files with russian letters"));
}

}  // namespace
}  // namespace korvane::testing

// Clash marks on the real main window over real folders: a proposal that takes the name of
// another entry of the folder, or of another row, is drawn in red with a tooltip saying
// which; every row's tooltip shows its original name.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QSignalSpy>
#include <cerrno>
#include <string>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/fuse_image.h"

namespace korvane::testing {
namespace {

class ClashMarksTest : public EndToEndTest {
protected:
    void put(const std::string& name) const { folder_.write("work/" + name, "x"); }

    // The row whose original name is `original`, or -1.
    static int rowOf(frmMain& w, const QString& original) {
        for (int row = 0; row < w.ListRus().count(); ++row) {
            if (w.ListRus().text(row) == original) {
                return row;
            }
        }
        ADD_FAILURE() << "no row for " << original.toStdString();
        return -1;
    }
    static QVariant shown(frmMain& w, const QString& original, int role) {
        const QAbstractItemModel* model = w.ListTrans().model();
        return model->data(model->index(rowOf(w, original), 0), role);
    }
    // Whether the row is drawn in red, as the user sees it.
    static bool marked(frmMain& w, const QString& original) {
        const QVariant colour = shown(w, original, Qt::ForegroundRole);
        return colour.isValid() && colour.value<QColor>() == QColor(255, 0, 0);
    }
    static QString tip(frmMain& w, const QString& original) {
        return shown(w, original, Qt::ToolTipRole).toString();
    }
};

TEST_F(ClashMarksTest, twoFilesProposedOneName_markBothRows_andEveryTipShowsTheOriginal) {
    put("мышь.doc");  // ь has no Latin letters in the table: both become mysh.doc
    put("мыш.doc");
    put("кот.txt");
    frmMain& w = startWindow();
    ASSERT_EQ(w.ListTrans().count(), 3);
    EXPECT_TRUE(marked(w, QStringLiteral("мышь.doc")));
    EXPECT_TRUE(marked(w, QStringLiteral("мыш.doc")));
    EXPECT_FALSE(marked(w, QStringLiteral("кот.txt")));
    EXPECT_EQ(tip(w, QStringLiteral("мышь.doc")),
              QStringLiteral("Original name: мышь.doc\nAnother file would also be renamed to \"mysh.doc\""));
    EXPECT_EQ(tip(w, QStringLiteral("кот.txt")), QStringLiteral("Original name: кот.txt"));
}

// An existing entry of every kind takes the name: a file, a folder, a link (even one that
// leads nowhere).
struct ExistingCase {
    const char* label;
    void (*make)(const TempFolder& folder, const std::string& name);
};

class ClashWithAnEntry : public ClashMarksTest, public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(ClashWithAnEntry, marksTheRowThatWouldTakeItsName) {
    put("мышь.doc");
    put("кот.txt");
    GetParam().make(folder_, "work/mysh.doc");
    frmMain& w = startWindow();
    EXPECT_TRUE(marked(w, QStringLiteral("мышь.doc")));
    EXPECT_EQ(tip(w, QStringLiteral("мышь.doc")),
              QStringLiteral("Original name: мышь.doc\nAnother file here is already called \"mysh.doc\""));
    EXPECT_FALSE(marked(w, QStringLiteral("кот.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ClashWithAnEntry,
    ::testing::Values(
        ExistingCase{"file", [](const TempFolder& f, const std::string& n) { f.write(n, "old"); }},
        ExistingCase{"folder", [](const TempFolder& f, const std::string& n) { f.makeFolder(n); }},
        ExistingCase{"brokenLink",
                     [](const TempFolder& f, const std::string& n) {
                         ASSERT_EQ(::symlink("nowhere", f.file(n).c_str()), 0);
                     }}),
    [](const auto& info) { return std::string(info.param.label); });

// A second name of the same file (ln) is an entry like any other: the row is marked, Go! asks
// about it as "File exists", and both names stay, as the command line's dry run and run say.
TEST_F(ClashMarksTest, aHardLinkOfTheSameFile_isMarked_askedAbout_andBothNamesStay) {
    folder_.write("work/мышь.doc", "mouse");
    ASSERT_EQ(::link(workFile("мышь.doc").c_str(), workFile("mysh.doc").c_str()), 0);
    put("кот.txt");
    frmMain& w = startWindow();
    EXPECT_TRUE(marked(w, QStringLiteral("мышь.doc")));
    EXPECT_EQ(tip(w, QStringLiteral("мышь.doc")),
              QStringLiteral("Original name: мышь.doc\nAnother file here is already called \"mysh.doc\""));
    FolderSnapshot expected = snapshot();
    expected.renamed("work/кот.txt", "work/kot.txt");

    dialogs_.answerMessage(MessageAnswer::Ignore);
    pressGo(w);

    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text,
              question(Failure::fromErrno(EEXIST), QStringLiteral("мышь.doc"), QStringLiteral("mysh.doc")));
    EXPECT_TRUE(sameEntries(expected, snapshot()));
    struct stat status {};
    ASSERT_EQ(::stat(workFile("mysh.doc").c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 2u);
}

TEST_F(ClashMarksTest, editingOneProposalToAFreeName_clearsBothMarks_andTheViewHearsOfBoth) {
    put("мышь.doc");
    put("мыш.doc");
    frmMain& w = startWindow();
    const int other = rowOf(w, QStringLiteral("мыш.doc"));
    QSignalSpy changes(w.ListTrans().model(), &QAbstractItemModel::dataChanged);
    editProposal(w, QStringLiteral("мышь.doc"), QStringLiteral("mouse.doc"));
    EXPECT_FALSE(marked(w, QStringLiteral("мышь.doc")));
    EXPECT_FALSE(marked(w, QStringLiteral("мыш.doc")));
    // The other row is repainted too, not only the edited one.
    bool toldOfOther = false;
    for (const QList<QVariant>& change : changes) {
        toldOfOther = toldOfOther ||
                      (change[0].toModelIndex().row() <= other && change[1].toModelIndex().row() >= other);
    }
    EXPECT_TRUE(toldOfOther);

    // Back to the shared name: both are marked again.
    editProposal(w, QStringLiteral("мышь.doc"), QStringLiteral("mysh.doc"));
    EXPECT_TRUE(marked(w, QStringLiteral("мышь.doc")));
    EXPECT_TRUE(marked(w, QStringLiteral("мыш.doc")));
}

TEST_F(ClashMarksTest, editingToAnExistingName_marksIt_butTheRowsOwnNameIsNoClash) {
    put("кот.txt");
    put("README.md");
    frmMain& w = startWindow();
    EXPECT_FALSE(marked(w, QStringLiteral("кот.txt")));
    editProposal(w, QStringLiteral("кот.txt"), QStringLiteral("README.md"));
    EXPECT_TRUE(marked(w, QStringLiteral("кот.txt")));
    EXPECT_EQ(tip(w, QStringLiteral("кот.txt")),
              QStringLiteral("Original name: кот.txt\nAnother file here is already called \"README.md\""));
    editProposal(w, QStringLiteral("кот.txt"), QStringLiteral("кот.txt"));  // keeps its name
    EXPECT_FALSE(marked(w, QStringLiteral("кот.txt")));
}

TEST_F(ClashMarksTest, selectNone_leavesTheMarks_andRefreshFindsThemAfresh) {
    put("мышь.doc");
    put("мыш.doc");
    frmMain& w = startWindow();
    w.cmdNone_Click();
    EXPECT_FALSE(w.ListTrans().checked(0));
    EXPECT_TRUE(marked(w, QStringLiteral("мышь.doc")));
    EXPECT_TRUE(marked(w, QStringLiteral("мыш.doc")));
    ASSERT_EQ(::unlink(workFile("мыш.doc").c_str()), 0);
    w.cmdRefresh_Click();
    EXPECT_FALSE(marked(w, QStringLiteral("мышь.doc")));
}

// Names that differ only in case are one name on FAT and exFAT, two on the local file system
// and on NTFS as ntfs-3g mounts it by default. (Mounted to ignore case, NTFS lists every name
// in lower case, so no row there shows "Жук.txt": the probe's own test covers that mount.)
struct CaseCase {
    FuseFileSystem kind;
    bool clashes;
};

class ClashIgnoringCase : public ClashMarksTest, public ::testing::WithParamInterface<CaseCase> {};

TEST_P(ClashIgnoringCase, anExistingNameInAnotherCase_marksTheProposal_whereTheFileSystemFoldsCase) {
    FuseImage image(GetParam().kind);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    ASSERT_TRUE(image.put({{"Жук.txt", "beetle"}, {"ZHUK.TXT", "other"}})) << image.why();
    frmMain& w = startWindow();
    w.Dir1().setPath(image.root());
    ASSERT_EQ(w.ListTrans().count(), 1);
    EXPECT_EQ(w.ListTrans().text(0), QStringLiteral("Zhuk.txt"));
    EXPECT_EQ(marked(w, QStringLiteral("Жук.txt")), GetParam().clashes);
    if (GetParam().clashes) {
        EXPECT_EQ(tip(w, QStringLiteral("Жук.txt")),
                  QStringLiteral("Original name: Жук.txt\nAnother file here is already called \"ZHUK.TXT\""));
    }
    w.Dir1().setPath(work());  // leave the image, so that it can be unmounted
}

INSTANTIATE_TEST_SUITE_P(FuseDrivers, ClashIgnoringCase,
                         ::testing::Values(CaseCase{FuseFileSystem::fat32, true},
                                           CaseCase{FuseFileSystem::exfat, true},
                                           CaseCase{FuseFileSystem::ntfs, false}),
                         [](const auto& info) { return std::string(fileSystemName(info.param.kind)); });

TEST_F(ClashMarksTest, onTheLocalFileSystem_anotherCaseIsAnotherName) {
    put("Жук.txt");
    put("ZHUK.TXT");
    frmMain& w = startWindow();
    EXPECT_FALSE(marked(w, QStringLiteral("Жук.txt")));
}

}  // namespace
}  // namespace korvane::testing

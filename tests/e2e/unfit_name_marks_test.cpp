// Names that cannot be given, marked before Go! on the real main window over real folders:
// a proposal longer than the folder's file system takes (bytes here, UTF-16 units on exFAT
// through FUSE), one holding "/" (from a hand-written table), one that would hide its file;
// and Edit refusing a "/" or a NUL with a message.

#include <gtest/gtest.h>

#include <QColor>
#include <QPushButton>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/fuse_image.h"

namespace korvane::testing {
namespace {

std::string repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += piece;
    }
    return s;
}

class UnfitNameTest : public EndToEndTest {
protected:
    void put(const std::string& name) const { folder_.write("work/" + name, "x"); }
    static QVariant shown(frmMain& w, int row, int role) {
        const QAbstractItemModel* model = w.ListTrans().model();
        return model->data(model->index(row, 0), role);
    }
    static bool marked(frmMain& w, int row) {
        const QVariant colour = shown(w, row, Qt::ForegroundRole);
        return colour.isValid() && colour.value<QColor>() == QColor(255, 0, 0);
    }
    static QString tip(frmMain& w, int row) { return shown(w, row, Qt::ToolTipRole).toString(); }
};

// 74 capital Щ and ".txt": 152 bytes as a name, 300 as its proposal.
TEST_F(UnfitNameTest, aProposalOf300Bytes_isMarkedWithItsLength_andStaysChecked) {
    const std::string original = repeated("Щ", 74) + ".txt";
    put(original);
    put("кот.txt");
    frmMain& w = startWindow();
    ASSERT_EQ(w.ListTrans().count(), 2);
    const int row = w.ListRus().text(0) == QString::fromStdString(original) ? 0 : 1;
    ASSERT_EQ(w.Candidates().proposedUtf8(row).size(), 300u);
    EXPECT_TRUE(marked(w, row));
    EXPECT_EQ(tip(w, row),
              QStringLiteral("Original name: %1\nToo long for this folder's file system: 300 bytes, "
                             "it takes 255")
                  .arg(QString::fromStdString(original)));
    EXPECT_TRUE(w.ListTrans().checked(row)) << "a run may still try it, and is told why it fails";
    EXPECT_FALSE(marked(w, 1 - row));
}

// On exFAT a name is bounded by 255 UTF-16 units: a proposal of more than 255 bytes but
// fewer units is no mark there, one of more units is.
TEST_F(UnfitNameTest, onExfat_theLengthIsCountedInUtf16Units) {
    FuseImage image(FuseFileSystem::exfat);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    const std::string fits = repeated("é", 130) + "ж";  // 262 bytes, 132 units
    const std::string over = repeated("Щ", 70);         // 140 units, proposed as 280
    ASSERT_TRUE(image.put({{fits, "a"}, {over, "b"}})) << image.why();
    frmMain& w = startWindow();
    w.Dir1().setPath(image.root());
    ASSERT_EQ(w.ListTrans().count(), 2);
    for (int row = 0; row < 2; ++row) {
        const bool isOver = w.ListRus().text(row) == QString::fromStdString(over);
        EXPECT_EQ(marked(w, row), isOver) << row;
        if (isOver) {
            EXPECT_TRUE(tip(w, row).endsWith(
                QStringLiteral("Too long for this folder's file system: 280 UTF-16 units, it takes 255")));
        }
    }
    w.Dir1().setPath(work());  // leave the image, so that it can be unmounted
}

// "ь.txt" gives ".txt": the file would vanish from sight. A name that was hidden already
// keeps its dot without a mark.
TEST_F(UnfitNameTest, aProposalThatWouldHideItsFile_isMarkedAndLeftUnchecked) {
    put("ь.txt");
    put(".ёлка");
    frmMain& w = startWindow();
    ASSERT_EQ(transRows(), (QStringList{QStringLiteral(".yolka"), QStringLiteral(".txt")}));
    EXPECT_FALSE(marked(w, 0));
    EXPECT_TRUE(w.ListTrans().checked(0));
    EXPECT_TRUE(marked(w, 1));
    EXPECT_FALSE(w.ListTrans().checked(1));
    EXPECT_EQ(tip(w, 1),
              QStringLiteral("Original name: ь.txt\nThe new name begins with \".\": the file would be "
                             "hidden, so it is left unchecked"));
    pressGo(w);
    EXPECT_TRUE(folder_.exists("work/ь.txt")) << "an unchecked row is left alone";
}

// A hand-written table can give "/" (the editor refuses it): "жук.txt" proposed as "z/huk.txt".
TEST_F(UnfitNameTest, aProposalHoldingASlash_isMarked) {
    put("жук.txt");
    frmMain& w = startWindow();
    std::ifstream in(KORVANE_DEFAULT_LETTERS, std::ios::binary);
    std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string line = "\xE6, zh\r\n";
    ASSERT_NE(table.find(line), std::string::npos);
    programFolder_.write("Letters.txt", table.replace(table.find(line), line.size(), "\xE6, z/h\r\n"));
    ASSERT_TRUE(w.load());
    ASSERT_EQ(transRows(), QStringList{QStringLiteral("z/huk.txt")});
    EXPECT_TRUE(marked(w, 0));
    EXPECT_EQ(tip(w, 0), QStringLiteral("Original name: жук.txt\nA file name cannot hold a \"/\""));

    // Run all the same, it is refused as no plain name, and nothing is touched.
    folder_.makeFolder("work/z");
    const FolderSnapshot before = snapshot();
    dialogs_.answerMessage(MessageAnswer::Ignore);
    pressGo(w);
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text,
              question(badFileNameFailure(), QStringLiteral("жук.txt"), QStringLiteral("z/huk.txt")));
    EXPECT_TRUE(sameEntries(before, snapshot()));
}

TEST_F(UnfitNameTest, editRefusesASlashOrANul_withAMessage_andTheProposalStays) {
    put("жук.txt");
    frmMain& w = startWindow();
    for (const QString& typed :
         {QStringLiteral("a/b.txt"), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")}) {
        const std::size_t before = dialogs_.shown().size();
        w.ListTrans().setCurrentRow(0);
        dialogs_.answerInput(typed);
        dialogs_.answerMessage(MessageAnswer::Ok);
        w.findChild<QPushButton*>(QStringLiteral("cmdEdit"))->click();
        ASSERT_EQ(dialogs_.shown().size(), before + 2);  // the input box, then the refusal
        const ShownBox& refusal = dialogs_.shown().back();
        EXPECT_EQ(refusal.text,
                  QStringLiteral("The new name of \"жук.txt\" cannot hold a \"/\" or a NUL character, "
                                 "because no file name can.\r\nThe file keeps its proposed name."));
        EXPECT_EQ(refusal.icon, MessageIcon::Critical);
        EXPECT_EQ(transRows(), QStringList{QStringLiteral("zhuk.txt")});
        EXPECT_FALSE(marked(w, 0));
    }
}

}  // namespace
}  // namespace korvane::testing

// korvane-cli where no table file exists anywhere, as when its package is installed without
// the window program's: a copy of the built program alone in a folder, with no Letters.txt
// beside it, in ../share/korvane/, in the user's folders or in the system's.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/app/cli_process.h"
#include "tests/support/temp_folder.h"

namespace korvane::testing {
namespace {

class CliWithoutATableTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("bin");
        root_.makeFolder("work");
        root_.makeFolder("home");
        std::filesystem::copy_file(KORVANE_CLI, program());
        ::chmod(program().c_str(), 0755);
        root_.write("work/Щука.txt", "content");
    }
    std::string program() const { return root_.file("bin/korvane-cli"); }
    CliResult run() const { return runCliAt(program(), {"work"}, root_.path(), root_.file("home")); }

    TempFolder root_;
};

TEST_F(CliWithoutATableTest, givesTheNamesOfTheBuiltInDefaultTable) {
    const CliResult result = run();

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "work/Щука.txt -> work/Shchuka.txt\n");
    EXPECT_TRUE(root_.exists("work/Shchuka.txt"));
}

// A table that exists but cannot be read is an error, never replaced by the built-in one.
TEST_F(CliWithoutATableTest, aBrokenTableOfTheUsersOwnIsRefused_notPassedOver) {
    root_.makeFolder("home/config");
    root_.makeFolder("home/config/korvane");
    root_.write("home/config/korvane/Letters.txt", "\xe0, a\r\n");

    const CliResult result = run();

    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("cannot read the letter table"), std::string::npos) << result.err;
    EXPECT_TRUE(root_.exists("work/Щука.txt"));
}

}  // namespace
}  // namespace korvane::testing

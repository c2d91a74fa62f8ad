// korvane-cli against another user's hand: a journal forged to make --undo remove files
// outside the folder, or kept in a folder that another user made, is refused with its
// reason and nothing is touched; a name that would steer a terminal is never printed raw,
// in JSON either.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal_store.h"
#include "tests/app/cli_process.h"
#include "tests/journal/forged_journal.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace korvane::testing {
namespace {

class CliTrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("work");
        root_.makeFolder("outside");
        root_.makeFolder("home");
        root_.makeFolder("home/state");
        root_.write("work/Жук.txt", "жук");
        root_.write("outside/victim.txt", "not korvane's");
    }

    // Forges the journal where korvane-cli, run by run(), looks for it.
    void forge(const std::string& newName) {
        const ScopedEnvironment state({{"XDG_STATE_HOME", root_.file("home/state")}});
        const FileIdentity source = identityAt(root_.file("work/Жук.txt"));
        forgeJournal(root_.file("work"), {{JournalAction::copy, "Жук.txt", newName, source,
                                           identityAt(root_.file("outside/victim.txt"))}});
    }
    CliResult run(const std::vector<std::string>& arguments) const {
        return runCli(arguments, root_.path(), root_.file("home"));
    }

    TempFolder root_;
};

TEST_F(CliTrustTest, undo_ofAJournalNamingAPath_isRefusedAndRemovesNothing) {
    for (const std::string& name : {root_.file("outside/victim.txt"), std::string("../outside/victim.txt")}) {
        SCOPED_TRACE(name);
        forge(name);
        for (const char* dryRun : {"--dry-run", ""}) {
            std::vector<std::string> arguments = {"--undo", "work"};
            if (*dryRun != '\0') {
                arguments.insert(arguments.begin(), dryRun);
            }
            const CliResult undone = run(arguments);
            EXPECT_EQ(undone.status, 1);
            EXPECT_EQ(undone.out, "");
            EXPECT_EQ(
                undone.err,
                "korvane-cli: work: The journal of the last run in this folder cannot be used: line 2 holds "
                "a name that no file of the folder can have\n");
            EXPECT_EQ(root_.read("outside/victim.txt"), "not korvane's");
        }
    }
}

TEST_F(CliTrustTest, undo_ofAJournalInAFolderAnotherUserMade_isRefusedAndTheFolderKeptAsItWas) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    // A plain copy step: only the folder it is kept in gives it away.
    root_.write("work/Zhuk.txt", "жук");
    {
        const ScopedEnvironment state({{"XDG_STATE_HOME", root_.file("home/state")}});
        const FileIdentity source = identityAt(root_.file("work/Жук.txt"));
        forgeJournal(root_.file("work"), {{JournalAction::copy, "Жук.txt", "Zhuk.txt", source,
                                           identityAt(root_.file("work/Zhuk.txt"))}});
    }
    const std::string folder = root_.file("home/state/korvane");
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);

    const CliResult undone = run({"--undo", "work"});

    EXPECT_EQ(undone.status, 1);
    EXPECT_EQ(undone.err,
              "korvane-cli: work: The journal of the last run in this folder cannot be used: the folder \"" +
                  folder + "\" belongs to another user\n");
    EXPECT_TRUE(root_.exists("work/Zhuk.txt"));
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    // A run refuses to keep its journal there, and so renames nothing.
    const CliResult renamed = run({"work"});
    EXPECT_EQ(renamed.status, 1);
    EXPECT_NE(renamed.err.find("The journal of this run cannot be written: the folder \"" + folder +
                               "\" belongs to another user"),
              std::string::npos)
        << renamed.err;
    EXPECT_TRUE(root_.exists("work/Жук.txt"));
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// The whole run, from the listing to the copy, while another user swaps her file and a link to
// a file of root's, back and forth as fast as she can: every copy is her file's bytes, a link,
// or a failure, never the bytes the link leads to.
TEST_F(CliTrustTest, copy_ofAFileSwappedWithALinkMeanwhile_neverGivesTheLinksTargetsBytes) {
    constexpr int kRuns = 300;
    ::unlink(root_.file("work/Жук.txt").c_str());
    root_.makeFolder("private");
    root_.write("private/secret.txt", "root's secret");
    root_.write("work/Секрет.txt", "her own file");
    ASSERT_EQ(::symlink(root_.file("private/secret.txt").c_str(), root_.file("work/.swap").c_str()), 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string a = root_.file("work/Секрет.txt");
        const std::string b = root_.file("work/.swap");
        while (!stop) {
            ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        }
    });
    int files = 0;
    int links = 0;
    int failures = 0;
    int leaks = 0;
    for (int run = 0; run < kRuns; ++run) {
        const CliResult result = this->run({"--copy", "-q", "work"});
        struct stat copy {};
        if (::lstat(root_.file("work/Sekret.txt").c_str(), &copy) != 0) {
            ++failures;
            EXPECT_EQ(result.status, 1) << result.err;
            continue;
        }
        if (S_ISLNK(copy.st_mode)) {
            ++links;
        } else if (root_.read("work/Sekret.txt") == "her own file") {
            ++files;
        } else {
            ++leaks;
        }
        ::unlink(root_.file("work/Sekret.txt").c_str());
    }
    stop = true;
    swapper.join();
    std::cout << "runs " << kRuns << ": " << files << " copies of her file, " << links << " links, "
              << failures << " failures, " << leaks << " leaks of the target's bytes\n";
    RecordProperty("leaks", leaks);
    EXPECT_EQ(leaks, 0);
}

// QJsonDocument writes U+202E, U+2028 and C1 controls as they are; every field escapes them,
// and a JSON reader gets the real text back.
TEST_F(CliTrustTest, json_escapesBidiControlsLineSeparatorsAndC1Controls_inEveryField) {
    const std::string name = "Жук\u202Etxt\u2028\u0085\u200F.exe";
    ::unlink(root_.file("work/Жук.txt").c_str());
    root_.write("work/" + name, "x");

    const CliResult result = run({"--json", "--dry-run", "work"});

    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* raw : {"\u202E", "\u2028", "\u0085", "\u200F"}) {
        EXPECT_EQ(result.out.find(raw), std::string::npos) << result.out;
    }
    EXPECT_NE(result.out.find("\"text\":\"Жук\\u202etxt\\u2028\\u0085\\u200f.exe\""), std::string::npos)
        << result.out;
    const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    EXPECT_EQ(entry.value("text").toString(), QString::fromStdString(name));
    EXPECT_EQ(entry.value("original").toString(),
              "Жук\\xe2\\x80\\xaetxt\\xe2\\x80\\xa8\\xc2\\x85\\xe2\\x80\\x8f.exe");
}

}  // namespace
}  // namespace korvane::testing

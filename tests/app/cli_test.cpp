// korvane-cli as a user or a script runs it: the real built program over real folders with
// real Cyrillic names and the default Letters.txt. Every case compares the whole folder with
// a snapshot (names, contents, permissions, modification times), changed only by what the
// case expects, so a case cannot pass while a file was lost, replaced or altered.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/app/cli_process.h"
#include "tests/e2e/folder_snapshot.h"
#include "tests/support/fuse_image.h"
#include "tests/support/immutable.h"
#include "tests/support/refused_call.h"
#include "tests/support/temp_folder.h"

namespace korvane::testing {
namespace {

// The lines of a text, each without its line feed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> sortedLines(const std::string& text) {
    return sorted(lines(text));
}

// The bytes behind the escaped form the command prints names in.
std::string unescape(const std::string& escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            out.push_back(escaped[i]);
            continue;
        }
        const char kind = escaped.at(++i);
        if (kind == 'x') {
            out.push_back(static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(kind == 'n' ? '\n' : kind == 't' ? '\t' : kind == 'r' ? '\r' : kind);
        }
    }
    return out;
}

// The snapshot after the folder `from` and everything below it moved to `to`.
FolderSnapshot& renamedTree(FolderSnapshot& snapshot, const std::string& from, const std::string& to) {
    std::vector<std::string> below;
    for (const auto& [path, entry] : snapshot.entries()) {
        if (path == from || path.rfind(from + "/", 0) == 0) {
            below.push_back(path);
        }
    }
    for (const std::string& path : below) {
        snapshot.renamed(path, to + path.substr(from.size()));
    }
    return snapshot;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("work");
        root_.makeFolder("home");
    }

    // A file below the work folder, its folders made as needed, its content naming it.
    void put(const std::string& relative, const std::string& content = "") {
        std::string made = root_.file("work");
        for (std::size_t slash = relative.find('/'); slash != std::string::npos;
             slash = relative.find('/', slash + 1)) {
            ::mkdir((made + "/" + relative.substr(0, slash)).c_str(), 0755);
        }
        root_.write("work/" + relative, content.empty() ? "content of " + relative : content);
    }
    std::string work(const std::string& relative = "") const {
        return relative.empty() ? root_.file("work") : root_.file("work/" + relative);
    }
    FolderSnapshot snapshot() const { return FolderSnapshot::of(work()); }
    CliResult run(const std::vector<std::string>& arguments) const {
        return runCli(arguments, root_.path(), root_.file("home"));
    }

    TempFolder root_;
};

TEST_F(CliTest, rename_givesEveryCandidateItsLatinNameAndPrintsOneLineEach) {
    put("Жук.txt");
    put("ЖУК.txt");
    put("Отчёт 15.doc");
    put("мышь.doc");
    put("plain.txt");
    put("Папка/Файл.txt");  // a sub-folder's files wait for --recursive
    FolderSnapshot expected = snapshot();
    expected.renamed("Жук.txt", "Zhuk.txt")
        .renamed("ЖУК.txt", "ZHUK.txt")
        .renamed("Отчёт 15.doc", "Otchyot 15.doc")
        .renamed("мышь.doc", "mysh.doc");

    const CliResult result = run({"work"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(sortedLines(result.out),
              sorted({"work/Жук.txt -> work/Zhuk.txt", "work/ЖУК.txt -> work/ZHUK.txt",
                      "work/мышь.doc -> work/mysh.doc", "work/Отчёт 15.doc -> work/Otchyot 15.doc"}));
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

TEST_F(CliTest, copy_writesNewFilesBesideTheOriginals) {
    put("Жук.txt", "жук");
    put("Отчёт.doc", std::string(200000, 'x'));
    ::chmod(work("Отчёт.doc").c_str(), 0640);
    FolderSnapshot expected = snapshot();
    expected.copied("Жук.txt", "Zhuk.txt").copied("Отчёт.doc", "Otchyot.doc");

    const CliResult result = run({"--copy", "work"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(sortedLines(result.out),
              sorted({"work/Жук.txt -> work/Zhuk.txt", "work/Отчёт.doc -> work/Otchyot.doc"}));
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

TEST_F(CliTest, dryRun_changesNothingByteForByteAndForetellsTheRealRun) {
    // Every kind of trouble: a clash, a name that is not UTF-8, a line feed in a name,
    // Cyrillic folders three levels deep, a file without Russian letters, a temporary
    // that a killed copy left (a run removes it; a dry run leaves it), and a name whose
    // Latin form is longer than the file system takes (74 Щ: 300 bytes with ".txt").
    const std::string tooLong = [] {
        std::string name;
        for (int i = 0; i < 74; ++i) {
            name += "Щ";
        }
        return name + ".txt";
    }();
    put(tooLong);
    for (const char* relative :
         {"Жук.txt", "Zhuk.txt", "\xc6\xf3\xea.doc", "Нов\nая.txt", "Документы/.korvane-0123456789ab.tmp",
          "Документы/Отчёт.doc", "Документы/Квартал/Итог.txt", "Документы/Квартал/Глубже/Щука.txt",
          "Документы/Квартал/Глубже/notes.txt"}) {
        put(relative);
    }
    const FolderSnapshot before = snapshot();
    const std::vector<std::string> options = {"-r", "--folders", "work"};

    std::vector<std::string> dryOptions = options;
    dryOptions.insert(dryOptions.begin(), "--dry-run");
    const CliResult dry = run(dryOptions);

    EXPECT_TRUE(sameEntries(before, snapshot()));
    EXPECT_NE(dry.out, "");
    // The dry run prints what the run then does, the clash included, line for line.
    const CliResult real = run(options);
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(dry.err, real.err);
    EXPECT_EQ(dry.status, real.status);
    EXPECT_EQ(real.status, 1);
    EXPECT_NE(real.err.find(tooLong + " -> "), std::string::npos) << real.err;
    EXPECT_NE(real.err.find(": File name too long"), std::string::npos) << real.err;

    // JSON says so too: failed, not planned.
    put(tooLong);
    const CliResult json = run({"--dry-run", "--json", "work/" + tooLong});
    EXPECT_NE(json.out.find(R"("result":"failed")"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(R"("description":"File name too long")"), std::string::npos) << json.out;
}

// On a stick's file system, which ignores case, a name clashes with one that differs only
// in case: with a file there ("zhuk.TXT") or with what another file is given before it
// ("МЫШ.DOC" and "Мышь.doc" become "MYSH.DOC" and "Mysh.doc"). The dry run must foretell
// these failures too, with the folder named and with its files named one by one.
class CliOnStickTest : public CliTest,
                       public ::testing::WithParamInterface<std::tuple<FuseFileSystem, bool>> {};

TEST_P(CliOnStickTest, dryRun_foretellsTheClashesOfNamesThatDifferOnlyInCase) {
    const auto [kind, filesNamed] = GetParam();
    FuseImage image(kind);
    const std::vector<std::string> names = {"Жук.txt", "zhuk.TXT", "МЫШ.DOC", "Мышь.doc", "Ёлка.mp3"};
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names) {
        files.emplace_back(name, "content of " + name);
    }
    if (!image.mounted() || !image.put(files)) {
        GTEST_SKIP() << image.why();
    }
    std::vector<std::string> arguments = {image.root()};
    if (filesNamed) {
        arguments.clear();
        for (const std::string& name : names) {
            arguments.push_back(image.file(name));
        }
    }
    const FolderSnapshot before = FolderSnapshot::of(image.root());

    std::vector<std::string> dryArguments = arguments;
    dryArguments.insert(dryArguments.begin(), "--dry-run");
    const CliResult dry = run(dryArguments);

    EXPECT_TRUE(sameEntries(before, FolderSnapshot::of(image.root())));
    const CliResult real = run(arguments);
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(dry.err, real.err);
    EXPECT_EQ(dry.status, real.status);
    EXPECT_EQ(lines(real.err).size(), 2U) << real.err;
}

INSTANTIATE_TEST_SUITE_P(FuseDrivers, CliOnStickTest,
                         ::testing::Combine(::testing::Values(FuseFileSystem::fat32, FuseFileSystem::exfat,
                                                              FuseFileSystem::ntfsIgnoringCase),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(fileSystemName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_filesNamed" : "_folderNamed");
                         });

TEST_F(CliTest, foldersWithRecursion_renamesAThreeLevelTreeDeepestFirst) {
    put("Корень.txt", "1");
    put("Документы/Отчёт.doc", "2");
    put("Документы/Квартал первый/Итог.txt", "3");
    put("Документы/Квартал первый/Глубже/Щука.txt", "4");
    put("Документы/Квартал первый/Глубже/notes.txt", "5");
    put("Фото/Ёлка.jpg", "6");
    FolderSnapshot expected = snapshot();
    expected.renamed("Корень.txt", "Koren.txt")
        .renamed("Документы/Отчёт.doc", "Документы/Otchyot.doc")
        .renamed("Документы/Квартал первый/Итог.txt", "Документы/Квартал первый/Itog.txt")
        .renamed("Документы/Квартал первый/Глубже/Щука.txt", "Документы/Квартал первый/Глубже/Shchuka.txt")
        .renamed("Фото/Ёлка.jpg", "Фото/Yolka.jpg");
    renamedTree(expected, "Документы/Квартал первый/Глубже", "Документы/Квартал первый/Glubzhe");
    renamedTree(expected, "Документы/Квартал первый", "Документы/Kvartal pervyy");
    renamedTree(expected, "Документы", "Dokumenty");
    renamedTree(expected, "Фото", "Foto");

    const CliResult result = run({"-r", "--folders", "work"});

    EXPECT_EQ(result.status, 0) << result.err;
    // Every file is still there, under its new path, with its content and times.
    EXPECT_TRUE(sameEntries(expected, snapshot()));
    // A folder is renamed only after everything below it, so each printed path was valid.
    const std::vector<std::string> printed = lines(result.out);
    const auto at = [&](const std::string& line) {
        return std::find(printed.begin(), printed.end(), line) - printed.begin();
    };
    const auto deepest = at("work/Документы/Квартал первый/Глубже -> work/Документы/Квартал первый/Glubzhe");
    const auto middle = at("work/Документы/Квартал первый -> work/Документы/Kvartal pervyy");
    const auto top = at("work/Документы -> work/Dokumenty");
    const auto deepFile =
        at("work/Документы/Квартал первый/Глубже/Щука.txt -> "
           "work/Документы/Квартал первый/Глубже/Shchuka.txt");
    EXPECT_LT(deepFile, deepest);
    EXPECT_LT(deepest, middle);
    EXPECT_LT(middle, top);
    EXPECT_LT(top, static_cast<long>(printed.size()));
    EXPECT_EQ(printed.size(), 9u);
}

TEST_F(CliTest, recursion_doesNotFollowALinkToAFolder) {
    root_.makeFolder("outside");
    root_.write("outside/Жук.txt", "outside");
    put("Файл.txt");
    ASSERT_EQ(::symlink("../outside", work("Ссылка").c_str()), 0);
    const FolderSnapshot outside = FolderSnapshot::of(root_.file("outside"));
    FolderSnapshot expected = snapshot();
    expected.renamed("Файл.txt", "Fayl.txt");

    const CliResult result = run({"-r", "work"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(sameEntries(expected, snapshot()));
    EXPECT_TRUE(sameEntries(outside, FolderSnapshot::of(root_.file("outside"))));
}

TEST_F(CliTest, clash_keepsBothFilesReportsTheFailureAndGoesOn) {
    put("Жук.txt", "new");
    put("Zhuk.txt", "old");
    put("Щука.txt");
    FolderSnapshot expected = snapshot();
    expected.renamed("Щука.txt", "Shchuka.txt");

    const CliResult result = run({"work"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "korvane-cli: work/Жук.txt -> work/Zhuk.txt: File exists\n");
    EXPECT_EQ(result.out, "work/Щука.txt -> work/Shchuka.txt\n");
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

// "ь" has no Latin letters: "ь.txt" would become the hidden ".txt". The file is left as it is,
// said as a failure, in the dry run and the run alike; the other files are renamed.
TEST_F(CliTest, nameThatWouldHideTheFile_isLeftAsItIsAndSaid) {
    put("ь.txt");
    put("Щука.txt");
    FolderSnapshot expected = snapshot();
    expected.renamed("Щука.txt", "Shchuka.txt");
    const std::string said =
        "korvane-cli: work/ь.txt -> work/.txt: The new name begins with \".\": the file would be "
        "hidden, so it is left as it is\n";

    const CliResult dry = run({"--dry-run", "work"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.err, said);
    const CliResult result = run({"work"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, said);
    EXPECT_EQ(result.out, "work/Щука.txt -> work/Shchuka.txt\n");
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

TEST_F(CliTest, stop_endsTheRunAtTheFirstFailure) {
    put("Аист.txt", "new");
    put("Aist.txt", "old");
    put("Яблоко.txt");
    const FolderSnapshot before = snapshot();

    const CliResult result = run({"--stop", "work"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "korvane-cli: work/Аист.txt -> work/Aist.txt: File exists\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(sameEntries(before, snapshot()));
}

TEST_F(CliTest, nameThatIsNotUtf8_isPrintedAsReadWithHowItWasRead) {
    put("\xc6\xf3\xea.txt", "cp1251");          // "Жук.txt" in Windows-1251
    put("\x1b[31m\xca\xee\xf2.txt", "cp1251");  // "Кот.txt" after a terminal escape
    FolderSnapshot expected = snapshot();
    expected.renamed("\xc6\xf3\xea.txt", "Zhuk.txt").renamed("\x1b[31m\xca\xee\xf2.txt", "\x1b[31mKot.txt");

    const CliResult result = run({"work"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(sortedLines(result.out),
              sorted({"work/Жук.txt -> work/Zhuk.txt (read as Windows-1251)",
                      "work/\\x1b[31mКот.txt -> work/\\x1b[31mKot.txt (read as Windows-1251)"}));
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

// A folder of an old archive in KOI8-R: its short name, which alone would read as
// Windows-1251 ("АЗ.pdf"), is read as its folder's other names, whether the folder or the
// file is named.
TEST_F(CliTest, aShortLegacyNameIsReadAsItsFolder_alsoWhenTheFileIsNamed) {
    // "Отчёт за квартал.doc", "Фотографии с дачи.jpg", "Договор аренды.pdf", "юг.pdf".
    put("\xef\xd4\xde\xa3\xd4 \xda\xc1 \xcb\xd7\xc1\xd2\xd4\xc1\xcc.doc");
    put("\xe6\xcf\xd4\xcf\xc7\xd2\xc1\xc6\xc9\xc9 \xd3 \xc4\xc1\xde\xc9.jpg");
    put("\xe4\xcf\xc7\xcf\xd7\xcf\xd2 \xc1\xd2\xc5\xce\xc4\xd9.pdf");
    put("\xc0\xc7.pdf");

    const CliResult folder = run({"--dry-run", "work"});
    const CliResult file = run({"--dry-run", "work/\xc0\xc7.pdf"});

    EXPECT_EQ(folder.status, 0) << folder.err;
    EXPECT_NE(folder.out.find("work/юг.pdf -> work/yug.pdf (read as KOI8-R)\n"), std::string::npos)
        << folder.out;
    EXPECT_EQ(file.out, "work/юг.pdf -> work/yug.pdf (read as KOI8-R)\n") << file.err;
}

TEST_F(CliTest, nameWithALineFeed_isPrintedEscapedOnOneLineAndRenamedRight) {
    put("Нов\nая.txt");
    put("\x1b[31mКрасный");  // a terminal escape sequence must not reach the terminal
    FolderSnapshot expected = snapshot();
    expected.renamed("Нов\nая.txt", "Nov\naya.txt").renamed("\x1b[31mКрасный", "\x1b[31mKrasnyy");

    const CliResult result = run({"work"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(sortedLines(result.out), sorted({"work/Нов\\nая.txt -> work/Nov\\naya.txt",
                                               "work/\\x1b[31mКрасный -> work/\\x1b[31mKrasnyy"}));
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

TEST_F(CliTest, filePath_treatsThatFileAlone) {
    put("Жук.txt");
    put("Щука.txt");
    FolderSnapshot expected = snapshot();
    expected.renamed("Жук.txt", "Zhuk.txt");

    const CliResult result = run({"work/Жук.txt"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "work/Жук.txt -> work/Zhuk.txt\n");
    EXPECT_TRUE(sameEntries(expected, snapshot()));
    // Named from inside its folder, the file is printed as it was named.
    EXPECT_EQ(runCli({"Щука.txt"}, work(), root_.file("home")).out, "Щука.txt -> Shchuka.txt\n");
}

struct OneRunCase {
    const char* label;
    std::vector<std::string> arguments;
    std::vector<std::string> printed;  // in order
};

void PrintTo(const OneRunCase& c, std::ostream* out) {
    *out << c.label;
}

class CliOneRunTest : public CliTest, public ::testing::WithParamInterface<OneRunCase> {};

TEST_P(CliOneRunTest, filesOfOneFolderNamedOneByOne_areOneRunThere_thatUndoTakesBackWhole) {
    put("Жук.txt");
    put("Папка/Щука.txt");
    put("Юля.txt");
    const FolderSnapshot before = snapshot();

    const CliResult result = run(GetParam().arguments);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lines(result.out), GetParam().printed);
    const CliResult undone = run({"--undo", "work"});
    EXPECT_EQ(undone.status, 0) << undone.err;
    run({"--undo", "work/Папка"});
    EXPECT_TRUE(sameEntries(before, snapshot()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOneRunTest,
    ::testing::Values(
        // As find lists them: a folder's files around those of its sub-folder.
        OneRunCase{"aroundAnotherFoldersFile",
                   {"work/Жук.txt", "work/Папка/Щука.txt", "work/Юля.txt"},
                   {"work/Жук.txt -> work/Zhuk.txt", "work/Юля.txt -> work/Yulya.txt",
                    "work/Папка/Щука.txt -> work/Папка/Shchuka.txt"}},
        // Each is printed as it was named.
        OneRunCase{"folderSpelledTwoWays",
                   {"work/Жук.txt", "./work/Юля.txt"},
                   {"work/Жук.txt -> work/Zhuk.txt", "./work/Юля.txt -> ./work/Yulya.txt"}}),
    [](const ::testing::TestParamInfo<OneRunCase>& info) { return std::string(info.param.label); });

TEST_F(CliTest, missingPath_isAFailureAndTheOtherPathsAreTreated) {
    put("Жук.txt");
    FolderSnapshot expected = snapshot();
    expected.renamed("Жук.txt", "Zhuk.txt");

    const CliResult result = run({"nowhere", "work"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "korvane-cli: nowhere: No such file or directory\n");
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

TEST_F(CliTest, undo_takesTheLastRunBackAsTheJournalHoldsIt) {
    put("Жук.txt");
    put("\xc6\xf3\xea.doc");  // not UTF-8: given back its own bytes
    put("Папка/Щука.txt");
    const FolderSnapshot before = snapshot();
    ASSERT_EQ(run({"-r", "--folders", "work"}).status, 0);
    ASSERT_FALSE(root_.exists("work/Жук.txt"));

    const CliResult undone = run({"--undo", "work"});

    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(sortedLines(undone.out),
              sorted({"work/Papka -> work/Папка", "work/Zhuk.doc -> work/\\xc6\\xf3\\xea.doc",
                      "work/Zhuk.txt -> work/Жук.txt"}));
    // Each folder has its own journal: the sub-folder's run is taken back in it.
    const CliResult inner = run({"--undo", "work/Папка"});
    EXPECT_EQ(inner.status, 0) << inner.err;
    EXPECT_TRUE(sameEntries(before, snapshot()));
    // Nothing is left to take back.
    const CliResult again = run({"--undo", "work"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "korvane-cli: work: no run to take back here\n");
}

// A step that fails (answered Ignore, as the command answers every failure) stays in the journal:
// a second --undo, once the file is freed, takes it back.
TEST_F(CliTest, undo_aStepThatFailedStaysToTakeBackOnceTheFileIsFreed) {
    put("Жук.txt");
    put("Щука.txt");
    const FolderSnapshot before = snapshot();
    ASSERT_EQ(run({"work"}).status, 0);
    FolderSnapshot renamed = snapshot();
    {
        Immutable locked(work("Zhuk.txt"));
        if (!locked.ok()) {
            GTEST_SKIP() << "cannot make a file immutable here: " << locked.why();
        }
        const CliResult failed = run({"--undo", "work"});
        EXPECT_EQ(failed.status, 1);
        EXPECT_NE(failed.err.find("Zhuk.txt"), std::string::npos) << failed.err;
        EXPECT_EQ(failed.out, "work/Shchuka.txt -> work/Щука.txt\n");
    }
    const CliResult again = run({"--undo", "work"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "work/Zhuk.txt -> work/Жук.txt\n");
    EXPECT_TRUE(sameEntries(before, snapshot()));
    EXPECT_EQ(run({"--undo", "work"}).err, "korvane-cli: work: no run to take back here\n");
}

// Two names that the user gave one file (ln) are a clash like any other, in the dry run and in
// the run: both names stay.
TEST_F(CliTest, hardLinkUnderTheNewName_isAClashInTheDryRunAndTheRun_bothNamesStay) {
    put("Жук.txt", "жук");
    ASSERT_EQ(::link(work("Жук.txt").c_str(), work("Zhuk.txt").c_str()), 0) << std::strerror(errno);
    put("Щука.txt");
    const FolderSnapshot before = snapshot();
    const std::string clash = "korvane-cli: work/Жук.txt -> work/Zhuk.txt: File exists\n";

    const CliResult dry = run({"-n", "work"});
    EXPECT_EQ(dry.err, clash);
    EXPECT_TRUE(sameEntries(before, snapshot()));
    const CliResult real = run({"work"});
    EXPECT_EQ(real.status, 1);
    EXPECT_EQ(real.err, clash);
    EXPECT_EQ(real.out, dry.out);
    FolderSnapshot expected = before;
    expected.renamed("Щука.txt", "Shchuka.txt");
    EXPECT_TRUE(sameEntries(expected, snapshot()));
    struct stat status {};
    ASSERT_EQ(::stat(work("Жук.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 2u);
}

TEST_F(CliTest, undo_andItsDryRun_removeCopiesButLeaveAFileChangedSinceAlone) {
    put("Жук.txt");
    put("Щука.txt");
    ASSERT_EQ(run({"--copy", "work"}).status, 0);
    root_.write("work/Shchuka.txt", "changed after the run");
    const FolderSnapshot afterRun = snapshot();
    std::map<std::string, SnapshotEntry> left = afterRun.entries();
    ASSERT_EQ(left.erase("Zhuk.txt"), 1u);

    // A dry run foretells what the undo does, the changed copy left alone, and changes nothing.
    const CliResult foretold = run({"--dry-run", "--undo", "work"});
    EXPECT_EQ(foretold.status, 1);
    EXPECT_EQ(foretold.out, "removed work/Zhuk.txt\n");
    EXPECT_NE(foretold.err.find("korvane-cli: work/Shchuka.txt: not changed back: "), std::string::npos)
        << foretold.err;
    EXPECT_TRUE(sameEntries(afterRun, snapshot()));

    const CliResult undone = run({"--undo", "work"});

    EXPECT_EQ(undone.status, 1);
    EXPECT_EQ(undone.out, "removed work/Zhuk.txt\n");
    EXPECT_NE(undone.err.find("korvane-cli: work/Shchuka.txt: not changed back: "), std::string::npos)
        << undone.err;
    // The unchanged copy is gone; the originals and the changed copy are as they were.
    EXPECT_EQ(snapshot().entries(), left);
}

TEST_F(CliTest, jsonOfAnUndo_saysWhatEachStepTookBack) {
    put("Копии/Жук.txt");
    put("Имена/Щука.txt");
    ASSERT_EQ(run({"--copy", "work/Копии"}).status, 0);
    ASSERT_EQ(run({"work/Имена"}).status, 0);

    struct Case {
        const char* folder;
        const char* action;  // a copy taken back is removed, not renamed
        const char* path;
    };
    for (const Case& c : {Case{"work/Копии", "undo copy", "work/Копии/Zhuk.txt"},
                          Case{"work/Имена", "undo rename", "work/Имена/Shchuka.txt"}}) {
        const CliResult undone = run({"--json", "--undo", c.folder});
        EXPECT_EQ(undone.status, 0) << undone.err;
        const QJsonObject step = QJsonDocument::fromJson(QByteArray::fromStdString(undone.out)).object();
        EXPECT_EQ(step.value("action").toString(), c.action) << undone.out;
        EXPECT_EQ(step.value("result").toString(), "done") << undone.out;
        EXPECT_EQ(step.value("path").toString(), QString::fromUtf8(c.path)) << undone.out;
    }
    EXPECT_FALSE(root_.exists("work/Копии/Zhuk.txt"));
    EXPECT_TRUE(root_.exists("work/Имена/Щука.txt"));
}

TEST_F(CliTest, noJournal_leavesNothingToTakeBack) {
    put("Жук.txt");
    ASSERT_EQ(run({"--no-journal", "work"}).status, 0);

    const CliResult undone = run({"--undo", "work"});

    EXPECT_EQ(undone.status, 1);
    EXPECT_TRUE(root_.exists("work/Zhuk.txt"));
}

// A disk that fails every fdatasync: the files are renamed, but the journal --undo needs may not
// survive a crash, and a run that cannot say it will be taken back is not a success. A run this
// small ends before the syncer's first pass, so only its last pass meets the failure.
TEST_F(CliTest, journalThatCannotBeSynced_failsTheRunAndSaysSo_theFilesRenamedAllTheSame) {
    put("Жук.txt");
    put("мышь.doc");
    FolderSnapshot expected = snapshot();
    expected.renamed("Жук.txt", "Zhuk.txt").renamed("мышь.doc", "mysh.doc");

    const RefusedOutcome outcome = runWithCallRefused(SYS_fdatasync, EIO, [&] {
        const CliResult result = run({"-q", "work"});
        root_.write("status", std::to_string(result.status));
        root_.write("err", result.err);
    });
    if (!outcome.ran) {
        GTEST_SKIP() << outcome.why;
    }

    ASSERT_EQ(outcome.failure, 0);
    EXPECT_EQ(root_.read("status"), "1");
    EXPECT_NE(root_.read("err").find("The journal of this run cannot be written: " +
                                     std::string(std::strerror(EIO))),
              std::string::npos)
        << root_.read("err");
    EXPECT_TRUE(sameEntries(expected, snapshot()));
}

struct UsageCase {
    const char* label;
    std::vector<std::string> arguments;
    const char* message;  // what standard error must say
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.label;
}

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsageTest, usageError_exitsTwoWithAMessageAndTouchesNothing) {
    put("Жук.txt");
    put("Папка/Щука.txt");
    const FolderSnapshot before = snapshot();

    const CliResult result = run(GetParam().arguments);

    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(sameEntries(before, snapshot()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageTest,
    ::testing::Values(
        UsageCase{"noPath", {}, "missing PATH"}, UsageCase{"unknownOption", {"--bogus", "work"}, "--bogus"},
        UsageCase{"unknownShortOption", {"-x", "work"}, "-x"},
        UsageCase{"copyWithFolders", {"--copy", "--folders", "-r", "work"}, "cannot be used with --copy"},
        UsageCase{"tableWithoutFile", {"work", "--table"}, "--table"},
        UsageCase{"unknownStandard", {"--standard", "nowhere", "work"}, "no standard table 'nowhere'"},
        // An argument quoted by the message reaches the terminal escaped, as a name would.
        UsageCase{"unknownOptionWithAnEscape", {"-\x1b[31mЖук.txt", "work"}, ": -\\x1b[31mЖук.txt\n"},
        UsageCase{"unknownStandardWithAnEscape",
                  {"--standard", "\x1b[31m", "work"},
                  "no standard table '\\x1b[31m'"},
        UsageCase{"tableAndStandard", {"--table", "x.txt", "--standard", "icao", "work"}, "give one"},
        UsageCase{"undoWithPaths", {"--undo", "work", "work"}, "give it the folder alone"},
        UsageCase{"tableMissing",
                  {"--table", "nowhere.txt", "work"},
                  "cannot read the letter table nowhere.txt: No such file or directory"},
        UsageCase{
            "tableTooShort", {"--table", "work/Папка/Щука.txt", "work"}, "cannot read the letter table"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.label); });

TEST_F(CliTest, help_andVersion_printToStandardOutputAndExitZero) {
    const CliResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: korvane-cli [OPTIONS] [PATH...]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
    const CliResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("korvane-cli ", 0), 0u) << version.out;
}

TEST_F(CliTest, table_givesTheLettersOfTheNamedFile) {
    put("Жук.txt");
    // The default table with ж written as "j".
    std::string letters;
    const char* rows[] = {"\xb8, yo", "\xe0, a",  "\xe1, b",  "\xe2, v",  "\xe3, g",  "\xe4, d",    "\xe5, e",
                          "\xe6, j",  "\xe7, z",  "\xe8, i",  "\xe9, y",  "\xea, k",  "\xeb, l",    "\xec, m",
                          "\xed, n",  "\xee, o",  "\xef, p",  "\xf0, r",  "\xf1, s",  "\xf2, t",    "\xf3, u",
                          "\xf4, f",  "\xf5, kh", "\xf6, ts", "\xf7, ch", "\xf8, sh", "\xf9, shch", "\xfa, ",
                          "\xfb, y",  "\xfc, ",   "\xfd, e",  "\xfe, yu", "\xff, ya"};
    for (const char* row : rows) {
        letters += std::string(row) + "\r\n";
    }
    root_.write("French.txt", letters);

    const CliResult result = run({"--table", "French.txt", "work"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "work/Жук.txt -> work/Juk.txt\n");
}

TEST_F(CliTest, standard_givesTheLettersOfABuiltInTable) {
    put("Юля.txt");

    const CliResult listed = run({"--list-standards"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("icao\tICAO Doc 9303 (passports)\n"), std::string::npos) << listed.out;

    const CliResult result = run({"--standard", "icao", "work"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "work/Юля.txt -> work/Iulia.txt\n");
    EXPECT_TRUE(root_.exists("work/Iulia.txt"));
}

TEST_F(CliTest, json_givesOneObjectPerEntryThatAScriptCanReadBack) {
    put("Жук.txt", "new");
    put("Zhuk.txt", "old");
    put("\xd9\xf3\xea\xe0.txt");  // "Щука.txt" in Windows-1251
    put("Р’РёР»РєР°.txt");        // "Вилка.txt" in UTF-8 garbled through Windows-1251
    put("Нов\nая.txt");
    put("Папка/Файл.txt");

    const CliResult result = run({"--json", "-r", "--folders", "work"});

    EXPECT_EQ(result.status, 1);
    std::map<std::string, QJsonObject> byOriginal;  // by the raw bytes of the original name
    for (const std::string& line : lines(result.out)) {
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        ASSERT_TRUE(document.isObject()) << line;
        const QJsonObject object = document.object();
        byOriginal[unescape(object.value("original").toString().toStdString())] = object;
    }
    ASSERT_EQ(byOriginal.size(), 6u) << result.out;

    const QJsonObject clash = byOriginal.at("Жук.txt");
    EXPECT_EQ(clash.value("result").toString(), "failed");
    EXPECT_EQ(clash.value("new").toString(), "Zhuk.txt");
    EXPECT_EQ(clash.value("error").toObject().value("number").toInt(), EEXIST);
    EXPECT_EQ(clash.value("error").toObject().value("description").toString(), "File exists");

    const QJsonObject legacy = byOriginal.at("\xd9\xf3\xea\xe0.txt");
    EXPECT_EQ(legacy.value("result").toString(), "done");
    EXPECT_EQ(legacy.value("action").toString(), "rename");
    EXPECT_EQ(legacy.value("type").toString(), "file");
    EXPECT_EQ(legacy.value("text").toString(), QString::fromUtf8("Щука.txt"));
    EXPECT_EQ(legacy.value("new").toString(), "Shchuka.txt");
    EXPECT_EQ(unescape(legacy.value("path").toString().toStdString()), "work/\xd9\xf3\xea\xe0.txt");
    EXPECT_EQ(legacy.value("read_as").toString(), "windows-1251");
    EXPECT_EQ(legacy.value("raw").toString(), "d9f3eae02e747874");
    EXPECT_TRUE(root_.exists("work/Shchuka.txt"));

    const QJsonObject garbled = byOriginal.at("Р’РёР»РєР°.txt");
    EXPECT_EQ(garbled.value("text").toString(), QString::fromUtf8("Вилка.txt"));
    EXPECT_EQ(garbled.value("read_as").toString(), "utf-8 garbled through windows-1251");
    EXPECT_EQ(garbled.value("raw").toString(), "d0a0e28099d0a0d191d0a0c2bbd0a0d194d0a0c2b02e747874");
    EXPECT_EQ(clash.value("read_as").toString(), "utf-8");

    const QJsonObject newline = byOriginal.at("Нов\nая.txt");
    EXPECT_EQ(unescape(newline.value("new").toString().toStdString()), "Nov\naya.txt");
    EXPECT_TRUE(root_.exists("work/Nov\naya.txt"));

    EXPECT_EQ(byOriginal.at("Файл.txt").value("path").toString(), QString::fromUtf8("work/Папка/Файл.txt"));
    EXPECT_EQ(byOriginal.at("Папка").value("type").toString(), "folder");
    EXPECT_TRUE(root_.exists("work/Papka/Fayl.txt"));
}

}  // namespace
}  // namespace korvane::testing

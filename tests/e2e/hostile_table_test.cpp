// Table files that fight back, read by the real main window's start-up step: huge, binary,
// cut short, with fields far longer than any Latin text, or not a file at all. The program
// reports the table-file failure and ends, or loads what the reader's rules give; it never
// crashes, waits for ever or reads an endless field into memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "core/failure.h"
#include "core/field_reader.h"
#include "core/letter_table.h"
#include "tests/e2e/e2e_fixture.h"

namespace korvane::testing {
namespace {

std::string defaultTable() {
    std::ifstream in(KORVANE_DEFAULT_LETTERS, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The default table with the Latin text of ж (the eighth record) replaced.
std::string tableWithZh(const std::string& latin) {
    std::string table = defaultTable();
    const std::string line = "\xE6, zh\r\n";
    const auto at = table.find(line);
    EXPECT_NE(at, std::string::npos);
    return table.replace(at, line.size(), "\xE6, " + latin + "\r\n");
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// Makes `path` `size` bytes long by a hole at its end: nothing but NUL bytes there, with no
// delimiter, at no cost in disk or time.
void extendTo(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::ftruncate(fd, size), 0) << std::strerror(errno);
    ::close(fd);
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

struct TableCase {
    const char* label = "";
    std::function<void(const std::string& lettersPath)> make{};
    // The failure the start-up step reports; none when the table loads.
    std::function<Failure()> failure{};
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.label;
}

constexpr off_t k50MB = off_t{50} * 1024 * 1024;

std::vector<TableCase> tableCases() {
    return {
        // The reader stops after the 66th field; the 50 MB that follow are never read.
        {.label = "hugeFile_withATableAtItsHead_loads",
         .make =
             [](const std::string& path) {
                 writeFile(path, defaultTable());
                 extendTo(path, k50MB);
             }},
        {.label = "hugeFile_withNoDelimiter_failsAtTheFieldLimit",
         .make = [](const std::string& path) { extendTo(path, k50MB); },
         .failure = fieldTooLongFailure},
        {.label = "randomBytes_loadWhatTheFieldRulesGive",
         .make = [](const std::string& path) { writeFile(path, randomBytes(std::size_t{1024} * 1024, 6)); }},
        {.label = "cutShort_failsPastTheEndOfTheFile",
         .make = [](const std::string& path) { writeFile(path, defaultTable().substr(0, 101)); },
         .failure = pastEndOfFileFailure},
        {.label = "fieldBeyondTheLimit_fails",
         .make =
             [](const std::string& path) {
                 writeFile(path, tableWithZh(std::string(kMaxFieldBytes + 1, 'z')));
             },
         .failure = fieldTooLongFailure},
        {.label = "fieldAtTheLimit_loads",
         .make =
             [](const std::string& path) { writeFile(path, tableWithZh(std::string(kMaxFieldBytes, 'z'))); }},
        {.label = "folder_isReportedAsOne",
         .make = [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); },
         .failure = [] { return Failure::fromErrno(EISDIR); }},
        // An endless stream of bytes with no delimiter.
        {.label = "linkToADevice_isRefused",
         .make = [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         .failure = notRegularFileFailure},
    };
}

class HostileTable : public EndToEndTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(HostileTable, startUp_reportsTheTableFile_orLoadsWhatItHolds) {
    const TableCase& c = GetParam();
    c.make(programFolder_.file("Letters.txt"));
    ASSERT_FALSE(HasFailure());
    writeFile(workFile("жук"), "");
    if (c.failure) {
        dialogs_.answerMessage(MessageAnswer::Ok);
    }

    frmMain& w = makeWindow();
    const bool started = w.load();

    if (c.failure) {
        EXPECT_FALSE(started);
        ASSERT_EQ(dialogs_.shown().size(), 1u);
        EXPECT_EQ(
            dialogs_.shown()[0].text.toStdString(),
            tableFileFailureMessage(c.failure(), programFolder_.file("Letters.txt"), TableFileStep::Load));
        EXPECT_EQ(dialogs_.shown()[0].icon, MessageIcon::Critical);
        EXPECT_FALSE(w.isVisible());
    } else {
        EXPECT_TRUE(started);
        EXPECT_TRUE(dialogs_.shown().empty());
        EXPECT_EQ(w.ListRus().count(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, HostileTable, ::testing::ValuesIn(tableCases()),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                             return std::string(info.param.label);
                         });

// Lets a reader that waits on the pipe go after a while, by opening the pipe's other end,
// so that a reader that would block fails its test instead of hanging the suite. It never
// opens the pipe while no reader waits, and stops as soon as it is told.
class PipeUnblocker {
public:
    explicit PipeUnblocker(std::string path)
        : thread_([this, path = std::move(path)] {
              std::unique_lock lock(mutex_);
              if (stop_.wait_for(lock, std::chrono::seconds(10), [this] { return stopped_; })) {
                  return;
              }
              while (!stopped_) {
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      ::close(fd);
                  }
                  stop_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopped_; });
              }
          }) {}
    ~PipeUnblocker() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    std::thread thread_;
};

// Opening a pipe to read waits until something opens it to write, which may be never.
TEST_F(EndToEndTest, lettersFileThatIsANamedPipe_isRefusedWithoutWaiting) {
    const std::string path = programFolder_.file("Letters.txt");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    dialogs_.answerMessage(MessageAnswer::Ok);
    frmMain& w = makeWindow();
    bool started = true;
    {
        PipeUnblocker unblocker(path);
        started = w.load();
    }
    EXPECT_FALSE(started);
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text.toStdString(),
              tableFileFailureMessage(notRegularFileFailure(), path, TableFileStep::Load));
}

struct NamelessCase {
    const char* label = "";
    std::string zh;  // the Latin text of ж in Letters.txt
    std::function<Failure()> failure{};
    std::string proposed;          // "жук" becomes this
    std::string shown = proposed;  // how the question shows it
};

void PrintTo(const NamelessCase& c, std::ostream* out) {
    *out << c.label;
}

class TableTextThatMakesNoName : public EndToEndTest, public ::testing::WithParamInterface<NamelessCase> {};

// A table loads whatever bytes its fields hold, so a proposal may be no file name at all:
// too long, or holding a NUL (which a path would silently cut short) or a "/". Go! refuses
// it as a failure, and the file keeps its name.
TEST_P(TableTextThatMakesNoName, isRefusedAtGo_andTheFileKeepsItsName) {
    const NamelessCase& c = GetParam();
    writeFile(programFolder_.file("Letters.txt"), tableWithZh(c.zh));
    writeFile(workFile("жук"), "beetle");
    frmMain& w = makeWindow();
    ASSERT_TRUE(w.load());
    w.show();
    ASSERT_EQ(w.ListTrans().count(), 1);
    const QString proposed = QString::fromUtf8(c.proposed.data(), static_cast<qsizetype>(c.proposed.size()));
    EXPECT_EQ(w.ListTrans().text(0), proposed);
    const FolderSnapshot before = snapshot();
    dialogs_.answerMessage(MessageAnswer::Ignore);

    pressGo(w);

    EXPECT_TRUE(sameEntries(before, snapshot()));
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text,
              question(c.failure(), QStringLiteral("жук"), QString::fromStdString(c.shown)));
}

INSTANTIATE_TEST_SUITE_P(Texts, TableTextThatMakesNoName,
                         ::testing::Values(NamelessCase{"tooLong", std::string(300, 'z'),
                                                        [] { return Failure::fromErrno(ENAMETOOLONG); },
                                                        std::string(300, 'z') + "uk"},
                                           NamelessCase{"nul", std::string("z\0z", 3), badFileNameFailure,
                                                        std::string("z\0zuk", 5), "z\\u0000zuk"},
                                           NamelessCase{"slash", "z/", badFileNameFailure, "z/uk"}),
                         [](const ::testing::TestParamInfo<NamelessCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
}  // namespace korvane::testing

#pragma once
// What korvane-cli prints while it runs: a line or a JSON object per entry on standard
// output, failures on standard error, and a progress line on standard error when that is
// a terminal and the run takes longer than a moment.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/name_reading.h"

namespace korvane {

enum class EntryType { file, folder };

// One entry treated, or planned in a dry run.
struct TreatedEntry {
    std::string_view shownFolder;  // the folder as the user named it ("" for the current one)
    std::string_view original;     // the name's raw bytes
    std::u32string_view text;      // the name as it was read
    std::string_view proposed;     // the new name's bytes (UTF-8)
    EntryType type = EntryType::file;
    const Failure* failure = nullptr;  // why it was not done, or nothing
    std::string_view action;           // for JSON, when not the run's rename or copy
    bool removed = false;              // the entry was removed, not renamed (an undone copy)
    NameReading reading = {};          // how the name's bytes were read into `text`
};

class RunOutput {
public:
    struct Settings {
        bool dryRun = false;
        bool copy = false;
        bool quiet = false;
        bool json = false;
    };

    // Where the output goes: the progress line is shown only when `err` is a terminal, and
    // taken off the screen before a line goes to `out` only when that is a terminal too.
    struct Terminals {
        bool err = false;
        bool out = false;
    };
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // Writes to `out` and `err`; `now` tells the time the progress line is drawn by.
    RunOutput(Settings settings, std::FILE* out, std::FILE* err, Terminals terminals, Now now = Clock::now);
    ~RunOutput();
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // The run starts on the files of `shownFolder`.
    void enterFolder(std::string_view shownFolder);
    void treated(const TreatedEntry& entry);
    // A path that could not be treated at all: a PATH that does not exist, a folder that
    // cannot be read.
    void failedPath(std::string_view shownPath, const Failure& failure);
    void failedPath(std::string_view shownPath, const std::string& why);
    // The closing line of an undo over a tree: how many folders and entries it took back
    // ("12 folders, 3,410 files taken back"), or in JSON an object saying so.
    void undoSummary(long long folders, long long files);
    // Removes the progress line and writes out what is buffered. Returns false when
    // standard output could not be written.
    bool finish();

    long long done() const { return done_; }
    long long failures() const { return failures_; }

private:
    void printLine(const TreatedEntry& entry);
    void printJson(const TreatedEntry& entry);
    void printFailure(const std::string& what, const std::string& why);
    void clearProgress();
    void beforeOutputLine();
    void tick();

    Settings settings_;
    std::FILE* out_;
    std::FILE* err_;
    bool progressTerminal_;
    bool outTerminal_;
    Now now_;
    bool progressShown_ = false;
    long long done_ = 0;
    long long failures_ = 0;
    std::string folder_;  // the folder being treated, escaped
    std::string line_;    // one output line, built in place
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
};

}  // namespace korvane

#include "app/cli/run_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "app/cli/escaped_name.h"
#include "core/text.h"
#include "core/utf8.h"
#include "l10n/failure_text.h"
#include "names/folder_listing.h"

namespace korvane {
namespace {

constexpr const char* kProgram = "korvane-cli";
// The progress line appears once a run has taken this long, and is redrawn at most this often.
constexpr auto kProgressAfter = std::chrono::milliseconds(500);
constexpr auto kProgressEvery = std::chrono::milliseconds(100);
// The last drawing is counted from the start, so the first one waits for kProgressAfter alone.
static_assert(kProgressAfter >= kProgressEvery);

std::string shownPath(std::string_view folder, std::string_view name) {
    return escapedName(joinPath(std::string(folder), std::string(name)));
}

// The original name as the user is shown it: a name read through a code page as the text
// it was read as (escaped as a name is), any other as its bytes.
std::string shownOriginal(const TreatedEntry& entry) {
    const std::string folder(entry.shownFolder);
    if (entry.reading.plainUtf8()) {
        return escapedName(joinPath(folder, std::string(entry.original)));
    }
    return escapedName(joinPath(folder, toUtf8(entry.text)));
}

// The bytes of a name in lower-case hex, two digits a byte.
std::string hexBytes(std::string_view raw) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(raw.size() * 2);
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

QString qText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The number of characters of a UTF-8 text.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += decodeUtf8At(text, i).length) {
        ++count;
    }
    return count;
}

// The last `count` characters of a UTF-8 text.
std::string_view lastCharacters(std::string_view text, std::size_t count) {
    std::size_t total = characterCount(text);
    std::size_t i = 0;
    while (total > count && i < text.size()) {
        i += decodeUtf8At(text, i).length;
        --total;
    }
    return text.substr(i);
}

std::size_t terminalColumns(std::FILE* terminal) {
    winsize size{};
    if (ioctl(fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

}  // namespace

RunOutput::RunOutput(Settings settings, std::FILE* out, std::FILE* err, Terminals terminals, Now now)
    : settings_(settings),
      out_(out),
      err_(err),
      progressTerminal_(terminals.err && !settings.quiet),
      outTerminal_(terminals.out),
      now_(std::move(now)),
      start_(now_()),
      lastDrawn_(start_) {}

RunOutput::~RunOutput() {
    clearProgress();
}

void RunOutput::enterFolder(std::string_view shownFolder) {
    folder_ = shownFolder.empty() ? std::string(".") : escapedName(shownFolder);
    tick();
}

void RunOutput::treated(const TreatedEntry& entry) {
    if (entry.failure != nullptr) {
        ++failures_;
        printFailure(shownOriginal(entry) + " -> " + shownPath(entry.shownFolder, entry.proposed),
                     failureText(*entry.failure).toStdString());
    } else {
        ++done_;
    }
    if (settings_.json) {
        printJson(entry);
    } else if (!settings_.quiet && entry.failure == nullptr) {
        printLine(entry);
    }
    tick();
}

void RunOutput::failedPath(std::string_view shownPath, const Failure& failure) {
    failedPath(shownPath, failureText(failure).toStdString());
}

void RunOutput::failedPath(std::string_view shownPath, const std::string& why) {
    ++failures_;
    printFailure(escapedName(shownPath), why);
}

namespace {

// 3410 as "3,410".
std::string grouped(long long number) {
    std::string digits = std::to_string(number < 0 ? -number : number);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return number < 0 ? "-" + digits : digits;
}

}  // namespace

void RunOutput::undoSummary(long long folders, long long files) {
    if (settings_.quiet) {
        return;
    }
    beforeOutputLine();
    if (settings_.json) {
        QJsonObject object{{QStringLiteral("action"), QStringLiteral("undo summary")},
                           {QStringLiteral("folders"), folders},
                           {QStringLiteral("files"), files}};
        const QByteArray written = QJsonDocument(object).toJson(QJsonDocument::Compact);
        std::fwrite(written.constData(), 1, static_cast<std::size_t>(written.size()), out_);
        std::fputc('\n', out_);
        return;
    }
    const std::string line = grouped(folders) + (folders == 1 ? " folder, " : " folders, ") + grouped(files) +
                             (files == 1 ? " file taken back\n" : " files taken back\n");
    std::fwrite(line.data(), 1, line.size(), out_);
}

bool RunOutput::finish() {
    clearProgress();
    return std::fflush(out_) == 0 && std::ferror(out_) == 0;
}

void RunOutput::printLine(const TreatedEntry& entry) {
    beforeOutputLine();
    line_.clear();
    const std::string folder(entry.shownFolder);
    if (entry.removed) {
        line_ += "removed ";
    }
    line_ += shownOriginal(entry);
    if (!entry.removed) {
        line_ += " -> ";
        appendEscapedName(line_, joinPath(folder, std::string(entry.proposed)));
    }
    if (!entry.reading.plainUtf8()) {
        line_ += " (" + describeReading(entry.reading) + ")";
    }
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), out_);
}

void RunOutput::printJson(const TreatedEntry& entry) {
    beforeOutputLine();
    QJsonObject object;
    object.insert(QStringLiteral("path"), qText(shownPath(entry.shownFolder, entry.original)));
    object.insert(QStringLiteral("original"), qText(escapedName(entry.original)));
    object.insert(QStringLiteral("text"), qText(toUtf8(entry.text)));
    object.insert(QStringLiteral("read_as"), qText(readingKey(entry.reading)));
    object.insert(QStringLiteral("raw"), qText(hexBytes(entry.original)));
    object.insert(QStringLiteral("new"), qText(escapedName(entry.proposed)));
    object.insert(QStringLiteral("type"),
                  entry.type == EntryType::file ? QStringLiteral("file") : QStringLiteral("folder"));
    // An undo's steps say what they take back ("undo rename", "undo copy"), not the run's own action.
    object.insert(QStringLiteral("action"), !entry.action.empty() ? qText(entry.action)
                                            : settings_.copy      ? QStringLiteral("copy")
                                                                  : QStringLiteral("rename"));
    if (entry.failure != nullptr) {
        object.insert(QStringLiteral("result"), QStringLiteral("failed"));
        object.insert(QStringLiteral("error"),
                      QJsonObject{{QStringLiteral("number"), entry.failure->number()},
                                  {QStringLiteral("description"), qText(entry.failure->description())}});
    } else {
        object.insert(QStringLiteral("result"),
                      settings_.dryRun ? QStringLiteral("planned") : QStringLiteral("done"));
    }
    const QByteArray written = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::string json = jsonWithEscapedControls(
        std::string_view(written.constData(), static_cast<std::size_t>(written.size())));
    json += '\n';
    std::fwrite(json.data(), 1, json.size(), out_);
}

void RunOutput::printFailure(const std::string& what, const std::string& why) {
    clearProgress();
    // What went before on standard output is written first, so that a log of both reads in order.
    std::fflush(out_);
    std::fprintf(err_, "%s: %s: %s\n", kProgram, what.c_str(), escapedName(why).c_str());
}

void RunOutput::clearProgress() {
    if (progressShown_) {
        std::fputs("\r\033[K", err_);
        progressShown_ = false;
    }
}

// A line for standard output would be written into the progress line if both are on the
// screen. Going to a file or a pipe it leaves the progress line where it is, in sight.
void RunOutput::beforeOutputLine() {
    if (outTerminal_) {
        clearProgress();
    }
}

// The line is drawn anew at most every kProgressEvery after its last drawing, also when a
// printed line has taken it off the screen since: a line printed for every entry must not
// bring a drawing for every entry.
void RunOutput::tick() {
    if (!progressTerminal_) {
        return;
    }
    const auto now = now_();
    if (now - start_ < kProgressAfter || now - lastDrawn_ < kProgressEvery) {
        return;
    }
    lastDrawn_ = now;
    std::string text = std::string(kProgram) + ": " + std::to_string(done_) + " done";
    if (failures_ > 0) {
        text += ", " + std::to_string(failures_) + " failed";
    }
    text += " in ";
    // The line must never wrap, or the next redraw could not take it back.
    const std::size_t columns = terminalColumns(err_) - 1;
    const std::size_t room = columns > characterCount(text) + 1 ? columns - characterCount(text) : 0;
    if (characterCount(folder_) <= room) {
        text += folder_;
    } else if (room > 1) {
        text += "…";
        text += lastCharacters(folder_, room - 1);
    }
    std::fflush(out_);
    std::fprintf(err_, "\r\033[K%s", text.c_str());
    progressShown_ = true;
}

}  // namespace korvane

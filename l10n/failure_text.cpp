#include "l10n/failure_text.h"

#include <QtGlobal>
#include <array>
#include <string_view>

#include "core/errno_texts.h"
#include "l10n/translations.h"

namespace korvane {
namespace {

constexpr const char* kContext = "Failure";

// The beginnings of the texts that go on with a cause.
constexpr std::array<const char*, 3> kBeginnings{
    QT_TRANSLATE_NOOP("Failure", "The journal of the last run in this folder cannot be used: "),
    QT_TRANSLATE_NOOP("Failure", "The journal of this run cannot be written: "),
    QT_TRANSLATE_NOOP("Failure", "The run is done, but its journal could not be written: "),
};

// The program's own failures, for lupdate (the core holds them as plain text).
[[maybe_unused]] constexpr std::array<const char*, 9> kOwnFailures{
    QT_TRANSLATE_NOOP("Failure", "Overflow"),
    QT_TRANSLATE_NOOP("Failure", "Subscript out of range"),
    QT_TRANSLATE_NOOP("Failure", "Input past end of file"),
    QT_TRANSLATE_NOOP("Failure", "A character has no Windows-1251 code and cannot be written"),
    QT_TRANSLATE_NOOP("Failure", "Not a plain file name: it is empty, \".\" or \"..\", or holds \"/\""),
    QT_TRANSLATE_NOOP("Failure", "Not a regular file (a folder, pipe, socket or device)"),
    QT_TRANSLATE_NOOP("Failure", "Division by zero"),
    QT_TRANSLATE_NOOP("Failure", "The folder was replaced since its files were listed: read it again"),
    QT_TRANSLATE_NOOP("Failure", "Unknown failure"),
};

}  // namespace

QString coreText(const std::string& english) {
    for (const char* beginning : kBeginnings) {
        const std::string_view start(beginning);
        if (english.size() > start.size() && english.compare(0, start.size(), start) == 0) {
            return translated(kContext, beginning) + coreText(english.substr(start.size()));
        }
    }
    return translated(kContext, english.c_str());
}

QString failureText(const Failure& failure) {
    return coreText(failure.description());
}

QString tableFileFailureText(const Failure& failure, const std::string& path, TableFileStep step) {
    return translated("Korvane", QT_TRANSLATE_NOOP("Korvane", "Error of file \"%1\": %2"))
               .arg(QString::fromStdString(path), failureText(failure)) +
           QStringLiteral("\r\n") +
           (step == TableFileStep::Load
                ? translated("Korvane", QT_TRANSLATE_NOOP("Korvane", "Program terminated."))
                : translated("Korvane", QT_TRANSLATE_NOOP("Korvane", "The table was not changed.")));
}

}  // namespace korvane

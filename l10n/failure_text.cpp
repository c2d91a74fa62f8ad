/*
 * Turns the plain English failure texts of the core into translated text for the user. The English
 * text itself is the lookup key, so the tables here must match the core's wording character for
 * character. A text is taken apart first: a known beginning is split from its cause, a quoted name
 * is lifted out, and what remains is looked up whole. The list of files not changed back and the
 * table file message both get their reasons through this same path.
 */
#include "l10n/failure_text.h"

#include <QtGlobal>
#include <array>
#include <string_view>

#include "core/errno_texts.h"
#include "l10n/translations.h"

namespace korvane {
namespace {

// Must stay equal to the context written out in the "Failure" macros: those register the texts,
// this finds them.
constexpr const char* kContext = "Failure";

// The beginnings of the texts that go on with a cause.
constexpr std::array<const char*, 3> kBeginnings{
    QT_TRANSLATE_NOOP("Failure", "The journal of the last run in this folder cannot be used: "),
    QT_TRANSLATE_NOOP("Failure", "The journal of this run cannot be written: "),
    QT_TRANSLATE_NOOP("Failure", "The run is done, but its journal could not be written: "),
};

// The program's own failures, for lupdate (the core holds them as plain text).
[[maybe_unused]] constexpr std::array<const char*, 10> kOwnFailures{
    QT_TRANSLATE_NOOP("Failure", "Overflow"),
    QT_TRANSLATE_NOOP("Failure", "Subscript out of range"),
    QT_TRANSLATE_NOOP("Failure", "Input past end of file"),
    QT_TRANSLATE_NOOP("Failure", "A character has no Windows-1251 code and cannot be written"),
    QT_TRANSLATE_NOOP("Failure", "Not a plain file name: it is empty, \".\" or \"..\", or holds \"/\""),
    QT_TRANSLATE_NOOP("Failure", "Not a regular file (a folder, pipe, socket or device)"),
    QT_TRANSLATE_NOOP("Failure", "Division by zero"),
    QT_TRANSLATE_NOOP("Failure", "The folder was replaced since its files were listed: read it again"),
    QT_TRANSLATE_NOOP("Failure",
                      "The new name begins with \".\": the file would be hidden, so it is left as it is"),
    QT_TRANSLATE_NOOP("Failure", "Unknown failure"),
};

// The texts that hold one name in quotes: the English around it, and the text with %1 in
// its place that is translated.
struct Quoting {
    // Both parts include the quote mark next to the name, so what lies between them is the bare
    // name.
    const char* before;
    const char* after;
    const char* format;
};
constexpr std::array<Quoting, 3> kQuotings{{
    {"its old name \"", "\" is taken", QT_TRANSLATE_NOOP("Failure", "its old name \"%1\" is taken")},
    {"it was changed after the run; it is kept as \"", "\"",
     QT_TRANSLATE_NOOP("Failure", "it was changed after the run; it is kept as \"%1\"")},
    {"the file it was copied from, \"", "\", was changed or removed",
     QT_TRANSLATE_NOOP("Failure", "the file it was copied from, \"%1\", was changed or removed")},
}};

// The reasons of Undo's that hold no name, for lupdate.
[[maybe_unused]] constexpr std::array<const char*, 3> kReasons{
    QT_TRANSLATE_NOOP("Failure", "it is no longer there"),
    QT_TRANSLATE_NOOP("Failure", "it was changed after the run"),
    QT_TRANSLATE_NOOP("Failure", "the folder is not the one the run was in"),
};

}  // namespace

// Calls itself on the cause, so a cause may have a beginning or a quoted name of its own. "The
// journal of this run cannot be written: Overflow" becomes the translated beginning followed by
// the translated "Overflow". Each call drops a beginning that isn't empty, so the recursion ends.
QString coreText(const std::string& english) {
    for (const char* beginning : kBeginnings) {
        const std::string_view start(beginning);
        // Strictly longer: a beginning with no cause after it is not split.
        if (english.size() > start.size() && english.compare(0, start.size(), start) == 0) {
            return translated(kContext, beginning) + coreText(english.substr(start.size()));
        }
    }
    for (const Quoting& quoting : kQuotings) {
        const std::string_view before(quoting.before);
        const std::string_view after(quoting.after);
        // Without the length check, a text ending right after "it is kept as" and one quote would
        // match both parts with that same quote, and the name's length below would wrap around.
        if (english.size() >= before.size() + after.size() &&
            english.compare(0, before.size(), before) == 0 &&
            english.compare(english.size() - after.size(), after.size(), after) == 0) {
            // For its old name "a.txt" is taken, 29 characters less 14 before and 10 after leave
            // the 5 of the name. Quotes inside a name survive, as only the ends are matched.
            const std::string name =
                english.substr(before.size(), english.size() - before.size() - after.size());
            return translated(kContext, quoting.format).arg(QString::fromStdString(name));
        }
    }
    return translated(kContext, english.c_str());
}

// An empty list takes the plural form and gives a heading with 0 and no lines.
QString notChangedBackText(const std::vector<NotChangedBackLine>& files) {
    QString text = files.size() == 1
                       ? translated(kContext, QT_TRANSLATE_NOOP("Failure", "1 file was not changed back:"))
                       : translated(kContext, QT_TRANSLATE_NOOP("Failure", "%1 files were not changed back:"))
                             .arg(files.size());
    for (const NotChangedBackLine& file : files) {
        text += QStringLiteral("\n") + QString::fromStdString(file.name) + QStringLiteral(": ") +
                coreText(file.why);
    }
    return text;
}

QString failureText(const Failure& failure) {
    return coreText(failure.description());
}

// Both values go into one arg call, so a "%2" within the path is not mistaken for the place of the
// reason.
QString tableFileFailureText(const Failure& failure, const std::string& path, TableFileStep step) {
    return translated("Korvane", QT_TRANSLATE_NOOP("Korvane", "Error of file \"%1\": %2"))
               .arg(QString::fromStdString(path), failureText(failure)) +
           QStringLiteral("\r\n") +
           (step == TableFileStep::Load
                ? translated("Korvane", QT_TRANSLATE_NOOP("Korvane", "Program terminated."))
                : translated("Korvane", QT_TRANSLATE_NOOP("Korvane", "The table was not changed.")));
}

}  // namespace korvane

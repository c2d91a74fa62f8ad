#include "core/table_check.h"

#include <map>

#include "core/text.h"

namespace korvane {
namespace {

constexpr std::size_t kLatinStart = 4;  // "ш - sh": the Latin text begins at position 5

// In lower case, as names use it: "SH" and "sh" make the same names.
std::u32string latinOf(const std::u32string& row) {
    return row.size() > kLatinStart ? toLower(std::u32string_view(row).substr(kLatinStart))
                                    : std::u32string();
}

std::u32string letterOf(const std::u32string& row) {
    return row.substr(0, 1);
}

// The characters that Windows file systems refuse in a name: the printable ones Windows
// reserves, and every control character. "/" cannot be in a name anywhere.
bool refusedOnWindows(char32_t c) {
    return c < 0x20 || std::u32string_view(U"\"*:<>?\\|/").find(c) != std::u32string_view::npos;
}

bool printableAscii(char32_t c) {
    return c >= 0x20 && c <= 0x7E;
}

// `ш and щ both give "sh"`, or `е, ё and э all give "e"`, for the letters in row order.
std::string sameTextWarning(const std::vector<std::u32string>& letters, const std::u32string& latin) {
    std::u32string text;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0) {
            text += i + 1 == letters.size() ? U" and " : U", ";
        }
        text += letters[i];
    }
    text += letters.size() == 2 ? U" both give \"" : U" all give \"";
    text += latin + U"\": names can clash";
    return toUtf8(text);
}

}  // namespace

std::string RowWarnings::text() const {
    std::string lines;
    const auto add = [&lines](const std::string& line) {
        if (!lines.empty()) {
            lines += '\n';
        }
        lines += line;
    };
    if (!sameText.empty()) {
        add(sameText);
    }
    if (refusedOnWindows) {
        add("Files with this letter cannot be copied to FAT, exFAT or NTFS");
    }
    if (notPrintableAscii) {
        add("Some players and older programs cannot show this");
    }
    return lines;
}

std::vector<RowWarnings> checkTableRows(const std::vector<std::u32string>& rows) {
    std::vector<RowWarnings> warnings(rows.size());
    std::map<std::u32string, std::vector<std::size_t>> rowsOfText;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::u32string latin = latinOf(rows[i]);
        for (char32_t c : latin) {
            warnings[i].refusedOnWindows = warnings[i].refusedOnWindows || refusedOnWindows(c);
            warnings[i].notPrintableAscii = warnings[i].notPrintableAscii || !printableAscii(c);
        }
        // An empty text leaves no trace in a name, so it cannot make two names alike.
        if (!latin.empty()) {
            rowsOfText[latin].push_back(i);
        }
    }
    for (const auto& [latin, sharing] : rowsOfText) {
        if (sharing.size() < 2) {
            continue;
        }
        std::vector<std::u32string> letters;
        for (std::size_t i : sharing) {
            letters.push_back(letterOf(rows[i]));
        }
        const std::string warning = sameTextWarning(letters, latin);
        for (std::size_t i : sharing) {
            warnings[i].sameText = warning;
            warnings[i].sameLetters = letters;
            warnings[i].sameLatin = latin;
        }
    }
    return warnings;
}

}  // namespace korvane

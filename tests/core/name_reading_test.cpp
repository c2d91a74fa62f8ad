#include "core/name_reading.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/folder_reading.h"
#include "core/russian_likeness.h"
#include "core/text.h"
#include "tests/core/russian_names.h"

namespace korvane {
namespace {

using testing::describe;
using testing::everyWriting;
using testing::russianFileNames;
using testing::write;

int russianLetters(const std::u32string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char32_t c) {
        return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451;
    }));
}

// The cases the reading gets wrong when each writing's names are one folder, each
// "name | writing". They stay in the table as known limits: a change that mends one
// removes it here, a change that breaks another fails.
const std::set<std::string>& knownLimits() {
    // Caps Lock and the case swap at once: the swap of "оТЧЕТ" reads as a plain UTF-8 name
    // ("Нрвер"), which a folder never turns into odd case.
    static const std::set<std::string> limits = {"оТЧЕТ.xls | Windows-1251 garbled through KOI8-R"};
    return limits;
}

struct Tally {
    int right = 0;
    int all = 0;
};

// Every name of the table, written every way, reads back as the name when the names of
// one writing are one folder, as they are in an old archive; the figures per writing and
// per length are printed for the record, and those of each name read on its own too.
TEST(NameReading, readsEveryRussianNameBackFromEveryWriting) {
    std::map<std::string, Tally> byWriting;
    std::map<std::string, Tally> alone;  // each name on its own
    std::map<int, Tally> byLength;       // Russian letters in the name, capped at 10
    std::set<std::string> failures;
    for (const auto& writing : everyWriting()) {
        std::vector<std::string> raw;
        std::vector<std::u32string> names;
        for (const std::u32string& name : russianFileNames()) {
            if (const std::optional<std::string> bytes = write(name, writing)) {
                raw.push_back(*bytes);
                names.push_back(name);
            }
        }
        const std::vector<FolderName> read = readFolderNames(raw);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool right = read[i].text == names[i];
            Tally& w = byWriting[describe(writing)];
            Tally& l = byLength[std::min(10, russianLetters(names[i]))];
            w.all++;
            l.all++;
            w.right += right ? 1 : 0;
            l.right += right ? 1 : 0;
            alone[describe(writing)].all++;
            alone[describe(writing)].right += decodeFileName(raw[i]) == names[i] ? 1 : 0;
            if (!right) {
                failures.insert(toUtf8(names[i]) + " | " + describe(writing));
            }
        }
    }
    for (const auto& [writing, tally] : byWriting) {
        std::printf("%-40s %3d / %3d in a folder, %3d on its own\n", writing.c_str(), tally.right, tally.all,
                    alone[writing].right);
    }
    for (const auto& [length, tally] : byLength) {
        std::printf("%2d%s Russian letters: %4d / %4d\n", length, length == 10 ? "+" : " ", tally.right,
                    tally.all);
    }
    for (const std::string& failure : failures) {
        EXPECT_TRUE(knownLimits().count(failure)) << "reads wrong: " << failure;
    }
    for (const std::string& limit : knownLimits()) {
        EXPECT_TRUE(failures.count(limit)) << "now reads right, take it off the known limits: " << limit;
    }
}

// Names of five Russian letters or more read right on their own too, in every writing but
// the few rare pairs below, whatever folder they are in.
TEST(NameReading, readsLongNamesRightOnTheirOwn) {
    const std::set<std::string> limits = {
        // A garbling between KOI8-R and Windows-1251 whose letter pairs win only barely.
        "Рецепт борща.txt | KOI8-R garbled through Windows-1251",
    };
    // Names whose case swap between Windows-1251 and KOI8-R reads as plainly Russian: the
    // folder reads them.
    const std::set<std::u32string> swapped = {U"оТЧЕТ.xls", U"сфера.txt", U"ОТЧЕТ БОБЫЛЕВ.doc",
                                              U"резюме.doc"};
    for (const std::u32string& name : russianFileNames()) {
        if (russianLetters(name) < 5 || swapped.count(name)) {
            continue;
        }
        for (const auto& writing : everyWriting()) {
            const std::optional<std::string> raw = write(name, writing);
            if (!raw) {
                continue;
            }
            const std::string label = toUtf8(name) + " | " + describe(writing);
            EXPECT_EQ(decodeFileName(*raw) == name, !limits.count(label))
                << label << " reads as " << toUtf8(decodeFileName(*raw));
        }
    }
}

// How short a name can be before its reading gets unreliable: short words, in lower case,
// with a capital and in capitals, written every way, read back; the share read right per
// length is printed, for the legacy code pages and for the garblings in each case. From
// five letters on, every name written in a legacy code page and every capitalised name,
// the commonest form of a file name, reads right in every writing.
TEST(NameReading, readsShortNamesBackByLength) {
    const auto upper = [](std::u32string text, std::size_t upTo) {
        for (std::size_t i = 0; i < upTo && i < text.size(); ++i) {
            text[i] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(text[i])));
        }
        return text;
    };
    const std::vector<std::vector<std::u32string>>& words = testing::shortRussianWords();
    for (std::size_t length = 1; length < words.size(); ++length) {
        Tally legacy;
        Tally garbled[3];
        for (const std::u32string& word : words[length]) {
            const std::u32string names[] = {word, upper(word, 1), upper(word, word.size())};
            for (int form = 0; form < 3; ++form) {
                const std::u32string& name = names[form];
                for (const auto& writing : everyWriting()) {
                    const std::optional<std::string> raw = write(name, writing);
                    if (!raw) {
                        continue;
                    }
                    const bool right = decodeFileName(*raw) == name;
                    const bool isLegacy = writing.through == Encoding::Utf8;
                    Tally& tally = isLegacy ? legacy : garbled[form];
                    tally.all++;
                    tally.right += right ? 1 : 0;
                    EXPECT_TRUE(right || length < 5 || (!isLegacy && form != 1))
                        << toUtf8(name) << " | " << describe(writing) << " reads as "
                        << toUtf8(decodeFileName(*raw));
                }
            }
        }
        const auto percent = [](const Tally& t) { return 100.0 * t.right / t.all; };
        std::printf(
            "%zu letter%s: legacy %3d/%3d (%5.1f%%); garbled lower %3d/%3d (%5.1f%%), Capital %3d/%3d "
            "(%5.1f%%), UPPER %3d/%3d (%5.1f%%)\n",
            length, length == 1 ? " " : "s", legacy.right, legacy.all, percent(legacy), garbled[0].right,
            garbled[0].all, percent(garbled[0]), garbled[1].right, garbled[1].all, percent(garbled[1]),
            garbled[2].right, garbled[2].all, percent(garbled[2]));
    }
}

// The quick test that keeps ordinary names as they stand agrees with the full measure, on
// every name of the table as it is and as each writing garbles it into UTF-8, and on every
// everyday name, at several thresholds.
TEST(RussianLikeness, quickPlainTestAgreesWithTheFullMeasure) {
    std::vector<std::u32string> texts;
    for (const std::u32string& name : russianFileNames()) {
        texts.push_back(name);
        for (const auto& writing : everyWriting()) {
            if (const std::optional<std::string> raw = write(name, writing); raw && isValidUtf8(*raw)) {
                texts.push_back(fromUtf8(*raw));
            }
        }
    }
    for (const std::string& name : testing::everydayNames()) {
        texts.push_back(fromUtf8(name));
    }
    texts.push_back(U"");
    texts.push_back(U"Aбв");  // a Latin A before Russian letters
    texts.push_back(U"пРИВЕТ мир");
    for (const double threshold : {-64.0, -28.0, -24.0, -16.0, -8.0}) {
        for (const std::u32string& text : texts) {
            EXPECT_EQ(plainlyRussian(text, threshold), russianLikeness(text).plainlyRussian(threshold, false))
                << toUtf8(text) << " at " << threshold;
        }
    }
}

// One name per way of reading, with what the user is told.
TEST(NameReading, saysHowEachNameWasRead) {
    struct Case {
        const char* label;
        std::string raw;
        std::u32string text;
        NameReading reading;
        std::string description;
    };
    const Case cases[] = {
        {"ascii", "notes.txt", U"notes.txt", {}, ""},
        {"utf-8", "\xD0\x96\xD1\x83\xD0\xBA.txt", U"Жук.txt", {}, ""},
        {"windows-1251", "\xC6\xF3\xEA.txt", U"Жук.txt", {Encoding::Windows1251}, "read as Windows-1251"},
        {"cp866", "\x8F\xE0\xA8\xA2\xA5\xE2.txt", U"Привет.txt", {Encoding::Cp866}, "read as CP866"},
        {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4.txt", U"Привет.txt", {Encoding::Koi8R}, "read as KOI8-R"},
        {"utf-8 through windows-1251",
         "РџСЂРёРІРµС‚.txt",
         U"Привет.txt",
         {Encoding::Utf8, Encoding::Windows1251},
         "read as UTF-8 garbled through Windows-1251"},
        {"windows-1251 through cp866",
         "╧ЁштхЄ.txt",
         U"Привет.txt",
         {Encoding::Windows1251, Encoding::Cp866},
         "read as Windows-1251 garbled through CP866"},
        // UTF-8 "été" read through Windows-1251 holds Russian letters; its repair holds none,
        // so the name is no candidate for Latin letters.
        {"utf-8 of another script through windows-1251",
         "Г©tГ©.txt",
         U"été.txt",
         {Encoding::Utf8, Encoding::Windows1251},
         "read as UTF-8 garbled through Windows-1251"},
        // A capital inside a word starts a word of its own: brands are repaired.
        {"camel case through windows-1251",
         "РњРµРіР°Р¤РѕРЅ.pdf",
         U"МегаФон.pdf",
         {Encoding::Utf8, Encoding::Windows1251},
         "read as UTF-8 garbled through Windows-1251"},
        {"acronym joined to a word through cp866",
         "╨Ц╨Ъ╨е╤Б╨╡╤А╨▓╨╕╤Б",
         U"ЖКХсервис",
         {Encoding::Utf8, Encoding::Cp866},
         "read as UTF-8 garbled through CP866"},
        // CP866 bytes that are valid UTF-8 of a character no name holds (U+1BAD, Sundanese).
        {"cp866 that is valid utf-8", "\xE1\xAE\xAD.txt", U"сон.txt", {Encoding::Cp866}, "read as CP866"},
        // Nothing reads as Russian: the Windows-1251 reading, as always.
        {"latin-1 bytes", "caf\xE9.txt", U"cafй.txt", {Encoding::Windows1251}, "read as Windows-1251"},
        {"invalid utf-8 of no code page",
         "\xFF\xFE",
         U"я\u044E",
         {Encoding::Windows1251},
         "read as Windows-1251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::u32string text = U"Ёж/";
        const NameReading reading = appendDecodedFileName(text, c.raw);
        EXPECT_EQ(text, U"Ёж/" + c.text);
        EXPECT_EQ(reading, c.reading);
        EXPECT_EQ(describeReading(reading), c.description);
        EXPECT_EQ(decodeFileName(c.raw), c.text);
    }
}

// Everyday names in five languages, as UTF-8, are read as they stand: not one repair. So
// are short Russian words, whose rare letter pairs ("юг", "ЧПУ") a garbling between the
// Russian code pages can beat, and words whose letters also make CJK in UTF-8 when taken
// back through CP866 ("фейхоа").
TEST(NameReading, neverRereadsEverydayUtf8Names) {
    const std::vector<std::string> names = testing::everydayNames();
    ASSERT_GE(names.size(), 1000u);
    std::vector<std::string> shortNames;
    for (const auto& words : testing::shortRussianWords()) {
        for (const std::u32string& word : words) {
            std::u32string capital = word;
            capital[0] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(capital[0])));
            std::u32string capitals = word;
            for (char32_t& c : capitals) {
                c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
            }
            for (const std::u32string& name : {word, capital, capitals}) {
                shortNames.push_back(toUtf8(name));
                shortNames.push_back(toUtf8(name + U".txt"));
            }
        }
    }
    for (const char* name : {"ЧПУ", "ООО", "фсб.pdf", "ГЦ", "фейхоа", "мюон.txt"}) {
        shortNames.emplace_back(name);
    }
    int rereads = 0;
    for (const std::vector<std::string>* list :
         {&names, static_cast<const std::vector<std::string>*>(&shortNames)}) {
        for (const std::string& name : *list) {
            std::u32string text;
            const NameReading reading = appendDecodedFileName(text, name);
            if (!reading.plainUtf8() || text != fromUtf8(name)) {
                ++rereads;
                ADD_FAILURE() << name << " read as " << toUtf8(text) << " (" << describeReading(reading)
                              << ")";
            }
        }
    }
    std::printf("%d of %zu everyday and %zu short names re-read\n", rereads, names.size(), shortNames.size());
}

// Plain UTF-8 names that say too little to be re-read on their own: fewer than five
// letters of one script in any case (Caps Lock and typing slips), odd case alone, and
// plausible names of other scripts. Each of them was once re-read, and Go! would have
// renamed it.
TEST(NameReading, neverRereadsAPlainNameOnThinEvidence) {
    for (const char* name : {"юЛЯ.txt",
                             "аБ.txt",
                             "щЪ",
                             "іЖ",
                             "жУ",
                             "оТЧЕТ.xls",
                             "пРИВЕТ МИР.doc",
                             "Ö.txt",
                             "Ü.txt",
                             "éè.txt",
                             "äöü.txt",
                             "ÆØÅ.txt",
                             "ñ",
                             "Ïô",
                             "Ελλάδα.txt",
                             "Київ Львів.jpg",
                             "Ђорђе.doc",
                             "Љубљана.txt",
                             "Қазақстан.pdf",
                             "Беларусь Ўзбекістан",
                             "ÂÎÇ.txt",
                             "МегаФон.pdf",
                             "ВКонтакте",
                             "ГАЗель",
                             "ЖКХсервис",
                             "iPhoneЧехол.jpg"}) {
        std::u32string text;
        const NameReading reading = appendDecodedFileName(text, name);
        EXPECT_TRUE(reading.plainUtf8() && text == fromUtf8(name))
            << name << " read as " << toUtf8(text) << " (" << describeReading(reading) << ")";
    }
}

// Rare words of five letters or more whose letter pairs lose to a garbling between
// KOI8-R and Windows-1251, that flips their case: known limits, each kept until a change
// reads it as it stands.
TEST(NameReading, rereadsSomeRareWordsAsKnownLimits) {
    for (const char* name : {"РСФСР", "тюфяк", "апчхи", "ленгмюр"}) {
        const std::u32string text = decodeFileName(name);
        EXPECT_NE(text, fromUtf8(name)) << name << " is now read as it stands: take it off the known limits";
        EXPECT_EQ(decodeFileName(std::string(name) + ".txt"), text + U".txt") << name;
    }
}

}  // namespace
}  // namespace korvane

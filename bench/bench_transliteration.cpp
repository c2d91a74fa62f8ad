// ToTrans on realistic Russian file names, from a UTF-8 name to a UTF-8 result, against a
// baseline that only decodes each name from UTF-8 and encodes it back.
//
// The reading of file names (appendDecodedFileName) on the same names, against a baseline
// that only decodes them from UTF-8: as plain UTF-8, where the reading must cost next to
// nothing, and written in every legacy code page and garbling, where it does its work; and a
// folder of 10,000 legacy names read name by name and read together.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/code_pages.h"
#include "core/folder_reading.h"
#include "core/letter_table.h"
#include "core/name_reading.h"
#include "core/text.h"
#include "core/transliteration.h"
#include "core/utf8.h"

namespace korvane {
namespace {

LetterTable defaultTable() {
    const char32_t* latin[] = {U"yo", U"a",  U"b",  U"v",  U"g",    U"d", U"e", U"zh", U"z", U"i",  U"y",
                               U"k",  U"l",  U"m",  U"n",  U"o",    U"p", U"r", U"s",  U"t", U"u",  U"f",
                               U"kh", U"ts", U"ch", U"sh", U"shch", U"",  U"y", U"",   U"e", U"yu", U"ya"};
    LetterTable table;
    table[184] = latin[0];
    for (int code = 224; code <= 255; ++code) {
        table[code] = latin[code - 223];
    }
    return table;
}

// Names as people's folders hold them: Russian words in small, capitalised and capital
// letters, numbers and dates, copies "(2)", separators, now and then a Latin word, and an
// extension. The seed is fixed, so every run measures the same names.
std::vector<std::string> makeNames(std::size_t count) {
    const std::vector<std::string> russian = {
        "отчёт",   "фото",   "договор", "счёт",       "письмо",   "документ",  "презентация", "итоги",
        "квартал", "проект", "смета",   "акт",        "приказ",   "заявление", "резюме",      "отпуск",
        "дача",    "море",   "свадьба", "день",       "рождения", "выписка",   "банк",        "жильё",
        "щенок",   "чертёж", "схема",   "объявление", "новый",    "год",       "мама",        "школа"};
    const std::vector<std::string> latin = {"scan", "final", "IMG", "v2", "draft", "copy", "DSC", "backup"};
    const std::vector<std::string> extensions = {".jpg",  ".docx", ".pdf", ".txt",
                                                 ".xlsx", ".mp3",  ".png", ".zip"};
    const std::vector<std::string> separators = {" ", "_", "-", " - ", "."};

    std::mt19937 random(1251);
    const auto pick = [&random](const std::vector<std::string>& from) -> const std::string& {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    const auto chance = [&random](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    const auto styled = [&](const std::string& word) {
        std::u32string w = fromUtf8(word);
        const int style = std::uniform_int_distribution<int>(0, 9)(random);
        if (style < 4) {
            w[0] = toUpper(w[0]);  // Capitalised
        } else if (style < 6) {
            w = toUpper(w);  // CAPITALS
        }
        return toUtf8(w);
    };

    std::vector<std::string> names;
    names.reserve(count);
    while (names.size() < count) {
        std::string name;
        const int words = std::uniform_int_distribution<int>(1, 6)(random);
        for (int i = 0; i < words; ++i) {
            if (i > 0) {
                name += pick(separators);
            }
            name += chance(12) ? pick(latin) : styled(pick(russian));
        }
        if (chance(40)) {
            name += pick(separators) + std::to_string(std::uniform_int_distribution<int>(1, 2026)(random));
        }
        if (chance(10)) {
            name += " (" + std::to_string(std::uniform_int_distribution<int>(1, 9)(random)) + ")";
        }
        name += pick(extensions);
        names.push_back(std::move(name));
    }
    return names;
}

const std::vector<std::string>& names() {
    static const std::vector<std::string> corpus = makeNames(10000);
    return corpus;
}

void reportPerName(benchmark::State& state) {
    std::size_t bytes = 0;
    std::size_t characters = 0;
    for (const auto& name : names()) {
        bytes += name.size();
        characters += fromUtf8(name).size();
    }
    state.counters["per_name"] =
        benchmark::Counter(static_cast<double>(names().size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["avg_bytes"] = static_cast<double>(bytes) / static_cast<double>(names().size());
    state.counters["avg_chars"] = static_cast<double>(characters) / static_cast<double>(names().size());
}

void BM_Utf8RoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& name : names()) {
            std::string back = toUtf8(fromUtf8(name));
            benchmark::DoNotOptimize(back);
        }
    }
    reportPerName(state);
}
BENCHMARK(BM_Utf8RoundTrip);

void BM_ToTrans(benchmark::State& state) {
    const LetterTable table = defaultTable();
    for (auto _ : state) {
        for (const auto& name : names()) {
            std::string latin = toUtf8(ToTrans(fromUtf8(name), table));
            benchmark::DoNotOptimize(latin);
        }
    }
    reportPerName(state);
}
BENCHMARK(BM_ToTrans);

void BM_ToTransUtf8(benchmark::State& state) {
    const LetterTable table = defaultTable();
    for (auto _ : state) {
        for (const auto& name : names()) {
            std::string latin = ToTransUtf8(name, table);
            benchmark::DoNotOptimize(latin);
        }
    }
    reportPerName(state);
}
BENCHMARK(BM_ToTransUtf8);

// The names written round robin in each legacy code page and each garbling of UTF-8,
// Windows-1251, CP866 and KOI8-R through another code page.
const std::vector<std::string>& legacyNames() {
    static const std::vector<std::string> corpus = [] {
        const Encoding written[] = {Encoding::Utf8, Encoding::Windows1251, Encoding::Cp866, Encoding::Koi8R};
        const Encoding through[] = {Encoding::Utf8,   Encoding::Windows1251, Encoding::Cp866,
                                    Encoding::Koi8R,  Encoding::Cp437,       Encoding::Cp850,
                                    Encoding::Latin1, Encoding::Windows1252};
        std::vector<std::pair<Encoding, Encoding>> writings;
        for (const Encoding w : written) {
            for (const Encoding t : through) {
                if (w != t) {
                    writings.emplace_back(w, t);
                }
            }
        }
        std::vector<std::string> out;
        std::size_t next = 0;
        for (const std::string& name : names()) {
            const auto [w, t] = writings[next++ % writings.size()];
            const std::u32string text = fromUtf8(name);
            const std::string bytes = w == Encoding::Utf8 ? name : codePage(w).toBytes(text).value_or(name);
            if (t == Encoding::Utf8) {
                out.push_back(bytes);
                continue;
            }
            std::u32string garbled;
            codePage(t).appendText(garbled, bytes);
            out.push_back(toUtf8(garbled));
        }
        return out;
    }();
    return corpus;
}

// What reading a name cost before names were read in legacy code pages: UTF-8 decoded in
// place into room made for the worst case.
void BM_DecodeUtf8_baseline(benchmark::State& state) {
    std::u32string text;
    for (auto _ : state) {
        for (const auto& name : names()) {
            text.resize(name.size());
            char32_t* next = text.data();
            for (std::size_t i = 0; i < name.size();) {
                const Utf8Decoded decoded = decodeUtf8At(name, i);
                *next++ = decoded.c;
                i += decoded.length;
            }
            text.resize(static_cast<std::size_t>(next - text.data()));
            benchmark::DoNotOptimize(text.data());
        }
    }
    reportPerName(state);
}
BENCHMARK(BM_DecodeUtf8_baseline);

void BM_ReadFileName_plainUtf8(benchmark::State& state) {
    std::u32string text;
    for (auto _ : state) {
        for (const auto& name : names()) {
            text.clear();
            benchmark::DoNotOptimize(appendDecodedFileName(text, name));
        }
    }
    reportPerName(state);
}
BENCHMARK(BM_ReadFileName_plainUtf8);

void BM_ReadFileName_legacy(benchmark::State& state) {
    std::u32string text;
    for (auto _ : state) {
        for (const auto& name : legacyNames()) {
            text.clear();
            benchmark::DoNotOptimize(appendDecodedFileName(text, name));
        }
    }
    reportPerName(state);
}
BENCHMARK(BM_ReadFileName_legacy);

// A folder of 10,000 names of one writing (an old archive's folder), or of every writing
// mixed (range 0): each name read on its own, and the folder's names read together, which
// reads again the names a name alone leaves open as most of the folder's names are read.
const std::vector<std::pair<Encoding, Encoding>>& folderWritings() {
    static const std::vector<std::pair<Encoding, Encoding>> writings = {
        {Encoding::Utf8, Encoding::Utf8},           // every writing mixed
        {Encoding::Koi8R, Encoding::Utf8},          // KOI8-R
        {Encoding::Koi8R, Encoding::Windows1251},   // the case swap
        {Encoding::Windows1251, Encoding::Latin1},  // a code page read through Latin-1
        {Encoding::Utf8, Encoding::Windows1251},    // UTF-8 garbled through Windows-1251
    };
    return writings;
}

std::vector<std::string> folderOf(std::int64_t writing) {
    if (writing == 0) {
        return legacyNames();
    }
    const auto [w, t] = folderWritings()[static_cast<std::size_t>(writing)];
    std::vector<std::string> out;
    for (const std::string& name : names()) {
        const std::u32string text = fromUtf8(name);
        std::string bytes = w == Encoding::Utf8 ? name : codePage(w).toBytes(text).value_or(name);
        if (t != Encoding::Utf8) {
            std::u32string garbled;
            codePage(t).appendText(garbled, bytes);
            bytes = toUtf8(garbled);
        }
        out.push_back(std::move(bytes));
    }
    return out;
}

void BM_ReadFolder_eachNameAlone(benchmark::State& state) {
    const std::vector<std::string> folder = folderOf(state.range(0));
    std::u32string text;
    for (auto _ : state) {
        for (const auto& name : folder) {
            text.clear();
            benchmark::DoNotOptimize(appendDecodedFileName(text, name));
        }
    }
    reportPerName(state);
}
BENCHMARK(BM_ReadFolder_eachNameAlone)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_ReadFolder_together(benchmark::State& state) {
    const std::vector<std::string> folder = folderOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(readFolderNames(folder));
    }
    reportPerName(state);
}
BENCHMARK(BM_ReadFolder_together)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();

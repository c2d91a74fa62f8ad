// ToTrans on realistic Russian file names, from a UTF-8 name to a UTF-8 result, against a
// baseline that only decodes each name from UTF-8 and encodes it back.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/letter_table.h"
#include "core/text.h"
#include "core/transliteration.h"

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

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();

// Sorting a folder's names as a file manager does, alone: orderAsFileManager, whose keys
// come from a table of primary weights where it can, against the same sort with every key
// made by the collator (ucol_getSortKey, then a sort of the keys), which is what it would
// cost without the table. Both sort the same realistic names under the root collation.

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/text.h"
#include "names/name_order.h"

namespace korvane {
namespace {

// Russian and Latin words, numbers and extensions, as people's folders hold them; the seed
// is fixed, so every run sorts the same names.
struct Names {
    std::vector<std::string> raw;
    std::vector<std::u32string> texts;
    std::vector<NameView> views;
};

const Names& namesOf(std::size_t count) {
    static std::vector<std::unique_ptr<Names>> made;
    for (const auto& names : made) {
        if (names->raw.size() == count) {
            return *names;
        }
    }
    const std::vector<std::string> words = {"Отчёт", "фото",    "Договор", "счёт",  "ПИСЬМО", "документ",
                                            "Смета", "приказ",  "Резюме",  "дача",  "море",   "Свадьба",
                                            "IMG",   "выписка", "ЖИЛЬЁ",   "щенок", "scan",   "чертёж"};
    const std::vector<std::string> extensions = {".jpg", ".docx", ".pdf", ".txt", ".xlsx", ".png"};
    std::mt19937 random(1251);
    auto pick = [&random](const std::vector<std::string>& from) -> const std::string& {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    auto names = std::make_unique<Names>();
    for (std::size_t i = 0; i < count; ++i) {
        names->raw.push_back(pick(words) + " " + pick(words) + " " +
                             std::to_string(std::uniform_int_distribution<int>(1, 40000)(random)) +
                             pick(extensions));
        names->texts.push_back(decodeFileName(names->raw.back()));
    }
    for (std::size_t i = 0; i < count; ++i) {
        names->views.push_back({names->raw[i], names->texts[i]});
    }
    made.push_back(std::move(names));
    return *made.back();
}

void BM_OrderAsFileManager(benchmark::State& state) {
    const Names& names = namesOf(static_cast<std::size_t>(state.range(0)));
    orderAsFileManager(names.views, "");  // the collator and its table, learnt once
    for (auto _ : state) {
        benchmark::DoNotOptimize(orderAsFileManager(names.views, ""));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every key from the collator, at the same strength and numeric setting, then one sort.
void BM_CollatorKeys_baseline(benchmark::State& state) {
    const Names& names = namesOf(static_cast<std::size_t>(state.range(0)));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCollator, void (*)(UCollator*)> collator(ucol_open("", &status), ucol_close);
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    std::vector<std::u16string> utf16;
    for (const std::u32string& text : names.texts) {
        std::u16string units;
        for (const char32_t c : text) {
            units.push_back(static_cast<char16_t>(c));  // the sample names are all in the BMP
        }
        utf16.push_back(units);
    }
    for (auto _ : state) {
        std::string keys;
        std::vector<std::size_t> offsets;
        std::vector<std::uint8_t> buffer(1024);
        for (const std::u16string& units : utf16) {
            offsets.push_back(keys.size());
            const int32_t length = ucol_getSortKey(
                collator.get(), reinterpret_cast<const UChar*>(units.data()),
                static_cast<int32_t>(units.size()), buffer.data(), static_cast<int32_t>(buffer.size()));
            keys.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
        }
        std::vector<std::size_t> order(utf16.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::strcmp(keys.data() + offsets[a], keys.data() + offsets[b]) < 0;
        });
        benchmark::DoNotOptimize(order);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_OrderAsFileManager)->Arg(1000)->Arg(32767)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CollatorKeys_baseline)->Arg(1000)->Arg(32767)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();

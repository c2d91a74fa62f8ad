#include "platform/name_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text.h"

namespace korvane {
namespace {

// Names in the order a file manager shows them; the test sorts them from other orders.
struct OrderCase {
    const char* label;
    std::vector<std::string> expected;
};

class NameOrderTest : public ::testing::TestWithParam<OrderCase> {};

std::vector<std::string> sortedRaw(const std::vector<std::string>& raw) {
    std::vector<ListedName> names;
    names.reserve(raw.size());
    for (const auto& name : raw) {
        names.push_back({name, decodeFileName(name)});
    }
    sortAsFileManager(names, "");
    std::vector<std::string> result;
    result.reserve(names.size());
    for (const auto& name : names) {
        result.push_back(name.raw);
    }
    return result;
}

TEST_P(NameOrderTest, sortsFromAnyStartingOrderIntoTheSameOrder) {
    std::vector<std::string> names = GetParam().expected;
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(sortedRaw(names), GetParam().expected) << "from reversed";
    std::rotate(names.begin(), names.begin() + static_cast<long>(names.size() / 2), names.end());
    EXPECT_EQ(sortedRaw(names), GetParam().expected) << "from rotated";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameOrderTest,
    ::testing::Values(OrderCase{"numbersByValue", {"file1", "file2", "file9", "file10", "file100"}},
                      OrderCase{"caseIgnored", {"apple", "Banana", "cherry", "DATE"}},
                      OrderCase{"cyrillicAlphabet", {"арбуз", "Банан", "еда", "ёж", "Жук", "яблоко"}},
                      OrderCase{"cyrillicNumbers", {"Фото 2.jpg", "фото 10.jpg", "Фото 11.jpg"}},
                      // Names that agree far past their first few key bytes.
                      OrderCase{"longCommonStart",
                                {"Договор поставки 2.docx", "Договор поставки 10 (копия).docx",
                                 "договор поставки 10.docx", "Договор поставки 10.pdf"}},
                      // Equal but for case: the raw bytes decide, so the order never depends on input order.
                      OrderCase{"tiesByRawBytes", {"A", "a", "Ёж", "ёж"}},
                      // A Windows-1251 name ("Банан") sorts by its text, not by its bytes.
                      OrderCase{"byTextNotBytes", {"арбуз", "\xC1\xE0\xED\xE0\xED", "вишня"}}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace korvane

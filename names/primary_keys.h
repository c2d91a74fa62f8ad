#pragma once
// Sort keys for the common case without the collator: a table of primary weights, learnt
// from the collator once per locale, turns a name into its primary key with one lookup per
// character. Building the collator's own key for every name costs several times more
// (bench_name_order shows by how much).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace korvane {

// Primary keys built from a table instead of the collator, for names made only of
// characters that collate on their own: each gives at most one primary weight whatever
// stands beside it (no contraction, no combining class, no context). Such a key holds
// the primary weights the collator's own key holds, uncompressed, so two names compare
// under it exactly as at the collator's primary level; runs of decimal digits are numbers,
// compared by value with leading zeros ignored, as the collator's numeric mode does.
// Names that tie on it differ at most past the primary level and go to the collator.
class PrimaryKeys {
public:
    // `collator` must outlive the table; it is to compare at secondary strength with
    // numeric collation on.
    explicit PrimaryKeys(const UCollator* collator);

    // False when the collator's settings or its locale's rules leave no key to the table.
    bool usable() const { return usable_; }

    // Appends the NUL-terminated key of `text`; false (and `out` as it was) when a
    // character is not in the table.
    bool append(std::u32string_view text, std::string& out);

private:
    // Characters outside these ranges always go to the collator.
    static constexpr char32_t kLimit = 0x2200;
    static bool inTable(char32_t c);

    enum class State : std::uint8_t { unknown, known, refused };
    struct Weight {
        State state = State::unknown;
        std::uint8_t length = 0;
        std::array<char, 4> bytes{};
    };

    // The primary part of the collator's key of `text`: the bytes before the level separator.
    std::string primaryBytes(std::u16string_view text) const;
    // How many of the collator's elements for `c` carry a primary weight.
    int primaryCount(char16_t c) const;
    void learn(char16_t c, Weight& weight) const;

    const UCollator* collator_;
    bool usable_ = false;
    unsigned char numberLead_ = 0;
    std::vector<Weight> weights_ = std::vector<Weight>(kLimit);
};

}  // namespace korvane

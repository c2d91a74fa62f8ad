#include "names/primary_keys.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstring>

namespace korvane {

PrimaryKeys::PrimaryKeys(const UCollator* collator) : collator_(collator) {
    UErrorCode status = U_ZERO_ERROR;
    usable_ = ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE &&
              ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) == UCOL_ON && U_SUCCESS(status);
    if (!usable_) {
        return;
    }
    const std::string zero = primaryBytes(u"0");
    numberLead_ = zero.empty() ? 0 : static_cast<unsigned char>(zero[0]);
    usable_ = numberLead_ > 1 && primaryBytes(u"12345").substr(0, 1) == zero.substr(0, 1);
    // Contractions of the locale's own rules among the characters the table may hold.
    // (The root collation has none there but "L·" and "l·"; U+00B7 is left out.)
    USet* tailored = ucol_getTailoredSet(collator, &status);
    if (U_FAILURE(status) || tailored == nullptr) {
        usable_ = false;
        return;
    }
    const int32_t items = uset_getItemCount(tailored);
    for (int32_t i = 0; i < items; ++i) {
        UChar32 first = 0;
        UChar32 last = 0;
        std::array<UChar, 64> text{};
        const int32_t length = uset_getItem(tailored, i, &first, &last, text.data(), text.size(), &status);
        if (U_FAILURE(status) || length > static_cast<int32_t>(text.size())) {
            usable_ = false;
            break;
        }
        // Only a sequence that table characters can spell matters (Czech "ch"); one
        // with a combining mark ("n" + U+0303) never forms from them.
        const bool spelled = length > 0 && std::all_of(text.begin(), text.begin() + length, [](UChar unit) {
                                 return inTable(unit) && u_getIntPropertyValue(
                                                             unit, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) == 0;
                             });
        if (spelled) {
            // Digits never reach the table: a sequence with one leaves no fast keys.
            usable_ = usable_ && std::none_of(text.begin(), text.begin() + length,
                                              [](UChar unit) { return unit >= u'0' && unit <= u'9'; });
            for (int32_t k = 0; k < length; ++k) {
                weights_[text[static_cast<std::size_t>(k)]].state = State::refused;
            }
        }
    }
    uset_close(tailored);
}

bool PrimaryKeys::append(std::u32string_view text, std::string& out) {
    // No character gives more than four bytes (a digit run gives at most two and one
    // for every two digits), so room for the key is made once and filled in place.
    const std::size_t begin = out.size();
    out.resize(begin + 4 * text.size() + 1);
    char* next = out.data() + begin;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = text[i];
        if (c >= U'0' && c <= U'9') {
            std::size_t end = i;
            while (end < text.size() && text[end] >= U'0' && text[end] <= U'9') {
                ++end;
            }
            std::size_t start = i;
            while (start + 1 < end && text[start] == U'0') {
                ++start;
            }
            const std::size_t digits = end - start;
            if (digits > 250) {
                out.resize(begin);
                return false;
            }
            // The collator's lead byte for numbers, then the digit count, then the digits
            // two to a byte: numbers of more digits are greater, equal counts compare digit
            // by digit. No byte is 0, so the key stays NUL-terminated.
            *next++ = static_cast<char>(numberLead_);
            *next++ = static_cast<char>(digits + 2);
            for (std::size_t d = start; d < end; d += 2) {
                const int high = static_cast<int>(text[d] - U'0');
                const int low = d + 1 < end ? static_cast<int>(text[d + 1] - U'0') : 0;
                *next++ = static_cast<char>(high * 10 + low + 2);
            }
            i = end;
            continue;
        }
        if (c >= kLimit) {
            out.resize(begin);
            return false;
        }
        Weight& weight = weights_[c];
        if (weight.state == State::unknown) {
            learn(static_cast<char16_t>(c), weight);
        }
        if (weight.state != State::known) {
            out.resize(begin);
            return false;
        }
        std::memcpy(next, weight.bytes.data(), weight.bytes.size());
        next += weight.length;
        ++i;
    }
    *next++ = '\0';
    out.resize(static_cast<std::size_t>(next - out.data()));
    return true;
}

bool PrimaryKeys::inTable(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x24F && c != 0xB7) || (c >= 0x400 && c <= 0x52F) ||
           (c >= 0x2010 && c <= 0x2044) || c == 0x20AC || c == 0x2116 || c == 0x2122;
}

std::string PrimaryKeys::primaryBytes(std::u16string_view text) const {
    std::array<uint8_t, 64> key{};
    const int32_t length = ucol_getSortKey(collator_, reinterpret_cast<const UChar*>(text.data()),
                                           static_cast<int32_t>(text.size()), key.data(), key.size());
    std::string bytes;
    const std::size_t end = length > 0 ? static_cast<std::size_t>(length) : 0;
    for (std::size_t i = 0; i < end && i < key.size() && key[i] > 1; ++i) {
        bytes.push_back(static_cast<char>(key[i]));
    }
    return bytes;
}

int PrimaryKeys::primaryCount(char16_t c) const {
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements* elements =
        ucol_openElements(collator_, reinterpret_cast<const UChar*>(&c), 1, &status);
    if (U_FAILURE(status)) {
        return -1;
    }
    int count = 0;
    for (int32_t element = ucol_next(elements, &status); element != UCOL_NULLORDER && U_SUCCESS(status);
         element = ucol_next(elements, &status)) {
        const bool continuation = (static_cast<std::uint32_t>(element) & 0xC0U) == 0xC0U;
        if (!continuation && ucol_primaryOrder(element) != 0) {
            ++count;
        }
    }
    ucol_closeElements(elements);
    return U_SUCCESS(status) ? count : -1;
}

void PrimaryKeys::learn(char16_t c, Weight& weight) const {
    weight.state = State::refused;
    if (!inTable(c) || u_getIntPropertyValue(c, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0 ||
        u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
        return;
    }
    const int count = primaryCount(c);
    const std::u16string text(1, c);
    const std::string bytes = primaryBytes(text);
    if (count < 0 || count > 1 || (count == 0) != bytes.empty() || bytes.size() > weight.bytes.size() ||
        (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == numberLead_)) {
        return;
    }
    std::copy(bytes.begin(), bytes.end(), weight.bytes.begin());
    weight.length = static_cast<std::uint8_t>(bytes.size());
    weight.state = State::known;
}

}  // namespace korvane

#pragma once
// 16-bit signed counters: sums that leave -32768..32767 fail with an overflow, never wrap.

#include <cstdint>

#include "core/failure.h"

namespace korvane {

inline constexpr int kMaxRows = 32767;

inline std::int16_t checkedAdd16(std::int32_t a, std::int32_t b) {
    const std::int32_t sum = a + b;
    if (sum < INT16_MIN || sum > INT16_MAX) {
        throw overflowFailure();
    }
    return static_cast<std::int16_t>(sum);
}

}  // namespace korvane

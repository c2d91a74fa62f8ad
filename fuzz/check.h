#pragma once
// Invariant checks for the fuzz targets: a broken invariant is reported and ends the
// process with abort(), which libFuzzer (and the replay runner) record as a crash.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace korvane::fuzz {

// Reports `what` on standard error and ends the process.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
    std::abort();
}

// Ends the process with `what` when `holds` is false.
inline void require(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

// A string as its code points in hexadecimal, for messages about a broken invariant.
inline std::string codePoints(std::u32string_view text) {
    std::string out;
    char buffer[16];
    for (char32_t c : text) {
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

}  // namespace korvane::fuzz

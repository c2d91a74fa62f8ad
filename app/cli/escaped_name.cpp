#include "app/cli/escaped_name.h"

#include "core/shown_name.h"
#include "core/utf8.h"

namespace korvane {
namespace {

void appendHexByte(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
    out.append(escape, 4);
}

}  // namespace

void appendEscapedName(std::string& out, std::string_view raw) {
    std::size_t i = 0;
    while (i < raw.size()) {
        const Utf8Decoded d = decodeUtf8At(raw, i);
        if (d.valid && d.c == U'\\') {
            out += "\\\\";
        } else if (d.valid && d.c == U'\n') {
            out += "\\n";
        } else if (d.valid && d.c == U'\t') {
            out += "\\t";
        } else if (d.valid && d.c == U'\r') {
            out += "\\r";
        } else if (!d.valid || changesTheTextAround(d.c)) {
            for (std::size_t k = 0; k < d.length; ++k) {
                appendHexByte(out, static_cast<unsigned char>(raw[i + k]));
            }
        } else {
            out.append(raw, i, d.length);
        }
        i += d.length;
    }
}

std::string escapedName(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    appendEscapedName(out, raw);
    return out;
}

std::string jsonWithEscapedControls(std::string_view json) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(json.size());
    std::size_t i = 0;
    while (i < json.size()) {
        const Utf8Decoded d = decodeUtf8At(json, i);
        if (d.valid && changesTheTextAround(d.c)) {
            const char escape[6] = {
                '\\',           'u', kHex[(d.c >> 12) & 0xF], kHex[(d.c >> 8) & 0xF], kHex[(d.c >> 4) & 0xF],
                kHex[d.c & 0xF]};
            out.append(escape, 6);
        } else {
            out.append(json, i, d.length);
        }
        i += d.length;
    }
    return out;
}

}  // namespace korvane

#include "core/field_reader.h"

#include <utility>

#include "core/failure.h"

namespace korvane {

FieldReader::FieldReader(std::string_view bytes) : window_(bytes) {}

FieldReader::FieldReader(Source source) : source_(std::move(source)) {}

bool FieldReader::hasByte() {
    while (pos_ >= window_.size()) {
        if (!source_) {
            return false;
        }
        window_ = source_();
        pos_ = 0;
        if (window_.empty()) {
            source_ = nullptr;
            return false;
        }
    }
    return true;
}

std::string FieldReader::next() {
    if (!hasByte()) {
        throw pastEndOfFileFailure();
    }
    while (hasByte() && window_[pos_] == ' ') {
        ++pos_;
    }
    std::string field;
    while (hasByte()) {
        const char b = window_[pos_++];
        if (b == ',' || b == '\n') {
            return field;
        }
        if (b == '\r') {
            if (hasByte() && window_[pos_] == '\n') {
                ++pos_;
            }
            return field;
        }
        if (field.size() == kMaxFieldBytes) {
            throw fieldTooLongFailure();
        }
        field.push_back(b);
    }
    return field;
}

}  // namespace korvane

#include "tests/support/scoped_environment.h"

#include <cstdlib>

namespace korvane::testing {
namespace {

void put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& values) {
    for (const auto& [name, value] : values) {
        const char* old = std::getenv(name.c_str());
        previous_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        put(name, value);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    // Backwards, so that a variable named twice ends as it was before the first.
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
        put(it->first, it->second);
    }
}

}  // namespace korvane::testing

#pragma once
// Environment variables set or unset for one test, and put back as they were afterwards.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

class ScopedEnvironment {
public:
    // Each variable gets its value, or is unset where the value is nullopt.
    explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
};

}  // namespace korvane::testing

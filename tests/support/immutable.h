#pragma once
// The immutable attribute (chattr +i): writes to the file or folder fail even for root.

#include <string>

namespace korvane::testing {

// Sets or clears the attribute; false, with `why` (when given) saying why, where the file
// system or the process's capabilities do not allow it.
bool setImmutable(const std::string& path, bool on, std::string* why = nullptr);

// While alive, the file or folder carries the attribute. ok() is false, with why() saying
// why, where it could not be set; a test should then skip.
class Immutable {
public:
    explicit Immutable(std::string path);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

private:
    std::string path_;
    bool ok_ = false;
    std::string why_;
};

}  // namespace korvane::testing

#pragma once
// Real mounts for tests that need a full disk or a read-only file system, which root
// cannot get from permission bits.

#include <cstddef>
#include <memory>
#include <string>

namespace korvane::testing {

class ScopedMount {
  public:
    // A tmpfs of `bytes` on the new folder `where`; nullptr (with `why`) when the
    // environment refuses to mount.
    static std::unique_ptr<ScopedMount> tmpfs(const std::string& where, std::size_t bytes, std::string& why);
    // `source` again, read-only, on the new folder `where`.
    static std::unique_ptr<ScopedMount> readOnlyBind(const std::string& source, const std::string& where,
                                                     std::string& why);
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    const std::string& path() const { return where_; }

  private:
    explicit ScopedMount(std::string where) : where_(std::move(where)) {}
    std::string where_;
};

}  // namespace korvane::testing

#pragma once
// Real file-system failures for tests that run as root, where permission bits stop nothing:
// a small tmpfs that can be filled, and a read-only bind mount of a folder. Each is
// unmounted when the object goes; `mounted()` is false (with `why()`) where the
// environment does not allow mounting, and the test should then skip.

#include <string>

namespace korvane::testing {

class ScopedMount {
public:
    // A tmpfs of `bytes` bytes on the empty folder `where`.
    static ScopedMount tmpfs(const std::string& where, std::size_t bytes);
    // A fresh ext4 of `bytes` bytes (a sparse image file `image`, made by mkfs.ext4) on the
    // empty folder `where`, through a loop device.
    static ScopedMount ext4(const std::string& image, const std::string& where, std::size_t bytes);
    // `source` seen read-only at the empty folder `where`.
    static ScopedMount readOnlyBind(const std::string& source, const std::string& where);

    ~ScopedMount();
    ScopedMount(ScopedMount&& other) noexcept;
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    ScopedMount& operator=(ScopedMount&&) = delete;

    bool mounted() const { return !where_.empty(); }
    const std::string& why() const { return why_; }

private:
    ScopedMount(std::string where, std::string why) : where_(std::move(where)), why_(std::move(why)) {}

    std::string where_;  // empty when nothing is mounted
    std::string why_;
};

// Fills the file system that holds `folder` with a file named `name` until no byte fits.
void fillFileSystem(const std::string& folder, const std::string& name);

}  // namespace korvane::testing

#pragma once
// A real temporary folder, removed with everything in it when the test ends.

#include <string>
#include <vector>

namespace korvane::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's full path, without a trailing separator.
    const std::string& path() const { return path_; }
    // `name` inside the folder; `name` is raw bytes (UTF-8 or not).
    std::string file(const std::string& name) const;

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    void makeFolder(const std::string& name) const;
    // The raw names of every entry, sorted bytewise.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

}  // namespace korvane::testing

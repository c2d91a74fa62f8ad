#include "core/program_folder.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "core/failure.h"

namespace korvane {
namespace {

// The folder that ScopedProgramFolder puts in place of the executable's folder.
std::optional<std::string>& overriddenFolder() {
    static std::optional<std::string> folder;
    return folder;
}

std::string executablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            throw Failure::fromErrno(errno);
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);  // the link may have been cut short: read it again
    }
}

}  // namespace

std::string programFolder() {
    if (const auto& folder = overriddenFolder()) {
        return *folder;
    }
    const std::string exe = executablePath();
    const auto slash = exe.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

ScopedProgramFolder::ScopedProgramFolder(std::string folder)
    : previous_(overriddenFolder().value_or(std::string())), hadPrevious_(overriddenFolder().has_value()) {
    overriddenFolder() = std::move(folder);
}

ScopedProgramFolder::~ScopedProgramFolder() {
    if (hadPrevious_) {
        overriddenFolder() = std::move(previous_);
    } else {
        overriddenFolder().reset();
    }
}

}  // namespace korvane

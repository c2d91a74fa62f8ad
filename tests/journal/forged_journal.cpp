/*
 * Builds a journal's text in memory, a header and then two records for each step, and writes it in
 * one call over whatever stands at the folder's journal path.
 */
#include "tests/journal/forged_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "journal/journal_store.h"

namespace korvane::testing {

FileIdentity identityAt(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        throw std::runtime_error("cannot look at " + path);
    }
    return FileIdentity::of(status);
}

void forgeJournal(const std::string& folder, const std::vector<ForgedStep>& steps) {
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) {
        throw std::runtime_error("cannot look at " + folder);
    }
    std::string text = headerRecord(folderKey(folder), folderStatus);
    for (std::size_t n = 0; n < steps.size(); ++n) {
        const ForgedStep& step = steps[n];
        text += beginRecord(static_cast<int>(n), step.action, step.original, step.newName, step.source);
        text += record("D " + std::to_string(n) + " " + identityFields(step.made));
    }
    // O_CREAT makes the file but not its folder, so this comes before the open.
    makeJournalFolder();
    const std::string path = journalPathFor(folder);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write " + path);
    }
    ::close(fd);
}

}  // namespace korvane::testing

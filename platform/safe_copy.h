#pragma once
// Copying a regular file inside one folder so that no partial file ever appears under
// the new name and no existing file is ever replaced.

#include <string>

namespace korvane {

enum class CopyTemporary {
    unnamed,  // an O_TMPFILE, falling back to a named one where the file system has none
    named,    // always a hidden, exclusively created name in the same folder
};

// Copies `from` to the new file `to` in the folder `folderFd`: the content goes to a
// temporary with every write checked, which takes the source's permission bits (not
// set-user-ID or set-group-ID) and access and modification times, and is published
// under `to` only when complete, by linkat or a no-replace rename. Links to files are
// followed; any other source that is not a regular file is refused without opening it,
// so a pipe cannot hang the copy. Throws Failure (EEXIST when `to` exists, the OS's
// errno, notRegularFileFailure()); on failure `to` is absent and no temporary is left.
void copyRegularFile(int folderFd, const std::string& from, const std::string& to,
                     CopyTemporary temporary = CopyTemporary::unnamed);

enum class CopyMethod {
    inKernel,   // copy_file_range, going on by read and write where the kernel declines
    readWrite,  // read and write only
};

// Copies the rest of `source` to `target` from their current offsets, every write
// checked (a short write is continued, a write of nothing is ENOSPC). A write past the
// file-size limit fails with EFBIG and never ends the program by SIGXFSZ. Throws Failure.
void copyContent(int source, int target, CopyMethod method = CopyMethod::inKernel);

}  // namespace korvane

#pragma once
// Copying a regular file inside one folder so that no partial file ever appears under
// the new name and no existing file is ever replaced.

#include <string>

#include "fs/no_replace.h"

namespace korvane {

enum class CopyTemporary {
    unnamed,  // an O_TMPFILE, falling back to a named one where the file system has none
    named,    // always a hidden, exclusively created name in the same folder
};

// Copies `from` to the new file `to` in the folder `folderFd`: the content goes to a
// temporary with every write checked, which takes the source's permission bits (not
// set-user-ID or set-group-ID), group (and as root owner: ownCopy in copy_source.h) and access
// and modification times, and is published under `to` only when complete, by linkat or a
// no-replace rename (`way`, as renameNoReplace finds and keeps it). A link is never followed:
// it is copied as a new link with the same text (copy_source.h), also when the file becomes
// a link while it is copied. Any other source that is not a regular file is refused without
// opening it, so a pipe cannot hang the copy.
// A source larger than the folder takes (FAT's 4 GiB, the file-size limit) is refused
// with EFBIG before anything is written. On a file system that keeps no permissions or
// times, their refusal is no failure. Throws Failure (EEXIST when `to` exists, the OS's
// errno, notRegularFileFailure()); on failure `to` is absent and no temporary is left.
//
// A named temporary is ".korvane-" and 12 letters or digits and ".tmp", held locked (an
// open-file-description lock) while the copy runs, so that one a killed copy left behind
// can be told from one in use (see copy_temporaries.h).
void copyRegularFile(int folderFd, const std::string& from, const std::string& to, NoReplaceWay& way,
                     CopyTemporary temporary = CopyTemporary::unnamed);

// The same with a way of renaming found afresh.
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

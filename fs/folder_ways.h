#pragma once
// What a run has found out about its folder's file system, kept for the folder while the run
// goes on (a folder's handle holds one): each is found by the first file that needs it.

#include "fs/kept_times.h"
#include "fs/no_replace.h"

namespace korvane {

struct FolderWays {
    NoReplaceWay rename = NoReplaceWay::untried;
    TimesOnRename times = TimesOnRename::untried;          // of a renamed file
    TimesOnRename timesOfCopies = TimesOnRename::untried;  // of a copy, closed and renamed
    // The file system refuses to rename a file that is still open (smbnetfs: EBUSY): a copy's
    // temporary is closed, all its descriptors, before it is renamed.
    bool closeBeforeRename = false;
};

}  // namespace korvane

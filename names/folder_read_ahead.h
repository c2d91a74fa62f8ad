#pragma once
// Reading the starting folder on a thread of its own while the program starts up, so that
// the start-up step finds the folder already read.

#include <optional>
#include <string>
#include <thread>

#include "names/folder_listing.h"

namespace korvane {

// Reads one folder as listFolder does, on a worker thread started by the constructor.
//
// While the worker runs it shares nothing with the thread that made it: the folder's path
// and the collation (read from the environment by the constructor, on the starting thread)
// are its own copies, the listing is built in buffers no one else holds, and its sort keeps
// its collator to its own thread. Nothing of it is read before take() or the destructor has
// joined the worker: the worker's start and its join are the only points where the two
// threads meet.
class FolderReadAhead {
public:
    explicit FolderReadAhead(std::string folder);
    // Waits for the worker, if take() has not.
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // Waits for the read to end. Then, the first time only, hands over its listing if `folder`
    // is the folder it read and the read succeeded: what listFolder(folder) gives, sorted
    // under the user's collation as it stood when the read-ahead was made, its lists
    // decoding their texts on demand (as the window keeps them). Nothing otherwise,
    // and the caller reads the folder itself, so that a failure is reported by that read as
    // it would be with no read-ahead.
    std::optional<FolderListing> take(const std::string& folder);

private:
    const std::string folder_;
    const std::string collation_;
    std::optional<FolderListing> listing_;  // written by the worker only, read after the join
    std::thread worker_;                    // last: it starts once the members it uses exist
};

}  // namespace korvane

#include "names/folder_read_ahead.h"

#include <malloc.h>

#include <system_error>
#include <utility>

#include "names/name_order.h"

namespace korvane {

FolderReadAhead::FolderReadAhead(std::string folder)
    : folder_(std::move(folder)), collation_(userCollation()) {
    try {
        worker_ = std::thread([this] {
            try {
                listing_ = listFolder(folder_, collation_, NameTexts::onDemand);
            } catch (...) {
                // Nothing to hand over: the start-up step reads the folder itself and reports
                // the failure as it always does.
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the start-up step reads the folder itself.
    }
}

FolderReadAhead::~FolderReadAhead() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

std::optional<FolderListing> FolderReadAhead::take(const std::string& folder) {
    if (worker_.joinable()) {
        worker_.join();
        malloc_trim(0);
    }
    std::optional<FolderListing> listing = std::exchange(listing_, std::nullopt);
    if (!listing || folder != folder_) {
        return std::nullopt;
    }
    return listing;
}

}  // namespace korvane

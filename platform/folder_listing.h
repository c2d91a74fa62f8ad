#pragma once
// Listing a folder with the raw bytes of every name (Qt's listing would skip names
// that are not valid UTF-8).

#include <string>
#include <vector>

namespace korvane {

struct ListedName {
    std::string raw;      // the name's bytes, exactly as the file system holds them
    std::u32string text;  // decodeFileName(raw): for display and transliteration
};

// Every entry of `folder` that is not a folder (a link to a folder counts as a folder;
// a broken link, a pipe, a socket are files), hidden dot-files included, sorted as a file
// manager does: case-insensitive, numbers in numeric order. Throws Failure when the
// folder cannot be read.
std::vector<ListedName> listFiles(const std::string& folder);

// The sub-folders of `folder` (links to folders included, "." and ".." not), sorted the
// same way. Throws Failure when the folder cannot be read.
std::vector<ListedName> listSubfolders(const std::string& folder);

// Whether `name.raw` is exactly the UTF-8 of `name.text` (true for every name that is
// valid UTF-8; false for one read as Windows-1251).
bool rawIsUtf8Text(const ListedName& name);

// Every entry of `folder` in one pass: its files as listFiles gives them and its
// sub-folders as listSubfolders gives them. Throws Failure when the folder cannot be read.
struct FolderListing {
    std::vector<ListedName> files;
    std::vector<ListedName> subfolders;
};
FolderListing listFolder(const std::string& folder);

// `folder` joined with `name` with one separator between them ("/" + "a" is "/a").
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace korvane

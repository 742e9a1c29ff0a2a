#pragma once
#include <string>
#include <vector>

namespace soronea::engine {

// What the walk of one tree found at a path below its root.
struct FolderFile {
    enum class Kind { Workbook, Other, Unreadable };
    std::string path;  // relative to the root, '/' between parts
    Kind kind = Kind::Workbook;
    std::string error;  // of Unreadable: why
};

struct FolderListing {
    std::vector<FolderFile> files;  // sorted by path
    std::string failure;            // the root itself cannot be read: why (and no files)
};

// Every file below `root`, recursively, following links to folders unless they lead back
// into a folder being walked (a loop, listed as Unreadable). Nothing is opened: a file is
// a workbook by its extension, and one that is no regular file (a FIFO, a device) is
// Unreadable when named as a workbook, Other when not.
FolderListing listFolder(const std::string& root);

// True when a reader takes files of this name (by extension); an owner file of a workbook
// open in the office suite ("~$name.xlsx") is none.
bool isWorkbookName(const std::string& name);

}  // namespace soronea::engine

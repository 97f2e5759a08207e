// Of the paths of other copies of a book, the book project folders: the paths whose file name
// has the extension "bookproj" exactly (lower case), in the given order, duplicates kept.
#pragma once

#include <string>
#include <vector>

namespace sorvel::commands {

// The file name is the last component (trailing separators and "." ignored; none after ".." or
// for a root); its extension follows the last ".", unless that "." begins the name.
std::vector<std::string> keep_book_project_paths(const std::vector<std::string>& paths);

}  // namespace sorvel::commands

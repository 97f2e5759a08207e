// Folder names of projects, and free names for projects the program names itself.
#pragma once

#include <filesystem>
#include <string>

namespace sorvel::persistence {

// The folder name (without ".bookproj") for a project name: canonical decomposition (NFD), every
// character other than a letter, digit, space, "-" or "_" becomes "_", trimmed, spaces become
// "-", at most 120 characters, "Untitled" when nothing but "-" and "_" is left, and "_" after a
// reserved device name. Never fails.
std::string project_folder_name(const std::string& name);

// Whether the parent already holds an entry (folder or file) named for the project.
bool project_folder_taken(const std::filesystem::path& parent, const std::string& name);

// The name itself when its folder is free, else the name with " 2" ... " 99" whose folder is
// free, else the name unchanged (the creation then meets the existing folder).
std::string free_project_name(const std::filesystem::path& parent, const std::string& name);

}  // namespace sorvel::persistence

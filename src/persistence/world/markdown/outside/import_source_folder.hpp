// Reading a folder an author picked outside the application (a note vault, a Notion export, a
// folder of notes) into memory before anything interprets it: bounded depth, entries and bytes,
// no links followed, hidden entries only listed.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::persistence {

struct ImportSourceProfile {
  std::string label;
  std::string folder_prefix;
  std::vector<std::string> note_extensions;
};

const ImportSourceProfile& obsidian_source_profile();
const ImportSourceProfile& notion_source_profile();
const ImportSourceProfile& markdown_folder_source_profile();

struct ImportSourceListing {
  std::vector<std::string> folders;
  std::vector<std::string> excluded;
  std::map<std::string, std::string> files;
};

// The message the walk stops with at an entry whose name is not Unicode text; the name itself is
// left out of it.
std::string unicode_filename_message(std::string_view label, std::string_view refused_name);

Result<ImportSourceListing> read_import_source_folder(const std::filesystem::path& root,
                                                      const ImportSourceProfile& profile);

}  // namespace sorvel::persistence

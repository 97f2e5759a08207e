// Which pictures and voice memos a World names, checked against the files that travel with it (a
// portable World folder, an import's staged files): each reference is present, missing, or one
// that can never travel (a web address, an unsafe path, a format that is no picture).
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"
#include "model/world/results/command_results.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

struct PortableMediaCheck {
  std::vector<std::string> missing;  // sorted, no repeats
  std::vector<model::MediaWarning> warnings;
};

// The destination of every picture of a CommonMark text; pictures inside another picture's
// description are not counted.
void collect_markdown_image_targets(std::string_view markdown, std::set<std::string>& names);

// `files`: relative path to bytes, the World's media as "world/<file name>". Never fails.
PortableMediaCheck collect_portable_media(const model::World& world, const std::map<std::string, std::string>& files);

}  // namespace sorvel::persistence

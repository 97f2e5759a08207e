// The readable Markdown view of a World: `README.md` and one page per entry under `entities/`,
// each page with YAML front matter and double-bracket links to the pages of other entries, so that
// a portable World folder can be browsed in a Markdown notes application. Built in memory; the
// caller writes the files beside `world.json`, which stays the complete copy.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

// The longest file name a page may have, in bytes, ".md" included: what every common file
// system allows.
inline constexpr std::size_t kEntityFileNameLimit = 255;

// What marks a view as an experimental branch's: the branch line ("<label>: <branch name>") and
// the sentence that explains it, in the book's language.
struct ViewBranchNotice {
  std::string line;
  std::string notice;
};

// "> <line, ASCII punctuation escaped>\n>\n> <notice>\n\n<text>"; the text as it is without a
// notice or with an empty line.
std::string prepend_branch_notice(const ViewBranchNotice* branch, std::string_view text);

// Relative path ("/" separated) to the file's UTF-8 text.
using WorldEntityView = std::map<std::string, std::string>;

// Letters and digits kept (case unchanged), every run of anything else one "-", none at either
// end; the fallback when nothing is left.
std::string file_name_slug(std::string_view text, std::string_view fallback);

// "<slug of the name, or unnamed>-<slug of the id, or missing-id>", cut at a character boundary
// so that the page's file name stays within the limit even with a collision suffix.
std::string entity_file_name(std::string_view name, std::string_view id);

// (id, stem) per entry in World order: the base name, or, when its lower-cased form is shared by
// another entry, the base name, "-" and the SHA-256 of the id.
std::vector<std::pair<std::string, std::string>> assign_entity_file_stems(
    const std::vector<model::WorldEntity>& entities, const std::vector<std::string>& base_names,
    const std::map<std::string, std::size_t>& group_counts);

// A text as a JSON string (the front matter's values).
Result<std::string> entity_json_text(std::string_view text);

// "[[id|label]]" links to an entry rewritten to "[[stem|label]]", then the World's pictures
// linked under `image_prefix`.
std::string rewrite_entry_links(std::string_view text, const std::vector<model::WorldEntity>& entities,
                                const std::map<std::string, std::string>& stems,
                                std::string_view image_prefix);

// The whole view; with the notice of an experimental branch, it stands first in every file.
Result<WorldEntityView> write_world_entity_view(const model::World& world,
                                                const ViewBranchNotice* branch = nullptr);

}  // namespace sorvel::persistence

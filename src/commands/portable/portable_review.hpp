// Outside edits of a portable file: the review reads the edited file back through the
// manuscript importer and shows it beside the chapter as the book holds it; the acceptance
// records the reviewed content as written by the folder, keeps a copy of it, and refreshes.
#pragma once

#include <string>
#include <vector>

#include "model/story/story.hpp"
#include "src/commands/portable/portable_refresh.hpp"

namespace sorvel::commands::portable {

struct PortableReview {
  std::string digest;   // SHA-256 of the outside file, to pass back as `expected`
  std::string current;  // the chapter as the stored book holds it, as Markdown
  std::string outside;  // the outside revision read back, as Markdown
  std::vector<model::ContentNode> nodes;
  bool active = false;  // the key's draft is the open draft
  // The chapter's title as its copy's title line now reads, when the author changed it there.
  std::optional<std::string> title;
  // Its subtitle as the copy's subtitle line now reads, when the author changed it there.
  std::optional<std::string> subtitle;
};
SORVEL_JSON_RECORD(PortableReview);

// Both run under the portable lock, which the caller holds.
Result<PortableReview> review_portable_file(const fs::path& project, const std::string& key);
Result<PortableStatus> accept_portable_file(const fs::path& project, const std::string& key,
                                            const std::string& expected);

}  // namespace sorvel::commands::portable

// Checks of an accepted canon before anything is written: its manuscripts, draft list and
// styles still belong together. Each document is read from the plan when the plan writes it,
// from the canon otherwise.
#include <algorithm>
#include <set>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "model/style/feature_records.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/branches/acceptance/branch_acceptance.hpp"
#include "src/persistence/branches/referenced_files.hpp"
#include "src/persistence/drafts/drafts_store.hpp"

namespace sorvel::persistence {

namespace {

// substr clamps its count to the text, so a text shorter than the prefix compares unequal instead
// of failing.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
// The size test must come first: for a shorter text the subtraction would wrap around and substr
// would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Decided by path alone: "drafts/a.json" counts, as does a .json deeper below, while "drafts.json"
// does not, its seventh character being a dot.
bool is_dormant_draft(const FileKey& key) {
  return key.first == "book" && key.second.size() >= 7 && starts_with(key.second, "drafts/") &&
         ends_with(key.second, ".json");
}

std::string selected_styles_invalid_text(const std::string& reader_error) {
  return "Selected styles are invalid: " + reader_error;
}

}  // namespace

// Used for the open manuscript and for each dormant draft, so all of them are held to one book id.
Result<void> check_accepted_book(const model::Book& manuscript, const std::string& book_id) {
  if (manuscript.id != book_id || manuscript.metadata.experimental_branch) {
    return make_error("Every accepted draft must retain canon ownership");
  }
  const auto& profiles = manuscript.style_profiles;
  const bool named = std::any_of(profiles.begin(), profiles.end(),
                                 [&](const auto& p) { return p.id == manuscript.active_style_profile_id; });
  // A manuscript without any profiles passes whatever its active id says; the id has to match only
  // once there is a list to match in.
  if (!profiles.empty() && !named) {
    return make_error("Select the active manuscript style profile together with its reference");
  }
  return {};
}

Result<std::string> require_accepted_file(const std::vector<PlannedFile>& plan, const OwnerRoots& canon_roots,
                                          const std::string& owner, const std::string& path) {
  auto planned = std::find_if(plan.begin(), plan.end(),
                              [&](const PlannedFile& f) { return f.owner == owner && f.path == path; });
  if (planned != plan.end()) {
    // A planned deletion counts as missing although the canon file is still on disk, since the
    // plan has not been run yet.
    if (!planned->after) return make_error("Required accepted file is missing: " + path);
    return *planned->after;
  }
  auto read = read_owner_file(canon_roots, owner, path);
  if (!read) return std::move(read).take_error();
  if (!*read) return make_error("Required accepted file is missing: " + path);
  return std::move(**read);
}

Result<std::vector<FileKey>> check_accepted_manuscripts(const model::Book& book, const model::World& world,
                                                        const std::string& book_file,
                                                        const std::string& styles_file,
                                                        const FileKeys& accepted,
                                                        const std::vector<PlannedFile>& plan,
                                                        const OwnerRoots& canon_roots) {
  // Compared with its own id, the book can fail only on the branch mark or the style profile here;
  // the planner checks its id against the base book before calling.
  if (auto r = check_accepted_book(book, book.id); !r) return std::move(r).take_error();
  std::vector<FileKey> references;
  for (const auto& ref : collect_referenced_files(book, world)) references.emplace_back(ref.owner, ref.path);

  // Works as a checklist: each dormant file goes in here, each inactive list entry strikes one
  // out, and whatever is left at the end has no entry.
  std::set<std::string> dormant;
  for (const FileKey& key : accepted) {
    if (!is_dormant_draft(key)) continue;
    auto bytes = require_accepted_file(plan, canon_roots, "book", key.second);
    if (!bytes) return std::move(bytes).take_error();
    auto draft = model::deserialize_book(*bytes);
    if (!draft) return make_error("Draft " + key.second + " is invalid: " + draft.error());
    if (auto r = check_accepted_book(*draft, book.id); !r) return std::move(r).take_error();
    std::vector<ReferencedFile> draft_assets;
    // A dormant draft may use images the open manuscript does not, so its assets join the files
    // that must be present.
    book_asset_references(draft->assets, draft_assets);
    for (const auto& ref : draft_assets) references.emplace_back(ref.owner, ref.path);
    dormant.insert(key.second);
  }

  if (accepted.count({"book", "drafts.json"})) {
    auto bytes = require_accepted_file(plan, canon_roots, "book", "drafts.json");
    if (!bytes) return std::move(bytes).take_error();
    auto list = json::read_record<model::DraftsState>(*bytes);
    if (!list) return make_error("Selected draft list is invalid: " + list.error());
    if (list->version != 1 || list->drafts.empty())
      return make_error("The selected draft list must contain an active draft");
    std::set<std::string> ids;
    bool active_found = false;
    for (const auto& draft : list->drafts) {
      // insert reports false for an id already in the set, which is how a repeated draft is
      // caught.
      if (!valid_draft_id(draft.id) || !ids.insert(draft.id).second) {
        return make_error("Selected drafts need unique valid identities");
      }
      const std::string own_file = "drafts/" + draft.id + ".json";
      const bool active = draft.id == list->active_draft_id;
      // The active draft lives in the book file, the others in their own: with "d1" active, "d2"
      // must name "drafts/d2.json". An empty name is accepted and the expected file is used.
      const std::string expected = active ? book_file : own_file;
      if (!draft.content_file.empty() && draft.content_file != expected) {
        return make_error("Select each draft's content file and list entry together");
      }
      if (active) {
        // Two files for the active draft would leave two versions of one text, so its own file
        // must be absent.
        if (dormant.count(own_file)) return make_error("The active draft cannot also have a dormant copy");
        active_found = true;
      } else if (dormant.erase(expected) == 0) {
        return make_error("Select the required dormant draft too: " + expected);
      }
    }
    if (!active_found) return make_error("The selected active draft is missing from its list");
    // With files for "d2" and "d3" but entries only for "d1" (active) and "d2", "d3" is still in
    // the set and the selection is refused.
    if (!dormant.empty()) return make_error("Select a list entry for each accepted dormant draft");
  } else if (!dormant.empty()) {
    // Without a list, nothing would say what the dormant files are, so even one of them is
    // refused.
    return make_error("Select the draft list together with dormant draft files");
  }

  // A canon without a styles file skips this check; the profiles inside the manuscripts were
  // checked above.
  if (accepted.count({"book", styles_file})) {
    auto bytes = require_accepted_file(plan, canon_roots, "book", styles_file);
    if (!bytes) return std::move(bytes).take_error();
    auto styles = model::parse_styles_file(*bytes);
    if (!styles) return make_error(selected_styles_invalid_text(styles.error()));
    const bool named = std::any_of(styles->profiles.begin(), styles->profiles.end(),
                                   [&](const auto& p) { return p.id == styles->active_profile_id; });
    if (!styles->profiles.empty() && !named) {
      return make_error("Select the active style profile together with its reference");
    }
  }
  return references;
}

}  // namespace sorvel::persistence

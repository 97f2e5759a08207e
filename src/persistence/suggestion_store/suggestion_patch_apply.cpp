/*
 * Turns one suggested edit into a new book value, working on a copy of the stored JSON. The path
 * runs from the patch's own shape, through the ids of the whole book, to the position the patch
 * names in its section; the splice comes after these have passed, and the ids are then checked
 * again on the result. Paragraphs are located by id and not by index, so edits elsewhere in the
 * section do not disturb a suggestion. Refusals come back as error texts, and the caller gets
 * either a complete new book or nothing.
 */
#include "src/persistence/suggestion_store/suggestion_patch_apply.hpp"

#include <optional>
#include <unordered_set>

#include "json/data_equality.hpp"
#include "json/record.hpp"
#include "model/story/story.hpp"
#include "src/domain/story_blocks/field_checks.hpp"
#include "src/domain/story_blocks/suggested_content.hpp"

namespace sorvel::persistence {
namespace {

using domain::is_valid_identifier_text;

constexpr const char* kStableIdentities = "Suggested edits require stable section and paragraph identities.";
constexpr std::size_t kMaxPatchValues = 10000;

// The ids met so far in one walk over a book. Sections and paragraphs have separate sets, so a
// section and a paragraph may share an id, while two paragraphs may not, even in different
// sections.
struct IdentitySets {
  std::unordered_set<std::string> sections;
  std::unordered_set<std::string> paragraphs;
};

// Depth first: a section's own id, then its paragraphs, then its nested sections, all added to the
// caller's `seen`. `sections` must already be known to be an array. A section without `nodes` or
// `sections` passes, but either key holding something other than an array is refused.
Result<void> walk_sections(const json::Value& sections, IdentitySets& seen) {
  for (const json::Value& section : sections.as_array()) {
    auto id = stable_id_of(section);
    if (!id) return std::move(id).take_error();
    if (!seen.sections.insert(std::move(*id)).second)
      return make_error("The manuscript has duplicate section identities.");
    if (const json::Value* nodes = section.find("nodes")) {
      if (!nodes->is_array()) return make_error("Invalid manuscript paragraphs.");
      for (const json::Value& node : nodes->as_array()) {
        auto node_id = stable_id_of(node);
        if (!node_id) return std::move(node_id).take_error();
        if (!seen.paragraphs.insert(std::move(*node_id)).second) {
          return make_error("The manuscript has duplicate paragraph identities.");
        }
      }
    }
    if (const json::Value* nested = section.find("sections")) {
      if (!nested->is_array()) return make_error("Invalid nested manuscript sections.");
      if (auto walked = walk_sections(*nested, seen); !walked) return walked;
    }
  }
  return {};
}

// The section itself is compared before its nested ones, so an outer match wins over an inner one.
// Entries that are not objects, or whose id is not a string, do not end the search; their
// neighbours are still tried.
const json::Value* find_section_const(const json::Value& sections, std::string_view id) {
  if (!sections.is_array()) return nullptr;
  for (const json::Value& section : sections.as_array()) {
    if (!section.is_object()) continue;
    const json::Value* own = section.find("id");
    if (own != nullptr && own->is_string() && own->as_string() == id) return &section;
    if (const json::Value* nested = section.find("sections")) {
      if (const json::Value* found = find_section_const(*nested, id)) return found;
    }
  }
  return nullptr;
}

// The `nodes` of the patch's section in the working copy: the main book's sections when one of
// them has that id, otherwise the first box-set book's that has it (the search stops at a book
// without a sections array).
json::Value* find_patch_nodes(json::Value& book, const std::string& id) {
  const json::Value* found = nullptr;
  const json::Value* sections = book.find("sections");
  // Existence is asked separately from the nodes lookup: a main-book section that matches but has
  // no `nodes` array gives null here and does not fall through to the box-set books.
  if (sections != nullptr && section_exists(*sections, id)) {
    found = find_section_nodes(*sections, id);
  } else if (const json::Value* box = book.find("boxSetBooks"); box != nullptr && box->is_array()) {
    for (const json::Value& entry : box->as_array()) {
      const json::Value* inner = entry.find("sections");
      if (inner == nullptr || !inner->is_array()) break;
      if (section_exists(*inner, id)) {
        found = find_section_nodes(*inner, id);
        break;
      }
    }
  }
  // The lookups read; the array they found lies inside `book`, which this caller may change.
  return const_cast<json::Value*>(found);
}

}  // namespace

Result<std::string> stable_id_of(const json::Value& object) {
  const json::Value* id = object.find("id");
  if (id == nullptr || !id->is_string() || !is_valid_identifier_text(id->as_string()))
    return make_error(kStableIdentities);
  return id->as_string();
}

bool section_exists(const json::Value& sections, std::string_view id) {
  return find_section_const(sections, id) != nullptr;
}

const json::Value* find_section_nodes(const json::Value& sections, std::string_view id) {
  const json::Value* section = find_section_const(sections, id);
  const json::Value* nodes = section ? section->find("nodes") : nullptr;
  return nodes && nodes->is_array() ? nodes : nullptr;
}

// The three checks run in this order and the first refusal is returned. The reader is handed its
// own copy of the value, which leaves `paragraph` whole for the content check after it.
Result<void> validate_suggested_node(const json::Value& paragraph) {
  if (!domain::check_story_block_fields(paragraph)) return make_error("Invalid story block fields");
  if (auto node = model::read_content_node_tagged(json::Value(paragraph)); !node) {
    return make_error("Invalid suggested paragraph: " + node.error());
  }
  return domain::check_suggested_paragraph_content(paragraph);
}

bool suggestion_patch_equal(const model::SuggestionPatch& a, const model::SuggestionPatch& b) {
  return a.section_id == b.section_id && a.preceding_id == b.preceding_id &&
         a.following_id == b.following_id && a.before == b.before && a.after == b.after;
}

model::Suggestion copy_suggestion(const model::Suggestion& suggestion) { return suggestion; }

// Judges the patch by itself, without the book. Having passed, it guarantees that `before` and
// `after` differ and that their paragraphs all have valid ids, which is what
// apply_suggestion_patch builds on. The size limit counts both lists together: 6000 paragraphs
// replaced by 4000 pass, one more is refused.
Result<void> validate_suggestion_patch(const model::SuggestionPatch& patch) {
  if (!is_valid_identifier_text(patch.section_id) || patch.before == patch.after ||
      patch.before.size() + patch.after.size() > kMaxPatchValues) {
    return make_error("The suggested edit has no change, no section, or is too large.");
  }
  for (const auto& boundary : {patch.preceding_id, patch.following_id}) {
    if (boundary && !is_valid_identifier_text(*boundary))
      return make_error("Invalid suggested-edit boundary.");
  }
  if (patch.preceding_id && patch.following_id && *patch.preceding_id == *patch.following_id) {
    return make_error("Suggested-edit boundaries must be distinct.");
  }
  for (const auto* list : {&patch.before, &patch.after}) {
    // A fresh set for each list: an id may not repeat within `before` or within `after`, but it
    // may stand in both, which is how a reworded paragraph keeps its identity.
    std::unordered_set<std::string> ids;
    for (const json::Value& value : *list) {
      auto id = stable_id_of(value);
      if (!id) return std::move(id).take_error();
      if (!ids.insert(*id).second) return make_error("Duplicate paragraph identities in a suggested edit.");
      // Comparing a string with an empty optional gives false, so an absent boundary matches no
      // paragraph.
      if (*id == patch.preceding_id || *id == patch.following_id) {
        return make_error("Suggested-edit boundaries cannot be part of the changed passage.");
      }
      if (auto node = validate_suggested_node(value); !node) return node;
    }
  }
  return {};
}

Result<void> check_manuscript_identities(const json::Value& book) {
  const json::Value* sections = book.find("sections");
  if (sections == nullptr || !sections->is_array()) return make_error("The manuscript sections are missing.");
  // One set of ids serves the main sections and the box-set books alike, so a paragraph id used in
  // the main book cannot return in a box-set book. Without that, looking a section up by id could
  // be ambiguous.
  IdentitySets seen;
  if (auto walked = walk_sections(*sections, seen); !walked) return walked;
  const json::Value* box = book.find("boxSetBooks");
  if (box != nullptr && box->is_array()) {
    for (const json::Value& entry : box->as_array()) {
      const json::Value* inner = entry.find("sections");
      if (inner == nullptr || !inner->is_array()) return make_error("The collection sections are missing.");
      if (auto walked = walk_sections(*inner, seen); !walked) return walked;
    }
  }
  return {};
}

Result<json::Value> apply_suggestion_patch(const json::Value& stored, const model::SuggestionPatch& patch) {
  if (auto valid = validate_suggestion_patch(patch); !valid) return std::move(valid).take_error();
  if (auto identities = check_manuscript_identities(stored); !identities)
    return std::move(identities).take_error();
  // The splice happens on this copy; a refusal further down simply drops it. `nodes` refers to an
  // array inside `book`, so `book` must not be reassigned while `nodes` is in use.
  json::Value book = stored;
  json::Value* nodes_value = find_patch_nodes(book, patch.section_id);
  if (nodes_value == nullptr) return make_error("The original section is no longer available.");
  json::Array& nodes = nodes_value->as_array();

  // The range to replace is [start, end). With nodes a, b, c, d and `before` holding b, c, it
  // becomes [1, 3). When there is neither a `before` passage nor a preceding id, both stay 0 and
  // the edit inserts at the head of the section.
  std::size_t start = 0;
  std::size_t end = 0;
  if (!patch.before.empty()) {
    auto first = stable_id_of(patch.before.front());
    if (!first) return std::move(first).take_error();
    // The array's size stands for "not found", since no paragraph has that index. An empty section
    // therefore fails the test after the loop at once.
    start = nodes.size();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      auto id = stable_id_of(nodes[i]);
      if (id && *id == *first) {
        start = i;
        break;
      }
    }
    if (start == nodes.size()) return make_error("The original passage is no longer available.");
    end = start + patch.before.size();
    if (end < start) return make_error("Invalid suggested-edit range.");
    constexpr const char* kChanged =
        "The original passage changed. Review this suggestion against the current manuscript.";
    // The range must fit before the comparison below reads nodes[i]: a passage of three that
    // starts at the second-last paragraph would otherwise run past the end.
    if (end > nodes.size()) return make_error(kChanged);
    for (std::size_t i = start; i < end; ++i) {
      // Matching the first id is not enough; each paragraph is compared in content and in order,
      // so a passage reworded, reordered or split since the suggestion was made is refused and not
      // overwritten.
      if (!json::same_data(nodes[i], patch.before[i - start])) return make_error(kChanged);
    }
  } else if (patch.preceding_id) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < nodes.size() && !found; ++i) {
      auto id = stable_id_of(nodes[i]);
      if (id && *id == *patch.preceding_id) found = i;
    }
    if (!found) return make_error("The insertion point is no longer available.");
    // An empty range just after the neighbour: with nodes a, b, c and preceding id b, start and
    // end are both 2, so the erase removes nothing and the insert lands before c.
    start = end = *found + 1;
  }

  std::optional<std::string> before_id;
  std::optional<std::string> after_id;
  if (start > 0) {
    auto id = stable_id_of(nodes[start - 1]);
    if (!id) return std::move(id).take_error();
    before_id = std::move(*id);
  }
  if (end < nodes.size()) {
    auto id = stable_id_of(nodes[end]);
    if (!id) return std::move(id).take_error();
    after_id = std::move(*id);
  }
  // An absent boundary is a claim too: no preceding id means the passage opens the section, and no
  // following id means it closes it. For range [1, 3) in a, b, c, d the patch must name a and d;
  // if a paragraph now stands between c and d, the following id no longer matches and the edit is
  // refused.
  const bool preceding_ok = patch.preceding_id ? before_id == patch.preceding_id : start == 0;
  const bool following_ok = patch.following_id ? after_id == patch.following_id : end == nodes.size();
  if (!preceding_ok || !following_ok) {
    return make_error(
        "The surrounding paragraphs changed. Review this suggestion against the current manuscript.");
  }

  // Erase first, then insert at the same index; `start` stays valid because only elements from
  // there on are moved. Replacing b, c by x turns a, b, c, d into a, x, d.
  nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(start),
              nodes.begin() + static_cast<std::ptrdiff_t>(end));
  nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(start), patch.after.begin(), patch.after.end());
  // The second check catches what the patch alone cannot show: an id in `after` that already
  // belongs to a paragraph elsewhere in the book.
  if (auto identities = check_manuscript_identities(book); !identities)
    return std::move(identities).take_error();
  return book;
}

}  // namespace sorvel::persistence

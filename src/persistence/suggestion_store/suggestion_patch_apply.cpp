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

const std::string* identifier_of(const json::Value& value) {
  const json::Value* id = value.find("id");
  if (id == nullptr || !id->is_string() || !is_valid_identifier_text(id->as_string())) return nullptr;
  return &id->as_string();
}

struct IdentitySets {
  std::unordered_set<std::string> sections;
  std::unordered_set<std::string> paragraphs;
};

Result<void> walk_sections(const json::Value& sections, IdentitySets& seen) {
  for (const json::Value& section : sections.as_array()) {
    const std::string* id = identifier_of(section);
    if (id == nullptr) return make_error(kStableIdentities);
    if (!seen.sections.insert(*id).second)
      return make_error("The manuscript has duplicate section identities.");
    if (const json::Value* nodes = section.find("nodes")) {
      if (!nodes->is_array()) return make_error("Invalid manuscript paragraphs.");
      for (const json::Value& node : nodes->as_array()) {
        const std::string* node_id = identifier_of(node);
        if (node_id == nullptr) return make_error(kStableIdentities);
        if (!seen.paragraphs.insert(*node_id).second) {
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

// The section with the id at any depth, searched depth-first.
json::Value* find_section(json::Value& sections, const std::string& id) {
  if (!sections.is_array()) return nullptr;
  for (json::Value& section : sections.as_array()) {
    if (!section.is_object()) continue;
    const json::Value* own = section.find("id");
    if (own != nullptr && own->is_string() && own->as_string() == id) return &section;
    if (json::Value* nested = section.as_object().find("sections")) {
      if (json::Value* found = find_section(*nested, id)) return found;
    }
  }
  return nullptr;
}

json::Value* find_patch_section(json::Value& book, const std::string& id) {
  if (json::Value* sections = book.as_object().find("sections")) {
    if (json::Value* found = find_section(*sections, id)) return found;
  }
  json::Value* box = book.as_object().find("boxSetBooks");
  if (box == nullptr || !box->is_array()) return nullptr;
  for (json::Value& entry : box->as_array()) {
    json::Value* sections = entry.is_object() ? entry.as_object().find("sections") : nullptr;
    if (sections == nullptr || !sections->is_array()) return nullptr;
    if (json::Value* found = find_section(*sections, id)) return found;
  }
  return nullptr;
}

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

}  // namespace

Result<std::string> stable_id_of(const json::Value& object) {
  const std::string* id = identifier_of(object);
  if (id == nullptr) return make_error(kStableIdentities);
  return *id;
}

bool section_exists(const json::Value& sections, std::string_view id) {
  return find_section_const(sections, id) != nullptr;
}

const json::Value* find_section_nodes(const json::Value& sections, std::string_view id) {
  const json::Value* section = find_section_const(sections, id);
  const json::Value* nodes = section ? section->find("nodes") : nullptr;
  return nodes && nodes->is_array() ? nodes : nullptr;
}

Result<void> validate_suggested_node(const json::Value& paragraph) {
  if (!domain::check_story_block_fields(paragraph)) return make_error("Invalid story block fields");
  if (auto node = json::read_record<model::ContentNode>(paragraph); !node) {
    return make_error("Invalid suggested paragraph: " + node.error());
  }
  return domain::check_suggested_paragraph_content(paragraph);
}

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
    std::unordered_set<std::string> ids;
    for (const json::Value& value : *list) {
      const std::string* id = identifier_of(value);
      if (id == nullptr) return make_error(kStableIdentities);
      if (!ids.insert(*id).second) return make_error("Duplicate paragraph identities in a suggested edit.");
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
  json::Value book = stored;
  json::Value* section = find_patch_section(book, patch.section_id);
  json::Value* nodes_value = section == nullptr ? nullptr : section->as_object().find("nodes");
  if (nodes_value == nullptr || !nodes_value->is_array()) {
    return make_error("The original section is no longer available.");
  }
  json::Array& nodes = nodes_value->as_array();

  std::size_t start = 0;
  std::size_t end = 0;
  if (!patch.before.empty()) {
    const std::string* first = identifier_of(patch.before.front());
    if (first == nullptr) return make_error(kStableIdentities);
    start = nodes.size();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::string* id = identifier_of(nodes[i]);
      if (id != nullptr && *id == *first) {
        start = i;
        break;
      }
    }
    if (start == nodes.size()) return make_error("The original passage is no longer available.");
    end = start + patch.before.size();
    if (end < start) return make_error("Invalid suggested-edit range.");
    constexpr const char* kChanged =
        "The original passage changed. Review this suggestion against the current manuscript.";
    if (end > nodes.size()) return make_error(kChanged);
    for (std::size_t i = start; i < end; ++i) {
      if (!json::same_data(nodes[i], patch.before[i - start])) return make_error(kChanged);
    }
  } else if (patch.preceding_id) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < nodes.size() && !found; ++i) {
      const std::string* id = identifier_of(nodes[i]);
      if (id != nullptr && *id == *patch.preceding_id) found = i;
    }
    if (!found) return make_error("The insertion point is no longer available.");
    start = end = *found + 1;
  }

  const std::string* before_id = nullptr;
  const std::string* after_id = nullptr;
  if (start > 0) {
    before_id = identifier_of(nodes[start - 1]);
    if (before_id == nullptr) return make_error(kStableIdentities);
  }
  if (end < nodes.size()) {
    after_id = identifier_of(nodes[end]);
    if (after_id == nullptr) return make_error(kStableIdentities);
  }
  const bool preceding_ok =
      patch.preceding_id ? (before_id != nullptr && *before_id == *patch.preceding_id) : start == 0;
  const bool following_ok =
      patch.following_id ? (after_id != nullptr && *after_id == *patch.following_id) : end == nodes.size();
  if (!preceding_ok || !following_ok) {
    return make_error(
        "The surrounding paragraphs changed. Review this suggestion against the current manuscript.");
  }

  nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(start),
              nodes.begin() + static_cast<std::ptrdiff_t>(end));
  nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(start), patch.after.begin(), patch.after.end());
  if (auto identities = check_manuscript_identities(book); !identities)
    return std::move(identities).take_error();
  return book;
}

}  // namespace sorvel::persistence

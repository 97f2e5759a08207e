#include "src/persistence/world/entry_changes/manuscript_entry_references.hpp"

#include <set>

#include "json/text.hpp"

namespace sorvel::persistence {

namespace {

using json::Value;

const Value* member(const Value& v, std::string_view key) {
  return v.is_object() ? v.as_object().find(key) : nullptr;
}
std::string text_of(const Value* v) { return v && v->is_string() ? v->as_string() : std::string(); }

const std::set<std::string_view> kRunKinds{"paragraph",     "block_quote", "Epigraph",   "Flashback",
                                           "DreamSequence", "Excerpt",     "Redacted",   "StoryDocument",
                                           "NewsArticle",   "WrittenNote", "DiaryEntry", "SocialPost",
                                           "Letter",        "heading",     "Endnote"};

struct Walk {
  std::vector<ManuscriptEntryReference>& out;

  void runs(const Value* list, const std::string& pointer, const std::string& section,
            const std::string& node) {
    if (!list || !list->is_array()) return;
    for (std::size_t r = 0; r < list->as_array().size(); ++r) {
      const Value& run = list->as_array()[r];
      const Value* ref = member(run, "worldRef");
      if (!ref || !ref->is_string() || ref->as_string().empty()) continue;
      out.push_back({pointer + "/" + std::to_string(r) + "/worldRef", ref->as_string(), section, node,
                     text_of(member(run, "text"))});
    }
  }

  void sections(const Value* list, const std::string& pointer) {
    if (!list || !list->is_array()) return;
    for (std::size_t i = 0; i < list->as_array().size(); ++i) {
      const Value& section = list->as_array()[i];
      const std::string base = pointer + "/" + std::to_string(i);
      const std::string kind = text_of(member(section, "kind"));
      if (kind == "Volume") {
        sections(member(section, "sections"), base + "/sections");
        continue;
      }
      if (kind != "chapter" && kind != "front_matter" && kind != "back_matter") continue;
      const Value* nodes = member(section, "nodes");
      if (!nodes || !nodes->is_array()) continue;
      const std::string section_id = text_of(member(section, "id"));
      for (std::size_t j = 0; j < nodes->as_array().size(); ++j) {
        const Value& node = nodes->as_array()[j];
        const std::string at = base + "/nodes/" + std::to_string(j);
        const std::string node_kind = text_of(member(node, "kind"));
        const std::string node_id = text_of(member(node, "id"));
        if (kRunKinds.count(node_kind)) {
          runs(member(node, "runs"), at + "/runs", section_id, node_id);
        } else if (node_kind == "Footnote") {
          runs(member(node, "content"), at + "/content", section_id, node_id);
        } else if (node_kind == "List") {
          const Value* items = member(node, "items");
          if (!items || !items->is_array()) continue;
          for (std::size_t k = 0; k < items->as_array().size(); ++k)
            runs(member(items->as_array()[k], "runs"), at + "/items/" + std::to_string(k) + "/runs",
                 section_id, node_id);
        }
      }
    }
  }
};

}  // namespace

std::vector<ManuscriptEntryReference> find_manuscript_entry_references(const Value& book) {
  std::vector<ManuscriptEntryReference> out;
  Walk walk{out};
  walk.sections(member(book, "sections"), "/sections");
  if (const Value* box = member(book, "boxSetBooks"); box && box->is_array())
    for (std::size_t i = 0; i < box->as_array().size(); ++i)
      walk.sections(member(box->as_array()[i], "sections"),
                    "/boxSetBooks/" + std::to_string(i) + "/sections");
  return out;
}

}  // namespace sorvel::persistence

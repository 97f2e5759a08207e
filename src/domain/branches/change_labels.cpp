// Readable places of changes: member keys, "order", and for items the name or title of the
// element (for Wiki layouts the name of their entry).
#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::domain {

using json::Value;

namespace {

// Turns the steps of a change path into text a reader can recognise. Two cursors walk the branch
// and base documents together, so an element that only one version has can still be named. Lookups
// by id go through an index that is filled on the first visit to an array and reused afterwards.
// Missing values travel on as null instead of stopping the walk.
const Value* member(const Value* value, const std::string& key) {
  if (!value || !value->is_object()) return nullptr;
  return value->as_object().find(key);
}

// The fallbacks depend on a key being absent, not on its text being empty: an element with an
// empty `name` gets no name here, even if it has a `title`.
std::optional<std::string> readable_name(const Value* value) {
  if (!value || !value->is_object()) return std::nullopt;
  const auto& members = value->as_object();
  const Value* name = members.find("name");
  if (!name) name = members.find("title");
  if (!name) {
    const Value* metadata = members.find("metadata");
    name = metadata ? member(metadata, "title") : nullptr;
  }
  if (name && name->is_string() && !name->as_string().empty()) return name->as_string();
  return std::nullopt;
}

}  // namespace

const Value* ChangePathIndex::element(const Value* value, const std::string& id) {
  if (!value || !value->is_array()) return nullptr;
  // The address of the array is the key, so an index built once is not refreshed when the array
  // changes.
  auto [index, fresh] = indexes_.try_emplace(value);
  if (fresh) {
    for (const Value& e : value->as_array()) {
      const Value& eid = e["id"];
      // `try_emplace` keeps the earlier entry, which makes the first of several equal ids win.
      // Elements without a text id are left out.
      if (eid.is_string()) index->second.try_emplace(eid.as_string(), &e);
    }
  }
  auto found = index->second.find(id);
  return found == index->second.end() ? nullptr : found->second;
}

namespace {

std::optional<std::string> entity_name(ChangePathIndex& index, const Value* root, const std::string& entry_id) {
  const Value* entity = index.element(member(root, "entities"), entry_id);
  const Value* name = member(entity, "name");
  if (name && name->is_string()) return name->as_string();
  return std::nullopt;
}

}  // namespace

// A cursor that loses its place stays null for the later steps while the other goes on. An order
// step moves neither cursor.
std::vector<std::string> change_path_labels(const ChangePath& path, const Value* branch, const Value* base,
                                            ChangePathIndex& index) {
  std::vector<std::string> labels;
  const Value* first = branch;
  const Value* second = base;
  for (const auto& segment : path) {
    switch (segment.kind) {
      case ChangePathSegment::Kind::Field:
        labels.push_back(segment.text);
        first = member(first, segment.text);
        second = member(second, segment.text);
        break;
      case ChangePathSegment::Kind::Order:
        labels.push_back("order");
        break;
      case ChangePathSegment::Kind::Item: {
        first = index.element(first, segment.text);
        second = index.element(second, segment.text);
        // A layout has its entry's name and not one of its own. The test works because a field
        // step pushes its raw key as the label.
        if (!labels.empty() && labels.back() == "wikiPages") {
          const Value* entry_id = nullptr;
          // The branch's `entryId` is preferred, and so is the branch's name for that entry; the
          // bare entry id is the last resort.
          for (const Value* e : {first, second}) {
            const Value* id = member(e, "entryId");
            if (id && id->is_string()) {
              entry_id = id;
              break;
            }
          }
          if (!entry_id) {
            labels.push_back("Wiki landing page");
          } else if (auto name = entity_name(index, branch, entry_id->as_string())) {
            labels.push_back(*name);
          } else if (auto other = entity_name(index, base, entry_id->as_string())) {
            labels.push_back(*other);
          } else {
            labels.push_back(entry_id->as_string());
          }
          break;
        }
        auto name = readable_name(first);
        if (!name) name = readable_name(second);
        labels.push_back(name ? *name : segment.text);
        break;
      }
    }
  }
  return labels;
}

// The index lives for this call only, so labelling many changes this way scans the arrays each
// time.
std::vector<std::string> change_path_labels(const ChangePath& path, const Value* branch, const Value* base) {
  ChangePathIndex index;
  return change_path_labels(path, branch, base, index);
}

// The prefix 'World' with the labels wikiPages and Harbor gives "World · wikiPages › Harbor".
std::string change_label(const std::string& prefix, const std::vector<std::string>& labels) {
  if (labels.empty()) return prefix;
  std::string label = prefix + " · ";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i) label += " › ";
    label += labels[i];
  }
  return label;
}

}  // namespace sorvel::domain

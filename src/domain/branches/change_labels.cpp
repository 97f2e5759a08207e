// Readable places of changes: member keys, "order", and for items the name or title of the
// element (for Wiki layouts the name of their entry).
#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::domain {

using json::Value;

namespace {

const Value* member(const Value* value, const std::string& key) {
  if (!value || !value->is_object()) return nullptr;
  return value->as_object().find(key);
}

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

// The first element of an array with the given id. Each array is indexed once, so labelling
// every change of a large book does not scan its sections and blocks again per change.
const Value* ChangePathLabeler::element(const Value* value, const std::string& id) {
  if (!value || !value->is_array()) return nullptr;
  auto [index, fresh] = indexes_.try_emplace(value);
  if (fresh) {
    for (const Value& e : value->as_array()) {
      const Value& eid = e["id"];
      if (eid.is_string()) index->second.try_emplace(eid.as_string(), &e);
    }
  }
  auto found = index->second.find(id);
  return found == index->second.end() ? nullptr : found->second;
}

std::optional<std::string> ChangePathLabeler::entity_name(const Value* root, const std::string& entry_id) {
  const Value* entities = member(root, "entities");
  const Value* entity = element(entities, entry_id);
  const Value* name = member(entity, "name");
  if (name && name->is_string()) return name->as_string();
  return std::nullopt;
}

std::vector<std::string> ChangePathLabeler::labels(const ChangePath& path) {
  std::vector<std::string> labels;
  const Value* first = branch_;
  const Value* second = base_;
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
        first = element(first, segment.text);
        second = element(second, segment.text);
        if (!labels.empty() && labels.back() == "wikiPages") {
          const Value* entry_id = nullptr;
          for (const Value* e : {first, second}) {
            const Value* id = member(e, "entryId");
            if (id && id->is_string()) {
              entry_id = id;
              break;
            }
          }
          if (!entry_id) {
            labels.push_back("Wiki landing page");
          } else if (auto name = entity_name(branch_, entry_id->as_string())) {
            labels.push_back(*name);
          } else if (auto other = entity_name(base_, entry_id->as_string())) {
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

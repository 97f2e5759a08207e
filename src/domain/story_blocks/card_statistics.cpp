#include "src/domain/story_blocks/card_statistics.hpp"

#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace utf = model::utf;

Result<std::vector<std::pair<std::string, std::string>>> resolve_card_statistics(
    const std::vector<std::string>& column_ids, const json::Value* table) {
  const json::Array* columns = nullptr;
  if (table && table->is_object()) {
    const json::Value* c = table->find("columns");
    if (c && c->is_array()) columns = &c->as_array();
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& id : column_ids) {
    std::vector<const json::Value*> candidates;
    if (columns) {
      for (const auto& column : *columns) {
        const json::Value* cid = column.find("id");
        if (cid && cid->is_string() && cid->as_string() == id) candidates.push_back(&column);
      }
    }
    if (candidates.empty()) return make_error("A card statistic is no longer available.");
    const json::Value& first = *candidates.front();
    const json::Value* label = first.find("label");
    if (!label || !label->is_string() || label->as_string().size() > 400 ||
        utf::is_blank(label->as_string())) {
      return make_error("A card statistic has an invalid name.");
    }
    const json::Value* type = first.find("type");
    const json::Value* archived = first.find("archivedOnly");
    // A calculation key counts even when it holds null; find() cannot tell null from absent.
    const bool calculated = first.is_object() && first.as_object().contains("calculation");
    const bool archived_only = archived && archived->is_bool() && archived->as_bool();
    if (candidates.size() != 1 || !type || !type->is_string() || type->as_string() != "number" ||
        calculated || archived_only) {
      return make_error(
          "Only saved numeric properties can be shared as card statistics. Calculations must be reviewed "
          "separately.");
    }
    out.emplace_back(id, label->as_string());
  }
  return out;
}

}  // namespace sorvel::domain

/*
 * Turns every failed test of a World-building record into the same refusal, without saying which
 * test failed. Counts and ids are checked directly on the record's fields, while the size is
 * measured on the JSON value built from the record. An item's fields are looked up only after the
 * id check of its list has shown it to be an object.
 */
#include "src/domain/world_building/world_building_checks.hpp"

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "model/world/maps/story_atlas.hpp"
#include "src/domain/world_building/record_lists.hpp"
#include "src/domain/world_building/story_atlas_check.hpp"

namespace sorvel::domain {
namespace j = sorvel::json;

namespace {

Result<void> refused() { return make_error(std::string(kWorldBuildingInvalid)); }

bool languages_fit(const std::vector<j::Value>& languages) {
  if (languages.size() > 20 || !check_unique_ids(languages)) return false;
  std::size_t lexemes = 0;
  for (const j::Value& language : languages) {
    const j::Value* list = language.find("lexemes");
    if (!list) continue;
    if (!list->is_array() || !check_unique_ids(list->as_array())) return false;
    // The total runs over all languages: 6,000 lexemes in one and 5,000 in the next give 11,000
    // and are refused.
    lexemes += list->as_array().size();
    if (lexemes > 10'000) return false;
    for (const j::Value& lexeme : list->as_array())
      if (!check_string_id_list(lexeme, "entryIds", 100)) return false;
  }
  return true;
}

bool accounts_fit(const std::map<std::string, std::vector<j::Value>>& accounts) {
  if (accounts.size() > 10'000) return false;
  for (const auto& [entry, list] : accounts) {
    if (!is_record_id_text(entry) || list.size() > 500 || !check_unique_ids(list)) return false;
    for (const j::Value& account : list)
      if (!check_string_id_list(account, "sourceIds", 8)) return false;
  }
  return true;
}

bool coordinate(const j::Value* v) {
  if (!v || !v->is_number()) return false;
  const double d = v->as_double();
  return std::isfinite(d) && std::fabs(d) <= 100'000.0;
}

bool graph_fits(const j::Value& layout) {
  if (!layout.is_array() || layout.as_array().size() > 10'000 || !check_unique_ids(layout.as_array()))
    return false;
  for (const j::Value& point : layout.as_array())
    if (!coordinate(point.find("x")) || !coordinate(point.find("y"))) return false;
  return true;
}

}  // namespace

Result<void> check_world_building(const model::WorldBuilding& data) {
  if (data.version != 1 || !languages_fit(data.languages) || !accounts_fit(data.accounts_by_entry) ||
      data.archived_entity_ids.size() > 10'000)
    return refused();
  for (const std::string& id : data.archived_entity_ids)
    if (!is_record_id_text(id)) return refused();
  // Only the kind is tested here; the keys and values of the table are not looked at.
  if (data.entry_table && !data.entry_table->is_object()) return refused();
  if (data.graph_layout && !graph_fits(*data.graph_layout)) return refused();
  if (data.story_atlas && !check_story_atlas(*data.story_atlas)) return refused();
  // This comes last because building and measuring a value of the whole record costs more than the
  // count limits, which refuse an overlong list first.
  if (auto size = check_world_building_size(model::world_building_to_value(data)); !size) return refused();
  return {};
}

}  // namespace sorvel::domain

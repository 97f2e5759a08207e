// The checks of the reader selection and labels, applied before anything is rendered.
#include <algorithm>
#include <map>
#include <set>

#include "model/story/utf.hpp"
#include "src/domain/story_blocks/card_statistics.hpp"
#include "src/export/world_reader/reader_driver.hpp"
#include "src/export/world_reader/reader_pictures.hpp"
#include "src/persistence/world/assets/reference_models.hpp"

namespace sorvel::exporting::world_reader {
namespace {

constexpr const char* kShapeRefused =
    "Select unique entries, local images and a positive book horizon or Everything.";

bool has_repeats(const std::vector<std::string>& items) {
  std::set<std::string_view> seen;
  for (const auto& item : items)
    if (!seen.insert(item).second) return true;
  return false;
}

using EntryIndex = std::multimap<std::string_view, const model::WorldEntity*>;

// The one entry of that id, or none when the World holds none or several.
const model::WorldEntity* only_entry(const EntryIndex& index, std::string_view id) {
  return index.count(id) == 1 ? index.find(id)->second : nullptr;
}

EntryIndex index_entries(const model::World& world) {
  EntryIndex index;
  for (const auto& entity : world.entities) index.emplace(entity.id, &entity);
  return index;
}

}  // namespace

Result<void> validate_reader_cards(const model::CardSelection& cards,
                                   const std::optional<model::WorldBuilding>& world_building) {
  const auto& ids = cards.column_ids;
  if (ids.size() > 6 || has_repeats(ids))
    return make_error(std::string("Choose up to six unique card statistics."));
  const json::Value* table =
      world_building && world_building->entry_table ? &*world_building->entry_table : nullptr;
  if (auto resolved = domain::resolve_card_statistics(ids, table); !resolved)
    return make_error(std::string(resolved.error()));
  return {};
}

Result<void> validate_reader_media_references(const model::World& world, const Selection& selection) {
  if (selection.media_playback && (!selection.allow_external_links || selection.media_references.empty()))
    return make_error(
        std::string("Enable external links and select references before allowing Wiki playback."));
  if (selection.media_references.size() > 128)
    return make_error(std::string("Select at most 128 reader media references."));
  const EntryIndex index = index_entries(world);
  const bool has_horizon = selection.horizon.has_value();
  const std::uint32_t horizon = selection.horizon.value_or(0);
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const auto& choice : selection.media_references) {
    const bool selected = std::find(selection.entry_ids.begin(), selection.entry_ids.end(),
                                    choice.entry_id) != selection.entry_ids.end();
    if (!selected || !seen.insert({choice.entry_id, choice.reference_id}).second)
      return make_error(std::string("Select unique media references from included entries."));
    const model::WorldEntity* entry = only_entry(index, choice.entry_id);
    if (!entry || !entity_visible_at_horizon(*entry, has_horizon, horizon))
      return make_error(std::string("A selected media entry is unavailable at this reading horizon."));
    const auto& references = entry->media_references;
    const auto matching = std::count_if(references.begin(), references.end(), [&](const auto& reference) {
      return reference.id == choice.reference_id;
    });
    if (matching != 1)
      return make_error(std::string("A selected media reference changed. Review the selection again."));
  }
  return {};
}

Result<void> check_reader_selection(const model::World& world, const Selection& selection,
                                    const Labels& labels, std::set<std::string>& excluded) {
  if ((selection.horizon && *selection.horizon == 0) || selection.entry_ids.empty() ||
      selection.entry_ids.size() > 10'000 || selection.image_names.size() > 128 ||
      has_repeats(selection.entry_ids) || has_repeats(selection.image_names) ||
      !std::all_of(selection.image_names.begin(), selection.image_names.end(),
                   persistence::is_safe_reader_image_name))
    return make_error(std::string(kShapeRefused));
  if (auto checked = check_labels(labels); !checked) return checked;
  if (selection.map_presentation)
    if (auto checked = model::validate_map_presentation(*selection.map_presentation); !checked) return checked;
  if (selection.cards)
    if (auto checked = validate_reader_cards(*selection.cards, world.world_building); !checked)
      return checked;
  const EntryIndex index = index_entries(world);
  const bool has_horizon = selection.horizon.has_value();
  const std::uint32_t horizon = selection.horizon.value_or(0);
  for (const auto& id : selection.entry_ids) {
    const model::WorldEntity* entry = only_entry(index, id);
    if (model::utf::trim(id).empty() || !entry)
      return make_error(std::string("A selected reader entry is missing or ambiguous."));
    if (!entity_visible_at_horizon(*entry, has_horizon, horizon)) excluded.insert(id);
  }
  return validate_reader_media_references(world, selection);
}

}  // namespace sorvel::exporting::world_reader

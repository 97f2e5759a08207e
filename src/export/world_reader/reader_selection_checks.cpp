// The checks of the reader selection and labels, applied before anything is rendered.
#include <algorithm>
#include <map>
#include <set>

#include "src/domain/story_blocks/card_statistics.hpp"
#include "src/export/world_reader/reader_driver.hpp"
#include "src/export/world_reader/reader_pictures.hpp"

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

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

Result<void> check_reader_selection(const model::World& world, const Selection& selection,
                                    const Labels& labels, std::set<std::string>& excluded) {
  if ((selection.horizon && *selection.horizon == 0) || selection.entry_ids.empty() ||
      selection.entry_ids.size() > 10'000 || selection.image_names.size() > 128 ||
      has_repeats(selection.entry_ids) || has_repeats(selection.image_names) ||
      !std::all_of(selection.image_names.begin(), selection.image_names.end(), is_safe_reader_image_name))
    return make_error(std::string(kShapeRefused));
  if (auto checked = check_labels(labels); !checked) return checked;
  if (selection.map_presentation)
    if (auto checked = model::check_map_presentation(*selection.map_presentation); !checked) return checked;
  if (selection.cards) {
    const auto& ids = selection.cards->column_ids;
    if (ids.size() > 6 || has_repeats(ids))
      return make_error(std::string("Choose up to six unique card statistics."));
    const json::Value* table = world.world_building && world.world_building->entry_table
                                   ? &*world.world_building->entry_table
                                   : nullptr;
    if (auto resolved = domain::resolve_card_statistics(ids, table); !resolved)
      return make_error(std::string(resolved.error()));
  }
  std::multimap<std::string_view, const model::WorldEntity*> index;
  for (const auto& entity : world.entities) index.emplace(entity.id, &entity);
  const bool has_horizon = selection.horizon.has_value();
  const std::uint32_t horizon = selection.horizon.value_or(0);
  for (const auto& id : selection.entry_ids) {
    if (blank(id) || index.count(id) != 1)
      return make_error(std::string("A selected reader entry is missing or ambiguous."));
    if (!entity_visible_at_horizon(*index.find(id)->second, has_horizon, horizon)) excluded.insert(id);
  }
  if (selection.media_playback && (!selection.allow_external_links || selection.media_references.empty()))
    return make_error(
        std::string("Enable external links and select references before allowing Wiki playback."));
  if (selection.media_references.size() > 128)
    return make_error(std::string("Select at most 128 reader media references."));
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const auto& choice : selection.media_references) {
    const bool selected = std::find(selection.entry_ids.begin(), selection.entry_ids.end(),
                                    choice.entry_id) != selection.entry_ids.end();
    if (!selected || !seen.insert({choice.entry_id, choice.reference_id}).second)
      return make_error(std::string("Select unique media references from included entries."));
    if (index.count(choice.entry_id) != 1 ||
        !entity_visible_at_horizon(*index.find(choice.entry_id)->second, has_horizon, horizon))
      return make_error(std::string("A selected media entry is unavailable at this reading horizon."));
    const auto& references = index.find(choice.entry_id)->second->media_references;
    const auto matching = std::count_if(references.begin(), references.end(), [&](const auto& reference) {
      return reference.id == choice.reference_id;
    });
    if (matching != 1)
      return make_error(std::string("A selected media reference changed. Review the selection again."));
  }
  return {};
}

}  // namespace sorvel::exporting::world_reader

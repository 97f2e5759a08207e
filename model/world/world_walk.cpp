// The walk of a parsed World: its own members in the object's order, each handed to the reader
// of its key with the member's path, every unknown key reported where it stands.
#include "model/world/world_walk.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "json/error_texts.hpp"
#include "json/record.hpp"
#include "model/world/building/writing_links.hpp"
#include "model/world/records/record_io.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

const j::RecordInfo& world_record() { return sorvel_json_record_info_World; }

std::size_t world_field_number(std::string_view key) {
  const j::RecordInfo& rec = world_record();
  for (std::size_t i = 0; i < rec.count; ++i) {
    if (rec.fields[i].key == key) return i;
  }
  return rec.count;
}

// `value` read by the World table's own description of `field`, with its checks: the same
// reading as the text and value roads give that key.
Result<void> read_by_table(const j::Field& field, void* out, const j::Value& value, const j::ValuePath& path,
                           j::UnknownKeySink& unsupported_field_paths) {
  j::UnknownKeysUnder under(path, unsupported_field_paths);
  j::ReadOptions options;
  options.unknown_keys = &under;
  return j::engine::read_value(*field.type, out, value, options);
}

template <class T>
Result<T> read_as_world_key(std::string_view key, const j::Value& value, const j::ValuePath& path,
                            j::UnknownKeySink& unsupported_field_paths) {
  T out{};
  const j::Field& field = world_record().fields[world_field_number(key)];
  if (auto r = read_by_table(field, &out, value, path, unsupported_field_paths); !r) {
    return std::move(r).take_error();
  }
  return out;
}

template <class T>
Result<void> put(Result<T> read, T& into) {
  if (!read) return std::move(read).take_error();
  into = std::move(read).value();
  return {};
}

Result<void> read_world_member(std::size_t number, const j::Value& value, const j::ValuePath& path,
                               j::UnknownKeySink& unsupported, World& world) {
  const j::Field& field = world_record().fields[number];
  const std::string_view key = field.key;
  if (key == "worldBuilding") {
    if (value.is_null()) {
      world.world_building.reset();
      return {};
    }
    auto building = check_world_building_object(value, path);
    if (!building) return std::move(building).take_error();
    world.world_building = std::move(building).value();
    return {};
  }
  if (key == "theme") return put(read_world_theme(value, path, unsupported), world.theme);
  if (key == "wikiPages") return put(read_wiki_layouts_e(value, path, unsupported), world.wiki_pages);
  if (key == "assistanceDecisions") {
    return put(read_assistance_decisions(value, path, unsupported), world.assistance_decisions);
  }
  if (key == "knowledge") return put(read_world_knowledge_e(value, path, unsupported), world.knowledge);
  if (key == "schemaVersion") return put(check_world_schema_version(value), world.schema_version);
  if (key == "propertyTemplates") {
    return put(read_property_templates_e(value, path, unsupported), world.property_templates);
  }
  if (key == "writingLinks") return put(read_writing_links_e(value, path, unsupported), world.writing_links);
  if (key == "tracks") return put(read_track_list(value, path, unsupported), world.tracks);
  if (key == "bible") return put(read_series_bible_e(value, path, unsupported), world.bible);
  return read_by_table(field, field.access(&world), value, path, unsupported);
}

}  // namespace

Result<WorldBuilding> check_world_building_object(const j::Value& value, const j::ValuePath& path) {
  j::UnknownKeyPointers inside;  // never reported: the data is free-form
  auto building = read_as_world_key<std::optional<WorldBuilding>>("worldBuilding", value, path, inside);
  if (!building) return std::move(building).take_error();
  if (!building.value()) return check_world_building_object(value);  // null: the guard's own refusal
  return std::move(*building.value());
}

Result<std::optional<std::uint32_t>> check_world_schema_version(const j::Value& value) {
  j::UnknownKeyPointers none;
  return read_as_world_key<std::optional<std::uint32_t>>("schemaVersion", value, j::ValuePath::root(), none);
}

Result<std::optional<WorldTheme>> read_world_theme(const j::Value& value, const j::ValuePath& path,
                                                   j::UnknownKeySink& unsupported_field_paths) {
  return read_as_world_key<std::optional<WorldTheme>>("theme", value, path, unsupported_field_paths);
}

Result<std::vector<WikiPageLayout>> read_wiki_layouts_e(const j::Value& value, const j::ValuePath& path,
                                                        j::UnknownKeySink& unsupported_field_paths) {
  return read_as_world_key<std::vector<WikiPageLayout>>("wikiPages", value, path, unsupported_field_paths);
}

Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(
    const j::Value& value, const j::ValuePath& path, j::UnknownKeySink& unsupported_field_paths) {
  return read_as_world_key<std::vector<WorldAssistanceDecision>>("assistanceDecisions", value, path,
                                                                 unsupported_field_paths);
}

Result<std::optional<WorldKnowledge>> read_world_knowledge_e(const j::Value& value, const j::ValuePath& path,
                                                             j::UnknownKeySink& unsupported_field_paths) {
  return read_as_world_key<std::optional<WorldKnowledge>>("knowledge", value, path, unsupported_field_paths);
}

Result<std::vector<WorldPropertyTemplate>> read_property_templates_e(
    const j::Value& value, const j::ValuePath& path, j::UnknownKeySink& unsupported_field_paths) {
  return read_as_world_key<std::vector<WorldPropertyTemplate>>("propertyTemplates", value, path,
                                                               unsupported_field_paths);
}

Result<std::vector<WorldLinkPreferences>> read_writing_links_e(const j::Value& value,
                                                               const j::ValuePath& path,
                                                               j::UnknownKeySink& unsupported_field_paths) {
  j::UnknownKeysUnder under(path, unsupported_field_paths);
  return read_writing_links_e(value, under);
}

Result<std::optional<SeriesBible>> read_series_bible_e(const j::Value& value, const j::ValuePath& path,
                                                       j::UnknownKeySink& unsupported_field_paths) {
  return read_as_world_key<std::optional<SeriesBible>>("bible", value, path, unsupported_field_paths);
}

Result<World> read_world_from_value(const j::Object& object, const j::ValuePath& path,
                                    j::UnknownKeyPointers& unsupported_field_paths) {
  const j::RecordInfo& rec = world_record();
  World world;
  std::vector<bool> seen(rec.count, false);
  for (const j::Member& member : object.raw_members()) {
    const j::ValuePath at = path.member(member.first);
    const std::size_t number = world_field_number(member.first);
    if (number == rec.count) {
      unsupported_field_paths.unknown_key(at.segments());
      continue;
    }
    if (seen[number]) return make_error(j::duplicate_field(member.first));
    if (auto r = read_world_member(number, member.second, at, unsupported_field_paths, world); !r) {
      return std::move(r).take_error();
    }
    seen[number] = true;
  }
  for (std::string_view key : {"id", "name", "createdAt", "updatedAt"}) {
    if (!seen[world_field_number(key)]) return make_error(j::missing_field(key));
  }
  return world;
}

}  // namespace sorvel::model

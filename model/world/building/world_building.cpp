// Reading, checking and writing the World-building data.
#include "model/world/building/world_building.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <string>

#include "json/text_guards.hpp"
#include "model/story/utf.hpp"
#include "model/world/building/world_building_copy.hpp"
#include "model/world/maps/terrain.hpp"
#include "src/domain/world_building/world_building_checks.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// The copy functions and kTextGuard share these limits, so text and parsed values are held to the
// same numbers.
constexpr std::uint32_t kMaxLevel = 40;
constexpr std::size_t kMaxArray = 1'000'000;
constexpr std::size_t kMaxKeys = 100'000;

Result<void> fail(std::string_view message) { return make_error(std::string(message)); }
Result<void> refused() { return fail(kWorldBuildingRefused); }

}  // namespace

// The pointer returned leads into `value`, which must outlive it. `names` has to include "version"
// itself: the key is required, and a key outside `names` is refused.
Result<const j::Object*> check_versioned_object(const j::Value& value,
                                                std::span<const std::string_view> names) {
  if (!value.is_object()) return make_error(std::string(kWorldBuildingRefused));
  const j::Value* version = value.find("version");
  // The kind is tested as well as the number, so a version held as a float is refused even when it
  // equals 1.
  if (!version || version->kind() != j::Kind::UInt || version->as_uint() != 1)
    return make_error(std::string(kWorldBuildingRefused));
  for (const j::Member& m : value.as_object()) {
    if (std::find(names.begin(), names.end(), m.first) == names.end())
      return make_error(std::string(kWorldBuildingRefused));
  }
  return &value.as_object();
}

// The elements are returned as a copy and the source stays as it was. The size is tested before
// the walk, so an overlong list ends at once.
Result<std::vector<j::Value>> check_object_list(const j::Value* value, std::size_t max) {
  if (!value) return std::vector<j::Value>{};
  if (!value->is_array() || value->as_array().size() > max)
    return make_error(std::string(kWorldBuildingRefused));
  for (const j::Value& e : value->as_array()) {
    if (!e.is_object()) return make_error(std::string(kWorldBuildingRefused));
  }
  return value->as_array();
}

// The guarded copy: each value at its level (the guarded value itself is level 0). The recursion
// is bounded: nothing below level 40 is entered.
Result<j::Value> visit_world_building_value(const j::Value& v, std::uint32_t level) {
  // The level is tested before the kind, so scalars count too. Of 41 arrays nested in one another
  // the innermost stands at level 40 and passes if empty; a number inside it would be at level 41
  // and is refused.
  if (level > kMaxLevel) return make_error(std::string(kWorldBuildingTooDeep));
  if (v.is_array()) return copy_world_building_array(v.as_array(), level);
  if (v.is_object()) return copy_world_building_object(v.as_object(), level);
  if (v.kind() == j::Kind::Float && !std::isfinite(v.as_double()))
    return make_error(std::string(kWorldBuildingNonFinite));
  return v;
}

Result<j::Value> copy_world_building_array(const j::Array& array, std::uint32_t level) {
  j::Array copy;
  // The reservation is capped, so an oversized array cannot claim room for more elements than
  // would be kept.
  copy.reserve(std::min(array.size(), kMaxArray));
  for (const j::Value& e : array) {
    auto element = visit_world_building_value(e, level + 1);
    if (!element) return element;
    // The 1,000,000th element finds 999,999 in the copy and goes in; the next is refused. Its
    // contents were judged first, so a nesting error inside it is the one reported.
    if (copy.size() >= kMaxArray) return make_error(std::string(kWorldBuildingArrayTooLarge));
    copy.push_back(std::move(element).value());
  }
  return j::Value(std::move(copy));
}

Result<void> copy_world_building_member(std::vector<j::Member>& copy, const j::Member& member, bool repeated,
                                        std::uint32_t level) {
  // The value is copied (and so judged) first; only then is the key counted.
  auto value = visit_world_building_value(member.second, level + 1);
  if (!value) return std::move(value).take_error();
  // The size is that of the members already copied, so the 100,000th key still passes.
  if (copy.size() >= kMaxKeys || repeated) return make_error(std::string(kWorldBuildingKeys));
  copy.emplace_back(member.first, std::move(value).value());
  return {};
}

Result<j::Value> copy_world_building_object(const j::Object& object, std::uint32_t level) {
  std::vector<j::Member> copy;
  copy.reserve(std::min(object.size(), kMaxKeys));
  for (const j::Member& m : object) {
    // The whole object is asked first, so the lookup for each key is made only when some key was
    // repeated.
    const bool repeated = object.has_repeated_keys() && object.key_was_repeated(m.first);
    if (auto r = copy_world_building_member(copy, m, repeated, level); !r) return std::move(r).take_error();
  }
  return j::Value(j::Object::from_members(std::move(copy)));
}

namespace {

// Sections are read from the guarded copy, not from `given`, so they can be moved out while the
// caller's value stays whole. `out` is filled step by step and may be left half filled on an
// error; check_world_building_object therefore passes a local and returns it only on success.
Result<void> read_world_building_value(const j::Value& given, WorldBuilding& out) {
  auto copy = visit_world_building_value(given, 0);
  if (!copy) return std::move(copy).take_error();
  j::Value& in = copy.value();
  if (auto members = check_versioned_object(in, kWorldBuildingKeyNames); !members)
    return std::move(members).take_error();
  // The version is not copied over: the envelope check lets only 1 through, and that is the
  // record's default.
  out = WorldBuilding{};
  if (const j::Value* accounts = in.find("accountsByEntry")) {
    if (!accounts->is_object()) return refused();
    for (const j::Member& m : accounts->as_object()) {
      auto accounts_of = check_object_list(&m.second, 500);
      if (!accounts_of) return std::move(accounts_of).take_error();
      out.accounts_by_entry[m.first] = std::move(accounts_of).value();
    }
  }
  if (const j::Value* archived = in.find("archivedEntityIds")) {
    if (!archived->is_array()) return refused();
    for (const j::Value& e : archived->as_array()) {
      if (!e.is_string()) return refused();
      out.archived_entity_ids.push_back(e.as_string());
    }
  }
  if (const j::Value* atlas = in.find("storyAtlas")) {
    auto read = deserialize_story_atlas_value(*atlas);
    if (!read) return std::move(read).take_error();
    out.story_atlas = std::move(read).value();
  }
  // An absent key gives a null pointer, which check_object_list turns into an empty list, so no
  // test for presence is needed.
  auto languages = check_object_list(in.find("languages"), 20);
  if (!languages) return std::move(languages).take_error();
  out.languages = std::move(languages).value();
  // Looked up through as_object() for a pointer that can be moved from. The copy's own entry is
  // spent afterwards and is not read again.
  if (j::Value* table = in.as_object().find("entryTable")) {
    if (!table->is_object()) return refused();
    out.entry_table = std::move(*table);
  }
  // Any kind of value is taken here; judging it is left to the check that follows, which must run
  // after all sections are in place.
  if (j::Value* layout = in.as_object().find("graphLayout")) out.graph_layout = std::move(*layout);
  return domain::check_world_building(out);
}

// --- the writers ---

// The text forms write the fields in their declared order, each left out as the record says.
constexpr j::Field kWrittenFields[] = {
    j::field<&WorldBuilding::story_atlas>("storyAtlas"),
    j::field<&WorldBuilding::version>("version"),
    j::field<&WorldBuilding::languages>("languages", j::defaulted, j::omit_empty),
    j::field<&WorldBuilding::accounts_by_entry>("accountsByEntry", j::defaulted, j::omit_empty),
    j::field<&WorldBuilding::entry_table>("entryTable"),
    j::field<&WorldBuilding::graph_layout>("graphLayout"),
    j::field<&WorldBuilding::archived_entity_ids>("archivedEntityIds", j::defaulted, j::omit_empty)};
// This description serves writing only, as reading goes through read_world_building_key. A new
// section needs an entry here, a name in kWorldBuildingKeyNames and a step in
// read_world_building_value; without the entry it would be read but never written.
constexpr j::RecordInfo kWrittenRecord{
    "WorldBuilding", kWrittenFields, static_cast<std::uint32_t>(std::size(kWrittenFields)), {}};
constexpr j::TypeOps kWrittenOps = j::record_ops(&kWrittenRecord);

}  // namespace

namespace {
// Every road reads the key's value through check_world_building_object: the text road once the
// guard has built the value, the parsed roads with the value they hold.
Result<void> read_world_building_key(const j::Value& given, WorldBuilding& out) {
  auto read = check_world_building_object(given);
  if (!read) return std::move(read).take_error();
  out = std::move(read).value();
  return {};
}
}  // namespace

SORVEL_JSON_CUSTOM_TABLE_WRITTEN_AS(WorldBuilding, "WorldBuilding", read_world_building_key,
                                    world_building_to_value, &kWrittenOps);

namespace {

// World text is judged while it is read: `worldBuilding` and every `terrainV2` under the limits
// of the guarded copy, so a hostile file is refused before its whole value is built.
constexpr j::TextGuard kTextGuard{kMaxLevel,
                                  kMaxArray,
                                  kMaxKeys,
                                  kWorldBuildingTooDeep,
                                  kWorldBuildingArrayTooLarge,
                                  kWorldBuildingKeys,
                                  kWorldBuildingNonFinite};
[[maybe_unused]] const bool kBuildingTextGuarded =
    j::guard_custom_text(sorvel_json_custom_info_WorldBuilding, kTextGuard);
// Terrain text gets the very same guard, so its refusals carry the World-building messages too.
[[maybe_unused]] const bool kTerrainTextGuarded =
    j::guard_custom_text(sorvel_json_custom_info_TerrainV2, kTextGuard);

}  // namespace

// Makes the full guarded copy and drops it, so the verdict is the one a read would give, at the
// cost of copying the data.
Result<void> check_world_building_limits(const j::Value& data) {
  auto copy = visit_world_building_value(data, 0);
  if (!copy) return std::move(copy).take_error();
  return {};
}

Result<WorldBuilding> check_world_building_object(const j::Value& value) {
  WorldBuilding out;
  if (auto r = read_world_building_value(value, out); !r) return std::move(r).take_error();
  return out;
}

void write_world_building(const WorldBuilding& data, std::string& out, bool pretty) {
  j::engine::write_text(kWrittenOps, &data, out, pretty);
}

// Shares kWrittenOps with the text writer, so the value form and the text leave out the same empty
// sections.
j::Value world_building_to_value(const WorldBuilding& data) {
  return j::engine::to_value(kWrittenOps, &data);
}

}  // namespace sorvel::model

// Reading, checking and writing a drawn map's terrain layer.
#include "model/world/maps/terrain.hpp"

#include <iterator>
#include <string>

#include "json/text.hpp"
#include "model/world/building/world_building.hpp"
#include "model/world/building/world_building_copy.hpp"
#include "src/domain/world_building/terrain_checks.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

Result<void> refused() { return make_error(std::string(kWorldBuildingRefused)); }

constexpr std::string_view kTerrainKeys[] = {"version", "data", "preview"};

Result<void> read_terrain_record(const j::Value& in, TerrainV2& out) {
  if (auto guarded = visit_world_building_value(in, 0); !guarded) return std::move(guarded).take_error();
  if (auto members = check_versioned_object(in, kTerrainKeys); !members)
    return std::move(members).take_error();
  const j::Value* data = in.find("data");
  const j::Value* preview = in.find("preview");
  if (preview && !preview->is_string()) return refused();
  if (!data) return refused();
  out.version = 1;
  out.data = *data;
  out.preview.reset();
  if (preview) out.preview = preview->as_string();
  return domain::check_terrain_record(out);
}

// Every written form keeps the declared order: version, data, then the preview when there is
// one (the value form then orders its keys by name, as every JSON value object does).
constexpr j::Field kTerrainFields[] = {j::field<&TerrainV2::version>("version"),
                                       j::field<&TerrainV2::data>("data"),
                                       j::field<&TerrainV2::preview>("preview")};
constexpr j::RecordInfo kTerrainRecord{
    "TerrainV2", kTerrainFields, static_cast<std::uint32_t>(std::size(kTerrainFields)), {}};
constexpr j::TypeOps kTerrainWrittenOps = j::record_ops(&kTerrainRecord);

// A drawn map's `terrainV2`, on every road, is handed whole to check_preview_data.
Result<void> read_terrain(const j::Value& in, TerrainV2& out) {
  auto terrain = check_preview_data(in);
  if (!terrain) return std::move(terrain).take_error();
  out = std::move(terrain).value();
  return {};
}

}  // namespace

SORVEL_JSON_CUSTOM_TABLE_WRITTEN_AS(TerrainV2, "TerrainV2", read_terrain, terrain_v2_to_value,
                                    &kTerrainWrittenOps);

Result<TerrainV2> check_preview_data(const j::Value& value) {
  TerrainV2 out;
  if (auto r = read_terrain_record(value, out); !r) return std::move(r).take_error();
  return out;
}

void write_terrain_v2(const TerrainV2& terrain, std::string& out, bool pretty) {
  j::engine::write_text(kTerrainWrittenOps, &terrain, out, pretty);
}

j::Value terrain_v2_to_value(const TerrainV2& terrain) {
  return j::engine::to_value(kTerrainWrittenOps, &terrain);
}

}  // namespace sorvel::model

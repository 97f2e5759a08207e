// Reading, checking and writing a drawn map's terrain layer.
#include "model/world/maps/terrain.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "json/text.hpp"
#include "model/world/building/world_building.hpp"
#include "src/domain/world_building/terrain_checks.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

constexpr int kMaxDataDepth = 40;
constexpr std::size_t kMaxDataValues = 5'000'000;
constexpr std::size_t kMaxDataBytes = 25'165'824;
constexpr std::size_t kMinPreviewBytes = 22;
constexpr std::size_t kMaxPreviewBytes = 2'097'152;
constexpr std::string_view kPngDataPrefix = "data:image/png;base64,";
constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

Result<void> refused() { return make_error(std::string(kWorldBuildingRefused)); }

// The depth and count of `data`: the data itself is level 0, and nothing may lie deeper than
// level 40. Iterative, so a hostile depth cannot exhaust the stack.
bool data_within_limits(const j::Value& data) {
  struct Frame {
    const j::Value* value;
    int depth;
  };
  std::vector<Frame> stack{{&data, 0}};
  std::size_t values = 0;
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    if (f.depth > kMaxDataDepth || ++values > kMaxDataValues) return false;
    if (f.value->is_array()) {
      for (const j::Value& e : f.value->as_array()) stack.push_back({&e, f.depth + 1});
    } else if (f.value->is_object()) {
      for (const j::Member& m : f.value->as_object()) stack.push_back({&m.second, f.depth + 1});
    }
  }
  return true;
}

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard Base64 with its padding; the decoded bytes must begin with the PNG signature.
bool is_png_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  std::size_t pad = 0;
  if (text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<unsigned char> head;
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < text.size() - pad; ++i) {
    const int d = base64_digit(text[i]);
    if (d < 0) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(d);
    held += 6;
    if (held >= 8) {
      held -= 8;
      if (head.size() < kPngSignature.size())
        head.push_back(static_cast<unsigned char>((bits >> held) & 0xFF));
    }
  }
  if (head.size() < kPngSignature.size()) return false;
  for (std::size_t i = 0; i < kPngSignature.size(); ++i) {
    if (head[i] != kPngSignature[i]) return false;
  }
  return true;
}

bool preview_is_valid(const std::string& preview) {
  if (preview.size() < kMinPreviewBytes || preview.size() > kMaxPreviewBytes) return false;
  if (preview.compare(0, kPngDataPrefix.size(), kPngDataPrefix) != 0) return false;
  return is_png_base64(std::string_view(preview).substr(kPngDataPrefix.size()));
}

Result<void> read_terrain(const j::Value& in, TerrainV2& out) {
  if (auto limits = check_world_building_limits(in); !limits) return limits;
  if (!in.is_object()) return refused();
  for (const j::Member& m : in.as_object()) {
    if (m.first != "version" && m.first != "data" && m.first != "preview") return refused();
  }
  const j::Value* version = in.find("version");
  const j::Value* data = in.find("data");
  const j::Value* preview = in.find("preview");
  if (!version || version->kind() != j::Kind::UInt || version->as_uint() != 1 || !data) return refused();
  if (preview && !preview->is_string()) return refused();
  out.version = 1;
  out.data = *data;
  out.preview.reset();
  if (preview) out.preview = preview->as_string();
  return validate_terrain_v2(out);
}

j::Value terrain_value(const TerrainV2& in) {
  j::Object o{{"version", j::Value(static_cast<std::uint64_t>(in.version))}, {"data", in.data}};
  if (in.preview) o.insert_or_assign("preview", j::Value(*in.preview));
  return j::Value(std::move(o));
}

// The text forms keep the declared order: version, data, then the preview when there is one.
constexpr j::Field kTerrainFields[] = {j::field<&TerrainV2::version>("version"),
                                       j::field<&TerrainV2::data>("data"),
                                       j::field<&TerrainV2::preview>("preview")};
constexpr j::RecordInfo kTerrainRecord{
    "TerrainV2", kTerrainFields, static_cast<std::uint32_t>(std::size(kTerrainFields)), {}};
constexpr j::TypeOps kTerrainWrittenOps = j::record_ops(&kTerrainRecord);

}  // namespace

Result<void> validate_terrain_v2(const TerrainV2& terrain) {
  if (terrain.version != 1 || !data_within_limits(terrain.data)) return refused();
  if (j::write_compact(terrain.data).size() > kMaxDataBytes) return refused();
  // The structure of the height field, biomes, placement and snapshots.
  if (!domain::check_terrain_data(terrain.data, false)) return refused();
  if (terrain.preview && !preview_is_valid(*terrain.preview)) return refused();
  return {};
}

SORVEL_JSON_CUSTOM_TABLE_WRITTEN_AS(TerrainV2, "TerrainV2", read_terrain, terrain_value, &kTerrainWrittenOps);

}  // namespace sorvel::model

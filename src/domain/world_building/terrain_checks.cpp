/*
 * Decides whether a drawn map's terrain may be accepted, reading the JSON value without changing
 * it. The record check tests the size first, then the data, then the preview; the data check calls
 * itself again for the state of each snapshot. Several predicates take the pointer from a key
 * lookup and treat null as a refusal, so a missing required field needs no test of its own. The
 * number of custom biomes flows from their own check into the cell check, where it sets the
 * highest biome index.
 */
#include "src/domain/world_building/terrain_checks.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "model/story/utf.hpp"
#include "src/domain/world_building/record_lists.hpp"

namespace sorvel::domain {

namespace {

constexpr std::size_t kMaxCells = 262'144;
constexpr std::size_t kMaxCustomBiomes = 16;
constexpr std::size_t kBuiltInBiomes = 14;  // indices 0 to 13
constexpr std::size_t kMaxSnapshots = 6;
// A multiple of 4, so a tile made of digits only is whole Base64 without padding and stands for
// 6,912 bytes.
constexpr std::size_t kTileCharacters = 9'216;
constexpr std::size_t kMaxBiomeNameUnits = 80;
// Counted after decoding: 12,582,912 bytes take 16,777,216 Base64 characters, which together with
// the address prefix stay under the 17,825,792 bytes the size check allows a text.
constexpr std::size_t kMaxBiomeImageBytes = 12'582'912;
constexpr std::size_t kMinPreviewBytes = 22;
constexpr std::size_t kMaxPreviewBytes = 2'097'152;
constexpr std::string_view kPngAddress = "data:image/png;base64,";
constexpr std::string_view kJpegAddress = "data:image/jpeg;base64,";
constexpr std::string_view kForbiddenKeys[] = {"entities",          "relations",  "languages",
                                               "archivedEntityIds", "entryTable", "graphLayout",
                                               "accountsByEntry"};
constexpr std::string_view kDecorations[] = {"pine",   "palm",   "reed",   "scrub",
                                             "canopy", "cactus", "flower", "broadleaf"};

Result<void> invalid() { return make_error(std::string(kWorldBuildingInvalid)); }

bool is_base64_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Does not report bad characters: anything outside the ranges and '+' gives 63, '=' included, so
// the text must have been checked beforehand.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  return c == '+' ? 62 : 63;
}

// The decoded length of a padded standard Base64 text, when its characters and length are right.
std::optional<std::size_t> base64_decoded_length(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  // Up to two '=' at the end count as padding; a third one, or one further forward, falls into the
  // digit loop and is refused. "QUI=" gives 4 / 4 * 3 - 1 = 2 bytes.
  std::size_t pad = 0;
  while (pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
  for (std::size_t i = 0; i < text.size() - pad; ++i)
    if (!is_base64_digit(text[i])) return std::nullopt;
  return text.size() / 4 * 3 - pad;
}

const json::Value* member(const json::Value& object, std::string_view key) {
  return object.is_object() ? object.find(key) : nullptr;
}

bool number_within(const json::Value* v, double low, double high) {
  if (!v || !v->is_number()) return false;
  const double d = v->as_double();
  return std::isfinite(d) && d >= low && d <= high;
}

// A finite number equal to its integral part.
bool whole_number(const json::Value& v, double& out) {
  if (!v.is_number()) return false;
  out = v.as_double();
  return std::isfinite(out) && out == std::trunc(out);
}

bool numbers(const json::Value& v, std::size_t count) {
  if (!v.is_array() || v.as_array().size() != count) return false;
  for (const json::Value& e : v.as_array())
    if (!e.is_number() || !std::isfinite(e.as_double())) return false;
  return true;
}

bool origin_fits(const json::Value& v) {
  if (!numbers(v, 4)) return false;
  const double limits[] = {180, 90, 30'000, 30'000};
  for (std::size_t i = 0; i < 4; ++i)
    if (std::fabs(v.as_array()[i].as_double()) > limits[i]) return false;
  return true;
}

// Only the span from w to e is bounded, not either end, so 170 to 190 passes while 170 to -170
// fails w < e. The extra 0.000001 leaves room for rounding at the limits.
bool extent_fits(const json::Value& v) {
  if (!numbers(v, 4)) return false;
  const double w = v.as_array()[0].as_double(), s = v.as_array()[1].as_double();
  const double e = v.as_array()[2].as_double(), n = v.as_array()[3].as_double();
  return w < e && e - w <= 360.000001 && s < n && s >= -90.000001 && n <= 90.000001;
}

bool biome_image(const json::Value* v) {
  if (!v || !v->is_string()) return false;
  std::string_view text = v->as_string();
  if (text.substr(0, kPngAddress.size()) == kPngAddress) {
    text.remove_prefix(kPngAddress.size());
  } else if (text.substr(0, kJpegAddress.size()) == kJpegAddress) {
    text.remove_prefix(kJpegAddress.size());
  } else {
    return false;
  }
  const auto length = base64_decoded_length(text);
  return length && *length <= kMaxBiomeImageBytes;
}

bool biome_tile(const json::Value* v) {
  if (!v || !v->is_string() || v->as_string().size() != kTileCharacters) return false;
  for (char c : v->as_string())
    if (!is_base64_digit(c)) return false;
  return true;
}

bool custom_biome(const json::Value& biome) {
  if (!biome.is_object()) return false;
  const json::Value* name = member(biome, "name");
  // The length is counted in UTF-16 units, so a character beyond U+FFFF counts twice towards the
  // 80.
  if (!name || !name->is_string() || model::utf::is_blank(name->as_string()) ||
      model::utf::utf16_length(name->as_string()) > kMaxBiomeNameUnits)
    return false;
  const json::Value* colour = member(biome, "colour");
  const json::Value* interior = member(biome, "interior");
  const json::Value* edge = member(biome, "edge");
  return biome_image(member(biome, "image")) && biome_tile(member(biome, "tile")) && colour &&
         is_hex_colour(*colour) && interior && check_biome_decoration(*interior) && edge &&
         check_biome_decoration(*edge);
}

// The two arrays must have the same non-zero length, since one entry of each together describes a
// cell.
bool cells_fit(const json::Value& data, std::size_t custom) {
  const json::Value* h = member(data, "h");
  const json::Value* b = member(data, "b");
  if (!h || !b || !h->is_array() || !b->is_array()) return false;
  const std::size_t cells = h->as_array().size();
  if (cells == 0 || cells > kMaxCells || b->as_array().size() != cells) return false;
  for (const json::Value& height : h->as_array())
    if (!number_within(&height, -4'000, 8'000)) return false;
  // With no custom biomes the highest index is 13, with two it is 15, so an accepted index cannot
  // point past the checked list.
  const double highest = static_cast<double>(kBuiltInBiomes - 1 + custom);
  for (const json::Value& biome : b->as_array()) {
    double index = 0;
    if (!whole_number(biome, index) || index < 0 || index > highest) return false;
  }
  return true;
}

bool preview_fits(const std::string& preview) {
  if (preview.size() < kMinPreviewBytes || preview.size() > kMaxPreviewBytes) return false;
  if (preview.compare(0, kPngAddress.size(), kPngAddress) != 0) return false;
  const std::string_view payload = std::string_view(preview).substr(kPngAddress.size());
  const auto length = base64_decoded_length(payload);
  // Eight decoded bytes need at least 12 characters, so this test keeps the reads of the payload
  // below in range. With exactly 8 bytes the twelfth character is '=', which only reaches the
  // ninth byte, and that one is not compared.
  if (!length || *length < 8) return false;
  // The first 12 characters hold the first 9 bytes.
  unsigned char head[9] = {};
  for (std::size_t group = 0; group < 3; ++group) {
    // Four digits of 6 bits make 24 bits, which are cut into three bytes from the top: "iVBO"
    // gives 0x89, 'P' and 'N', the start of the signature.
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k)
      bits = bits << 6 | static_cast<std::uint32_t>(base64_value(payload[group * 4 + k]));
    for (std::size_t k = 0; k < 3; ++k)
      head[group * 3 + k] = static_cast<unsigned char>(bits >> (16 - 8 * k) & 0xFF);
  }
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (std::size_t i = 0; i < 8; ++i)
    if (head[i] != signature[i]) return false;
  return true;
}

}  // namespace

bool is_hex_colour(const json::Value& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.as_string();
  if (text.size() != 7 || text[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool check_biome_decoration(const json::Value& value) {
  const json::Value* type = member(value, "type");
  if (!type || !type->is_string()) return false;
  bool known = false;
  for (std::string_view kind : kDecorations) known = known || type->as_string() == kind;
  const json::Value* tint = member(value, "tint");
  return known && number_within(member(value, "density"), 0, 1) &&
         number_within(member(value, "size"), 0.2, 3) && tint && is_hex_colour(*tint);
}

std::optional<std::size_t> check_custom_biomes(const json::Value& data) {
  const json::Value* biomes = member(data, "customBiomes");
  // Zero is an accepted count and the empty optional is the refusal, so a caller must test the
  // optional and not the number.
  if (!biomes) return std::size_t{0};
  if (!biomes->is_array() || biomes->as_array().size() > kMaxCustomBiomes) return std::nullopt;
  for (const json::Value& biome : biomes->as_array())
    if (!custom_biome(biome)) return std::nullopt;
  return biomes->as_array().size();
}

Result<void> check_terrain_data(const json::Value& value, bool snapshot) {
  if (!value.is_object()) return invalid();
  for (std::string_view key : kForbiddenKeys)
    if (value.find(key)) return invalid();
  const json::Value* version = value.find("version");
  // The number must be held as an unsigned integer; one of another kind is refused even if it
  // equals 2.
  if (!version || version->kind() != json::Kind::UInt || version->as_uint() != 2) return invalid();

  const json::Value* origin = value.find("geographicOrigin");
  const json::Value* extent = value.find("geographicExtent");
  // Neither placement is required, but the two may not appear together.
  if ((origin && extent) || (origin && !origin_fits(*origin)) || (extent && !extent_fits(*extent)))
    return invalid();
  const auto custom = check_custom_biomes(value);
  if (!custom || !cells_fit(value, *custom)) return invalid();
  if (!number_within(value.find("width"), 20, 10'000) || !number_within(value.find("depth"), 20, 10'000))
    return invalid();

  const json::Value* snapshots = value.find("snapshots");
  if (!snapshots) return {};
  if (!snapshots->is_array()) return invalid();
  if (snapshot) return snapshots->as_array().empty() ? Result<void>{} : invalid();
  if (snapshots->as_array().size() > kMaxSnapshots) return invalid();
  for (const json::Value& item : snapshots->as_array()) {
    const json::Value* state = member(item, "state");
    if (!state) return invalid();
    // The state passes the same checks against its own custom biomes, not those of the outer data.
    // Passing true limits the recursion to one level, since a state may carry only an empty
    // snapshot list or none.
    if (auto r = check_terrain_data(*state, true); !r) return r;
  }
  return {};
}

Result<void> check_terrain_record(const model::TerrainV2& terrain) {
  if (terrain.version != 1) return invalid();
  // The size check bounds depth and count before the data is walked. The record's version 1 and
  // the data's version 2 are separate numbers.
  if (auto size = check_world_building_size(terrain.data); !size) return invalid();
  if (auto data = check_terrain_data(terrain.data, false); !data) return data;
  if (terrain.preview && !preview_fits(*terrain.preview)) return invalid();
  return {};
}

}  // namespace sorvel::domain

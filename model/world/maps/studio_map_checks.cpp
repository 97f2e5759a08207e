// The studio map check: the map's size bounds every coordinate, the named floors bound every
// floor index, staircases come in reciprocal pairs, identities are well formed and unique, and the
// counts of features and points are capped. The first failing rule answers; nothing is repaired.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>
#include <variant>

#include "model/story/utf.hpp"
#include "model/world/maps/map_story_checks.hpp"
#include "model/world/maps/studio_map.hpp"
#include "src/domain/world/operations/ordering.hpp"

namespace sorvel::model {

namespace {

// The text limits here count characters, not bytes, because they are tested through
// `fits_char_limit`: a style name of 80 two-byte letters takes 160 bytes and still passes.
constexpr std::size_t kIdentityCharacters = 256;
constexpr std::size_t kStyleNameCharacters = 80;
constexpr std::size_t kNameCharacters = 512;
constexpr std::size_t kDescriptionCharacters = 16000;
constexpr std::size_t kMaxFloors = 5;
constexpr std::size_t kMaxFeatures = 10000;
// A cap on the points of all features together, not of one feature; `FeatureRun::points` keeps the
// sum.
constexpr std::size_t kMaxPoints = 200000;
constexpr double kMaxDimension = 10000.0;

// The subject is set into the middle of the sentence, so callers pass a bare noun phrase without a
// full stop.
Error invalid(std::string_view subject) {
  return make_error("The map studio document has invalid " + std::string(subject) +
                    "; the saved map has not been changed.");
}

// Finite and from `low` to `high`, both ends included (negative zero counts as 0).
bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

// Takes '#' and exactly six hexadecimal digits of either case: "#A0b1C2" passes, "#abc" fails on
// its length. The length is tested first, so an empty text never has its first character read.
bool is_colour(const std::string& c) {
  if (c.size() != 7 || c[0] != '#') return false;
  for (std::size_t i = 1; i < c.size(); ++i) {
    const char d = c[i];
    if (!((d >= '0' && d <= '9') || (d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'))) return false;
  }
  return true;
}

// Unlike an identity, the name may be empty or blank, since only its length is tested.
bool custom_style_is_sound(const MapCustomStyle& style) {
  const MapPalette& p = style.colors;
  if (!fits_char_limit(style.name, kStyleNameCharacters)) return false;
  for (const std::string* c :
       {&p.paper, &p.land, &p.ink, &p.muted, &p.water, &p.water_line, &p.forest, &p.roof, &p.accent}) {
    if (!is_colour(*c)) return false;
  }
  return true;
}

bool recipe_is_sound(const MapRecipe& recipe) {
  // Absent levels pass, but a given 0 is refused; a density of exactly 0 or 1 is accepted.
  return is_valid_studio_identity(recipe.seed) && within(recipe.density, 0.0, 1.0) &&
         (!recipe.levels || (*recipe.levels >= 1 && *recipe.levels <= 5));
}

bool elevation_fits_kind(int elevation, MapFloorKind kind) {
  switch (kind) {
    case MapFloorKind::ground:
      return elevation == 0;
    case MapFloorKind::upper:
      return elevation > 0;
    case MapFloorKind::cellar:
    case MapFloorKind::basement:
      return elevation < 0;
  }
  return false;
}

Result<void> check_floors(const StudioMapWire& map) {
  if (!map.floors) {
    // Presence is what counts here: an empty list of floor details is refused too when the map
    // names no floors.
    if (map.active_floor) return invalid("floor selection without named floors");
    if (map.floor_details) return invalid("floor details");
    return {};
  }
  const std::vector<std::string>& floors = *map.floors;
  // A list of floors that is given must not be empty; a map without floors leaves it absent. The
  // selection is an index from 0, so with three floors 2 is the last one accepted.
  if (floors.empty() || floors.size() > kMaxFloors || domain::has_overlong_floor_name(floors) ||
      (map.active_floor && *map.active_floor >= floors.size())) {
    return invalid("floor names or selection");
  }
  if (!map.floor_details) return {};
  if (map.floor_details->size() != floors.size()) return invalid("floor details");
  std::set<int> elevations;
  for (const MapFloorDetail& detail : *map.floor_details) {
    const int elevation = detail.elevation;
    // The insertion comes last, so only an elevation that passed the other tests enters the set,
    // and a repeated one fails: 0, 1, -1 passes, while 0, 1, 1 stops at the third detail.
    if (elevation < -4 || elevation > 4 || !elevation_fits_kind(elevation, detail.kind) ||
        !elevations.insert(elevation).second) {
      return invalid("floor kind or elevation");
    }
  }
  // Elevation 0 is accepted for the ground kind alone and elevations are unique, so finding 0 here
  // means the map has exactly one ground floor.
  if (!elevations.contains(0)) return invalid("missing ground floor");
  return {};
}

// The span looks into the geometry and copies nothing, so it must not outlive it. A single point
// is shown as a span of one, which lets the caller treat the three shapes alike.
std::span<const MapPair> points_of(const Geometry& geometry) {
  if (const auto* polygon = std::get_if<GeometryPolygon>(&geometry)) return polygon->points;
  if (const auto* line = std::get_if<GeometryLine>(&geometry)) return line->points;
  return std::span<const MapPair>(&std::get<GeometryPoint>(geometry).point, 1);
}

std::size_t fewest_points(const Geometry& geometry) {
  if (std::holds_alternative<GeometryPolygon>(geometry)) return 3;
  if (std::holds_alternative<GeometryLine>(geometry)) return 2;
  return 1;
}

// What the check carries from one feature to the next.
struct FeatureRun {
  const StudioMapWire& map;
  // The views here and in `stair_links`, like the feature pointers, refer to the map's own strings
  // and features, so the map must stay unchanged while the run is in use.
  std::set<std::string_view> ids;
  std::map<std::string_view, std::vector<const MapFeature*>> stair_links;  // byte order of the links
  std::size_t points = 0;
};

Result<void> check_feature(const MapFeature& f, FeatureRun& run) {
  const StudioMapWire& map = run.map;
  if (!map.floors) {
    if (f.floor || f.target_floor) return invalid("feature floors without named floors");
  } else {
    const std::size_t floors = map.floors->size();
    // Once a map names floors, every feature must stand on one of them; an absent floor fails
    // here.
    const bool floor_ok = f.floor && *f.floor < floors;
    const bool target_ok = !f.target_floor || (f.kind == FeatureKind::stairs && *f.target_floor < floors &&
                                               f.target_floor != f.floor);
    if (!floor_ok || !target_ok) return invalid("feature floor or staircase destination");
  }
  // A link needs a destination floor, and the test above refuses destinations on a map without
  // floors, so linked staircases exist only where floors are named.
  if (f.stair_link_id) {
    if (!is_valid_studio_identity(*f.stair_link_id) || f.kind != FeatureKind::stairs || !f.target_floor) {
      return invalid("staircase link identity");
    }
    run.stair_links[*f.stair_link_id].push_back(&f);
  }
  if (!is_valid_studio_identity(f.id) || !run.ids.insert(f.id).second) return invalid("feature identities");
  if ((f.name && !fits_char_limit(*f.name, kNameCharacters)) ||
      (f.description && !fits_char_limit(*f.description, kDescriptionCharacters)) ||
      !is_valid_optional_identity(f.entity_id) || !is_valid_optional_identity(f.child_map_id)) {
    return invalid("feature names or references");
  }
  // `isnormal` turns away zero, subnormal numbers, infinities and NaN. The longer side is the
  // limit: on a map of 400 by 300, a size of 400 passes and 401 fails.
  if (f.size && !(std::isnormal(*f.size) && *f.size > 0.0 && *f.size <= std::max(map.width, map.height))) {
    return invalid("feature size");
  }
  if (f.item_kind &&
      (f.kind != FeatureKind::landmark || !std::holds_alternative<GeometryPoint>(f.geometry))) {
    return invalid("room item geometry");
  }
  // An absent item kind compares unequal to `custom`, so custom item data without a kind is
  // refused as well. A custom kind without the data passes.
  if (f.custom_item && f.item_kind != MapItemKind::custom) return invalid("custom item metadata");
  if (f.rotation && !within(*f.rotation, 0.0, 360.0)) return invalid("feature rotation");
  if (f.label && !(within(f.label->x, 0.0, map.width) && within(f.label->y, 0.0, map.height) &&
                   (!f.label->rotation || within(*f.label->rotation, -360.0, 360.0)))) {
    return invalid("label geometry");
  }
  const std::span<const MapPair> points = points_of(f.geometry);
  // Added before the test, so the feature that crosses the cap is the one refused: 199998 points
  // and then a triangle make 200001.
  run.points += points.size();
  if (points.size() < fewest_points(f.geometry) || run.points > kMaxPoints)
    return invalid("feature geometry");
  for (const MapPair& p : points) {
    if (!within(p[0], 0.0, map.width) || !within(p[1], 0.0, map.height)) return invalid("feature geometry");
  }
  return {};
}

// Each link joins exactly two staircases, each standing on the floor the other leads to.
bool stair_links_are_reciprocal(const FeatureRun& run) {
  // This can run only after every feature is collected, because the partner of a staircase may
  // come later in the list. A staircase from floor 0 to 1 matches one from 1 to 0; a partner
  // leading from 1 to 2 fails, as does a link used once or three times.
  for (const auto& [link, stairs] : run.stair_links) {
    if (stairs.size() != 2) return false;
    const MapFeature& a = *stairs[0];
    const MapFeature& b = *stairs[1];
    if (a.floor != b.target_floor || b.floor != a.target_floor) return false;
  }
  return true;
}

}  // namespace

bool fits_char_limit(std::string_view text, std::size_t limit) { return utf::character_count(text) <= limit; }

bool is_valid_studio_identity(std::string_view text) {
  return !utf::is_blank(text) && fits_char_limit(text, kIdentityCharacters);
}

bool map_parent_is_invalid(const MapParent& parent) {
  return !is_valid_studio_identity(parent.map_id) || !is_valid_studio_identity(parent.feature_id);
}

Result<void> validate_map_studio(const StudioMapWire& map) {
  // Tested first, so a map of another version gets the version message and not a complaint about
  // one of its fields.
  if (map.version != MAP_STUDIO_VERSION || map.generator_version != MAP_STUDIO_GENERATOR_VERSION) {
    return make_error(std::string(kUnsupportedMapStudioVersion));
  }
  if (map.story) {
    if (auto r = validate_map_story(*map.story); !r) return r;
  }
  // The size must be settled before the features, whose points, labels and sizes are measured
  // against it; likewise `check_floors` comes before them because floor indexes are compared with
  // the number of floors.
  if (!within(map.width, 1.0, kMaxDimension) || !within(map.height, 1.0, kMaxDimension)) {
    return invalid("dimensions");
  }
  if (map.custom_style && !custom_style_is_sound(*map.custom_style)) return invalid("custom style");
  if (!recipe_is_sound(map.recipe)) return invalid("generation settings");
  if (auto r = check_floors(map); !r) return r;
  // Refusing an overlong list here keeps the loop below from walking it.
  if (map.features.size() > kMaxFeatures) return invalid("feature count");
  if (map.parent && map_parent_is_invalid(*map.parent)) return invalid("parent identity");
  FeatureRun run{map, {}, {}, 0};
  for (const MapFeature& feature : map.features) {
    if (auto r = check_feature(feature, run); !r) return r;
  }
  if (!stair_links_are_reciprocal(run)) return invalid("reciprocal staircase link");
  return {};
}

}  // namespace sorvel::model

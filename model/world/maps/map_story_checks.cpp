// The content check of a studio map's story, in the order its parts are laid out: version,
// feature stories and their states, scenes with actors, beats, positions and closed doors,
// constraints, anchors, plates. Counts are capped per list and, where a list repeats, over the
// whole story.
#include "model/world/maps/map_story_checks.hpp"

#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>
#include <variant>

#include "model/world/maps/studio_map.hpp"
#include "src/domain/map_story_validation/map_story_shape.hpp"

namespace sorvel::model {

namespace {

constexpr std::size_t kNameCharacters = 512;
constexpr std::size_t kNoteCharacters = 16000;
// Used with both signs in knowledge_basis_valid. Every whole number up to this size is held
// exactly by a double.
constexpr std::int64_t kLargestDay = 9'007'199'254'740'991;  // 2^53 - 1
constexpr double kMaxCoordinate = 10000.0;
// Floors are unsigned, so this upper bound is the whole test: 0 to 4 pass and 5 is refused.
constexpr std::uint8_t kHighestFloor = 4;

// The label names the part of the story at fault, not the element, so all refusals under one label
// read the same.
Error invalid(std::string_view label) { return make_error(domain::map_story_message(label)); }

bool optional_fits(const std::optional<std::string>& text, std::size_t limit) {
  return !text || fits_char_limit(*text, limit);
}
// Both ends count as inside, and NaN and the infinities are refused. For a coordinate pair, (0,
// 10000) passes and (10000.5, 3) does not.
bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }
bool coordinate(const MapPair& p) {
  return within(p[0], 0.0, kMaxCoordinate) && within(p[1], 0.0, kMaxCoordinate);
}
// Set, above 0 and at most `high`.
bool positive_up_to(const std::optional<double>& v, double high) { return !v || (*v > 0.0 && *v <= high); }

// At most `most` elements, and their keys (read by `key_of`) pass the identifier list rule.
template <class T, class KeyOf>
bool counted_ids_valid(const std::vector<T>& list, std::size_t most, KeyOf&& key_of) {
  // The size is tested first, so an overlong list is refused without walking its identifiers.
  return list.size() <= most && story_ids_valid(list, key_of);
}
// The return type is spelled out as a reference; a plain lambda would return a copy of each
// string.
constexpr auto by_id = [](const auto& element) -> const std::string& { return element.id; };

// Lets the checks treat an unset list as an empty one. The reference points into the caller's
// optional or to a static empty vector, one for each element type, so it must not be taken from a
// temporary optional.
template <class T>
const std::vector<T>& or_empty(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> none;
  return list ? *list : none;
}

// Counts carried over the whole story.
struct StoryTotals {
  // One object, made in validate_map_story, passes through the features and then the scenes, and
  // its counts only grow. They catch a story whose single lists are each acceptable but too large
  // together.
  std::size_t states = 0;
  std::size_t beats = 0;
  std::size_t positions = 0;
  std::size_t closed_doors = 0;
};

Result<void> check_features(const std::vector<MapFeatureStory>& features, StoryTotals& totals) {
  if (!counted_ids_valid(features, 10000,
                         [](const MapFeatureStory& f) -> const std::string& { return f.feature_id; })) {
    return invalid("features");
  }
  for (const MapFeatureStory& feature : features) {
    const bool appearance_ok =
        (!feature.when_true || optional_fits(feature.when_true->name, kNameCharacters)) &&
        (!feature.when_false || optional_fits(feature.when_false->name, kNameCharacters));
    if (!is_valid_optional_identity(feature.proposition_id) || !appearance_ok) {
      return invalid("feature references or appearance");
    }
    const std::vector<MapFeatureState>& states = or_empty(feature.states);
    // The count is added before the states are looked at, so going over the cap stops the walk.
    // With 1000 states per feature, ten features reach 10000 and pass; the eleventh makes 11000
    // and is refused.
    totals.states += states.size();
    if (totals.states > 10000 || !story_ids_valid(states, by_id)) return invalid("feature states");
    for (const MapFeatureState& state : states) {
      if (!knowledge_basis_valid(state.basis) || !optional_fits(state.appearance.name, kNameCharacters) ||
          !fits_char_limit(state.note, kNoteCharacters)) {
        return invalid("feature state");
      }
    }
  }
  return {};
}

Result<void> check_beat(const MapSceneBeat& beat, const std::set<std::string_view>& actors,
                        StoryTotals& totals) {
  // Two caps work together: 100 positions in a beat and 100000 in the story. A thousand full beats
  // use up the total, and one more position anywhere is refused. The identifier rule is applied to
  // the actor ids here, since a position has no id of its own.
  totals.positions += beat.positions.size();
  if (!fits_char_limit(beat.name, kNameCharacters) || !within(beat.seconds, 0.0, 1e9) ||
      totals.positions > 100000 ||
      !counted_ids_valid(beat.positions, 100,
                         [](const MapActorPosition& p) -> const std::string& { return p.actor_id; })) {
    return invalid("beat settings or positions");
  }
  for (const MapActorPosition& position : beat.positions) {
    // The actor must be one of this scene's own; an actor known only to another scene is refused.
    if (!actors.contains(position.actor_id) || !coordinate(position.point) ||
        position.floor > kHighestFloor) {
      return invalid("actor position or reference");
    }
  }
  const std::vector<std::string>& doors = or_empty(beat.closed_door_ids);
  // A beat may close up to 10000 doors, so ten full beats reach the story's total of 100000.
  totals.closed_doors += doors.size();
  if (totals.closed_doors > 100000 ||
      !counted_ids_valid(doors, 10000, [](const std::string& door) -> const std::string& { return door; })) {
    return invalid("closed doors");
  }
  return {};
}

Result<void> check_scenes(const std::vector<MapScene>& scenes, StoryTotals& totals) {
  if (!counted_ids_valid(scenes, 1000, by_id)) return invalid("scenes");
  for (const MapScene& scene : scenes) {
    // The two scales may be unset, but a set 0 is refused, unlike a beat's seconds, where 0 is
    // allowed.
    if (!fits_char_limit(scene.name, kNameCharacters) || !is_valid_optional_identity(scene.book_id) ||
        !is_valid_optional_identity(scene.section_id) || !positive_up_to(scene.metres_per_unit, 1e9) ||
        !positive_up_to(scene.walking_metres_per_second, 1e6)) {
      return invalid("scene settings");
    }
    if (!counted_ids_valid(scene.actors, 100, by_id)) return invalid("scene actors");
    // Holds views of the actor ids inside the scene, which stays unchanged while the set is in
    // use. It is built anew for each scene and filled completely before the first beat is checked,
    // since beats look their actors up in it.
    std::set<std::string_view> actors;
    for (const MapSceneActor& actor : scene.actors) {
      if (!fits_char_limit(actor.name, kNameCharacters) || !is_valid_optional_identity(actor.entity_id)) {
        return invalid("actor details");
      }
      actors.insert(actor.id);
    }
    totals.beats += scene.beats.size();
    // A scene has no beat limit of its own; only the story's total of 10000 applies.
    if (totals.beats > 10000 || !story_ids_valid(scene.beats, by_id)) {
      return invalid("scene beats");
    }
    for (const MapSceneBeat& beat : scene.beats) {
      if (auto r = check_beat(beat, actors, totals); !r) return r;
    }
  }
  return {};
}

Result<void> check_constraints(const std::vector<MapConstraint>& constraints) {
  if (!counted_ids_valid(constraints, 10000, by_id)) return invalid("constraints");
  for (const MapConstraint& c : constraints) {
    // Only `near` and `far` need a distance, but one given with another kind must still be in
    // range. So `near` without a distance is refused, `north_of` without one passes, and
    // `north_of` with 25000 is refused.
    const bool needs_distance = c.kind == MapConstraintKind::near || c.kind == MapConstraintKind::far;
    if (!is_valid_studio_identity(c.feature_id) || !is_valid_studio_identity(c.target_id) ||
        (c.distance && !within(*c.distance, 0.0, 20000.0)) || (needs_distance && !c.distance)) {
      return invalid("constraint distance or references");
    }
  }
  return {};
}

Result<void> check_anchors(const std::vector<MapScaleAnchor>& anchors) {
  if (!counted_ids_valid(anchors, 10000, by_id)) return invalid("anchors");
  for (const MapScaleAnchor& a : anchors) {
    // The references are checked as identities only; nothing here compares them with the features
    // of either map. Both points are held to the same coordinate range.
    if (!is_valid_studio_identity(a.feature_id) || !is_valid_studio_identity(a.target_map_id) ||
        !is_valid_studio_identity(a.target_feature_id) || !coordinate(a.point) ||
        !coordinate(a.target_point)) {
      return invalid("anchor references or coordinates");
    }
  }
  return {};
}

Result<void> check_plates(const std::vector<MapStoryPlate>& plates) {
  if (!counted_ids_valid(plates, 1000, by_id)) return invalid("plates");
  for (const MapStoryPlate& plate : plates) {
    const MapStoryView& view = plate.view;
    // A character view must name its character, while the other perspectives may carry one without
    // being refused.
    if (!fits_char_limit(plate.name, kNameCharacters) || !is_valid_optional_identity(view.character_id) ||
        (view.perspective == MapPerspective::character && !view.character_id) ||
        (view.at && !knowledge_basis_valid(*view.at)) || (view.floor && *view.floor > kHighestFloor)) {
      return invalid("plate view");
    }
  }
  return {};
}

}  // namespace

bool is_valid_optional_identity(const std::optional<std::string>& text) {
  return !text || is_valid_studio_identity(*text);
}

bool knowledge_basis_valid(const KnowledgeBasis& basis) {
  // Day and event are tried first and whatever is left is taken as an order. A further alternative
  // in the variant would need its own branch above, because std::get throws when the variant holds
  // something else.
  if (const auto* day = std::get_if<knowledge_basis::Day>(&basis)) {
    return day->day >= -kLargestDay && day->day <= kLargestDay;
  }
  if (const auto* event = std::get_if<knowledge_basis::Event>(&basis))
    return is_valid_studio_identity(event->event_id);
  const auto& order = std::get<knowledge_basis::Order>(basis);
  return is_valid_studio_identity(order.book_id) && is_valid_studio_identity(order.section_id);
}

// The first failure ends the check, so the order decides which error is reported: a story with a
// wrong version and a bad plate is refused for its version.
Result<void> validate_map_story(const MapStory& story) {
  if (story.version != 1) return invalid("version");
  StoryTotals totals;
  if (auto r = check_features(or_empty(story.features), totals); !r) return r;
  if (auto r = check_scenes(or_empty(story.scenes), totals); !r) return r;
  if (auto r = check_constraints(or_empty(story.constraints)); !r) return r;
  if (auto r = check_anchors(or_empty(story.anchors)); !r) return r;
  return check_plates(or_empty(story.plates));
}

Result<MapStory> read_map_story_from_value(const json::Value& object) {
  return json::read_value<MapStory>(object);
}

Result<std::optional<MapStory>> read_map_story_field(const json::Value& story) {
  // Null is a successful read of no story, so it has to be answered before the shape check sees
  // the value.
  if (story.is_null()) return std::optional<MapStory>{};
  // The shape is checked on the raw value, before the typed read, so its error comes ahead of any
  // the record readers would give. The content check comes last because it needs the typed story.
  if (auto shape = domain::check_map_story_shape(story); !shape) return std::move(shape).take_error();
  // The story is a whole JSON value before its records are read: a key its text gave twice keeps
  // its last value.
  auto typed = story.is_object() ? read_map_story_from_value(story) : json::read_value<MapStory>(story);
  if (!typed) return std::move(typed).take_error();
  if (auto content = validate_map_story(typed.value()); !content) return std::move(content).take_error();
  // A caller has three outcomes to tell apart: an error, an empty optional for null, and a story
  // that passed both checks.
  return std::optional<MapStory>(std::move(typed).value());
}

}  // namespace sorvel::model

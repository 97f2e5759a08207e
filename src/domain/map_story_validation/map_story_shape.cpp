// The story shape check, in the order the story is laid out: features (with their appearances
// and states), scenes (actors, beats, positions), constraints, anchors, plates (with their view).
#include "src/domain/map_story_validation/map_story_shape.hpp"

namespace sorvel::domain {

namespace {

using json::Value;

Error fault(std::string_view label) { return make_error(map_story_message(label)); }

// A record where one must stand: an absent member counts as null, which is not an object.
Result<void> object(const Value* v) {
  if (v == nullptr || !v->is_object()) return fault("object shape");
  return {};
}

// A record that may be left out: absent or null passes, anything else must be an object.
Result<void> object_or_none(const Value* v) {
  if (v == nullptr || v->is_null()) return {};
  return object(v);
}

// Each element of the list under `key` must be an object; `each` then looks inside it.
template <class Each>
Result<void> each_object(const Value& holder, std::string_view key, Each&& each) {
  auto list = story_list_or_empty(holder.find(key));
  if (!list) return std::move(list).take_error();
  for (const Value& element : list.value()) {
    if (auto r = object(&element); !r) return r;
    if (auto r = each(element); !r) return r;
  }
  return {};
}

Result<void> nothing_inside(const Value&) { return {}; }

Result<void> check_feature(const Value& feature) {
  if (auto r = object_or_none(feature.find("whenTrue")); !r) return r;
  if (auto r = object_or_none(feature.find("whenFalse")); !r) return r;
  return each_object(feature, "states", [](const Value& state) -> Result<void> {
    if (auto r = object(state.find("appearance")); !r) return r;
    const Value* basis = state.find("basis");
    if (basis == nullptr) return fault("object shape");
    return check_story_time_basis_shape(*basis);
  });
}

Result<void> check_scene(const Value& scene) {
  if (auto r = each_object(scene, "actors", nothing_inside); !r) return r;
  return each_object(scene, "beats",
                     [](const Value& beat) { return each_object(beat, "positions", nothing_inside); });
}

Result<void> check_plate(const Value& plate) {
  const Value* view = plate.find("view");
  if (auto r = object(view); !r) return r;
  const Value* at = view->find("at");
  if (at == nullptr || at->is_null()) return {};
  return check_story_time_basis_shape(*at);
}

}  // namespace

std::string map_story_message(std::string_view label) {
  return "The map has invalid story " + std::string(label) + "; the saved map has not been changed.";
}

Result<std::span<const Value>> story_list_or_empty(const Value* list) {
  if (list == nullptr || list->is_null()) return std::span<const Value>();
  if (!list->is_array()) return fault("list shape");
  return std::span<const Value>(list->as_array());
}

Result<void> check_story_time_basis_shape(const Value& basis) {
  if (auto r = object(&basis); !r) return r;
  const Value* kind = basis.find("kind");
  if (kind == nullptr || !kind->is_string()) return fault("time basis");
  const std::string& word = kind->as_string();
  static constexpr std::string_view kDay[] = {"kind", "day"};
  static constexpr std::string_view kEvent[] = {"kind", "eventId"};
  static constexpr std::string_view kOrder[] = {"kind", "bookId", "sectionId"};
  std::span<const std::string_view> allowed;
  if (word == "day") {
    allowed = kDay;
  } else if (word == "event") {
    allowed = kEvent;
  } else if (word == "order") {
    allowed = kOrder;
  } else {
    return fault("time basis");
  }
  for (const auto& [key, value] : basis.as_object()) {
    bool known = false;
    for (std::string_view a : allowed) known = known || key == a;
    if (!known) return fault("time basis fields");
  }
  return {};
}

Result<void> check_map_story_shape(const Value& story) {
  if (auto r = object(&story); !r) return r;
  if (auto r = each_object(story, "features", check_feature); !r) return r;
  if (auto r = each_object(story, "scenes", check_scene); !r) return r;
  if (auto r = each_object(story, "constraints", nothing_inside); !r) return r;
  if (auto r = each_object(story, "anchors", nothing_inside); !r) return r;
  return each_object(story, "plates", check_plate);
}

}  // namespace sorvel::domain

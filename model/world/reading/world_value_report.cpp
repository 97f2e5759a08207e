// The World read with its report of unrepresented data.
#include "model/world/reading/world_value_report.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "model/book/book.hpp"
#include "model/world/building/world_building.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {

// One step down a JSON Pointer: a key of an object, or a position of an array (on an object a
// position is the key spelt in decimal, as a pointer reads it). Null when nothing is there.
const j::Value* child(const j::Value* v, std::string_view key) {
  // A null `v` is accepted and gives null, so lookups can be chained, as in
  // `child(child(element(list, i), "terrainV2"), "data")`, with one test at the end. An array has
  // no keys here and gives null too.
  if (!v || !v->is_object()) return nullptr;
  return v->as_object().find(key);
}

const j::Value* element(const j::Value* v, std::size_t index) {
  if (!v) return nullptr;
  // The bound is tested before indexing: position 3 of a three-element array gives null, not a
  // read past the end.
  if (v->is_array()) return index < v->as_array().size() ? &v->as_array()[index] : nullptr;
  return child(v, std::to_string(index));
}

// A key as one step of a JSON Pointer ("~" as "~0", "/" as "~1").
std::string pointer_key(std::string_view key) {
  // `unknown_key_pointer` does the escaping for a path of this one step, and `substr(1)` drops the
  // leading slash it writes: the key "a/b" becomes "/a~1b" and then "a~1b". The span only points
  // at `step`, which lives until the call has returned.
  const j::PathSegment step{key};
  return j::unknown_key_pointer(std::span<const j::PathSegment>(&step, 1)).substr(1);
}

// Only arrays and objects count: null, false, 0 and an empty string are values of their own, so
// dropping one of them is a difference.
bool empty_container(const j::Value& v) {
  return (v.is_array() && v.as_array().empty()) || (v.is_object() && v.as_object().empty());
}

// The change and the before and after values of each review, then its common findings.
template <class Review>
void compare_reviews(const std::vector<Review>& reviews, const j::Value* stored_list, const std::string& list,
                     std::vector<std::string>& notes) {
  // A review is paired with its stored element by position alone, so the record's list must keep
  // the stored order. `list` is the document's key and begins each pointer: the first change
  // review gives "/changeReviews/0".
  for (std::size_t i = 0; i < reviews.size(); ++i) {
    const Review& review = reviews[i];
    const j::Value* stored = element(stored_list, i);
    const std::string at = "/" + list + "/" + std::to_string(i);
    if (const j::Value* s = child(stored, "change"))
      note_missing_keys(*s, j::to_value(review.change), at + "/change", notes);
    if (const j::Value* s = child(stored, "before"))
      note_missing_keys(*s, j::to_value(review.before), at + "/before", notes);
    if (const j::Value* s = child(stored, "after"))
      note_missing_keys(*s, j::to_value(review.after), at + "/after", notes);
    // Compared only when the record holds findings. They are compared as one array, order
    // included, and a difference gives a single note for the whole list, not one for each finding.
    if (review.common_findings) {
      const j::Value* s = child(stored, "commonFindings");
      if (!s || !s->is_array() || !(s->as_array() == *review.common_findings))
        notes.push_back(at + "/commonFindings");
    }
  }
}

// A finding is compared as a whole value, so a changed number or a reordered array inside it is
// noted as well as a lost key. Decisions without a finding are passed over.
void compare_decisions(const World& world, const j::Value& stored, std::vector<std::string>& notes) {
  const j::Value* list = child(&stored, "assistanceDecisions");
  for (std::size_t i = 0; i < world.assistance_decisions.size(); ++i) {
    const auto& finding = world.assistance_decisions[i].finding;
    if (!finding) continue;
    const j::Value* s = child(element(list, i), "finding");
    if (!s || !(*s == *finding)) notes.push_back("/assistanceDecisions/" + std::to_string(i) + "/finding");
  }
}

// Only `data` inside `terrainV2` is compared by value here, for maps whose record holds a terrain.
// The chained lookups give null if a step is absent, which counts as a difference.
void compare_terrain(const World& world, const j::Value& stored, std::vector<std::string>& notes) {
  const j::Value* list = child(&stored, "drawnMaps");
  for (std::size_t i = 0; i < world.drawn_maps.size(); ++i) {
    const auto& terrain = world.drawn_maps[i].terrain_v2;
    if (!terrain) continue;
    const j::Value* s = child(child(element(list, i), "terrainV2"), "data");
    if (!s || !(*s == terrain->data)) notes.push_back("/drawnMaps/" + std::to_string(i) + "/terrainV2/data");
  }
}

// Each name serves as the key to look up and as the last step of the noted pointer. None contains
// "~" or "/", so they are appended without `pointer_key`; a name with either character would need
// it.
constexpr std::string_view kComparedBuildingSections[] = {"languages", "accountsByEntry", "entryTable",
                                                          "graphLayout", "archivedEntityIds"};

// The building is written back once and each section compared against that one value. A section
// that was not stored gives null and is never noted, so a section the writer adds by itself is no
// difference.
void compare_world_building(const World& world, const j::Value& stored, std::vector<std::string>& notes) {
  if (!world.world_building) return;
  const j::Value written = world_building_to_value(*world.world_building);
  const j::Value* building = child(&stored, "worldBuilding");
  for (std::string_view key : kComparedBuildingSections) {
    if (world_building_section_differs(child(building, key), written, key))
      notes.push_back("/worldBuilding/" + std::string(key));
  }
}

// `Item` needs a `basis` that can be written as JSON; propositions and records both pass through
// here. An item stored without a basis is skipped, since it had no keys to lose.
template <class Item>
void compare_bases(const std::vector<Item>& items, const j::Value* stored_list, const std::string& list,
                   std::vector<std::string>& notes) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const j::Value* s = child(element(stored_list, i), "basis"))
      note_missing_keys(*s, j::to_value(items[i].basis),
                        "/knowledge/" + list + "/" + std::to_string(i) + "/basis", notes);
  }
}

}  // namespace

// The walk goes one way: keys only `written` has are ignored, and so is a changed value under a
// shared key. With `stored` {"a":1,"b":{"c":2}}, `written` {"a":5,"b":{}} and pointer "/x", the
// one note is "/x/b/c". A missing key is noted once, without its contents.
void note_missing_keys(const j::Value& stored, const j::Value& written, const std::string& pointer,
                       std::vector<std::string>& notes) {
  if (!stored.is_object() || !written.is_object()) return;
  for (const j::Member& m : stored.as_object()) {
    std::string at = pointer + "/" + pointer_key(m.first);
    if (const j::Value* w = written.as_object().find(m.first)) {
      note_missing_keys(m.second, *w, at, notes);
    } else {
      notes.push_back(std::move(at));
    }
  }
}

// When the key was not written back, a stored [] gives false, while [1] gives true. A stored JSON
// null also gives true: it is a present value, unlike the null pointer that means nothing was
// stored.
bool world_building_section_differs(const j::Value* stored, const j::Value& written, std::string_view key) {
  if (!stored) return false;
  const j::Value* kept = child(&written, key);
  if (!kept) return !empty_container(*stored);
  return !(*kept == *stored);
}

Result<WorldValueReport> read_world_value(const j::Value& stored) {
  j::UnknownKeyPointers unknown;
  auto world = deserialize_world_value_reporting_skipped_keys(stored, unknown);
  if (!world) return std::move(world).take_error();

  // The branch identity a branch's World carries is known though the World does not keep it: it
  // must read as the identity record, which refuses a key it does not know.
  if (const j::Value* mark = child(&stored, "experimentalBranch")) {
    // The identity is read only to see whether it can be read; the result itself is dropped. A key
    // that is present with the value null goes to the reader as well.
    auto branch = deserialize_experimental_branch_value(*mark);
    if (!branch) return make_error("Invalid World branch identity: " + branch.error());
  }
  // The filter matches the whole pointer, so only the top-level key is dropped and a pointer
  // beneath it would stay.
  std::vector<std::string> notes;
  notes.reserve(unknown.pointers().size());
  for (const std::string& p : unknown.pointers()) {
    if (p != "/experimentalBranch") notes.push_back(p);
  }

  // `w` refers into `world`, so the comparisons must be finished before the World is moved into
  // the report at the end.
  const World& w = world.value();
  compare_reviews(w.change_reviews, child(&stored, "changeReviews"), "changeReviews", notes);
  compare_reviews(w.change_review_drafts, child(&stored, "changeReviewDrafts"), "changeReviewDrafts", notes);
  compare_decisions(w, stored, notes);
  compare_terrain(w, stored, notes);
  compare_world_building(w, stored, notes);
  if (w.knowledge) {
    const j::Value* knowledge = child(&stored, "knowledge");
    compare_bases(w.knowledge->propositions, child(knowledge, "propositions"), "propositions", notes);
    compare_bases(w.knowledge->records, child(knowledge, "records"), "records", notes);
  }

  // `unique` removes only neighbouring duplicates, so the sort has to come first. It also gives
  // the byte order the report promises, whichever comparison made a note.
  std::sort(notes.begin(), notes.end());
  notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
  return WorldValueReport{std::move(world).value(), std::move(notes)};
}

}  // namespace sorvel::model

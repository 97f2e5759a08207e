// The three-way diff of one JSON document: every place where the branch changed the base, with
// how the canon stands towards it. Objects are compared member by member, arrays whose elements
// all carry a text `id` item by item plus one change for their order, anything else as a whole.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/style/feature_records.hpp"

namespace sorvel::model {
struct World;
}

namespace sorvel::domain {

// One version of the value at a change's place.
struct ChangeSide {
  bool present = false;
  json::Value value;
  bool operator==(const ChangeSide&) const = default;
};
ChangeSide side_of(const std::optional<json::Value>& value);

// A step from the document root: a member, an element of a keyed collection, or its order.
struct ChangePathSegment {
  enum class Kind { Field, Item, Order } kind = Kind::Field;
  std::string text;  // the key of a field, the id of an item
  bool operator==(const ChangePathSegment&) const = default;
};
using ChangePath = std::vector<ChangePathSegment>;

enum class ChangeState { Ready, Conflict, AlreadyApplied };
std::string_view state_word(ChangeState state);  // "ready", "conflict", "alreadyApplied"

struct BranchChange {
  std::string id;
  std::string owner;
  std::string file;
  ChangePath path;
  ChangeSide base;
  ChangeSide branch;
  ChangeSide canon;
  ChangeState state = ChangeState::Ready;
  bool operator==(const BranchChange&) const = default;
};

// Canonical compact JSON: no white space, members of values in byte order of their keys, the
// fixed records (sides, segments, changes) in their declared order.
void write_change_side(const ChangeSide& side, std::string& out);
void write_path_segment(const ChangePathSegment& segment, std::string& out);
void write_branch_change(const BranchChange& change, std::string& out);

// SHA-256 of [1, owner, file, path, base, branch, canon] in canonical compact JSON.
std::string change_id(const std::string& owner, const std::string& file, const ChangePath& path,
                      const ChangeSide& base, const ChangeSide& branch, const ChangeSide& canon);

// Not a keyed collection (none), its ids in element order, or "A comparison collection has
// empty or duplicate IDs".
Result<std::optional<std::vector<std::string>>> collection_ids(const json::Value& value);

Result<std::vector<BranchChange>> diff_json_document(const std::string& owner, const std::string& file,
                                                     const std::optional<json::Value>& base,
                                                     const std::optional<json::Value>& branch,
                                                     const std::optional<json::Value>& canon);

// At most one change for the whole value, without looking inside it (files compared by digest).
std::vector<BranchChange> diff_whole_value(const std::string& owner, const std::string& file,
                                           const std::optional<json::Value>& base,
                                           const std::optional<json::Value>& branch,
                                           const std::optional<json::Value>& canon);

// The value at `path` in `document`: present, absent, or the error of a place that moved.
Result<std::optional<json::Value>> read_value_at_path(const json::Value& document, const ChangePath& path);

// Checks every selection against the unchanged document, then applies them to a copy (order
// changes last). Nothing is applied when any check fails; a conflict must be resolved explicitly.
Result<json::Value> apply_selected_changes(const json::Value& document, const std::vector<BranchChange>& changes,
                                           const std::vector<model::BranchAcceptanceSelection>& selections);

// What a branch copy changes without the author: ids, branch marks, timestamps, the
// " [Branch: name]" suffix and the World's review data. Applied in place before comparing.
struct NormalizeIdentity {
  std::string name;
  std::string base_book_id;
  std::string base_world_id;
  std::string branch_book_id;
  std::string branch_world_id;
};
void normalize_compared_document(json::Value& document, const NormalizeIdentity& identity, bool branch_side,
                                 bool book_document, bool world_document);

}  // namespace sorvel::domain

namespace sorvel::domain {

// The arrays a labelling walk has indexed by element id, so that labelling every change of a
// large book does not scan its sections and blocks again per change. Valid while the documents
// it was used with stay alive and unchanged.
class ChangePathIndex {
 public:
  // The first element of `array` whose "id" is `id`; null when there is none or `array` is not
  // an array.
  const json::Value* element(const json::Value* array, const std::string& id);

 private:
  std::unordered_map<const json::Value*, std::unordered_map<std::string_view, const json::Value*>> indexes_;
};

// One readable label per step of a change's path, walked over the branch document and then the
// base document (either may be absent at any step).
std::vector<std::string> change_path_labels(const ChangePath& path, const json::Value* branch,
                                            const json::Value* base, ChangePathIndex& index);
std::vector<std::string> change_path_labels(const ChangePath& path, const json::Value* branch,
                                            const json::Value* base);
// The prefix alone, or the prefix, " · " and the labels joined by " › ".
std::string change_label(const std::string& prefix, const std::vector<std::string>& labels);

// Gives every Wiki layout of a World the id of its entry ("wiki-entry:" + entryId, or
// "wiki-landing"), so that the diff can match layouts across versions. A value that does not
// read as a World is refused and left as it was.
Result<void> assign_wiki_page_ids(json::Value& world);
// Takes those ids out again; an empty `wikiPages` disappears.
void strip_wiki_page_ids(json::Value& world);

// What each Wiki layout of a World needs: its own entry, and the entries, maps, Canvases,
// timeline tracks and images its blocks name. Keyed by (dependent, requirement) with the
// message that asks the author to select the requirement too. `files` holds the (owner,
// owner-relative path) keys of the files that will be there.
using WikiDependencyKey = std::pair<std::string, std::string>;
using WikiFileKeys = std::set<std::pair<std::string, std::string>>;
std::map<WikiDependencyKey, std::string> collect_wiki_dependencies(const model::World& world,
                                                                   const WikiFileKeys& files);

}  // namespace sorvel::domain

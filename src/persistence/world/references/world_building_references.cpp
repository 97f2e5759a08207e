/*
 * Edits the parsed World in place so that its world-building data fits an entry merge or deletion,
 * and appends rewrites to the caller's list as it goes. After a merge, one function moves lore
 * accounts from one key to another, and the tidy step clears up what repointed references leave
 * behind. The tidy step reads the rewrites already in the list to tell repointed card designs from
 * untouched ones, so the merge's own rewrites must be there first. A deletion gathers its places
 * completely before it removes the first one. Absent data is passed over without an error.
 */
#include "src/persistence/world/references/world_building_references.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string_view>

#include "src/domain/world/operations/json_pointers.hpp"
#include "src/domain/world/operations/ordering.hpp"
#include "src/domain/world/operations/path_orderings.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/entry_changes/entry_change_plan.hpp"
#include "src/persistence/world/references/entry_references.hpp"

namespace sorvel::persistence {

namespace {

using json::Value;

constexpr const char* kLabel = "World building reference";

// Null both for a value that is no object and for a missing key, so callers test one pointer
// before they look at the type.
Value* member(Value& v, std::string_view key) { return v.is_object() ? v.as_object().find(key) : nullptr; }

json::Array* array_at(Value& root, std::string_view pointer) {
  Value* v = resolve_pointer(root, pointer);
  return v && v->is_array() ? &v->as_array() : nullptr;
}

void add_unique(json::Array& list, const Value& v) {
  if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// Rebuilds the list through add_unique, so the survivors keep their order: [a, b, a, c] becomes
// [a, b, c]. Each value is compared with those already kept, which makes the cost quadratic in the
// list's length.
void keep_first_of_equal(json::Array& list) {
  json::Array kept;
  for (Value& v : list) add_unique(kept, v);
  list = std::move(kept);
}

bool is_version_one(const Value* version) {
  return version && version->is_integer() && version->as_uint() == 1;
}

// Picks the one active design an entry keeps by visiting designs in order of preference: the first
// one seen for an entry stays, later ones are archived. The merge's rewrites tell which designs
// were repointed; a path such as ".../cardDesigns/3/entryId" yields index 3, because stoul stops
// at the slash.
void archive_duplicate_card_designs(Value& world, std::vector<model::EntryRewrite>& rewrites) {
  json::Array* designs = array_at(world, "/worldBuilding/entryTable/cardDesigns");
  if (!designs) return;
  std::set<std::size_t> repointed;
  const std::string prefix = "/worldBuilding/entryTable/cardDesigns/";
  for (const model::EntryRewrite& r : rewrites)
    if (r.path.rfind(prefix, 0) == 0 && r.path.size() > prefix.size() + 8 &&
        r.path.compare(r.path.size() - 8, 8, "/entryId") == 0)
      repointed.insert(std::stoul(r.path.substr(prefix.size())));
  // Untouched designs come before repointed ones, each group by ascending index. If design 0 was
  // repointed to an entry that design 1 already named, the order is 1, 0, so design 1 stays active
  // and design 0 is archived.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < designs->size(); ++i)
    if (!repointed.count(i)) order.push_back(i);
  for (std::size_t i : repointed)
    if (i < designs->size()) order.push_back(i);
  std::set<std::string> seen;
  for (std::size_t i : order) {
    Value& d = (*designs)[i];
    const Value* archived = member(d, "archived");
    const Value* id = member(d, "entryId");
    // Designs of another version, already archived ones and those without a string entryId are
    // skipped before the entry is recorded in seen, so they neither get archived nor cause another
    // design to be.
    if (!is_version_one(member(d, "version"))) continue;
    if (archived && archived->is_bool() && archived->as_bool()) continue;
    if (!id || !id->is_string()) continue;
    // Copied because the insertion below changes the object that id points into, and the rewrite
    // still needs the entry afterwards.
    const std::string entry = id->as_string();
    if (seen.insert(entry).second) continue;
    d.as_object().insert_or_assign("archived", Value(true));
    push_world_building_rewrite(rewrites, prefix + std::to_string(i) + "/archived", entry, "");
  }
}

// For each account, removes repeated sources and then takes the account's own key out of sourceIds
// and into a merged list. Only that move is reported; dropping plain repeats adds no rewrite.
void tidy_lore_sources(Value& world, std::vector<model::EntryRewrite>& rewrites) {
  Value* accounts = resolve_pointer(world, "/worldBuilding/accountsByEntry");
  if (!accounts || !accounts->is_object()) return;
  for (auto& [key, list] : accounts->as_object()) {
    if (!list.is_array()) continue;
    for (std::size_t j = 0; j < list.as_array().size(); ++j) {
      Value& account = list.as_array()[j];
      Value* sources = member(account, "sourceIds");
      if (!sources || !sources->is_array()) continue;
      keep_first_of_equal(sources->as_array());
      json::Array& ids = sources->as_array();
      const Value self(key);
      if (std::find(ids.begin(), ids.end(), self) == ids.end()) continue;
      ids.erase(std::remove(ids.begin(), ids.end(), self), ids.end());
      // An account's own member of that name that is no list is left alone.
      std::string name = "mergedSourceIds";
      while (member(account, name) && !member(account, name)->is_array()) name += '_';
      // The loop above ends on a name that is either free or already a list. With a text member
      // "mergedSourceIds" present, the key goes to "mergedSourceIds_" instead.
      Value* merged = member(account, name);
      // The insertion may move the account's other members, so sources and ids must not be used
      // after it.
      if (!merged) merged = &account.as_object().insert_or_assign(name, Value(json::Array{}));
      add_unique(merged->as_array(), self);
      push_world_building_rewrite(rewrites,
                                  "/worldBuilding/accountsByEntry/" + domain::json_pointer_token(key) + "/" +
                                      std::to_string(j) + "/sourceIds",
                                  key, "");
    }
  }
}

}  // namespace

void push_world_building_rewrite(std::vector<model::EntryRewrite>& rewrites, std::string pointer,
                                 std::string from, std::string to) {
  rewrites.push_back(
      model::EntryRewrite{kLabel, std::move(pointer), std::move(from), std::move(to), std::nullopt});
}

// Only archived card designs and moved self-citations add rewrites here; the lists that merely
// lose repeats change without one.
void tidy_world_building_after_merge(Value& world, std::vector<model::EntryRewrite>& rewrites) {
  if (json::Array* archived = array_at(world, "/worldBuilding/archivedEntityIds"))
    keep_first_of_equal(*archived);
  archive_duplicate_card_designs(world, rewrites);
  // Profiles are touched only at version 1, as card designs are; lexemes below carry no such
  // check.
  if (json::Array* profiles = array_at(world, "/worldBuilding/entryTable/profiles"))
    for (Value& p : *profiles)
      if (is_version_one(member(p, "version")))
        if (Value* ids = member(p, "entryIds"); ids && ids->is_array()) keep_first_of_equal(ids->as_array());
  if (json::Array* languages = array_at(world, "/worldBuilding/languages"))
    for (Value& l : *languages)
      if (Value* lexemes = member(l, "lexemes"); lexemes && lexemes->is_array())
        for (Value& x : lexemes->as_array())
          if (Value* ids = member(x, "entryIds"); ids && ids->is_array())
            keep_first_of_equal(ids->as_array());
  tidy_lore_sources(world, rewrites);
}

void remove_world_building_references(Value& world, const std::string& deleted,
                                      std::vector<model::EntryRewrite>& rewrites) {
  // A graph layout item names the entry by its "id" and goes as a whole, so its removal place is
  // the item; every other place is the reference itself. Places are removed in the shared
  // deletion order, so the graph layout's indices compare as numbers.
  struct Removal {
    std::string place;
    std::string reference;
  };
  // Filled during the walk and acted on afterwards, so the World does not change while it is being
  // visited.
  std::vector<Removal> removals;
  collect_world_building_references(world, [&](std::string_view pointer, std::string_view ref) {
    if (ref != deleted) return;
    std::string p(pointer);
    if (p.find("/accountsByEntry/") != std::string::npos) return;
    for (const char* kept : {"/worldBuilding/entryTable/cardDesigns/", "/worldBuilding/entryTable/profiles/",
                             "/worldBuilding/entryTable/views/"})
      if (p.rfind(kept, 0) == 0) return;
    constexpr std::string_view kGraphItem = "/worldBuilding/graphLayout/";
    // For "/worldBuilding/graphLayout/4/id" the place is "/worldBuilding/graphLayout/4", so the
    // whole item is removed and not just its id.
    std::string place = p.rfind(kGraphItem, 0) == 0 ? p.substr(0, p.rfind('/')) : p;
    removals.push_back(Removal{std::move(place), std::move(p)});
  });
  // Order matters because erasing an element shifts those after it: with entries at 2 and 5,
  // taking out 2 first would leave the second one at 4.
  std::stable_sort(removals.begin(), removals.end(), [](const Removal& a, const Removal& b) {
    return domain::compare_reference_paths_for_removal(a.place, b.place);
  });
  for (Removal& r : removals) {
    // Splits the place into its holder and last token: "/worldBuilding/archivedEntityIds/3" gives
    // the list and "3". The token is an index when the holder is an array and an escaped key when
    // it is an object.
    const std::size_t last = r.place.rfind('/');
    if (Value* holder = resolve_pointer(world, r.place.substr(0, last))) {
      const std::string token = r.place.substr(last + 1);
      const auto index = domain::json_pointer_index(token);
      if (holder->is_object())
        holder->as_object().erase(unescape_pointer_token(token));
      else if (holder->is_array() && index && *index < holder->as_array().size())
        holder->as_array().erase(holder->as_array().begin() + static_cast<std::ptrdiff_t>(*index));
    }
    // Reports the reference and not the place, so a removed graph layout item is recorded by the
    // path of its id.
    push_world_building_rewrite(rewrites, std::move(r.reference), deleted, "");
  }
}

// Moves everything under key s to key t, creating t's list if needed. No entry for s is a success
// with nothing changed or reported. Errors are returned after s has been taken out, so on failure
// the World is already altered.
Result<void> merge_lore_accounts(Value& world, const std::string& s, const std::string& t,
                                 std::vector<model::EntryRewrite>& rewrites) {
  Value* accounts = resolve_pointer(world, "/worldBuilding/accountsByEntry");
  if (!accounts || !accounts->is_object() || !accounts->as_object().find(s)) return {};
  // Copied and erased before t is looked up, because the erase may move the object's members and
  // leave a reference to t's list dangling.
  Value moved = *accounts->as_object().find(s);
  accounts->as_object().erase(s);
  Value& target = accounts->as_object().find(t)
                      ? *accounts->as_object().find(t)
                      : accounts->as_object().insert_or_assign(t, Value(json::Array{}));
  if (!moved.is_array() || !target.is_array()) return make_error("Invalid lore accounts");
  // Starts with the target's ids and grows with each moved account, so clashes among the moved
  // accounts are caught too. Accounts without a string id are appended unchanged.
  std::set<std::string> taken;
  for (Value& a : target.as_array())
    if (const Value* id = member(a, "id"); id && id->is_string()) taken.insert(id->as_string());
  for (Value& account : moved.as_array()) {
    if (Value* id = member(account, "id"); id && id->is_string()) {
      if (!taken.insert(id->as_string()).second) {
        // Derived from both keys and the old id, so repeating the same merge gives the same name.
        // Two moved accounts with one clashing id therefore derive the same name, and the second
        // ends in the error below.
        std::string renamed = "merged-" + content_hash_hex(s + ":" + t + ":" + id->as_string()).substr(0, 32);
        if (!taken.insert(renamed).second)
          return make_error(
              "The merged accounts have conflicting identities. Rename an account before merging.");
        *id = Value(renamed);
      }
    }
    target.as_array().push_back(std::move(account));
  }
  // One rewrite stands for the whole list; accounts renamed on the way get none of their own.
  push_world_building_rewrite(rewrites, "/worldBuilding/accountsByEntry/" + domain::json_pointer_token(s), s,
                              t);
  return {};
}

}  // namespace sorvel::persistence

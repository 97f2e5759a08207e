// The merge planner: folds a source entry into the surviving target entry on a copy of the
// World, repointing every place that named the source and offering a choice wherever the two
// entries or the World around them disagree. Unanswered choices take their default and stay
// listed as unresolved; the store applies only a plan with none left.
#include <algorithm>
#include <set>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/world/operations/json_pointers.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/entry_changes/entry_change_plan.hpp"
#include "src/persistence/world/references/entry_references.hpp"
#include "src/persistence/world/references/world_building_references.hpp"

namespace sorvel::persistence {

namespace {

using json::Value;

constexpr const char* kChooseValue = "Choose the value to keep.";

// A non-object and an absent key both come back as null, so callers can test one pointer instead
// of checking the shape first.
Value* member(Value& v, std::string_view key) { return v.is_object() ? v.as_object().find(key) : nullptr; }
const Value* member(const Value& v, std::string_view key) {
  return v.is_object() ? v.as_object().find(key) : nullptr;
}
bool text_is(const Value* v, std::string_view text) { return v && v->is_string() && v->as_string() == text; }
// Identities are blank by Unicode White_Space (U+0085 is white space, U+FEFF is not), unlike
// the Wiki scanner's text white space.

// The book-keeping of one planning run: the conflicts offered, the paths left unanswered and the
// request's answers that matched an offer.
struct MergeChoiceState {
  // Held by reference, so the request must outlive the planning run.
  const model::EntryMergeRequest& request;
  std::vector<MergeConflict> conflicts;
  // Paths that were offered but had no answer. Each also has an entry in conflicts, and its
  // default is already worked into the proposal.
  std::vector<std::string> unresolved;
  // Compared with the request's answers at the end of planning, so an answer that matched no offer
  // is refused rather than ignored.
  std::set<std::string> used;
};

// Records the choice whether or not it was answered, and returns the selected option's value. The
// answer is matched by option id, and an unknown id fails the whole plan. `fallback` is an index
// into `options` and must be in range, since it is used unchecked when the request has no answer
// for `path`.
Result<Value> offer_merge_choice(MergeChoiceState& state, const std::string& path, const std::string& reason,
                                 std::vector<MergeOption> options, std::size_t fallback) {
  if (state.conflicts.size() >= kEntryChangeReviewLimit)
    return make_error("The merge exceeds the 20,000-choice review limit.");
  std::size_t chosen = fallback;
  if (auto answer = state.request.choices.find(path); answer != state.request.choices.end()) {
    state.used.insert(path);
    auto found = std::find_if(options.begin(), options.end(),
                              [&](const MergeOption& o) { return o.id == answer->second; });
    if (found == options.end()) return make_error("Invalid merge choice at " + path);
    chosen = static_cast<std::size_t>(found - options.begin());
  } else {
    state.unresolved.push_back(path);
  }
  // Copied out before the options are moved into the conflict record; the other way round, this
  // would read from an emptied vector.
  Value value = options[chosen].value;
  state.conflicts.push_back({path, reason, std::move(options)});
  return value;
}

// Offers a choice only when both sides exist and differ; a value held by one side is taken
// silently. The inner optional is empty only when both sides are missing, so a caller that knows
// one side exists may dereference the result twice. The default is index 1, the target.
Result<std::optional<Value>> choose_merge_value(MergeChoiceState& state, const std::string& path,
                                                const Value* source, const Value* target) {
  if (!source && !target) return std::optional<Value>();
  if (!source) return std::optional<Value>(*target);
  if (!target) return std::optional<Value>(*source);
  if (*source == *target) return std::optional<Value>(*target);
  auto chosen = offer_merge_choice(state, path, kChooseValue, {{"source", *source}, {"target", *target}}, 1);
  if (!chosen) return std::move(chosen).take_error();
  return std::optional<Value>(std::move(*chosen));
}

// Checks before adding, so the list can reach the limit but not pass it through this function.
Result<void> push_merge_rewrite(std::vector<EntryRewrite>& rewrites, EntryRewrite rewrite) {
  if (rewrites.size() >= kEntryChangeReviewLimit)
    return make_error("The merge exceeds the 20,000-reference review limit; no partial plan can be applied.");
  rewrites.push_back(std::move(rewrite));
  return {};
}

struct Planner {
  const model::EntryMergeRequest& request;
  MergeChoiceState state{request, {}, {}, {}};
  std::vector<EntryRewrite> rewrites;

  Result<void> push(EntryRewrite rewrite) { return push_merge_rewrite(rewrites, std::move(rewrite)); }
  // Shorthand for a whole-value rewrite from source to target. It carries no span, which is how
  // the blocker check later tells it from a rewrite inside Wiki text.
  Result<void> push(std::string path) {
    return push(
        EntryRewrite{std::nullopt, std::move(path), request.source_id, request.target_id, std::nullopt});
  }
};

// The entry's index in `entities` and the keys of its fields whose pointers the reference walk
// reports.
std::pair<std::size_t, std::set<std::string>> entity_reference_field_keys(
    const json::Array& entities, const std::set<std::string>& pointers, const Value& entry) {
  std::set<std::string> keys;
  const Value* id = member(entry, "id");
  // Stays at entities.size() when no id matches. A pointer built from that index names no element,
  // so the key set is then expected to be empty.
  std::size_t index = 0;
  for (; index < entities.size(); ++index)
    if (const Value* other = member(entities[index], "id"); other && id && *other == *id) break;
  const Value* fields = member(entry, "fields");
  if (!fields || !fields->is_object()) return {index, keys};
  // The key is escaped before the lookup because the collected pointers are in JSON Pointer form:
  // a field "a/b" of entry 3 is sought as "/entities/3/fields/a~1b".
  for (const auto& [key, value] : fields->as_object())
    if (pointers.count("/entities/" + std::to_string(index) + "/fields/" + domain::json_pointer_token(key)))
      keys.insert(key);
  return {index, keys};
}

// Bundles a field's value, its first-visible position and whether it is an entry reference into
// one object, so that they are compared and chosen together. Two fields with the same text still
// conflict if only one of them is a reference. Empty when the entry has neither a value nor a
// position for the key.
std::optional<Value> entry_field_view(const std::string& key, const Value& entry,
                                      const std::set<std::string>& refs) {
  const Value* fields = member(entry, "fields");
  const Value* facts = member(entry, "factPositions");
  const Value* value = fields && fields->is_object() ? fields->as_object().find(key) : nullptr;
  const Value* visible = facts && facts->is_object() ? facts->as_object().find(key) : nullptr;
  if (!value && !visible) return std::nullopt;
  json::Object view;
  view.insert_or_assign("entryReference", Value(refs.count(key) > 0));
  if (visible) view.insert_or_assign("firstVisibleIn", *visible);
  if (value) view.insert_or_assign("value", *value);
  return Value(std::move(view));
}

void add_unique(json::Array& list, const Value& v) {
  if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// Builds the surviving entry from both sides and returns it with the keys of the fields whose
// chosen version is an entry reference. The caller needs that set because a chosen value may still
// name the source.
Result<std::pair<Value, std::set<std::string>>> merge_field_choices(
    MergeChoiceState& state, const Value& source, const Value& target,
    const std::set<std::string>& source_refs, const std::set<std::string>& target_refs) {
  if (!source.is_object()) return make_error("Source entry is not an object");
  if (!target.is_object()) return make_error("Target entry is not an object");
  // Properties that skip the plain source-or-target choice: the id is fixed, the timestamp has a
  // preferred side, the lists are united, and fields and positions are paired key by key.
  static const std::set<std::string> special{"id", "tags", "fields", "aliases", "updatedAt", "factPositions"};
  // A sorted set visits a name shared by both entries once and keeps the order of offered choices
  // independent of property order in either entry.
  std::set<std::string> names;
  for (const auto& [k, v] : source.as_object()) names.insert(k);
  for (const auto& [k, v] : target.as_object()) names.insert(k);
  json::Object merged;
  for (const std::string& name : names) {
    if (special.count(name)) continue;
    auto chosen = choose_merge_value(state, "/entry/" + domain::json_pointer_token(name),
                                     member(source, name), member(target, name));
    if (!chosen) return std::move(chosen).take_error();
    if (*chosen) merged.insert_or_assign(name, std::move(**chosen));
  }
  merged.insert_or_assign("id", Value(state.request.target_id));
  // The target's timestamp wins without a choice; the source's is used only if the target has
  // none.
  if (const Value* at = member(target, "updatedAt"))
    merged.insert_or_assign("updatedAt", *at);
  else if (const Value* as = member(source, "updatedAt"))
    merged.insert_or_assign("updatedAt", *as);
  // Target items come first, then source items not yet present: target tags [a, b] and source tags
  // [b, c] give [a, b, c].
  for (const char* name : {"aliases", "tags"}) {
    json::Array list;
    for (const Value* side : {member(target, name), member(source, name)})
      if (side && side->is_array())
        for (const Value& v : side->as_array()) add_unique(list, v);
    // Both names join the aliases and the name that was kept is then removed, so the losing name
    // remains as an alias. With target "Ann", source "Anna" and the default choice, "Anna" ends up
    // in the list and "Ann" does not. This relies on the name having been settled in the loop
    // above.
    if (std::string_view(name) == "aliases") {
      for (const Value* n : {member(source, "name"), member(target, "name")})
        if (n) add_unique(list, *n);
      if (const Value* kept = merged.find("name"))
        list.erase(std::remove(list.begin(), list.end(), *kept), list.end());
    }
    // An empty list is still written if either entry had the property, so the merge does not drop
    // it.
    if (!list.empty() || member(source, name) || member(target, name))
      merged.insert_or_assign(name, Value(std::move(list)));
  }
  // Keys come from both holders, so a position recorded for a field without a value is carried
  // over too.
  std::set<std::string> keys;
  for (const Value* side : {&source, &target})
    for (const char* holder : {"fields", "factPositions"})
      if (const Value* h = member(*side, holder); h && h->is_object())
        for (const auto& [k, v] : h->as_object()) keys.insert(k);
  json::Object fields, facts;
  std::set<std::string> refs;
  for (const std::string& key : keys) {
    auto s = entry_field_view(key, source, source_refs);
    auto t = entry_field_view(key, target, target_refs);
    auto chosen = choose_merge_value(state, "/entry/fields/" + domain::json_pointer_token(key),
                                     s ? &*s : nullptr, t ? &*t : nullptr);
    if (!chosen) return std::move(chosen).take_error();
    const Value& view = **chosen;
    // The flag follows the chosen side, so picking the source's plain text over the target's
    // reference leaves the key out of the set.
    if (const Value* r = member(view, "entryReference"); r && r->is_bool() && r->as_bool()) refs.insert(key);
    if (const Value* v = member(view, "value")) fields.insert_or_assign(key, *v);
    if (const Value* f = member(view, "firstVisibleIn")) facts.insert_or_assign(key, *f);
  }
  if (!fields.empty() || member(source, "fields") || member(target, "fields"))
    merged.insert_or_assign("fields", Value(std::move(fields)));
  if (!facts.empty() || member(source, "factPositions") || member(target, "factPositions"))
    merged.insert_or_assign("factPositions", Value(std::move(facts)));
  return std::pair{Value(std::move(merged)), std::move(refs)};
}

json::Array* array_at(Value& root, std::string_view pointer) {
  Value* v = resolve_pointer(root, pointer);
  return v && v->is_array() ? &v->as_array() : nullptr;
}

// Both arguments are pieces of a pointer: `index` is the entry's position as text, and `key` is
// still escaped, so it is unescaped before being compared with template field ids.
const Value* find_template_field(const Value& world, const std::string& index, const std::string& key) {
  const Value* entity = resolve_pointer(world, "/entities/" + index);
  const Value* templates = member(world, "propertyTemplates");
  if (!entity || !templates || !templates->is_array()) return nullptr;
  const Value* kind = member(*entity, "kind");
  for (const Value& t : templates->as_array()) {
    const Value* tk = member(t, "kind");
    // Kinds must be equal, and a template without a kind matches only an entry without one. The
    // first matching template decides: if it lacks the field, later templates are not tried.
    if (!(tk ? kind && *tk == *kind : !kind)) continue;
    const Value* fields = member(t, "fields");
    if (!fields || !fields->is_array()) return nullptr;
    const std::string wanted = unescape_pointer_token(key);
    for (const Value& f : fields->as_array())
      if (text_is(member(f, "id"), wanted)) return &f;
    return nullptr;
  }
  return nullptr;
}

}  // namespace

// Works in a fixed order: merge the entry, settle the places that need a choice, repoint the
// remaining references, then look for parent cycles, rewrite Wiki tokens and check the result. Bad
// input, an invalid answer or an exceeded limit returns an error; a proposal that is well formed
// as a plan but cannot yet be applied returns with blockers.
Result<EntryChangePlan> plan_entry_merge(const Value& world, const model::EntryMergeRequest& request) {
  if (auto typed = model::deserialize_world_value_ref(world); !typed)
    return make_error("Cannot merge an invalid World: " + typed.error());
  if (auto refusal = world_identity_refusal(world)) return make_error(*refusal);
  const std::string& S = request.source_id;
  const std::string& T = request.target_id;
  if (model::utf::is_blank(S) || model::utf::is_blank(T) || S == T)
    return make_error("Choose two different entries.");
  const Value* entities_value = member(world, "entities");
  if (!entities_value || !entities_value->is_array()) return make_error("The source entry is missing.");
  const json::Array& entities = entities_value->as_array();
  const auto find_entry = [&](const std::string& id) -> const Value* {
    for (const Value& e : entities)
      if (text_is(member(e, "id"), id)) return &e;
    return nullptr;
  };
  const Value* source = find_entry(S);
  if (!source) return make_error("The source entry is missing.");
  const Value* target = find_entry(T);
  if (!target) return make_error("The surviving entry is missing.");

  // Only entries' reference fields are looked up in it.
  std::set<std::string> declared;
  // These pointers use entry positions in the input World, so they are matched against the
  // original `entities` and not against the rebuilt list.
  collect_entry_references(world, 0, [&](std::string_view pointer, std::string_view) {
    if (pointer.rfind("/entities/", 0) == 0 && pointer.find("/fields/") != std::string_view::npos)
      declared.insert(std::string(pointer));
  });
  const auto source_refs = entity_reference_field_keys(entities, declared, *source).second;
  const auto target_refs = entity_reference_field_keys(entities, declared, *target).second;
  Planner planner{request, {request, {}, {}, {}}, {}};
  auto merged = merge_field_choices(planner.state, *source, *target, source_refs, target_refs);
  if (!merged) return std::move(merged).take_error();

  Value proposed = world;
  json::Array rebuilt;
  // The survivor's position after the source is dropped. With entries [A, source, target] the
  // target moves from 2 to 1, and later paths must use 1.
  std::size_t t = 0;
  for (const Value& e : entities) {
    // Compared by address, which works because both pointers came from a search of this same
    // array.
    if (&e == source) continue;
    if (&e == target) {
      t = rebuilt.size();
      rebuilt.push_back(merged->first);
    } else {
      rebuilt.push_back(e);
    }
  }
  proposed.as_object().insert_or_assign("entities", Value(std::move(rebuilt)));
  const std::string survivor = "/entities/" + std::to_string(t);

  // Handles fields that referred to the source, such as a target field naming it, which now
  // becomes a reference to the survivor itself. Whether a field is a reference was decided against
  // the input World. Values changed here no longer hold the source id, so the general pass below
  // does not record them again.
  for (const std::string& key : merged->second) {
    const std::string p = survivor + "/fields/" + domain::json_pointer_token(key);
    if (Value* v = resolve_pointer(proposed, p); v && text_is(v, S)) {
      *v = Value(T);
      if (auto r = planner.push(p); !r) return std::move(r).take_error();
    }
  }

  if (Value* layout = member(proposed, "layout");
      layout && layout->is_object() && layout->as_object().find(S)) {
    // Copied before the erase, and the target's position is looked up only after it, so no pointer
    // into the object is held across the change.
    Value removed = *layout->as_object().find(S);
    layout->as_object().erase(S);
    // When the target has no position the source's moves over without a choice.
    auto chosen = choose_merge_value(planner.state, "/layout", &removed, layout->as_object().find(T));
    if (!chosen) return std::move(chosen).take_error();
    layout->as_object().insert_or_assign(T, std::move(**chosen));
    if (auto r = planner.push("/layout/" + domain::json_pointer_token(T)); !r)
      return std::move(r).take_error();
  }

  if (json::Array* pages = array_at(proposed, "/wikiPages")) {
    std::optional<std::size_t> sp, tp;
    for (std::size_t i = 0; i < pages->size(); ++i) {
      if (!sp && text_is(member((*pages)[i], "entryId"), S)) sp = i;
      if (!tp && text_is(member((*pages)[i], "entryId"), T)) tp = i;
    }
    // A choice is needed only when both entries have a page. The chosen page goes into the
    // target's slot.
    if (sp && tp) {
      auto chosen = offer_merge_choice(planner.state, "/wikiPages", "Choose the survivor's Wiki layout.",
                                       {{"source", (*pages)[*sp]}, {"target", (*pages)[*tp]}}, 1);
      if (!chosen) return std::move(chosen).take_error();
      (*pages)[*tp] = std::move(*chosen);
      // Erased last: with the source page at 1 and the target page at 4, erasing first would shift
      // the target to 3 and the assignment would hit the wrong page.
      pages->erase(pages->begin() + static_cast<std::ptrdiff_t>(*sp));
    }
  }

  if (json::Array* boards = array_at(proposed, "/boards")) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < boards->size(); ++i) {
      const Value* e = member((*boards)[i], "entityId");
      if (text_is(e, S) || text_is(e, T)) candidates.push_back(i);
    }
    // Counts shelves of either entry, so two shelves of the target alone also lead to a choice.
    // The option ids here are board ids, not "source" and "target".
    if (candidates.size() >= 2) {
      std::vector<MergeOption> options;
      for (std::size_t i : candidates) {
        const Value* id = member((*boards)[i], "id");
        options.push_back({id && id->is_string() ? id->as_string() : std::string(), (*boards)[i]});
      }
      // The default is the last candidate in board order, so index 2 of three.
      auto chosen = offer_merge_choice(planner.state, "/boards",
                                       "Choose the entry's Canvas shelf. Other shelves remain ordinary "
                                       "Canvas boards with all their contents.",
                                       options, options.size() - 1);
      if (!chosen) return std::move(chosen).take_error();
      const Value* kept = member(*chosen, "id");
      // Shelves that were not chosen lose only their link to the entry and stay in the list.
      for (std::size_t i : candidates) {
        const Value* id = member((*boards)[i], "id");
        if (!(id && kept && *id == *kept)) (*boards)[i].as_object().erase("entityId");
      }
    }
  }

  if (json::Array* relations = array_at(proposed, "/relations")) {
    json::Array kept;
    // The index in the choice path is the position before any removal, so dropping one relation
    // does not shift the paths of those after it.
    for (std::size_t i = 0; i < relations->size(); ++i) {
      Value& r = (*relations)[i];
      const Value* from = member(r, "from");
      const Value* to = member(r, "to");
      if (from && to && from->is_string() && to->is_string() &&
          ((from->as_string() == S && to->as_string() == T) ||
           (from->as_string() == T && to->as_string() == S))) {
        // A copy with both ends on the survivor, shown as the "keep" option. The result is only
        // tested for null: a kept relation is pushed with its original ends, so the source id is
        // still in it after this loop.
        Value self = r;
        self.as_object().insert_or_assign("from", Value(T));
        self.as_object().insert_or_assign("to", Value(T));
        auto chosen =
            offer_merge_choice(planner.state, "/relations/" + std::to_string(i),
                               "This relationship becomes a self-link. Keep or remove it explicitly.",
                               {{"keep", std::move(self)}, {"remove", Value()}}, 0);
        if (!chosen) return std::move(chosen).take_error();
        if (chosen->is_null()) continue;
      }
      kept.push_back(std::move(r));
    }
    *relations = std::move(kept);
  }

  if (const Value* composition = resolve_pointer(proposed, "/bible/composition")) {
    bool names_source = false;
    if (const Value* sources = member(*composition, "sources"); sources && sources->is_array())
      for (const Value& s : sources->as_array())
        if (const Value* src = member(s, "source");
            src && text_is(member(*src, "kind"), "entry") && text_is(member(*src, "id"), S))
          names_source = true;
    // A single option makes this an acknowledgement: the path stays unresolved until the request
    // answers "preserve-bible". Nothing is written back, and the general pass below skips the
    // composition, so the record keeps naming the source.
    if (names_source) {
      auto chosen =
          offer_merge_choice(planner.state, "/bible/composition",
                             "Retain the captured Bible source record. Its generated sections and "
                             "pictures remain as built; review new source choices when rebuilding the "
                             "Bible.",
                             {{"preserve-bible", *composition}}, 0);
      if (!chosen) return std::move(chosen).take_error();
    }
  }

  if (auto r = merge_lore_accounts(proposed, S, T, planner.rewrites); !r) return std::move(r).take_error();
  // The call above appends to the list directly and not through push, so the limit is checked
  // afterwards. Exactly the limit is still accepted, as in push.
  if (planner.rewrites.size() > kEntryChangeReviewLimit)
    return make_error("The merge exceeds the 20,000-reference review limit; no partial plan can be applied.");

  if (json::Array* graph = array_at(proposed, "/worldBuilding/graphLayout")) {
    auto sp = std::find_if(graph->begin(), graph->end(),
                           [&](const Value& v) { return text_is(member(v, "id"), S); });
    if (sp != graph->end()) {
      // Copied before the erase, which invalidates iterators; the target is searched for only
      // afterwards for the same reason.
      Value removed = *sp;
      graph->erase(sp);
      auto tp = std::find_if(graph->begin(), graph->end(),
                             [&](const Value& v) { return text_is(member(v, "id"), T); });
      // The compared items include their ids, which differ, so two positions lead to a choice even
      // when the coordinates are equal.
      auto chosen = choose_merge_value(planner.state, "/worldBuilding/graphLayout", &removed,
                                       tp == graph->end() ? nullptr : &*tp);
      if (!chosen) return std::move(chosen).take_error();
      Value position = std::move(**chosen);
      // A position taken from the source still carries its id and must be relabelled, or the graph
      // would name an entry that is gone.
      if (position.is_object()) position.as_object().insert_or_assign("id", Value(T));
      if (tp == graph->end())
        graph->push_back(std::move(position));
      else
        *tp = std::move(position);
      if (auto r = planner.push(
              EntryRewrite{"World graph position", "/worldBuilding/graphLayout", S, T, std::nullopt});
          !r)
        return std::move(r).take_error();
    }
  }

  const std::string accounts = "/worldBuilding/accountsByEntry/";
  std::vector<std::string> remaining;
  // Gathers the paths first and edits afterwards, so the World does not change under the walk.
  // Layout pointers and those ending at an accounts key are left out because there the id is the
  // key and not the value, and both were handled above. Deeper pointers inside an account are
  // kept.
  collect_entry_references(proposed, 0, [&](std::string_view pointer, std::string_view id) {
    if (id != S || pointer.rfind("/layout/", 0) == 0 || pointer.rfind("/bible/composition/", 0) == 0) return;
    if (pointer.rfind(accounts, 0) == 0 && pointer.find('/', accounts.size()) == std::string::npos) return;
    remaining.emplace_back(pointer);
  });
  for (const std::string& pointer : remaining) {
    Value* v = resolve_pointer(proposed, pointer);
    // The walk and the pointer lookup must agree on what is there. A mismatch stops the plan,
    // since overwriting would replace a value that is not the source id.
    if (!v) return make_error("A declared reference disappeared during planning.");
    if (!text_is(v, S)) return make_error("A declared reference changed during planning.");
    *v = Value(T);
    if (auto r = planner.push(pointer); !r) return std::move(r).take_error();
  }

  // Also appends rewrites directly, hence the second limit check.
  tidy_world_building_after_merge(proposed, planner.rewrites);
  if (planner.rewrites.size() > kEntryChangeReviewLimit)
    return make_error("The merge exceeds the 20,000-reference review limit; no partial plan can be applied.");

  {
    // Built after references were repointed, so a child of the source already counts as a child of
    // the survivor.
    std::map<std::string, std::string> parents;
    for (const Value& e : proposed["entities"].as_array()) {
      const Value* id = member(e, "id");
      const Value* parent = member(e, "parentId");
      if (id && id->is_string() && parent && parent->is_string())
        parents[id->as_string()] = parent->as_string();
    }
    // Climbs from the survivor through its parents. If its parent is C and C's parent was the
    // source, the chain now reads survivor, C, survivor, and that is a cycle. A loop further up
    // that does not pass through the survivor ends the climb through `visited` without being
    // reported.
    std::set<std::string> visited{T};
    std::string at = T;
    bool cycle = false;
    while (true) {
      auto found = parents.find(at);
      if (found == parents.end() || found->second.empty()) break;
      if (found->second == T) {
        cycle = true;
        break;
      }
      if (!visited.insert(found->second).second) break;
      at = found->second;
    }
    if (cycle) {
      const std::string p = survivor + "/parentId";
      // The only option is to detach, so this also waits for an explicit answer. An empty parent
      // id counts as no parent in the walk above.
      auto chosen = offer_merge_choice(
          planner.state, p,
          "The merge would leave a parent cycle. Detach the survivor's parent before merging.",
          {{"detach", Value("")}}, 0);
      if (!chosen) return std::move(chosen).take_error();
      proposed.as_object().find("entities")->as_array()[t].as_object().insert_or_assign("parentId", *chosen);
      // The parent was cleared, so a recorded rewrite to the survivor at this path would no longer
      // be true.
      std::erase_if(planner.rewrites, [&](const EntryRewrite& r) { return r.path == p; });
    }
  }

  // Collected again from the proposal because dropping the source shifted entry positions, and the
  // earlier set describes the input World.
  std::vector<std::string> declared_now;
  collect_entry_references(
      proposed, 0, [&](std::string_view pointer, std::string_view) { declared_now.emplace_back(pointer); });
  std::sort(declared_now.begin(), declared_now.end());
  for (const WikiTextField& field : wiki_text_fields(proposed, declared_now)) {
    Value* v = resolve_pointer(proposed, field.pointer);
    if (!v || !v->is_string()) continue;
    auto found = find_wiki_references(v->as_string(), field.inline_mode);
    if (!found) return make_error(field.pointer + ": " + found.error());
    std::vector<WikiReference> kept;
    for (WikiReference& r : *found)
      if (r.entry_id == S) kept.push_back(std::move(r));
    if (kept.empty()) continue;
    // Checked only once a token naming the source is found, so such an id does not block a merge
    // that has no tokens to rewrite.
    if (T.find('|') != std::string::npos || T.find(']') != std::string::npos)
      return make_error(
          "The survivor's ID cannot be represented in a Wiki token. Repair its identity before merging.");
    std::string text = v->as_string();
    // Replaces from the last token to the first so that earlier offsets stay valid. With ids at 10
    // to 13 and 40 to 43 and a five-character survivor id, going forwards would move the second to
    // 42. This depends on the references being in text order.
    for (auto r = kept.rbegin(); r != kept.rend(); ++r) text.replace(r->id_start, r->id_end - r->id_start, T);
    *v = Value(std::move(text));
    // The recorded spans are offsets into the text as it was before these replacements.
    for (WikiReference& r : kept)
      if (auto pushed = planner.push(EntryRewrite{std::nullopt, field.pointer, S, T, std::move(r)}); !pushed)
        return std::move(pushed).take_error();
  }

  // Must follow the last offer, the parent cycle, or a valid answer to it would look stale.
  for (const auto& [path, answer] : request.choices)
    if (!planner.state.used.count(path))
      return make_error("A merge choice is stale or does not belong to these entries. Review again.");

  EntryChangePlan plan;
  const Value* kind = member(proposed["entities"][t], "kind");
  const std::string survivor_kind = kind && kind->is_string() ? kind->as_string() : std::string();
  // Checks each repointed reference against the kind its field demands, because the survivor may
  // be of another kind than the source.
  for (const EntryRewrite& r : planner.rewrites) {
    if (r.span) continue;
    const Value* definition = nullptr;
    const std::string templates = "/propertyTemplates/";
    // 13 is the length of "/defaultValue". Cutting it from
    // "/propertyTemplates/2/fields/1/defaultValue" leaves the pointer to the field definition
    // itself.
    if (r.path.rfind(templates, 0) == 0 && r.path.size() > 13 &&
        r.path.compare(r.path.size() - 13, 13, "/defaultValue") == 0) {
      definition = resolve_pointer(
          proposed, templates + r.path.substr(templates.size(), r.path.size() - 13 - templates.size()));
    } else if (r.path.rfind("/entities/", 0) == 0) {
      // 10 is the length of "/entities/" and 8 that of "/fields/", so "/entities/4/fields/ally"
      // splits into "4" and "ally".
      const std::size_t split = r.path.find("/fields/", 10);
      if (split != std::string::npos)
        definition = find_template_field(proposed, r.path.substr(10, split - 10), r.path.substr(split + 8));
    }
    if (!definition || !text_is(member(*definition, "type"), "entity")) continue;
    const Value* required = member(*definition, "entityKind");
    // An empty or missing required kind accepts any survivor.
    if (required && required->is_string() && !required->as_string().empty() &&
        required->as_string() != survivor_kind)
      plan.blockers.push_back(r.path + " requires an entry of kind " + required->as_string() +
                              "; the survivor is " + survivor_kind +
                              ". Choose a compatible survivor kind or resolve that reference first.");
  }
  // The same checks on the input return an error; here they become blockers, so the caller still
  // receives the choices that may resolve them.
  if (auto typed = model::deserialize_world_value_ref(proposed); !typed)
    plan.blockers.push_back("The proposed merge needs additional resolution: " + typed.error());
  if (auto refusal = world_identity_refusal(proposed)) plan.blockers.push_back(*refusal);

  plan.source_entry = *source;
  plan.target_entry = *target;
  plan.conflicts = std::move(planner.state.conflicts);
  plan.unresolved = std::move(planner.state.unresolved);
  plan.rewrites = std::move(planner.rewrites);
  // Moved only after the checks have finished reading it; `kind` and the field definitions point
  // into it.
  plan.proposed = std::move(proposed);
  return plan;
}

}  // namespace sorvel::persistence

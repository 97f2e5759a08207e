// The deletion planner: removes an entry on a copy of the World, cuts the links that depend on
// it, marks the board cards that show it orphaned, turns Wiki references to it into plain text
// and removes or keeps its world-building references. Texts it cannot rewrite safely block the
// deletion; the plan still comes back so the author sees why.
#include <algorithm>
#include <charconv>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/world/operations/json_pointers.hpp"
#include "src/persistence/world/entry_changes/entry_change_plan.hpp"
#include "src/persistence/world/references/entry_references.hpp"
#include "src/persistence/world/references/world_building_references.hpp"

namespace sorvel::persistence {

namespace {

using json::Value;

// Null both for a missing key and for a value that is no object; text_is and array_member take
// that null as "no match", so malformed parts are skipped.
Value* member(Value& v, std::string_view key) { return v.is_object() ? v.as_object().find(key) : nullptr; }
const Value* member(const Value& v, std::string_view key) {
  return v.is_object() ? v.as_object().find(key) : nullptr;
}
bool text_is(const Value* v, std::string_view text) { return v && v->is_string() && v->as_string() == text; }
json::Array* array_member(Value& v, std::string_view key) {
  Value* m = member(v, key);
  return m && m->is_array() ? &m->as_array() : nullptr;
}

// Puts a backslash before each ASCII punctuation character, so "A*b [c]" becomes "A\*b \[c\]" and
// a label put into a text cannot start markup of its own. Letters, digits, spaces and the bytes of
// non-ASCII UTF-8 pass unchanged.
std::string escape_label(const std::string& label) {
  std::string out;
  for (char c : label) {
    if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0x7E))
      out += '\\';
    out += c;
  }
  return out;
}

// Reads token n as an index into the named array; null when the token is missing, is no index or
// lies past the end.
const Value* at_index(const Value& holder, std::string_view array, const std::vector<std::string>& tokens,
                      std::size_t n) {
  const Value* list = member(holder, array);
  if (!list || !list->is_array() || tokens.size() <= n) return nullptr;
  auto i = domain::json_pointer_index(tokens[n]);
  return i && *i < list->as_array().size() ? &list->as_array()[*i] : nullptr;
}

const Value* entity_by_id(const Value& world, const Value* id) {
  const Value* entities = member(world, "entities");
  if (!id || !entities || !entities->is_array()) return nullptr;
  for (const Value& e : entities->as_array())
    if (const Value* own = member(e, "id"); own && *own == *id) return &e;
  return nullptr;
}

}  // namespace

// What the review names a changed place by, in the author's words.
std::string rewrite_owner_label(const std::string& path, const Value& proposed, const Value& current) {
  std::string stripped = path;
  while (!stripped.empty() && stripped.front() == '/') stripped.erase(0, 1);
  // These tokens stay escaped, unlike those of pointer_tokens, so a branch that compares one with
  // a key or id must unescape it first. The loop adds at least one token even for an empty path,
  // which keeps tokens[0] valid.
  std::vector<std::string> tokens;
  for (std::size_t i = 0;;) {
    const std::size_t next = stripped.find('/', i);
    tokens.push_back(stripped.substr(i, next == std::string::npos ? next : next - i));
    if (next == std::string::npos) break;
    i = next + 1;
  }
  const std::string& first = tokens[0];
  // Joins the names of a holder and of an element inside it: "/maps/0/pins/2/entity" gives the
  // name of map 0, a dash and the name of pin 2. Without `inner`, the third token names the array
  // to look in. A part that is not found leaves its side of the dash empty.
  const auto pair = [&](const char* list, const char* inner) {
    const Value* holder = at_index(proposed, list, tokens, 1);
    const Value* element =
        holder && tokens.size() >= 4 ? at_index(*holder, inner ? inner : tokens[2], tokens, 3) : nullptr;
    return entry_display_name(holder) + " \u2014 " + entry_display_name(element);
  };
  if (first == "maps") return pair("maps", nullptr);
  if (first == "boards") return pair("boards", "nodes");
  if (first == "propertyTemplates") return pair("propertyTemplates", "fields");
  if (first == "events") return entry_display_name(at_index(proposed, "events", tokens, 1));
  if (first == "entities") {
    const Value* entity = at_index(proposed, "entities", tokens, 1);
    std::string label = entry_display_name(entity);
    if (tokens.size() < 3) return label;
    // Outside `fields` the raw member name is shown, as in the entity's name followed by
    // "parentId".
    if (tokens[2] != "fields") return label + " \u2014 " + tokens[2];
    const std::string key = tokens.size() > 3 ? unescape_pointer_token(tokens[3]) : std::string();
    std::string field;
    const Value* kind = entity ? member(*entity, "kind") : nullptr;
    if (const Value* templates = member(proposed, "propertyTemplates"); templates && templates->is_array())
      for (const Value& t : templates->as_array()) {
        const Value* tk = member(t, "kind");
        // A template counts when its kind equals the entity's, or when neither has a kind. The
        // first definition with this id that yields a name wins; without one the raw token is
        // shown.
        if (!(tk ? kind && *tk == *kind : !kind)) continue;
        if (const Value* defs = member(t, "fields"); defs && defs->is_array())
          for (const Value& d : defs->as_array())
            if (field.empty() && text_is(member(d, "id"), key)) field = entry_display_name(&d);
      }
    return label + " \u2014 " + (field.empty() ? (tokens.size() > 3 ? tokens[3] : std::string()) : field);
  }
  if (first == "relations") {
    // Read from the current World, because a deletion drops the relation from the proposed one and
    // its path holds the index from before. The names at both ends come from there too, as one of
    // them may be the deleted entry.
    const Value* relation = at_index(current, "relations", tokens, 1);
    if (!relation) return " \u2014  \u2014 ";
    const Value* label = member(*relation, "label");
    const Value* kind = member(*relation, "kind");
    const std::string middle = label && label->is_string() ? label->as_string()
                               : kind && kind->is_string() ? kind->as_string()
                                                           : std::string();
    return entry_display_name(entity_by_id(current, member(*relation, "from"))) + " \u2014 " + middle +
           " \u2014 " + entry_display_name(entity_by_id(current, member(*relation, "to")));
  }
  if (first == "layout") {
    // "/layout" alone names no entry: the whole path is its own label.
    if (tokens.size() < 2) return path;
    // Layout members are keyed by entity id, so the token is unescaped before the lookup in the
    // current World, which still has the deleted entry.
    const Value id(unescape_pointer_token(tokens[1]));
    const Value* entity = entity_by_id(current, &id);
    return entity ? entry_display_name(entity) : path;
  }
  // Any other place is named by the World's own name and its raw path, so "/a/b/0" ends in "a / b
  // / 0".
  std::string joined;
  for (std::size_t i = 0; i < tokens.size(); ++i) joined += (i ? " / " : "") + tokens[i];
  return entry_display_name(&current) + " \u2014 " + joined;
}

// Checks the World and the id first, then makes every change on `proposed`, so the caller's World
// stays as it was. An error means there is no plan at all, while a text that cannot be rewritten
// becomes a blocker in a plan that is still returned.
Result<EntryChangePlan> plan_entry_delete(const Value& world, const std::string& id) {
  if (auto typed = model::deserialize_world_value_ref(world); !typed)
    return make_error("Cannot delete from an invalid World: " + typed.error());
  if (auto refusal = world_identity_refusal(world)) return make_error(*refusal);
  // Blank by Unicode White_Space, as the merge judges its identities.
  if (model::utf::is_blank(id)) return make_error("Choose an entry before deleting.");
  EntryChangePlan plan;
  Value proposed = world;
  json::Array* entities = array_member(proposed, "entities");
  auto found = entities ? std::find_if(entities->begin(), entities->end(),
                                       [&](const Value& e) { return text_is(member(e, "id"), id); })
                        : json::Array::iterator();
  if (!entities || found == entities->end())
    return make_error("The entry is unavailable. Refresh the deletion review.");
  // Copied before the erase, because the name shown by links without a label is read from it
  // later.
  plan.source_entry = *found;
  // Entity indices in the rewrites count after this erase: with entry 2 deleted, the former entry
  // 3 is reported as "/entities/2". This fits rewrite_owner_label, which reads entities from the
  // proposed World.
  entities->erase(found);
  auto& rewrites = plan.rewrites;
  // An empty `to` means the reference is cut rather than replaced. The labels are filled in at the
  // end.
  const auto push = [&](std::string path, std::string to = std::string()) {
    rewrites.push_back(EntryRewrite{std::nullopt, std::move(path), id, std::move(to), std::nullopt});
  };

  // Children of the entry stay in the World and only lose their parent; they are not moved up to
  // the entry's own parent.
  for (std::size_t i = 0; i < entities->size(); ++i)
    if (text_is(member((*entities)[i], "parentId"), id)) {
      (*entities)[i].as_object().erase("parentId");
      push("/entities/" + std::to_string(i) + "/parentId");
    }
  if (json::Array* relations = array_member(proposed, "relations")) {
    json::Array kept;
    // The index counts in the list as it was, not in `kept`: removing relations 1 and 3 reports
    // "/relations/1" and "/relations/3". rewrite_owner_label relies on this when it looks them up
    // in the current World.
    for (std::size_t i = 0; i < relations->size(); ++i) {
      if (text_is(member((*relations)[i], "from"), id) || text_is(member((*relations)[i], "to"), id))
        push("/relations/" + std::to_string(i));
      else
        kept.push_back(std::move((*relations)[i]));
    }
    *relations = std::move(kept);
  }
  if (json::Array* events = array_member(proposed, "events"))
    for (std::size_t i = 0; i < events->size(); ++i) {
      json::Array* ids = array_member((*events)[i], "entities");
      if (!ids) continue;
      // An event that lists the entry more than once still gives a single rewrite, and one that
      // does not list it gives none.
      const auto before = ids->size();
      std::erase_if(*ids, [&](const Value& v) { return text_is(&v, id); });
      if (ids->size() == before) continue;
      push("/events/" + std::to_string(i) + "/entities");
      // The member is dropped rather than left as an empty list; an event whose list was empty
      // already is not touched.
      if (ids->empty()) (*events)[i].as_object().erase("entities");
    }
  if (json::Array* maps = array_member(proposed, "maps"))
    for (std::size_t i = 0; i < maps->size(); ++i)
      for (const char* list : {"pins", "regions", "routes"})
        if (json::Array* items = array_member((*maps)[i], list))
          for (std::size_t j = 0; j < items->size(); ++j)
            if (text_is(member((*items)[j], "entity"), id)) {
              (*items)[j].as_object().erase("entity");
              push("/maps/" + std::to_string(i) + "/" + list + "/" + std::to_string(j) + "/entity");
            }
  if (json::Array* boards = array_member(proposed, "boards"))
    for (std::size_t i = 0; i < boards->size(); ++i)
      if (json::Array* nodes = array_member((*boards)[i], "nodes"))
        for (std::size_t j = 0; j < nodes->size(); ++j) {
          Value& node = (*nodes)[j];
          const Value* binding = member(node, "binding");
          // A card shows the entry either directly through `entityId` or through its `binding`.
          // Both stay in place, so the card still tells what it showed.
          const bool shows =
              (text_is(member(node, "kind"), "entity") && text_is(member(node, "entityId"), id)) ||
              (binding && text_is(member(*binding, "kind"), "entity") && text_is(member(*binding, "id"), id));
          const Value* orphaned = member(node, "orphaned");
          // A card already marked orphaned needs no change and is not reported; `orphaned` set to
          // false is overwritten.
          if (!shows || (orphaned && orphaned->is_bool() && orphaned->as_bool())) continue;
          node.as_object().insert_or_assign("orphaned", Value(true));
          push("/boards/" + std::to_string(i) + "/nodes/" + std::to_string(j) + "/orphaned");
        }
  if (Value* layout = member(proposed, "layout"); layout && layout->is_object()) {
    // The id is written as a pointer token because it may hold "/" or "~", and rewrite_owner_label
    // unescapes it again.
    if (layout->as_object().erase(id)) push("/layout/" + domain::json_pointer_token(id));
    if (layout->as_object().empty()) proposed.as_object().erase("layout");
  }

  // Gathered after the cuts above, so these pointers fit the proposed World that the text fields
  // are read from.
  std::vector<std::string> declared;
  for (auto& [pointer, ref] : world_entry_reference_places(proposed)) declared.push_back(pointer);
  std::sort(declared.begin(), declared.end());
  for (const WikiTextField& field : wiki_text_fields(proposed, declared)) {
    // The pointers stay valid through the loop, since it replaces only string values and moves no
    // array element.
    Value* v = resolve_pointer(proposed, field.pointer);
    if (!v || !v->is_string()) continue;
    auto refs = find_wiki_references(v->as_string(), field.inline_mode);
    if (!refs) {
      // The loop goes on after a blocker, so the author sees all the blocked fields at once.
      plan.blockers.push_back(field.pointer + ": " + refs.error());
      continue;
    }
    std::vector<WikiReference> kept;
    for (WikiReference& r : *refs)
      if (r.entry_id == id) kept.push_back(std::move(r));
    if (kept.empty()) continue;
    // One link that is not whole blocks the entire field: its other links to the entry are left
    // unchanged too, and no rewrite is listed for it.
    if (std::any_of(kept.begin(), kept.end(), [](const WikiReference& r) { return !r.whole; })) {
      plan.blockers.push_back(field.pointer +
                              ": Repair the source of this transformed link before deleting.");
      continue;
    }
    // A link without a label becomes the name the reader showed for it.
    const std::string name = entry_display_name(&plan.source_entry);
    std::string text = v->as_string();
    // Replaced from the last link to the first, because a replacement may change the length of the
    // text. With links at 5 to 12 and 20 to 27, replacing the second first keeps the offsets of
    // the first valid. This needs the links in ascending order.
    for (auto r = kept.rbegin(); r != kept.rend(); ++r)
      text.replace(r->start, r->end - r->start, escape_label(r->bare ? name : r->label));
    *v = Value(std::move(text));
    for (WikiReference& r : kept) {
      // The rewrite records the label without the backslashes put into the text. It is taken
      // before `r` is moved away.
      std::string label = r.bare ? name : r.label;
      rewrites.push_back(EntryRewrite{std::nullopt, field.pointer, id, std::move(label), std::move(r)});
    }
  }

  // World-building references: terrain, lexemes, the archived list and the graph layout lose the
  // entry; lore accounts, card designs, profiles and table views keep it (listed as retained).
  remove_world_building_references(proposed, id, rewrites);

  // Runs after all removals, so whatever still names the entry is what the plan leaves in place.
  for (auto& [pointer, ref] : world_entry_reference_places(proposed))
    if (ref == id)
      plan.retained.push_back(
          {pointer, "Kept as an unresolved reference; no replacement identity is inferred."});
  // Listed whenever a composition exists, whether or not it names the entry.
  if (const Value* bible = member(proposed, "bible"); bible && member(*bible, "composition"))
    plan.retained.push_back(
        {"/bible/composition",
         "Captured Bible composition remains historical evidence; rebuild it separately to update "
         "its sources."});
  // Rewrites and retained references count together: 20,000 pass and 20,001 are refused. The plan
  // is refused whole instead of being cut short.
  if (plan.retained.size() + rewrites.size() > kEntryChangeReviewLimit)
    return make_error(
        "The deletion exceeds the 20,000-reference review limit; no partial deletion can be applied.");
  // Labels come last, when `proposed` has its final indices and names, but before it is moved into
  // the plan.
  for (EntryRewrite& r : rewrites) r.label = rewrite_owner_label(r.path, proposed, world);
  // A deletion has no entry that takes over, so the target is an empty value.
  plan.target_entry = Value();
  plan.proposed = std::move(proposed);
  return plan;
}

}  // namespace sorvel::persistence

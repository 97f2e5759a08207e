/*
 * Walks a World held as parsed JSON and reports the places that name an entry by id, each with the
 * entries carrying that id. Walker first indexes the entities by id and the property templates by
 * kind, since a reference can come before the entity it names. walk_entry_references then goes
 * through the World section by section and hands each place to the record_entry_reference
 * functions, which tell the visitor, count, and keep rows up to the limit. Terrain and
 * worldBuilding places come from collect_world_building_references, which only calls a visitor;
 * the walk gives it one that records into the same scan. The template index points into the World,
 * so the World must stay unchanged and alive during a walk.
 */
#include "src/persistence/world/references/entry_references.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "json/text.hpp"
#include "src/domain/world/operations/json_pointers.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/provenance/ledger_chain.hpp"

namespace sorvel::persistence {

namespace j = sorvel::json;

// The report and its rows in their written order, whatever the members' order.
SORVEL_JSON_RECORD_TABLE(EntryReferenceRow, "EntryReferenceRow", j::refuse_unknown_keys(),
                         j::field<&EntryReferenceRow::path>("path"),
                         j::field<&EntryReferenceRow::entry_id>("entryId"),
                         j::field<&EntryReferenceRow::target_count>("targetCount"),
                         j::field<&EntryReferenceRow::targets>("targets"));
SORVEL_JSON_RECORD_TABLE(EntryReferenceReport, "EntryReferenceReport", j::refuse_unknown_keys(),
                         j::field<&EntryReferenceReport::total>("total"),
                         j::field<&EntryReferenceReport::missing>("missing"),
                         j::field<&EntryReferenceReport::ambiguous>("ambiguous"),
                         j::field<&EntryReferenceReport::rows>("rows"),
                         j::field<&EntryReferenceReport::unclassified_fields>("unclassifiedFields"));

namespace {

using json::Value;

// Null stands both for an absent key and for a record that is not an object, so lookups can be
// chained with one null test each. The result points into the World and copies nothing.
const Value* member(const Value& record, std::string_view key) {
  return record.is_object() ? record.as_object().find(key) : nullptr;
}
// Null when the member is absent or not an array; an empty array gives a non-null pointer, and the
// loops over it simply do not run.
const json::Array* array_member(const Value& record, std::string_view key) {
  const Value* found = member(record, key);
  return found && found->is_array() ? &found->as_array() : nullptr;
}
bool text_is(const Value* value, std::string_view text) {
  return value && value->is_string() && value->as_string() == text;
}
// A whole number can be held as UInt or Int, so both are tried. The sign is tested before the
// cast, because -1 cast to 64 unsigned bits would become a huge positive number. Any other kind,
// such as the text "1", does not match.
bool whole_number_is(const Value* value, std::uint64_t n) {
  if (!value) return false;
  if (value->kind() == json::Kind::UInt) return value->as_uint() == n;
  if (value->kind() == json::Kind::Int)
    return value->as_int() >= 0 && static_cast<std::uint64_t>(value->as_int()) == n;
  return false;
}
// Turns a value of the wrong type into null, which record_entry_reference takes as no reference at
// all.
const std::string* text_or_none(const Value* value) {
  return value && value->is_string() ? &value->as_string() : nullptr;
}
// Adds an array index to a pointer: "/maps" and 2 give "/maps/2". Digits need no escaping, unlike
// member names taken from the data, which go through json_pointer_child.
std::string at(const std::string& base, std::size_t index) { return base + "/" + std::to_string(index); }

// What the templates of one kind declare, merged. The counts matter as much as the content:
// entry_fields trusts a kind only when one template declares it, and a field only when it has one
// definition. Keys and definitions point into the World.
struct TemplateKind {
  std::size_t templates = 0;
  std::map<std::string_view, std::vector<const Value*>> fields;  // field id -> definitions
};

// One walk: the two indexes, the result and the visitor.
class Walker {
 public:
  // Builds both indexes before anything is recorded. The visitor is kept by address, so it must
  // outlive the Walker, as must the World.
  Walker(const Value& world, std::size_t limit, const ReferenceVisitor& visitor) {
    scan_.limit = limit;
    scan_.visitor = &visitor;
    if (const json::Array* entities = array_member(world, "entities")) {
      for (std::size_t i = 0; i < entities->size(); ++i) {
        const Value* id = member((*entities)[i], "id");
        // An entity without a text id cannot be a target, but it still uses up its index, so the
        // position stored for later entities is their true place in `entities`.
        if (!id || !id->is_string()) continue;
        // The index keeps of each entity only what a target shows: its name.
        domain::EntityIdEntry entry{i, json::Object{}};
        if (const Value* name = member((*entities)[i], "name")) entry.entity = json::Object{{"name", *name}};
        // Entities sharing an id gather in one list in array order; its length later decides
        // between missing, found and ambiguous.
        scan_.targets[id->as_string()].push_back(std::move(entry));
      }
    }
    if (const json::Array* templates = array_member(world, "propertyTemplates")) {
      for (const Value& one : *templates) {
        const Value* kind = member(one, "kind");
        if (!kind || !kind->is_string()) continue;
        TemplateKind& found = templates_[kind->as_string()];
        // Counted before the fields are looked at, so a second template of the same kind leaves
        // the kind undecided even when it has no `fields`.
        ++found.templates;
        if (const json::Array* fields = array_member(one, "fields")) {
          for (const Value& definition : *fields) {
            const Value* id = member(definition, "id");
            // A repeated id is kept as a second definition instead of replacing the first, so that
            // entry_fields can see that the field is undecided.
            if (id && id->is_string()) found.fields[id->as_string()].push_back(&definition);
          }
        }
      }
    }
  }

  // The entry's custom fields that its kind's one template declares as "entity".
  void entry_fields(const Value& entry, const std::string& base) {
    const Value* fields = member(entry, "fields");
    if (!fields || !fields->is_object()) return;
    const Value* kind = member(entry, "kind");
    const TemplateKind* templated = nullptr;
    if (kind && kind->is_string()) {
      auto found = templates_.find(kind->as_string());
      // With no template or several for the kind, `templated` stays null and each custom field of
      // the entry falls through to the unclassified count.
      if (found != templates_.end() && found->second.templates == 1) templated = &found->second;
    }
    for (const auto& [key, value] : fields->as_object()) {
      const std::vector<const Value*>* definitions = nullptr;
      if (templated) {
        auto found = templated->fields.find(key);
        if (found != templated->fields.end() && found->second.size() == 1) definitions = &found->second;
      }
      if (!definitions) {
        // For example, an entry with three custom fields whose kind has two templates adds 3 here
        // and records nothing, since it cannot be told which of the fields hold entry ids.
        ++scan_.report.unclassified_fields;
        continue;
      }
      // One definition is known here, so front() is valid. A field declared with another type is
      // decided and holds no reference: it is neither recorded nor counted as unclassified.
      if (text_is(member(*definitions->front(), "type"), "entity"))
        record_entry_reference(scan_, domain::json_pointer_child(base + "/fields", key), text_or_none(&value),
                               true);
    }
  }

  // Handed out by reference so that the free record functions add to this one report.
  EntryReferenceScan& scan() { return scan_; }
  // Moves the report out, so it must be the last call on the Walker.
  EntryReferenceReport take() { return std::move(scan_.report); }

 private:
  EntryReferenceScan scan_;
  std::map<std::string_view, TemplateKind> templates_;
};

}  // namespace

void record_entry_reference(EntryReferenceScan& scan, const std::string& path, const std::string* id,
                            bool optional) {
  // An empty id in an optional place means that nothing was chosen. In a required place it goes on
  // and is counted as missing.
  if (!id || (id->empty() && optional)) return;
  // Called before the counts and the row limit, so the visitor also hears of missing ids and of
  // places past the limit. The second test is for an empty std::function, which would throw when
  // called.
  if (scan.visitor && *scan.visitor) (*scan.visitor)(path, *id);
  // A shared empty list, so that `matches` is a valid pointer below even when nothing is found.
  static const std::vector<domain::EntityIdEntry> none;
  const std::vector<domain::EntityIdEntry>* matches = &none;
  // A blank id counts as missing even if an entity carries the same blank id. Trimming serves this
  // test only: the lookup uses the id as stored, so " a" does not find "a".
  if (!trim_unicode_space(*id).empty()) {
    if (auto found = scan.targets.find(*id); found != scan.targets.end()) matches = &found->second;
  }
  EntryReferenceReport& report = scan.report;
  ++report.total;
  if (matches->empty()) ++report.missing;
  if (matches->size() >= 2) ++report.ambiguous;
  // The limit cuts rows, not counts. With a limit of 1 and three references matching 0, 1 and 2
  // entities, the report has total 3, missing 1, ambiguous 1 and one row.
  if (report.rows.size() >= scan.limit) return;
  // The values follow the struct's declaration order, where `targets` comes before `target_count`,
  // not the order of the JSON table. The count is the full one: 25 matches give 25 beside the 20
  // targets listed.
  report.rows.push_back(
      {path, *id, domain::id_reference_targets(matches, kReferenceTargetLimit), matches->size()});
}

void record_entry_reference_at(EntryReferenceScan& scan, const std::string& path, const std::string& id) {
  record_entry_reference(scan, path, &id, false);
}

// An absent member and one that is not text both become null and count nothing, even when
// `optional` is false. The flag only decides whether an empty text is skipped or counted as
// missing.
void record_entry_reference_member(EntryReferenceScan& scan, const Value& object, const std::string& parent,
                                   std::string_view name, bool optional) {
  record_entry_reference(scan, domain::json_pointer_child(parent, name), text_or_none(member(object, name)),
                         optional);
}

namespace {

// Each element of `array_key`'s list that is text, at base/array_key/index.
template <class Visit>
void each_text(const Value& holder, std::string_view key, const std::string& base, Visit&& visit) {
  // Elements that are not text are skipped without closing the gap: ["a", 5, "b"] is visited at
  // index 0 and index 2, so a location still leads to its element. Empty texts are passed on.
  const json::Array* list = array_member(holder, key);
  if (!list) return;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i].is_string()) visit(at(base + "/" + std::string(key), i), (*list)[i].as_string());
  }
}

// Rows of one terrain data value: the six arrays, then each snapshot's `state` read the same way,
// so snapshots kept inside a snapshot's state are visited too.
void visit_terrain_references(const Value& data, const std::string& base, const ReferenceVisitor& visit) {
  // One array is finished before the next begins, which fixes the visiting order. An item with
  // both `entityId` and `entity` is visited twice, at two locations.
  for (const char* name : {"places", "paths", "zones", "labels", "regions", "routes"}) {
    const json::Array* items = array_member(data, name);
    if (!items) continue;
    for (std::size_t i = 0; i < items->size(); ++i) {
      for (const char* key : {"entityId", "entity"}) {
        const Value* id = member((*items)[i], key);
        // Empty ids are dropped here because the walk's visitor records these places as required
        // and would count them as missing.
        if (id && id->is_string() && !id->as_string().empty())
          visit(at(base + "/" + name, i) + "/" + key, id->as_string());
      }
    }
  }
  if (const json::Array* snapshots = array_member(data, "snapshots")) {
    for (std::size_t s = 0; s < snapshots->size(); ++s) {
      // The recursion extends the path, as in
      // "/drawnMaps/0/terrainV2/data/snapshots/1/state/places/0/entityId", and goes as deep as
      // snapshots are nested in the data.
      if (const Value* state = member((*snapshots)[s], "state"))
        visit_terrain_references(*state, at(base + "/snapshots", s) + "/state", visit);
    }
  }
}

void entry_table_references(const Value& table, const ReferenceVisitor& visit) {
  const std::string base = "/worldBuilding/entryTable";
  if (const json::Array* designs = array_member(table, "cardDesigns")) {
    for (std::size_t i = 0; i < designs->size(); ++i) {
      const Value& design = (*designs)[i];
      const Value* id = member(design, "entryId");
      // Only designs whose version is the whole number 1 are read. An empty id is skipped, so it
      // does not count as missing.
      if (whole_number_is(member(design, "version"), 1) && id && id->is_string() && !id->as_string().empty())
        visit(at(base + "/cardDesigns", i) + "/entryId", id->as_string());
    }
  }
  if (const json::Array* views = array_member(table, "views")) {
    for (std::size_t i = 0; i < views->size(); ++i) {
      const Value& view = (*views)[i];
      const Value* version = member(view, "version");
      // Views are read in two versions, while designs and profiles are read in version 1 only. A
      // new version must be added here before its filter rules are seen.
      if (!whole_number_is(version, 1) && !whole_number_is(version, 2)) continue;
      const Value* settings = member(view, "settings");
      const Value* filters = settings ? member(*settings, "filters") : nullptr;
      const json::Array* rules = filters ? array_member(*filters, "rules") : nullptr;
      if (!rules) continue;
      const json::Array* properties = array_member(view, "properties");
      for (std::size_t r = 0; r < rules->size(); ++r) {
        const Value& rule = (*rules)[r];
        const Value* column = member(rule, "columnId");
        // Any property of the column that is an entry column makes the rule name an entry; only a
        // text `id` names a column, a number equal to a numeric `columnId` does not.
        const bool entry_column =
            properties && column && column->is_string() &&
            std::any_of(properties->begin(), properties->end(), [&](const Value& candidate) {
              // The rule itself does not say what its value is, so the type comes from the view's
              // own `properties`. Without that list no rule of the view is taken as naming an
              // entry.
              return text_is(member(candidate, "id"), column->as_string()) &&
                     text_is(member(candidate, "type"), "entity");
            });
        if (!entry_column) continue;
        const Value* op = member(rule, "operator");
        // The value of a rule on an entry column is read as an id only under these two operators;
        // under any other it is passed over.
        if (!text_is(op, "eq") && !text_is(op, "ne")) continue;
        const Value* value = member(rule, "value");
        if (value && value->is_string() && !value->as_string().empty())
          visit(at(at(base + "/views", i) + "/settings/filters/rules", r) + "/value", value->as_string());
      }
    }
  }
  if (const json::Array* profiles = array_member(table, "profiles")) {
    for (std::size_t i = 0; i < profiles->size(); ++i) {
      if (!whole_number_is(member((*profiles)[i], "version"), 1)) continue;
      // No test for empty text here, so an empty id in a profile reaches the visitor and is
      // counted as missing by the walk, unlike one in a card design.
      each_text((*profiles)[i], "entryIds", at(base + "/profiles", i),
                [&](const std::string& where, const std::string& id) { visit(where, id); });
    }
  }
}

}  // namespace

// Needs no Walker, so it can be called by itself with any visitor. The visitor must be callable,
// because it is called without the test for an empty function that record_entry_reference makes.
void collect_world_building_references(const Value& world, const ReferenceVisitor& visit) {
  if (const json::Array* maps = array_member(world, "drawnMaps")) {
    for (std::size_t m = 0; m < maps->size(); ++m) {
      const Value* terrain = member((*maps)[m], "terrainV2");
      const Value* data = terrain ? member(*terrain, "data") : nullptr;
      if (!data) continue;
      const std::string base = at("/drawnMaps", m) + "/terrainV2/data";
      visit_terrain_references(*data, base, visit);
    }
  }
  const Value* building = member(world, "worldBuilding");
  // The terrain places are already visited by now, so a World without `worldBuilding` still yields
  // those.
  if (!building) return;
  if (const Value* table = member(*building, "entryTable")) entry_table_references(*table, visit);
  const auto text = [&](const std::string& where, const std::string& id) { visit(where, id); };
  if (const json::Array* languages = array_member(*building, "languages")) {
    for (std::size_t l = 0; l < languages->size(); ++l) {
      const json::Array* lexemes = array_member((*languages)[l], "lexemes");
      if (!lexemes) continue;
      for (std::size_t x = 0; x < lexemes->size(); ++x)
        each_text((*lexemes)[x], "entryIds", at(at("/worldBuilding/languages", l) + "/lexemes", x), text);
    }
  }
  if (const Value* accounts = member(*building, "accountsByEntry"); accounts && accounts->is_object()) {
    for (const auto& [key, list] : accounts->as_object()) {
      const std::string where = domain::json_pointer_child("/worldBuilding/accountsByEntry", key);
      // The member's key is the id, so the location leads to the account list, not to a text
      // holding the id. The location has the key escaped while the visitor gets it as stored:
      // "a/b" is passed beside a path ending in "a~1b".
      visit(where, key);
      // The key has been visited already, so an entry whose accounts are not a list still counts
      // as referred to.
      if (!list.is_array()) continue;
      for (std::size_t a = 0; a < list.as_array().size(); ++a)
        each_text(list.as_array()[a], "sourceIds", at(where, a), text);
    }
  }
  each_text(*building, "archivedEntityIds", "/worldBuilding", text);
  if (const json::Array* layout = array_member(*building, "graphLayout")) {
    for (std::size_t i = 0; i < layout->size(); ++i) {
      const Value* id = member((*layout)[i], "id");
      if (id && id->is_string()) visit(at("/worldBuilding/graphLayout", i) + "/id", id->as_string());
    }
  }
}

namespace {

// The order of the sections is the order of the rows, and it decides which rows remain when the
// limit is reached. Moving a section changes the report even though the counts stay the same.
void walk_entry_references(const Value& world, Walker& walker) {
  if (const json::Array* entities = array_member(world, "entities")) {
    for (std::size_t i = 0; i < entities->size(); ++i) {
      const std::string base = at("/entities", i);
      // Optional, so an entity with an empty `parentId` counts as having no parent rather than a
      // missing one.
      record_entry_reference_member(walker.scan(), (*entities)[i], base, "parentId", true);
      walker.entry_fields((*entities)[i], base);
    }
  }
  if (const json::Array* templates = array_member(world, "propertyTemplates")) {
    for (std::size_t t = 0; t < templates->size(); ++t) {
      const json::Array* fields = array_member((*templates)[t], "fields");
      if (!fields) continue;
      for (std::size_t n = 0; n < fields->size(); ++n) {
        // Defaults are read from each template directly, so they are recorded even for a kind with
        // several templates, whose entry fields are left unclassified.
        if (text_is(member((*fields)[n], "type"), "entity"))
          record_entry_reference_member(walker.scan(), (*fields)[n],
                                        at(at("/propertyTemplates", t) + "/fields", n), "defaultValue", true);
      }
    }
  }
  if (const Value* layout = member(world, "layout"); layout && layout->is_object()) {
    // In `layout` the keys are the ids and the values are not looked at. The path gets the escaped
    // key, the lookup the stored one. An empty key counts as missing.
    for (const auto& [key, value] : layout->as_object())
      record_entry_reference_at(walker.scan(), domain::json_pointer_child("/layout", key), key);
  }
  if (const json::Array* relations = array_member(world, "relations")) {
    for (std::size_t n = 0; n < relations->size(); ++n) {
      // Both ends are required: an empty `from` is counted as missing, while an absent one counts
      // nothing.
      record_entry_reference_member(walker.scan(), (*relations)[n], at("/relations", n), "from", false);
      record_entry_reference_member(walker.scan(), (*relations)[n], at("/relations", n), "to", false);
    }
  }
  if (const json::Array* events = array_member(world, "events")) {
    for (std::size_t n = 0; n < events->size(); ++n) {
      if (const json::Array* ids = array_member((*events)[n], "entities"))
        for (std::size_t j = 0; j < ids->size(); ++j)
          record_entry_reference(walker.scan(), at(at("/events", n) + "/entities", j),
                                 text_or_none(&(*ids)[j]), false);
    }
  }
  if (const json::Array* maps = array_member(world, "maps")) {
    for (std::size_t m = 0; m < maps->size(); ++m) {
      for (const char* kind : {"pins", "regions", "routes"}) {
        const json::Array* items = array_member((*maps)[m], kind);
        if (!items) continue;
        for (std::size_t j = 0; j < items->size(); ++j)
          record_entry_reference_member(walker.scan(), (*items)[j], at(at("/maps", m) + "/" + kind, j),
                                        "entity", true);
      }
    }
  }
  // A studio map's features, the actors of its scenes and the characters its story views see
  // through that stand for entries, so that a merge moves them to the survivor and a deletion
  // lists them as kept.
  if (const json::Array* drawn = array_member(world, "drawnMaps")) {
    for (std::size_t m = 0; m < drawn->size(); ++m) {
      const Value* studio = member((*drawn)[m], "studio");
      const std::string map = at("/drawnMaps", m) + "/studio";
      const json::Array* features = studio ? array_member(*studio, "features") : nullptr;
      // The pointer test stands in the loop condition, so a map without a studio or without
      // features runs no step and the walk goes on to the story parts.
      for (std::size_t f = 0; features && f < features->size(); ++f)
        record_entry_reference_member(walker.scan(), (*features)[f], at(map + "/features", f), "entityId",
                                      true);
      const Value* story = studio ? member(*studio, "story") : nullptr;
      const json::Array* plates = story ? array_member(*story, "plates") : nullptr;
      // The plates are walked before the scenes, so their rows come first within a map.
      for (std::size_t p = 0; plates && p < plates->size(); ++p) {
        if (const Value* view = member((*plates)[p], "view"))
          record_entry_reference_member(walker.scan(), *view, at(map + "/story/plates", p) + "/view",
                                        "characterId", true);
      }
      const json::Array* scenes = story ? array_member(*story, "scenes") : nullptr;
      for (std::size_t s = 0; scenes && s < scenes->size(); ++s) {
        const json::Array* actors = array_member((*scenes)[s], "actors");
        const std::string scene = at(map + "/story/scenes", s) + "/actors";
        for (std::size_t a = 0; actors && a < actors->size(); ++a)
          record_entry_reference_member(walker.scan(), (*actors)[a], at(scene, a), "entityId", true);
      }
    }
  }
  if (const json::Array* boards = array_member(world, "boards")) {
    for (std::size_t b = 0; b < boards->size(); ++b) {
      const std::string base = at("/boards", b);
      record_entry_reference_member(walker.scan(), (*boards)[b], base, "entityId", true);
      const json::Array* nodes = array_member((*boards)[b], "nodes");
      if (!nodes) continue;
      for (std::size_t j = 0; j < nodes->size(); ++j) {
        const std::string node = at(base + "/nodes", j);
        record_entry_reference_member(walker.scan(), (*nodes)[j], node, "entityId", true);
        const Value* binding = member((*nodes)[j], "binding");
        // A binding's `id` is an entry id only when its kind is "entity"; with another kind it is
        // left out, so that it does not show up as a missing entry.
        if (binding && text_is(member(*binding, "kind"), "entity"))
          record_entry_reference_member(walker.scan(), *binding, node + "/binding", "id", false);
      }
    }
  }
  if (const Value* knowledge = member(world, "knowledge")) {
    // A proposition's empty `subjectId` is counted as missing, while a record's empty
    // `characterId` below is skipped.
    if (const json::Array* propositions = array_member(*knowledge, "propositions"))
      for (std::size_t j = 0; j < propositions->size(); ++j)
        record_entry_reference_member(walker.scan(), (*propositions)[j], at("/knowledge/propositions", j),
                                      "subjectId", false);
    if (const json::Array* records = array_member(*knowledge, "records"))
      for (std::size_t j = 0; j < records->size(); ++j)
        record_entry_reference_member(walker.scan(), (*records)[j], at("/knowledge/records", j),
                                      "characterId", true);
  }
  if (const json::Array* links = array_member(world, "writingLinks")) {
    for (std::size_t l = 0; l < links->size(); ++l) {
      const json::Array* rules = array_member((*links)[l], "rules");
      if (!rules) continue;
      for (std::size_t r = 0; r < rules->size(); ++r)
        record_entry_reference_member(walker.scan(), (*rules)[r], at(at("/writingLinks", l) + "/rules", r),
                                      "entityId", false);
    }
  }
  if (const json::Array* pages = array_member(world, "wikiPages")) {
    for (std::size_t p = 0; p < pages->size(); ++p) {
      const std::string base = at("/wikiPages", p);
      // The page's own entry is optional, but the ids in a block's `entryIds` are required, so an
      // empty element there counts as missing.
      record_entry_reference_member(walker.scan(), (*pages)[p], base, "entryId", true);
      const json::Array* blocks = array_member((*pages)[p], "blocks");
      if (!blocks) continue;
      for (std::size_t b = 0; b < blocks->size(); ++b) {
        const std::string block = at(base + "/blocks", b);
        if (const json::Array* ids = array_member((*blocks)[b], "entryIds"))
          for (std::size_t j = 0; j < ids->size(); ++j)
            record_entry_reference(walker.scan(), at(block + "/entryIds", j), text_or_none(&(*ids)[j]),
                                   false);
        // `sourceId` is read as an entry id in "lineage" blocks only; a block of another kind may
        // have the member without it being recorded.
        if (text_is(member((*blocks)[b], "kind"), "lineage"))
          record_entry_reference_member(walker.scan(), (*blocks)[b], block, "sourceId", true);
      }
    }
  }
  if (const Value* bible = member(world, "bible")) {
    const Value* composition = member(*bible, "composition");
    // `sources` is null when either `composition` or its list is absent, which skips the loop.
    if (const json::Array* sources = composition ? array_member(*composition, "sources") : nullptr) {
      for (std::size_t s = 0; s < sources->size(); ++s) {
        const Value* source = member((*sources)[s], "source");
        // A source names an entry only when its kind is "entry"; the ids of other kinds are not
        // looked up among the entities.
        if (source && text_is(member(*source, "kind"), "entry"))
          record_entry_reference_member(walker.scan(), *source,
                                        at("/bible/composition/sources", s) + "/source", "id", false);
      }
    }
  }
  // The world-building places are recorded as required ones.
  const auto record_world_building_reference = [&](std::string_view location, std::string_view id) {
    // The visitor receives views, while the recorder takes strings and looks the id up as one, so
    // both are copied.
    const std::string text(id);
    record_entry_reference_at(walker.scan(), std::string(location), text);
  };
  // Comes last, so a drawn map's terrain rows follow the studio rows of all maps and the bible's,
  // and are the first to be lost to a small limit.
  collect_world_building_references(world, record_world_building_reference);
}

}  // namespace

// A limit of 0 gives the counts alone, with no rows. The visitor is still called for each recorded
// place, and an empty one is accepted.
EntryReferenceReport collect_entry_references(const Value& world, std::size_t limit,
                                              const ReferenceVisitor& visitor) {
  Walker walker(world, limit, visitor);
  walk_entry_references(world, walker);
  return walker.take();
}

}  // namespace sorvel::persistence

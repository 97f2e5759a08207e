/*
 * Works out what importing a set of Markdown notes would do to a World, without writing anything.
 * A first pass gives each note a row with its action, target id and the entry before and after;
 * only when all rows are settled can references between notes be resolved, so parents, links and
 * connections follow in a second pass. The changed entries are then placed in a copy of the
 * World's list, parent chains are checked for cycles, and the counts and revision are taken.
 * Trouble with a single note is kept in its row and blocks the import unless that note is skipped,
 * while an unusable choice fails the whole plan.
 */
#include "src/persistence/world/markdown/import/import_plan.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "json/text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/markdown/front_matter.hpp"
#include "src/persistence/world/markdown/links/link_words.hpp"
#include "src/persistence/world/markdown/links/markdown_links.hpp"

namespace sorvel::persistence {
namespace {

// Takes the pointer that find returns as it is: a missing member or one that is not text simply
// does not match.
bool text_equals(const json::Value* value, std::string_view text) {
  return value && value->is_string() && value->as_string() == text;
}

// Scans from the front, so the first of a repeated id wins. The cycle check uses it on the planned
// list, whose added entries EntityIndex does not know.
const json::Value* entity_with_id(const json::Array& entities, std::string_view id) {
  for (const auto& entity : entities)
    if (text_equals(entity.find("id"), id)) return &entity;
  return nullptr;
}

// Copies the connections that start at the entry; a World without a list of relations gives an
// empty array.
json::Array entry_relations_from(const json::Value* relations, std::string_view id) {
  json::Array out;
  if (!relations || !relations->is_array()) return out;
  for (const auto& relation : relations->as_array())
    if (text_equals(relation.find("from"), id)) out.push_back(relation);
  return out;
}

// Matches on "from" alone: connections that other entries make to this one stay.
void drop_entry_relations(json::Array& relations, std::string_view id) {
  std::erase_if(relations, [&](const json::Value& r) { return text_equals(r.find("from"), id); });
}

// The World's entries by id (the first of an id, as a scan finds it) and by kind and name, so
// that a plan of many notes against a large World looks each one up once.
class EntityIndex {
 public:
  // Stores positions, not entries, so the index describes the list only while its order and length
  // stay the same. Positions are added in rising order, which makes the front of each list the
  // first entry of that id.
  explicit EntityIndex(const json::Array& entities) {
    for (std::size_t i = 0; i < entities.size(); ++i) {
      const json::Value* id = entities[i].find("id");
      // An entry without a text id is left out altogether, even from the search by name, so each
      // indexed entry has an id that can be read without a check.
      if (!id || !id->is_string()) continue;
      by_id_[id->as_string()].push_back(i);
      const json::Value* kind = entities[i].find("kind");
      const json::Value* name = entities[i].find("name");
      // The zero character between the parts keeps kind "a" with name "bc" apart from kind "ab"
      // with name "c".
      if (kind && kind->is_string() && name && name->is_string())
        by_kind_and_name_[kind->as_string() + '\0' + name->as_string()].push_back(i);
    }
  }
  const std::vector<std::size_t>& with_id(const std::string& id) const { return lookup(by_id_, id); }
  const std::vector<std::size_t>& with_kind_and_name(const std::string& kind, const std::string& name) const {
    return lookup(by_kind_and_name_, kind + '\0' + name);
  }

 private:
  using Map = std::unordered_map<std::string, std::vector<std::size_t>>;
  // An unknown key gives one shared empty list, so callers can take a reference and test empty()
  // without a special case. A found list belongs to the index and lives as long as it does.
  static const std::vector<std::size_t>& lookup(const Map& map, const std::string& key) {
    static const std::vector<std::size_t> kNone;
    const auto found = map.find(key);
    return found == map.end() ? kNone : found->second;
  }
  Map by_id_, by_kind_and_name_;
};

// Turns the words of a reference into an entry id. Each key holds a set of ids, so several ways of
// naming one entry agree, while two entries behind one key remain visible as an ambiguity. The
// strings are copied, so later changes to the rows do not reach it.
class Planner {
 public:
  // The rows' paths, names and ids are settled before the planner is made.
  Planner(const json::Array& entities, std::vector<MarkdownImportRow>& rows) {
    const EntityIndex index(entities);
    for (const auto& row : rows) {
      // A skipped note whose entry is not in the World will not exist after the import, so nothing
      // may refer to it.
      if (row.action == "skip" && index.with_id(row.target_id).empty()) continue;
      // The stem keeps its folders: "places/Harbour.md" can be named as "places/Harbour", or by
      // its id or entry name.
      std::string stem = row.path;
      while (stem.ends_with(".md")) stem.resize(stem.size() - 3);
      for (const std::string& key : {row.target_id, stem, row.name}) names_[key].insert(row.target_id);
      paths_[row.path].insert(row.target_id);
    }
    for (const auto& entity : entities) {
      const json::Value* id = entity.find("id");
      if (!id || !id->is_string()) continue;
      // The World's present names stay usable beside those of the rows. When a note renames an
      // entry, the old and the new name both lead to the same id.
      names_[id->as_string()].insert(id->as_string());
      if (const json::Value* name = entity.find("name"); name && name->is_string())
        names_[name->as_string()].insert(id->as_string());
    }
  }

  // Gathers the ids from each reading of the target and accepts the result only if they come down
  // to one. An exact id has no precedence: if "harbour" is the id of one entry and the name of
  // another, the reference is ambiguous.
  Result<std::string> resolve_import_reference(const std::string& target,
                                               const std::string& note_path) const {
    const auto resolved = resolve_relative_note_path(note_path, target);
    std::set<std::string> found;
    const auto take = [&](const std::map<std::string, std::set<std::string>>& map, const std::string& key) {
      if (const auto hit = map.find(key); hit != map.end())
        found.insert(hit->second.begin(), hit->second.end());
    };
    take(names_, target);
    take(paths_, target);
    // The target as written and the path resolved from the note are both tried; when both find the
    // same row, the set still holds one id.
    if (resolved) take(paths_, *resolved);
    if (found.size() == 1) return *found.begin();
    return make_error((found.empty() ? "Missing reference: " : "Ambiguous reference: ") + target);
  }

 private:
  std::map<std::string, std::set<std::string>> names_;  // a row's id, stem or name; an entry's id or name
  std::map<std::string, std::set<std::string>> paths_;  // a row's note path
};

// The ids of the entries with the note's id, or of its kind and name, in the World's order.
std::vector<std::string> matching_entry_ids(const EntityIndex& index, const json::Array& entities,
                                            const std::optional<std::string>& note_id,
                                            const std::string& kind, const std::string& name) {
  // Entries found by name come first and those found by id are appended, so the list needs sorting
  // to return to the World's order. Positions 1 and 4 by name and 4 by id give 1, 4, 4, and after
  // unique 1, 4.
  std::vector<std::size_t> matches = index.with_kind_and_name(kind, name);
  if (note_id) matches.insert(matches.end(), index.with_id(*note_id).begin(), index.with_id(*note_id).end());
  std::sort(matches.begin(), matches.end());
  matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
  std::vector<std::string> ids;
  // The index holds only entries with a text id, so find cannot return null here.
  for (const std::size_t at : matches) ids.push_back(entities[at].find("id")->as_string());
  return ids;
}

// The resolver the link rewriter asks for each link of a row's note: the World link to the entry
// the target names, or nothing, the reason kept for the row.
SitedLinkResolver import_link_resolver(const Planner& planner, const MarkdownImportRow& row,
                                       std::string_view note, Issues& issues) {
  // The export writes a bare link with its entry's id as its words, so a wiki link "[[id|id]]"
  // comes back bare unless the entry's text wrote that link with the id as its words. The export
  // writes no Markdown links, so the words of one the author wrote are always the author's.
  const json::Value* stored = row.before.is_object() ? row.before.find("body") : nullptr;
  // A view into the body stored in row.before, or empty for a new entry. The resolver carries it
  // along, so row.before must not change while the resolver is in use.
  const std::string_view text = stored && stored->is_string() ? stored->as_string() : std::string_view();
  // Filled at the first link that needs it and shared by copies of the resolver, so the two texts
  // are compared at most once. The optional tells "not yet compared" from "compared, and no link
  // keeps its words".
  auto keeping = std::make_shared<std::optional<std::set<std::size_t>>>();
  // Planner, row and issues are held by reference and the texts as views; the resolver must not
  // outlive them.
  return [&planner, &row, &issues, text, note, keeping](const std::string& target, const std::string& label,
                                                        const LinkSite& site) -> std::optional<std::string> {
    auto id = planner.resolve_import_reference(target, row.path);
    if (!id) {
      issues.push_back(id.error());
      return std::nullopt;
    }
    // Only a wiki link whose words equal the resolved id can be a bare link in disguise. With id
    // e1, "[[e1|e1]]" becomes "[[e1]]" unless its start is among the links that keep their words.
    if (label == *id && site.wiki) {
      if (!*keeping)
        *keeping = links_keeping_id_words(text, note, [&](std::string_view to) -> std::optional<std::string> {
          auto found = planner.resolve_import_reference(std::string(to), row.path);
          return found ? std::optional<std::string>(*found) : std::nullopt;
        });
      if (!(*keeping)->contains(site.span.start)) return "[[" + *id + "]]";
    }
    // Other links keep their words: "[[Harbour|the port]]" becomes "[[e1|the port]]" when Harbour
    // resolves to e1.
    return "[[" + *id + "|" + label + "]]";
  };
}

// The entry's own picture, brought back with the same bytes under the export's name, keeps the
// name it has: the note changes nothing, and no second copy is made under a machine name.
void keep_unchanged_picture(json::Object& after, const json::Value& before, NoteMedia& media,
                            const SamePicture& same_picture) {
  const json::Value* was = before.is_object() ? before.find("image") : nullptr;
  const json::Value* now = after.find("image");
  // Needs a picture name on both sides; equal names mean there is nothing to restore.
  if (!was || !was->is_string() || !now || !now->is_string() || was->as_string() == now->as_string()) return;
  // Copied because now points into after, whose image is replaced before the name is used again.
  const std::string copy = now->as_string();
  const auto brought = media.find(copy);
  // Without a comparison function, or when the note brought no bytes under this name, the new name
  // stands.
  if (brought == media.end() || !same_picture || !same_picture(was->as_string(), brought->second)) return;
  after.insert_or_assign("image", *was);
  const json::Value* body = after.find("body");
  // The bytes are dropped only if the body does not mention the name too; otherwise that mention
  // would lose its picture.
  if (!body || !body->is_string() || body->as_string().find(copy) == std::string::npos) media.erase(copy);
}

// Writes all four members in a fixed order, with null for an absent one, because this text goes
// into the plan's revision.
json::Value choice_json(const model::markdown_import::Choice& choice) {
  json::Object object;
  object.raw_members().emplace_back("path", json::Value(choice.path));
  object.raw_members().emplace_back("action", json::Value(choice.action));
  object.raw_members().emplace_back("targetId",
                                    choice.target_id ? json::Value(*choice.target_id) : json::Value());
  object.raw_members().emplace_back("kind", choice.kind ? json::Value(*choice.kind) : json::Value());
  return json::Value(std::move(object));
}

}  // namespace

// Fails as a whole for entries that are not a list, two choices for one path, an unknown action or
// a choice without a note. Other problems go to the rows' issues, so the result can be reviewed
// even when it cannot be imported.
Result<MarkdownImportPlan> plan_markdown_import(const json::Value& world,
                                                const domain::MarkdownSourceFiles& sources,
                                                const std::vector<model::markdown_import::Choice>& choices,
                                                const std::string& source_list,
                                                const SamePicture& same_picture) {
  json::Array entities;
  if (const json::Value* list = world.find("entities")) {
    if (!list->is_array()) return make_error("World entries are unavailable");
    entities = list->as_array();
  }
  // Holds pointers into choices. Each note removes its own choice, so whatever is left after the
  // loop names no note.
  std::map<std::string, const model::markdown_import::Choice*> index;
  for (const auto& choice : choices) {
    if (!index.emplace(choice.path, &choice).second) return make_error("Duplicate import choice");
  }

  const EntityIndex entity_index(entities);
  // Returns a pointer into entities, which therefore stays unchanged; edits go to the separate
  // planned list.
  const auto entity_with = [&](const std::string& id) -> const json::Value* {
    const auto& at = entity_index.with_id(id);
    return at.empty() ? nullptr : &entities[at.front()];
  };
  MarkdownImportPlan plan;
  std::vector<MarkdownImportRow>& rows = plan.rows;
  // Runs parallel to rows: properties_of[i] belongs to rows[i], so both must be extended together.
  std::vector<json::Object> properties_of;
  for (const auto& [path, bytes] : sources.files) {
    if (!is_markdown_note_path(path)) continue;
    MarkdownImportRow row;
    row.path = path;
    json::Object properties;
    std::string body;
    // Checked first because the splitter requires valid UTF-8. A note that fails here or there
    // still gets a row, with empty properties and body, so its issue has a place to be shown.
    if (!json::is_valid_utf8(bytes)) {
      row.issues.emplace_back("The note is not UTF-8");
    } else if (auto split = split_note_front_matter(bytes); !split) {
      row.issues.push_back(split.error());
    } else {
      properties = std::move(split->properties);
      body = std::move(split->body);
    }
    const model::markdown_import::Choice* choice = nullptr;
    if (auto found = index.find(path); found != index.end()) {
      choice = found->second;
      index.erase(found);
    }
    const json::Value* note_id_value = properties.find("id");
    const json::Value* existing = nullptr;
    // The entry used for naming is the chosen target if there is one, and the note's own id counts
    // only without it.
    if (choice && choice->target_id)
      existing = entity_with(*choice->target_id);
    else if (note_id_value && note_id_value->is_string())
      existing = entity_with(note_id_value->as_string());
    // Name and kind must be settled before the candidates, which are looked up by them.
    row.name = note_entry_name(properties, body, existing, path);
    row.kind = note_entry_kind(choice ? choice->kind : std::nullopt, properties, path, existing, row.issues);
    std::optional<std::string> note_id;
    // An empty id counts as none, so the note can still be matched by kind and name or be given a
    // generated id.
    if (note_id_value && note_id_value->is_string() && !note_id_value->as_string().empty())
      note_id = note_id_value->as_string();
    row.candidates = matching_entry_ids(entity_index, entities, note_id, row.kind, row.name);
    const bool note_id_exists = note_id && entity_with(*note_id);
    // The chosen target comes first, then the note's own id if the World has it, then a single
    // candidate. Two or more candidates leave the target open.
    std::optional<std::string> target;
    if (choice && choice->target_id)
      target = choice->target_id;
    else if (note_id_exists)
      target = note_id;
    else if (row.candidates.size() == 1)
      target = row.candidates.front();
    if (choice) {
      if (choice->action != "add" && choice->action != "update" && choice->action != "skip")
        return make_error("Unknown import action");
      row.action = choice->action;
    } else {
      // Without a choice a note is added only if it matches no entry; otherwise it is skipped. An
      // update therefore happens only when it was chosen.
      row.action = row.candidates.empty() ? "add" : "skip";
    }
    if (row.action == "update" && !target) row.issues.emplace_back("Choose the existing entry to update.");
    // Adding under an id in use would replace an entry while being shown as new.
    if (row.action == "add" && note_id_exists)
      row.issues.emplace_back("This ID already exists. Choose Update or Skip.");
    // An add ignores the target and takes the note's id, or one hashed from the source list and
    // path. The same list and path give the same id when the plan is made again, so a review and a
    // later plan can agree. A skip or update with no target falls back to the same rule.
    if (row.action != "add" && target)
      row.target_id = *target;
    else
      row.target_id = note_id ? *note_id : "markdown-" + content_hash_hex(source_list + "/" + path);
    const json::Value* before = entity_with(row.target_id);
    row.before = before ? *before : json::Value();
    if (row.action == "update" && !before) row.issues.emplace_back("The chosen entry no longer exists.");
    // Starts from the stored entry, so members that the note's steps do not touch are carried
    // over.
    json::Object after = before && before->is_object() ? before->as_object() : json::Object{};
    after.insert_or_assign("id", json::Value(row.target_id));
    after.insert_or_assign("kind", json::Value(row.kind));
    after.insert_or_assign("name", json::Value(row.name));
    NoteMedia media;
    // A picture the entry's text already shows, brought back with the same bytes, keeps its name.
    const json::Value* shown = before && before->is_object() ? before->find("body") : nullptr;
    // True only if the stored text mentions the name and the bytes compare equal; a matching name
    // alone is not enough.
    const SamePicture kept_in_body = [&](const std::string& name, std::string_view bytes) {
      return shown && shown->is_string() && shown->as_string().find(name) != std::string::npos &&
             same_picture && same_picture(name, bytes);
    };
    apply_note_to_entry(after, path, properties, body, sources, row.issues, media, kept_in_body);
    // Must follow apply_note_to_entry, since it compares the image and media left by that call
    // with the stored entry.
    keep_unchanged_picture(after, row.before, media, same_picture);
    row.after = json::Value(std::move(after));
    // Pictures of a skipped note stay out of the plan, although its row is still worked out for
    // the review.
    if (row.action != "skip")
      for (auto& [name, data] : media) plan.new_media[name] = std::move(data);
    properties_of.push_back(std::move(properties));
    rows.push_back(std::move(row));
  }
  if (!index.empty()) return make_error("An import choice names a missing note.");

  // References: parents, links and connections.
  Planner planner(entities, rows);
  // The connections are edited in a working copy taken from here. The World's own list stays
  // intact, as the checks below need the original connections after the copy has lost them.
  const json::Value* world_relations = world.find("relations");
  json::Array relations =
      world_relations && world_relations->is_array() ? world_relations->as_array() : json::Array{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    MarkdownImportRow& row = rows[i];
    if (row.action == "skip") {
      // A note left out changes nothing; its review still reads its links as the entries they
      // name, so an untouched note with links shows as unchanged.
      Issues ignored;
      // The rewritten body goes into the row only. The pass that places entries leaves skipped
      // rows out, so it never reaches the planned World.
      json::Object& after = row.after.as_object();
      const json::Value* body = after.find("body");
      if (body && body->is_string())
        if (auto rewritten = rewrite_links_for_import(
                body->as_string(), import_link_resolver(planner, row, body->as_string(), ignored)))
          after.insert_or_assign("body", json::Value(std::move(*rewritten)));
      continue;
    }
    const json::Object& properties = properties_of[i];
    json::Object& after = row.after.as_object();
    // "parentId" wins over "parent" when a note has both. With neither, the entry keeps the parent
    // it has.
    const json::Value* parent = properties.find("parentId");
    if (!parent) parent = properties.find("parent");
    if (parent) {
      if (!parent->is_string()) {
        row.issues.emplace_back("Parent must name an entry.");
      } else if (parent->as_string().empty()) {
        after.insert_or_assign("parentId", json::Value(""));
      } else if (auto id = planner.resolve_import_reference(parent->as_string(), row.path)) {
        after.insert_or_assign("parentId", json::Value(*id));
      } else {
        row.issues.push_back(id.error());
      }
    }
    const json::Value* body_value = after.find("body");
    const std::string body = body_value && body_value->is_string() ? body_value->as_string() : std::string();
    // Collected apart from the row so that unresolved links are reported even when the rewriting
    // itself succeeds; such a link blocks the import of this note.
    Issues link_issues;
    auto rewritten = rewrite_links_for_import(body, import_link_resolver(planner, row, body, link_issues));
    if (rewritten) after.insert_or_assign("body", json::Value(std::move(*rewritten)));
    row.issues.insert(row.issues.end(), link_issues.begin(), link_issues.end());
    if (!rewritten) row.issues.push_back(rewritten.error());

    // A note that has this property replaces all connections starting at its entry, so an empty
    // list removes them. A note without it leaves them as they are.
    if (const json::Value* connections = properties.find("connections")) {
      drop_entry_relations(relations, row.target_id);
      // A single value is treated as a list of one.
      json::Array elements = connections->is_array() ? connections->as_array() : json::Array{*connections};
      for (const auto& element : elements) {
        std::string target;
        if (element.is_string())
          target = element.as_string();
        else if (const json::Value* to = element.find("to"); to && to->is_string())
          target = to->as_string();
        auto resolved = planner.resolve_import_reference(target, row.path);
        if (!resolved) {
          row.issues.push_back(resolved.error());
          continue;
        }
        const json::Value* kind_value = element.find("kind");
        const std::string kind = kind_value && kind_value->is_string() ? kind_value->as_string() : "custom";
        // Without an id of its own, a connection gets one hashed from its two ends and its kind,
        // so importing the same note again finds the same connection.
        const json::Value* id_value = element.find("id");
        const std::string id =
            id_value && id_value->is_string()
                ? id_value->as_string()
                : "markdown-" + content_hash_hex(row.target_id + "/" + *resolved + "/" + kind);
        const json::Value* original = nullptr;
        bool foreign = false;
        // Searches the World's original list, because this entry's connections have already been
        // dropped from the working copy. The first relation with the id is the one to build on,
        // but a single one that starts elsewhere makes the id foreign.
        if (world_relations && world_relations->is_array()) {
          for (const auto& relation : world_relations->as_array()) {
            if (!text_equals(relation.find("id"), id)) continue;
            if (!original) original = &relation;
            if (!text_equals(relation.find("from"), row.target_id)) foreign = true;
          }
        }
        if (foreign) {
          row.issues.emplace_back("A connection ID belongs to another entry.");
          continue;
        }
        // Building on the stored connection keeps members that the note does not give, such as an
        // inverse label.
        json::Object relation = original && original->is_object() ? original->as_object() : json::Object{};
        relation.insert_or_assign("id", json::Value(id));
        relation.insert_or_assign("from", json::Value(row.target_id));
        relation.insert_or_assign("to", json::Value(*resolved));
        relation.insert_or_assign("kind", json::Value(kind));
        if (const json::Value* label = element.find("label"); label && label->is_string())
          relation.insert_or_assign("label", *label);
        else if (kind == "custom")
          relation.insert_or_assign("label", json::Value("related to"));
        if (const json::Value* inverse = element.find("inverseLabel"); inverse && inverse->is_string())
          relation.insert_or_assign("inverseLabel", *inverse);
        json::Value built(std::move(relation));
        bool placed = false;
        // A second check, now against the working list, which also holds what earlier notes and
        // elements added. An id repeated within this entry's connections lets the later element
        // win; one taken by another entry becomes an issue.
        for (auto& existing : relations) {
          if (!(existing["id"] == built["id"])) continue;
          if (text_equals(existing.find("from"), row.target_id))
            existing = built;
          else
            row.issues.emplace_back("A connection ID belongs to another entry.");
          placed = true;
          break;
        }
        if (placed) continue;
        // The same ends and kind under a different id count as a duplicate. If a note lists e2 as
        // an ally twice, once with an id and once without, only the first is added.
        bool same = false;
        for (const auto& existing : relations)
          same = same || (existing["from"] == built["from"] && existing["to"] == built["to"] &&
                          existing["kind"] == built["kind"]);
        if (!same) relations.push_back(std::move(built));
      }
    }
  }

  // Entries.
  json::Array planned = entities;
  // Where each id first stands in the planned list, as a scan from the front finds it.
  std::unordered_map<std::string, std::size_t> planned_at;
  // emplace leaves an existing key alone, so a repeated id keeps its first position.
  for (std::size_t i = 0; i < planned.size(); ++i)
    if (const json::Value* id = planned[i].find("id"); id && id->is_string())
      planned_at.emplace(id->as_string(), i);
  std::set<std::string> changed;
  for (auto& row : rows) {
    if (row.action == "skip") continue;
    // The row is still placed below, so the review shows a complete plan, but the issue keeps it
    // from being imported.
    if (!changed.insert(row.target_id).second)
      row.issues.emplace_back("More than one note changes the same entry.");
    const auto at = planned_at.find(row.target_id);
    // Catches an id already in the World as well as one that an earlier row has just added.
    if (at != planned_at.end() && row.action == "add") {
      row.issues.emplace_back("This entry ID already exists.");
    } else if (at != planned_at.end()) {
      // Replaced in place, so updated entries keep their position and new ones follow at the end
      // in the order of the rows.
      planned[at->second] = row.after;
    } else {
      // The size before push_back is the new entry's position, so this line has to come first.
      planned_at.emplace(row.target_id, planned.size());
      planned.push_back(row.after);
    }
  }

  // Parent cycles.
  for (auto& row : rows) {
    if (row.action == "skip") continue;
    // Walks up from the row's entry through the planned list, and so sees parents set by other
    // notes. If a note gives A the parent B and B already has A, the walk meets A, B and A again
    // and reports a cycle. An empty, absent or unknown parent ends it.
    std::set<std::string> visited;
    std::string current = row.target_id;
    while (!current.empty()) {
      if (!visited.insert(current).second) {
        row.issues.emplace_back("Parent links would form a cycle.");
        break;
      }
      const json::Value* entity = entity_with_id(planned, current);
      const json::Value* parent = entity ? entity->find("parentId") : nullptr;
      if (!parent || !parent->is_string()) break;
      current = parent->as_string();
    }
  }

  // Other members of the World are copied as they are; just the entries and relations are
  // replaced.
  json::Object planned_world = world.is_object() ? world.as_object() : json::Object{};
  planned_world.insert_or_assign("entities", json::Value(std::move(planned)));
  planned_world.insert_or_assign("relations", json::Value(std::move(relations)));
  plan.planned_world = json::Value(std::move(planned_world));
  bool blocked = false;
  for (auto& row : rows) {
    // Taken after all rows are done, so a review shows the final connections, for skipped notes
    // too.
    row.before_connections = entry_relations_from(world.find("relations"), row.target_id);
    row.after_connections = entry_relations_from(plan.planned_world.find("relations"), row.target_id);
    if (row.action == "add") ++plan.added;
    if (row.action == "update") ++plan.updated;
    // Issues of a skipped note do not block, so skipping is a way past a note that cannot be read.
    if (row.action != "skip" && !row.issues.empty()) blocked = true;
  }
  // Each row has one of three actions, unknown ones having been refused, so the remainder is the
  // skipped count.
  plan.skipped = rows.size() - plan.added - plan.updated;
  // A plan that only skips has nothing to write and cannot be imported.
  plan.can_import = plan.added + plan.updated > 0 && !blocked;

  // The revision covers the World, the sources, the choices and the planned result, so a change to
  // one of them shows as a different revision. They are written as one JSON array, which keeps
  // neighbouring parts from running together. The order of the choices counts as well.
  std::string fingerprint = "[";
  fingerprint += json::write_compact(world);
  fingerprint += ",";
  json::append_quoted(fingerprint, markdown_source_revision(sources));
  fingerprint += ",[";
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i) fingerprint += ",";
    fingerprint += json::write_compact(choice_json(choices[i]));
  }
  fingerprint += "],";
  fingerprint += json::write_compact(plan.planned_world);
  fingerprint += "]";
  plan.revision = content_hash_hex(fingerprint);
  return plan;
}

// Writes the plan for review, with members in the order given here. The planned World and the
// bytes of new pictures are not part of the answer; the revision stands for the result.
json::Value markdown_import_plan_json(const MarkdownImportPlan& plan) {
  json::Array rows;
  for (const auto& row : plan.rows) {
    json::Object object;
    auto& m = object.raw_members();
    json::Array candidates, issues;
    for (const auto& c : row.candidates) candidates.emplace_back(c);
    for (const auto& i : row.issues) issues.emplace_back(i);
    m.emplace_back("path", json::Value(row.path));
    m.emplace_back("name", json::Value(row.name));
    m.emplace_back("kind", json::Value(row.kind));
    m.emplace_back("action", json::Value(row.action));
    m.emplace_back("targetId", json::Value(row.target_id));
    m.emplace_back("candidates", json::Value(std::move(candidates)));
    // Null when the World has no entry under the row's id, which marks the entry as new.
    m.emplace_back("before", row.before);
    m.emplace_back("beforeConnections", json::Value(row.before_connections));
    m.emplace_back("afterConnections", json::Value(row.after_connections));
    m.emplace_back("after", row.after);
    m.emplace_back("issues", json::Value(std::move(issues)));
    rows.emplace_back(std::move(object));
  }
  json::Object out;
  auto& m = out.raw_members();
  m.emplace_back("revision", json::Value(plan.revision));
  m.emplace_back("rows", json::Value(std::move(rows)));
  m.emplace_back("canImport", json::Value(plan.can_import));
  m.emplace_back("added", json::Value(static_cast<unsigned long long>(plan.added)));
  m.emplace_back("updated", json::Value(static_cast<unsigned long long>(plan.updated)));
  m.emplace_back("skipped", json::Value(static_cast<unsigned long long>(plan.skipped)));
  return json::Value(std::move(out));
}

}  // namespace sorvel::persistence

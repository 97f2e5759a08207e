// A World shared by a series of three books, with an entry named from every kind of place: other
// entries, relations, events, maps, boards, the layout, Wiki pages and text, the world-building
// data and the books' manuscripts.
#pragma once

#include <string>

#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {

// "e-bob" is named everywhere; "e-robert" survives a merge; "e-keep" names e-bob in its fields.
inline std::string referencing_world() {
  // Entry ids appear both as values and as object keys: "layout" and "accountsByEntry" are keyed
  // by e-bob, so looking through values alone misses them. The description holds a labelled link,
  // a bare link and one inside backticks. "Dr. Vale" differs from the name Bob, so only the id
  // ties that link to its entry. The plain strings in "home" and "lord" are references because the
  // templates give those fields the type "entity".
  return R"({
  "schemaVersion": 37, "id": "w1", "name": "Saga", "createdAt": "2026-01-02T03:04:05Z", "updatedAt": "2026-01-02T03:04:05Z",
  "description": "The tale of [[e-bob|Bob]], told as [[e-bob]], and `[[e-bob|code]]`.",
  "entities": [
    {"id": "e-bob", "kind": "character", "name": "Bob", "summary": "Friend of [[e-keep|the Keep]]",
     "body": "Ask [[e-bob|Dr. Vale]].", "aliases": [], "tags": ["hero"], "fields": {"home": "e-keep"},
     "updatedAt": "2026-01-02T03:04:05Z"},
    {"id": "e-robert", "kind": "character", "name": "Robert", "summary": "Friend of [[e-keep|the Keep]]",
     "body": "", "aliases": [], "tags": ["hero"], "fields": {"home": "e-keep"}, "updatedAt": "2026-01-02T03:04:05Z"},
    {"id": "e-keep", "kind": "place", "name": "The Keep", "parentId": "e-bob", "summary": "Held by [[e-bob|Dr. Vale]]",
     "body": "", "aliases": [], "tags": [], "fields": {"lord": "e-bob"}, "updatedAt": "2026-01-02T03:04:05Z"}
  ],
  "propertyTemplates": [
    {"id": "t-char", "kind": "character", "name": "Character", "fields": [{"id": "home", "label": "Home", "type": "entity"}]},
    {"id": "t-place", "kind": "place", "name": "Place", "fields": [{"id": "lord", "label": "Lord", "type": "entity"}]}
  ],
  "relations": [
    {"id": "r1", "from": "e-bob", "to": "e-keep", "kind": "lives_in", "label": "lives in", "inverseLabel": "home of"}
  ],
  "events": [{"id": "ev1", "title": "Siege", "day": 3, "entities": ["e-bob"], "note": "- [[e-bob|Bob]] falls"}],
  "layout": {"e-bob": [1, 2], "e-keep": [5, 5]},
  "wikiPages": [{"entryId": "e-bob", "blocks": [{"id": "b1", "kind": "text", "text": "> [[e-bob|Bob]] wrote"}]}],
  "maps": [{"id": "m1", "name": "Realm", "image": "", "pins": [{"id": "p1", "x": 1, "y": 1, "entity": "e-bob"}]}],
  "boards": [{"id": "bd1", "name": "Plot", "nodes": [{"id": "n1", "kind": "entity", "entityId": "e-bob", "x": 0, "y": 0}]}],
  "worldBuilding": {
    "version": 1,
    "archivedEntityIds": ["e-bob"],
    "graphLayout": [{"id": "e-bob", "x": 3, "y": 4}],
    "languages": [{"id": "l1", "lexemes": [{"id": "x1", "entryIds": ["e-keep", "e-bob"]}]}],
    "accountsByEntry": {"e-bob": [{"id": "a1", "sourceIds": ["e-keep"]}]}
  }
})";
}

// Builds on the shared book text and swaps in its own id and title, so several books can name the
// same World entries yet stay distinct. The id is pasted in raw and must need no JSON escaping;
// the title goes through quoted().
inline std::string linked_book_text(const std::string& id, const std::string& title) {
  // The two literals join into one paragraph of three runs, with links to e-bob and e-keep around
  // plain text.
  std::string text = persistence::testing::book_text(
      R"({"kind":"paragraph","id":"p1","runs":[{"text":"Bob","worldRef":"e-bob"},{"text":" met "},)"
      R"({"text":"the Keep","worldRef":"e-keep"}]})");
  // The search includes the value, so the paragraph's "p1" id cannot match. 13 is the length of
  // the matched text; if it were absent, replace would throw std::out_of_range.
  text.replace(text.find(R"("id":"book-1")"), 13, R"("id":")" + id + R"(")");
  // 11 covers the key and its value "T" with both quotes, since quoted() brings its own.
  text.replace(text.find(R"("title":"T")"), 11, R"("title":)" + quoted(title));
  return text;
}

}  // namespace sorvel::commands::testing

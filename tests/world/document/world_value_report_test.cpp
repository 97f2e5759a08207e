// The World read with its report of what the record does not carry exactly.
#include "model/world/reading/world_value_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/text.hpp"

namespace sorvel::model {
namespace {

using Pointers = std::vector<std::string>;

// Returns null after recording the failure, so one bad text does not end the whole table of cases.
json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << (v ? "" : v.error());
  return v ? std::move(v).value() : json::Value();
}

// A World holding `rest` after its four required keys.
std::string world(std::string_view rest = "") {
  // The rest follows the last required key directly, so it must bring its own leading comma. Left
  // empty, it gives the smallest World.
  return std::string(R"({"id":"w","name":"n","createdAt":"c","updatedAt":"u")") + std::string(rest) + "}";
}

// Folds both outcomes into one string, so a table can hold them in one column: a refusal starts
// with "error: ", and an empty string means there was nothing to report.
std::string report(std::string_view text) {
  auto read = read_world_value(parsed(text));
  if (!read) return "error: " + read.error();
  std::string out;
  // The pointers are joined in the order they were given, so a case also checks sorting and that
  // nothing is listed twice.
  for (const std::string& p : read->unrepresented) out += (out.empty() ? "" : " ") + p;
  return out;
}

TEST(WorldValueReport, ReportsWhatTheRecordDoesNotCarry) {
  // Pointers escape a tilde as ~0 and a slash as ~1, so the key a~b/c is reported as /a~0b~1c. An
  // unknown key is normally reported while the World is still read; inside the branch identity it
  // refuses the whole World.
  const struct {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"nothing unknown, nothing normalised", world(R"(,"entities":[{"id":"e","kind":"k","name":"x"}])"), ""},
      {"a valid branch identity",
       world(R"(,"experimentalBranch":{"id":"b","name":"B","baseBookId":"k","baseWorldId":"w"})"), ""},
      {"a branch identity with a key it does not know",
       world(R"(,"experimentalBranch":{"id":"b","name":"B","baseBookId":"k","baseWorldId":"w","note":1})"),
       "error: Invalid World branch identity: unknown field `note`, expected one of `id`, `name`, "
       "`baseBookId`, `baseWorldId`"},
      {"a key with a slash and a tilde", world(R"(,"a~b/c":1)"), "/a~0b~1c"},
      {"two unknown keys of one entry, sorted",
       world(
           R"(,"entities":[{"id":"e","kind":"k","name":"x"},{"id":"f","kind":"k","name":"y","zeta":1,"alpha":2}])"),
       "/entities/1/alpha /entities/1/zeta"},
      {"World-building languages stored empty", world(R"(,"worldBuilding":{"version":1,"languages":[]})"),
       ""},
      {"World-building sections stored empty",
       world(R"(,"worldBuilding":{"version":1,"accountsByEntry":{},"archivedEntityIds":[]})"), ""},
      {"World-building languages kept as they are",
       world(R"(,"worldBuilding":{"version":1,"languages":[{"id":"l","name":"Elvish","weight":1.0}]})"), ""},
      // The reader and the missing-keys walk both find the point's unknown key: listed once.
      {"a review's change and before hold unknown keys",
       world(
           R"(,"changeReviews":[{"id":"r","worldId":"w","acceptedAt":"t",)"
           R"("change":{"kind":"pin","mapId":"m","pinId":"p","value":{"x":1,"y":2,"z":3}},)"
           R"("before":{"x":1,"y":2,"note":"n"},"after":null,"targetLabel":"l","findings":[],"dismissals":{}}])"),
       "/changeReviews/0/before/note /changeReviews/0/change/value/z"},
      {"a proposition's basis holds an unknown key",
       world(R"(,"knowledge":{"propositions":[{"id":"p","subjectId":"e","statement":"s","truth":"true",)"
             R"("basis":{"kind":"day","day":3,"why":"x"},"evidence":{"note":"n"}}],"records":[]})"),
       "/knowledge/propositions/0/basis/why"},
  };
  for (const auto& c : cases) EXPECT_EQ(report(c.text), c.expected) << c.what;
}

TEST(WorldValueReport, RefusesAWorldOrABranchItCannotRead) {
  EXPECT_EQ(report(world(R"(,"experimentalBranch":{"id":"b","name":"B","baseBookId":"k","baseWorldId":7})")),
            "error: Invalid World branch identity: invalid type: integer `7`, expected a string");
  // Three required keys are absent here, and the refusal names the first of them.
  EXPECT_EQ(report(R"({"id":"w"})"), "error: missing field `name`");
  // Only the refusal itself is checked, not its wording.
  EXPECT_EQ(report("[]").rfind("error: ", 0), 0u);
}

// The walk looks at the presence of keys, not at their values: 1 against 1.0 adds no note. It also
// adds none where the written side is null or its list is shorter, so the lost g in the first case
// goes unnoted, while d/e, missing from an object on both sides, is noted with its slash escaped.
TEST(WorldValueReport, TheMissingKeysWalkNotesOnlyKeysTheWrittenValueLacks) {
  const struct {
    const char* stored;
    const char* written;
    Pointers expected;
  } cases[] = {
      {R"({"a":1,"b":{"c":1,"d/e":2},"f":[{"g":1}]})", R"({"a":1.0,"b":{"c":1},"f":[]})", {"/p/b/d~1e"}},
      {R"({"a":1})", "null", {}},
      {"[1]", "[]", {}},
  };
  for (const auto& c : cases) {
    Pointers notes;
    // The third argument is the pointer of the place where the walk starts, and each note begins
    // with it.
    note_missing_keys(parsed(c.stored), parsed(c.written), "/p", notes);
    EXPECT_EQ(notes, c.expected) << c.stored;
  }
}

// An empty list or object counts the same as a section not stored at all. Otherwise the comparison
// is strict, even on the form of a number: 1 and 1.0 differ here, unlike in the walk above.
TEST(WorldValueReport, AWorldBuildingSectionDiffersUnlessCarriedEqually) {
  const struct {
    const char* stored;  // nullptr: nothing stored
    // This is the whole World-building object, in which the section is found by its name, whereas
    // the stored side is the bare section.
    const char* written;
    bool differs;
  } cases[] = {
      {nullptr, R"({})", false},
      {"[]", R"({})", false},
      {"{}", R"({})", false},
      {"[{}]", R"({})", true},
      {"[]", R"({"languages":[{}]})", true},
      {R"([{"n":1}])", R"({"languages":[{"n":1}]})", false},
      {R"([{"n":1}])", R"({"languages":[{"n":1.0}]})", true},
      {"[-1]", R"({"languages":[1]})", true},
  };
  for (const auto& c : cases) {
    // The value is kept in a local so that the pointer passed below stays valid during the call.
    // An absent section is passed as nullptr, not as a pointer to a null value.
    const json::Value stored = c.stored ? parsed(c.stored) : json::Value();
    EXPECT_EQ(world_building_section_differs(c.stored ? &stored : nullptr, parsed(c.written), "languages"),
              c.differs)
        << (c.stored ? c.stored : "absent") << " against " << c.written;
  }
}

}  // namespace
}  // namespace sorvel::model

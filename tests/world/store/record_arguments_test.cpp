// Command arguments read with the records' own readers: the settings a series matches, and the
// request of an independent copy in either of its forms.
#include <gtest/gtest.h>

#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

// Sends raw JSON argument text through the command entry point and compares the whole answer or
// refusal, so the wording of argument errors is fixed here along with the behaviour. The series
// test follows a setting from the argument to the other book's stored file. The copy tests write
// two small Worlds, then send requests that differ in shape, in identity or in the session role
// they meet. Helpers splice fragments of JSON into the arguments unquoted, which lets a case send
// a malformed value exactly as written.
class RecordArguments : public WorldCommandTest {};

TEST_F(RecordArguments, SeriesMatchReadsItsFieldsAsSettings) {
  const fs::path source =
      make_project("Source", persistence::testing::book_text("", R"("publisher":"Harbour",)"));
  // The publisher is passed only for Source, so finding it in Other's file later shows that the
  // match carried it over.
  const fs::path other = make_project("Other");
  write_series({{"s", "S", {{source.string(), 1, {}, {}}, {other.string(), 2, {}, {}}}, std::nullopt}});
  const auto apply = [&](const std::string& fields) {
    return call("series_match_apply", R"({"seriesId":"s","sourceProjectPath":)" + quoted(source.string()) +
                                          R"(,"fields":)" + fields + "}");
  };
  // Names match by exact case: `Author` is refused although `author` is listed. The text spells
  // out the accepted names in order, so adding or reordering a setting changes this expectation.
  EXPECT_EQ(
      error(apply(R"(["Author"])")),
      "invalid args `fields` for command `series_match_apply`: unknown variant `Author`, expected one of "
      "`author`, `publisher`, `language`, `keywords`, `trim`, `binding`, `margins`, `bleed`");
  // An empty list gets past the argument reader: the refusal is the command's own sentence,
  // without the `invalid args` prefix.
  EXPECT_EQ(error(apply("[]")), "Choose at least one thing to match.");
  // A setting written as an object of its one key, and a setting named twice.
  auto matched = ok(apply(R"([{"publisher":null},"author","author"])"));
  // Two member books and three named settings give one entry, so the answer is not counted per
  // setting and the repeated `author` adds nothing.
  ASSERT_EQ(matched.as_array().size(), 1u);
  EXPECT_TRUE(matched[0]["ok"].as_bool()) << json::write_compact(matched);
  // Reads the file back from disk, because an `ok` entry alone would not show that the setting
  // written as `{"publisher":null}` was stored.
  auto stored = json::parse(read_text(other / "book.json"));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["metadata"]["publisher"].as_string(), "Harbour");
}

TEST_F(RecordArguments, IndependentCopyRequestsReadInBothForms) {
  fs::create_directories(root() / "Src");
  fs::create_directories(root() / "Dst");
  write_text(root() / "Src/world.json",
             world_text("w-src", "Src", R"(,"entities":[{"id":"ada","kind":"character","name":"Ada"}])"));
  write_text(root() / "Dst/world.json", world_text("w-dst", "Dst"));
  // The quotes are part of this string, so it is spliced in as a finished JSON value and must not
  // go through `quoted` again.
  const std::string id = R"("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b")";
  const auto prepare = [&](const std::string& request) {
    return call("world_prepare_independent_copy",
                R"({"sourceFile":)" + quoted((root() / "Src/world.json").string()) +
                    R"(,"destinationFile":)" + quoted((root() / "Dst/world.json").string()) +
                    R"(,"request":)" + request + "}");
  };
  // The positional form is the same request.
  auto keyed =
      ok(prepare(R"({"operationId":)" + id + R"(,"entries":["ada"],"references":{},"includeNotes":false})"));
  // The order is operationId, entries, references, names, includeNotes. The keyed form may leave
  // `names` out, but here its place is held by the second `{}`.
  auto positional = ok(prepare("[" + id + R"(,["ada"],{},{},false])"));
  // Makes sure the request really planned `ada`; otherwise two empty plans could agree on a
  // revision and prove little.
  ASSERT_EQ(keyed["plan"]["entries"].as_array().size(), 1u);
  EXPECT_EQ(keyed["revision"].as_string(), positional["revision"].as_string());

  const std::string refused = "invalid args `request` for command `world_prepare_independent_copy`: ";
  // Each pair holds a request and the text that follows the shared prefix. The 4 in the length
  // refusals is not a count of the elements given: the array of three gets the same text as the
  // arrays of four. A `false` in the place of `names` is also reported by length, not by type.
  const std::pair<std::string, std::string> cases[] = {
      {"[" + id + R"(,["ada"],{},{}])", "invalid length 4, expected struct Request with 5 elements"},
      {"[" + id + R"(,["ada"],{},false])", "invalid length 4, expected struct Request with 5 elements"},
      {"[" + id + R"(,["ada"],{}])", "invalid length 4, expected struct Request with 5 elements"},
      {R"({"operationId":)" + id + R"(,"entries":["ada"],"references":{}})", "missing field `includeNotes`"},
      {R"({"operationId":)" + id + R"(,"entries":["ada"],"references":{"r":1},"includeNotes":true})",
       "invalid type: integer `1`, expected a string"},
      {"7", "invalid type: integer `7`, expected struct Request"},
      // A key the request does not know is refused.
      {R"({"operationId":)" + id + R"(,"entries":["ada"],"references":{},"includeNotes":false,"note":"n"})",
       "unknown field `note`, expected one of `operationId`, `entries`, `references`, `names`, "
       "`includeNotes`"},
  };
  for (const auto& [request, text] : cases) EXPECT_EQ(error(prepare(request)), refused + text) << request;
}

// An operation identity that is not UUID text is no malformed argument: each command refuses it
// with its own text, behind the session guard.
TEST_F(RecordArguments, ACopyIdentityThatIsNoUuidIsRefusedByTheOperation) {
  fs::create_directories(root() / "Src");
  fs::create_directories(root() / "Dst");
  write_text(root() / "Src/world.json",
             world_text("w-src", "Src", R"(,"entities":[{"id":"ada","kind":"character","name":"Ada"}])"));
  write_text(root() / "Dst/world.json", world_text("w-dst", "Dst"));
  // Taken before the first refused call, so the comparison at the end covers all eight calls, with
  // and without a session.
  const std::string before = read_text(root() / "Dst/world.json");
  const std::string files = R"("sourceFile":)" + quoted((root() / "Src/world.json").string()) +
                            R"(,"destinationFile":)" + quoted((root() / "Dst/world.json").string());
  const std::string request =
      R"("request":{"operationId":"x","entries":["ada"],"references":{},"includeNotes":true})";
  const std::pair<std::string, std::string> cases[] = {
      {"world_prepare_independent_copy", "Invalid independent-copy operation ID."},
      {"world_apply_independent_copy", "Invalid copy operation ID"},
      {"world_resolve_independent_copy", "Invalid copy operation ID"},
  };
  for (const auto& [command, text] : cases) {
    // No prepare issued the revision `r`, yet the identity refusal is what comes back, so a bad
    // identity is reported ahead of a stale revision.
    EXPECT_EQ(error(call(command, "{" + files + "," + request + R"(,"revision":"r"})")), text) << command;
  }
  // Undo takes the identity at the top level beside the destination, with no request or source
  // file, so it needs its own call.
  EXPECT_EQ(error(call("world_undo_independent_copy", R"({"destinationFile":)" +
                                                          quoted((root() / "Dst/world.json").string()) +
                                                          R"(,"operationId":"x"})")),
            "Invalid copy operation ID");

  // Behind the guard: while a session runs, the session's refusal comes first, for each of the
  // four commands (a resolve would otherwise retire the operation in the destination).
  const std::string sound =
      R"("request":{"operationId":"11111111-2222-4333-8444-555555555555","entries":["ada"],"references":{},)"
      R"("includeNotes":true})";
  // The calls from here on carry a well-formed identity, so the identity check cannot be what
  // refuses them.
  collab().role = app::CollabRole::Host{};
  for (const char* command : {"world_prepare_independent_copy", "world_apply_independent_copy",
                              "world_resolve_independent_copy"}) {
    EXPECT_EQ(error(call(command, "{" + files + "," + sound + R"(,"revision":"r"})")),
              "Finish the editing session before reviewing or replacing saved project data")
        << command;
  }
  EXPECT_EQ(error(call("world_undo_independent_copy",
                       R"({"destinationFile":)" + quoted((root() / "Dst/world.json").string()) +
                           R"(,"operationId":"11111111-2222-4333-8444-555555555555"})")),
            "Finish the editing session before reviewing or replacing saved project data");
  collab().role = app::CollabRole::Idle{};
  EXPECT_EQ(read_text(root() / "Dst/world.json"), before);
  // A copy folder left beside the World would not show in the comparison of `world.json`, so its
  // absence is checked separately.
  EXPECT_FALSE(fs::exists(root() / "Dst/.world-copies"));
}

}  // namespace
}  // namespace sorvel::commands::testing

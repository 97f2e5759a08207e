// The independent copy engine on small Worlds, and the copy store's receipts, retirement, undo
// refusals and recovery gate on disk.
#include <gtest/gtest.h>

#include <algorithm>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/copy/copy_store.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
// The identity in its plain form, lower case with dashes. The requests built by request() use it,
// so its receipt and copied identities can be worked out in the tests.
constexpr const char* kId = "6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b";

// Builds a World around the given entities. The extra text follows the entity list directly, so it
// must start with a comma. The stored schema version is 12, which lets a test see that a copy
// writes a newer one.
json::Value world(const std::string& id, const std::string& entities, const std::string& extra = "") {
  return *json::parse(R"({"id":")" + id +
                      R"(","name":"W","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z",)"
                      R"("schemaVersion":12,"entities":[)" +
                      entities + "]" + extra + "}");
}

// Builds a request by way of the program's own reader. The same arguments give the same request
// under the same identity, so tests can call it again in place of keeping one. Entry ids are
// quoted without escaping and must not hold quotes or backslashes.
IndependentCopyRequest request(std::vector<std::string> entries, std::string references = "{}",
                               std::string names = "{}") {
  std::string list;
  for (const auto& e : entries) list += (list.empty() ? "\"" : ",\"") + e + "\"";
  auto read = read_copy_request(*json::parse(R"({"operationId":")" + std::string(kId) + R"(","entries":[)" +
                                             list + R"(],"references":)" + references + R"(,"names":)" +
                                             names + R"(,"includeNotes":false})"));
  EXPECT_TRUE(read) << (read ? "" : read.error());
  return read ? *read : IndependentCopyRequest{};
}

// Answers the names in plan order, which the tests compare as a whole.
std::vector<std::string> names_of(const IndependentCopyPlan& plan) {
  std::vector<std::string> names;
  for (const json::Value& entry : plan.entries) names.push_back(entry["name"].as_string());
  return names;
}

TEST(IndependentCopyEngine, RefusesBadSelectionsAndOperationIds) {
  const json::Value source = world("s", R"({"id":"a","kind":"k","name":"Ada"})");
  const json::Value destination = world("d", "");
  std::vector<std::string> many;
  // One more than the limit of 500, with ids that do not exist in the source: the count is judged
  // before the entries are looked up.
  for (int i = 0; i < 501; ++i) many.push_back("e" + std::to_string(i));
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "Choose between one and 500 entries to copy."},
      {many, "Choose between one and 500 entries to copy."},
      {{"a", "a"}, "Choose each entry once."},
      {{"gone"}, "A selected source entry no longer exists."},
  };
  for (const auto& [entries, text] : cases) {
    auto plan = copy_entries_independently(source, destination, request(entries));
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error(), text);
  }
  // Here the reader refuses the identity, before any World is involved.
  auto bad = read_copy_request(
      *json::parse(R"({"operationId":"not-a-uuid","entries":["a"],"references":{},"includeNotes":false})"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Invalid independent-copy operation ID.");
  // A key the request does not have is refused, not skipped.
  auto extra =
      read_copy_request(*json::parse(R"({"operationId":")" + std::string(kId) +
                                     R"(","entries":["a"],"references":{},"includeNotes":false,"more":1})"));
  ASSERT_FALSE(extra);
  EXPECT_NE(extra.error().find("unknown field `more`"), std::string::npos) << extra.error();
  // Every UUID spelling is accepted and kept exactly as sent: it names the receipt and enters
  // every copy identity unchanged.
  for (const std::string spelling :
       {"{6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B}", "urn:uuid:6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b",
        "6F1C2B3A4D5E4F608A7B9C0D1E2F3A4B", "6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"}) {
    // All four spellings stand for one UUID and reduce to the same plain form, but the lines below
    // show that names are built from the spelling sent, not from this form.
    EXPECT_EQ(canonical_uuid(spelling), std::optional<std::string>(kId)) << spelling;
    EXPECT_EQ(*copy_receipt_path(spelling), ".world-copies/" + spelling + ".json");
    auto sent =
        read_copy_request(*json::parse(R"({"operationId":)" + json::write_compact(json::Value(spelling)) +
                                       R"(,"entries":["a"],"references":{},"includeNotes":false})"));
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_EQ(sent->operation_id, spelling);
    auto plan = copy_entries_independently(source, destination, *sent);
    ASSERT_TRUE(plan) << plan.error();
    // A copied identity follows from the operation, a kind word and the source id, so it can be
    // worked out again at any time and always starts with the operation's own prefix.
    EXPECT_EQ(plan->entries[0]["id"].as_string(), copy_identity(spelling, "entry", "a"));
    EXPECT_EQ(copy_identity(spelling, "entry", "a").rfind("copy-" + spelling + "-", 0), 0u);
  }
}

TEST(IndependentCopyEngine, NamesCopiesApartFromTheDestinationsEntries) {
  const json::Value source =
      world("s", R"({"id":"a","kind":"k","name":"Ada"},{"id":"b","kind":"k","name":"Ada"},)"
                 R"({"id":"c","kind":"k","name":"  Cy  "},{"id":"d","kind":"k","name":"   "})");
  // The two entries share a name and the destination is empty, so the second has to step aside for
  // the first: names already given in the same copy count as taken.
  auto two = copy_entries_independently(source, world("d", ""), request({"b", "a"}));
  ASSERT_TRUE(two) << two.error();
  EXPECT_EQ(names_of(*two), (std::vector<std::string>{"Ada", "Ada (copy 1)"}));
  // Both "Ada" and "Ada (copy 1)" are taken, so the number goes on to 2. The spaces around "Cy"
  // are trimmed away. The raw string has a delimiter of its own because the text holds a bracket
  // followed by a quote.
  auto third = copy_entries_independently(
      source,
      world("d", R"j({"id":"x","kind":"k","name":"Ada"},{"id":"y","kind":"k","name":"Ada (copy 1)"})j"),
      request({"a", "c"}));
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(names_of(*third), (std::vector<std::string>{"Ada (copy 2)", "Cy"}));
  // The source and destination were both stored with version 12.
  EXPECT_EQ((*third).world["schemaVersion"].as_uint(), 37u);
  EXPECT_EQ(copy_entries_independently(source, world("d", ""), request({"d"})).error(),
            "Give the copied entry a name.");
  // Blank is judged by Unicode white space: a no-break, ideographic or next-line space alone is
  // no name, and a name is trimmed of them.
  for (const char* blank : {" ", "\\u00a0", "\\u3000", "\\u0085", "\\u2003\\t"})
    EXPECT_EQ(copy_entries_independently(source, world("d", ""),
                                         request({"a"}, "{}", R"({"a":")" + std::string(blank) + "\"}"))
                  .error(),
              "Give the copied entry a name.")
        << blank;
  // The no-break space before the name and the ideographic space after it go, leaving plain "Ada".
  auto spaced =
      copy_entries_independently(source, world("d", ""), request({"a"}, "{}", R"({"a":"\u00a0Ada\u3000"})"));
  ASSERT_TRUE(spaced) << spaced.error();
  EXPECT_EQ(names_of(*spaced), (std::vector<std::string>{"Ada"}));
}

// Accounts follow their entries: sources that cannot follow (outside the selection, the account's
// own entry, a repeat) become a history beside the account, after any earlier one.
TEST(IndependentCopyEngine, CarriesLoreAccountsWithTheirSourcesOrTheirHistory) {
  // Bo is the one entry that the copy below leaves out, so he can be a source only as history.
  const std::string entities =
      R"({"id":"a","kind":"person","name":"Ada"},{"id":"b","kind":"person","name":"Bo"},)"
      R"({"id":"s","kind":"person","name":"Sal"},{"id":"q","kind":"person","name":"Quin"})";
  // Account x names its sources as a, b, a, s and belongs to s itself. The second account has a
  // numeric id and an empty history already; the third has no source list at all.
  const json::Value source = world(
      "s", entities,
      R"(,"worldBuilding":{"version":1,"accountsByEntry":{"s":[{"id":"x","text":"Told","sourceIds":["a","b","a","s"]},)"
      R"({"id":7,"copiedSourceHistory":[],"sourceIds":["b"]},{"id":"n"}],"q":[],"a":[{"id":"z","sourceIds":[]}]}})");
  auto plan = copy_entries_independently(source, world("d", ""), request({"a", "s", "q"}));
  ASSERT_TRUE(plan) << plan.error();
  const std::string a = copy_identity(kId, "entry", "a"), s = copy_identity(kId, "entry", "s"),
                    q = copy_identity(kId, "entry", "q");
  const json::Value& building = plan->world["worldBuilding"];
  EXPECT_EQ(building["version"].as_uint(), 1u);
  const json::Value& told = building["accountsByEntry"][s][0];
  // The account's identity is made from its entry and its own id, here s and x.
  EXPECT_EQ(told["id"].as_string(), copy_identity(kId, "account", "s:x"));
  EXPECT_EQ(told["text"].as_string(), "Told");
  // Of a, b, a, s just the first a can follow, rewritten to the identity of its copy.
  EXPECT_EQ(json::write_compact(told["sourceIds"]), "[" + json::write_compact(json::Value(a)) + "]");
  // The rest become history in the order they stood: b is outside the selection, the second a is a
  // repeat, and s is the entry the account belongs to.
  EXPECT_EQ(json::write_compact(told["copiedSourceHistory"]),
            R"([{"id":"b","name":"Bo"},{"id":"a","name":"Ada"},{"id":"s","name":"Sal"}])");
  const json::Value& later = building["accountsByEntry"][s][1];
  EXPECT_EQ(later["id"].as_string(), copy_identity(kId, "account", "s:"));  // a numeric id reads as empty
  // The earlier history is kept as it was, though empty, and the new one goes under the same key
  // with an underscore added, so nothing is overwritten.
  EXPECT_EQ(json::write_compact(later["copiedSourceHistory"]), "[]");
  EXPECT_EQ(json::write_compact(later["copiedSourceHistory_"]), R"([{"id":"b","name":"Bo"}])");
  // An account without a source list gets an empty one.
  EXPECT_EQ(json::write_compact(building["accountsByEntry"][s][2]["sourceIds"]), "[]");
  // An entry with an empty account list keeps that list under its new identity, so the count below
  // is three: a, s and q.
  EXPECT_EQ(json::write_compact(building["accountsByEntry"][q]), "[]");
  EXPECT_EQ(building["accountsByEntry"].as_object().size(), 3u);
  // A source of an account is enough to list an entry as unresolved; no field or relation names b
  // here.
  EXPECT_EQ(plan->unresolved, (std::vector<std::string>{"b"}));

  // The same copy again finds its accounts already there; a destination that cannot hold them is
  // refused; a World without accounts copies none and changes nothing.
  EXPECT_EQ(copy_entries_independently(source, plan->world, request({"a", "s", "q"})).error(),
            "The independent copy account identity already exists; review a new operation.");
  // Entry q has no accounts to bring, just an empty list, and still the destination's null in
  // place of the account map is refused.
  EXPECT_EQ(copy_entries_independently(source, world("d", "", R"(,"worldBuilding":{"accountsByEntry":null})"),
                                       request({"q"}))
                .error(),
            "Invalid destination lore accounts");
  auto none = copy_entries_independently(world("s", entities), world("d", ""), request({"a"}));
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->world.find("worldBuilding"));
}

TEST(IndependentCopyEngine, DetachesWhatLeavesTheSelectionIntoText) {
  const json::Value source =
      world("s",
            R"({"id":"a","kind":"person","name":"Ada","parentId":"h","fields":{"home":"rome"}},)"
            R"({"id":"b","kind":"person","name":"Bo","fields":{"home":"rome"}},)"
            R"({"id":"h","kind":"house","name":"Vell"},{"id":"rome","kind":"place","name":"Rome"})",
            R"(,"propertyTemplates":[{"id":"t","kind":"person","name":"People","fields":[)"
            R"({"id":"home","label":"Home","type":"entity"}]}],)"
            R"("relations":[{"id":"r1","from":"a","to":"b","kind":"sibling_of"},)"
            R"({"id":"r2","from":"b","to":"rome","kind":"lives_in"}])");
  // With a and b chosen, the parent h and the place rome stay behind. Rome is named by two fields
  // and a relation but is listed once.
  auto plan = copy_entries_independently(source, world("d", ""), request({"a", "b"}));
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->unresolved, (std::vector<std::string>{"h", "rome"}));
  // The text field that takes the place of a reference gets its identity from the entry kind and
  // the field id. Both people therefore share one, and each holds the name "Rome" rather than an
  // id.
  const std::string detached = copy_identity(kId, "detached", "person:home");
  const json::Value& ada = plan->entries[0];
  const json::Value& bo = plan->entries[1];
  EXPECT_EQ(ada["fields"][detached].as_string(), "Rome");
  EXPECT_EQ(bo["fields"][detached].as_string(), "Rome");
  EXPECT_EQ(plan->template_fields, 2u);  // the copied field and one shared detached field
  // The parent is dropped as a reference and its name goes into the text, after a blank line. Ada
  // had no text before, so hers starts with the two line breaks.
  EXPECT_FALSE(ada.find("parentId"));
  EXPECT_EQ(ada["body"].as_string(), "\n\nVell");
  // The relation from Bo to Rome is written out as names around its kind, with the underscore of
  // lives_in turned into a space.
  EXPECT_EQ(bo["body"].as_string(), "\n\nBo \u00b7 lives in \u00b7 Rome");
  // The relation between the two chosen entries survives, with both ends moved to the copies.
  ASSERT_EQ(plan->world["relations"].size(), 1u);
  EXPECT_EQ(plan->world["relations"][0]["from"].as_string(), copy_identity(kId, "entry", "a"));
  EXPECT_EQ(plan->world["relations"][0]["to"].as_string(), copy_identity(kId, "entry", "b"));
  // A reference mapped to a destination entry follows it; one mapped to nothing there is refused.
  const json::Value destination = world("d", R"({"id":"paris","kind":"place","name":"Paris"})");
  auto mapped = copy_entries_independently(source, destination, request({"b"}, R"({"rome":"paris"})"));
  ASSERT_TRUE(mapped) << mapped.error();
  // Once rome is mapped to paris the field stays a reference. It is then a copied field and no
  // detached one, so its identity is made with another kind word.
  EXPECT_EQ(mapped->entries[0]["fields"][copy_identity(kId, "field", "person:home")].as_string(), "paris");
  EXPECT_EQ(copy_entries_independently(source, destination, request({"b"}, R"({"rome":"nowhere"})")).error(),
            "A mapped destination entry is missing or ambiguous.");
  // The plan as the front end gets it: each reference in its record's key order, an undecided
  // choice written as null.
  const std::string written = write_copy_plan_json(*plan);
  EXPECT_NE(written.find(R"("references":[{"id":"h","name":"Vell","choice":null,"detachOnly":false},)"),
            std::string::npos)
      << written;
  EXPECT_NE(write_copy_plan_json(*mapped).find(R"("name":"Rome","choice":"paris","detachOnly":)"),
            std::string::npos)
      << write_copy_plan_json(*mapped);
  ASSERT_TRUE(json::parse(written));
  EXPECT_EQ((*json::parse(written))["unresolved"].size(), 2u);
  // The plan's own keys in their declared order.
  std::vector<std::size_t> at;
  // The place of each key in the text is collected, and the places must rise. Keys that belong to
  // nested records are told apart by the quotes and the colon around the name.
  for (const char* key : {"entries", "notes", "noteCards", "references", "templateFields", "templates",
                          "warnings", "unresolved", "assets"})
    at.push_back(written.find("\"" + std::string(key) + "\":"));
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << written;
  EXPECT_EQ(written.rfind("{\"entries\":", 0), 0u) << written;
}

TEST(IndependentCopyEngine, AnEntryLeftBehindByOneRelationStaysUnmappedForTheNext) {
  // Two relations and one lore account all point from or to Bo, who is not chosen.
  const json::Value source = world(
      "s", R"({"id":"a","kind":"person","name":"Ada"},{"id":"b","kind":"person","name":"Bo"})",
      R"(,"relations":[{"id":"r1","from":"b","to":"a","kind":"parent_of"},)"
      R"({"id":"r2","from":"b","to":"a","kind":"mentor_of"}],)"
      R"("worldBuilding":{"version":1,"accountsByEntry":{"a":[{"id":"x","text":"Told","sourceIds":["b"]}]}})");
  auto plan = copy_entries_independently(source, world("d", ""), request({"a"}));
  ASSERT_TRUE(plan) << plan.error();
  // Neither relation may survive. If turning the first into text made Bo count as mapped, the
  // second would be copied with an end that is not in the destination.
  EXPECT_EQ(plan->world["relations"].size(), 0u) << json::write_compact(plan->world["relations"]);
  // Each relation becomes a paragraph of its own, in stored order. The names keep the direction of
  // the relation, so Bo comes first although the text is Ada's.
  EXPECT_EQ(plan->entries[0]["body"].as_string(),
            "\n\nBo \u00b7 parent of \u00b7 Ada\n\nBo \u00b7 mentor of \u00b7 Ada");
  const json::Value& told =
      plan->world["worldBuilding"]["accountsByEntry"][copy_identity(kId, "entry", "a")][0];
  // The account is handled after the relations and must also see Bo as left behind: he goes into
  // the history and not into the sources.
  EXPECT_EQ(json::write_compact(told["sourceIds"]), "[]");
  EXPECT_EQ(json::write_compact(told["copiedSourceHistory"]), R"([{"id":"b","name":"Bo"}])");
}

TEST(IndependentCopyEngine, RewritesWikiTextAsTheWorldsScannerReadsIt) {
  // The body goes through the JSON writer, which escapes its line breaks and quotes. Entry c is
  // never chosen below, so links to it have to be detached.
  const auto source_with = [](const std::string& body) {
    return world("s", R"({"id":"a","kind":"k","name":"Ada","body":)" +
                          json::write_compact(json::Value(body)) +
                          R"(},{"id":"b","kind":"k","name":"Bo"},{"id":"c","kind":"k","name":"C. Vell"})");
  };
  const std::string b = copy_identity(kId, "entry", "b");
  // A link to the chosen b gets the new identity. A link to c becomes its label, or the entry's
  // name when it has none, with Markdown marks escaped: "the *sister*" gets a backslash before
  // each star. Code spans and fenced blocks stay as they are. A label over two lines is kept for b
  // but refused for c. The last body is 2 * 1024 * 1024 + 1 bytes, one over the limit.
  const struct {
    std::string body;
    std::string copied;  // or the refusal
  } cases[] = {
      {"See [[b|Bo]] and [[c|the *sister*]].", "See [[" + b + "|Bo]] and the \\*sister\\*."},
      {"Code `[[c|x]]` stays; [[c|C.]] goes.", "Code `[[c|x]]` stays; C\\. goes."},
      {"```\n[[c|x]]\n```\n", "```\n[[c|x]]\n```\n"},
      {"[[b]] meets [[c]].", "[[" + b + "]] meets C\\. Vell."},
      {"a paragraph [[b|label\nover two]] lines", "a paragraph [[" + b + "|label\nover two]] lines"},
      {"a paragraph [[c|label\nover two]] lines",
       "A wrapped Wiki reference cannot be detached safely. Map it to a destination entry or copy its "
       "dependency."},
      {std::string(2'097'153, 'a'), "A Wiki text field exceeds the 2 MiB merge review limit."},
  };
  for (const auto& c : cases) {
    auto plan = copy_entries_independently(source_with(c.body), world("d", ""), request({"a", "b"}));
    // The text or the refusal lands in one string, so a single column of the table serves for
    // both.
    const std::string got = plan ? plan->entries[0]["body"].as_string() : plan.error();
    // Cut to 60 characters, so that a failure of the 2 MiB row does not print it whole.
    EXPECT_EQ(got, c.copied) << c.body.substr(0, 60);
  }
}

// Pictures shown from the World's image folder are listed for copying and rebuilt under their
// copies' names; pictures from elsewhere and all other text stay as written.
TEST(IndependentCopyEngine, CopiesThePicturesACopiedTextShows) {
  // A copied picture is named by an identity made from its old name, followed by the old extension
  // with its letter case kept. A name without an extension gets .bin.
  const std::string pic = copy_identity(kId, "asset", "pic.png") + ".png";
  const std::string raw = copy_identity(kId, "asset", "raw") + ".bin";
  const std::string jpg = copy_identity(kId, "asset", "photo.JPG") + ".JPG";
  // Rebuilt pictures have their destination in angle brackets and their title in double quotes,
  // with a quote written as &quot; and a backslash as &#92;. A picture given by reference is
  // rebuilt inline while its definition line stays. Web addresses, and those starting with two
  // slashes, are left alone; a path into a subfolder is refused.
  const struct {
    std::string body;
    std::string copied;  // or the refusal
    // From the old file name to the copy's. A picture shown twice is listed once.
    std::map<std::string, std::string> assets;
  } cases[] = {
      {"![A map](pic.png) and again ![x](pic.png)",
       "![A map](<" + pic + ">) and again ![x](<" + pic + ">)",
       {{"pic.png", pic}}},
      {"![web](https://example.org/a.png) ![far](//host/a.png)",
       "![web](https://example.org/a.png) ![far](//host/a.png)",
       {}},
      {"![in](images/pic.png)",
       "An owned image has an unsupported path. Keep it in the World's image folder before copying.",
       {}},
      {"![c1](\u0085pic.png)",
       "An owned image has an unsupported path. Keep it in the World's image folder before copying.",
       {}},
      {R"(![say "hi" \[now\]](pic.png "a \"q\" \\ b"))",
       R"(![say "hi" \[now\]](<)" + pic + R"(> "a &quot;q&quot; &#92; b"))",
       {{"pic.png", pic}}},
      {"![nothing]()", "![nothing](<>)", {}},
      {"![ref][r]\n\n[r]: raw\n", "![ref](<" + raw + ">)\n\n[r]: raw\n", {{"raw", raw}}},
      {"![ref][r]\n\n[r]: raw \"The \\\"map\\\"\"\n",
       "![ref](<" + raw + "> \"The &quot;map&quot;\")\n\n[r]: raw \"The \\\"map\\\"\"\n",
       {{"raw", raw}}},
      {"![ref][r]\n\n[r]: <raw> 'T'\n", "![ref](<" + raw + "> \"T\")\n\n[r]: <raw> 'T'\n", {{"raw", raw}}},
      {"![`code` and *em*](photo.JPG)", "![code and em](<" + jpg + ">)", {{"photo.JPG", jpg}}},
      {"`![code](pic.png)` stays", "`![code](pic.png)` stays", {}},
      {"![`a[0]*b` &amp; c](pic.png)", "![a\\[0\\]*b & c](<" + pic + ">)", {{"pic.png", pic}}},
      {"![`` x_`y`_ `` &#233;&#x41; &bogus; a`b](pic.png)",
       "![x_`y`_ \u00e9A &bogus; a`b](<" + pic + ">)",
       {{"pic.png", pic}}},
      // The description as CommonMark reads it: literal brackets and marks stay, raw HTML adds
      // nothing, an autolink gives its address, a nested picture its words, a break a line feed.
      {"![Chart [2020]](pic.png)", "![Chart \\[2020\\]](<" + pic + ">)", {{"pic.png", pic}}},
      {"![5 * 3 _x](pic.png)", "![5 * 3 _x](<" + pic + ">)", {{"pic.png", pic}}},
      {"![`[*x*]` *y* __z__](pic.png)", "![\\[*x*\\] y z](<" + pic + ">)", {{"pic.png", pic}}},
      {"![a <b>x</b>](pic.png)", "![a x](<" + pic + ">)", {{"pic.png", pic}}},
      {"![see <https://x.org>](pic.png)", "![see https://x.org](<" + pic + ">)", {{"pic.png", pic}}},
      {"![a ![i](raw) b](pic.png)", "![a i b](<" + pic + ">)", {{"pic.png", pic}}},
      {"> ![two\n> lines](pic.png)", "> ![two\nlines](<" + pic + ">)", {{"pic.png", pic}}},
      {"[![in a link](pic.png)](https://x.org) ![second &lt;](raw)",
       "[![in a link](<" + pic + ">)](https://x.org) ![second <](<" + raw + ">)",
       {{"pic.png", pic}, {"raw", raw}}},
  };
  for (const auto& c : cases) {
    const json::Value source = world(
        "s", R"({"id":"a","kind":"k","name":"Ada","body":)" + json::write_compact(json::Value(c.body)) + "}");
    auto plan = copy_entries_independently(source, world("d", ""), request({"a"}));
    const std::string got = plan ? plan->entries[0]["body"].as_string() : plan.error();
    EXPECT_EQ(got, c.copied) << c.body;
    // A refused copy has no plan, so the rows that expect a refusal have their text compared and
    // nothing more.
    if (plan) {
      EXPECT_EQ(plan->assets, c.assets) << c.body;
    }
  }
}

TEST(IndependentCopyEngine, RefusesCopiedAnswersTheirPropertiesRuleOut) {
  // One property of each kind the answers below try: number, date, a choice of two options, a
  // reference to a place and free text.
  const std::string fields =
      R"([{"id":"n","label":"Age","type":"number"},{"id":"d","label":"Born","type":"date"},)"
      R"({"id":"s","label":"Rank","type":"select","options":["Low","High"]},)"
      R"({"id":"e","label":"Home","type":"entity","entityKind":"place"},{"id":"t","label":"Motto","type":"text"}])";
  // The lambda is called at once with "Age"; the result is the whole refusal, with curly quotes
  // around the property and the entry.
  const std::string mismatch = [](const char* label) {
    return std::string("The answer to \u2018") + label +
           "\u2019 on \u2018Ada\u2019 does not match its property type. Correct it before copying.";
  }("Age");
  // White space around a number is ignored, Unicode spaces included, and a blank answer counts as
  // none. "inf" is no number, a date must be whole, so "1.5" fails where "-12" passes, and
  // 9007199254740992, which is 2 to the power of 53, is already refused. An option has to match in
  // letter case: "high" is not "High".
  const struct {
    const char* answers;
    std::string outcome;  // empty when the copy is made
  } cases[] = {
      {R"({"n":" 4.5 ","d":"-12","s":"High","t":"anything","e":"b"})", ""},
      {R"({"n":"   "})", ""},
      {R"({"n":"\u00a0\u3000"})", ""},
      {R"({"n":"\u00a04.5\u2003"})", ""},
      {R"({"n":"four"})", mismatch},
      {R"({"n":"inf"})", mismatch},
      {R"({"d":"1.5"})",
       std::string("The answer to \u2018Born\u2019 on \u2018Ada\u2019 does not match its property "
                   "type. Correct it before copying.")},
      {R"({"d":"9007199254740992"})",
       std::string("The answer to \u2018Born\u2019 on \u2018Ada\u2019 does not "
                   "match its property type. Correct it before copying.")},
      {R"({"s":"high"})", std::string("The answer to \u2018Rank\u2019 on \u2018Ada\u2019 does not match its "
                                      "property type. Correct it before copying.")},
  };
  for (const auto& c : cases) {
    const json::Value source =
        world("s",
              std::string(R"({"id":"a","kind":"person","name":"Ada","fields":)") + c.answers +
                  R"(},{"id":"b","kind":"place","name":"Rome"})",
              R"(,"propertyTemplates":[{"id":"t","kind":"person","name":"People","fields":)" + fields + "}]");
    // Both entries are chosen, so the place that the first row's reference names is copied along
    // with it.
    auto plan = copy_entries_independently(source, world("d", ""), request({"a", "b"}));
    // An empty string stands for a copy that was made, which keeps success and refusal in one
    // comparison.
    EXPECT_EQ(plan ? std::string() : plan.error(), c.outcome) << c.answers;
  }
}

// Two Worlds on disk, the source in S and the destination in D. A test that writes another
// destination puts its text into destination_bytes as well when it later compares the undone file
// with it.
class IndependentCopyStore : public testing::ProjectTest {
 protected:
  void SetUp() override {
    // The base goes first, since the folders below are made under its root().
    ProjectTest::SetUp();
    fs::create_directories(root() / "S");
    fs::create_directories(root() / "D");
    testing::write_text(source(), json::write_compact(world("s", R"({"id":"a","kind":"k","name":"Ada"})")));
    destination_bytes = json::write_compact(world("d", ""));
    testing::write_text(destination(), destination_bytes);
  }
  fs::path source() const { return root() / "S/world.json"; }
  fs::path destination() const { return root() / "D/world.json"; }
  // Reviews and applies in one go, with the revision the review answered. A refused review gives
  // its own error, so a test can read from this call why nothing was copied.
  Result<IndependentCopyResult> apply() {
    auto review = build_independent_copy_review(source(), destination(), {}, request({"a"}));
    if (!review) return std::move(review).take_error();
    return apply_independent_copy(source(), destination(), {}, request({"a"}), review->revision);
  }
  std::string destination_bytes;
};

// The review keeps the destination as the owner roots its apply writes under, and shows the
// destination file from them.
TEST_F(IndependentCopyStore, KeepsTheDestinationOwnerRoots) {
  auto review = build_independent_copy_review(source(), destination(), {}, request({"a"}));
  ASSERT_TRUE(review) << review.error();
  // The roots are kept in canonical form, so the expected folder is resolved too; the temporary
  // folder may itself be reached through a link.
  const fs::path folder = fs::canonical(root() / "D");
  EXPECT_EQ(review->destination_roots, (TransactionOwners{{"world", folder}}));
  EXPECT_EQ((*json::parse(independent_copy_review_json(*review)))["destinationFile"].as_string(),
            (folder / "world.json").string());
}

// The receipt is bound to the hash of the compact [source path, request], and an undo removes
// only the images named with the operation's own copy prefix, whatever else the name holds.
TEST_F(IndependentCopyStore, BindsItsReceiptToTheRequestHashAndKnowsItsOwnImages) {
  ASSERT_TRUE(apply());
  const fs::path canonical = fs::canonical(source());
  const std::string hash = copy_request_hash(canonical, request({"a"}));
  // Worked out by hand to pin the hashed text: a JSON list of the canonical source path and the
  // request object, without spaces. Another order or spacing would give another hash, and receipts
  // already on disk would no longer match their requests.
  EXPECT_EQ(hash, content_hash_hex("[" + json::write_compact(json::Value(canonical.string())) + "," +
                                   write_copy_request_json(request({"a"})) + "]"));
  const fs::path path = root() / "D/.world-copies" / (std::string(kId) + ".json");
  auto receipt = read_copy_receipt(testing::read_text(path));
  ASSERT_TRUE(receipt) << receipt.error();
  EXPECT_EQ(receipt->request_hash, hash);

  const std::string own = "copy-" + std::string(kId) + "-";
  // A name counts when it starts with this operation's prefix and has no folder in it. Two dots
  // inside the name do no harm, while a subfolder, another operation's identity, a missing dash
  // after the identity or a folder in front each rule it out.
  const std::pair<std::string, bool> names[] = {
      {own + "a.png", true},
      {own + "a..b.png", true},
      {own + "sub/a.png", false},
      {"copy-" + std::string("0a0b0c0d-0000-4000-8000-000000000000") + "-a.png", false},
      {"copy-" + std::string(kId) + ".png", false},
      {"world/" + own + "a.png", false},
  };
  for (const auto& [name, generated] : names)
    EXPECT_EQ(is_generated_copy_image(kId, name), generated) << name;
}

TEST_F(IndependentCopyStore, KeepsTheEarlierWorldInTheReceipt) {
  ASSERT_TRUE(apply());
  const fs::path receipts = root() / "D/.world-copies";
  auto receipt = read_copy_receipt(testing::read_text(receipts / (std::string(kId) + ".json")));
  ASSERT_TRUE(receipt) << receipt.error();
  // A small World fits into the receipt as text, byte for byte, so there is no second file beside
  // it.
  EXPECT_EQ(receipt->world_before, destination_bytes);
  EXPECT_FALSE(fs::exists(receipts / (std::string(kId) + ".before.json")));
  ASSERT_TRUE(undo_independent_copy(destination(), {}, std::string(kId)));
  EXPECT_EQ(testing::read_text(destination()), destination_bytes);
}

// A World of 18 MB whose quotes are escaped twice in the receipt would make a receipt too large
// to be read back, so that World goes beside it.
TEST_F(IndependentCopyStore, KeepsAWorldTooLargeForTheReceiptBesideIt) {
  auto large = world("d", "");
  // Nine million quotes take 18 million bytes in the World, as each gets a backslash. Inside the
  // receipt both characters are escaped again, which makes four bytes of each quote, or 36
  // million.
  large.as_object().insert_or_assign("description", json::Value(std::string(9'000'000, '"')));
  destination_bytes = json::write_compact(large);
  testing::write_text(destination(), destination_bytes);
  auto applied = apply();
  ASSERT_TRUE(applied) << applied.error();
  const fs::path receipts = root() / "D/.world-copies";
  const std::string receipt_text = testing::read_text(receipts / (std::string(kId) + ".json"));
  // The receipt keeps its other members and stays small, now that the World is outside it.
  EXPECT_LT(receipt_text.size(), 4096u);
  // An empty earlier World goes together with the .before.json file below, which holds the bytes
  // that undo writes back.
  EXPECT_EQ(read_copy_receipt(receipt_text)->world_before, "");
  EXPECT_EQ(testing::read_text(receipts / (std::string(kId) + ".before.json")), destination_bytes);
  ASSERT_TRUE(undo_independent_copy(destination(), {}, std::string(kId)));
  EXPECT_EQ(testing::read_text(destination()), destination_bytes);
}

TEST_F(IndependentCopyStore, UndoTellsWhereTheEarlierWorldIsWrong) {
  ASSERT_TRUE(apply());
  const fs::path path = root() / "D/.world-copies" / (std::string(kId) + ".json");
  auto receipt = read_copy_receipt(testing::read_text(path));
  ASSERT_TRUE(receipt) << receipt.error();
  // This is valid JSON but no valid World, because the id is a number. It stands on the second
  // line so that the error can be seen to tell the place.
  receipt->world_before = "{\n  \"id\": 5\n}";
  // Just the receipt is changed. The destination stays as the copy left it, so undo is not stopped
  // by the check for later edits and comes to read the earlier World.
  testing::write_text(path, write_copy_receipt(*receipt));
  auto undone = undo_independent_copy(destination(), {}, std::string(kId));
  ASSERT_FALSE(undone);
  EXPECT_NE(undone.error().find("line 2 column"), std::string::npos) << undone.error();
}

// Apply, a repeated apply and undo answer the World as its record writes it, not the stored
// document's own members.
TEST_F(IndependentCopyStore, AnswersTheWorldInItsRecordsForm) {
  // Reads a stored World into its typed record and writes it out again, which is the form the
  // answers should have.
  const auto record_form = [](const std::string& stored) {
    auto typed = model::deserialize_world_value_ref(*json::parse(stored));
    std::string out;
    if (typed) model::world_to_json_writer(*typed, out);
    return out;
  };
  // Takes the World out of an answer in compact form. An error comes back as its text, so a failed
  // call shows its reason in the comparison.
  const auto answered = [](const Result<IndependentCopyResult>& result) {
    if (!result) return result.error();
    auto parsed = json::parse(independent_copy_result_json(*result));
    return parsed ? json::write_compact((*parsed)["world"]) : std::string("not JSON");
  };
  // Members a record leaves at their defaults, as an older or another writer may have stored them.
  destination_bytes = json::write_compact(
      world("d", R"({"id":"z","kind":"k","name":"Zed","aliases":[],"tags":[],"pinned":false})",
            R"(,"relations":[])"));
  testing::write_text(destination(), destination_bytes);
  const std::string copied = answered(apply());
  // Both sides are parsed and written compactly, so that spacing plays no part and members and
  // their order decide.
  EXPECT_EQ(copied, json::write_compact(*json::parse(record_form(testing::read_text(destination())))));
  // Guards the test itself: if the stored form and the record's form were equal here, the
  // comparison above would prove nothing.
  EXPECT_NE(copied, json::write_compact(*json::parse(testing::read_text(destination()))));
  // The repeat brings an empty revision and still gets the first answer. A completed copy is thus
  // known by its identity and request before any revision is judged.
  EXPECT_EQ(answered(apply_independent_copy(source(), destination(), {}, request({"a"}), "")), copied);
  // After the undo the file has its old bytes again, but the answer is in the record's form here
  // too.
  EXPECT_EQ(answered(undo_independent_copy(destination(), {}, std::string(kId))),
            json::write_compact(*json::parse(record_form(destination_bytes))));
}

// A picture the copied text shows arrives in the destination's image folder under its copy's name.
TEST_F(IndependentCopyStore, CopiesThePictureFilesACopiedTextShows) {
  testing::write_text(source(), json::write_compact(world(
                                    "s", R"j({"id":"a","kind":"k","name":"Ada","body":"![m](pic.png)"})j")));
  // A World's pictures lie in a folder named world beside its world.json.
  fs::create_directories(root() / "S/world");
  testing::write_text(root() / "S/world/pic.png", "picture bytes");
  ASSERT_TRUE(apply());
  const std::string copy = copy_identity(kId, "asset", "pic.png") + ".png";
  // The bytes arrive in D/world, a folder that did not exist before and that the copy had to make.
  EXPECT_EQ(testing::read_text(root() / "D/world" / copy), "picture bytes");
  auto after = json::parse(testing::read_text(destination()));
  ASSERT_TRUE(after);
  // The text and the file must use one and the same name, or the copied text would show a picture
  // that is not there.
  EXPECT_EQ((*after)["entities"][0]["body"].as_string(), "![m](<" + copy + ">)");
}

// The media folder a copy made goes with its undo, unless the author has put a file of their own
// there meanwhile.
TEST_F(IndependentCopyStore, UndoRemovesTheMediaFolderItMadeWhenOnlyItsImagesAreThere) {
  testing::write_text(source(), json::write_compact(world(
                                    "s", R"j({"id":"a","kind":"k","name":"Ada","body":"![m](pic.png)"})j")));
  fs::create_directories(root() / "S/world");
  testing::write_text(root() / "S/world/pic.png", "picture bytes");
  // Both rounds use the same identity.
  for (const bool own_file : {false, true}) {
    testing::write_text(destination(), destination_bytes);
    fs::remove_all(root() / "D/world");
    // The receipt of the first round has to go as well: it says that the copy was undone, and a
    // second apply under that identity would be refused.
    fs::remove_all(root() / "D/.world-copies");
    ASSERT_TRUE(apply());
    // Written between the copy and its undo, so it is not among the files the receipt knows.
    if (own_file) testing::write_text(root() / "D/world/mine.png", "mine");
    ASSERT_TRUE(undo_independent_copy(destination(), {}, std::string(kId)));
    // The folder is to remain exactly when the author's file lies in it.
    EXPECT_EQ(fs::exists(root() / "D/world"), own_file);
    if (own_file) {
      EXPECT_EQ(testing::read_text(root() / "D/world/mine.png"), "mine");
    }
  }
}

// An identity in upper-case hexadecimal names its receipt in upper case, and undo finds it so.
TEST_F(IndependentCopyStore, NamesTheReceiptByTheIdentityAsSent) {
  const std::string upper = "6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B";
  IndependentCopyRequest sent = request({"a"});
  // The identity is put straight into the request, in place of the lower-case one that request()
  // gave it.
  sent.operation_id = upper;
  auto review = build_independent_copy_review(source(), destination(), {}, sent);
  ASSERT_TRUE(review) << review.error();
  ASSERT_TRUE(apply_independent_copy(source(), destination(), {}, sent, review->revision));
  auto receipt = read_copy_receipt(testing::read_text(root() / "D/.world-copies" / (upper + ".json")));
  ASSERT_TRUE(receipt) << receipt.error();
  EXPECT_EQ(receipt->operation_id, upper);
  // No receipt appears under the plain form, so a lookup has to use the spelling that was sent.
  EXPECT_FALSE(fs::exists(root() / "D/.world-copies" / (std::string(kId) + ".json")));
  ASSERT_TRUE(undo_independent_copy(destination(), {}, upper));
  EXPECT_EQ(testing::read_text(destination()), destination_bytes);
}

// The receipt's hashes: the request enters its hash as an object beside the canonical source
// path, and the source revision covers what the inspection read but not its folders.
TEST_F(IndependentCopyStore, TheReceiptHashesTheRequestObjectAndTheOwnersFiles) {
  ASSERT_TRUE(apply());
  auto receipt =
      read_copy_receipt(testing::read_text(root() / "D/.world-copies" / (std::string(kId) + ".json")));
  ASSERT_TRUE(receipt) << receipt.error();
  const std::string canonical_source = fs::canonical(source()).string();
  // The request goes in as an object. Written as a quoted string inside the list it would hash
  // differently.
  EXPECT_EQ(receipt->request_hash, content_hash_hex("[" + json::write_compact(json::Value(canonical_source)) +
                                                    "," + write_copy_request_json(request({"a"})) + "]"));
  // The copy leaves the source untouched, so reading it again gives the state that the receipt was
  // made from.
  auto inspection = read_world_with_owner(source(), {});
  ASSERT_TRUE(inspection) << inspection.error();
  // The hashed text lists each file with its owner, its path below that owner and the hash of its
  // bytes, followed by null and an empty object for this lone World. No folder of the source
  // appears in it.
  EXPECT_EQ(receipt->source_revision,
            content_hash_hex(R"([[{"owner":"world","path":"world.json","revision":")" +
                             content_hash_hex(testing::read_text(source())) + R"("}],null,{}])"));
  EXPECT_EQ(receipt->source_revision, copy_owner_revision(*inspection));
}

TEST_F(IndependentCopyStore, RefusesAFolderWhoseNameIsNotUnicode) {
  // The byte FF cannot occur in UTF-8, though Linux allows it in a file name.
  const fs::path odd = root() / "D\xff";
  fs::create_directories(odd);
  testing::write_text(odd / "world.json", destination_bytes);
  // The review already refuses, before anything is written, which the unchanged bytes below
  // confirm.
  auto review = build_independent_copy_review(source(), odd / "world.json", {}, request({"a"}));
  ASSERT_FALSE(review);
  EXPECT_EQ(review.error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(testing::read_text(odd / "world.json"), destination_bytes);
}

// The source is made canonical before the identity names a receipt: a missing source answers
// as such whatever identity came with it.
TEST_F(IndependentCopyStore, AMissingSourceAnswersBeforeTheIdentityIsJudged) {
  const fs::path missing = root() / "gone/world.json";
  // The expected text is asked from canonical_path itself, so the test does not depend on its
  // wording.
  const std::string expected = canonical_path(missing).error();
  IndependentCopyRequest sent = request({"a"});
  // This identity is no UUID and would be refused for itself, so the path's error shows which of
  // the two is judged first.
  sent.operation_id = "nope";
  EXPECT_EQ(resolve_independent_copy(missing, destination(), {}, sent).error(), expected);
  EXPECT_EQ(apply_independent_copy(missing, destination(), {}, sent, "r").error(), expected);
  // Neither call got as far as making the receipt folder in the destination.
  EXPECT_FALSE(fs::exists(root() / "D/.world-copies"));
}

// A source folder whose name is not Unicode is written into the receipt as text, so the receipt
// reads back and the identity answers again.
TEST_F(IndependentCopyStore, ASourceFolderNotInUnicodeGivesAReceiptThatReadsBack) {
  const fs::path odd = root() / "S\xff";
  fs::create_directories(odd);
  testing::write_text(odd / "world.json", testing::read_text(source()));
  // Nothing was applied under this identity, so resolving retires it, and that writes the receipt
  // read below.
  auto first = resolve_independent_copy(odd / "world.json", destination(), {}, request({"a"}));
  ASSERT_TRUE(first) << first.error();
  auto receipt =
      read_copy_receipt(testing::read_text(root() / "D/.world-copies" / (std::string(kId) + ".json")));
  ASSERT_TRUE(receipt) << receipt.error();
  // The bad byte is replaced by U+FFFD. The stored path is therefore a text to show and does not
  // name the folder on disk any more.
  EXPECT_EQ(receipt->source_file, (fs::canonical(root()) / "S\uFFFD/world.json").string());
  auto again = resolve_independent_copy(odd / "world.json", destination(), {}, request({"a"}));
  ASSERT_TRUE(again) << again.error();
  // The second call succeeds but holds no result, since nothing was ever copied under this
  // identity.
  EXPECT_FALSE(*again);
}

TEST_F(IndependentCopyStore, RefusesWhatItsReceiptsRuleOut) {
  // A retired identity is never applied; later edits keep an applied copy from being undone.
  ASSERT_TRUE(resolve_independent_copy(source(), destination(), {}, request({"a"})));
  EXPECT_EQ(apply().error(),
            "This uncommitted copy was retired by a new review. Use the new reviewed operation.");
  // A retired identity answers an undo as if the undo had been done already.
  EXPECT_EQ(undo_independent_copy(destination(), {}, kId).error(),
            "This independent copy has already been undone.");
  // A proper UUID without a receipt and a text that is no UUID give different errors.
  EXPECT_EQ(undo_independent_copy(destination(), {}, "0a0b0c0d-0000-4000-8000-000000000000").error(),
            "The independent-copy receipt is unavailable.");
  EXPECT_EQ(undo_independent_copy(destination(), {}, "nope").error(), "Invalid copy operation ID");

  // The receipt is complete but for `retired`, and then has one key too many. An unknown key is
  // refused even though the members before it were read.
  auto extra = read_copy_receipt(
      R"({"operationId":"x","requestHash":"","sourceFile":"","sourceRevision":"","worldBefore":"",)"
      R"("worldAfter":"","entryIds":[],"assets":{},"createdWorldDir":false,"undone":false,"more":1})");
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error(),
            "unknown field `more`, expected one of `operationId`, `requestHash`, `sourceFile`, "
            "`sourceRevision`, `worldBefore`, `worldAfter`, `entryIds`, `assets`, `createdWorldDir`, "
            "`undone`, `retired` at line 1 column 176");
  // Without `retired` the receipt still reads, and the copy counts as not retired.
  auto older = read_copy_receipt(
      R"({"operationId":"x","requestHash":"","sourceFile":"","sourceRevision":"","worldBefore":"{}",)"
      R"("worldAfter":"","entryIds":[],"assets":{},"createdWorldDir":false,"undone":false})");
  ASSERT_TRUE(older) << older.error();
  EXPECT_FALSE(older->retired);
  EXPECT_EQ(older->world_before, "{}");
}

TEST_F(IndependentCopyStore, UndoRefusesAWorldEditedSinceTheCopy) {
  ASSERT_TRUE(apply());
  // One space at the end leaves the JSON the same but not the bytes, and that is enough to count
  // as a later edit. Undo would otherwise write the earlier World over changes it had not noticed.
  testing::write_text(destination(), testing::read_text(destination()) + " ");
  EXPECT_EQ(
      undo_independent_copy(destination(), {}, kId).error(),
      "The destination has later edits. Open the copied entry and use its reviewed deletion action instead.");
}

TEST_F(IndependentCopyStore, NeverReplaysAJournalThatNamesOtherFiles) {
  const fs::path journal = root() / "D" / kCopyJournalFolder;
  fs::create_directories(journal);
  // The journal is well formed and belongs to the right folder, but its entry names notes.txt, a
  // file that this kind of copy does not write. Replaying it could change a file that has nothing
  // to do with the copy.
  testing::write_text(journal / "journal.json",
                      R"({"version":3,"entries":[{"owner":"world","path":"notes.txt","before":null,)"
                      R"("after":null,"temp":".branch-write-0a0b0c0d-0000-4000-8000-000000000000"}],)"
                      R"("directories":[]})");
  EXPECT_EQ(recover_independent_copy(root() / "D").error(),
            "The recovery journal contains an unrelated destination; backups retained.");
  // An apply meets the same gate. Its revision belongs to no review, yet the journal's error is
  // the answer, so recovery comes first.
  EXPECT_EQ(apply_independent_copy(source(), destination(), {}, request({"a"}), "any").error(),
            "The recovery journal contains an unrelated destination; backups retained.");
  // The refused journal stays on disk with what it holds, and nothing is lost by the refusal.
  EXPECT_TRUE(fs::exists(journal / "journal.json"));
}

}  // namespace

// A receipt is read by its record's table: a damaged one is refused in the JSON reader's own
// words and at its place, and one written before `retired` existed still reads.
TEST(CopyReceiptText, ADamagedReceiptIsRefusedInTheReadersWords) {
  // The six text members, opened for a row to go on with entryIds and what follows.
  const std::string keys = R"("operationId":"o","requestHash":"h","sourceFile":"s","sourceRevision":"r",)"
                           R"("worldBefore":"b","worldAfter":"a",)";
  // A receipt written as a list instead of an object, with ten of its eleven elements and the
  // closing bracket left for the rows to add.
  const std::string positional = R"(["o","h","s","r","b","a",[],{},false,false)";
  struct Case {
    std::string text;
    const char* error;
  };
  // The columns count from 1 and point at the place where reading stopped. In the repeated-key row
  // the second "operationId" fills columns 20 to 32, so the error is at its closing quote. The
  // twelfth list element starts at column 50. With assets set to 5, the wrong type at column 11 is
  // reported and the unknown key after it is never reached.
  const Case cases[] = {
      {"[1,2,3]", "invalid type: integer `1`, expected a string at line 1 column 2"},
      {R"(["o","h"])", "invalid length 2, expected struct Receipt with 11 elements at line 1 column 9"},
      {positional + ",false,1]", "trailing characters at line 1 column 50"},
      {"5", "invalid type: integer `5`, expected struct Receipt at line 1 column 1"},
      {R"({"operationId":"a","operationId":"b"})", "duplicate field `operationId` at line 1 column 32"},
      {R"({"assets":5,"zzz":1})", "invalid type: integer `5`, expected a map at line 1 column 11"},
      {"{" + keys + R"("entryIds":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 123"},
      {"{" + keys + R"("entryIds":[],"assets":{},"createdWorldDir":false,"undone":false,"x":1})",
       "unknown field `x`, expected one of `operationId`, `requestHash`, `sourceFile`, `sourceRevision`, "
       "`worldBefore`, `worldAfter`, `entryIds`, `assets`, `createdWorldDir`, `undone`, `retired` at line 1 "
       "column 178"},
  };
  for (const Case& c : cases) {
    auto read = read_copy_receipt(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error) << c.text;
  }
  // Ten elements are enough: the missing last one is `retired`, which then reads as false.
  auto without_retired = read_copy_receipt(positional + "]");
  ASSERT_TRUE(without_retired) << without_retired.error();
  EXPECT_FALSE(without_retired->retired);
  // The assets are given with world/b before world/a, and the text below has them sorted by name,
  // so the same receipt is written the same way whatever order they came in.
  CopyReceipt receipt{"o",  "h",   "s", "r", "b", "a", {"e1"}, {{"world/b", "2"}, {"world/a", "1"}},
                      true, false, true};
  EXPECT_EQ(
      write_copy_receipt(receipt),
      R"({"operationId":"o","requestHash":"h","sourceFile":"s","sourceRevision":"r","worldBefore":"b",)"
      R"("worldAfter":"a","entryIds":["e1"],"assets":{"world/a":"1","world/b":"2"},"createdWorldDir":true,)"
      R"("undone":false,"retired":true})");
  // What is written reads back with the same assets.
  EXPECT_TRUE(read_copy_receipt(write_copy_receipt(receipt)).value().assets == receipt.assets);
}

}  // namespace sorvel::persistence

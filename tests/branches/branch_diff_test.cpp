/*
 * Checks how a branch of a JSON document is compared with its base and the canon, how selected
 * changes are applied, how documents are normalized before comparison, and how change paths become
 * readable labels. Documents are written as JSON literals, with a null pointer for a document that
 * does not exist. The apply tests take their changes from the real diff instead of building them
 * by hand, so a fault in the diff shows up there too. The id check leaves the process: it writes
 * the changes and a Python script to the temporary directory, runs the script and compares its
 * output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::domain {
namespace {

using json::Value;

// Text that does not parse records a test failure before it too becomes an empty optional, so a
// typing error in a literal cannot pass quietly for an absent document.
std::optional<Value> doc(const char* text) {
  if (text == nullptr) return std::nullopt;
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? std::optional<Value>(*value) : std::nullopt;
}

// Joins the segments without separators: field `s` then item `c` gives ".s[c]". An empty path
// gives an empty string, so a change of the whole document appears in a summary as "=ready".
std::string path_text(const ChangePath& path) {
  std::string out;
  for (const auto& s : path) {
    out += s.kind == ChangePathSegment::Kind::Field ? "." + s.text
           : s.kind == ChangePathSegment::Kind::Item ? "[" + s.text + "]"
                                                       : std::string("#order");
  }
  return out;
}

// "path=state" for every change, in output order.
std::vector<std::string> summary(const std::vector<BranchChange>& changes) {
  std::vector<std::string> out;
  for (const auto& c : changes) out.push_back(path_text(c.path) + "=" + std::string(state_word(c.state)));
  return out;
}

// A null `base`, `branch` or `canon` means that this side has no document, which is different from
// the empty object `{}`.
struct DiffCase {
  const char* what;
  const char* base;
  const char* branch;
  const char* canon;
  // Compared as a vector, so the order of changes counts as well as their places. An empty list
  // demands that nothing is reported.
  std::vector<std::string> expected;
};

// Small books: the places and states the walk gives.
const std::vector<DiffCase> kCases = {
    {"unchanged", R"({"a":1})", R"({"a":1})", R"({"a":2})", {}},
    {"member only the canon added is not visited", R"({"a":1})", R"({"a":2})", R"({"a":1,"z":3})", {".a=ready"}},
    {"branch added what the canon added", R"({})", R"({"n":[1]})", R"({"n":[1]})", {".n=alreadyApplied"}},
    {"edits on both sides", R"({"t":"x"})", R"({"t":"y"})", R"({"t":"z"})", {".t=conflict"}},
    {"deletion against an edit", R"({"t":"x","u":1})", R"({"u":1})", R"({"t":"edited","u":1})", {".t=conflict"}},
    {"integer and float differ", R"({"n":1})", R"({"n":1.0})", R"({"n":1})", {".n=ready"}},
    {"keyed insertion then order", R"({"s":[{"id":"a"},{"id":"b"}]})",
     R"({"s":[{"id":"a"},{"id":"b"},{"id":"c","t":1}]})", R"({"s":[{"id":"a"},{"id":"b"}]})",
     {".s[c]=ready", ".s#order=ready"}},
    {"a move is only an order change", R"({"s":[{"id":"a"},{"id":"b"}]})", R"({"s":[{"id":"b"},{"id":"a"}]})",
     R"({"s":[{"id":"a"},{"id":"b"}]})", {".s#order=ready"}},
    {"items in id order, nested edits", R"([{"id":"b","x":1},{"id":"a","x":1}])",
     R"([{"id":"b","x":2},{"id":"a","x":3}])", R"([{"id":"b","x":2},{"id":"a","x":1}])",
     {"[a].x=ready", "[b].x=alreadyApplied"}},
    {"plain arrays change whole", R"({"l":["a","b"]})", R"({"l":["a","c"]})", R"({"l":["a","b"]})", {".l=ready"}},
    {"object against a text in the canon", R"({"o":{"k":1}})", R"({"o":{"k":2}})", R"({"o":"text"})",
     {".o=conflict"}},
    {"canon deleted the document", R"({"k":1})", R"({"k":2})", nullptr, {"=conflict"}},
    {"branch deleted the document", R"({"k":1})", nullptr, R"({"k":1})", {"=ready"}},
    {"new document", nullptr, R"({"k":1})", nullptr, {"=ready"}},
    {"canon absent at the place: no ids checked", R"({"s":[{"id":"a"}]})", R"({"s":[{"id":"a"},{"id":"a"}]})",
     R"({})", {".s=conflict"}},
};

// The table pins the three-way rule. Equal base and branch give no change, whatever the canon
// holds (1, 1, 2 gives nothing). Otherwise a canon equal to the base gives ready, one equal to the
// branch gives alreadyApplied, and a third value gives conflict (x, y, z).
TEST(BranchDiff, PlacesAndStates) {
  for (const auto& c : kCases) {
    auto changes = diff_json_document("book", "book.json", doc(c.base), doc(c.branch), doc(c.canon));
    // Has to stop the test, because the next line dereferences the result; the comparison after it
    // may fail and still let the remaining rows run.
    ASSERT_TRUE(changes.ok()) << c.what << ": " << changes.error();
    EXPECT_EQ(summary(*changes), c.expected) << c.what;
  }
}

// Only the canon has bad ids here: the base holds a text at `s` and the branch a valid collection.
// The second canon has a single item with an empty id, which is refused with the same message as a
// duplicate.
TEST(BranchDiff, DuplicateIdsAnywhereEndTheDiff) {
  for (const char* canon : {R"({"s":[{"id":"a"},{"id":"a"}]})", R"({"s":[{"id":""}]})"}) {
    auto changes = diff_json_document("book", "b", doc(R"({"s":"text"})"), doc(R"({"s":[{"id":"a"}]})"), doc(canon));
    EXPECT_EQ(changes.error(), "A comparison collection has empty or duplicate IDs");
  }
}

TEST(BranchDiff, IdsAreStableAndFollowTheCanon) {
  auto first = diff_json_document("book", "book.json", doc(R"({"t":"x"})"), doc(R"({"t":"y"})"), doc(R"({"t":"x"})"));
  auto again = diff_json_document("book", "book.json", doc(R"({"t":"x"})"), doc(R"({"t":"y"})"), doc(R"({"t":"x"})"));
  // Differs from the first call in the canon value alone (q instead of x), so a different id
  // proves that the canon is part of the hash.
  auto moved = diff_json_document("book", "book.json", doc(R"({"t":"x"})"), doc(R"({"t":"y"})"), doc(R"({"t":"q"})"));
  ASSERT_TRUE(first.ok() && again.ok() && moved.ok());
  EXPECT_EQ((*first)[0].id, (*again)[0].id);
  EXPECT_NE((*first)[0].id, (*moved)[0].id);
}

// A pipe that cannot be opened gives an empty string and a non-zero exit gives "command failed".
// Neither equals the output the caller expects, so a broken run cannot look like a match.
std::string run_command(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // Closing comes after reading to the end: it waits for the command and returns its exit status.
  // On failure the collected output is dropped.
  if (pclose(pipe) != 0) return "command failed";
  return out;
}

// The stream serves only to test that the file can be opened; otherwise the shell looks for
// `python3` on its search path.
std::string python() { return std::ifstream("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Python recomputes every id: SHA-256 of [1, owner, file, path, base, branch, canon] as compact
// JSON, value members sorted, record members in their declared order, characters unescaped.
TEST(BranchDiffOracle, ChangeIdsMatchPythonsHashOfCanonicalJson) {
  // One JSON record per line, because the script parses its input line by line.
  std::string lines;
  for (const auto& c : kCases) {
    auto changes = diff_json_document("world", "world.json", doc(c.base), doc(c.branch), doc(c.canon));
    ASSERT_TRUE(changes.ok());
    for (const auto& change : *changes) {
      write_branch_change(change, lines);
      lines += '\n';
    }
  }
  // Texts that need escaping, non-ASCII, floats.
  auto special = diff_json_document("book", "b\u00e9.json", doc(R"({"k":"a\"\\\n\u0001é","f":0.1})"),
                                    doc(R"({"k":"z","f":2.5})"), std::nullopt);
  // Python parses these values and writes them again before hashing, so our text for 0.1 and 2.5
  // and our escapes must match Python's character for character.
  ASSERT_TRUE(special.ok());
  for (const auto& change : *special) {
    write_branch_change(change, lines);
    lines += '\n';
  }
  // The stream on the next line is a temporary, so the file is flushed and closed before Python
  // opens it.
  const std::string file = ::testing::TempDir() + "/branch_changes.jsonl";
  { std::ofstream(file, std::ios::binary) << lines; }
  // Records are put together by hand because `sort_keys` would reorder them: a field segment is
  // hashed as {"kind":"field","key":"t"}, but sorting would put "key" before "kind". Mismatching
  // texts are printed ahead of the count, so a failure shows what Python hashed.
  const char* script =
      "import hashlib,json,sys\n"
      "def canon(v):\n"
      "  return json.dumps(v,separators=(',',':'),ensure_ascii=False,sort_keys=True)\n"
      "def side(s):\n"
      "  return '{\"present\":'+('true' if s['present'] else 'false')+',\"value\":'+canon(s['value'])+'}'\n"
      "def seg(s):\n"
      "  if s['kind']=='order': return '{\"kind\":\"order\"}'\n"
      "  k='key' if s['kind']=='field' else 'id'\n"
      "  return '{\"kind\":'+canon(s['kind'])+',\"'+k+'\":'+canon(s[k])+'}'\n"
      "bad=0\n"
      "for line in open(sys.argv[1],encoding='utf-8'):\n"
      "  c=json.loads(line)\n"
      "  text='[1,'+canon(c['owner'])+','+canon(c['file'])+',['+','.join(seg(s) for s in c['path'])+'],'"
      "+','.join(side(c[k]) for k in ('base','branch','canon'))+']'\n"
      "  if hashlib.sha256(text.encode('utf-8')).hexdigest()!=c['id']: bad+=1; print(text)\n"
      "print('mismatches',bad)\n";
  const std::string script_file = ::testing::TempDir() + "/branch_ids.py";
  { std::ofstream(script_file, std::ios::binary) << script; }
  // The single quotes keep a temporary path with spaces in one shell argument. Mismatches do not
  // change the script's exit status; the exact text comparison is what catches them.
  EXPECT_EQ(run_command(python() + " '" + script_file + "' '" + file + "'"), "mismatches 0\n");
}

// Owner and file name are fixed, so changes from separate calls count as belonging to one document
// unless a test alters them.
const std::vector<BranchChange> changes_of(const char* base, const char* branch, const char* canon) {
  auto changes = diff_json_document("book", "book.json", doc(base), doc(branch), doc(canon));
  EXPECT_TRUE(changes.ok());
  return changes.ok() ? *changes : std::vector<BranchChange>{};
}

// The flag goes to every selection alike: conflicts need true to be accepted, while ready changes
// pass with false.
std::vector<model::BranchAcceptanceSelection> all_of(const std::vector<BranchChange>& changes, bool resolve = false) {
  std::vector<model::BranchAcceptanceSelection> out;
  for (const auto& c : changes) out.push_back({c.id, resolve});
  return out;
}

TEST(ApplySelectedChanges, InsertionBeforeOrderAndMembers) {
  const char* base = R"({"s":[{"id":"a"},{"id":"b"}],"t":"x","gone":1})";
  const char* branch = R"({"s":[{"id":"c"},{"id":"b"},{"id":"a"}],"t":"y"})";
  // `kept` is in neither base nor branch, so no change mentions it and it must survive, while
  // `gone`, dropped by the branch, must disappear.
  const char* canon = R"({"s":[{"id":"a"},{"id":"b"}],"t":"x","gone":1,"kept":true})";
  auto changes = changes_of(base, branch, canon);
  // Selected with the order first: the insertion still comes before the order.
  std::vector<model::BranchAcceptanceSelection> selections = all_of(changes);
  // Moves the first selection to the back, so the selections no longer follow the order of
  // `changes`; the result must not depend on that.
  std::rotate(selections.begin(), selections.begin() + 1, selections.end());
  auto applied = apply_selected_changes(*doc(canon), changes, selections);
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_EQ(json::write_compact(*applied), R"({"kept":true,"s":[{"id":"c"},{"id":"b"},{"id":"a"}],"t":"y"})");
  // An empty selection succeeds and leaves the document alone. Both sides go through the same
  // writer, so only content is compared.
  auto none = apply_selected_changes(*doc(canon), changes, {});
  EXPECT_EQ(json::write_compact(*none), json::write_compact(*doc(canon)));
}

TEST(ApplySelectedChanges, Refusals) {
  auto conflict = changes_of(R"({"t":"x"})", R"({"t":"y"})", R"({"t":"z"})");
  auto nested = changes_of(R"({"s":[{"id":"a","v":1}]})", R"({"s":[{"id":"a","v":2}]})", R"({"s":[{"id":"a","v":1}]})");
  auto removal = changes_of(R"({"s":[{"id":"a"},{"id":"b"}]})", R"({"s":[{"id":"b"}]})", R"({"s":[{"id":"a"},{"id":"b"}]})");
  // Item changes are listed before the order change of their collection, so index 0 is the removal
  // of `a`.
  const std::vector<model::BranchAcceptanceSelection> item_only = {{removal[0].id, false}};
  // `document` is the canon at the time of applying. In the last three cases it differs from the
  // canon that was compared: `a` is already gone, `s` is empty, or `s` has become an object.
  struct Case {
    const char* document;
    std::vector<BranchChange> changes;
    std::vector<model::BranchAcceptanceSelection> selections;
    const char* error;
  } cases[] = {
      {R"({"t":"z"})", conflict, all_of(conflict), "Resolve each selected conflict explicitly"},
      {R"({"t":"z"})", conflict, {{conflict[0].id, true}, {conflict[0].id, true}}, "A change was selected more than once"},
      {R"({"t":"z"})", conflict, {{"nope", false}}, "A selected change is missing or ambiguous"},
      {R"({"s":[{"id":"b"}]})", removal, item_only, "Canon changed after comparison"},
      {R"({"s":[]})", nested, all_of(nested), "A reviewed object no longer exists"},
      {R"({"s":{"a":1}})", nested, all_of(nested), "A reviewed collection changed type"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apply_selected_changes(*doc(c.document), c.changes, c.selections).error(), c.error);
  }
  // Same change and document as the first refusal; with the conflict resolved, the branch's y
  // replaces the canon's z.
  auto resolved = apply_selected_changes(*doc(R"({"t":"z"})"), conflict, all_of(conflict, true));
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(json::write_compact(*resolved), R"({"t":"y"})");

  auto other_file = conflict;
  other_file[0].file = "other.json";
  // A separate id makes each selection match exactly one change, and both are resolved below, so
  // the differing file names are the only reason left to refuse.
  other_file[0].id = "other";
  std::vector<BranchChange> both = {conflict[0], other_file[0]};
  EXPECT_EQ(apply_selected_changes(*doc(R"({"t":"z"})"), both, {{conflict[0].id, true}, {"other", true}}).error(),
            "Apply selected JSON changes to one document at a time");
}

TEST(NormalizeComparedDocument, BranchMarksAndVolatileMembersDisappear) {
  // The branch copies carry the ids B and W, which must turn back into book-1 and world-1 so that
  // they do not show up as differences.
  NormalizeIdentity identity{"Dark", "book-1", "world-1", "B", "W"};
  auto book = doc(R"({"id":"B","updatedAt":"t","metadata":{"title":"T [Branch: Dark]","series":{},)"
                  R"("experimentalBranch":{}},"x":[{"bookId":"B","worldId":"W","sharedBlockId":"s"}],)"
                  R"("fields":{"updatedAt":"kept","bookId":"B"}})");
  // Content under `fields` is left alone: its `updatedAt` stays and its `bookId` remains B, while
  // the `bookId` inside `x` becomes book-1 and the document's own `updatedAt` goes.
  normalize_compared_document(*book, identity, true, true, false);
  EXPECT_EQ(json::write_compact(*book),
            R"({"fields":{"bookId":"B","updatedAt":"kept"},"id":"book-1","metadata":{"title":"T"},)"
            R"("x":[{"bookId":"book-1","worldId":"world-1"}]})");

  // The mark is removed only at the end of a title; here " B" follows it, so the title stays
  // whole.
  auto elsewhere = doc(R"({"metadata":{"title":"A [Branch: Dark] B"}})");
  normalize_compared_document(*elsewhere, identity, true, true, false);
  EXPECT_EQ((*elsewhere)["metadata"]["title"].as_string(), "A [Branch: Dark] B");

  auto world = doc(R"({"id":"W","name":"M [Branch: Dark]","schemaVersion":37,"changeReviews":[],)"
                   R"("knowledge":{"decisions":[],"facts":[]}})");
  // `decisions` goes while the equally empty `facts` stays, so being empty is not by itself a
  // reason for removal.
  normalize_compared_document(*world, identity, true, false, true);
  EXPECT_EQ(json::write_compact(*world), R"({"id":"world-1","knowledge":{"facts":[]},"name":"M"})");
  // The canon side keeps a suffix that happens to be there.
  auto canon = doc(R"({"name":"M [Branch: Dark]"})");
  normalize_compared_document(*canon, identity, false, false, true);
  EXPECT_EQ((*canon)["name"].as_string(), "M [Branch: Dark]");
}


// The readable place of a change, walked over the branch document, then the base document.
TEST(ChangePathLabels, NamesTitlesAndWikiPages) {
  using K = ChangePathSegment::Kind;
  const ChangePathSegment sections{K::Field, "sections"}, pages{K::Field, "wikiPages"}, order{K::Order, ""};
  auto item = [](const char* id) { return ChangePathSegment{K::Item, id}; };
  struct Case {
    const char* what;
    const char* branch;
    const char* base;
    ChangePath path;
    std::vector<std::string> labels;
  };
  // The branch is asked first, then the base, and the id is the last resort. An empty name counts
  // as none, but a name of 3 ends the search at the id `a` even though a title exists. A Wiki page
  // takes the name of its entry and ignores its own: with e9 unknown, the label is "e9", not "N".
  const Case cases[] = {
      {"a name in the branch", R"({"sections":[{"id":"a","name":"Ana"}]})", R"({"sections":[]})",
       {sections, item("a"), {K::Field, "x"}}, {"sections", "Ana", "x"}},
      {"an element only the base has", R"({"sections":[]})", R"({"sections":[{"id":"a","title":"Old"}]})",
       {sections, item("a")}, {"sections", "Old"}},
      {"the title in metadata", R"({"sections":[{"id":"d","metadata":{"title":"Book"}}]})", nullptr,
       {sections, item("d")}, {"sections", "Book"}},
      {"an empty name gives way to the base's", R"({"sections":[{"id":"a","name":""}]})",
       R"({"sections":[{"id":"a","name":"Base"}]})", {sections, item("a")}, {"sections", "Base"}},
      {"a name that is no text hides the title", R"({"sections":[{"id":"a","name":3,"title":"T"}]})", nullptr,
       {sections, item("a")}, {"sections", "a"}},
      {"no document at all", nullptr, nullptr, {sections, item("a"), order}, {"sections", "a", "order"}},
      {"a Wiki page by its entry's name in the base",
       R"({"entities":[],"wikiPages":[{"id":"wiki-entry:e1","entryId":"e1"}]})",
       R"({"entities":[{"id":"e1","name":"Ada"}]})", {pages, item("wiki-entry:e1")}, {"wikiPages", "Ada"}},
      {"a Wiki page of an unknown entry", R"({"wikiPages":[{"id":"wiki-entry:e9","entryId":"e9","name":"N"}]})",
       nullptr, {pages, item("wiki-entry:e9")}, {"wikiPages", "e9"}},
      {"the landing page", R"({"wikiPages":[{"id":"wiki-landing"}]})", nullptr, {pages, item("wiki-landing")},
       {"wikiPages", "Wiki landing page"}},
  };
  for (const auto& c : cases) {
    // Held in locals because the call below receives pointers into them; an absent document is
    // passed as a null pointer.
    const auto branch = doc(c.branch), base = doc(c.base);
    EXPECT_EQ(change_path_labels(c.path, branch ? &*branch : nullptr, base ? &*base : nullptr), c.labels)
        << c.what;
  }
  // A dot sets the file name apart from the labels and "›" joins the labels; without labels, the
  // file name stands alone with no separator.
  EXPECT_EQ(change_label("world.json", {"entities", "Ana", "name"}), "world.json · entities › Ana › name");
  EXPECT_EQ(change_label("assets/a.png", {}), "assets/a.png");
}

}  // namespace
}  // namespace sorvel::domain

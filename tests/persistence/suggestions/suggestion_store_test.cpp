// The suggested-edits store: the author's list saved under revision checks, one suggestion
// decided (accepting rewrites the book, `suggestions.json` and the manifest together), damaged or
// foreign files kept, and the gates of an interrupted accept.
#include <gtest/gtest.h>

#include "src/domain/story_blocks/suggested_content.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/suggestion_store/suggestion_patch_apply.hpp"
#include "src/persistence/suggestion_store/suggestions_file.hpp"
#include "tests/persistence/suggestions/suggestion_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using model::Status;

// Gives the fixture's tests a suite name of their own. SetUp runs before each test, so each one
// starts from a new book with paragraphs p1 and p2 and no suggestions saved.
class SuggestionStore : public testing::SuggestionTest {};

// A missing file reads as an empty document at revision 0 that carries the book's own id, so the
// first save passes 0 as its expected revision.
TEST_F(SuggestionStore, WithoutAFileNothingIsWrittenUntilTheFirstSave) {
  auto loaded = load_suggestions(folder_);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->revision, 0u);
  EXPECT_EQ(loaded->book_id, "book-1");
  EXPECT_TRUE(loaded->suggestions.empty());
  EXPECT_FALSE(fs::exists(folder_ / "suggestions.json"));
  // The null book does not matter here: an id that is not in the document is refused with its own
  // words, whatever book comes with the decision.
  auto decided = decide_suggestion(folder_, 0, "s1", 1, Status::rejected, json::Value());
  ASSERT_FALSE(decided);
  EXPECT_EQ(decided.error(), "This suggested edit is no longer available.");

  // A suggestion enters the store as pending and gets its decision through decide_suggestion, so
  // an entry that arrives already accepted is refused. The refusal leaves the document at revision
  // 0: the next save still passes 0 and gets 1.
  auto accepted = rewrite("s1", "x");
  accepted.status = Status::accepted;
  auto refused = save_suggestions(folder_, 0, {accepted});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "New suggested edits must be pending.");

  auto saved = save_suggestions(folder_, 0, {rewrite("s1", "The mill stood on the hill.")});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->revision, 1u);
  // rewrite() sets no creation time, so the one found here was stamped by the save.
  EXPECT_FALSE(saved->suggestions[0].created_at.empty());
  // The file is the pretty form in declared key order, which Python reads back.
  const std::string text = testing::read_text(folder_ / "suggestions.json");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("{\n  \"version\": 1,\n  \"bookId\": \"book-1\",\n  \"revision\": 1,", 0), 0u);
  // The text ends with its closing brace, without a final newline.
  EXPECT_NE(text.back(), '\n');
}

// Two counters are at work: the document's revision, passed as the expected one, and each
// suggestion's own revision, the third argument of rewrite().
TEST_F(SuggestionStore, SavingMergesByRevisionAndRejectsWhatIsLeftOut) {
  // Both suggestions start at revision 1, and this save takes the document from 0 to 1.
  ASSERT_TRUE(save_suggestions(folder_, 0, {rewrite("s1", "a"), rewrite("s2", "b")}));
  const std::string before = testing::read_text(folder_ / "suggestions.json");
  // The same list with a stale revision changes nothing and writes nothing.
  auto same = load_suggestions(folder_);
  // The document stands at 1 by now, so 0 is out of date; it is tolerated because the list equals
  // the stored one. The second case below sends 0 with a changed list and is refused.
  ASSERT_TRUE(save_suggestions(folder_, 0, same->suggestions));
  EXPECT_EQ(testing::read_text(folder_ / "suggestions.json"), before);

  // A changed patch needs a higher revision; the proposer may not change.
  struct Case {
    // In each case one counter is right and the other is not. The first passes document revision
    // 1, which matches, but new text under suggestion revision 1. The second raises the suggestion
    // to 2 but passes document revision 0 while 1 is stored.
    const char* name;
    model::Suggestion incoming;
    std::uint64_t expected;
    std::string error;
  } cases[] = {
      {"same revision, new text", rewrite("s1", "c"), 1,
       "This suggested edit changed or was already reviewed. Reload the review before saving."},
      {"stale document revision", rewrite("s1", "c", 2), 0,
       "Suggested edits changed while saving. Reload the review and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // s2 goes along unchanged because a list without it would reject it; s1 is then the only
    // difference.
    auto result = save_suggestions(folder_, c.expected, {c.incoming, same->suggestions[1]});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
  // Suggestion revision 2 and document revision 1 are both what a valid change needs, which leaves
  // the author's name as the only ground for refusal.
  auto author_changed = rewrite("s1", "c", 2);
  author_changed.author_name = "Someone else";
  EXPECT_FALSE(save_suggestions(folder_, 1, {author_changed, same->suggestions[1]}));
  // None of the three refused saves touched the file.
  EXPECT_EQ(testing::read_text(folder_ / "suggestions.json"), before);

  // Leaving s2 out rejects it; a higher revision replaces s1 and keeps its creation time.
  auto saved = save_suggestions(folder_, 1, {rewrite("s1", "c", 2)});
  // The rejected s2 is not removed: it stays in the list at index 1 with its new status. The
  // incoming s1 had no creation time, so the equal one below was carried over from the stored
  // entry.
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->revision, 2u);
  EXPECT_EQ(saved->suggestions[0].created_at, same->suggestions[0].created_at);
  EXPECT_EQ(saved->suggestions[0].revision, 2u);
  EXPECT_EQ(saved->suggestions[1].status, Status::rejected);
}

// s1 and s2 both rewrite paragraph p1 from the same original text, so accepting s1 takes away the
// passage that s2 was written against.
TEST_F(SuggestionStore, AcceptingRewritesTheBookSuggestionsAndManifestTogether) {
  ASSERT_TRUE(
      save_suggestions(folder_, 0, {rewrite("s1", "The mill stood on the hill."), rewrite("s2", "b")}));
  const std::string manifest_before = testing::read_text(folder_ / "manifest.json");
  const json::Value book = stored_book();

  // Both revisions are current here, so the refusal comes from the book alone: it must equal the
  // stored one as a JSON value, and a plain string does not.
  auto stale = decide_suggestion(folder_, 1, "s1", 1, Status::accepted, json::Value("other"));
  ASSERT_FALSE(stale);
  EXPECT_EQ(
      stale.error(),
      "The manuscript changed since this review. Save your latest work and review the suggestion again.");
  // Pending is a state but not a decision, so it is refused even with the right book and
  // revisions.
  auto pending = decide_suggestion(folder_, 1, "s1", 1, Status::pending, book);
  ASSERT_FALSE(pending);
  EXPECT_EQ(pending.error(), "Choose Accept or Reject for a suggested edit.");

  // The document goes from revision 1 to 2, and the answer carries the rewritten book as well as
  // the suggestions.
  auto accepted = decide_suggestion(folder_, 1, "s1", 1, Status::accepted, book);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(accepted->document.revision, 2u);
  EXPECT_EQ(accepted->document.suggestions[0].status, Status::accepted);
  // Reads the folder again from disk, which shows that the book and manifest written by the accept
  // still open as a project.
  auto loaded = load_project(folder_);
  ASSERT_TRUE(loaded) << loaded.error_text();
  // The compact form of a string keeps its quotation marks, hence the quotes inside the raw
  // literal.
  EXPECT_EQ(json::write_compact(stored_node(0)["runs"][0]["text"]), R"("The mill stood on the hill.")");
  EXPECT_EQ(stored_book(), accepted->book);
  EXPECT_NE(testing::read_text(folder_ / "manifest.json"), manifest_before);
  // The transaction's folder must not outlive a finished accept.
  EXPECT_FALSE(fs::exists(folder_ / ".session-suggestions-transaction"));
  // The snapshot answer: "book" first, then "document".
  EXPECT_EQ(suggestion_snapshot_to_json(*accepted).rfind("{\"book\":{", 0), 0u);

  // The same decision again succeeds and writes nothing; the other one can no longer apply, since
  // its passage changed, but it can still be rejected.
  const std::string suggestions_after = testing::read_text(folder_ / "suggestions.json");
  // The document is at revision 2, yet 0 and a null book are accepted: a decision that already
  // stands is answered without holding either against the caller, so a repeated request does no
  // harm.
  ASSERT_TRUE(decide_suggestion(folder_, 0, "s1", 1, Status::accepted, json::Value()));
  EXPECT_EQ(testing::read_text(folder_ / "suggestions.json"), suggestions_after);
  // Revision 2 and the freshly read book are both current, so the stale-book refusal cannot fire.
  // What fails is the patch itself, whose `before` still holds the old text of p1.
  auto conflict = decide_suggestion(folder_, 2, "s2", 1, Status::accepted, stored_book());
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error(),
            "The original passage changed. Review this suggestion against the current manuscript.");
  // The refused accept left the document at revision 2. Rejecting changes no paragraph, so it
  // needs no book and a null one will do.
  auto rejected = decide_suggestion(folder_, 2, "s2", 1, Status::rejected, json::Value());
  ASSERT_TRUE(rejected) << rejected.error();
  EXPECT_EQ(rejected->document.suggestions[1].status, Status::rejected);
}

TEST_F(SuggestionStore, ADamagedOrForeignFileIsKeptAndRefused) {
  // This text is 61 characters long, so the added x stands at column 62. In the unknown-key case
  // the list closes at column 60, the comma is 61 and the quoted key fills 62 to 67, so the
  // reported column is the end of the key.
  const std::string valid = R"({"version":1,"bookId":"book-1","revision":0,"suggestions":[]})";
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"an unknown key", R"({"version":1,"bookId":"book-1","revision":0,"suggestions":[],"note":1})",
       "Suggested edits could not be read; the file has been preserved: unknown field `note`, expected one "
       "of "
       "`version`, `bookId`, `revision`, `suggestions` at line 1 column 67"},
      {"trailing text", valid + "x",
       "Suggested edits could not be read; the file has been preserved: trailing characters at line 1 column "
       "62"},
      {"another book", R"({"version":1,"bookId":"book-2","revision":0,"suggestions":[]})",
       "These suggested edits belong to a different book or branch. The file has been preserved."},
      {"a newer version", R"({"version":7,"bookId":"book-1","revision":0,"suggestions":[]})",
       "These suggested edits need a newer Sorvel version. Their file has not been changed."},
      {"a forbidden key in a paragraph",
       R"({"version":1,"bookId":"book-1","revision":0,"suggestions":[{"id":"s","revision":1,"authorKey":"k",)"
       R"("authorName":"","createdAt":"","updatedAt":"","status":"pending","patch":{"sectionId":"c1","before":[],)"
       R"("after":[{"id":"n","constructor":1}]}}]})",
       "The suggested edit contains unsupported or excessively nested data."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_text(folder_ / "suggestions.json", c.text);
    auto loaded = load_suggestions(folder_);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), c.error);
    // Each text here states revision 0, or would if it could be read, so the expected 0 is no
    // reason to refuse. The save fails because of the file itself, and must not replace what it
    // cannot read.
    EXPECT_FALSE(save_suggestions(folder_, 0, {rewrite("s1", "x")}));
    EXPECT_EQ(testing::read_text(folder_ / "suggestions.json"), c.text);
  }
}

TEST_F(SuggestionStore, TheFileSizeLimitIsExact) {
  // A valid document padded with white space to exactly the limit reads; one byte more does not.
  std::string text = R"({"version":1,"bookId":"book-1","revision":0,"suggestions":[]})";
  // Blanks after the closing brace are valid JSON, so the document stays readable and its size in
  // bytes is the only thing that changes.
  text.append(kSuggestionsByteLimit - text.size(), ' ');
  testing::write_text(folder_ / "suggestions.json", text);
  EXPECT_TRUE(load_suggestions(folder_));
  // Size is limit + 1 here, and the refusal speaks of the limit, not of the content.
  testing::write_text(folder_ / "suggestions.json", text + " ");
  auto refused = load_suggestions(folder_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The suggested-edits file exceeds the review storage limit.");
}

TEST_F(SuggestionStore, TheRevisionStopsAtItsLimit) {
  // 9007199254740991 is 2^53 - 1; up to there a double holds every whole number exactly. A
  // document at the limit can still be read.
  testing::write_text(folder_ / "suggestions.json",
                      R"({"version":1,"bookId":"book-1","revision":9007199254740991,"suggestions":[]})");
  ASSERT_TRUE(load_suggestions(folder_));
  // The expected revision equals the stored one, so the stale check passes. The save is refused
  // because it would have to store the next number.
  auto saved = save_suggestions(folder_, 9007199254740991ULL, {rewrite("s1", "x")});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Suggested-edit revision limit reached.");
}

// Patches applied to a small book value: where the run must stand and what it may carry.
TEST(SuggestionPatches, APatchAppliesOnlyWhereItsPassageAndNeighboursStand) {
  // Section c1 holds a and b, c2 is empty and c3 holds z. The value is const and applying a patch
  // returns a new one, so each case starts from the same book.
  const auto book =
      *json::parse(R"({"id":"b","sections":[{"id":"c1","nodes":[{"id":"a","kind":"paragraph","runs":[]},)"
                   R"({"id":"b","kind":"paragraph","runs":[]}]},{"id":"c2","nodes":[]},)"
                   R"({"id":"c3","nodes":[{"id":"z","kind":"paragraph","runs":[]}]}]})");
  // The id is pasted into JSON text before parsing. That is why a case below passes n, a backslash
  // and t: the parser turns the escape into a real tab.
  auto node = [](const char* id) {
    return *json::parse(std::string(R"({"id":")") + id + R"(","kind":"paragraph","runs":[]})");
  };
  // An empty `before` makes the patch an insertion. An absent neighbour is a claim too: no
  // preceding id means the run starts its section, no following id means it ends it.
  auto patch = [](const char* section, std::vector<json::Value> before, std::vector<json::Value> after,
                  std::optional<std::string> preceding, std::optional<std::string> following) {
    return model::SuggestionPatch{section, std::move(before), std::move(after), preceding, following};
  };
  // Inserting into c1 with no neighbours fails because a would follow the new paragraph, while the
  // empty c2 fits. The missing neighbour z does exist, but in c3: neighbours are looked up in the
  // patch's own section only. Duplicate ids are looked for in the whole manuscript, so replacing a
  // with a second z is refused. In the boundary case b is both the preceding neighbour and the new
  // paragraph.
  struct Case {
    const char* name;
    model::SuggestionPatch patch;
    std::string error;  // empty: applies
  } cases[] = {
      {"insert at the start of an empty section", patch("c2", {}, {node("n")}, {}, {}), ""},
      {"insert at the start of a section with paragraphs", patch("c1", {}, {node("n")}, {}, {}),
       "The surrounding paragraphs changed. Review this suggestion against the current manuscript."},
      {"insert after a paragraph", patch("c1", {}, {node("n")}, "a", "b"), ""},
      {"insert after a paragraph that is gone", patch("c1", {}, {node("n")}, "z", {}),
       "The insertion point is no longer available."},
      {"replace with an id used elsewhere", patch("c1", {node("a")}, {node("z")}, {}, "b"),
       "The manuscript has duplicate paragraph identities."},
      {"an unknown section", patch("c9", {}, {node("n")}, {}, {}),
       "The original section is no longer available."},
      {"no change", patch("c1", {node("a")}, {node("a")}, {}, "b"),
       "The suggested edit has no change, no section, or is too large."},
      {"a boundary inside the passage", patch("c1", {node("a")}, {node("b")}, "b", {}),
       "Suggested-edit boundaries cannot be part of the changed passage."},
      {"an identifier with a tab", patch("c1", {}, {node("n\\t")}, "a", "b"),
       "Suggested edits require stable section and paragraph identities."},
      {"a paragraph the book model refuses",
       patch("c1", {}, {*json::parse(R"({"id":"n","kind":"heading","level":9})")}, "a", "b"),
       "Invalid suggested paragraph"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto applied = apply_suggestion_patch(book, c.patch);
    if (c.error.empty()) {
      EXPECT_TRUE(applied) << applied.error();
    } else if (c.error == "Invalid suggested paragraph") {
      // Only the start of the message is compared; the rest is printed if the check fails.
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error().rfind(c.error, 0), 0u) << applied.error();
    } else {
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error(), c.error);
    }
  }
  // Identifiers count UTF-16 code units: a character beyond the Basic Multilingual Plane counts two.
  EXPECT_TRUE(domain::is_valid_identifier_text(std::string(256, 'a')));
  // The limit is 256 units, so 257 plain letters are one too many.
  EXPECT_FALSE(domain::is_valid_identifier_text(std::string(257, 'a')));
  // 255 letters and one emoji are 256 characters but 255 + 2 = 257 units. A count by characters
  // would let this text through.
  EXPECT_FALSE(domain::is_valid_identifier_text(std::string(255, 'a') + "\U0001F600"));
}

// The patch's section is found at any depth of the main book, else in the box-set books; a
// section without paragraphs is no place for a patch.
TEST(SuggestionPatches, ThePatchFindsItsSectionNestedOrInABoxSetBook) {
  // Section deep lies inside part and ends with paragraph a; bare has no `nodes` at all, unlike m1
  // and m2, whose lists are present but empty.
  const auto book = *json::parse(
      R"({"id":"b","sections":[{"id":"part","sections":[{"id":"deep","nodes":[{"id":"a","kind":"paragraph","runs":[]}]}]},)"
      R"({"id":"bare"}],"boxSetBooks":[{"sections":[{"id":"m1","nodes":[]}]},{"sections":[{"id":"m2","nodes":[]}]}]})");
  const auto node = *json::parse(R"({"id":"n","kind":"paragraph","runs":[]})");
  const struct {
    const char* section;
    const char* error;  // empty: applies
  } cases[] = {{"deep", ""}, {"m2", ""}, {"bare", "The original section is no longer available."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    // The patch names no following paragraph, so it has to land at the end of its section. In deep
    // that is after a; m2 is empty, so there is no paragraph to name.
    const std::optional<std::string> after_a =
        std::string(c.section) == "deep" ? std::optional<std::string>("a") : std::nullopt;
    auto applied = apply_suggestion_patch(book, model::SuggestionPatch{c.section, {}, {node}, after_a, {}});
    // The error is a C string, so its first character is tested: an empty text starts with the
    // terminating zero and counts as false.
    if (*c.error) {
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error(), c.error);
      continue;
    }
    ASSERT_TRUE(applied) << applied.error();
    // The result is searched only in the tree where the section belongs; m2 is in the second
    // box-set book, index 1. A patch applied to the wrong book would leave this list without the
    // new paragraph.
    const json::Value* nodes = std::string(c.section) == "deep"
                                   ? find_section_nodes((*applied)["sections"], c.section)
                                   : find_section_nodes((*applied)["boxSetBooks"][1]["sections"], c.section);
    ASSERT_NE(nodes, nullptr);
    // The new paragraph is last in both: deep then holds a and n, m2 holds n alone.
    EXPECT_EQ(nodes->as_array().back(), node);
  }
}

// The size of an edit counts both runs of paragraphs; sections are found at any depth and a
// box-set book without sections is refused.
TEST(SuggestionPatches, EditSizeAndSectionLookups) {
  // Makes ids such as a0, a1 and a2. Different prefixes keep the two runs free of shared ids, so
  // the count alone decides the size checks.
  auto paragraphs = [](const char* prefix, int count) {
    std::vector<json::Value> out;
    for (int i = 0; i < count; ++i) {
      out.push_back(*json::parse(std::string(R"({"id":")") + prefix + std::to_string(i) +
                                 R"(","kind":"paragraph","runs":[]})"));
    }
    return out;
  };
  // 5000 + 5000 = 10000 paragraphs still pass and one more does not, although neither run alone
  // comes near that number.
  EXPECT_TRUE(validate_suggestion_patch({"c1", paragraphs("a", 5000), paragraphs("b", 5000), {}, {}}));
  EXPECT_EQ(validate_suggestion_patch({"c1", paragraphs("a", 5000), paragraphs("b", 5001), {}, {}}).error(),
            "The suggested edit has no change, no section, or is too large.");
  // With both runs empty there is nothing to change, and the answer is the same text as for an
  // edit that is too large.
  EXPECT_EQ(validate_suggestion_patch({"c1", {}, {}, {}, {}}).error(),
            "The suggested edit has no change, no section, or is too large.");
  // One id in each run is fine; twice in one run is not.
  const auto reworded = *json::parse(R"({"id":"a0","kind":"paragraph","runs":[{"text":"new"}]})");
  // A reworded paragraph keeps its id, so a0 has to be allowed in `before` and `after` together.
  EXPECT_TRUE(validate_suggestion_patch({"c1", paragraphs("a", 1), {reworded}, {}, {}}));
  auto twice = paragraphs("b", 1);
  twice.push_back(twice[0]);
  EXPECT_EQ(validate_suggestion_patch({"c1", paragraphs("a", 1), twice, {}, {}}).error(),
            "Duplicate paragraph identities in a suggested edit.");

  // Section c is nested in v; e has neither sections nor paragraphs.
  const auto sections =
      *json::parse(R"([{"id":"v","sections":[{"id":"c","nodes":[{"id":"p"}]}]},{"id":"e"}])");
  EXPECT_TRUE(section_exists(sections, "c"));
  EXPECT_FALSE(section_exists(sections, "x"));
  ASSERT_NE(find_section_nodes(sections, "c"), nullptr);
  // A section without a `nodes` list answers null, not an empty list, so callers must check the
  // pointer before using it.
  EXPECT_EQ(find_section_nodes(sections, "e"), nullptr);
  // The raw literal leaves the escape to the JSON parser, so the id holds a real tab.
  EXPECT_EQ(stable_id_of(*json::parse(R"({"id":"a\tb"})")).error(),
            "Suggested edits require stable section and paragraph identities.");
  EXPECT_EQ(
      check_manuscript_identities(*json::parse(R"({"sections":[],"boxSetBooks":[{"id":"m"}]})")).error(),
      "The collection sections are missing.");
  // Identities are unique across the main book and its box-set books together: the section ids c
  // and d differ, but p stands in both.
  EXPECT_EQ(
      check_manuscript_identities(
          *json::parse(
              R"({"sections":[{"id":"c","nodes":[{"id":"p"}]}],"boxSetBooks":[{"sections":[{"id":"d","nodes":[{"id":"p"}]}]}]})"))
          .error(),
      "The manuscript has duplicate paragraph identities.");
}

// Two patches are the same change when section, both boundaries and both paragraph lists agree.
TEST(SuggestionPatches, PatchesCompareFieldByFieldAndCopiesStandAlone) {
  const auto paragraph = [](const char* text) {
    return *json::parse(std::string(R"({"id":"p","kind":"paragraph","runs":[{"text":")") + text + R"("}]})");
  };
  const model::SuggestionPatch patch{"c1", {paragraph("old")}, {paragraph("new")}, "a", "b"};
  EXPECT_TRUE(suggestion_patch_equal(patch, patch));
  // Each entry differs from `patch` in a single field, so a comparison that skipped that field
  // would fail on it. An absent boundary is not equal to a named one, and a list that only gains a
  // paragraph is different too.
  const model::SuggestionPatch differing[] = {
      {"c2", {paragraph("old")}, {paragraph("new")}, "a", "b"},
      {"c1", {paragraph("old")}, {paragraph("new")}, std::nullopt, "b"},
      {"c1", {paragraph("old")}, {paragraph("new")}, "a", "z"},
      {"c1", {paragraph("older")}, {paragraph("new")}, "a", "b"},
      {"c1", {paragraph("old")}, {paragraph("new"), paragraph("more")}, "a", "b"},
  };
  for (const auto& other : differing) EXPECT_FALSE(suggestion_patch_equal(patch, other)) << other.section_id;

  model::Suggestion original;
  original.id = "s1";
  original.patch = patch;
  // The change below is made in the copy alone. If the two shared their paragraph lists, it would
  // show in the original and the first check would fail.
  model::Suggestion copy = copy_suggestion(original);
  copy.patch.after[0] = paragraph("changed");
  EXPECT_TRUE(suggestion_patch_equal(original.patch, patch));
  EXPECT_FALSE(suggestion_patch_equal(copy.patch, patch));
}

// The recovered marker refuses book writes until the book is reopened; an invalid one refuses
// everything that would clear it.
TEST_F(SuggestionStore, TheRecoveredMarkerHoldsWritesUntilTheBookIsReopened) {
  ASSERT_TRUE(save_suggestions(folder_, 0, {rewrite("s1", "a")}));
  // The marker's content must be exactly the digit 1; the newline alone makes this one invalid.
  testing::write_text(folder_ / ".session-suggestions-recovered", "1\n");
  const char* invalid = "Invalid suggested-edits recovery marker; original files retained.";
  EXPECT_EQ(snapshot_suggestions(folder_).error(), invalid);
  EXPECT_EQ(clear_suggestion_recovered_marker(folder_).error(), invalid);
  // An invalid marker stays on disk after both refusals, so it cannot be cleared by accident.
  EXPECT_TRUE(fs::exists(folder_ / ".session-suggestions-recovered"));

  testing::write_text(folder_ / ".session-suggestions-recovered", "1");
  const char* recovered =
      "Suggested edits were recovered. Reopen this book before saving so the recovered manuscript is "
      "preserved.";
  // Reading is still allowed under a valid marker; the two saves below are what it holds back.
  EXPECT_TRUE(load_suggestions(folder_));
  // Revision 1 is current, so the marker is the reason for the refusal. Without it, this empty
  // list would reject s1.
  EXPECT_EQ(save_suggestions(folder_, 1, {}).error(), recovered);
  // load_project does not settle the marker: the save that follows it is still refused.
  auto book = load_project(folder_);
  ASSERT_TRUE(book) << book.error_text();
  // Saving the book reports the same refusal behind a manifest prefix, so the whole text differs
  // from the one above.
  EXPECT_EQ(save_project_files(folder_, book->book, book->styles).error_text(),
            "Invalid manifest: " + std::string(recovered));
  // Opening the book (the deadline-guarded open) settles it; writes go through again.
  ReadDeadline deadline;
  // The steady clock is not moved by changes to the system time, so the open really has thirty
  // seconds.
  deadline.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  ASSERT_TRUE(open_project_read(std::nullopt, folder_, deadline));
  EXPECT_FALSE(fs::exists(folder_ / ".session-suggestions-recovered"));
  // The same book and styles that were refused before are written now; the marker was the only
  // obstacle.
  EXPECT_TRUE(save_project_files(folder_, book->book, book->styles));
}

TEST_F(SuggestionStore, BranchBasesAndReservedNamesAreRefusedBeforeAnythingIsRead) {
  const fs::path base = root() / "branch" / "base" / "Mill.bookproj";
  // Only the parent is created, because the recursive copy makes the book's folder itself.
  fs::create_directories(base.parent_path());
  fs::copy(folder_, base, fs::copy_options::recursive);
  // branch.json lies two levels above the book, beside the `base` folder. An empty object is
  // enough for the refusal.
  testing::write_text(root() / "branch" / "branch.json", "{}");
  EXPECT_EQ(load_suggestions(base).error(), "Suggested edits cannot change an immutable branch base.");
  // Without branch.json the same copy, at the same path, reads as an ordinary book.
  fs::remove(root() / "branch" / "branch.json");
  EXPECT_TRUE(load_suggestions(base));

  // The manifest and the file are renamed together, so the manifest names a file that exists. The
  // refusal is then about the name, not about a missing book or about a book's text failing to
  // parse as suggestions.
  auto manifest = *json::parse(testing::read_text(folder_ / "manifest.json"));
  manifest.as_object()["bookFile"] = json::Value("suggestions.json");
  fs::rename(folder_ / "book.json", folder_ / "suggestions.json");
  testing::write_text(folder_ / "manifest.json", json::write_pretty(manifest));
  EXPECT_EQ(load_suggestions(folder_).error(), "The project uses a reserved suggested-edits filename.");
}

}  // namespace
}  // namespace sorvel::persistence

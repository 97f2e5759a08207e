// The editions ledger: its file read leniently and written whole, the section fingerprints that
// ignore the blocks' own identities, and recording, forgetting and replacing editions.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/editions/edition_ledger.hpp"
#include "src/persistence/series/shared_block_store.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

// Only the export id varies from record to record; the other five values are fixed, so tests tell
// records apart by id alone. Calling it twice with "E1" gives two equal inputs, which the
// recording test needs.
model::EditionRecordInput entry(const std::string& id) {
  return {id, "2024-06-01", "s1", "Classic", "kdp", "1.0"};
}

// The folder holds no editions.json at first, so the first load covers a missing file; each later
// text then overwrites the same path. The load reports no failure: an unusable ledger compares
// equal to a default one.
TEST_F(ProjectTest, TheEditionsFileReadsAsEmptyWhenItCannotBeUsed) {
  const fs::path book = root();
  EXPECT_EQ(load_editions_ledger(book), model::EditionLedger{});
  // The record carries all seven known keys plus an unknown "note". The extra key must not make
  // the record unreadable, and its absence after the save below shows that only known fields are
  // written back.
  const std::string record = R"({"exportId":"e","at":"a","contentHash":"h","styleProfileId":"s",)"
                             R"("styleProfileName":"n","target":"t","engineVersion":"v","note":1})";
  // 4294967296 is 2^32, one past the largest unsigned 32-bit value, so it must not wrap round to a
  // version that seems usable. The last text has the right version but its record lacks "target":
  // one incomplete record empties the whole ledger.
  for (const char* text :
       {R"({"version":2,"history":[]})", R"({"version":-1})", R"({"version":4294967296})", "not json",
        R"({"version":1,"history":[{"exportId":"e","at":"a","contentHash":"h","styleProfileId":"s",)"
        R"("styleProfileName":"n","engineVersion":"v"}]})"}) {
    write_text(book / "editions.json", text);
    EXPECT_EQ(load_editions_ledger(book), model::EditionLedger{}) << text;
  }
  // The history mixes both accepted shapes: an object with named keys, and a plain array of the
  // seven values in the same order. In the array the id stands at position 0 and the engine
  // version at position 6.
  write_text(book / "editions.json",
             R"({"version":1,"history":[)" + record + R"(,["e2","a","h","s","n","t","v"]]})");
  const auto ledger = load_editions_ledger(book);
  ASSERT_EQ(ledger.history.size(), 2u);
  EXPECT_EQ(ledger.history[1].export_id, "e2");
  EXPECT_EQ(ledger.history[1].engine_version, "v");
  ASSERT_TRUE(save_editions_ledger(book, ledger));
  const std::string written = read_text(book / "editions.json");
  EXPECT_EQ(written.find("note"), std::string::npos);
  // Neither record named these two lists, so they are written out as empty arrays. The six spaces
  // also pin the layout: two per level, at the third level of nesting.
  EXPECT_NE(written.find("\"sections\": [],\n      \"liveAt\": []"), std::string::npos) << written;
  EXPECT_TRUE(written.starts_with("{\n  \"version\": 1,\n  \"history\""));
  // The file ends at the closing brace, with no line break after it.
  EXPECT_NE(written.back(), '\n');
}

// A long history is read whole, and one that cannot be used is set aside, never written over.
TEST_F(ProjectTest, RecordingKeepsALargeLedgerAndSetsAnUnusableOneAside) {
  // A real project is needed here, not just a folder: recording reads the book and is refused when
  // it cannot.
  const fs::path book = make_project();
  // Five targets of 14 MiB make 70 MiB, above the 64 MiB asserted below. The assertion guards the
  // test itself: with smaller texts it would pass without showing that a large ledger is read
  // whole.
  const std::string long_target(14 * 1024 * 1024, 't');
  std::string text = R"({"version":1,"history":[)";
  // The records use the array form. The separator is wrapped in std::string because adding two
  // plain literals would not concatenate them.
  for (int i = 0; i < 5; ++i)
    text += std::string(i ? "," : "") + R"(["old)" + std::to_string(i) + R"(","a","h","s","n",")" +
            long_target + R"(","v"])";
  text += "]}";
  ASSERT_GT(text.size(), 64u * 1024 * 1024);
  write_text(book / "editions.json", text);
  auto recorded = record_edition_export(book, entry("new"));
  ASSERT_TRUE(recorded) << recorded.error();
  const auto ledger = load_editions_ledger(book);
  ASSERT_EQ(ledger.history.size(), 6u);
  // The new record goes to the front, so old0 to old4 move from positions 0 to 4 to positions 1 to
  // 5, in unchanged order.
  EXPECT_EQ(ledger.history[0].export_id, "new");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ledger.history[i + 1].export_id, "old" + std::to_string(i));
    EXPECT_EQ(ledger.history[i + 1].target, long_target);
  }

  // Each round damages the file afresh, and recording must succeed all the same. The second copy
  // may not replace the first, so it takes the next free name.
  for (const char* damaged : {"not json", R"({"version":2,"history":[]})"}) {
    write_text(book / "editions.json", damaged);
    ASSERT_TRUE(record_edition_export(book, entry("E")));
  }
  EXPECT_EQ(read_text(book / "editions.corrupt.json"), "not json");
  EXPECT_EQ(read_text(book / "editions.corrupt.2.json"), R"({"version":2,"history":[]})");
  // Only the second round's "E" is left. The first round's record went when the test overwrote the
  // file, and the set-aside text added nothing to the history.
  EXPECT_EQ(load_editions_ledger(book).history.size(), 1u);
  write_text(book / "editions.json", "damaged again");
  // Forgetting an edition also meets the damaged file before it writes, so it sets it aside in the
  // same way, even though there is no "E" left to remove.
  ASSERT_TRUE(forget_edition_export(book, "E"));
  EXPECT_EQ(read_text(book / "editions.corrupt.3.json"), "damaged again");
}

// A ledger the author keeps elsewhere and links into the book reads whole; a change writes the
// book's own file with every record and leaves the linked file as it was.
TEST_F(ProjectTest, ALinkedLedgerIsReadAndAChangeKeepsEveryRecord) {
  const fs::path book = make_project();
  const fs::path kept = root() / "kept-editions.json";
  const std::string text = R"({"version":1,"history":[["old","a","h","s","n","t","v"]]})";
  write_text(kept, text);
  // The link stands at the very path where the book's ledger is looked for, so the load below has
  // to go through it.
  fs::create_symlink(kept, book / "editions.json");
  ASSERT_EQ(load_editions_ledger(book).history.size(), 1u);

  ASSERT_TRUE(record_edition_export(book, entry("new")));
  const auto ledger = load_editions_ledger(book);
  ASSERT_EQ(ledger.history.size(), 2u);
  EXPECT_EQ(ledger.history[1].export_id, "old");
  // Together with the next check this shows that the link was replaced by a regular file. Writing
  // through the link would have changed the author's own file.
  EXPECT_FALSE(fs::is_symlink(book / "editions.json"));
  EXPECT_EQ(read_text(kept), text);
  // A linked ledger that reads well is not a damaged one, so no copy is set aside.
  EXPECT_FALSE(fs::exists(book / "editions.corrupt.json"));
}

TEST_F(ProjectTest, FingerprintsFollowTheOutlineAndIgnoreBlockIdentities) {
  auto with = [](const std::string& nodes) { return book_from(book_text(nodes)); };
  model::Book part_only = book_from(book_text());
  // The sections are replaced by a single part that has a title and no blocks, so its digest rests
  // on the section itself and not on any text.
  part_only.sections = {model::Part{"p1", "abc", {}, {}, {}}};
  // The digests in this test are written out as literals. Ledgers on disk hold such values, so a
  // change in how they are computed would make recorded editions look different from unchanged
  // books.
  EXPECT_EQ(*shared_block_content_hash({}), "4a2edbcedf1469f0");
  auto prints = section_fingerprints(part_only);
  ASSERT_TRUE(prints);
  EXPECT_EQ(*prints, (std::vector<model::SectionFingerprint>{{"p1", "abc", "c28ee911990ec7e0"}}));
  EXPECT_EQ(*edition_content_hash(part_only), "9e4be11383d610ef");
  part_only.sections.clear();
  // A book without sections still gets a digest and not an error.
  EXPECT_EQ(*edition_content_hash(part_only), "cbf29ce484222325");

  // The three texts form two pairs. The first and second differ only in block ids, the first and
  // third only in one letter ("word" and "ward"), so each comparison below has a single possible
  // cause.
  const std::string a =
      R"({"kind":"paragraph","id":"n1","runs":[{"text":"One word"}]},{"kind":"paragraph","id":"n2","runs":[{"text":"Two"}]})";
  const std::string b =
      R"({"kind":"paragraph","id":"x9","runs":[{"text":"One word"}]},{"kind":"paragraph","id":"y8","runs":[{"text":"Two"}]})";
  const std::string c =
      R"({"kind":"paragraph","id":"n1","runs":[{"text":"One ward"}]},{"kind":"paragraph","id":"n2","runs":[{"text":"Two"}]})";
  const auto first = section_fingerprints(with(a)), renamed = section_fingerprints(with(b)),
             edited = section_fingerprints(with(c));
  ASSERT_TRUE(first && renamed && edited);
  EXPECT_EQ(*first, *renamed);
  EXPECT_NE((*first)[0].content_hash, (*edited)[0].content_hash);
}

TEST_F(ProjectTest, RecordingForgettingAndReplacingEditions) {
  const fs::path book = make_project();
  auto once = record_edition_export(book, entry("E1"));
  ASSERT_TRUE(once) << once.error();
  // Ids are not made unique: recording "E1" again adds a second record beside the first.
  auto twice = record_edition_export(book, entry("E1"));
  ASSERT_TRUE(twice);
  ASSERT_EQ(twice->history.size(), 2u);
  EXPECT_EQ(twice->history[0].sections.size(), 1u);
  // The digest is text of 16 characters, the same length as the literals in the fingerprint test.
  EXPECT_EQ(twice->history[0].content_hash.size(), 16u);
  // The id must match exactly. A different case or a trailing space removes nothing, yet the call
  // succeeds and returns the unchanged history; "E1" itself removes both records at once.
  EXPECT_EQ(forget_edition_export(book, "e1")->history.size(), 2u);
  EXPECT_EQ(forget_edition_export(book, "E1 ")->history.size(), 2u);
  EXPECT_TRUE(forget_edition_export(book, "E1")->history.empty());

  // In a missing folder each call fails at its first necessary step. Recording has to read the
  // book and says so, while forgetting and prepending get as far as writing the ledger.
  auto refused = record_edition_export(root() / "nowhere", entry("E2"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "This book could not be read, so the export was not recorded.");
  auto missing = forget_edition_export(root() / "nowhere", "E1");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "The edition ledger could not be written.");
  auto unwritten = prepend_edition_record(root() / "nowhere", once->history[0]);
  ASSERT_FALSE(unwritten);
  EXPECT_EQ(unwritten.error(), "The edition ledger could not be written.");
  // The result of the first call is a copy, so it still holds its record after the book's own
  // ledger was emptied.
  model::EditionRecord later = once->history[0];
  later.export_id = "E3";
  ASSERT_TRUE(record_edition_export(book, entry("E2")));
  auto prepended = prepend_edition_record(book, later);
  ASSERT_TRUE(prepended);
  ASSERT_EQ(prepended->history.size(), 2u);
  EXPECT_EQ(prepended->history[0].export_id, "E3");
  EXPECT_EQ(load_editions_ledger(book), *prepended);
  // Both records are removed so that the book's ledger is empty before it is replaced, and nothing
  // left over can colour the comparisons below.
  ASSERT_TRUE(forget_edition_export(book, "E2"));
  ASSERT_TRUE(forget_edition_export(book, "E3"));

  // The same history is offered twice. Under version 2 the answer is an empty ledger; under
  // version 1 it comes back whole, its "liveAt" names included.
  model::EditionLedger other{2, once->history};
  EXPECT_EQ(*replace_editions_ledger(book, other), model::EditionLedger{});
  other.version = 1;
  other.history[0].live_at = {"store-a"};
  EXPECT_EQ(*replace_editions_ledger(book, other), other);
}

// Two top-level blocks sharing an id both take the later block's position name, as the shared
// blocks' content hash names them, so an edition and a shared block never judge a section apart.
TEST(SectionDigests, RepeatedBlockIdTakesTheLaterPosition) {
  auto blocks = json::read_text<std::vector<model::ContentNode>>(
      R"([{"kind":"paragraph","id":"x","runs":[{"text":"a"}]},{"kind":"paragraph","id":"x","runs":[{"text":"b"}]}])");
  ASSERT_TRUE(blocks);
  // Both digests come from the same two blocks, one from the blocks alone and one with the title
  // "T". Pinning them side by side catches a change to the naming of repeated ids in either
  // function.
  EXPECT_EQ(*shared_block_content_hash(*blocks), "f85243cd9976be13");
  EXPECT_EQ(*titled_section_fingerprint("T", *blocks), "9b86ed390e9c6515");
}

}  // namespace
}  // namespace sorvel::persistence::testing

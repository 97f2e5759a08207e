// The Wiki reference scanner: what counts as a reference, where its bytes lie, and the limits.
#include <gtest/gtest.h>

#include "src/persistence/world/entry_changes/world_wiki_references.hpp"

namespace sorvel::persistence {
namespace {

// Runs the scanner over short Wiki texts and checks which references it finds, their byte spans
// and the errors for text it refuses. This helper turns a result into one short line: the entry
// ids joined by commas, with "~" after a reference whose whole flag is false, or "error: " and the
// message. The tables compare these lines, while one test reads the spans directly. Unless a test
// passes inline_mode as true, the text is scanned with its block structure, such as fences, lists
// and tables.
std::string ids(std::string_view text, bool inline_mode = false) {
  auto found = find_wiki_references(text, inline_mode);
  if (!found) return "error: " + found.error();
  std::string out;
  for (const WikiReference& r : *found) out += (out.empty() ? "" : ",") + r.entry_id + (r.whole ? "" : "~");
  return out;
}

// Positions count bytes from 0 and the ends are exclusive. "See " takes 0 to 3, so the first
// reference starts at 4, its id lies at 6 and 7 with id_end 8, and the closing brackets at 13 and
// 14 give end 15. The bare [[e3]] starts at 37, and its id covers 39 and 40.
TEST(WikiReferences, FindsReferencesWithTheirStoredSpans) {
  auto found = find_wiki_references("See [[e1|Mara]] and [[e2|the Keep]], [[e3]].", true);
  ASSERT_TRUE(found);
  // The elements are read by index below, so the count has to be right before going on.
  ASSERT_EQ(found->size(), 3u);
  const WikiReference& first = (*found)[0];
  EXPECT_EQ(first.entry_id, "e1");
  EXPECT_EQ(first.label, "Mara");
  EXPECT_EQ(first.id_start, 6u);
  EXPECT_EQ(first.id_end, 8u);
  EXPECT_EQ(first.start, 4u);
  EXPECT_EQ(first.end, 15u);
  EXPECT_TRUE(first.whole);
  EXPECT_EQ((*found)[1].entry_id, "e2");
  EXPECT_FALSE((*found)[1].bare);
  // Without a label: the reader shows the entry's name.
  const WikiReference& bare = (*found)[2];
  EXPECT_TRUE(bare.bare && bare.whole);
  EXPECT_EQ(bare.entry_id, "e3");
  EXPECT_EQ(bare.label, "");
  EXPECT_EQ(std::make_pair(bare.start, bare.end), std::make_pair(uint64_t{37}, uint64_t{43}));
  EXPECT_EQ(std::make_pair(bare.id_start, bare.id_end), std::make_pair(uint64_t{39}, uint64_t{41}));
}

// Text without an id, without its closing brackets or with a bare id broken over two lines is
// passed over without an error. A broken id that has a label is an error instead. A fence that is
// never closed runs to the end of the text and hides e2 as well. A label broken over lines, or a
// pipe escaped inside a table, still gives the reference, but with whole set to false.
TEST(WikiReferences, TellsReferencesFromCodeImagesAndLookalikes) {
  const struct {
    const char* text;
    const char* found;
  } cases[] = {
      {"[[e1]] [[|x]] [[e1|x]", "e1"},
      {"[[]] [[e1] [[e1]x]] a `[[e2]]` b", ""},
      {"a paragraph [[e\n1]] over lines", ""},
      {"```\n[[e1|a]]\n```\nafter [[e2|b]]", "e2"},
      {"```\n[[e1|a]]\n\nnever closed [[e2|b]]", ""},
      {"a `[[e1|x]]` b", ""},
      {"[see [[e1|x]]](http://a)", "e1"},
      // A destination ends at the first `)` or text white space, wide spaces included: a
      // "destination" broken by one is no link, so what follows is running text.
      {"[x](a)[[e1|y]]", "e1"},
      {"[x](a[[e1|y]])", ""},
      {"[x](a [[e1|y]])", "e1"},
      {"[x](a\u00A0[[e1|y]])", "e1"},
      {"[x](a\u3000[[e1|y]])", "e1"},
      {"![x](a\u2009[[e1|y]])", "e1"},
      {"*[[e1|x]]* and __[[e2|y]]__", "e1,e2"},
      {"# Title [[e1|x]]", "e1"},
      {"#Tag [[e1|x]]", "e1"},
      {"- one [[e1|x]]\n- two [[e2|y]]", "e1,e2"},
      {"> quoted [[e1|x]]\n> more", "e1"},
      {"| a | b |\n|---|:-:|\n| [[e1|x]] | c |", "e1"},
      {"| a |\n|---|\n| [[e1\\|x]] |", "e1~"},
      {"a paragraph [[e1|label\nover two]] lines", "e1~"},
      {"a paragraph [[e\n1|label]]",
       "error: A Wiki reference ID crosses transformed text. Put its ID on one line before merging."},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.text), c.found) << c.text;
}

TEST(WikiReferences, RefusesOversizedTextAndRunawayDelimiters) {
  // The limit is inclusive: a text of exactly this size is scanned and holds no reference, and one
  // byte more is refused.
  const std::string limit(kWikiTextLimit, 'a');
  EXPECT_EQ(ids(limit), "");
  EXPECT_EQ(ids(limit + "a"), "error: A Wiki text field exceeds the 2 MiB merge review limit.");
  // 200,000 brackets are far below 2 MiB, so the size check does not catch them. They are refused
  // by a separate limit on the scanning work.
  EXPECT_EQ(
      ids(std::string(200'000, '['), true),
      "error: Wiki syntax exceeds the merge scanning limit. Simplify unmatched delimiters before merging.");
}

}  // namespace
}  // namespace sorvel::persistence

// The sources review evidence may name: block kinds, the captured ranges of a manuscript
// reference against its text, an entry source's field name, and the readers of the review
// records on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "model/review/review.hpp"
#include "model/world/knowledge/knowledge.hpp"
#include "model/world/knowledge/saved_evidence.hpp"

namespace sorvel::model {
namespace {

// The default entity is non-blank, so a row that leaves it out is judged by its spans, kind and
// text; the blank-entity row passes "   " instead.
ManuscriptReference reference(std::vector<ReferenceSpan> spans, std::string entity = "e") {
  return ManuscriptReference{std::move(entity), std::move(spans)};
}

// Leaves the item index unset, which runs and content spans need. Passing "items" as the field
// therefore builds the refused span that lacks its item.
ReferenceSpan runs(std::uint64_t start, std::uint64_t end, std::string field = "runs") {
  return ReferenceSpan{std::move(field), std::nullopt, start, end};
}

// Offsets restart in each item, so a span at 0 to 1 of item 2 may follow one at 4 to 6 of item 0.
ReferenceSpan item(std::uint64_t index, std::uint64_t start, std::uint64_t end) {
  return ReferenceSpan{"items", index, start, end};
}

// Ranges are half-open and counted in UTF-16 units, not bytes. In "abcde" 2 to 5 fits, 2 to 6 runs
// one unit past the end, and 3 to 3 is refused as empty. Successive ranges in the same text need a
// gap: 0 to 4 then 4 to 8 fails, while 0 to 4 then 5 to 8 passes. Kind names are case-sensitive,
// and the kind decides which field a span may name.
TEST(ReviewSources, CapturedRangesFitTheirText) {
  const std::string five = "abcde";
  // Four UTF-8 bytes but two units, so 0 to 2 covers the whole text and 0 to 3 does not fit.
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
  const struct {
    const char* name;
    ManuscriptReference ref;
    std::string kind;
    std::string text;
    bool fits;
  } cases[] = {
      {"a paragraph's whole text", reference({runs(0, 5)}), "paragraph", five, true},
      {"a paragraph's text as content", reference({runs(0, 5, "content")}), "paragraph", five, false},
      {"a capitalised Paragraph", reference({runs(0, 5)}), "Paragraph", five, false},
      {"a capitalised Heading", reference({runs(0, 5)}), "Heading", five, false},
      {"no block kind", reference({runs(0, 5)}), "", five, false},
      {"ending at the text's end", reference({runs(2, 5)}), "heading", five, true},
      {"ending past it", reference({runs(2, 6)}), "heading", five, false},
      {"an empty range", reference({runs(3, 3)}), "heading", five, false},
      {"touching ranges", reference({runs(0, 4), runs(4, 8)}), "Letter", "abcdefghij", false},
      {"separate ranges", reference({runs(0, 4), runs(5, 8)}), "Letter", "abcdefghij", true},
      {"a character beyond the BMP", reference({runs(0, 2)}), "paragraph", emoji, true},
      {"past it", reference({runs(0, 3)}), "paragraph", emoji, false},
      {"a stray byte counts one unit, not the letters after it", reference({runs(0, 4)}), "paragraph",
       std::string("\x80") + "abc", true},
      {"list items in order", reference({item(0, 1, 3), item(0, 4, 6), item(2, 0, 1)}), "List", "abcdefgh",
       true},
      {"an earlier item after a later", reference({item(2, 0, 1), item(1, 0, 1)}), "List", "abcdefgh", false},
      {"an items span without its item", reference({runs(0, 1, "items")}), "List", "abcdefgh", false},
      {"a runs span with an item", reference({ReferenceSpan{"runs", 0, 0, 1}}), "Letter", five, false},
      {"a footnote's content", reference({runs(0, 1, "content")}), "Footnote", five, true},
      {"an endnote's content", reference({runs(0, 1, "content")}), "Endnote", five, false},
      {"a blank entity", reference({runs(0, 1)}, "   "), "paragraph", five, false},
      {"no spans", reference({}), "paragraph", five, false},
      {"a kind a block source may name but not capture", reference({runs(0, 1)}), "Song", five, false},
  };
  // The row's name is streamed into the failure message, since every row shares this one
  // assertion.
  for (const auto& c : cases)
    EXPECT_EQ(manuscript_reference_fits_text(c.ref, c.kind, c.text), c.fits) << c.name;
}

// The two predicates accept different sets: "Song" can be named by a block source but not
// captured. Neither accepts "paragraph", although the fit check and the node kind reader both do.
TEST(ReviewSources, BlockKindsAndFieldNames) {
  EXPECT_TRUE(is_reference_text_block_kind("List"));
  EXPECT_TRUE(is_reference_text_block_kind("block_quote"));
  EXPECT_FALSE(is_reference_text_block_kind("paragraph"));
  EXPECT_FALSE(is_reference_text_block_kind("Song"));
  EXPECT_TRUE(is_review_block_kind("Song"));
  EXPECT_TRUE(is_review_block_kind("DreamSequence"));
  EXPECT_FALSE(is_review_block_kind("paragraph"));
  EXPECT_FALSE(is_review_block_kind("Paragraph"));

  // Every capturable kind fits a span of its own text part, and a block source may name it.
  for (const ReferenceTextBlockKind& k : REFERENCE_TEXT_BLOCK_KINDS) {
    // The range 0 to 1 matches the one-unit text "x", so a failure points to the kind or its
    // field.
    ReferenceSpan span{std::string(k.field), std::nullopt, 0, 1};
    // An items span without an index is refused, so this field alone needs one.
    if (k.field == "items") span.item_index = 0;
    EXPECT_TRUE(manuscript_reference_fits_text(reference({span}), k.kind, "x")) << k.kind;
    EXPECT_TRUE(is_review_block_kind(k.kind)) << k.kind;
  }
  // Pins the table's size for this field; adding or removing a runs kind means changing the 12.
  EXPECT_EQ(std::count_if(REFERENCE_TEXT_BLOCK_KINDS.begin(), REFERENCE_TEXT_BLOCK_KINDS.end(),
                          [](const ReferenceTextBlockKind& k) { return k.field == "runs"; }),
            12);
  for (std::string_view kind : REVIEW_BLOCK_KINDS) EXPECT_TRUE(is_manuscript_block_kind(kind)) << kind;
  // Pins the order as well as the content: a kind appended after this one fails here.
  EXPECT_EQ(REVIEW_BLOCK_KINDS.back(), "TextConversation");

  // Folds three outcomes into one string: the error, "none" for a successful read with no kind, or
  // the kind itself. The parse result is dereferenced unchecked, so the inputs must be valid JSON.
  auto node_kind = [](std::string_view text) {
    auto r = read_review_evidence_node_kind(*json::parse(text));
    return r ? (*r ? **r : std::string("none")) : r.error();
  };
  EXPECT_EQ(node_kind(R"("Song")"), "Song");
  EXPECT_EQ(node_kind(R"("paragraph")"), "paragraph");
  EXPECT_EQ(node_kind("null"), "none");
  EXPECT_EQ(node_kind(R"("Chapter")"), "Review evidence needs a supported manuscript block kind.");
  EXPECT_EQ(node_kind("3"), "invalid type: integer `3`, expected a string");

  EXPECT_TRUE(names_entity_field(*json::parse(R"({"fieldName":"eyes"})")));
  // The raw string leaves the escape for the JSON parser, which decodes it to an ideographic
  // space; a name of only that counts as blank.
  EXPECT_FALSE(names_entity_field(*json::parse(R"({"fieldName":"\u3000"})")));
  EXPECT_FALSE(names_entity_field(*json::parse(R"({"fieldName":1})")));
  EXPECT_FALSE(names_entity_field(*json::parse(R"({})")));
}

// Readers given text end their errors with a line and column; given a parsed value, they have no
// position to report.
TEST(ReviewSources, TheReviewRecordsOnTheirOwn) {
  auto text = [](auto result) { return result ? json::write_compact(*result) : result.error(); };
  // The output puts the tag first whatever the input order.
  EXPECT_EQ(text(read_review_fact_change(R"({"entityId":"e","value":3,"kind":"birth"})")),
            R"({"kind":"birth","entityId":"e","value":3})");
  // The tag is not counted in the length: two array entries leave one element where birth needs
  // two. Column 13 is the closing bracket.
  EXPECT_EQ(text(read_review_fact_change(R"(["birth","e"])")),
            "invalid length 1, expected struct variant ReviewFactChange::Birth with 2 elements at line 1 "
            "column 13");
  EXPECT_EQ(text(read_review_fact_change_value_2(*json::parse(R"(["birth","e",null])"))),
            R"({"kind":"birth","entityId":"e","value":null})");
  // The same reader takes a parsed value, by key with the tag anywhere or by position.
  EXPECT_EQ(text(read_review_fact_change(*json::parse(R"({"value":[10,20],"pinId":"p","mapId":"m","kind":"pin"})"))),
            R"({"kind":"pin","mapId":"m","pinId":"p","value":{"x":10.0,"y":20.0}})");
  EXPECT_EQ(text(read_review_fact_change(*json::parse(R"(["rule","s"])"))),
            "invalid length 1, expected struct variant ReviewFactChange::Rule with 3 elements");
  EXPECT_EQ(text(read_knowledge_basis(R"(["day",12])")), R"({"kind":"day","day":12})");
  // A parsed value holds the repeated tag once.
  EXPECT_EQ(text(read_knowledge_basis(*json::parse(R"({"kind":"day","kind":"day","day":1})"))),
            R"({"kind":"day","day":1})");
  EXPECT_EQ(text(read_review_fact_value(*json::parse("7"))), "7.0");
  EXPECT_EQ(text(read_review_fact_value(R"({"x":1})")),
            "data did not match any variant of untagged enum ReviewFactValue at line 1 column 7");
  EXPECT_EQ(text(read_review_point(*json::parse("null"))), "invalid type: null, expected struct ReviewPoint");
  EXPECT_EQ(text(read_review_point("[10,20]")), R"({"x":10.0,"y":20.0})");

  // Keeps null apart from an empty list: the first reads as "none", the second as "[]".
  auto saved = [](std::string_view in) {
    auto r = read_saved_review_evidence(in);
    return r ? (*r ? json::write_compact(json::Value(json::Array(**r))) : std::string("none")) : r.error();
  };
  EXPECT_EQ(saved("null"), "none");
  EXPECT_EQ(saved("[]"), "[]");
  EXPECT_EQ(saved(R"([{"id":3}])"), std::string(kSavedEvidenceRefused) + " at line 1 column 10");
  EXPECT_EQ(saved(R"({})"), "invalid type: map, expected a sequence at line 1 column 0");
}

}  // namespace
}  // namespace sorvel::model

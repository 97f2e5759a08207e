// Change-review records: the evidence field record with its block-kind check, manuscript
// references and their spans, and review points.
#include "model/review/review.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::text_error;
using testing::value_error;

// The reader raises this for a nodeKind string outside the accepted set, the empty string
// included. A null nodeKind passes as absent, and a number fails earlier with a plain type error.
constexpr const char* kUnsupportedKind = "Review evidence needs a supported manuscript block kind.";

// Builds manuscript evidence from the four required keys alone. The caller passes extra members as
// raw JSON without a leading comma, which is added here only when there is something to add, so an
// empty argument still gives valid JSON.
std::string evidence(const std::string& extra) {
  return R"({"kind":"manuscript","id":"e1","label":"L","text":"T")" + (extra.empty() ? "" : "," + extra) +
         "}";
}

// Pins the exact error text for evidence, references, spans and points. Which error wins matters
// as much as the refusal: an unsupported kind is reported before a missing label, so the kind must
// be checked while its value is read and not after the whole record.
TEST(ReviewRecords, FollowTheirKeyTables) {
  // Each row holds a name, a reader, the input and the expected error, where an empty error means
  // accepted. The text reader adds a position: in the Image row column 72 is the closing quote of
  // "Image", one before the final brace, which shows that the kind is refused on the spot. In
  // short arrays the reported length is the index of the first position that cannot be left out:
  // ["runs"] lacks index 1, the optional item index, and index 2, the start, so it reports 2.
  testing::run_cases({
      {"paragraph evidence", value_error<Fields>, evidence(R"("nodeKind":"paragraph")"), ""},
      {"capitalised paragraph", value_error<Fields>, evidence(R"("nodeKind":"Paragraph")"), kUnsupportedKind},
      {"scene break is no manuscript block", value_error<Fields>, evidence(R"("nodeKind":"scene_break")"),
       kUnsupportedKind},
      {"empty kind", value_error<Fields>, evidence(R"("nodeKind":"")"), kUnsupportedKind},
      {"null kind", value_error<Fields>, evidence(R"("nodeKind":null)"), ""},
      {"kind given as a number", value_error<Fields>, evidence(R"("nodeKind":3)"),
       "invalid type: integer `3`, expected a string"},
      {"the kind check comes before missing keys", value_error<Fields>,
       R"({"kind":"k","id":"i","nodeKind":"Image"})", kUnsupportedKind},
      {"the kind check on the text path", text_error<Fields>, evidence(R"("nodeKind":"Image")"),
       std::string(kUnsupportedKind) + " at line 1 column 72"},
      {"no label and no text", value_error<Fields>, R"({"kind":"k","id":"i"})", "missing field `label`"},
      {"unknown evidence keys skipped", value_error<Fields>, evidence(R"("weight":[1,{"a":2}])"), ""},
      {"array with nulls in the middle", value_error<Fields>,
       R"(["manuscript","e1",null,null,null,null,"L","T"])", ""},
      {"array of seven", value_error<Fields>, R"(["manuscript","e1",null,null,null,null,"L"])",
       "invalid length 7, expected struct Fields with 8 elements"},
      // The block kind alone may be left out at the end, but the reference after it may not: an
      // array of four or five names position 5.
      {"array of four", value_error<ReviewEvidence>, R"(["manuscript","e1",null,null])",
       "invalid length 5, expected struct Fields with 8 elements"},
      {"array of four, field record", value_error<Fields>, R"(["manuscript","e1",null,null])",
       "invalid length 5, expected struct Fields with 8 elements"},
      {"array of five", value_error<Fields>, R"(["manuscript","e1",null,null,"paragraph"])",
       "invalid length 5, expected struct Fields with 8 elements"},
      {"array of five, unknown kind first", value_error<Fields>, R"(["manuscript","e1",null,null,"Para"])",
       kUnsupportedKind},
      {"array of three", value_error<ReviewEvidence>, R"(["manuscript","e1",null])",
       "invalid length 3, expected struct Fields with 8 elements"},
      {"evidence as a string", value_error<Fields>, R"("e")",
       "invalid type: string \"e\", expected struct Fields"},
      // ManuscriptReference: two keys, both required, others refused.
      {"reference with a third key", value_error<Fields>,
       evidence(R"("reference":{"entityId":"w","spans":[],"note":"x"})"),
       "unknown field `note`, expected `entityId` or `spans`"},
      {"reference without spans", value_error<ManuscriptReference>, R"({"entityId":"w"})",
       "missing field `spans`"},
      {"reference with null spans", value_error<ManuscriptReference>, R"({"entityId":"w","spans":null})",
       "invalid type: null, expected a sequence"},
      {"reference with empty spans", value_error<ManuscriptReference>, R"({"entityId":"w","spans":[]})", ""},
      {"reference array of three", value_error<ManuscriptReference>, R"(["w",[],1])",
       "invalid length 3, expected fewer elements in array"},
      {"reference given as text", value_error<Fields>, evidence(R"("reference":"w")"),
       "invalid type: string \"w\", expected struct ManuscriptReference"},
      // ReferenceSpan.
      {"span object", value_error<ReferenceSpan>, R"({"field":"runs","start":0,"end":4})", ""},
      {"span with an unknown key", value_error<ReferenceSpan>,
       R"({"field":"runs","start":0,"end":4,"len":4})",
       "unknown field `len`, expected one of `field`, `itemIndex`, `start`, `end`"},
      {"span array needs the item position", value_error<ReferenceSpan>, R"(["items",0,4])",
       "invalid length 3, expected struct ReferenceSpan with 4 elements"},
      {"span array of its field", value_error<ReferenceSpan>, R"(["runs"])",
       "invalid length 2, expected struct ReferenceSpan with 4 elements"},
      {"negative span start", value_error<ReferenceSpan>, R"(["runs",null,-1,4])",
       "invalid value: integer `-1`, expected u64"},
      // ReviewPoint.
      {"point without y", value_error<ReviewPoint>, R"({"x":3})", "missing field `y`"},
      {"point as text", value_error<ReviewPoint>, R"({"x":"3","y":1})",
       "invalid type: string \"3\", expected f64"},
  });
}

// One message covers every broken reference rule, so only the row name tells which rule a case is
// about. Each refused row should therefore break a single rule.
constexpr const char* kBadReference =
    "Review references need an exact manuscript source and valid captured text ranges.";

// Manuscript evidence on one block with the given spans.
std::string referenced(const std::string& node_kind, const std::string& spans,
                       const std::string& text = "Hello world", const std::string& entity = "w") {
  // The arguments are pasted into the JSON unescaped. Spans come as a comma-separated list without
  // brackets, and a text with escapes must carry them in JSON form, as the emoji row does with
  // doubled backslashes.
  return R"({"kind":"manuscript","id":"e1","nodeId":"n","nodeKind":")" + node_kind +
         R"(","label":"L","text":")" + text + R"(","reference":{"entityId":")" + entity + R"(","spans":[)" +
         spans + "]}}";
}

// Fields checks only shape and block kind; ReviewEvidence also checks that a reference agrees with
// the rest of the item. Without a reference those rules do not apply, so a note with a blank id
// and empty text is accepted. With one, the kind must be manuscript, the node id and node kind
// must be present, the entity must not be blank and at least one span is needed.
TEST(ReviewRecords, EvidenceReferencesFitTheirText) {
  // Covers "Hello" in the default text: start is included and end is not, so 5 is also a valid end
  // when the text is just "Hello".
  const std::string run05 = R"({"field":"runs","start":0,"end":5})";
  // Offsets count UTF-16 units: the emoji takes two and the letter one, so end 3 fits, though
  // there are only two characters. Ranges in one part need a gap: 0-3 then 3-5 is refused, 0-3
  // then 4-5 passes. List spans must name an item, items must ascend, and offsets start afresh per
  // item, so 3-4 in item 0 may be followed by 0-1 in item 1. Column 140 in the last row is the
  // outermost closing brace, since the reference can only be judged once the whole evidence is
  // read.
  testing::run_cases({
      {"evidence without a reference", value_error<ReviewEvidence>,
       R"({"kind":"note","id":" ","label":"","text":""})", ""},
      {"paragraph reference", value_error<ReviewEvidence>, referenced("paragraph", run05), ""},
      {"field errors pass through", value_error<ReviewEvidence>, referenced("Image", run05),
       kUnsupportedKind},
      {"reference on a note", value_error<ReviewEvidence>,
       R"({"kind":"note","id":"e1","nodeId":"n","nodeKind":"paragraph","label":"L","text":"Hello",)"
       R"("reference":{"entityId":"w","spans":[{"field":"runs","start":0,"end":5}]}})",
       kBadReference},
      {"reference without a node", value_error<ReviewEvidence>,
       R"({"kind":"manuscript","id":"e1","nodeKind":"paragraph","label":"L","text":"Hello",)"
       R"("reference":{"entityId":"w","spans":[{"field":"runs","start":0,"end":5}]}})",
       kBadReference},
      {"reference without a node kind", value_error<ReviewEvidence>,
       R"({"kind":"manuscript","id":"e1","nodeId":"n","label":"L","text":"Hello",)"
       R"("reference":{"entityId":"w","spans":[{"field":"runs","start":0,"end":5}]}})",
       kBadReference},
      {"blank entity", value_error<ReviewEvidence>, referenced("paragraph", run05, "Hello", " \u00a0"),
       kBadReference},
      {"no spans", value_error<ReviewEvidence>, referenced("paragraph", ""), kBadReference},
      {"kind with no text part", value_error<ReviewEvidence>, referenced("Table", run05), kBadReference},
      {"wrong part for a footnote", value_error<ReviewEvidence>, referenced("Footnote", run05),
       kBadReference},
      {"footnote content", value_error<ReviewEvidence>,
       referenced("Footnote", R"({"field":"content","start":6,"end":11})"), ""},
      {"range to the end of the text", value_error<ReviewEvidence>, referenced("heading", run05, "Hello"),
       ""},
      {"range past the end", value_error<ReviewEvidence>,
       referenced("heading", R"({"field":"runs","start":0,"end":6})", "Hello"), kBadReference},
      {"UTF-16 units count", value_error<ReviewEvidence>,
       referenced("Letter", R"({"field":"runs","start":0,"end":3})", "\\ud83d\\ude00a"), ""},
      {"empty range", value_error<ReviewEvidence>,
       referenced("paragraph", R"({"field":"runs","start":2,"end":2})"), kBadReference},
      {"touching ranges", value_error<ReviewEvidence>,
       referenced("paragraph", R"({"field":"runs","start":0,"end":3},{"field":"runs","start":3,"end":5})"),
       kBadReference},
      {"separate ranges", value_error<ReviewEvidence>,
       referenced("paragraph", R"({"field":"runs","start":0,"end":3},{"field":"runs","start":4,"end":5})"),
       ""},
      {"item index outside a list", value_error<ReviewEvidence>,
       referenced("paragraph", R"({"field":"runs","itemIndex":0,"start":0,"end":3})"), kBadReference},
      {"list items in order", value_error<ReviewEvidence>,
       referenced("List", R"(["items",0,0,2],["items",0,3,4],["items",1,0,1])"), ""},
      {"list items out of order", value_error<ReviewEvidence>,
       referenced("List", R"(["items",1,0,2],["items",0,3,4])"), kBadReference},
      {"list span without an item", value_error<ReviewEvidence>, referenced("List", R"(["items",null,0,2])"),
       kBadReference},
      {"list item beyond safe integers", value_error<ReviewEvidence>,
       referenced("List", R"(["items",9007199254740992,0,2])"), kBadReference},
      {"the check stands at the end of the evidence", text_error<ReviewEvidence>, referenced("paragraph", ""),
       std::string(kBadReference) + " at line 1 column 140"},
  });
}

TEST(ReviewRecords, ReadValues) {
  // The reference is positional here, with one positional and one keyed span inside, so both forms
  // must be readable at every level of the same record.
  const auto f = testing::value_read<Fields>(evidence(
      R"("nodeId":"n","nodeKind":"List","reference":["w",[["items",2,0,5],{"field":"items","itemIndex":3,"start":1,"end":2}]])"));
  ASSERT_TRUE(f.node_kind.has_value());
  EXPECT_EQ(f.node_kind->word, "List");
  ASSERT_TRUE(f.reference.has_value());
  EXPECT_EQ(f.reference->entity_id, "w");
  ASSERT_EQ(f.reference->spans.size(), 2u);
  EXPECT_EQ(f.reference->spans[0].item_index, 2u);
  EXPECT_EQ(f.reference->spans[1].item_index, 3u);
  EXPECT_FALSE(f.parent_id.has_value());

  // An integer such as 3 is accepted for a coordinate and becomes 3.0.
  const auto p = testing::value_read<ReviewPoint>(R"({"x":3,"y":-1.5})");
  EXPECT_EQ(p.x, 3.0);
  EXPECT_EQ(p.y, -1.5);
  // Kinds are matched exactly, letter case included, and the accepted words do not share one
  // style: "paragraph" is lower case while "TextConversation" is not.
  EXPECT_TRUE(is_manuscript_block_kind("TextConversation"));
  EXPECT_FALSE(is_manuscript_block_kind("SocialPost"));
}

// A finding's evidence item read from its parsed value, as every finding reader reads it.
TEST(ReviewRecords, EvidenceItemsFromTheirValues) {
  // Hides the constant of the same name at namespace scope. The two texts are equal, so a change
  // of the message has to be made in both places.
  constexpr const char* kBadReference =
      "Review references need an exact manuscript source and valid captured text ranges.";
  // Parsing comes first and its result is taken unchecked, so each input must be valid JSON. The
  // reader then sees no text positions, which is why the messages below end without a line and
  // column.
  const auto read = [](const std::string& text) {
    return read_review_evidence_value(json::parse(text).value());
  };
  struct Row {
    std::string input;
    std::string error;  // empty: accepted
  };
  // The second and third rows differ only in where the second range starts, 4 or 3, which is the
  // line between separate and touching ranges.
  const std::vector<Row> rows = {
      {R"({"kind":"note","id":" ","label":"L","text":"T","extra":[1]})", ""},
      {R"({"kind":"manuscript","id":"e1","nodeId":"n","nodeKind":"paragraph","label":"L","text":"hello",)"
       R"("reference":{"entityId":"w","spans":[{"field":"runs","start":0,"end":3},)"
       R"({"field":"runs","start":4,"end":5}]}})",
       ""},
      {R"({"kind":"manuscript","id":"e1","nodeId":"n","nodeKind":"paragraph","label":"L","text":"hello",)"
       R"("reference":{"entityId":"w","spans":[{"field":"runs","start":0,"end":3},)"
       R"({"field":"runs","start":3,"end":5}]}})",
       kBadReference},
      {R"({"kind":"k","id":"i","nodeKind":"scene_break","label":"L","text":"T"})", kUnsupportedKind},
      {"null", "invalid type: null, expected struct Fields"},
      {R"(["k","i",null,null,null,null,"L"])", "invalid length 7, expected struct Fields with 8 elements"},
      {R"(["k","i",null,null,null,null,"L","T",1])", "invalid length 9, expected fewer elements in array"},
      {R"({"kind":"k","id":"i"})", "missing field `label`"},
  };
  for (const Row& row : rows) {
    const auto got = read(row.input);
    if (row.error.empty()) {
      EXPECT_TRUE(got) << row.input << ": " << (got ? "" : got.error());
    } else {
      // Stops the test when a bad row is accepted, because the next line reads an error that
      // exists only after a failure.
      ASSERT_FALSE(got) << row.input;
      EXPECT_EQ(got.error(), row.error) << row.input;
    }
  }
}

TEST(ReviewRecords, WriteAndReadBack) {
  // The parent id stays unset, and the written text below must leave its key out instead of
  // writing null. The same holds for the span's item index.
  Fields f;
  f.kind = "manuscript";
  f.id = "e1";
  f.node_id = "n";
  f.node_kind = ManuscriptBlockKind{"Footnote"};
  // Chosen to satisfy the reference rules as well: a footnote takes the content part, and 0 to 3
  // lies inside the four units of "Text". Otherwise the conversion further down would fail.
  f.reference = ManuscriptReference{"w", {ReferenceSpan{"content", std::nullopt, 0, 3}}};
  f.label = "L";
  f.text = "Text";
  testing::expect_round_trip(f);
  EXPECT_EQ(
      json::write_compact(f),
      R"({"kind":"manuscript","id":"e1","nodeId":"n","nodeKind":"Footnote",)"
      R"("reference":{"entityId":"w","spans":[{"field":"content","start":0,"end":3}]},"label":"L","text":"Text"})");
  testing::expect_round_trip(ReviewPoint{-0.5, 1e20});
  // Turning fields into evidence can fail, so the result is checked before its value is used. The
  // evidence must then write exactly the same JSON as the fields it came from.
  auto evidence = review_evidence_from_fields(f);
  ASSERT_TRUE(evidence.ok()) << evidence.error();
  testing::expect_round_trip(evidence.value());
  EXPECT_EQ(json::write_compact(evidence.value()), json::write_compact(f));
}

}  // namespace
}  // namespace sorvel::model

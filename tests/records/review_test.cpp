// Change-review records: the evidence field record with its block-kind check, manuscript
// references and their spans, and review points.
#include "model/review/review.hpp"

#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::text_error;
using testing::value_error;

constexpr const char* kUnsupportedKind = "Review evidence needs a supported manuscript block kind.";

std::string evidence(const std::string& extra) {
  return R"({"kind":"manuscript","id":"e1","label":"L","text":"T")" + (extra.empty() ? "" : "," + extra) +
         "}";
}

TEST(ReviewRecords, FollowTheirKeyTables) {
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
      {"negative span start", value_error<ReferenceSpan>, R"(["runs",null,-1,4])",
       "invalid value: integer `-1`, expected u64"},
      // ReviewPoint.
      {"point without y", value_error<ReviewPoint>, R"({"x":3})", "missing field `y`"},
      {"point as text", value_error<ReviewPoint>, R"({"x":"3","y":1})",
       "invalid type: string \"3\", expected f64"},
  });
}

TEST(ReviewRecords, ReadValues) {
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

  const auto p = testing::value_read<ReviewPoint>(R"({"x":3,"y":-1.5})");
  EXPECT_EQ(p.x, 3.0);
  EXPECT_EQ(p.y, -1.5);
  EXPECT_TRUE(is_manuscript_block_kind("TextConversation"));
  EXPECT_FALSE(is_manuscript_block_kind("SocialPost"));
}

TEST(ReviewRecords, WriteAndReadBack) {
  Fields f;
  f.kind = "manuscript";
  f.id = "e1";
  f.node_id = "n";
  f.node_kind = ManuscriptBlockKind{"Footnote"};
  f.reference = ManuscriptReference{"w", {ReferenceSpan{"content", std::nullopt, 0, 3}}};
  f.label = "L";
  f.text = "Text";
  testing::expect_round_trip(f);
  EXPECT_EQ(
      json::write_compact(f),
      R"({"kind":"manuscript","id":"e1","nodeId":"n","nodeKind":"Footnote",)"
      R"("reference":{"entityId":"w","spans":[{"field":"content","start":0,"end":3}]},"label":"L","text":"Text"})");
  testing::expect_round_trip(ReviewPoint{-0.5, 1e20});
}

}  // namespace
}  // namespace sorvel::model

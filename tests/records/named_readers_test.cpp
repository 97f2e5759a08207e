// The named readers of a reference's ranges, an entry-change receipt and an entry's 3-D model
// read from parsed values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/review/review.hpp"
#include "model/review/span_readers.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/history.hpp"
#include "model/world/results/entry_change_readers.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

// Each row pairs a JSON text with the exact error it must give, and the last flag picks the entry
// point: the visitor for array forms, the from-value reader for keyed ones.
TEST(NamedReaders, ReferenceSpanByKeyAndByPosition) {
  struct Case {
    bool positional;
    std::string text;
    std::string message;  // "" when it reads
  };
  // Start 9 with end 3 still reads, so the reader does not compare the bounds. Keys match by exact
  // case, and itemIndex may be absent or null while a null start is refused. For ["runs"] the
  // reported 2 is not the array's length of 1: it matches the zero-based slot of start, since the
  // missing itemIndex in slot 1 is not what gets reported.
  const std::vector<Case> cases = {
      {false, R"({"field":"runs","start":9,"end":3})", ""},
      {false, R"({"field":"runs","Start":3,"end":9})",
       "unknown field `Start`, expected one of `field`, `itemIndex`, `start`, `end`"},
      {false, R"({"field":"runs","start":null,"end":9})", "invalid type: null, expected u64"},
      {true, R"(["runs"])", "invalid length 2, expected struct ReferenceSpan with 4 elements"},
      {true, R"(["runs",null,3,9,1])", "invalid length 5, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    auto v = j::parse(c.text);
    ASSERT_TRUE(v) << c.text;
    auto r = c.positional ? visit_reference_span(*v) : read_reference_span_from_value(*v);
    // A successful read maps to the empty string, so one comparison covers both outcomes and a row
    // expecting an error fails if the text reads.
    EXPECT_EQ(r ? std::string() : r.error(), c.message) << c.text;
  }
  // A reference's ranges go through the same entry: another kind names the record.
  auto reference =
      j::read_value<ManuscriptReference>(*j::parse(R"({"entityId":"e","spans":[["runs",0,1,2],5]})"));
  // The first range is valid in positional form, so the error comes from the 5, and one bad range
  // fails the whole reference.
  ASSERT_FALSE(reference);
  EXPECT_EQ(reference.error(), "invalid type: integer `5`, expected struct ReferenceSpan");
  // So do the ranges of saved World evidence, read as a list on their own.
  auto spans =
      read_reference_spans_from_value(*j::parse(R"([{"field":"runs","start":1,"end":2},["runs",0,3,4]])"));
  ASSERT_TRUE(spans) << spans.error();
  // Fatal, because the next check indexes the second element.
  ASSERT_EQ(spans->size(), 2u);
  EXPECT_EQ((*spans)[1], (ReferenceSpan{"runs", 0, 3, 4}));
  // One bad element refuses the whole list, and a lone range object is not taken as a list of one.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"([["runs",null,1,2],"runs"])", "invalid type: string \"runs\", expected struct ReferenceSpan"},
      {R"([{"field":"runs","start":1,"end":2,"length":1}])",
       "unknown field `length`, expected one of `field`, `itemIndex`, `start`, `end`"},
      {R"({"field":"runs","start":1,"end":2})", "invalid type: map, expected a sequence"},
  };
  for (const auto& [text, message] : refused) {
    auto r = read_reference_spans_from_value(*j::parse(text));
    EXPECT_EQ(r ? std::string() : r.error(), message) << text;
  }
}

TEST(NamedReaders, EntryChangeReceiptAndReferenceModel) {
  // The braces are left off so that a further field can be appended below. The keys history and
  // sourceName are left out on purpose, to show what they read as when absent.
  const std::string body =
      R"("version":1,"id":"i","sourceRevision":"s","afterRevision":"a","reviewRevision":"r","sourceId":"si",)"
      R"("targetId":"t","preparedAt":"p","files":[{"owner":"o","path":"p","before":"b","after":"a"}],"undone":false)";
  auto receipt = read_entry_change_receipt_from_value(j::parse("{" + body + "}").value());
  ASSERT_TRUE(receipt) << receipt.error();
  EXPECT_EQ(receipt->history, ".world-entry-merges");
  EXPECT_EQ(receipt->source_name, "");
  auto extra = read_entry_change_receipt_from_value(j::parse("{" + body + R"(,"note":null})").value());
  ASSERT_FALSE(extra);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the rest of the field list unpinned. The null value does not excuse the unknown key.
  EXPECT_EQ(extra.error().rfind("unknown field `note`, expected one of `history`, `version`, ", 0), 0u);

  auto model = read_world_reference_model_from_value(*j::parse(R"({"asset":"a","name":"n","scale":1})"));
  ASSERT_FALSE(model);
  EXPECT_EQ(model.error(), "unknown field `scale`, expected one of `asset`, `name`, `preview`");
  // The positional form is accepted here too, with null in the preview slot.
  EXPECT_TRUE(read_world_reference_model_from_value(*j::parse(R"(["a","n",null])")));
}

}  // namespace
}  // namespace sorvel::model

// The readers of a World's knowledge records, intact and tracked, and the World readings that
// go through them.
#include "model/world/knowledge/knowledge_readers.hpp"

#include "json/field_identifiers.hpp"
#include "model/world/knowledge/knowledge_truth.hpp"
#include "model/world/records/record_keys.hpp"
#include "model/world/world_document.hpp"
#include "tests/world/records/paths.hpp"

namespace sorvel::model {
namespace {

using testing::message;
using testing::parsed;

// Kept as a `std::string` so that it can be joined to the literals around it with `+`. It has to
// stand before `kRecord`, which is built from it when the program starts, in order of definition.
const std::string kBasis = R"({"kind":"day","day":12})";
// Holds the six required members and leaves out `characterId` and `truth`, the two optional ones.
// It must end with the record's closing brace, which a test cuts off to add members.
const std::string kRecord = R"({"id":"r","kind":"knowledge","propositionId":"p","action":"learn","basis":)" +
                            kBasis + R"(,"evidence":{}})";

// The same record is read from an object, from an object with explicit nulls and from an array,
// and all three must be equal. One collector serves the readings, so what it holds at a check is
// the sum of those before it.
TEST(KnowledgeReaders, RecordsTracked) {
  json::UnknownKeyPointers unknown;
  const auto plain = deserialize_knowledge_record_value(parsed(kRecord), unknown);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_FALSE(plain->character_id || plain->truth);
  // `std::get` throws when the basis holds another kind, so the line checks the kind as well as
  // the day.
  EXPECT_EQ(std::get<knowledge_basis::Day>(plain->basis).day, 12);
  // Dropping the last character removes the closing brace, and the added text brings it back after
  // three more members. The two nulls count as absent members.
  const auto with_nulls = read_knowledge_record_from_object_tracked(
      parsed(kRecord.substr(0, kRecord.size() - 1) + R"(,"truth":null,"characterId":null,"extra":1})"),
      unknown);
  EXPECT_EQ(with_nulls.value(), *plain);
  // The null members belong to known keys and are not reported. As the first reading used the same
  // collector, this also shows that it reported nothing.
  EXPECT_EQ(unknown.pointers(), std::vector<std::string>{"/extra"});
  // In the array form the optional fields keep their places as null, `characterId` third and
  // `truth` sixth. The basis is an array led by its kind, and an empty array is an evidence with
  // nothing set.
  const auto from_array = read_knowledge_record_from_array_tracked(
      parsed(R"(["r","knowledge",null,"p","learn",null,["day",12],[]])"), unknown);
  EXPECT_EQ(from_array.value(), *plain);
  // The reported length is the first slot that could not be filled, not the number of elements
  // given. For `["r","knowledge"]` the optional `characterId` fills slot 2 by itself and
  // `propositionId` is missing in slot 3, so the length is 3; with five elements `truth` fills
  // slot 5 and the missing basis gives 6. The object rows lack other members too, yet a member
  // with a wrong value is reported first.
  const struct {
    std::string text;
    std::string error;
  } rows[] = {
      {R"(["r","knowledge"])", "invalid length 3, expected struct KnowledgeRecord with 8 elements"},
      {R"(["r","knowledge",null,"p","learn"])",
       "invalid length 6, expected struct KnowledgeRecord with 8 elements"},
      {R"(["r","knowledge",null,"p","learn",null,["day",1],[],1])",
       "invalid length 9, expected fewer elements in array"},
      {R"({"id":"r","kind":"knowledge","truth":true})",
       "invalid type: boolean `true`, expected string or map"},
      {R"({"id":"r","kind":"knowledge","basis":"day"})",
       "invalid type: string \"day\", expected internally tagged enum KnowledgeBasis"},
      {R"({"id":"r","kind":"knowledge","basis":{"kind":"order","bookId":"b"}})", "missing field `sectionId`"},
      {R"({"id":"r","kind":"knowledge","evidence":null})",
       "invalid type: null, expected struct KnowledgeEvidence"},
      {R"({"id":"r","kind":"knowledge","evidence":[null,"t"]})",
       "invalid type: string \"t\", expected struct KnowledgePassage"},
      {R"({"id":"r","kind":"knowledge","evidence":[null,null,null]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"id":"r","kind":"knowledge"})", "missing field `propositionId`"},
      {"7", "invalid type: integer `7`, expected struct KnowledgeRecord"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(message(deserialize_knowledge_record_value(parsed(row.text), unknown)), row.error) << row.text;
  EXPECT_EQ(knowledge_record_field_from_key("propositionId").value(), 4u);
  // A key in another case is answered with `kNoField` as an ordinary result, not with an error, so
  // callers must compare against it before using the number as a position.
  EXPECT_EQ(knowledge_record_field_from_key("PropositionId").value(), json::kNoField);
}

TEST(KnowledgeReaders, BasisEvidenceAndDecisions) {
  EXPECT_EQ(std::get<knowledge_basis::Event>(read_knowledge_basis_value_2(parsed(R"(["event","e"])")).value())
                .event_id,
            "e");
  // An empty array reports the missing `kind` and not a wrong length, because the kind has to be
  // known before the basis has a length to expect.
  EXPECT_EQ(read_knowledge_basis_value_2(parsed("[]")).error(), "missing field `kind`");
  // Each part of an evidence is optional, so an empty array equals a default one.
  EXPECT_EQ(read_knowledge_evidence_from_array(parsed("[]")).value(), KnowledgeEvidence{});
  EXPECT_EQ(read_knowledge_evidence_from_array(parsed(R"(["n"])")).value().note, "n");
  EXPECT_EQ(read_knowledge_evidence_from_array(parsed("[1]")).error(),
            "invalid type: integer `1`, expected a string");
  // Null is still refused as the evidence itself, although its parts may all be absent.
  EXPECT_EQ(read_knowledge_evidence_value(parsed("null")).error(),
            "invalid type: null, expected struct KnowledgeEvidence");

  // The untracked reader skips the unknown `x` and has nowhere to report it.
  EXPECT_EQ(
      read_knowledge_decision_from_value(parsed(R"({"id":"d","findingId":"f","reason":"r","x":1})")).value(),
      (KnowledgeDecision{"d", "f", "r"}));
  EXPECT_EQ(read_knowledge_decision_list(parsed(R"([{"id":"d","reason":"r"}])")).error(),
            "missing field `findingId`");
  EXPECT_EQ(read_knowledge_decision_list(parsed(R"([{"id":"d","findingId":"f","reason":null}])")).error(),
            "invalid type: null, expected a string");
  json::UnknownKeyPointers unknown;
  // The first decision is good in its array form, but one bad element fails the whole list. The
  // message does not say which element it was.
  EXPECT_EQ(read_knowledge_decision_list_tracked(parsed(R"([["d","f","r"],"x"])"), unknown).error(),
            "invalid type: string \"x\", expected struct KnowledgeDecision");
  // Decisions may be missing from the end of the array, while propositions and records may not:
  // `[[]]` fails with length 1.
  EXPECT_EQ(deserialize_world_knowledge_tracked(parsed("[[],[]]"), unknown).value(), WorldKnowledge{});
  EXPECT_EQ(read_world_knowledge_from_array_tracked(parsed("[[]]"), unknown).error(),
            "invalid length 1, expected struct WorldKnowledge with 3 elements");
  EXPECT_EQ(read_world_knowledge_from_array_tracked(parsed("[[],[],[],[]]"), unknown).error(),
            "invalid length 4, expected fewer elements in array");
  // A null in the decisions' place is not the same as leaving them out; a list is expected once
  // the place is given.
  EXPECT_EQ(read_world_knowledge_from_array_tracked(parsed("[[],[],null]"), unknown).error(),
            "invalid type: null, expected a sequence");
}

// A World read with its skipped keys reported finds them in its knowledge, each under its path,
// and reads the same World as its text.
TEST(KnowledgeReaders, TheWorldsKnowledgeReadsThroughThem) {
  // The unknown `qq` lies three levels down, so its path has to pass through an object, a list
  // position and another object.
  const std::string world =
      R"({"id":"w","name":"W","createdAt":"c","updatedAt":"u","knowledge":{"propositions":[],)"
      R"("records":[],)"
      R"("decisions":[{"id":"d","findingId":"f","reason":"r","qq":0}]}})";
  json::UnknownKeyPointers unknown;
  auto read = deserialize_world_value_e(parsed(world), unknown);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(unknown.pointers(), std::vector<std::string>{"/knowledge/decisions/0/qq"});
  const auto text = world_from_json_text(world);
  ASSERT_TRUE(text) << text.error();
  // The unknown key doesn't stop the text reader either, and the World it gives has no trace of
  // it.
  EXPECT_EQ(*text, *read);
  // The reader that takes no collector must give the same World, so reporting has no effect on the
  // result.
  EXPECT_EQ(deserialize_world_value_ref(parsed(world)).value(), *read);
}


// The named readers of the knowledge's records from a parsed value, each with its own texts.
TEST(KnowledgeReaders, NamedValueReaders) {
  // The inside of a proposition without its braces, `truth` or `evidence`; each row closes it with
  // the ending it wants to test.
  const std::string head = R"("id":"p","subjectId":"s","statement":"t","basis":)" + kBasis;
  // The readers return different types, so each is wrapped in a lambda that reduces the answer to
  // its message. The lambdas capture nothing and thus convert to the plain function pointer in
  // this column. A capture would stop the table from compiling.
  const struct {
    const char* name;
    std::string (*read)(const json::Value&);
    std::string text;
    std::string error;
  } rows[] = {
      {"knowledge", [](const json::Value& v) { return message(deserialize_world_knowledge_value(v)); },
       R"({"propositions":[],"records":[]})", ""},
      {"knowledge without records",
       [](const json::Value& v) { return message(deserialize_world_knowledge_value(v)); },
       R"({"propositions":[]})", "missing field `records`"},
      {"knowledge with null decisions",
       [](const json::Value& v) { return message(deserialize_world_knowledge_value(v)); },
       R"({"propositions":[],"records":[],"decisions":null})", "invalid type: null, expected a sequence"},
      {"knowledge with a text proposition",
       [](const json::Value& v) { return message(deserialize_world_knowledge_value(v)); },
       R"({"propositions":["p"],"records":[]})", "invalid type: string \"p\", expected struct CanonProposition"},
      {"knowledge a number", [](const json::Value& v) { return message(deserialize_world_knowledge_value(v)); },
       "5", "invalid type: integer `5`, expected struct WorldKnowledge"},
      {"proposition", [](const json::Value& v) { return message(deserialize_canon_proposition_value(v)); },
       "{" + head + R"(,"truth":"true","evidence":{},"other":[1]})", ""},
      {"proposition true as a boolean",
       [](const json::Value& v) { return message(deserialize_canon_proposition_value(v)); },
       "{" + head + R"(,"truth":true,"evidence":{}})", "invalid type: boolean `true`, expected string or map"},
      {"proposition without evidence",
       [](const json::Value& v) { return message(deserialize_canon_proposition_value(v)); },
       "{" + head + R"(,"truth":"unknown"})", "missing field `evidence`"},
      {"proposition of three", [](const json::Value& v) { return message(deserialize_canon_proposition_value(v)); },
       R"(["p","s","t"])", "invalid length 3, expected struct CanonProposition with 6 elements"},
      {"passage of four", [](const json::Value& v) { return message(deserialize_knowledge_passage_value(v)); },
       R"(["b","s","n","q"])", ""},
      {"passage of three", [](const json::Value& v) { return message(deserialize_knowledge_passage_value(v)); },
       R"(["b","s","n"])", "invalid length 3, expected struct KnowledgePassage with 5 elements"},
      {"passage without quote", [](const json::Value& v) { return message(deserialize_knowledge_passage_value(v)); },
       R"({"bookId":"b","sectionId":"s","nodeId":"n"})", "missing field `quote`"},
      {"selection at 0", [](const json::Value& v) { return message(deserialize_knowledge_selection_value(v)); },
       R"({"paragraphText":"p","quoteOffset":0})", ""},
      {"selection at -1", [](const json::Value& v) { return message(deserialize_knowledge_selection_value(v)); },
       R"({"paragraphText":"p","quoteOffset":-1})", "invalid value: integer `-1`, expected usize"},
      {"selection at 2.0", [](const json::Value& v) { return message(deserialize_knowledge_selection_value(v)); },
       R"({"paragraphText":"p","quoteOffset":2.0})", "invalid type: floating point `2.0`, expected usize"},
      {"decision of two", [](const json::Value& v) { return message(deserialize_knowledge_decision_value(v)); },
       R"(["d","f"])", "invalid length 2, expected struct KnowledgeDecision with 3 elements"},
      {"decision a text", [](const json::Value& v) { return message(deserialize_knowledge_decision_value(v)); },
       R"("d")", "invalid type: string \"d\", expected struct KnowledgeDecision"},
      {"truth as a word", [](const json::Value& v) { return message(deserialize_knowledge_truth_value(v)); },
       R"("false")", ""},
      {"truth unlisted", [](const json::Value& v) { return message(deserialize_knowledge_truth_value(v)); },
       R"("maybe")", "unknown variant `maybe`, expected one of `true`, `false`, `unknown`"},
  };
  // Among the rows, a passage of four elements passes because only its `selection` is optional,
  // and one of three fails for want of `quote`. The truth is a word: `"true"` is accepted and the
  // boolean `true` is not. An offset must be a whole number from 0 up, so `2.0` is refused as well
  // as `-1`.
  for (const auto& row : rows) EXPECT_EQ(row.read(parsed(row.text)), row.error) << row.name;
}

// The key lookups answer a field's position counted from 1, the readers still find each field
// through them, and a key in another case names none.
TEST(KnowledgeReaders, KeyLookupsCountPositionsFromOne) {
  using Lookup = Result<std::size_t> (*)(std::string_view);
  const struct {
    Lookup lookup;
    std::vector<std::string_view> keys;
  } rows[] = {
      {canon_proposition_field_from_key, {"id", "subjectId", "statement", "truth", "basis", "evidence"}},
      {knowledge_passage_field_from_key, {"bookId", "sectionId", "nodeId", "quote", "selection"}},
      {knowledge_record_field_from_key,
       {"id", "kind", "characterId", "propositionId", "action", "truth", "basis", "evidence"}},
      {change_review_draft_field_from_key,
       {"id", "worldId", "bookId", "savedAt", "change", "before", "after", "targetLabel", "findings",
        "commonFindings", "dismissals"}},
  };
  for (const auto& row : rows) {
    // The keys are listed in field order, so the key at index 0 must answer 1. Inserting a field
    // shifts the answers of those after it, and its key has to be added at the same place here.
    for (std::size_t i = 0; i < row.keys.size(); ++i) EXPECT_EQ(row.lookup(row.keys[i]).value(), i + 1) << row.keys[i];
    EXPECT_EQ(row.lookup("Id").value(), json::kNoField);
  }
  // The members come in reverse order, so a position off by one would put a text into the wrong
  // field.
  const auto proposition = json::read_text<CanonProposition>(
      R"({"evidence":{"note":"n"},"basis":)" + kBasis + R"(,"truth":"false","statement":"t","subjectId":"s","id":"p"})");
  ASSERT_TRUE(proposition) << proposition.error();
  EXPECT_EQ(proposition->subject_id, "s");
  // The JSON word is `false`; the enumerator carries an underscore because `false` is a keyword in
  // C++.
  EXPECT_EQ(proposition->truth, KnowledgeTruth::false_);
  // The four members are all texts, so a mix-up would not show as a type error, only as a wrong
  // value; each has its own letter for that reason.
  const auto passage = deserialize_knowledge_passage_value(parsed(R"({"quote":"q","nodeId":"n","sectionId":"s","bookId":"b"})"));
  ASSERT_TRUE(passage) << passage.error();
  EXPECT_EQ(passage->section_id, "s");
}

// The passage and selection readers keep the World's skipped keys under their paths.
TEST(KnowledgeReaders, SkippedKeysInsideEvidenceKeepTheirPaths) {
  // `zz` is placed in the passage before the selection that contains `yy`, so the two unknown keys
  // lie at different depths.
  const std::string world =
      R"({"id":"w","name":"W","createdAt":"c","updatedAt":"u","knowledge":{"propositions":[)"
      R"({"id":"p","subjectId":"s","statement":"t","truth":"true","basis":)" + kBasis +
      R"(,"evidence":{"passage":{"bookId":"b","sectionId":"s","nodeId":"n","quote":"q","zz":1,)"
      R"("selection":{"paragraphText":"q","quoteOffset":0,"yy":2}}}}],"records":[]}})";
  json::UnknownKeyPointers unknown;
  auto read = deserialize_world_value_e(parsed(world), unknown);
  ASSERT_TRUE(read) << read.error();
  // `yy` is reported before `zz` although the text has them the other way round, so the report
  // does not follow the order of the text.
  EXPECT_EQ(unknown.pointers(),
            (std::vector<std::string>{"/knowledge/propositions/0/evidence/passage/selection/yy",
                                      "/knowledge/propositions/0/evidence/passage/zz"}));
  EXPECT_EQ(read->knowledge->propositions.at(0).evidence.passage->selection->quote_offset, 0u);
  // A fresh collector keeps the pointers found in the World out of the next check.
  json::UnknownKeyPointers alone;
  const auto passage = deserialize_knowledge_passage_value_2(
      parsed(R"(["b","s","n","q",{"paragraphText":"q","quoteOffset":0,"page":3}])"), alone);
  ASSERT_TRUE(passage) << passage.error();
  // Paths count list positions from 0, so the selection, fifth in the array, is `/4`. The key
  // lookup counts from 1 and gives 5 for the same field; the two numbers must not be mixed.
  EXPECT_EQ(alone.pointers(), std::vector<std::string>{"/4/page"});
  EXPECT_EQ(message(deserialize_knowledge_passage_value_2(parsed("5"), alone)),
            "invalid type: integer `5`, expected struct KnowledgePassage");
}

}  // namespace
}  // namespace sorvel::model

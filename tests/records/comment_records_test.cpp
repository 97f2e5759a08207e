// The comment records as the comment commands and comments.json give them: positional forms of
// every allowed length, the messages for arrays too short or too long, and the field rules.
#include "model/feature/writing/editorial.hpp"
#include "tests/records/cases.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// The five elements are id, authorKey, authorName, text and at, in that order. The same text
// serves alone as a CommentMessage and, spliced into a thread's ninth element, as a nested one.
constexpr const char* kRemark = R"(["m1","k","Ann","Looks off","2026-01-02"])";

// Opens the array with the seven elements a thread must have and closes it after the tail, so a
// tail is either empty or begins with its own comma. thread(",true") therefore has eight elements,
// the last being `resolved`.
std::string thread(const std::string& tail) { return R"(["t1","s1","b1","quote",0,5,"2026-01-01")" + tail + "]"; }

TEST(CommentRecords, PositionalFormsAndFieldRulesAnswerTheirMessages) {
  // A length message names the record's full count, not the least allowed: seven elements read,
  // yet six are answered with "9 elements". The eighth and ninth fall back to defaults only when
  // they are absent; a null in their place is refused, and for `resolved` the object form refuses
  // it too. For `start`, 4294967296 is 2^32, one past the largest u32, and 3.0 is refused for its
  // type even though it is whole.
  testing::run_cases({
      {"a thread of 7 elements", value_error<CommentThread>, thread(""), ""},
      {"a thread of 8 elements", value_error<CommentThread>, thread(",true"), ""},
      {"a thread of 9 elements", value_error<CommentThread>, thread(std::string(",false,[") + kRemark + "]"), ""},
      {"a thread of 6 elements", value_error<CommentThread>, R"(["t1","s1","b1","quote",0,5])",
       "invalid length 6, expected struct CommentThread with 9 elements"},
      {"a thread of 10 elements", value_error<CommentThread>, thread(",false,[],null"),
       "invalid length 10, expected fewer elements in array"},
      {"a null resolved", value_error<CommentThread>, thread(",null"), "invalid type: null, expected a boolean"},
      {"a null resolved in the object", value_error<CommentThread>,
       R"({"id":"t1","sectionId":"s1","blockId":"b1","quote":"q","start":0,"end":5,"createdAt":"x","resolved":null})",
       "invalid type: null, expected a boolean"},
      {"null remarks", value_error<CommentThread>, thread(",false,null"),
       "invalid type: null, expected a sequence"},
      {"a start below zero", value_error<CommentThread>, R"(["t1","s1","b1","q",-1,5,"x"])",
       "invalid value: integer `-1`, expected u32"},
      {"a start with a fraction", value_error<CommentThread>, R"(["t1","s1","b1","q",3.0,5,"x"])",
       "invalid type: floating point `3.0`, expected u32"},
      {"a start past u32", value_error<CommentThread>, R"(["t1","s1","b1","q",4294967296,5,"x"])",
       "invalid value: integer `4294967296`, expected u32"},
      {"a thread as a number", value_error<CommentThread>, "5", "invalid type: integer `5`, expected struct CommentThread"},
      {"a remark of 5 elements", value_error<CommentMessage>, kRemark, ""},
      {"a remark of 4 elements", value_error<CommentMessage>, R"(["m1","k","Ann","Looks off"])",
       "invalid length 4, expected struct CommentMessage with 5 elements"},
      {"a remark of 6 elements", value_error<CommentMessage>, R"(["m1","k","Ann","Looks off","x","y"])",
       "invalid length 6, expected fewer elements in array"},
      {"a remark without its time", value_error<CommentMessage>,
       R"({"id":"m1","authorKey":"k","authorName":"Ann","text":"t"})", "missing field `at`"},
      {"a remark inside a thread", value_error<CommentThread>, thread(R"(,false,[["m1","k","Ann","t"]])"),
       "invalid length 4, expected struct CommentMessage with 5 elements"},
      {"a document of 1 element", value_error<CommentsFile>, "[1]", ""},
      {"a document of no elements", value_error<CommentsFile>, "[]",
       "invalid length 0, expected struct CommentsFile with 2 elements"},
      {"a document with null threads", value_error<CommentsFile>, R"({"version":1,"threads":null})",
       "invalid type: null, expected a sequence"},
  });
}

// Reading fills `resolved` with false and `messages` with an empty list, and writing then gives
// both keys, so an array of seven elements goes in and an object of nine keys comes out.
TEST(CommentRecords, AShortThreadIsWrittenBackWhole) {
  const CommentThread read = value_read<CommentThread>(thread(""));
  EXPECT_EQ(json::write_compact(read),
            R"({"id":"t1","sectionId":"s1","blockId":"b1","quote":"quote","start":0,"end":5,)"
            R"("createdAt":"2026-01-01","resolved":false,"messages":[]})");
}

}  // namespace
}  // namespace sorvel::model

// The reviews that come back whole from the front end: the restore of a book's own World after a
// series promotion (every key required, unknown keys refused) and the re-import review, whose
// paths compare as paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/feature/feature.hpp"
#include "tests/model/field_readers.hpp"
#include "tests/support/read_error.hpp"

namespace sorvel::model {
namespace {

using test_support::value_error;

// These keys stand in declared order, the order in which the unknown-field message lists them.
// `review()` and the positional arrays below follow the same order, so adding or moving a field
// means changing all of them together.
const char* const kReviewKeys =
    "`seriesId`, `id`, `preparedAt`, `revision`, `bookTitle`, `bookProject`, `originalName`, "
    "`originalId`, `sharedName`, `sourceFile`, `destination`, `currentAssetBackup`, `legacy`, "
    "`entities`, `assets`, `missingMedia`";

// A review as the preparation writes it, with `extra` members spliced in and `drop` removed.
std::string review(const std::string& extra = "", const std::string& drop = "") {
  // Each value is raw JSON text, so strings carry their own quotes while `false`, `0` and the
  // lists do not. Some cases search the finished text for `"legacy":false` and `"entities":0`;
  // with either default respelled here, `find` would return npos and `replace` would throw.
  std::vector<std::pair<std::string, std::string>> members = {
      {"seriesId", R"("s")"},
      {"id", R"("r")"},
      {"preparedAt", R"("t")"},
      {"revision", R"("v")"},
      {"bookTitle", R"("B")"},
      {"bookProject", R"("/p")"},
      {"originalName", R"("O")"},
      {"originalId", R"("o")"},
      {"sharedName", R"("S")"},
      {"sourceFile", R"("/p/.world-origin/world.json")"},
      {"destination", R"("/w.json")"},
      {"currentAssetBackup", R"("/p/.world-promotion-restores/r")"},
      {"legacy", "false"},
      {"entities", "0"},
      {"assets", R"([{"path":"a.png","state":"same","originalBytes":1,"currentBytes":1}])"},
      {"missingMedia", "[]"}};
  std::string out = "{";
  // An empty `drop` equals none of the keys, so the default call keeps the whole review. Naming a
  // key in `drop` and giving it again in `extra` swaps its value and moves it to the end:
  // `review(R"("assets":null)", "assets")` ends in `"assets":null}`.
  for (const auto& [key, value] : members) {
    if (key == drop) continue;
    // At length 1 `out` holds only the brace, so the first member kept gets no comma, even when
    // `seriesId` is the one dropped.
    out += (out.size() > 1 ? "," : "") + ("\"" + key + "\":") + value;
  }
  // The text goes in unparsed behind a comma, so it must be complete `"key":value` members with no
  // comma in front.
  if (!extra.empty()) out += "," + extra;
  return out + "}";
}

TEST(PromotionRestoreReview, EveryKeyRequiredNoOtherAllowed) {
  using promotion_restore::Review;
  // An empty expected string means that the read succeeds. The `replace` cases swap a member in
  // place by its exact length: `"legacy":false` is 14 characters and `"entities":0` is 12, and a
  // wrong count would damage the JSON around it. Null is refused for the flag and for the lists,
  // so a key that is present but null does not count as absent or empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {value_error<Review>(review()), ""},
      {value_error<Review>(review(R"("worldExists":true)")),
       std::string("unknown field `worldExists`, expected one of ") + kReviewKeys},
      {value_error<Review>(review("", "missingMedia")), "missing field `missingMedia`"},
      {value_error<Review>(R"({"seriesId":"s"})"), "missing field `id`"},
      {value_error<Review>(review().replace(review().find(R"("legacy":false)"), 14, R"("legacy":0)")),
       "invalid type: integer `0`, expected a boolean"},
      {value_error<Review>(review().replace(review().find(R"("legacy":false)"), 14, R"("legacy":null)")),
       "invalid type: null, expected a boolean"},
      {value_error<Review>(review().replace(review().find(R"("entities":0)"), 12, R"("entities":-1)")),
       "invalid value: integer `-1`, expected u64"},
      {value_error<Review>(review().replace(review().find(R"("entities":0)"), 12, R"("entities":12.0)")),
       "invalid type: floating point `12.0`, expected u64"},
      {value_error<Review>(review(R"("assets":null)", "assets")), "invalid type: null, expected a sequence"},
      {value_error<Review>(review(
           R"("assets":[{"path":"a","state":"same","originalBytes":1,"currentBytes":1,"x":1}])", "assets")),
       "unknown field `x`, expected one of `path`, `state`, `originalBytes`, `currentBytes`"},
      {value_error<Review>(
           review(R"("assets":[{"path":"a","state":"same","originalBytes":-1,"currentBytes":1}])", "assets")),
       "invalid value: integer `-1`, expected u64"},
      // Two wrong keys: the first in byte order is named.
      {value_error<Review>(R"({"bookTitle":2,"assets":1})"),
       "invalid type: integer `1`, expected a sequence"},
      {value_error<Review>(
           R"(["s","r","t","v","B","/p","O","o","S","/f","/d","/b",true,3,[["a","replace",1,2]],["m"]])"),
       ""},
      {value_error<Review>(R"("r")"), "invalid type: string \"r\", expected struct Review"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  // A good review also has to survive being turned back into a value and read again. The
  // assertions stop the test before a failed result is dereferenced.
  auto read = json::read_value<Review>(*json::parse(review()));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->current_asset_backup, "/p/.world-promotion-restores/r");
  auto again = json::read_value<Review>(json::to_value(*read));
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(*again == *read);
}

// The positional form the restore command also takes: sixteen elements, none defaulted, each
// checked in turn before the array's length is judged.
TEST(PromotionRestoreReview, PositionalForm) {
  using promotion_restore::Review;
  // These twelve texts fill the leading string positions. The flag, the entity count, the assets
  // and the missing media follow as `rest`, which brings its own leading comma: `,true,3,[],[]`
  // makes sixteen elements, and one more `null` makes seventeen. Too many and too few elements are
  // reported in different words.
  const std::string texts = R"("s","r","t","v","B","/p","O","o","S","/f","/d","/b")";
  auto array = [&](const std::string& rest) { return "[" + texts + rest + "]"; };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {value_error<Review>(array(",true,3,[],[]")), ""},
      {value_error<Review>(array(",true,3,[],[],null")),
       "invalid length 17, expected fewer elements in array"},
      {value_error<Review>(array(",true,3,[]")),
       "invalid length 15, expected struct Review with 16 elements"},
      {value_error<Review>("[]"), "invalid length 0, expected struct Review with 16 elements"},
      {value_error<Review>(array(R"(,"true",3,[],[])")), "invalid type: string \"true\", expected a boolean"},
      {value_error<Review>(array(",true,-1,[],[]")), "invalid value: integer `-1`, expected u64"},
      {value_error<Review>(array(",true,2.5,[],[]")), "invalid type: floating point `2.5`, expected u64"},
      {value_error<Review>(array(",true,3,[],null")), "invalid type: null, expected a sequence"},
      {value_error<Review>(array(",true,3,[],[1]")), "invalid type: integer `1`, expected a string"},
      {value_error<Review>(array(R"(,true,3,["a"],[])")),
       "invalid type: string \"a\", expected struct Asset"},
      // Twelve texts and a number where the flag goes: the flag is refused, not the length.
      {value_error<Review>(array(",5")), "invalid type: integer `5`, expected a boolean"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// Path equality ignores doubled and trailing slashes and a `.` inside the path, but it keeps case,
// the leading slash and a leading `./`. So `a/./b` equals `a/b`, while `./a` differs from `a`.
// Digests get no such leniency: `ab` and `AB` are different.
TEST(ReimportReviewEquality, PathsByComponentDigestsByByte) {
  const ReimportReview base{"/books/a.bookproj", "/in/book.docx", ReimportFormat::docx, "ab", "m", "s", "i"};
  // Each call starts from a fresh copy of `base`, so only the two paths can make the results
  // differ.
  auto with_paths = [&](std::string project, std::string source) {
    ReimportReview r = base;
    r.project_path = std::move(project);
    r.source_path = std::move(source);
    return r;
  };
  EXPECT_TRUE(base == with_paths("/books//a.bookproj/", "/in/./book.docx"));
  EXPECT_FALSE(base == with_paths("/books/A.bookproj", "/in/book.docx"));
  EXPECT_FALSE(base == with_paths("books/a.bookproj", "/in/book.docx"));
  EXPECT_FALSE(with_paths("./a", "s") == with_paths("a", "s"));
  EXPECT_TRUE(with_paths("a/./b", "s") == with_paths("a/b", "s"));
  ReimportReview upper = base;
  upper.book_sha256 = "AB";
  EXPECT_FALSE(base == upper);
  ReimportReview other_format = base;
  other_format.format = ReimportFormat::odt;
  EXPECT_FALSE(base == other_format);
}

template <class T>
std::string answer(const Result<T>& read) {
  // Folding success and failure into one string lets a single comparison cover both, and a
  // mismatch prints the message or the JSON instead of a bare false.
  return read ? json::write_compact(*read) : read.error();
}

// The argument readers of the restore and the re-import: an object through the record's object
// visitor, an array by position; the visitors take objects only, and the items inside a review
// (each asset) and a re-import review (its format) go through their own readers.
TEST(ReviewArguments, ObjectsThroughTheirVisitorsArraysByPosition) {
  using namespace promotion_restore;
  // Comparing function addresses pins which reader the record table holds for the field, something
  // that equal results alone would not show. The extra parentheses around the expected address are
  // needed because the preprocessor would otherwise split the macro argument at the comma between
  // the template arguments.
  const json::NamedReaders* assets = field_readers(sorvel_json_record_info_Review, "assets");
  ASSERT_NE(assets, nullptr);
  EXPECT_EQ(assets->borrowed, (&json::borrowed_reader<Asset, &json::object_or_positional<Asset, &visit_asset_object>>));
  const json::NamedReaders* format = field_readers(sorvel_json_record_info_ReimportReview, "format");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->borrowed, (&json::borrowed_reader<ReimportFormat, &read_reimport_format>));

  const json::Value object = json::parse(review()).value();
  ASSERT_TRUE(visit_review_object(object)) << visit_review_object(object).error();
  // The argument reader must agree with the general record reader on the same object, so the two
  // entry points cannot drift apart unnoticed.
  EXPECT_EQ(answer(read_review_argument(object)), answer(json::read_value<Review>(object)));
  const json::Value array =
      json::parse(R"(["s","r","t","v","B","/p","O","o","S","/f","/d","/b",true,3,[["a","same",1,1]],[]])").value();
  EXPECT_EQ(read_review_argument(array)->assets.at(0).path, "a");
  // The same array that the argument reader has just accepted is refused by the object visitor.
  // Choosing between the two shapes is therefore the argument reader's work, and the visitor must
  // not be called in its place for positional input.
  EXPECT_EQ(visit_review_object(array).error(), "invalid type: sequence, expected struct Review");
  EXPECT_EQ(read_review_argument(json::Value("r")).error(), "invalid type: string \"r\", expected struct Review");
  EXPECT_EQ(visit_asset_object(json::parse(R"({"path":"a","state":"missing","originalBytes":4,"currentBytes":0,"x":1})").value())
                .error(),
            "unknown field `x`, expected one of `path`, `state`, `originalBytes`, `currentBytes`");

  const std::string expected =
      R"({"projectPath":"/b","sourcePath":"/s.docx","format":"docx","bookSha256":"a","manifestSha256":"m",)"
      R"("sourceSha256":"s","imagesSha256":"i"})";
  const json::Value reimport = json::parse(expected).value();
  EXPECT_EQ(answer(visit_reimport_review_object(reimport)), answer(json::read_value<ReimportReview>(reimport)));
  // The third position is the format, so `txt` here also shows that an array element is read as a
  // format word and not kept as text.
  EXPECT_EQ(read_reimport_review_argument(json::parse(R"(["/b","/s","txt","a","m","s","i"])").value())->format,
            ReimportFormat::txt);
  EXPECT_EQ(visit_reimport_review_object(json::parse(R"(["/b"])").value()).error(),
            "invalid type: sequence, expected struct ReimportReview");
  // A format is either a bare word or a map with that word as its single key and null as its
  // value. Both forms are written back as the bare word, so `{"odt":null}` comes out as `"odt"`.
  // Words match exactly: neither capitals nor the short `md` is accepted.
  const std::pair<const char*, const char*> formats[] = {
      {R"("markdown")", R"("markdown")"},
      {R"({"odt":null})", R"("odt")"},
      {R"("DOCX")", "unknown variant `DOCX`, expected one of `docx`, `markdown`, `rtf`, `odt`, `txt`"},
      {R"({"md":null})", "unknown variant `md`, expected one of `docx`, `markdown`, `rtf`, `odt`, `txt`"},
      {R"({"markdown":1})", "invalid type: integer `1`, expected unit"},
      {R"({"odt":null,"rtf":null})", "invalid value: map, expected map with a single key"},
  };
  for (const auto& [in, out] : formats) EXPECT_EQ(answer(read_reimport_format(json::parse(in).value())), out) << in;
}

}  // namespace
}  // namespace sorvel::model

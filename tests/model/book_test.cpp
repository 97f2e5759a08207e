// The book-level records: readers (required, defaulted and optional keys, enumeration words,
// positional forms) and the written form of a whole book.
#include "model/book/book.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/project_results.hpp"
#include "model/feature/feature.hpp"
#include "tests/support/files.hpp"
#include "tests/support/read_error.hpp"

namespace sorvel::model {
namespace {

using test_support::slurp;

// The tests compare this text with written output and search it for exact markers, so the spacing
// inside a fixture file is part of what they rely on.
std::string fixture(const char* name) {
  return slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/" + name);
}

using test_support::read_error;

// The project loader's own readers of manifest.json and styles.json, and the shelf's reader.
std::string manifest_file_error(std::string_view text) {
  // Success becomes an empty string so that this function fits the `read` column of the case table
  // below, where an empty `error` stands for an input that reads. The parsed manifest itself is
  // dropped.
  auto r = parse_project_manifest(text);
  return r ? std::string() : r.error();
}
std::string styles_file_error(std::string_view text) {
  auto r = parse_styles_file(text);
  // The same mapping as for the manifest. The loader's reader is called here instead of
  // `read_error<StylesFile>` because the two word a refusal differently when the document is
  // neither an object nor an array.
  return r ? std::string() : r.error();
}
std::string shelf_error(std::string_view text) {
  auto r = read_shelf_book_meta(text);
  // A refused shelf view gives its message, one that reads gives an empty string, and the view's
  // contents are checked in the ShelfBookMeta tests.
  return r ? std::string() : r.error();
}

// The nine required keys of a book, as object members.
const std::string kBookRequired =
    R"("id":"b","metadata":{"title":"T","authorName":"A","language":"en"},"sections":[],)"
    R"("activeStyleProfileId":"s","styleProfiles":[],)"
    R"("exportSettings":{"epub":{"includeTableOfContents":true},"print":{"pageSettings":[5.5,8.5,1,1,1,1],)"
    R"("includePageNumbers":true,"pageNumberPosition":"","includeRunningHeaders":false}},)"
    R"("assets":[],"createdAt":"c","updatedAt":"u")";

// The extra members go in front of the required ones, so an error inside them has a column that
// does not depend on the required text. With `"goals":null` the brace is column 1, the key fills 2
// to 8, the colon is 9 and null ends at 13, the column the table expects. Empty `members` adds no
// comma, which keeps the object valid.
std::string book_with(const std::string& members) {
  return "{" + members + (members.empty() ? "" : ",") + kBookRequired + "}";
}

// The same value that `kBookRequired` holds under `exportSettings`, here on its own because a
// positional book has no keys. Its `pageSettings` is itself positional: six numbers in place of an
// object.
const char* const kExportSettingsValue =
    R"({"epub":{"includeTableOfContents":true},"print":{"pageSettings":[5.5,8.5,1,1,1,1],)"
    R"("includePageNumbers":true,"pageNumberPosition":"","includeRunningHeaders":false}})";

// A positional book of n elements: the 23 values in order, cut after n.
std::string book_array(std::size_t n) {
  // The order is the order in which the book's fields are read, so a new field needs its value at
  // the right index here and new lengths and columns in the table. Indexes 0 to 5 may be left out,
  // index 6 is the required id, and indexes 21 and 22 are the two required time texts.
  const char* values[23] = {"null",   "{}",
                            "null",   "[]",
                            "[]",     "[]",
                            R"("b")", R"({"title":"T","authorName":"A","language":"en"})",
                            "[]",     "[]",
                            "[]",     R"("s")",
                            "[]",     kExportSettingsValue,
                            "[]",     "null",
                            "null",   "null",
                            "null",   "null",
                            "null",   R"("c")",
                            R"("u")"};
  // With n = 0 the loop adds nothing and the result is `[]`, which the table uses as the empty
  // positional book.
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ",";
    // Past the 23 known values the filler is null. The 24-element case needs just one value too
    // many, and its content does not matter because the reader stops where that value begins.
    out += i < 23 ? values[i] : "null";
  }
  return out + "]";
}

// One row of the table below. The reader is a plain function pointer, so rows for different record
// types can share one table: `read_error<T>` and the three wrappers above have the same signature.
// Some later tests declare a local `Case` with other columns, which hides this one inside them.
struct Case {
  std::string name;
  std::string (*read)(std::string_view);
  std::string input;
  std::string error;  // "" reads
};

// In the positional rows the reported length is the index of the first value that cannot be left
// out, not the number of values given. `[]` reports 6 because the first six book values have a
// default or are optional. Twenty values report 21: index 20 may be absent, index 21 may not.
// Twenty-two values report 22 for the same reason. An extra value gives `trailing characters`
// instead, at the column where it begins: 296 for the book of 24.
TEST(BookReaders, FollowTheirKeyTables) {
  const std::vector<Case> cases = {
      // Book: required, defaulted and optional keys.
      {"book with the required keys only", read_error<Book>, book_with(""), ""},
      {"empty book names id", read_error<Book>, "{}", "missing field `id` at line 1 column 2"},
      {"defaulted list refuses null", read_error<Book>, book_with(R"("goals":null)"),
       "invalid type: null, expected a sequence at line 1 column 13"},
      {"optional record takes null", read_error<Book>,
       book_with(R"("writingCompanion":null,"tocSettings":null,"boxSetNumbering":null)"), ""},
      {"numbering word", read_error<Book>, book_with(R"("boxSetNumbering":{"continuous":null})"), ""},
      {"numbering word in other case", read_error<Book>, book_with(R"("boxSetNumbering":"perbook")"),
       "unknown variant `perbook`, expected `perBook` or `continuous` at line 1 column 28"},
      {"flag given as text", read_error<Book>, book_with(R"("restartChapterNumbersEachPart":"true")"),
       "invalid type: string \"true\", expected a boolean at line 1 column 39"},
      {"null then text is a duplicate", read_error<Book>,
       book_with(R"("outlineLayoutId":null,"outlineLayoutId":"x")"),
       "duplicate field `outlineLayoutId` at line 1 column 41"},
      {"chapter designs are objects", read_error<Book>, book_with(R"("chapterDesigns":[[]])"),
       "invalid type: sequence, expected struct ChapterDesign at line 1 column 19"},
      {"export settings need their records", read_error<Book>,
       "{" + std::string(kBookRequired).replace(kBookRequired.find(R"("epub":{)"), 38, R"("epub":null)") +
           "}",
       "invalid type: null, expected struct EpubExportSettings at line 1 column 157"},
      {"positional book", read_error<Book>, book_array(23), ""},
      {"positional book of 22", read_error<Book>, book_array(22),
       "invalid length 22, expected struct Book with 23 elements at line 1 column 291"},
      {"positional book of 20", read_error<Book>, book_array(20),
       "invalid length 21, expected struct Book with 23 elements at line 1 column 282"},
      {"positional book of 9", read_error<Book>, book_array(9),
       "invalid length 10, expected struct Book with 23 elements at line 1 column 77"},
      {"empty positional book", read_error<Book>, "[]",
       "invalid length 6, expected struct Book with 23 elements at line 1 column 2"},
      {"positional book of 24", read_error<Book>, book_array(24), "trailing characters at line 1 column 296"},
      {"byte-order mark", read_error<Book>, "\xEF\xBB\xBF" + book_with(""),
       "expected value at line 1 column 1"},
      {"a string is no book", read_error<Book>, R"("book")",
       "invalid type: string \"book\", expected struct Book at line 1 column 6"},

      // Metadata.
      {"metadata short arrays report 4", read_error<BookMetadata>, "[null,null]",
       "invalid length 4, expected struct BookMetadata with 24 elements at line 1 column 11"},
      {"metadata of 23", read_error<BookMetadata>,
       R"([null,null,null,null,"T",null,"A",null,"en",null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "invalid length 23, expected struct BookMetadata with 24 elements at line 1 column 114"},
      {"year at the top of u32", read_error<BookMetadata>,
       R"({"title":"T","authorName":"A","language":"en","publicationYear":4294967295})", ""},
      {"year beyond u32", read_error<BookMetadata>,
       R"({"title":"T","authorName":"A","language":"en","publicationYear":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 74"},
      {"year with a fraction", read_error<BookMetadata>,
       R"({"title":"T","authorName":"A","language":"en","publicationYear":2024.0})",
       "invalid type: floating point `2024.0`, expected u32 at line 1 column 70"},
      {"title then language missing", read_error<BookMetadata>, R"({"authorName":"A"})",
       "missing field `title` at line 1 column 18"},
      {"branch refuses unknown keys", read_error<BookMetadata>,
       R"({"title":"T","authorName":"A","language":"en","experimentalBranch":{"id":"i","name":"n","baseBookId":"b","baseWorldId":"w","createdAt":"x"}})",
       "unknown field `createdAt`, expected one of `id`, `name`, `baseBookId`, `baseWorldId` at "
       "line 1 column 134"},

      // Manifest and styles file.
      {"manifest missing project id", read_error<ProjectManifest>, R"({"version":"2"})",
       "missing field `projectId` at line 1 column 15"},
      {"manifest flag refuses null", read_error<ProjectManifest>, R"({"titleFromImport":null})",
       "invalid type: null, expected a boolean at line 1 column 23"},
      {"manifest of three values", read_error<ProjectManifest>, R"(["1","p","n"])",
       "invalid length 4, expected struct ProjectManifest with 10 elements at line 1 column 13"},
      {"styles file needs profiles first", read_error<StylesFile>, "{}",
       "missing field `profiles` at line 1 column 2"},
      {"styles file positional", read_error<StylesFile>, R"([[],""])", ""},
      {"styles file of one value", read_error<StylesFile>, "[[]]",
       "invalid length 1, expected struct StylesFile with 2 elements at line 1 column 4"},
      // The loader's readers name the array form when the document is neither object nor array.
      {"manifest file holding a string", manifest_file_error, R"("x")",
       "invalid type: string \"x\", expected struct ProjectManifest with 10 elements at line 1 column 3"},
      {"manifest file holding a number", manifest_file_error, " 7",
       "invalid type: integer `7`, expected struct ProjectManifest with 10 elements at line 1 column 2"},
      {"manifest file of three values", manifest_file_error, R"(["1","p","n"])",
       "invalid length 4, expected struct ProjectManifest with 10 elements at line 1 column 13"},
      {"manifest file empty", manifest_file_error, "", "EOF while parsing a value at line 1 column 0"},
      {"manifest file not JSON", manifest_file_error, "x", "expected value at line 1 column 1"},
      {"styles file holding null", styles_file_error, "null",
       "invalid type: null, expected struct StylesFile with 2 elements at line 1 column 4"},
      {"styles file read by the loader", styles_file_error, R"({"profiles":[],"activeProfileId":""})", ""},
      // The shelf's active profile is optional, not defaulted: its position must be filled.
      {"shelf view of two values", shelf_error, R"([{"title":"T","authorName":"A","language":"en"},[]])",
       "invalid length 2, expected struct ShelfBookMeta with 5 elements at line 1 column 51"},
      {"shelf view with a null active profile", shelf_error,
       R"([{"title":"T","authorName":"A","language":"en"},[],null])", ""},

      // Images, box-set books, goals, identities.
      {"image of three values", read_error<ImageAsset>, R"(["i","f","m"])",
       "invalid length 3, expected struct ImageAsset with 6 elements at line 1 column 13"},
      {"image width as text", read_error<ImageAsset>,
       R"({"id":"i","filename":"f","mimeType":"m","widthPx":"640"})",
       "invalid type: string \"640\", expected u32 at line 1 column 55"},
      {"box-set book needs sections", read_error<BoxSetBook>, R"({"id":"i","title":"t"})",
       "missing field `sections` at line 1 column 22"},
      {"goal of five values", read_error<BookGoal>, R"(["i","n","s","e",0])", ""},
      {"goal of four values", read_error<BookGoal>, R"(["i","n","s","e"])",
       "invalid length 4, expected struct BookGoal with 6 elements at line 1 column 17"},
      {"identity of two values", read_error<BookBlockIdentity>, R"(["i","n"])", ""},
      {"identity presentation as text", read_error<BookBlockIdentity>,
       R"({"id":"i","name":"n","presentation":"x"})",
       "invalid type: string \"x\", expected struct StoryBlockPresentation at line 1 column 39"},
      {"also-by of two values", read_error<AlsoByEntry>, R"(["t",null])",
       "invalid length 2, expected struct AlsoByEntry with 3 elements at line 1 column 10"},

      // Writing companion.
      {"companion of twelve values", read_error<WritingCompanionPreferences>,
       R"(["dragon",null,null,null,null,null,true,[],3,"m","s",false])", ""},
      {"empty companion array", read_error<WritingCompanionPreferences>, "[]",
       "invalid length 6, expected struct WritingCompanionPreferences with 13 elements at line 1 "
       "column 2"},
      {"companion of nine values", read_error<WritingCompanionPreferences>,
       R"(["cat",null,null,null,null,null,true,[],3])",
       "invalid length 9, expected struct WritingCompanionPreferences with 13 elements at line 1 "
       "column 42"},
      {"companion character word", read_error<WritingCompanionPreferences>,
       R"({"character":"fox","enabled":true,"words":[],"allowed":1,"mode":"","scarf":"","sound":true})",
       "unknown variant `fox`, expected one of `goose`, `dragon`, `unicorn`, `bookworm`, "
       "`penguin`, `cat` at line 1 column 18"},
      {"companion pickups refuse null", read_error<WritingCompanionPreferences>, R"({"pickups":null})",
       "invalid type: null, expected a sequence at line 1 column 15"},
      {"pickup offset is a count", read_error<CompanionPickup>,
       R"({"chapterId":"c","nodeId":"n","offset":3.0,"before":"","after":"","runs":[],"widthEm":2})",
       "invalid type: floating point `3.0`, expected usize at line 1 column 42"},
      {"pickup of eight values", read_error<CompanionPickup>, R"(["goose","c","n",null,1,"b","a",[]])",
       "invalid length 8, expected struct CompanionPickup with 9 elements at line 1 column 35"},

      // Design records carried by the book.
      {"flip-book of two values", read_error<PrintFlipbookAnimation>, R"(["p","q"])",
       "invalid length 2, expected struct PrintFlipbookAnimation with 4 elements at line 1 "
       "column 9"},
      {"block styles of no values", read_error<BlockStyleRules>, "[]", ""},
      {"block styles of seven values", read_error<BlockStyleRules>, "[1,null,null,null,null,null,null]",
       "trailing characters at line 1 column 29"},
      {"export settings of four values", read_error<ExportSettings>,
       R"([null,null,null,{"includeTableOfContents":true}])",
       "invalid length 4, expected struct ExportSettings with 5 elements at line 1 column 48"},
      {"terminology takes its default words", read_error<TerminologySettings>, R"({"partLabel":"Book"})", ""},
  };
  // The whole message is compared, position included, so a change of wording or of the point where
  // a reader stops shows up here. EXPECT lets the remaining rows run after a failed one, and the
  // name and input tell which row it was.
  for (const auto& c : cases) {
    EXPECT_EQ(c.read(c.input), c.error) << c.name << "\n  input: " << c.input;
  }
}

TEST(BookReaders, DefaultsAndOmissionsRoundTrip) {
  // No extra members are given, so whatever the book holds beyond the required keys comes from the
  // readers' defaults.
  auto book = json::read_text<Book>(book_with(""));
  // The book is dereferenced from here on, so a refusal has to end the test at this point, with
  // the reader's message as output.
  ASSERT_TRUE(book) << book.error();
  // An optional record or list that was not in the text stays unset. That differs from `goals`
  // below, which is a plain list and becomes empty, so the two kinds need different checks.
  EXPECT_FALSE(book->writing_companion);
  EXPECT_FALSE(book->box_set_books);
  // An empty `goals` is left out when the book is written. In the text expected below, the six
  // positional page numbers come back as a keyed object, whole numbers gain `.0`, and `print`
  // holds `includeTableOfContents` as true although the input did not give it: that field has a
  // default and is written even so.
  EXPECT_TRUE(book->goals.empty());
  // The nine required keys come back, in declaration order, and nothing else.
  EXPECT_EQ(
      json::write_compact(*book),
      R"({"id":"b","metadata":{"title":"T","authorName":"A","language":"en"},"sections":[],)"
      R"("activeStyleProfileId":"s","styleProfiles":[],"exportSettings":{"epub":{"includeTableOfContents":true},)"
      R"("print":{"pageSettings":{"trimWidthIn":5.5,"trimHeightIn":8.5,"marginTopIn":1.0,"marginBottomIn":1.0,)"
      R"("marginInsideIn":1.0,"marginOutsideIn":1.0},"includePageNumbers":true,"pageNumberPosition":"",)"
      R"("includeRunningHeaders":false,"includeTableOfContents":true}},)"
      R"("assets":[],"createdAt":"c","updatedAt":"u"})");

  // The keys are given out of order to show that the written order comes from the record and not
  // from the input. The empty `pickups` and the null `dragonColour` must disappear, while the
  // equally empty `words` must stay, because `words` is a required key.
  auto companion = json::read_text<WritingCompanionPreferences>(
      R"({"sound":false,"scarf":"s","mode":"m","allowed":0,"words":[],"enabled":true,"pickups":[],"dragonColour":null})");
  ASSERT_TRUE(companion) << companion.error();
  EXPECT_EQ(json::write_compact(*companion),
            R"({"enabled":true,"words":[],"allowed":0,"mode":"m","scarf":"s","sound":false})");

  // One label is given and the others fall back to their defaults, so an object with a single key
  // is enough for this record.
  auto terms = json::read_text<TerminologySettings>(R"({"partLabel":"Book"})");
  ASSERT_TRUE(terms);
  EXPECT_EQ(terms->part_label, "Book");
  EXPECT_EQ(terms->chapter_label, "Chapter");
  // The missing labels come from the default-text functions, in the positional form too.
  auto short_terms = json::read_text<TerminologySettings>(R"(["C","P"])");
  ASSERT_TRUE(short_terms) << short_terms.error();
  // Both results are walked through pointers to the records they hold, so the keyed and the
  // positional form are held to the same defaults. Two values are enough for the positional form
  // because the labels after them have default texts.
  for (const auto* read : {&*terms, &*short_terms}) {
    EXPECT_EQ(read->volume_label, default_volume_label());
    EXPECT_EQ(read->prologue_label, default_prologue_label());
    EXPECT_EQ(read->epilogue_label, default_epilogue_label());
    EXPECT_EQ(read->foreword_label, default_foreword_label());
    EXPECT_EQ(read->afterword_label, default_afterword_label());
  }
  // The loop above compares the readers with the default functions, so it would still pass if a
  // default text changed. This joined string pins the five words themselves.
  EXPECT_EQ(default_volume_label() + default_prologue_label() + default_epilogue_label() +
                default_foreword_label() + default_afterword_label(),
            "VolumePrologueEpilogueForewordAfterword");

  // All ten values are given by position and the record is written back with its keys. That ties
  // each position to its key: two fields swapped in the record would put a value under the wrong
  // name in the text below.
  auto manifest = json::read_text<ProjectManifest>(
      R"(["1","p","n",false,"c","u","book.json","styles.json","assets/","exports/"])");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(json::write_compact(*manifest),
            R"({"version":"1","projectId":"p","name":"n","titleFromImport":false,"createdAt":"c",)"
            R"("updatedAt":"u","bookFile":"book.json","stylesFile":"styles.json",)"
            R"("assetsDir":"assets/","exportsDir":"exports/"})");

  // `keywords` is an optional list, so an empty list and an absent one are different states: the
  // empty one is written back as `[]`. The null `subtitle` counts as absent and is not written.
  auto keywords = json::read_text<BookMetadata>(
      R"({"title":"T","authorName":"A","language":"en","keywords":[],"subtitle":null})");
  ASSERT_TRUE(keywords);
  EXPECT_EQ(json::write_compact(*keywords),
            R"({"title":"T","authorName":"A","language":"en","keywords":[]})");
}

// A pickup is written with its figure only when it is not the goose, and its item only when set.
TEST(BookReaders, CompanionPickupsWriteBackOnlyWhatTheyHold) {
  // The shared end of the inputs and the expected outputs. It closes the object, so it has to come
  // last, and the text before it has to end with a comma.
  const std::string tail = R"("offset":2,"before":"b","after":"a","runs":[],"widthEm":12})";
  // `in` has its keys in another order than `out` or names a value that is not written. The first
  // row drops the goose and the null item. The second keeps `item` at 0, since zero is a set value
  // and not an absent one.
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"({"character":"goose","chapterId":"c","nodeId":"n","item":null,)" + tail,
       R"({"chapterId":"c","nodeId":"n",)" + tail},
      {R"({"nodeId":"n","item":0,"character":"cat","chapterId":"c",)" + tail,
       R"({"character":"cat","chapterId":"c","nodeId":"n","item":0,)" + tail},
  };
  for (const Case& c : cases) {
    auto pickup = json::read_text<CompanionPickup>(c.in);
    ASSERT_TRUE(pickup) << pickup.error();
    // `widthEm` is read from the integer 12 and written as 12.0, so the expected text is adjusted
    // before it is compared. The replacement takes the first `12` in the text, so a new row must
    // not contain those digits ahead of `widthEm`.
    EXPECT_EQ(json::write_compact(*pickup), std::string(c.out).replace(c.out.find("12"), 2, "12.0")) << c.in;
  }
  // `runs` stands twice before the tail and a third time in it. The second one already ends the
  // read, so an empty list counts as a value for the duplicate check.
  auto twice =
      json::read_text<CompanionPickup>(R"({"chapterId":"c","nodeId":"n","runs":[],"runs":[],)" + tail);
  ASSERT_FALSE(twice);
  // The first 24 characters reach to the `a` of ` at line`, so the field name is checked in full
  // and the position is left open.
  EXPECT_EQ(twice.error().substr(0, 24), "duplicate field `runs` a");
}

TEST(ShelfBookMeta, ReadsOnlyWhatTheShelfShows) {
  // The input is the full stored book, so this also shows that the view passes over the many keys
  // it has no field for.
  auto shelf = read_shelf_book_meta(fixture("book.json"));
  ASSERT_TRUE(shelf) << shelf.error();
  const std::string written = json::write_compact(*shelf);
  // The searched text runs from the active profile to the last brace of the record, so nothing may
  // follow `exportSettings`. It also fixes what the view drops: a profile keeps its id and heading
  // font, and the page settings keep the trim size without the margins. Metadata and assets come
  // earlier and are not compared here.
  EXPECT_NE(written.find(R"("activeStyleProfileId":"sp-classic","styleProfiles":[{"id":"sp-classic",)"
                         R"("typography":{"headingFontFamily":"Garamond"}}],"exportSettings":)"
                         R"({"print":{"pageSettings":{"trimWidthIn":5.5,"trimHeightIn":8.5},)"
                         R"("binding":null}}})"),
            std::string::npos)
      << written;

  // Profiles that do not read are dropped; a value that is no list is no profiles; absent
  // values are written as null.
  auto lenient = read_shelf_book_meta(
      R"({"metadata":{"title":"T","authorName":"A","language":"en"},"assets":[],)"
      R"("styleProfiles":[{"id":"a","typography":{"headingFontFamily":"F"}},{"id":"b"},7]})");
  // One profile of three remains. `b` has no typography and 7 is no record, and neither of them
  // fails the view as a whole.
  ASSERT_TRUE(lenient) << lenient.error();
  EXPECT_EQ(json::write_compact(*lenient),
            R"({"metadata":{"title":"T","authorName":"A","language":"en"},"assets":[],)"
            R"("activeStyleProfileId":null,"styleProfiles":[{"id":"a","typography":)"
            R"({"headingFontFamily":"F"}}],"exportSettings":null})");
  auto none = read_shelf_book_meta(
      R"({"metadata":{"title":"T","authorName":"A","language":"en"},"assets":[],"styleProfiles":null})");
  ASSERT_TRUE(none) << none.error();
  // The null is accepted and leaves an empty list, where the book reader refuses null for a list
  // such as `goals`.
  EXPECT_TRUE(none->style_profiles.items.empty());
  // The leniency stops at the profiles: metadata is required. Its absence is known only once the
  // object ends, so the error stands at the closing brace, column 13 of 13.
  EXPECT_EQ(read_shelf_book_meta(R"({"assets":[]})").error(), "missing field `metadata` at line 1 column 13");

  // A typography without a heading font reads it as empty text; a null one drops the profile.
  auto fonts = read_shelf_book_meta(
      R"({"metadata":{"title":"T","authorName":"A","language":"en"},"assets":[],"styleProfiles":[)"
      R"({"id":"c","typography":{"bodyFontFamily":"B"}},{"id":"d","typography":{"headingFontFamily":null}},)"
      R"(["e",[]],["f",["G"]],["g",["G",1]]]})");
  ASSERT_TRUE(fonts) << fonts.error();
  // Of the five profiles, `c` and `e` get an empty font, one from an object without the key and
  // one from an empty positional typography. `f` gives its font by position. `d` is dropped for
  // its null font, and `g` because its typography has one value too many.
  EXPECT_EQ(fonts->style_profiles.items,
            (std::vector<ShelfStyleProfile>{{"c", {""}}, {"e", {""}}, {"f", {"G"}}}));
}

TEST(ShelfBookMeta, ShelfRecordsWriteCompactInTheirKeyOrder) {
  // The second pair of braces builds the nested typography record, whose one field is the heading
  // font.
  const std::string profile = json::write_compact(ShelfStyleProfile{"classic", {"Garamond"}});
  EXPECT_EQ(profile, R"({"id":"classic","typography":{"headingFontFamily":"Garamond"}})");
  EXPECT_EQ(profile.size(), 62u);
  // The sizes are floating-point numbers and are written as such: 6 comes out as `6.0`.
  EXPECT_EQ(json::write_compact(ShelfPageSettings{6, 9}), R"({"trimWidthIn":6.0,"trimHeightIn":9.0})");
  // JSON has no form for a NaN, so the writer puts null in its place and the output still parses.
  EXPECT_EQ(json::write_compact(ShelfPageSettings{std::nan(""), 9}),
            R"({"trimWidthIn":null,"trimHeightIn":9.0})");
}

TEST(MusicBlocks, OnlyRevisionOneIsCurrent) {
  const std::string text = fixture("book.json");
  auto book = deserialize_book(text);
  ASSERT_TRUE(book) << book.error();
  // This comes first because the checks for a current revision would say little about a book
  // without any music blocks.
  EXPECT_TRUE(book_holds_music_blocks(*book));
  EXPECT_TRUE(music_blocks_current(*book));
  // The same question is asked through the smaller stored view, which reads from the text without
  // building a book. Both ways have to agree on the same file.
  auto stored = read_stored_book_view(text);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_TRUE(stored_music_current(*stored));
  // The optional branch is dereferenced without a check, so the fixture has to keep its
  // `experimentalBranch`.
  EXPECT_EQ(stored->metadata.experimental_branch->id, "br-1");

  // A playlist of another revision, also inside a box-set book, is not current.
  Book other = *book;
  // The playlist has default values apart from its revision, so the revision alone decides the
  // answer.
  Chapter chapter;
  PlaylistBlock newer;
  newer.schema_revision = 2;
  chapter.nodes.emplace_back(newer);
  // The chapter goes into the first box-set book and not into the book's own sections, so the
  // check has to descend there to find it. The fixture must hold at least one box-set book, or
  // `front()` has nothing to return. `other` is a copy, and `book` stays as it was read.
  other.box_set_books->front().sections.emplace_back(chapter);
  EXPECT_FALSE(music_blocks_current(other));

  // In a stored file only the integer 1, or no key at all, is the current revision.
  const std::string head = R"({"id":"b","metadata":{},"sections":[{"nodes":[{"kind":"ListeningCue")";
  // `head` breaks off inside the node object, so each revision text brings its own leading comma
  // and the empty one adds nothing. 1.0 is refused although it equals 1, because the stored form
  // of the number counts and not its value alone.
  for (const auto& [revision, current] :
       std::vector<std::pair<std::string, bool>>{{"", true},
                                                 {R"(,"schemaRevision":1)", true},
                                                 {R"(,"schemaRevision":1.0)", false},
                                                 {R"(,"schemaRevision":"1")", false},
                                                 {R"(,"schemaRevision":null)", false},
                                                 {R"(,"schemaRevision":2)", false}}) {
    // The ending closes the node, its list, the section, the section list and the book, in that
    // order. A wrong revision does not make the view unreadable: the read succeeds and the answer
    // comes from the check after it.
    auto view = read_stored_book_view(head + revision + "}]}]}");
    ASSERT_TRUE(view) << view.error();
    EXPECT_EQ(stored_music_current(*view), current) << revision;
  }
  // This book has an empty section list, so it can hold no music block.
  EXPECT_FALSE(book_holds_music_blocks(*deserialize_book(book_with(""))));
}

// The fixture book holds every kind of story block, metadata, images, goals, a box set and
// nested parts and volumes, written as a stored `book.json` is.
TEST(BookFixture, ReadsAndWritesBackByteIdentical) {
  // The three files are written in different ways: the book by `write_book`, the manifest and the
  // styles by the pretty writer. A new field that is written even when unset would change the text
  // and fail here until the fixture is brought up to date.
  for (const char* name : {"book.json", "manifest.json", "styles.json"}) {
    const std::string text = fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    std::string written;
    if (std::string(name) == "book.json") {
      auto book = deserialize_book(text);
      ASSERT_TRUE(book) << book.error();
      written = write_book(*book);
      // The value path gives the same book as the text path.
      auto from_value = deserialize_book_value(json::to_value(*book));
      // The book is turned into a JSON value and read back through the value readers, so the two
      // sets of readers are compared on the full range of content in the fixture.
      ASSERT_TRUE(from_value) << from_value.error();
      EXPECT_TRUE(*from_value == *book);
      // A string that is not UTF-8 fails the whole book.
      std::string damaged = text;
      // The H becomes the byte C3, which in UTF-8 opens a two-byte character, and the `a` after it
      // cannot continue one. The word must occur in the fixture, since replacing at a position
      // that was not found throws.
      damaged.replace(damaged.find("Harbour"), 1, "\xC3");
      EXPECT_NE(deserialize_book(damaged).error().find("invalid unicode code point"), std::string::npos);
    } else if (std::string(name) == "manifest.json") {
      auto manifest = json::read_text<ProjectManifest>(text);
      ASSERT_TRUE(manifest) << manifest.error();
      written = json::write_pretty(*manifest);
    } else {
      auto styles = json::read_text<StylesFile>(text);
      ASSERT_TRUE(styles) << styles.error();
      written = json::write_pretty(*styles);
    }
    // The comparison is byte for byte, so key order, indentation, number forms and the end of the
    // file all have to match what the writers produce.
    EXPECT_EQ(written, text) << name;
  }
}

TEST(StoredBookView, ThePositionalFormTakesTheDefaultsOfTheObjectForm) {
  // The keyed form with its two required keys is the yardstick. The positional texts below hold
  // the same two values and, in turn, none, one or both of the optional ones.
  auto keyed = read_stored_book_view(R"({"id":"b","metadata":{}})");
  ASSERT_TRUE(keyed) << keyed.error();
  for (const char* text : {R"(["b",{}])", R"(["b",{},[]])", R"(["b",{},[],null])"}) {
    auto positional = read_stored_book_view(text);
    ASSERT_TRUE(positional) << text << ": " << positional.error();
    EXPECT_TRUE(*positional == *keyed) << text;
    // The list of box-set books stays unset whether its place is absent or null. It must not turn
    // into an empty list.
    EXPECT_FALSE(positional->box_set_books.has_value()) << text;
  }
  // The id is there but the metadata at index 1 is not, so the reported length is 1. The column is
  // that of the closing bracket.
  EXPECT_EQ(read_stored_book_view(R"(["b"])").error(),
            "invalid length 1, expected struct Stored with 4 elements at line 1 column 5");
}

// Sprayed edges: three optional texts kept as written; the positional form needs all three.
TEST(SprayedEdges, ReadsTheThreeTextsFromTextAndFromAValue) {
  struct Case {
    const char* in;
    const char* out;  // the record written compact, or the error without its position
  };
  // A null leaves a text unset, while an empty string is kept and written back. The words are not
  // checked against a colour, an asset or a list of sides: `any word` reads. Unknown keys such as
  // `zz` are passed over with everything nested in them.
  const std::vector<Case> cases{
      {R"({})", "{}"},
      {R"({"color":null,"assetId":null,"sides":null})", "{}"},
      {R"({"color":"#8b0000","zz":[1,{"a":2}]})", R"({"color":"#8b0000"})"},
      {R"({"color":"","assetId":"no-such-asset","sides":"any word"})",
       R"({"color":"","assetId":"no-such-asset","sides":"any word"})"},
      {R"([null,null,null])", "{}"},
      {R"([])", "invalid length 0, expected struct SprayedEdges with 3 elements"},
      {R"(["red"])", "invalid length 1, expected struct SprayedEdges with 3 elements"},
      {R"({"color":7})", "invalid type: integer `7`, expected a string"},
      {R"(3)", "invalid type: integer `3`, expected struct SprayedEdges"},
  };
  // Both outcomes become one string, so a row can expect either a written record or an error
  // without a flag that says which.
  auto answer = [](const Result<SprayedEdges>& r) { return r ? json::write_compact(*r) : r.error(); };
  for (const Case& c : cases) {
    const std::string text = answer(json::read_text<SprayedEdges>(c.in));
    // Only an error carries ` at line `. For a record that reads, `find` gives npos and `substr`
    // returns the whole text, so the same line serves both kinds of row.
    EXPECT_EQ(text.substr(0, text.find(" at line ")), c.out) << c.in;
    // An error from a parsed value has no position, since the value no longer knows where it stood
    // in a text. It is therefore compared whole, with nothing cut off.
    EXPECT_EQ(answer(json::read_value<SprayedEdges>(json::parse(c.in).value())), c.out) << c.in;
  }
  // The error stands at the closing quote of the second key: the first pair ends at column 15, the
  // comma is 16 and the key fills 17 to 23. The second value is never reached.
  EXPECT_EQ(json::read_text<SprayedEdges>(R"({"sides":"fore","sides":"all"})").error(),
            "duplicate field `sides` at line 1 column 23");
  // The fourth value begins at column 17, after three nulls and their commas. As with the book of
  // 24, one value too many is reported as trailing characters and not as a wrong length.
  EXPECT_EQ(json::read_text<SprayedEdges>(R"([null,null,null,null])").error(),
            "trailing characters at line 1 column 17");

  // In the book metadata null and an absent key give none, an empty object a record of nones.
  const std::string head = R"({"title":"T","authorName":"A","language":"en","sprayedEdges":)";
  // `head` ends after the colon, so each use adds the value and the brace that closes the
  // metadata.
  EXPECT_FALSE(json::read_text<BookMetadata>(head + "null}")->sprayed_edges);
  // The comparison with an optional holds only if the optional is set, so this tells an empty
  // record apart from none, which the line above expects for null.
  EXPECT_EQ(json::read_text<BookMetadata>(head + "{}}")->sprayed_edges, SprayedEdges{});
}

// The save guard's stored nodes and the book's points of view are read from the text where the
// reader stands, by their own readers; a stored node takes any revision and passes other keys by.
Result<StoredMusicNode> stored_node_at(json::TextCursor& text) { return read_stored_music_node(text.reader()); }
// The whole-text reader takes its function as a template argument and calls it with a cursor. This
// adapter and the one above hand on the reader inside that cursor, which is what the record
// readers work on.
Result<ChapterDesignPov> pov_at(json::TextCursor& text) { return read_chapter_design_pov(text.reader()); }

// The first half checks that the record tables point to these readers, by comparing function
// addresses. The second half checks what the readers answer when called directly. Both are needed:
// a correct reader that no table names would not be used for the stored book.
TEST(StoredNodeAndPointOfViewReaders, TheStoredBookAndTheBookReadThroughThem) {
  // Looks a field up by its key and returns the named readers of its element type, since both
  // fields asked for are lists and the reader belongs to the item. An unknown key gives a null
  // pointer, so a renamed field fails at the ASSERT below instead of being dereferenced.
  auto element_readers = [](const json::RecordInfo& record, std::string_view key) -> const json::NamedReaders* {
    for (std::uint32_t i = 0; i < record.count; ++i)
      if (record.fields[i].key == key) return json::named_readers_of(*record.fields[i].type->elem);
    return nullptr;
  };
  const json::NamedReaders* nodes = element_readers(sorvel_json_record_info_StoredMusicSection, "nodes");
  ASSERT_NE(nodes, nullptr);
  // The address of a template instantiation serves as identity: it matches only if the table was
  // built with this record type and this reader function.
  EXPECT_EQ(nodes->text, (&json::text_reader<StoredMusicNode, &read_stored_music_node>));
  const json::NamedReaders* povs = element_readers(sorvel_json_record_info_Book, "chapterDesignPovs");
  ASSERT_NE(povs, nullptr);
  EXPECT_EQ(povs->text, (&json::text_reader<ChapterDesignPov, &read_chapter_design_pov>));

  // Removes the position from an error. A text without ` at line ` comes back unchanged, so the
  // helper can be applied to written records too.
  auto cut = [](const std::string& text) { return text.substr(0, text.find(" at line ")); };
  auto node = [&](const char* in) {
    auto r = json::read_whole_text<StoredMusicNode, stored_node_at>(in);
    return cut(r ? json::write_compact(*r) : r.error());
  };
  // An absent revision is filled in as 1, which is why a stored node without the key counts as
  // current.
  EXPECT_EQ(node(R"({"kind":"Playlist"})"), R"({"kind":"Playlist","schemaRevision":1})");
  // The revision is kept as it was stored, here as text. The reader does not judge it, and the
  // later check for the current revision refuses it. The nested `tracks` value is passed over.
  EXPECT_EQ(node(R"({"kind":"Playlist","tracks":[{"a":null}],"schemaRevision":"1"})"),
            R"({"kind":"Playlist","schemaRevision":"1"})");
  // `kind` alone is enough in the positional form because the revision has its default. The empty
  // array in the next check fails at index 0, where `kind` belongs.
  EXPECT_EQ(node(R"(["ListeningCue"])"), R"({"kind":"ListeningCue","schemaRevision":1})");
  EXPECT_EQ(node("[]"), "invalid length 0, expected struct StoredMusicNode with 2 elements");
  EXPECT_EQ(node(R"({"schemaRevision":2})"), "missing field `kind`");
  EXPECT_EQ(node(R"({"kind":"Playlist","kind":"x"})"), "duplicate field `kind`");
  auto pov = [&](const char* in) {
    auto r = json::read_whole_text<ChapterDesignPov, pov_at>(in);
    return cut(r ? json::write_compact(*r) : r.error());
  };
  // Two of the three values are enough: the third may be left out, and it does not appear in the
  // written form either.
  EXPECT_EQ(pov(R"(["i","n"])"), R"({"id":"i","name":"n"})");
  EXPECT_EQ(pov(R"({"id":"i","name":"n","later":{"x":[1]}})"), R"({"id":"i","name":"n"})");
  EXPECT_EQ(pov(R"({"name":"n"})"), "missing field `id`");
  EXPECT_EQ(pov(R"(["i"])"), "invalid length 1, expected struct ChapterDesignPov with 3 elements");
  // A newer revision stored in a box-set book still stops the save.
  auto stored = read_stored_book_view(
      R"({"id":"b","metadata":{},"sections":[],"boxSetBooks":[{"sections":[{"kind":"Part","sections":[)"
      R"({"kind":"chapter","nodes":[{"kind":"ListeningCue","schemaRevision":2}]}]}]}]})");
  ASSERT_TRUE(stored) << stored.error();
  // The cue lies four levels down: box-set book, part, chapter, node. The check is given the
  // sections of the box-set book and has to follow the nested `sections` of the part to reach it.
  EXPECT_FALSE(stored_sections_current(stored->box_set_books->at(0).sections));
}

// The ISBNs of the editions, as the book reads them from its text where the reader stands and
// from a parsed value: only `ebook` leaves the rest none, null is none, an unknown key is passed
// over; the positional form holds exactly four.
Result<EditionIsbns> isbns_at(json::TextCursor& text) { return read_edition_isbns(text.reader()); }

// The readers are checked in three steps: that the metadata table names them, that they answer
// correctly when called directly, and that the whole book gives the same answers when the value
// stands inside it.
TEST(EditionIsbnsReaders, TheBookReadsItsIsbnsThroughThem) {
  const json::RecordInfo& metadata = sorvel_json_record_info_BookMetadata;
  const json::NamedReaders* named = nullptr;
  // `editionIsbns` is an optional record, so its named readers hang on the element type of the
  // field and not on the field's own type. If the key is not found, `named` stays null and the
  // ASSERT ends the test.
  for (std::uint32_t i = 0; i < metadata.count; ++i)
    if (metadata.fields[i].key == "editionIsbns")
      named = json::named_readers_of(*metadata.fields[i].type->elem);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->text, (&json::text_reader<EditionIsbns, &read_edition_isbns>));
  // The reader for parsed values is a function of its own, so it can drift from the text reader.
  // The cases below therefore run through both.
  EXPECT_EQ(named->borrowed, (&json::borrowed_reader<EditionIsbns, &read_edition_isbns_from_value>));

  struct Case {
    const char* in;
    const char* out;                   // the record written compact, or the error without its position
    const char* from_value = nullptr;  // where a parsed value answers otherwise
  };
  // Two rows have a separate answer for the parsed value. The text reader meets a fifth element
  // where it expects the end, while a parsed array already knows its length of 5. A repeated key
  // is seen in the text, but the parsed object holds only the last value, `2`. The other rows must
  // agree in both forms.
  const std::vector<Case> cases{
      {R"({"ebook":"1"})", R"({"ebook":"1"})"},
      {R"({"ebook":"1","paperback":null,"audio":[2,{"x":1}]})", R"({"ebook":"1"})"},
      {R"( [null,"2",null,null])", R"({"paperback":"2"})"},
      {R"(["1","2","3"])", "invalid length 3, expected struct EditionIsbns with 4 elements"},
      {R"([null,null,null,null,null])", "trailing characters",
       "invalid length 5, expected fewer elements in array"},
      {R"({"ebook":"1","ebook":"2"})", "duplicate field `ebook`", R"({"ebook":"2"})"},
      {R"({"largePrint":7})", "invalid type: integer `7`, expected a string"},
      {R"("978")", "invalid type: string \"978\", expected struct EditionIsbns"},
  };
  auto cut = [](const std::string& text) { return text.substr(0, text.find(" at line ")); };
  auto answer = [&](const Result<EditionIsbns>& r) { return cut(r ? json::write_compact(*r) : r.error()); };
  const std::string book = fixture("book.json");
  // The marker is 16 characters long with its quotes, colon and blank, so `at` is the first
  // character of the value. The blank comes from the indented form of the fixture: a compact file
  // would not match.
  const std::size_t at = book.find("\"editionIsbns\": ") + 16;
  // The first closing brace after `at` ends the record, which works because the record holds texts
  // and no nested objects. The added 1 puts `end` just past the brace, so the whole value can be
  // exchanged.
  const std::size_t end = book.find('}', at) + 1;
  for (const Case& c : cases) {
    const std::string from_value = c.from_value ? c.from_value : c.out;
    EXPECT_EQ(answer(json::read_whole_text<EditionIsbns, isbns_at>(c.in)), c.out) << c.in;
    // The input is parsed first and the reader then works on the finished value, so anything the
    // parser settles, such as repeated keys, is out of the reader's sight.
    EXPECT_EQ(answer(read_edition_isbns_from_value(json::parse(c.in).value())), from_value) << c.in;
    // Inside the book, from its text and from its parsed value.
    const std::string whole = book.substr(0, at) + c.in + book.substr(end);
    auto read = deserialize_book(whole);
    // The optional is dereferenced without a check: every row that reads gives a record, even
    // where a single ISBN is set. The null that gives none is tested after the loop.
    EXPECT_EQ(read ? json::write_compact(*read->metadata.edition_isbns) : cut(read.error()), c.out) << c.in;
    // The spliced text goes through the parser and the value reader of the whole book. This shows
    // that the value path inside the metadata uses the same ISBN reader as the direct call.
    auto value = deserialize_book_value(json::parse(whole).value());
    EXPECT_EQ(value ? json::write_compact(*value->metadata.edition_isbns) : cut(value.error()), from_value)
        << c.in;
  }
  // The holder's null is none, and so is an absent key.
  const std::string none = book.substr(0, at) + "null" + book.substr(end);
  EXPECT_FALSE(deserialize_book(none).value().metadata.edition_isbns);
  // The null is handled by the optional field that holds the record, before the ISBN reader is
  // asked. Both paths have to do this, so both are checked.
  EXPECT_FALSE(deserialize_book_value(json::parse(none).value()).value().metadata.edition_isbns);
  // An error from the book's text names its place in the whole text.
  const std::string three = book.substr(0, at) + R"(["1","2","3"])" + book.substr(end);
  // The loop cuts positions off, so this is the one place that shows the error still has one after
  // passing through the metadata and book readers.
  EXPECT_NE(deserialize_book(three).error().find(" at line "), std::string::npos);
}

// The view reads the whole stored file from its bytes: a byte that is not UTF-8 in a value the
// view passes over (a paragraph's text) makes the file unreadable, as it is for the book reader.
TEST(StoredBookView, ABrokenByteInAPassedOverValueIsRefused) {
  // The same accented word stands twice, in a key the view does not know and in a paragraph's run,
  // both written as the two UTF-8 bytes C3 A9.
  const std::string good =
      "{\"id\":\"b\",\"metadata\":{},\"title\":\"caf\xC3\xA9\",\"sections\":[{\"kind\":"
      "\"chapter\",\"nodes\":[{\"kind\":\"paragraph\",\"runs\":[{\"text\":\"caf\xC3\xA9\"}]}]}]}";
  // The unbroken text has to read first, which shows that the later refusal comes from the changed
  // byte and not from the unknown keys.
  ASSERT_TRUE(read_stored_book_view(good)) << read_stored_book_view(good).error();
  std::string damaged = good;
  // `rfind` picks the second word, the one inside the run. E9 alone opens a three-byte character
  // in UTF-8, and the closing quote after it cannot continue it.
  damaged.replace(damaged.rfind("\xC3\xA9"), 2, "\xE9");
  auto broken = read_stored_book_view(damaged);
  ASSERT_FALSE(broken);
  // Columns count bytes, so the intact accented letter in the title takes two. The broken byte is
  // byte 120 and the error stands at the closing quote after it, 121.
  EXPECT_EQ(broken.error(), "invalid unicode code point at line 1 column 121");
  EXPECT_FALSE(deserialize_book(damaged));
}

// The answers of the project commands, compact and in their key order.
// A command argument that carries a whole book (the companion request's `template`) reads it
// through deserialize_book_value, whose refusals it passes on.
TEST(BookReaders, TheCompanionRequestReadsItsTemplateThroughTheBookReader) {
  const json::RecordInfo& request = sorvel_json_record_info_CompanionRequest;
  const json::NamedReaders* named = nullptr;
  // The template is a required book and not an optional or a list, so the readers are looked up on
  // the field's own type, without the step to an element type used for the ISBNs.
  for (std::uint32_t i = 0; i < request.count; ++i)
    if (request.fields[i].key == "template") named = json::named_readers_of(*request.fields[i].type);
  ASSERT_NE(named, nullptr);
  // Reading from a value comes in two forms, one for a borrowed value and one for an owned one.
  // Both must lead to the same book reader, or the answer would depend on how the caller holds its
  // arguments.
  EXPECT_EQ(named->borrowed, (&json::borrowed_reader<Book, &deserialize_book_value>));
  EXPECT_EQ(named->owned, (&json::owned_reader<Book, &deserialize_book_value>));
  const auto args = json::parse(
      R"({"worldFile":"w","worldId":"i","expected":{},"destination":"d","rebuild":false,"template":true,)"
      R"("horizonHeading":"h","horizonLine":"l"})");
  ASSERT_TRUE(args);
  // The text names `struct Book` and no position, because the arguments were parsed before they
  // were read. Every other key is present, so the template is the only cause of the refusal.
  EXPECT_EQ(json::read_value<CompanionRequest>(*args).error(), "invalid type: boolean `true`, expected struct Book");
}

TEST(ProjectResults, CompactFormsKeepTheirKeysInOrder) {
  ProjectManifest manifest{"1", "p", "N", false, "t", "t", "book.json", "styles.json", "assets/", "exports/"};
  // The expected results below are built around this text, so they check where the manifest stands
  // in each answer and leave its own form to the manifest test.
  const std::string manifest_text = json::write_compact(manifest);
  // An unset `bookTitle` is written as null here, unlike the unset fields of the book records,
  // which are left out. The text stops before `warnings`, the one part in which the two results
  // below differ.
  const std::string head = R"({"manifest":)" + manifest_text +
                           R"(,"path":"/b/N.bookproj","folderRenamed":false,"bookTitle":null,)";
  EXPECT_EQ(
      write_rename_project_result(RenameProjectResult{manifest, "/b/N.bookproj", false, std::nullopt, {}}),
      head + R"("warnings":[]})");
  // Warnings keep the order in which they were given. An empty detail is still written, and quotes
  // inside a detail are escaped.
  EXPECT_EQ(write_rename_project_result(RenameProjectResult{
                manifest,
                "/b/N.bookproj",
                false,
                std::nullopt,
                {{"RENAME_SERIES_ENTRY_LEFT_BEHIND", ""}, {"RENAME_RECENTS_NOT_UPDATED", "a \"b\""}}}),
            head + R"("warnings":[{"code":"RENAME_SERIES_ENTRY_LEFT_BEHIND","detail":""},)"
                   R"({"code":"RENAME_RECENTS_NOT_UPDATED","detail":"a \"b\""}]})");
  // The string starts with a character in it to show that the warning writer appends to what is
  // there and does not clear it.
  std::string one = "x";
  write_rename_warning({"RENAME_SERIES_NOT_UPDATED", ""}, one);
  EXPECT_EQ(one, R"(x{"code":"RENAME_SERIES_NOT_UPDATED","detail":""})");
  // An empty font list is written as `[]`, not left out, so the three keys are present in the
  // answer even when a project has no fonts.
  EXPECT_EQ(json::write_compact(ProjectStorageReport{{{"a.png", 7}}, {}, 12}),
            R"({"assets":[{"filename":"a.png","bytes":7}],"fonts":[],"bookBytes":12})");
  const std::string created = json::write_compact(CreateProjectResult{manifest, Book{}, "/b/N.bookproj"});
  // `rfind` with start position 0 can match only at the very beginning, so this is a test for a
  // prefix. Together with the ending below it fixes the key order, with the book between manifest
  // and path, and leaves the book's content open.
  EXPECT_EQ(created.rfind(R"({"manifest":)" + manifest_text + R"(,"book":{)", 0), 0u);
  EXPECT_TRUE(created.ends_with(R"(},"path":"/b/N.bookproj"})"));
  const std::string opened = json::write_compact(OpenedProject{manifest, Book{}});
  // With no path after the book, the whole answer can be compared, and a default book written on
  // its own serves as the expected middle part.
  EXPECT_EQ(opened, R"({"manifest":)" + manifest_text + R"(,"book":)" + json::write_compact(Book{}) + "}");
}

TEST(ImageAssets, AnIdNamesTheFirstAssetThatCarriesItExactly) {
  // The id `a` occurs twice, with different files, so the result shows which of the two the lookup
  // takes.
  const std::vector<ImageAsset> assets{{"a", "one.png", "image/png", {}, {}, {}},
                                       {"b", "two.png", "image/png", {}, {}, {}},
                                       {"a", "three.png", "image/png", {}, {}, {}}};
  // A hit is checked before it is dereferenced. The lookup returns a null pointer when no id
  // matches, so callers have to test for it.
  ASSERT_NE(find_asset_by_id(assets, "a"), nullptr);
  EXPECT_EQ(find_asset_by_id(assets, "a")->filename, "one.png");
  EXPECT_EQ(find_asset_by_id(assets, "b")->filename, "two.png");
  // Letter case and a trailing blank both count, so neither `A` nor `a ` finds the asset `a`. An
  // empty list gives null in the same way.
  EXPECT_EQ(find_asset_by_id(assets, "A"), nullptr);
  EXPECT_EQ(find_asset_by_id(assets, "a "), nullptr);
  EXPECT_EQ(find_asset_by_id({}, "a"), nullptr);
}

}  // namespace
}  // namespace sorvel::model

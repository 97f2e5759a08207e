// Export settings: print and EPUB settings, artwork layers with their scope, overlay and
// rectangles; defaults, positional lengths and messages.
#include "model/style/export_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/style/readers/design_readers.hpp"
#include "tests/style/style_test_util.hpp"

namespace sorvel::model {
namespace {

using testing::read_error;
using testing::without_position;
using testing::value_error;

// Positional page settings in the order trim width, trim height, top, bottom, inside and outside
// margin. The numbers have exact binary forms, so the tests can compare the floats with plain
// equality.
const std::string kPage = "[6,9,0.75,0.75,0.875,0.5]";
// Holds just the four fields without which the print settings refuse to read. Several tests cut
// off its last character, the closing brace, and append more fields, so the text has to keep
// ending in a single brace after at least one field.
const std::string kPrintMin =
    R"({"pageSettings":)" + kPage +
    R"(,"includePageNumbers":true,"pageNumberPosition":"bottom_center","includeRunningHeaders":false})";
const std::string kScope = R"({"mode":"entire-print-edition"})";
// The smallest layer that reads: id, name, layer type and scope. Its scope in turn carries nothing
// but the mode.
const std::string kLayerMin = R"({"id":"l","name":"L","layerType":"background","scope":)" + kScope + "}";

// One JSON text and the message its reading must fail with, written without the place in the text.
struct Case {
  std::string text;
  std::string message;
};

// T appears nowhere in the parameters, so callers have to name it. The message is compared after
// its position is cut off, which lets a case's text change length without touching the expected
// message; the failing text is printed beside a mismatch.
template <class T>
void expect_messages(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(without_position(read_error<T>(c.text)), c.message) << c.text;
  }
}

// A positional print array of `n` elements: the four required ones, then nulls (the default-true
// table-of-contents switch as true).
std::string print_array(std::size_t n) {
  // Five elements stand here from the start, the fifth being the table-of-contents switch. It
  // cannot be left to the null filling below, because null is refused for that switch.
  std::vector<std::string> e = {kPage, "true", "\"bottom_center\"", "false", "true"};
  while (e.size() < n) e.push_back("null");
  // Matters for lengths under five, where the filling loop adds nothing: print_array(4) has to
  // drop the switch again and end after the four required elements.
  e.resize(n);
  // The 22nd element is the list of page objects, which takes an empty list but not null. Without
  // this line print_array(22) would fail on its type instead of reading, and print_array(23) would
  // never get as far as its surplus element.
  if (n > 21) e[21] = "[]";
  std::string out = "[";
  // The comma goes before the elements from the second on, so no trailing comma can spoil the
  // JSON.
  for (std::size_t i = 0; i < e.size(); ++i) out += (i ? "," : "") + e[i];
  return out + "]";
}

// Separates three states a maintainer could easily merge: a field filled with a default, a list
// that is empty when absent, and an optional that stays unset when absent.
TEST(PrintExportSettings, DefaultsOfAnAlmostEmptyRecord) {
  auto p = json::read_text<PrintExportSettings>(kPrintMin);
  ASSERT_TRUE(p) << p.error();
  EXPECT_TRUE(p->include_table_of_contents);
  EXPECT_TRUE(p->page_objects.empty());
  EXPECT_FALSE(p->artwork_layers);
  EXPECT_EQ(p->page_settings, (PageSettings{6, 9, 0.75f, 0.75f, 0.875f, 0.5f}));
  // Written back: the table-of-contents switch is always written, empty page objects never.
  EXPECT_EQ(
      json::write_compact(p.value()),
      R"({"pageSettings":{"trimWidthIn":6.0,"trimHeightIn":9.0,"marginTopIn":0.75,"marginBottomIn":0.75,)"
      R"("marginInsideIn":0.875,"marginOutsideIn":0.5},"includePageNumbers":true,"pageNumberPosition":"bottom_center",)"
      R"("includeRunningHeaders":false,"includeTableOfContents":true})");
  // The closing brace is dropped, one field appended and the brace put back. An empty list of
  // layers must come back as a set optional holding no layers, unlike the absent key above, which
  // leaves the optional unset.
  auto empty_layers = json::read_text<PrintExportSettings>(kPrintMin.substr(0, kPrintMin.size() - 1) +
                                                           R"(,"artworkLayers":[]})");
  ASSERT_TRUE(empty_layers);
  ASSERT_TRUE(empty_layers->artwork_layers);
  EXPECT_TRUE(empty_layers->artwork_layers->empty());
  // Eighteen elements are enough although the messages speak of 22: the last four positions fall
  // back to their defaults when the array ends early. With 17 elements the read fails, as the
  // messages test shows.
  auto a18 = json::read_text<PrintExportSettings>(print_array(18));
  ASSERT_TRUE(a18) << a18.error();
  EXPECT_FALSE(a18->flipbook_animation);
  // The defaults used when no settings were read at all are a separate set of numbers, so they are
  // pinned here on their own.
  EXPECT_EQ(default_print_export_settings().page_settings,
            (PageSettings{5.5f, 8.5f, 0.875f, 0.875f, 0.875f, 0.625f}));
}

TEST(PrintExportSettings, Messages) {
  // Leaves out the running-header switch. The position "x" causes no complaint, so the message
  // shows that the position is taken as free text and that the missing field is what stops the
  // read.
  const std::string no_running =
      R"({"pageSettings":)" + kPage + R"(,"includePageNumbers":true,"pageNumberPosition":"x"})";
  // The minimal record without its closing brace; the cases add fields and close it themselves.
  const std::string head = kPrintMin.substr(0, kPrintMin.size() - 1);
  // The length in a message is the index of the first absent element that has no default in an
  // array, not the number of elements given. With 8 elements, indexes 8 to 11 are filled in and
  // index 12 stops the read, hence "invalid length 12"; 4 elements likewise report 5. A 23rd
  // element is met after the record is complete and is reported as trailing characters. A repeated
  // key is refused before its value is judged, so the second position, null, yields the duplicate
  // message and not a type message.
  expect_messages<PrintExportSettings>({
      {no_running, "missing field `includeRunningHeaders`"},
      {R"({"pageSettings":)" + kPage + R"(,"pageNumberPosition":"x"})", "missing field `includePageNumbers`"},
      {head + R"(,"pageNumberPosition":null})", "duplicate field `pageNumberPosition`"},
      {R"({"pageSettings":)" + kPage +
           R"(,"includePageNumbers":true,"pageNumberPosition":null,"includeRunningHeaders":false})",
       "invalid type: null, expected a string"},
      {head + R"(,"pageObjects":null})", "invalid type: null, expected a sequence"},
      {head + R"(,"pageObjects":[5]})",
       "invalid type: integer `5`, expected internally tagged enum PrintPageObject"},
      {head + R"(,"pageObjects":[{"kind":"image"}]})", "missing field `id`"},
      {head + R"(,"pageObjects":[{"kind":"sticker","id":"s"}]})",
       "unknown variant `sticker`, expected one of `text`, `image`, `source`"},
      {head + R"(,"pageSettings2":1,"bleed":{"enabled":true}})", "missing field `sizeMm`"},
      {print_array(4), "invalid length 5, expected struct PrintExportSettings with 22 elements"},
      {print_array(5), "invalid length 5, expected struct PrintExportSettings with 22 elements"},
      {print_array(8), "invalid length 12, expected struct PrintExportSettings with 22 elements"},
      {print_array(12), "invalid length 12, expected struct PrintExportSettings with 22 elements"},
      {print_array(17), "invalid length 17, expected struct PrintExportSettings with 22 elements"},
      {print_array(23), "trailing characters"},
      {R"({"pageSettings":[6,9,0.75,0.75,0.875],"includePageNumbers":true,"pageNumberPosition":"x","includeRunningHeaders":false})",
       "invalid length 5, expected struct PageSettings with 6 elements"},
      {R"({"pageSettings":{"trimWidthIn":6,"trimHeightIn":9,"marginTopIn":null}})",
       "invalid type: null, expected f32"},
      {R"({"pageSettings":{"trimWidthIn":6}})", "missing field `trimHeightIn`"},
  });
}

// The outer record needs both its epub and its print part. The keyed and positional forms are
// compared as whole values, so a field reordered in one form shows up as a difference.
TEST(ExportSettings, EpubAndOuterRecord) {
  const std::string e = R"({"includeTableOfContents":true})";
  auto s = json::read_text<ExportSettings>(R"({"epub":)" + e + R"(,"print":)" + kPrintMin + "}");
  ASSERT_TRUE(s) << s.error();
  EXPECT_FALSE(s->include_listening_cues_in_print);
  EXPECT_FALSE(s->emoji_appearance);
  // The three leading elements may be null, and the result equals the keyed record that leaves
  // them out: null and absent mean the same there.
  auto positional = json::read_text<ExportSettings>("[null,null,null," + e + "," + kPrintMin + "]");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional.value(), s.value());
  // The targets behave as a list, not a set, so the second kobo must survive in its place. The
  // series index is the largest number 32 unsigned bits can hold; one more is refused further
  // down.
  auto targets = json::read_text<EpubExportSettings>(
      R"({"includeTableOfContents":false,"targets":["kobo","kindle","kobo"],"seriesIndex":4294967295})");
  ASSERT_TRUE(targets) << targets.error();
  EXPECT_EQ(*targets->targets,
            (std::vector<EpubTarget>{EpubTarget::kobo, EpubTarget::kindle, EpubTarget::kobo}));
  EXPECT_EQ(*targets->series_index, 4294967295u);

  // With both parts absent, the epub part is the one named. The empty array reports length 3
  // because the first three elements have defaults and the epub part at index 3 has none.
  expect_messages<ExportSettings>({
      {"{}", "missing field `epub`"},
      {R"({"print":)" + kPrintMin + "}", "missing field `epub`"},
      {"[]", "invalid length 3, expected struct ExportSettings with 5 elements"},
      {"[null,null,null," + e + "]", "invalid length 4, expected struct ExportSettings with 5 elements"},
  });
  // The third element may be left off but the fourth may not: arrays of two and of three elements
  // both report length 3. The integer check goes by how the number is written, so 1.0 is refused
  // although its value is whole. Target words are case-sensitive.
  expect_messages<EpubExportSettings>({
      {R"({"includeTableOfContents":null})", "invalid type: null, expected a boolean"},
      {"[true,null]", "invalid length 3, expected struct EpubExportSettings with 7 elements"},
      {"[true,null,null]", "invalid length 3, expected struct EpubExportSettings with 7 elements"},
      {"[true,null,null,null,null,null]",
       "invalid length 6, expected struct EpubExportSettings with 7 elements"},
      {"[]", "invalid length 0, expected struct EpubExportSettings with 7 elements"},
      {R"({"includeTableOfContents":true,"seriesIndex":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"includeTableOfContents":true,"seriesIndex":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"includeTableOfContents":true,"seriesIndex":1.0})",
       "invalid type: floating point `1.0`, expected u32"},
      {R"({"includeTableOfContents":true,"targets":["Kindle"]})",
       "unknown variant `Kindle`, expected one of `kindle`, `apple`, `kobo`, `generic`"},
      {R"({"includeTableOfContents":true,"arc":true,"arc":false})", "duplicate field `arc`"},
  });
}

// The same records as above, but the text is parsed into a value first and the settings are read
// from that value. No text position is attached on this road, so messages are compared as they
// are.
TEST(ExportSettings, FromParsedValues) {
  const std::string head = kPrintMin.substr(0, kPrintMin.size() - 1);
  struct ValueCase {
    std::string text;
    std::string message;  // "" when it reads
  };
  // The head cases end in two braces, one for the print record and one for the outer record. Null
  // is fine for the optional bleed and artwork layers, but not for the table-of-contents switch or
  // the page objects, which have defaults without being optional. Unknown keys such as "other" are
  // skipped.
  const std::vector<ValueCase> cases = {
      {R"({"epub":{"includeTableOfContents":true},"print":)" + kPrintMin + R"(,"other":[1]})", ""},
      {R"({"print":)" + kPrintMin + "}", "missing field `epub`"},
      {"{}", "missing field `epub`"},
      {R"({"epub":null,"print":)" + kPrintMin + "}",
       "invalid type: null, expected struct EpubExportSettings"},
      {R"({"epub":[true,null,null,null,null,null,null],"print":)" + print_array(22) + "}", ""},
      {R"({"epub":{"includeTableOfContents":true},"print":)" + head + R"(,"includeTableOfContents":null}})",
       "invalid type: null, expected a boolean"},
      {R"({"epub":{"includeTableOfContents":true},"print":)" + head +
           R"(,"bleed":null,"artworkLayers":null}})",
       ""},
      {R"({"epub":{"includeTableOfContents":true},"print":)" + head + R"(,"bleed":{"enabled":true}}})",
       "missing field `sizeMm`"},
      {R"({"epub":{"includeTableOfContents":true},"print":)" + head + R"(,"pageObjects":null}})",
       "invalid type: null, expected a sequence"},
      {R"({"epub":{"includeTableOfContents":true},"print":{"pageSettings":)" + kPage +
           R"(,"includePageNumbers":true,"pageNumberPosition":3,"includeRunningHeaders":false}})",
       "invalid type: integer `3`, expected a string"},
      {R"({"epub":{"includeTableOfContents":true},"print":[)" + kPage + R"(,true,"x"]})",
       "invalid length 3, expected struct PrintExportSettings with 22 elements"},
  };
  for (const ValueCase& c : cases) {
    auto v = json::parse(c.text);
    // Stops the test when a case is not valid JSON, since there would be no value to read in the
    // next step.
    ASSERT_TRUE(v) << c.text;
    auto r = json::read_value<ExportSettings>(v.value());
    // A successful read is turned into the empty string, so one comparison covers good and bad
    // cases, and an unexpected error shows its message.
    EXPECT_EQ(r ? std::string() : r.error(), c.message) << c.text;
  }
}

// The target's word reader matches exactly; both roads of the EPUB settings refuse through it.
TEST(ExportSettings, EpubTargetWordsMatchExactly) {
  EXPECT_EQ(epub_target_from_name("kobo").value(), EpubTarget::kobo);
  EXPECT_EQ(epub_target_from_name("generic").value(), EpubTarget::generic);
  const std::string refused = "unknown variant `Kindle`, expected one of `kindle`, `apple`, `kobo`, `generic`";
  EXPECT_EQ(epub_target_from_name("Kindle").error(), refused);
  // A trailing space makes the word unknown; the reader does not trim.
  EXPECT_FALSE(epub_target_from_name("kindle ").ok());
  // A target may also come as a map whose key is the word and whose value is null. The word inside
  // the map passes through the same check, so the message is identical to that of the bare word.
  EXPECT_EQ(value_error<EpubExportSettings>(R"({"includeTableOfContents":true,"targets":[{"Kindle":null}]})"),
            refused);
  // A number is neither a word nor a map, so it is refused by its type before a word is looked up.
  EXPECT_EQ(value_error<EpubExportSettings>(R"({"includeTableOfContents":true,"targets":[1]})"),
            "invalid type: integer `1`, expected string or map");
}

// A layer's overlay read from a parsed value goes through the overlay's reader: no field is
// required, and any number is a float.
TEST(PrintArtworkLayer, OverlayFromAParsedValue) {
  auto empty = read_print_artwork_overlay_from_value(json::parse("{}").value());
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty.value(), PrintArtworkOverlay{});
  // An integer literal is accepted for the opacity and becomes 1.0, whereas a number in quotes is
  // refused on the next line.
  EXPECT_EQ(*read_print_artwork_overlay_from_value(json::parse(R"({"opacity":1})").value())->opacity, 1.0);
  EXPECT_EQ(read_print_artwork_overlay_from_value(json::parse(R"({"opacity":"0.5"})").value()).error(),
            "invalid type: string \"0.5\", expected f64");
  // An unclosed layer holding the required fields; each case below adds an overlay and closes the
  // layer.
  const std::string head = R"({"id":"l","name":"L","layerType":"t","scope":)" + kScope;
  // An empty message means the layer read. A null colour counts as unset, and the feather takes an
  // integer as its float.
  EXPECT_EQ(value_error<PrintArtworkLayer>(head + R"(,"overlay":{"colour":null,"feather":2}})"), "");
  // In positional form the overlay wants its four elements, even though the keyed form requires
  // none of them.
  EXPECT_EQ(value_error<PrintArtworkLayer>(head + R"(,"overlay":[null,0.5,"top"]})"),
            "invalid length 3, expected struct PrintArtworkOverlay with 4 elements");
  EXPECT_EQ(value_error<PrintArtworkLayer>(head + R"(,"overlay":"fade"})"),
            "invalid type: string \"fade\", expected struct PrintArtworkOverlay");
}

// Covers reading from JSON text: the minimal layer, a fuller one mixing keyed and positional
// parts, the wholly positional form, and the messages.
TEST(PrintArtworkLayer, FieldsScopeOverlayAndRectangles) {
  auto l = json::read_text<PrintArtworkLayer>(kLayerMin);
  ASSERT_TRUE(l) << l.error();
  EXPECT_FALSE(l->overlay);
  EXPECT_FALSE(l->scope.chapter_ids);
  // The fit "sideways" is kept as it stands, so the reader does not check it against a list of
  // words. The scope comes as an array of five while the layer around it is keyed, which shows
  // that the two forms can be mixed at different depths.
  auto full = json::read_text<PrintArtworkLayer>(
      R"({"id":"l","name":"L","layerType":"border","rotation":-1,"positionX":1,"customFrame":[0,0,1,1],)"
      R"("overlay":{"color":"#ffffff"},"scope":["chapter-opening",null,null,null,null],"fit":"sideways"})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(*full->rotation, -1);
  EXPECT_EQ(*full->position_x, 1.0);
  EXPECT_EQ(*full->custom_frame, (PrintArtworkRect{0, 0, 1, 1}));
  // The key was spelled "color", which the overlay does not know. It is skipped without an error
  // and the colour stays unset.
  EXPECT_FALSE(full->overlay->colour);
  EXPECT_EQ(*full->fit, "sideways");

  // Three texts, 17 nulls for indexes 3 to 19, the scope at index 20 and two nulls give 23
  // elements. Adding a field to the layer changes these counts.
  std::string nulls23 = R"(["l","L","background")";
  for (int i = 3; i < 20; ++i) nulls23 += ",null";
  nulls23 += "," + kScope + ",null,null]";
  auto positional = json::read_text<PrintArtworkLayer>(nulls23);
  ASSERT_TRUE(positional) << positional.error();
  // Null in an optional position reads the same as the key being absent, so both forms of this
  // layer compare equal.
  EXPECT_EQ(positional.value(), l.value());
  // Removes the last six characters, a comma, null and the bracket, and closes the array again,
  // which leaves 22 elements. Unlike the print settings, a layer gets no default for its missing
  // last element.
  std::string nulls22 = nulls23.substr(0, nulls23.size() - 6) + "]";

  const std::string head = R"({"id":"l","name":"L","layerType":"t","scope":)" + kScope;
  // Rotation is a signed 64-bit integer: 90.0 is refused for being written as a float, and
  // 9223372036854775808 for lying one above the largest value. The cut-off word "nul" is a syntax
  // error, not a type error. A second colour is a duplicate even when it is null.
  expect_messages<PrintArtworkLayer>({
      {R"({"id":"l","name":"L","layerType":"t"})", "missing field `scope`"},
      {R"({"layerType":"t","scope":)" + kScope + "}", "missing field `id`"},
      {R"({"id":"l","name":"L","layerType":null,"scope":)" + kScope + "}",
       "invalid type: null, expected a string"},
      {nulls22, "invalid length 22, expected struct PrintArtworkLayer with 23 elements"},
      {head + R"(,"rotation":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {head + R"(,"rotation":90.0})", "invalid type: floating point `90.0`, expected i64"},
      {head + R"(,"rotation":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {head + R"(,"customFrame":{"x":0,"y":0,"width":1}})", "missing field `height`"},
      {head + R"(,"fit":"a","fit":"b"})", "duplicate field `fit`"},
      {head + R"(,"overlay":[null,0.5,"top"]})",
       "invalid length 3, expected struct PrintArtworkOverlay with 4 elements"},
      {head + R"(,"overlay":{"colour":"#fff","colour":null}})", "duplicate field `colour`"},
      {head + R"(,"overlay":nul})", "expected ident"},
      {head + R"(,"adjustments":[0,0,0]})",
       "invalid length 3, expected struct PrintArtworkAdjustments with 4 elements"},
      {R"({"id":"l","name":"L","layerType":"t","scope":{"chapterIds":["a"]}})", "missing field `mode`"},
      {R"({"id":"l","name":"L","layerType":"t","scope":["chapter-opening",null,null,null]})",
       "invalid length 4, expected struct PrintArtworkScope with 5 elements"},
      {R"({"id":"l","name":"L","layerType":"t","scope":{"mode":"current-page","chapterIds":["c1"],"chapterIds":["c2"]}})",
       "duplicate field `chapterIds`"},
      {R"({"id":"l","name":"L","layerType":"t","scope":{"mode":"x","sectionIds":[1]}})",
       "invalid type: integer `1`, expected a string"},
  });
}

}  // namespace
}  // namespace sorvel::model

// The export commands' option records, read from parsed values as command arguments.
#include "model/style/export_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "tests/style/style_test_util.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// An unknown key is passed over, and an absent watermark reads as false.
TEST(ExportOptions, ReleasePreset) {
  ReleasePreset p = value_read<ReleasePreset>(R"({"name":"Launch","formats":[],"extra":5})");
  EXPECT_EQ(p.name, "Launch");
  EXPECT_FALSE(p.watermark);
  // By position the array may stop after two elements, since the watermark comes last and has a
  // default; the result equals the keyed form.
  EXPECT_EQ(value_read<ReleasePreset>(R"(["Launch",[]])"), p);
  // Formats keep their order and their repeats, and a format may be written either as a plain
  // string or as an object with that one key and a null value.
  EXPECT_EQ(value_read<ReleasePreset>(R"({"name":"n","formats":["print_pdf","print_pdf",{"arc_epub":null}]})")
                .formats,
            (std::vector<ReleaseFormat>{ReleaseFormat::print_pdf, ReleaseFormat::print_pdf,
                                        ReleaseFormat::arc_epub}));
  struct Case {
    const char* text;
    const char* message;
  };
  // The bounds of the positional form are two and three elements: one lacks the required formats,
  // four is too many. A watermark may be left out but not given as null, because the default
  // stands in only for an absent value.
  for (const Case& c : std::vector<Case>{
           {R"(["n"])", "invalid length 1, expected struct ReleasePreset with 3 elements"},
           {R"(["n",[],true,1])", "invalid length 4, expected fewer elements in array"},
           {R"({"name":"n","formats":[],"watermark":null})", "invalid type: null, expected a boolean"},
           {R"({"name":"n","formats":["pdf"]})",
            "unknown variant `pdf`, expected one of `kindle_epub`, `apple_epub`, `kobo_epub`, "
            "`generic_epub`, "
            "`print_pdf`, `large_print_pdf`, `arc_epub`"},
           {R"({})", "missing field `name`"},
           {R"("preset")", "invalid type: string \"preset\", expected struct ReleasePreset"},
       }) {
    EXPECT_EQ(value_error<ReleasePreset>(c.text), c.message) << c.text;
  }
}

// The `preset` argument: an object through the preset's visitor, an array by position; every item
// of `formats` through the format item reader.
TEST(ExportOptions, ReleasePresetArgumentThroughItsReaders) {
  // The record's own field table is searched for the reader registered for one item of the formats
  // list. The pointer stays null if the key is not there, so it is asserted before it is used.
  const json::RecordInfo& preset = sorvel_json_record_info_ReleasePreset;
  const json::NamedReaders* items = nullptr;
  for (std::uint32_t i = 0; i < preset.count; ++i)
    if (preset.fields[i].key == "formats") items = json::named_readers_of(*preset.fields[i].type->elem);
  ASSERT_NE(items, nullptr);
  // The comparison is between function addresses, so it fails if another reader is registered for
  // the items. The calls further down go to the readers directly and would not notice such a
  // change.
  EXPECT_EQ(items->borrowed, (&json::borrowed_reader<ReleaseFormat, &read_release_format_item>));
  const json::Value object = json::parse(R"({"id":"x","name":"n","formats":["kobo_epub",{"print_pdf":null}]})").value();
  EXPECT_EQ(visit_release_preset_object(object).value(),
            (ReleasePreset{"n", {ReleaseFormat::kobo_epub, ReleaseFormat::print_pdf}, false}));
  // The argument reader takes both shapes and gives the same preset as the visitor for an object.
  // The visitor itself refuses an array, as the sequence error below shows.
  EXPECT_EQ(read_release_preset_argument(object).value(), visit_release_preset_object(object).value());
  const json::Value array = json::parse(R"(["n",["arc_epub"]])").value();
  EXPECT_EQ(read_release_preset_argument(array)->formats, std::vector<ReleaseFormat>{ReleaseFormat::arc_epub});
  EXPECT_EQ(visit_release_preset_object(array).error(), "invalid type: sequence, expected struct ReleasePreset");
  // Both keys name real formats, yet the item is refused: an object stands for a format only when
  // it has exactly one key.
  EXPECT_EQ(read_release_format_item(json::parse(R"({"kindle_epub":null,"arc_epub":null})").value()).error(),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(read_release_format_item(json::parse("3").value()).error(),
            "invalid type: integer `3`, expected string or map");
}

TEST(ExportOptions, DocxSceneOptionsAndBriefSections) {
  // All three options are required in either form, so an array of two fails, and an empty object
  // is reported by its first missing key.
  EXPECT_EQ(value_read<DocxSceneOptions>(R"([true,false,"~~~"])").scene_marker, "~~~");
  EXPECT_EQ(value_error<DocxSceneOptions>("{}"), "missing field `interpretScenePairs`");
  EXPECT_EQ(value_error<DocxSceneOptions>("[true,false]"),
            "invalid length 2, expected struct DocxSceneOptions with 3 elements");

  // The note is the only defaulted field and stands last, so it can be dropped by key or by
  // position and reads as empty text. A null in its place is still an error, and so is a missing
  // decide flag.
  BriefPdfField f = value_read<BriefPdfField>(R"({"label":"Trim","value":"6 x 9","decide":false})");
  EXPECT_EQ(f.note, "");
  EXPECT_EQ(value_read<BriefPdfField>(R"(["Trim","6 x 9",false])"), f);
  EXPECT_EQ(value_error<BriefPdfField>(R"({"label":"a","value":"b","decide":true,"note":null})"),
            "invalid type: null, expected a string");
  EXPECT_EQ(value_error<BriefPdfField>(R"({"label":"a","value":"b"})"), "missing field `decide`");
  // The two forms can be mixed: here a keyed section holds a field given by position.
  EXPECT_EQ(value_read<BriefPdfSection>(R"({"title":"Print","fields":[["a","b",true,"n"]]})").fields[0].note,
            "n");
  EXPECT_EQ(value_error<BriefPdfSection>(R"({"title":"t","fields":null})"),
            "invalid type: null, expected a sequence");
  // An error in a nested element comes out in the element's own words, with nothing added about
  // the list or section around it.
  EXPECT_EQ(value_error<BriefPdfSection>(R"({"title":"t","fields":[1]})"),
            "invalid type: integer `1`, expected struct BriefPdfField");
}

// A brief's sections are read by the section's own reader, objects and arrays alike.
TEST(ExportOptions, BriefSectionsThroughTheirReader) {
  const BriefPdfSection empty{"Print", {}};
  EXPECT_EQ(read_brief_pdf_section_from_value(json::parse(R"({"title":"Print","fields":[]})").value()).value(), empty);
  EXPECT_EQ(read_brief_pdf_section_from_value(json::parse(R"({"title":"t","fields":null})").value()).error(),
            "invalid type: null, expected a sequence");
  // One section is keyed and the other positional, and both must read as the same empty section.
  auto brief = read_brief_pdf_payload_from_value(
      json::parse(R"({"title":"B","book_title":"T","footer":"f",)"
                  R"("sections":[{"title":"Print","fields":[]},["Print",[]]]})")
          .value());
  ASSERT_TRUE(brief) << brief.error();
  EXPECT_EQ(brief->sections, (std::vector<BriefPdfSection>{empty, empty}));
  EXPECT_EQ(read_brief_pdf_payload_from_value(
                json::parse(R"({"title":"B","book_title":"T","footer":"f","sections":[{"title":"x"}]})").value())
                .error(),
            "missing field `fields`");
}

// The brief's keys are snake_case; its two defaulted texts sit in the middle and at the end, so a
// short positional brief fails at `sections` or `footer`, never at `author_name`.
TEST(ExportOptions, BriefPdfPayloadForms) {
  // Sections and fields are given here in both forms, the optional note is left out, and an
  // unknown key holding an object is added to show that it is ignored.
  const char* keyed = R"({"title":"Print brief","book_title":"Harbour","author_name":"Ana Pop",)"
                      R"("sections":[{"title":"Trim","fields":[["Size","6 x 9",false]]},["Paper",[]]],)"
                      R"("footer":"Thanks.","decide_marker":"TBD","extra":{"x":1}})";
  const BriefPdfPayload p = value_read<BriefPdfPayload>(keyed);
  EXPECT_EQ(p.title, "Print brief");
  EXPECT_EQ(p.book_title, "Harbour");
  EXPECT_EQ(p.author_name, "Ana Pop");
  ASSERT_EQ(p.sections.size(), 2u);
  EXPECT_EQ(p.sections[0].fields[0].value, "6 x 9");
  EXPECT_EQ(p.sections[1].title, "Paper");
  EXPECT_EQ(p.footer, "Thanks.");
  EXPECT_EQ(p.decide_marker, "TBD");
  // The same brief wholly by position, with all six values in declared order.
  EXPECT_EQ(value_read<BriefPdfPayload>(
                R"(["Print brief","Harbour","Ana Pop",[{"title":"Trim","fields":[["Size","6 x 9",false]]},)"
                R"(["Paper",[]]],"Thanks.","TBD"])"),
            p);
  // Written back in declared key order, every key present; the text path reads the same.
  const std::string written = json::write_compact(p);
  // Writing settles on one form: the positional section and field come out as objects, the note
  // that was never given appears as empty text, and the unknown key is gone.
  EXPECT_EQ(written,
            R"({"title":"Print brief","book_title":"Harbour","author_name":"Ana Pop","sections":[)"
            R"({"title":"Trim","fields":[{"label":"Size","value":"6 x 9","decide":false,"note":""}]},)"
            R"({"title":"Paper","fields":[]}],"footer":"Thanks.","decide_marker":"TBD"})");
  // This reads straight from text instead of from a parsed value, so the two routes are held to
  // the same result.
  auto from_text = json::read_text<BriefPdfPayload>(written);
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(*from_text, p);

  // By position only the last default can be left off. The author's name is third, so it has to be
  // filled before the sections and footer can be given.
  const BriefPdfPayload five = value_read<BriefPdfPayload>(R"(["T","B","A",[],"F"])");
  EXPECT_EQ(five.author_name, "A");
  EXPECT_EQ(five.footer, "F");
  EXPECT_EQ(five.decide_marker, "");
  // By key both defaulted texts can be absent, wherever they stand in the declared order.
  const BriefPdfPayload bare =
      value_read<BriefPdfPayload>(R"({"title":"T","book_title":"B","sections":[],"footer":"F"})");
  EXPECT_EQ(bare.author_name, "");
  EXPECT_EQ(bare.decide_marker, "");

  struct Case {
    const char* text;
    const char* message;
  };
  // The reported length is the position where reading stopped, not always the size of the array.
  // With two elements the absent author's name takes its default, reading goes on to the sections
  // at index 3 and the message says 3, the same as for three elements. With one element it stops
  // at the book title and says 1. Missing keys are named in declared order too, whatever order the
  // text gives them in.
  for (const Case& c : std::vector<Case>{
           {R"(["T","B","A",[]])", "invalid length 4, expected struct BriefPdfPayload with 6 elements"},
           {R"(["T","B","A"])", "invalid length 3, expected struct BriefPdfPayload with 6 elements"},
           {R"(["T","B"])", "invalid length 3, expected struct BriefPdfPayload with 6 elements"},
           {R"(["T"])", "invalid length 1, expected struct BriefPdfPayload with 6 elements"},
           {R"(["T","B","A",[],"F","D",7])", "invalid length 7, expected fewer elements in array"},
           {R"(["T","B",null,[],"F"])", "invalid type: null, expected a string"},
           {R"(["T","B","A",null,"F"])", "invalid type: null, expected a sequence"},
           // A bad early element is reported even when the array is also too short.
           {R"(["T",1])", "invalid type: integer `1`, expected a string"},
           {R"({"title":"T","book_title":"B","sections":[]})", "missing field `footer`"},
           {R"({"footer":"F","author_name":"A"})", "missing field `title`"},
           {R"({"title":"T","footer":"F"})", "missing field `book_title`"},
           {R"({"title":"T","book_title":"B","footer":"F"})", "missing field `sections`"},
           {R"({"title":"T","book_title":"B","sections":[],"footer":"F","decide_marker":null})",
            "invalid type: null, expected a string"},
           // camelCase spellings are not the brief's keys.
           {R"({"title":"T","bookTitle":"B","sections":[],"footer":"F"})", "missing field `book_title`"},
           {R"({"title":"T","book_title":"B","sections":[5],"footer":"F"})",
            "invalid type: integer `5`, expected struct BriefPdfSection"},
           {R"({"title":"T","book_title":"B","sections":[["S"]],"footer":"F"})",
            "invalid length 1, expected struct BriefPdfSection with 2 elements"},
           {R"({"title":"T","book_title":"B","sections":[{"title":"S","fields":[["l","v"]]}],"footer":"F"})",
            "invalid length 2, expected struct BriefPdfField with 4 elements"},
           {R"("brief")", "invalid type: string \"brief\", expected struct BriefPdfPayload"},
           {"null", "invalid type: null, expected struct BriefPdfPayload"},
       }) {
    // The case's text is printed on failure, since many rows expect nearly the same message.
    EXPECT_EQ(value_error<BriefPdfPayload>(c.text), c.message) << c.text;
  }
  // From text, a key given twice is refused.
  EXPECT_EQ(testing::without_position(testing::read_error<BriefPdfPayload>(
                R"({"title":"T","title":"U","book_title":"B","sections":[],"footer":"F"})")),
            "duplicate field `title`");
}

// The brief from a parsed object by its reader of one: the absent defaulted texts are empty, the
// first missing required key in the order title, book_title, sections, footer is named, and a key
// the text repeated is met twice, at any depth.
TEST(ExportOptions, BriefPdfPayloadFromAnObject) {
  // One column can hold both outcomes because a brief is compared as compact JSON, which starts
  // with a brace, while the errors are plain sentences.
  struct Case {
    const char* text;
    const char* result;  // the brief written compact, or the error
  };
  // This reader wants an object at the top, so the positional brief that reads elsewhere is
  // refused here, though sections inside may still be arrays. Parsing keeps both members of a
  // repeated key, which lets the reader report the duplicate, even inside a section where both
  // values are the same.
  for (
      const Case& c : std::vector<Case>{
          {R"({"title":"T","book_title":"B","sections":[],"footer":"F","x":[1]})",
           R"({"title":"T","book_title":"B","author_name":"","sections":[],"footer":"F","decide_marker":""})"},
          {R"({"title":"T","book_title":"B","sections":[["S",[]]],"footer":"F","author_name":"A","decide_marker":"D"})",
           R"({"title":"T","book_title":"B","author_name":"A","sections":[{"title":"S","fields":[]}],"footer":"F","decide_marker":"D"})"},
          {R"({"title":"T","book_title":"B","sections":[]})", "missing field `footer`"},
          {R"({"footer":"F"})", "missing field `title`"},
          {R"({"title":"T","footer":"F"})", "missing field `book_title`"},
          {R"({"title":"T","book_title":"B","footer":"F"})", "missing field `sections`"},
          {R"({"title":"T","book_title":"B","sections":[true],"footer":"F"})",
           "invalid type: boolean `true`, expected struct BriefPdfSection"},
          {R"({"title":"T","book_title":"B","sections":[],"footer":"F","author_name":null})",
           "invalid type: null, expected a string"},
          {R"({"title":"T","title":"U","book_title":"B","sections":[],"footer":"F"})",
           "duplicate field `title`"},
          {R"({"title":"T","book_title":"B","sections":[{"title":"S","title":"S","fields":[]}],"footer":"F"})",
           "duplicate field `title`"},
          {R"(["T","B","A",[],"F"])", "invalid type: sequence, expected struct BriefPdfPayload"},
          {"null", "invalid type: null, expected struct BriefPdfPayload"},
      }) {
    // Each text has to be valid JSON, duplicates included, so that an error in the table comes
    // from the reader and not from the parser.
    auto read = read_brief_pdf_payload_from_value(json::parse(c.text).value());
    EXPECT_EQ(read ? json::write_compact(*read) : read.error(), c.result) << c.text;
  }
}

}  // namespace
}  // namespace sorvel::model

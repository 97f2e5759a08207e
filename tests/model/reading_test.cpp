// Reading-room anchors and their source, the desk's panels, and the PDF facts of a source.
#include "model/reading/reading.hpp"

#include <gtest/gtest.h>

#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/feature/writing/writing_workflow.hpp"
#include "tests/model/field_readers.hpp"

namespace sorvel::model {
namespace {

// Read from a parsed value, as command arguments are; the written compact form or the error.
template <class T>
std::string from_value(std::string_view text) {
  // Messages from this path carry no line or column, since the record is read from an already
  // parsed value and not from text. Text that does not parse gets its own prefix, so a typo in a
  // case cannot pass for a record's refusal.
  auto value = json::parse(text);
  if (!value) return "parse: " + value.error();
  auto r = json::read_value<T>(*value);
  return r ? json::write_compact(*r) : "error: " + r.error();
}

TEST(ReadingRecords, ReadFromCommandArguments) {
  // Kept without braces so that a case can close it early or append more keys. 4294967296 is 2^32,
  // one past the largest u32: `chapterIndex` is a usize and takes it, while the same number in
  // `droppedHere` is refused below.
  const std::string anchor =
      R"("fingerprint":"f","chapterIndex":4294967296,"chapterTitle":"T","paragraphIndex":2,)"
      R"("droppedHere":1,"rereads":0)";
  // The records differ in what they tolerate. A source refuses an unknown key, while an anchor
  // drops one, as `id` shows. A source writes an absent branch as null, while panels leave out an
  // absent `activePanel`, and their positional form may stop after four elements. A wrong value is
  // reported ahead of missing fields: `{"rereads":1.0}` lacks the other six keys, yet the message
  // is about the float.
  const std::pair<std::string, std::string> cases[] = {
      {from_value<ReadingSource>("{}"), "error: missing field `bookId`"},
      // No branch is written as null, as the reading edition carries it.
      {from_value<ReadingSource>(R"({"bookId":"b"})"), R"({"bookId":"b","branchId":null})"},
      {from_value<ReadingSource>(R"({"bookId":"b","branchId":null})"), R"({"bookId":"b","branchId":null})"},
      {from_value<ReadingSource>(R"({"bookId":"b","branchId":""})"), R"({"bookId":"b","branchId":""})"},
      {from_value<ReadingSource>(R"({"bookId":"b","bookTitle":"x"})"),
       "error: unknown field `bookTitle`, expected `bookId` or `branchId`"},
      // The positional form needs both elements; null stands for no branch.
      {from_value<ReadingSource>(R"(["b",null])"), R"({"bookId":"b","branchId":null})"},
      {from_value<ReadingSource>(R"(["b"])"),
       "error: invalid length 1, expected struct ReadingSource with 2 elements"},
      {from_value<ReadingSource>(R"([null,"x"])"), "error: invalid type: null, expected a string"},
      {from_value<ReadingSource>(R"(["b","x",1])"),
       "error: invalid length 3, expected fewer elements in array"},
      {from_value<ReadingSource>("null"), "error: invalid type: null, expected struct ReadingSource"},
      {from_value<Anchor>("{" + anchor + R"(,"notes":3,"id":"x"})"), "{" + anchor + R"(,"notes":3})"},
      {from_value<Anchor>("{" + anchor + "}"), "error: missing field `notes`"},
      {from_value<Anchor>(R"({"droppedHere":4294967296})"),
       "error: invalid value: integer `4294967296`, expected u32"},
      {from_value<Anchor>(R"({"rereads":1.0})"), "error: invalid type: floating point `1.0`, expected u32"},
      {from_value<Anchor>(R"({"chapterIndex":-1})"), "error: invalid value: integer `-1`, expected usize"},
      {from_value<Anchor>(R"({"chapterIndex":1.5})"),
       "error: invalid type: floating point `1.5`, expected usize"},
      {from_value<Anchor>(R"("a")"), R"(error: invalid type: string "a", expected struct Anchor)"},
      {from_value<Panels>(
           R"({"leftOpen":true,"rightOpen":false,"leftWidth":0,"rightWidth":300,"activePanel":null})"),
       R"({"leftOpen":true,"rightOpen":false,"leftWidth":0,"rightWidth":300})"},
      {from_value<Panels>(
           R"({"leftOpen":true,"rightOpen":false,"leftWidth":0,"rightWidth":3,"activePanel":"notes"})"),
       R"({"leftOpen":true,"rightOpen":false,"leftWidth":0,"rightWidth":3,"activePanel":"notes"})"},
      {from_value<Panels>(R"({"activePanel":3})"), "error: invalid type: integer `3`, expected a string"},
      {from_value<Panels>(R"({"leftWidth":-1})"), "error: invalid value: integer `-1`, expected u32"},
      {from_value<Panels>(R"({"leftOpen":true,"rightOpen":true})"), "error: missing field `leftWidth`"},
      {from_value<Panels>(R"([true,false,10,20])"),
       R"({"leftOpen":true,"rightOpen":false,"leftWidth":10,"rightWidth":20})"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(ReadingRecords, PdfFactsWrittenCompactlyInTheirOrder) {
  // One object gathers facts across the three checks, so `doi` from the second is still there in
  // the third. The fields are set as doi, title, creation date, subject but come out as title,
  // subject, creationDate, doi: the record fixes the order. An empty title is still written,
  // whereas an unset one leaves no key.
  PdfSourceMetadata facts;
  EXPECT_EQ(write_pdf_source_metadata_json(facts).value(), "{}");
  facts.doi = "10.1000/1";
  EXPECT_EQ(write_pdf_source_metadata_json(facts).value(), R"({"doi":"10.1000/1"})");
  facts.title = "";
  facts.creation_date = "D:2020";
  facts.subject = "A \"quoted\" line\n";
  EXPECT_EQ(write_pdf_source_metadata_json(facts).value(),
            R"({"title":"","subject":"A \"quoted\" line\n","creationDate":"D:2020","doi":"10.1000/1"})");
}

TEST(ReadingRecords, CatalogueTracksAdmitOnlyTheirKeys) {
  auto read = [](std::string_view text) {
    // Reading from text, unlike from a parsed value, adds the place to each message expected
    // below.
    auto r = json::read_text<CatalogueTrack>(text);
    return r ? json::write_compact(*r) : "error: " + r.error();
  };
  EXPECT_EQ(read(R"({"id":"t","filename":"rain.ogg","title":"Rain","genres":[]})"),
            R"({"id":"t","filename":"rain.ogg","title":"Rain","genres":[]})");
  // An unknown key is refused as soon as it has been read: column 59 is the closing quote of
  // `duration`, so its value plays no part.
  EXPECT_EQ(read(R"({"id":"t","filename":"f","title":"T","genres":[],"duration":3})"),
            "error: unknown field `duration`, expected one of `id`, `filename`, `title`, `genres` at line 1 "
            "column 59");
  EXPECT_EQ(read(R"({"id":"t","filename":"f","title":"T"})"),
            "error: missing field `genres` at line 1 column 37");
  EXPECT_EQ(read(R"({"id":"t","filename":"f","title":null,"genres":[]})"),
            "error: invalid type: null, expected a string at line 1 column 37");
  EXPECT_EQ(read(R"({"id":"t","filename":"f","title":"T","genres":[1]})"),
            "error: invalid type: integer `1`, expected a string at line 1 column 48");
  // The message calls the type Track, not CatalogueTrack; the column is that of the closing
  // bracket, where the fourth element was found to be missing.
  EXPECT_EQ(read(R"(["t","f","T"])"),
            "error: invalid length 3, expected struct Track with 4 elements at line 1 column 13");
}

// Takes the result of a reader that was called directly, so the cases below can name the exact
// function under test, where `from_value` picks the reader by type.
template <class T>
std::string answer(const Result<T>& read) {
  return read ? json::write_compact(*read) : "error: " + read.error();
}

// The reading room's arguments and the desk's panels go through the records' object visitors:
// objects only, by key; the argument readers and the desk take arrays by position as well.
TEST(ReadingRecords, ObjectVisitorsReadTheArgumentsAndTheDesksPanels) {
  // Fetches the readers registered for one field of the desk. The null check has to be fatal
  // because the next lines dereference the pointer.
  const json::NamedReaders* panels = field_readers(sorvel_json_record_info_Desk, "panels");
  ASSERT_NE(panels, nullptr);
  // Comparing function addresses proves that the desk goes through this very visitor, which equal
  // output alone could not show. The extra parentheses keep the commas of the template arguments
  // from splitting the macro's arguments.
  EXPECT_EQ(panels->borrowed, (&json::borrowed_reader<Panels, &json::object_or_positional<Panels, &visit_panels_object>>));
  // The panels carry an unknown key `x`, which is dropped, and no `activePanel`, which reads as
  // none. The desk's other fields are left out and do not stop the read.
  const json::Value desk = json::parse(R"({"panels":{"leftOpen":false,"rightOpen":true,"leftWidth":1,"rightWidth":2,"x":0}})").value();
  auto read = json::read_value<Desk>(desk);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->panels, (Panels{false, true, 1, 2, std::nullopt}));
  // The bare visitor takes objects alone. An array of this same shape is accepted when
  // `object_or_positional` wraps it, as the `[true,false,10,20]` case of the first test shows.
  EXPECT_EQ(answer(visit_panels_object(json::parse("[true,true,1,2]").value())),
            "error: invalid type: sequence, expected struct Panels");

  // Written compactly and in the record's own key order, so the same string serves as input and as
  // expected output.
  const std::string anchor =
      R"({"fingerprint":"f","chapterIndex":1,"chapterTitle":"T","paragraphIndex":2,"droppedHere":1,"rereads":0,"notes":3})";
  // The positional anchor `["g",0,"U",0,0,0,0]` fills the seven fields in the order they are
  // written, so its third element becomes `chapterTitle`. Paired cases show the split:
  // `["b",null]` is a source to the argument reader but a refused sequence to the object visitor.
  // `answer` returns an owned string, so nothing in the table refers to the temporary parsed
  // values.
  const std::pair<std::string, std::string> cases[] = {
      {answer(read_anchors_argument(json::parse("[]").value())), "[]"},
      {answer(read_anchors_argument(json::parse("[" + anchor + R"(,["g",0,"U",0,0,0,0]])").value())),
       "[" + anchor + R"(,{"fingerprint":"g","chapterIndex":0,"chapterTitle":"U","paragraphIndex":0,)"
       R"("droppedHere":0,"rereads":0,"notes":0}])"},
      // One bad anchor refuses the list.
      {answer(read_anchors_argument(json::parse("[" + anchor + R"(,{"notes":1.5}])").value())),
       "error: invalid type: floating point `1.5`, expected u32"},
      {answer(read_anchors_argument(json::parse(anchor).value())), "error: invalid type: map, expected a sequence"},
      {answer(visit_anchor_object(json::parse(R"(["f"])").value())), "error: invalid type: sequence, expected struct Anchor"},
      {answer(read_reading_source_argument(json::parse(R"({"bookId":"b","branchId":"x"})").value())),
       R"({"bookId":"b","branchId":"x"})"},
      {answer(read_reading_source_argument(json::parse(R"(["b",null])").value())), R"({"bookId":"b","branchId":null})"},
      {answer(visit_reading_source_object(json::parse(R"({"bookId":"b","bookTitle":"t"})").value())),
       "error: unknown field `bookTitle`, expected `bookId` or `branchId`"},
      {answer(visit_reading_source_object(json::parse(R"(["b",null])").value())),
       "error: invalid type: sequence, expected struct ReadingSource"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// The catalogue is read from its text, each track by the track reader where the text stands: its
// messages keep their places in the whole catalogue.
TEST(ReadingRecords, TheCatalogueReadsItsTracksThroughTheTrackReader) {
  const json::NamedReaders* tracks = field_readers(sorvel_json_record_info_TrackCatalogue, "tracks");
  ASSERT_NE(tracks, nullptr);
  // Here the `text` member is compared, where the desk's test looks at `borrowed`: the catalogue
  // is read straight from its text, without a parsed value in between.
  EXPECT_EQ(tracks->text, (&json::text_reader<CatalogueTrack, &read_catalogue_track>));
  const std::string track = R"({"id":"t","filename":"t.mp3","title":"T","genres":["lofi"]})";
  EXPECT_EQ(answer(read_track_catalogue(R"({"version":1,"tracks":[)" + track + "]}")),
            R"({"version":1,"tracks":[)" + track + "]}");
  // Column 38 counts from the start of the catalogue. The track opens at column 24, so the same
  // key read from a track on its own would be reported at column 15.
  EXPECT_EQ(answer(read_track_catalogue(R"({"version":1,"tracks":[{"id":"t","bpm":3}]})")),
            "error: unknown field `bpm`, expected one of `id`, `filename`, `title`, `genres` at line 1 column 38");
  // The catalogue refuses unknown keys of its own as well, even after both of its fields have been
  // read.
  EXPECT_EQ(answer(read_track_catalogue(R"({"version":1,"tracks":[],"x":0})")),
            "error: unknown field `x`, expected `version` or `tracks` at line 1 column 28");
  // The catalogue may come by position while its tracks stay objects; it is still written back
  // with keys.
  EXPECT_EQ(answer(read_track_catalogue("[1,[" + track + "]]")), R"({"version":1,"tracks":[)" + track + "]}");
}

}  // namespace
}  // namespace sorvel::model

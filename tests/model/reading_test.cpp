// Reading-room anchors and their source, the desk's panels, and the PDF facts of a source.
#include "model/reading/reading.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"

namespace sorvel::model {
namespace {

// Read from a parsed value, as command arguments are; the written compact form or the error.
template <class T>
std::string from_value(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "parse: " + value.error();
  auto r = json::read_value<T>(*value);
  return r ? json::write_compact(*r) : "error: " + r.error();
}

TEST(ReadingRecords, ReadFromCommandArguments) {
  const std::string anchor =
      R"("fingerprint":"f","chapterIndex":4294967296,"chapterTitle":"T","paragraphIndex":2,)"
      R"("droppedHere":1,"rereads":0)";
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
    auto r = json::read_text<CatalogueTrack>(text);
    return r ? json::write_compact(*r) : "error: " + r.error();
  };
  EXPECT_EQ(read(R"({"id":"t","filename":"rain.ogg","title":"Rain","genres":[]})"),
            R"({"id":"t","filename":"rain.ogg","title":"Rain","genres":[]})");
  EXPECT_EQ(read(R"({"id":"t","filename":"f","title":"T","genres":[],"duration":3})"),
            "error: unknown field `duration`, expected one of `id`, `filename`, `title`, `genres` at line 1 "
            "column 59");
  EXPECT_EQ(read(R"({"id":"t","filename":"f","title":"T"})"),
            "error: missing field `genres` at line 1 column 37");
  EXPECT_EQ(read(R"({"id":"t","filename":"f","title":null,"genres":[]})"),
            "error: invalid type: null, expected a string at line 1 column 37");
  EXPECT_EQ(read(R"({"id":"t","filename":"f","title":"T","genres":[1]})"),
            "error: invalid type: integer `1`, expected a string at line 1 column 48");
  EXPECT_EQ(read(R"(["t","f","T"])"),
            "error: invalid length 3, expected struct Track with 4 elements at line 1 column 13");
}

}  // namespace
}  // namespace sorvel::model

// Fields that may be null, read from JSON text by their own readers: null after any blanks is
// none, a broken literal is refused where reading stopped, and anything else is the value's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/narration/narration_record.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

TEST(OptionalFieldReaders, MeasurementOfATake) {
  const std::string head =
      R"({"id":"t","scriptIndex":0,"scriptTitle":"One","sourcePath":"a.wav","importedAt":"x","state":"imported",)"
      R"("measurement":)";
  struct Case {
    std::string rest;
    const char* error;  // "" when the take reads without a measurement
  };
  const std::vector<Case> cases{
      {"null}", ""},
      {" \t\r\n null}", ""},
      {"nul}", "expected ident"},
      {"nu", "EOF while parsing a value"},
      {"Null}", "expected value"},  // not null: the measurement's reader refuses it
  };
  // Where reading stopped: the brace after n, u, l; the end of the text; the capital N.
  const std::vector<std::size_t> columns{0, 0, head.size() + 4, head.size() + 2, head.size() + 1};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    auto take = j::read_text<NarrationTake>(head + c.rest);
    if (*c.error == '\0') {
      ASSERT_TRUE(take) << c.rest << ": " << take.error();
      EXPECT_FALSE(take.value().measurement);
    } else {
      ASSERT_FALSE(take) << c.rest;
      EXPECT_EQ(take.error(), std::string(c.error) + " at line 1 column " + std::to_string(columns[i]))
          << c.rest;
    }
  }
  auto measured = j::read_text<NarrationTake>(
      head + R"({"durationSecs":1,"sampleRateHz":44100,"channels":1,"peakDb":-3,"rmsDb":-20,)"
             R"("noiseFloorDb":-60,"clippedSamples":0,"headSilenceSecs":0.5,"tailSilenceSecs":0.5}})");
  ASSERT_TRUE(measured) << measured.error();
  ASSERT_TRUE(measured.value().measurement);
  EXPECT_EQ(measured.value().measurement->sample_rate_hz, 44100u);
}

TEST(OptionalFieldReaders, SprayedEdgesOfTheMetadata) {
  const std::string head = R"({"title":"T","authorName":"A","language":"en")";
  auto missing = j::read_text<BookMetadata>(head + "}");
  ASSERT_TRUE(missing) << missing.error();
  for (const char* given : {R"(,"sprayedEdges":null})", ",\"sprayedEdges\":\n\t null }"}) {
    auto metadata = j::read_text<BookMetadata>(head + given);
    ASSERT_TRUE(metadata) << given << ": " << metadata.error();
    EXPECT_EQ(metadata.value(), missing.value()) << given;
  }
}

}  // namespace
}  // namespace sorvel::model

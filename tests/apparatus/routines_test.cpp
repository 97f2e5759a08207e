// The shared small routines: microphone configuration order, unique trimmed texts, page-score
// findings as JSON.
#include "src/domain/routines/routines.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "json/text.hpp"

namespace sorvel::domain::routines {
namespace {

TEST(MicrophoneOrder, FormatThenRateThenChannelsStably) {
  using F = SampleFormat;
  // The fourth value, read back below as buffer_min, numbers the configurations from 1 to 10 in
  // listed order, so the sorted result can be written as a list of those numbers.
  std::vector<StreamConfig> configs = {
      {F::U8, 44100, 1, 1, 0},  {F::I16, 44100, 2, 2, 0},  {F::F32, 96000, 2, 3, 0}, {F::U16, 192000, 2, 4, 0},
      {F::F32, 48000, 2, 5, 0}, {F::F32, 44100, 2, 6, 0},  {F::F32, 44100, 1, 7, 0}, {F::F32, 40000, 1, 8, 0},
      {F::F32, 48200, 1, 9, 0}, {F::I32, 40000, 1, 10, 0},
  };
  // A stable sort is needed because 40000 and 48200 both lie 4100 Hz from 44100 and compare equal.
  // Entries 8, 9 and 10 must keep their listed order.
  std::stable_sort(configs.begin(), configs.end(), microphone_config_order);
  std::vector<std::uint32_t> order;
  for (const auto& c : configs) order.push_back(c.buffer_min);
  // 32-bit first: 44100 mono, stereo; 48000 (3900 Hz away); 40000, 48200 and the i32 40000 (4100 Hz
  // away, in listed order); 96000. Then 16-bit (44100 before 192000), then 8-bit.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{7, 6, 5, 8, 9, 10, 3, 2, 4, 1}));
}

TEST(UniqueTrimmedTexts, FirstSpellingKept) {
  // Case is folded beyond ASCII, so the second spelling of Über is a duplicate, and trimming
  // covers the no-break space and the em space. White space inside a text still counts: "a  b" and
  // "a b" both stay.
  EXPECT_EQ(unique_trimmed_texts({"  Harbour ", "harbour", "HARBOUR", "", "   ", "a  b", "a b", "\u00dcber", "\u00fcber",
                                  "\u00a0Tide\u2003"}),
            (std::vector<std::string>{"Harbour", "a  b", "a b", "\u00dcber", "Tide"}));
}

TEST(PageScoreFinding, EveryKeyAlwaysWrittenAndReadBackAsTheRecord) {
  const PageScoreFinding bare{"widow", 3, "iv", 2, std::nullopt, ""};
  const PageScoreFinding measured{"a\"b", 0, "", 0, -12, "pt"};
  std::string out = "[";
  // The writer appends to out, so the opening bracket survives and the array can be built piece by
  // piece.
  write_page_score_finding(bare, out);
  EXPECT_EQ(out, "[{\"class\":\"widow\",\"page\":3,\"folio\":\"iv\",\"count\":2,\"measure\":null,\"unit\":\"\"}");
  out += ",";
  write_page_score_finding(measured, out);
  // Steps over the first record and its comma to look at the second alone.
  EXPECT_EQ(out.substr(out.find("},") + 2),
            "{\"class\":\"a\\\"b\",\"page\":0,\"folio\":\"\",\"count\":0,\"measure\":-12,\"unit\":\"pt\"}");
  auto parsed = json::parse(out + "]");
  ASSERT_TRUE(parsed);
  auto read = json::read_value<std::vector<PageScoreFinding>>(*parsed);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, (std::vector<PageScoreFinding>{bare, measured}));
}

}  // namespace
}  // namespace sorvel::domain::routines

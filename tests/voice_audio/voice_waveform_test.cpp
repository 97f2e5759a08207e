// The 256-bucket waveform of a voice memo's window peaks.
#include "src/domain/voice/voice_waveform.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvel::domain {
namespace {

TEST(VoiceWaveform, BucketsCoverWholeWindows) {
  EXPECT_EQ(voice_waveform_peaks(std::vector<double>{0.25}), std::vector<std::uint16_t>(256, 16384));
  std::vector<double> windows(256);
  for (std::size_t i = 0; i < 256; ++i) windows[i] = i / 255.0;
  const auto one_each = voice_waveform_peaks(windows);
  ASSERT_EQ(one_each.size(), 256u);
  EXPECT_EQ(one_each[0], 0);
  EXPECT_EQ(one_each[255], 65535);
  EXPECT_EQ(one_each[51], 13107);
  std::vector<double> pairs(512, 0.0);
  pairs[7] = 0.5;  // the second of pair 3
  const auto halved = voice_waveform_peaks(pairs);
  EXPECT_EQ(halved[3], 32768);
  EXPECT_EQ(halved[2], 0);
  EXPECT_EQ(halved[4], 0);
  // 300 windows: bucket 0 spans windows 0 and 1, bucket 255 windows 298 and 299.
  std::vector<double> three_hundred(300, 0.0);
  three_hundred[1] = 1.0;
  three_hundred[298] = 0.5;
  const auto spans = voice_waveform_peaks(three_hundred);
  EXPECT_EQ(spans[0], 65535);
  EXPECT_EQ(spans[255], 32768);
  EXPECT_EQ(spans[1], 65535);  // floor(300/256) = 1: the border window is shared
  EXPECT_EQ(spans[2], 0);
  const auto odd = voice_waveform_peaks(std::vector<double>{std::nan(""), 0.0, 1.0});
  EXPECT_EQ(odd[0], 0);
  EXPECT_EQ(odd[255], 65535);
}

}  // namespace
}  // namespace sorvel::domain

// A fixed-ratio windowed-sinc resampler for one channel, fed whole chunks of input: a sinc of
// `sinc_length` taps under the squared Blackman-Harris window, cut off at `cutoff` of the lower
// Nyquist frequency, tabulated `oversampling` times per input sample and interpolated by a cubic
// between table points. Its output lags its input by exactly ⌊sinc_length × ratio / 2⌋ output samples
// (output n stands at input time (n − delay) / ratio).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "json/result.hpp"

namespace sorvel::audio {

struct SincResamplerShape {
  double ratio = 1.0;  // output rate / input rate
  std::size_t chunk = 1024;
  std::size_t sinc_length = 256;
  double cutoff = 0.95;
  std::size_t oversampling = 128;
};

class SincResampler {
 public:
  // Fails for a ratio outside 1/256 to 256, an odd or zero sinc length, or a zero chunk or
  // oversampling factor.
  static Result<SincResampler> make(const SincResamplerShape& shape);

  // The output delay in output samples.
  std::size_t delay() const { return delay_; }
  std::size_t chunk_size() const { return shape_.chunk; }

  // Takes exactly one chunk and appends every output sample it completes.
  Result<void> process(std::span<const float> chunk, std::vector<float>& out);

 private:
  explicit SincResampler(const SincResamplerShape& shape);
  float kernel(double offset) const;

  SincResamplerShape shape_;
  std::size_t delay_ = 0;
  double scale_ = 1.0;          // the cutoff as a fraction of the input Nyquist frequency
  std::vector<float> table_;    // kernel at offsets 0, 1/oversampling, ... half the sinc length
  std::vector<float> history_;  // input not yet wholly used, preceded by its first taps
  std::int64_t first_ = 0;      // history_[0]'s index in the whole input stream
  std::size_t produced_ = 0;    // output samples made so far
};

}  // namespace sorvel::audio

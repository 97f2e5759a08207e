#include "src/audio/sinc_resampler.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvel::audio {

namespace {

// The Blackman-Harris window over -1 to 1, squared: a narrower main lobe's cost is paid for by
// side lobes that fall away faster.
double window(double x) {
  const double p = std::numbers::pi * x;
  const double w = 0.35875 + 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) + 0.01168 * std::cos(3 * p);
  return w * w;
}

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

}  // namespace

Result<SincResampler> SincResampler::make(const SincResamplerShape& shape) {
  if (!(shape.ratio >= 1.0 / 256 && shape.ratio <= 256.0))
    return make_error("The resampling ratio is out of range.");
  if (shape.sinc_length == 0 || shape.sinc_length % 2 != 0 || shape.chunk == 0 || shape.oversampling == 0)
    return make_error("The resampler's shape is not usable.");
  if (!(shape.cutoff > 0.0 && shape.cutoff <= 1.0))
    return make_error("The resampler's cutoff is out of range.");
  return SincResampler(shape);
}

SincResampler::SincResampler(const SincResamplerShape& shape)
    : shape_(shape),
      delay_(static_cast<std::size_t>(std::floor(static_cast<double>(shape.sinc_length) * shape.ratio / 2))),
      scale_(shape.cutoff * std::min(1.0, shape.ratio)) {
  const std::size_t half = shape.sinc_length / 2;
  table_.resize(half * shape.oversampling + 3);
  for (std::size_t i = 0; i < table_.size(); ++i) {
    const double d = static_cast<double>(i) / static_cast<double>(shape.oversampling);
    table_[i] = d >= static_cast<double>(half)
                    ? 0.0f
                    : static_cast<float>(scale_ * sinc(scale_ * d) * window(d / static_cast<double>(half)));
  }
}

float SincResampler::kernel(double offset) const {
  const double at = std::fabs(offset) * static_cast<double>(shape_.oversampling);
  const auto i = static_cast<std::size_t>(at);
  if (i + 2 >= table_.size()) return 0.0f;
  const double f = at - static_cast<double>(i);
  // The cubic through the four table entries around the offset (the kernel is even, so the entry
  // before offset 0 is the one after it).
  const double y0 = table_[i == 0 ? 1 : i - 1], y1 = table_[i], y2 = table_[i + 1], y3 = table_[i + 2];
  const double c1 = y2 - y0 / 3 - y1 / 2 - y3 / 6;
  const double c2 = (y0 + y2) / 2 - y1;
  const double c3 = (y1 - y2) / 2 + (y3 - y0) / 6;
  return static_cast<float>(y1 + f * (c1 + f * (c2 + f * c3)));
}

Result<void> SincResampler::process(std::span<const float> chunk, std::vector<float>& out) {
  if (chunk.size() != shape_.chunk) return make_error("The resampler takes whole chunks only.");
  history_.insert(history_.end(), chunk.begin(), chunk.end());
  const double half = static_cast<double>(shape_.sinc_length / 2);
  const std::int64_t base = first_;
  const std::int64_t available = base + static_cast<std::int64_t>(history_.size());
  for (;;) {
    // Output n stands at input time (n - delay) / ratio, so that the delay is exactly whole
    // output samples; it needs the input up to half the sinc beyond that.
    const double t = (static_cast<double>(produced_) - static_cast<double>(delay_)) / shape_.ratio;
    const auto last = static_cast<std::int64_t>(std::floor(t + half));
    if (last >= available) break;
    const auto from = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(t - half)), 0);
    double sum = 0.0;
    for (std::int64_t k = std::max(from, base); k <= last; ++k)
      sum += static_cast<double>(history_[static_cast<std::size_t>(k - base)]) *
             kernel(t - static_cast<double>(k));
    out.push_back(static_cast<float>(sum));
    ++produced_;
  }
  // Keep only the input the next output still reaches.
  const double next = (static_cast<double>(produced_) - static_cast<double>(delay_)) / shape_.ratio - half;
  const std::int64_t keep_from =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(next)) - 1, base, available);
  history_.erase(history_.begin(), history_.begin() + (keep_from - base));
  first_ = keep_from;
  return {};
}

}  // namespace sorvel::audio

/*
 * Resamples RGBA pictures in two passes, across and then down, with the weights for each output
 * position worked out once per axis. The public functions differ in the filter they pass to
 * resize_with, and fill_frame adds a centred crop to the Lanczos one. Large pictures are split
 * into bands of rows that may run at the same time, which works because a band writes to its own
 * rows alone and reads data that is finished before the pass starts.
 */
#include "src/domain/layout/pictures/raster/lanczos.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "pdfwriter/parallel_jobs.hpp"

namespace sorvel::domain {
namespace {

constexpr double lobes = 3.0;

// The filters: three-lobe Lanczos, and the triangle (linear) with a support of one pixel.
struct Filter {
  // The weight is asked at a distance in filter units, after the stretch has been divided out. It
  // must be zero from the support outwards, because taps_for looks no further than that.
  double (*weight)(double);
  double support;
};

// The product sinc(x) · sinc(x / 3) in one fraction; near zero it would be 0 / 0, hence the early
// 1. It goes negative between the lobes: at 1.5 it is 3 · (−1) · 1 / 22.2, about −0.135.
double lanczos(double x) {
  x = std::abs(x);
  if (x < 1e-9) return 1.0;
  if (x >= lobes) return 0.0;
  const double px = std::numbers::pi * x;
  return lobes * std::sin(px) * std::sin(px / lobes) / (px * px);
}

double triangle(double x) {
  x = std::abs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

constexpr Filter kLanczos3{lanczos, lobes};
constexpr Filter kTriangle{triangle, 1.0};

// For each output position along one axis: the first source index and the normalised weights.
struct Taps {
  // For output i, weights[i][k] belongs to source index first[i] + k.
  std::vector<std::uint32_t> first;
  std::vector<std::vector<double>> weights;
};

Taps taps_for(std::uint32_t source, std::uint32_t target, const Filter& filter) {
  Taps taps;
  const double scale = static_cast<double>(source) / target;
  const double stretch = std::max(1.0, scale);  // widen the filter when making smaller
  const double support = filter.support * stretch;
  for (std::uint32_t i = 0; i < target; ++i) {
    const double centre = (i + 0.5) * scale;
    // The range is cut at the picture's edges. Dividing by the total below makes up for the lost
    // taps, so borders do not darken.
    const auto left = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
    const auto right = std::min<std::int64_t>(source, static_cast<std::int64_t>(std::ceil(centre + support)));
    std::vector<double> weights;
    double total = 0;
    for (std::int64_t s = left; s < right; ++s) {
      const double w = filter.weight((s + 0.5 - centre) / stretch);
      weights.push_back(w);
      total += w;
    }
    if (total != 0)
      for (double& w : weights) w /= total;
    taps.first.push_back(static_cast<std::uint32_t>(left));
    taps.weights.push_back(std::move(weights));
  }
  return taps;
}

// The negative lobes of Lanczos can push a sum below 0 or above 255 beside a sharp edge. Without
// the clamp the cast would wrap, turning 260 into 4.
std::uint8_t clamp_byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Runs row(first, end) over bands of rows. Each output pixel is computed the same way whichever
// thread takes its band, so the picture is the same byte for byte; a small picture stays on the
// caller's thread.
template <typename RowRange>
void for_each_band(std::uint32_t rows, std::size_t work_per_row, const RowRange& row_range) {
  constexpr std::uint32_t band = 64;
  constexpr std::size_t worth_threads = std::size_t{1} << 22;
  // Rounded up, so 130 rows give three bands: 0 to 64, 64 to 128 and 128 to 130.
  const std::size_t bands = (rows + band - 1) / band;
  if (bands < 2 || std::size_t{rows} * work_per_row < worth_threads) {
    row_range(0, rows);
    return;
  }
  pdfwriter::run_jobs_in_parallel(bands, 4, [&](std::size_t i) {
    const auto first = static_cast<std::uint32_t>(i * band);
    row_range(first, std::min(rows, first + band));
  });
}

RgbaPicture resize_with(const RgbaPicture& picture, std::uint32_t width, std::uint32_t height,
                        const Filter& filter) {
  width = std::max<std::uint32_t>(1, width);
  height = std::max<std::uint32_t>(1, height);
  // With no source pixels there is nothing to weigh, so the result is fully transparent.
  if (picture.width == 0 || picture.height == 0)
    return RgbaPicture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  // Across first, into a buffer of doubles, then down.
  const Taps across = taps_for(picture.width, width, filter);
  // Has the new width but still the old height. The sums stay unrounded and unclamped here, so
  // rounding happens once, at the end of the second pass.
  std::vector<double> middle(std::size_t{width} * picture.height * 4);
  // An estimate from the first position's tap count; it only decides whether threads are used.
  const std::size_t across_work =
      std::size_t{width} * (across.weights.empty() ? 1 : across.weights[0].size());
  for_each_band(picture.height, across_work, [&](std::uint32_t first_row, std::uint32_t end_row) {
    for (std::uint32_t y = first_row; y < end_row; ++y) {
      const std::uint8_t* row = picture.pixels.data() + std::size_t{y} * picture.width * 4;
      for (std::uint32_t x = 0; x < width; ++x) {
        double sum[4] = {0, 0, 0, 0};
        const auto& weights = across.weights[x];
        for (std::size_t k = 0; k < weights.size(); ++k) {
          const std::uint8_t* p = row + std::size_t{across.first[x] + k} * 4;
          for (int c = 0; c < 4; ++c) sum[c] += weights[k] * p[c];
        }
        double* out = middle.data() + (std::size_t{y} * width + x) * 4;
        for (int c = 0; c < 4; ++c) out[c] = sum[c];
      }
    }
  });
  const Taps down = taps_for(picture.height, height, filter);
  RgbaPicture result{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const std::size_t down_work = std::size_t{width} * (down.weights.empty() ? 1 : down.weights[0].size());
  for_each_band(height, down_work, [&](std::uint32_t first_row, std::uint32_t end_row) {
    for (std::uint32_t y = first_row; y < end_row; ++y) {
      const auto& weights = down.weights[y];
      for (std::uint32_t x = 0; x < width; ++x) {
        double sum[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; k < weights.size(); ++k) {
          const double* p = middle.data() + ((down.first[y] + k) * width + x) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += weights[k] * p[c];
        }
        std::uint8_t* out = result.pixels.data() + (std::size_t{y} * width + x) * 4;
        for (int c = 0; c < 4; ++c) out[c] = clamp_byte(sum[c]);
      }
    }
  });
  return result;
}

}  // namespace

RgbaPicture resize_lanczos3(const RgbaPicture& picture, std::uint32_t width, std::uint32_t height) {
  return resize_with(picture, width, height, kLanczos3);
}

RgbaPicture resize_triangle(const RgbaPicture& picture, std::uint32_t width, std::uint32_t height) {
  return resize_with(picture, width, height, kTriangle);
}

// Both sides of the picture must be above zero, as each is a divisor. The larger factor is taken
// so that the frame is covered: 400 × 300 into 100 × 100 gives max(0.25, 0.333), a scaled size of
// 133 × 100 and a left offset of 33 / 2 = 16, leaving 17 columns cut on the right.
RgbaPicture fill_frame(const RgbaPicture& picture, std::uint32_t width, std::uint32_t height) {
  const double factor = std::max(double(width) / picture.width, double(height) / picture.height);
  const auto scaled_w =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(factor * picture.width)));
  const auto scaled_h =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(factor * picture.height)));
  RgbaPicture scaled = resize_lanczos3(picture, scaled_w, scaled_h);
  const std::uint32_t left = scaled_w > width ? (scaled_w - width) / 2 : 0;
  const std::uint32_t top = scaled_h > height ? (scaled_h - height) / 2 : 0;
  RgbaPicture framed{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  // The row bound and the count keep the copy inside both pictures; a part of the frame left
  // uncovered would stay transparent.
  for (std::uint32_t y = 0; y < height && top + y < scaled_h; ++y) {
    const std::size_t count = std::min(width, scaled_w - left);
    std::copy_n(scaled.pixels.data() + (std::size_t{top + y} * scaled_w + left) * 4, count * 4,
                framed.pixels.data() + std::size_t{y} * width * 4);
  }
  return framed;
}

}  // namespace sorvel::domain

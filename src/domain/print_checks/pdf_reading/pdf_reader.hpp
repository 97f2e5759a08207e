// Reading PDFs that come from anywhere (the author's own files, our renders) through qpdf, within
// a size and a time budget: a damaged or hostile file answers a sentence, never a crash or a hang.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::domain {

// A PDF rectangle in points: lower-left and upper-right corners.
struct PdfBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

struct PdfPageBoxes {
  PdfBox media;
  PdfBox trim;   // the media box when the page has none
  PdfBox bleed;  // the crop box, then the media box, when the page has none
};

struct PdfFacts {
  std::uint32_t page_count = 0;
  std::vector<PdfPageBoxes> pages;    // the first `max_pages_described` pages
  std::optional<std::string> title;   // as UTF-8
  std::optional<std::string> author;  // as UTF-8
};

// The most of a PDF from elsewhere that is read, 256 MiB; a test lowers it to see a refusal
// without a large file.
inline std::atomic<std::uint64_t> default_pdf_read_max_bytes{256ull << 20};

struct PdfReadLimits {
  std::uint64_t max_bytes = default_pdf_read_max_bytes.load(std::memory_order_relaxed);
  std::chrono::milliseconds budget{20000};
  std::size_t max_pages_described = 4096;
};

// No size, time or page limit: a PDF this program has just written is read back whole, however
// large, as its print PDFs have no limit either.
inline const PdfReadLimits kWholePdfRead{std::numeric_limits<std::uint64_t>::max(), std::chrono::milliseconds::max(),
                                         std::numeric_limits<std::size_t>::max()};

inline constexpr std::string_view kPdfNoPages = "The PDF has no pages.";

// `name` is how the file is named in a refusal. Fails with "The PDF could not be read: ..."
// when qpdf cannot make sense of it (its own account follows), and with a sentence when the file
// is too large or reading it takes too long.
Result<PdfFacts> read_pdf_facts(std::string_view bytes, std::string_view name,
                                const PdfReadLimits& limits = {});

}  // namespace sorvel::domain

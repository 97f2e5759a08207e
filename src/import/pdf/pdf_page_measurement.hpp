// The page design of a typeset PDF estimated from its raw bytes with a small scanner: the first
// media box gives the trim size, and the text-positioning and text-showing operators of every
// content stream give type size, leading, margins, measure and paragraph indent. Every value
// says how it was obtained; what cannot be estimated is named in `couldNotMeasure`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/apparatus/apparatus.hpp"

namespace sorvel::importers {

inline constexpr std::size_t kPdfMeasurePrefix = 8'388'608;

struct TextShowSample {
  std::uint64_t characters = 0;
  float x = 0, y = 0, font_size = 0;
};

// The file's first 8 MiB measured; "That file could not be read." when it cannot be read. Only
// that much of the file is read: the rest would be ignored anyway.
Result<model::PageMeasurement> measure_pdf_file(const std::filesystem::path& path);

// Never fails; the caller hands over at most the file's first 8 MiB.
model::PageMeasurement measure_page_layout(std::string_view bytes);

// The samples of the content text (the streams' text joined), one per counted show operator.
std::vector<TextShowSample> read_text_show_samples(std::string_view content);

}  // namespace sorvel::importers

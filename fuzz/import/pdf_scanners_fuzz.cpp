// libFuzzer target for the importers' raw-byte PDF scanners (information strings, DOI, media box,
// content streams and text operators). Any bytes must give a record; what could not be measured
// must be named, and every reported value must be finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/import/pdf/pdf_metadata.hpp"
#include "src/import/pdf/pdf_page_measurement.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::importers;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  (void)parse_pdf_metadata(in);
  const auto m = measure_page_layout(in);
  std::size_t present = 0;
  for (const auto* v :
       {&m.trim_width_in, &m.trim_height_in, &m.margin_top_in, &m.margin_bottom_in, &m.margin_left_in,
        &m.margin_right_in, &m.type_size_pt, &m.leading_pt, &m.measure_in, &m.paragraph_indent_em})
    if (*v) {
      ++present;
      if (!std::isfinite((*v)->value)) std::abort();
    }
  if (present + m.could_not_measure.size() != 10) std::abort();
  return 0;
}

// The flat page colour of the ebook: for the whole book or for chapter documents only.
#pragma once

#include <optional>
#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

enum class PageBackgroundScope { chapter, book };

struct SectionPageBackground {
  std::string color;               // "#" and the stored hexadecimal digits
  std::optional<std::string> ink;  // the text colour on it, when the body ink would not do
  PageBackgroundScope scope = PageBackgroundScope::book;
};

// Nothing unless the decoration holds a hexadecimal colour and the scope "chapter" or "book".
// The ink is the author's own (made safe for a declaration), or a light ink on a dark page.
std::optional<SectionPageBackground> section_page_background(const model::StyleProfile& profile);
std::optional<SectionPageBackground> section_page_background(const std::optional<model::PageDecoration>& decoration);

// The colours a page is painted in, each channel 0 to 1.
struct PageBackgroundPaint {
  float background[3] = {1, 1, 1};
  float ink[3] = {0, 0, 0};
};

// The background as parsed by the caller, and the ink read from its text: black when there is no
// ink or its text is no colour.
PageBackgroundPaint page_background_paint(const float (&background)[3], const SectionPageBackground& page);

}  // namespace sorvel::exporting

#include "src/domain/layout/bidi/visual_order.hpp"

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace {

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// One embedding level per byte of the UTF-8 text; empty when ICU refuses the text.
std::vector<UBiDiLevel> byte_levels(const std::string& text, int paragraph_level) {
  auto utf16 = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(utf16.length(), 0, &status));
  if (U_FAILURE(status)) return {};
  ubidi_setPara(bidi.get(), utf16.getBuffer(), utf16.length(), static_cast<UBiDiLevel>(paragraph_level & 1),
                nullptr, &status);
  if (U_FAILURE(status)) return {};
  const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
  if (U_FAILURE(status)) return {};
  std::vector<UBiDiLevel> per_byte;
  per_byte.reserve(text.size());
  int32_t unit = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t bytes = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    bytes = std::min(bytes, text.size() - i);
    UBiDiLevel level = unit < utf16.length() ? levels[unit] : static_cast<UBiDiLevel>(paragraph_level & 1);
    per_byte.insert(per_byte.end(), bytes, level);
    i += bytes;
    unit += bytes == 4 ? 2 : 1;
  }
  return per_byte;
}

std::vector<int> span_levels(const std::vector<StyledSpan>& spans, int paragraph_level) {
  auto text = join_span_text(spans);
  auto levels = byte_levels(text, paragraph_level);
  std::vector<int> out;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    out.push_back(offset < levels.size() ? levels[offset] : (paragraph_level & 1));
    offset += spans[i].text.size();
    if (spans[i].space_after && i + 1 < spans.size()) offset += 1;
  }
  return out;
}

}  // namespace

int detected_paragraph_level(const std::string& text) {
  auto utf16 = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(utf16.length(), 0, &status));
  if (U_FAILURE(status)) return 0;
  ubidi_setPara(bidi.get(), utf16.getBuffer(), utf16.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) return 0;
  return ubidi_getParaLevel(bidi.get()) & 1;
}

std::string join_span_text(const std::vector<StyledSpan>& spans) {
  std::string text;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    text += spans[i].text;
    if (spans[i].space_after && i + 1 < spans.size()) text += ' ';
  }
  return text;
}

bool opens_right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || c == 0x200F || c == 0x202B || c == 0x202E || c == 0x2067 ||
         (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF);
}

bool has_right_to_left(const std::vector<StyledSpan>& spans, int paragraph_level) {
  // A left-to-right line without such a character has no odd level: most lines of most books
  // are answered without the bidirectional algorithm.
  if ((paragraph_level & 1) == 0 && std::none_of(spans.begin(), spans.end(), [](const StyledSpan& span) {
        const std::string_view text = span.text;
        for (std::size_t i = 0; i < text.size();) {
          if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
          } else if (opens_right_to_left(model::utf::next(text, i))) {
            return true;
          }
        }
        return false;
      }))
    return false;
  auto levels = byte_levels(join_span_text(spans), paragraph_level);
  return std::any_of(levels.begin(), levels.end(), [](UBiDiLevel l) { return (l & 1) != 0; });
}

std::vector<StyledSpan> visual_span_order(const std::vector<StyledSpan>& spans, int paragraph_level) {
  auto levels = span_levels(spans, paragraph_level);
  std::vector<std::size_t> order(spans.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!levels.empty()) {
    int highest = *std::max_element(levels.begin(), levels.end());
    int lowest_odd = highest + 1;
    for (int l : levels) {
      if (l & 1) lowest_odd = std::min(lowest_odd, l);
    }
    // Rule L2: from the highest level down to the lowest odd one, reverse every run at or above it.
    for (int level = highest; level >= lowest_odd; --level) {
      std::size_t i = 0;
      while (i < order.size()) {
        if (levels[order[i]] < level) {
          ++i;
          continue;
        }
        std::size_t end = i;
        while (end < order.size() && levels[order[end]] >= level) ++end;
        std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                     order.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
      }
    }
  }
  return copy_spans_in_visual_order(spans, order);
}

std::vector<StyledSpan> copy_spans_in_visual_order(const std::vector<StyledSpan>& spans,
                                                   const std::vector<std::size_t>& order) {
  std::vector<StyledSpan> out;
  out.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    StyledSpan span = spans[order[k]];
    if (k + 1 == order.size()) {
      span.space_after = false;
    } else {
      std::size_t a = order[k], b = order[k + 1];
      if (a + 1 == b || b + 1 == a) {
        span.space_after = spans[std::min(a, b)].space_after;
      } else {
        span.space_after = true;
      }
    }
    out.push_back(std::move(span));
  }
  return out;
}

}  // namespace sorvel::domain

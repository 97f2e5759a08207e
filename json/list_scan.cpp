// Where the elements of a long list begin and end, found before the list is read by several
// threads. This pass only looks for quotes, escapes and brackets, sixteen bytes at a time: it
// checks nothing else. Each thread then reads its elements with the full reader and must end
// each one exactly where this pass said, so text this pass misjudges is never read wrongly; it
// only makes the split read give up and the list be read in order.
#include <cstddef>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "json/internal.hpp"

namespace sorvel::json::internal {
namespace {

inline bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

inline const char* skip_spaces(const char* p, const char* end) {
  while (p != end && is_space(*p)) ++p;
  return p;
}

// The first '"' or '\\' from `p` (`end` when there is none).
const char* find_quote_or_backslash(const char* p, const char* end) {
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p != end && *p != '"' && *p != '\\') ++p;
  return p;
}

// The first '"', '{', '}', '[' or ']' from `p` (`end` when there is none).
const char* find_structural(const char* p, const char* end) {
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"');
  // '[' and '{' differ in one bit (0x20), as do ']' and '}'.
  const __m128i fold = _mm_set1_epi8(static_cast<char>(~0x20));
  const __m128i open = _mm_set1_epi8('[');
  const __m128i close = _mm_set1_epi8(']');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i folded = _mm_and_si128(v, fold);
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, quote),
                                      _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p != end && *p != '"' && *p != '{' && *p != '}' && *p != '[' && *p != ']') ++p;
  return p;
}

// After an opening quote: just past the closing one, or null.
const char* past_string(const char* p, const char* end) {
  for (;;) {
    p = find_quote_or_backslash(p, end);
    if (p == end) return nullptr;
    if (*p == '"') return p + 1;
    if (end - p < 2) return nullptr;
    p += 2;  // an escape: the byte after the backslash never ends the string
  }
}

// At '{' or '[': just past the bracket that closes it, or null.
const char* past_composite(const char* p, const char* end) {
  std::size_t depth = 0;
  for (;;) {
    p = find_structural(p, end);
    if (p == end) return nullptr;
    const char c = *p;
    if (c == '"') {
      p = past_string(p + 1, end);
      if (p == nullptr) return nullptr;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (--depth == 0) {
      return p + 1;
    }
    ++p;
  }
}

}  // namespace

const char* scan_list_elements(const char* p, const char* end, std::vector<std::pair<const char*, const char*>>& bounds) {
  for (;;) {
    p = skip_spaces(p, end);
    if (p == end) return nullptr;
    if (*p == ']' && bounds.empty()) return p;
    const char* begin = p;
    if (*p == '"') {
      p = past_string(p + 1, end);
    } else if (*p == '{' || *p == '[') {
      p = past_composite(p, end);
    } else {
      return nullptr;  // only lists of objects, lists and texts are worth splitting
    }
    if (p == nullptr) return nullptr;
    bounds.emplace_back(begin, p);
    p = skip_spaces(p, end);
    if (p == end) return nullptr;
    if (*p == ']') return p;
    if (*p != ',') return nullptr;
    ++p;
  }
}

}  // namespace sorvel::json::internal

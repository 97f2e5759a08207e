// Where the elements of a long list begin and end, found before the list is read by several
// threads. This pass only looks for quotes, escapes and brackets: it checks nothing else. Each
// thread then reads its elements with the full reader and must end each one exactly where this
// pass said, and the separators between elements are checked here, so text this pass misjudges
// is never read wrongly; it only makes the split read give up and the list be read in order.
//
// A list of objects or lists (a book's sections) is scanned sixty-four bytes at a time: masks of
// its quotes, backslashes and brackets; the escaped bytes; the bytes inside texts as the running
// parity of the unescaped quotes; then only the brackets outside texts are visited one by one.
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The masks of one block of 64 bytes: bit i stands for byte i.
struct BlockMasks {
  std::uint64_t quote = 0, backslash = 0, open = 0, close = 0;
};

BlockMasks block_masks(const char* p) {
  BlockMasks m;
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i fold = _mm_set1_epi8(static_cast<char>(~0x20));
  const __m128i open = _mm_set1_epi8('[');
  const __m128i close = _mm_set1_epi8(']');
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i folded = _mm_and_si128(v, fold);
    const auto bits = [k](__m128i hits) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * k);
    };
    m.quote |= bits(_mm_cmpeq_epi8(v, quote));
    m.backslash |= bits(_mm_cmpeq_epi8(v, backslash));
    m.open |= bits(_mm_cmpeq_epi8(folded, open));
    m.close |= bits(_mm_cmpeq_epi8(folded, close));
  }
#else
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    switch (p[i]) {
      case '"': m.quote |= bit; break;
      case '\\': m.backslash |= bit; break;
      case '{': case '[': m.open |= bit; break;
      case '}': case ']': m.close |= bit; break;
      default: break;
    }
  }
#endif
  return m;
}

// The bytes a backslash escapes. `carry` says whether the block's first byte is escaped (the
// previous block ended on a backslash that escapes it) and is set for the next block.
std::uint64_t escaped_bytes(std::uint64_t backslash, bool& carry) {
  std::uint64_t escaped = 0;
  if (carry) {
    escaped = 1;
    backslash &= ~std::uint64_t{1};
  }
  carry = false;
  while (backslash != 0) {
    const int i = __builtin_ctzll(backslash);
    if (i == 63) {
      carry = true;
      break;
    }
    escaped |= std::uint64_t{1} << (i + 1);
    backslash &= ~(std::uint64_t{3} << i);  // an escaped backslash escapes nothing
  }
  return escaped;
}

// Bit i set when an odd number of bits at or below i are: the bytes from an opening quote up to
// (not including) its closing one.
std::uint64_t prefix_parity(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Only white space lies between `from` and `to`.
bool only_spaces(const char* from, const char* to) { return skip_spaces(from, to) == to; }

// A list whose elements are objects or lists, from just after its '[' at `start`.
const char* scan_composite_elements(const char* start, const char* end,
                                    std::vector<std::pair<const char*, const char*>>& bounds) {
  std::size_t depth = 0;
  const char* element = nullptr;  // the opening bracket of the element being passed
  const char* previous_end = start;  // where the separator before the next element begins
  bool escape_carry = false;
  std::uint64_t inside_text = 0;  // all ones while the previous block ended inside a text
  char tail[64];
  for (const char* block = start; block < end; block += 64) {
    // The bracket loop below mispredicts often, and each miss would wait again for the next
    // block's bytes: ask for them well ahead.
    __builtin_prefetch(block + 1024);
    const char* bytes = block;
    if (end - block < 64) {
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, block, static_cast<std::size_t>(end - block));
      bytes = tail;
    }
    const BlockMasks m = block_masks(bytes);
    const std::uint64_t quotes = m.quote & ~escaped_bytes(m.backslash, escape_carry);
    const std::uint64_t in_text = prefix_parity(quotes) ^ inside_text;
    inside_text = static_cast<std::uint64_t>(-static_cast<std::int64_t>(in_text >> 63));
    std::uint64_t brackets = (m.open | m.close) & ~in_text;
    while (brackets != 0) {
      const int i = __builtin_ctzll(brackets);
      brackets &= brackets - 1;
      const char* at = block + i;
      if ((m.open >> i) & 1) {
        if (depth++ == 0) {
          // The separator before it: white space, and a comma unless it is the first element.
          const char* q = skip_spaces(previous_end, at);
          if (!bounds.empty()) {
            if (q == at || *q != ',' || !only_spaces(q + 1, at)) return nullptr;
          } else if (q != at) {
            return nullptr;
          }
          element = at;
        }
        continue;
      }
      if (depth == 0) {  // the list's own end
        if (*at != ']' || !only_spaces(previous_end, at)) return nullptr;
        if (bounds.empty() && previous_end != start) return nullptr;
        return at;
      }
      if (--depth == 0) {
        bounds.emplace_back(element, at + 1);
        previous_end = at + 1;
      }
    }
  }
  return nullptr;
}

}  // namespace

const char* scan_list_elements(const char* p, const char* end, std::vector<std::pair<const char*, const char*>>& bounds) {
  const char* first = skip_spaces(p, end);
  if (first != end && (*first == '{' || *first == '[')) return scan_composite_elements(p, end, bounds);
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

// Inside the JSON core only: the text reader, errors and message builders shared by the parser,
// the record engine and the writers. Not for use outside json/.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "json/error_texts.hpp"
#include "json/record.hpp"
#include "json/utf8/utf8.hpp"
#include "json/value.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvel::json::internal {

// Room reserved for a list before its elements arrive: however many elements it claims, at most
// 1 MiB of them, so that a long list of values that fail (a file of nulls) costs no more than
// the elements actually read.
inline std::size_t list_reservation(const TypeOps& t, std::size_t claimed) {
  constexpr std::size_t kReservedBytes = std::size_t{1} << 20;
  const std::size_t most = t.elem_size ? std::max<std::size_t>(1, kReservedBytes / t.elem_size) : 4096;
  return std::min(claimed, most);
}

// Errors travel as exceptions inside the core and leave it as Result.
struct TextError {  // complete message, position included
  std::string message;
};
struct TreeError {  // message without position
  std::string message;
};

[[noreturn]] inline void tree_fail(std::string message) { throw TreeError{std::move(message)}; }

// --- messages (format.cpp)
std::string names_list(const std::string_view* names, std::size_t count);
std::string describe(const Value& v);  // "null", "boolean `true`", "integer `5`", ...
std::string describe_uint(std::uint64_t v);
std::string describe_int(std::int64_t v);
using json::duplicate_field;
using json::invalid_length;
using json::invalid_type;
using json::invalid_value;
using json::missing_field;
std::string unknown_field(std::string_view key, const RecordInfo& record);
std::string unknown_variant(std::string_view word, const std::string_view* words, std::size_t count);
// Writes the reader's expectation text ("a string", "u32", "struct X", ...) into the message
// being built, and nothing else; every reader's messages take their expected side from it.
void write_expected(const TypeOps& t, std::string& message);
std::string expected_of(const TypeOps& t);  // write_expected into a fresh text
std::string record_expected(const RecordInfo& r);      // "struct X" / "struct variant X"
std::string positional_expected(const RecordInfo& r);  // "struct X with N elements"
std::string elements_in_sequence(std::size_t n);       // "N elements in sequence"
std::string with_position(std::string_view message, std::string_view text, std::size_t index);
void lossy_utf8(std::string& out, std::string_view s);  // one U+FFFD per invalid sequence

// Syntax messages.
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
inline constexpr std::string_view kControlChar =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHex = "unexpected end of hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// A number as written.
struct Number {
  Kind kind;  // UInt, Int or Float
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
  const char* begin = nullptr;  // the token, for reading it again at 32 bits
  const char* end = nullptr;
  std::uint64_t mant = 0;  // decimal mantissa and exponent, valid when `fast`
  int exp10 = 0;
  bool fast = false;
  bool negative = false;
};

// Eight bytes at a time: whether any byte is below 0x20, '"' or '\\' (and, for `high`, >= 0x80).
inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline bool has_special(std::uint64_t x, bool high) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  std::uint64_t control = (x - ones * 0x20) & ~x & highs;
  std::uint64_t q = x ^ (ones * '"');
  std::uint64_t quote = (q - ones) & ~q & highs;
  std::uint64_t b = x ^ (ones * '\\');
  std::uint64_t backslash = (b - ones) & ~b & highs;
  return (control | quote | backslash | (high ? (x & highs) : 0)) != 0;
}

// The first byte from `p` that ends a plain run of string text: '"', '\\', a byte below 0x20 or
// one of 0x80 and above; `end` when there is none. Sixteen bytes at a time where the processor
// compares them at once (a signed comparison below 0x20 takes the high bytes too), then eight.
inline const char* plain_string_end(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                         _mm_cmplt_epi8(x, space));
    if (const int mask = _mm_movemask_epi8(special)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (end - p >= 8 && !has_special(load8(p), true)) p += 8;
  for (; p != end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
  }
  return p;
}

// Byte cursor over JSON text with the positions and messages of the reading rules.
class TextPosition {
 public:
  explicit TextPosition(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  std::string_view text() const { return std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)); }
  std::size_t index() const { return static_cast<std::size_t>(p_ - begin_); }
  const char* ptr() const { return p_; }
  void set_ptr(const char* p) { p_ = p; }
  bool at_end() const { return p_ == end_; }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

  // The next byte after whitespace (not consumed), or -1 at the end.
  int peek_ws() {
    while (p_ != end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c > ' ') return c;
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++p_;
        // Pretty files indent deeply: pass runs of spaces eight at a time.
        while (end_ - p_ >= 8 && load8(p_) == 0x2020202020202020ULL) p_ += 8;
        continue;
      }
      return c;
    }
    return -1;
  }
  void eat() { ++p_; }

  // Error at the current position (bytes consumed so far) / at the next byte.
  [[noreturn]] void fail(std::string_view message) const {
    throw TextError{with_position(message, text(), index())};
  }
  [[noreturn]] void fail_peek(std::string_view message) const {
    std::size_t i = index();
    if (p_ != end_) ++i;
    throw TextError{with_position(message, text(), i)};
  }

  // Nesting budget: 127 arrays/objects may be open at once.
  void enter() {
    if (--remaining_depth_ == 0) fail_peek(kRecursionLimit);
  }
  void leave() { ++remaining_depth_; }
  int remaining_depth() const { return remaining_depth_; }
  void set_remaining_depth(int d) { remaining_depth_ = d; }

  // After the opening quote was consumed: the decoded string (a view into the text when it has
  // no escapes, else into `scratch`); stands after the closing quote.
  std::string_view parse_string(std::string& scratch);
  // After a key's opening quote: when the key is exactly `expected` written without escapes,
  // steps past its closing quote and returns true; otherwise moves nothing.
  bool match_plain_key(std::string_view expected) {
    const std::size_t n = expected.size();
    if (static_cast<std::size_t>(end_ - p_) <= n || p_[n] != '"') return false;
    const char* a = p_;
    const char* b = expected.data();
    std::size_t k = n;
    for (; k >= 8; k -= 8, a += 8, b += 8) {
      if (load8(a) != load8(b)) return false;
    }
    for (; k; --k) {
      if (*a++ != *b++) return false;
    }
    p_ += n + 1;
    return true;
  }
  // Skips a string (opening quote consumed) checking escapes and control characters only.
  void skip_string();
  void parse_ident(const char* rest);  // after the first letter: "ull", "rue", "alse"
  Number parse_number();               // at '-' or a digit
  // Skips one value. Unbounded nesting unless `limit_depth` (buffered-content rules).
  void skip_value(bool limit_depth);
  // Parses one value. `content`: objects keep document order and repeated keys.
  void parse_value(Value& out, bool content);
  // Reads one value as parse_value does, with its errors and its nesting budget, keeping nothing.
  void check_value();
  // Expects ':' after a key.
  void parse_colon() {
    int c = peek_ws();
    if (c == ':') {
      eat();
      return;
    }
    if (c < 0) fail_peek(kEofObject);
    fail_peek(kExpectedColon);
  }
  // The array's end after its last wanted element (the record/array positional forms).
  void end_seq() {
    int c = peek_ws();
    if (c == ']') {
      eat();
      return;
    }
    if (c == ',') {
      eat();
      if (peek_ws() == ']') fail_peek(kTrailingComma);
      fail_peek(kTrailingCharacters);
    }
    if (c < 0) fail_peek(kEofList);
    fail_peek(kTrailingCharacters);
  }
  // Before an element: true when one follows (its first byte is next), false at ']' (not eaten).
  bool next_element(bool& first) {
    int c = peek_ws();
    if (c == ']') return false;
    if (c == ',' && !first) {
      eat();
      c = peek_ws();
      if (c == ']') fail_peek(kTrailingComma);
      if (c < 0) fail_peek(kEofValue);
      return true;
    }
    if (c < 0) fail_peek(kEofList);
    if (!first) fail_peek(kExpectedListCommaOrEnd);
    first = false;
    return true;
  }
  // Before an entry: true when a key string follows (its quote eaten), false at '}' (not eaten).
  bool next_key(bool& first) {
    int c = peek_ws();
    if (c == '}') return false;
    if (c == ',' && !first) {
      eat();
      c = peek_ws();
    } else if (c < 0) {
      fail_peek(kEofObject);
    } else if (!first) {
      fail_peek(kExpectedObjectCommaOrEnd);
    } else {
      first = false;
    }
    if (c == '"') {
      eat();
      return true;
    }
    if (c == '}') fail_peek(kTrailingComma);
    if (c < 0) fail_peek(kEofValue);
    fail_peek(kKeyMustBeString);
  }
  // The value at the cursor is of the wrong kind for `expected`: describe it (reading a scalar
  // through; an array or object is not entered) and fail.
  [[noreturn]] void fail_invalid_type(std::string_view expected);

  // Buffered-content rules while reading a tagged body straight from text (see record_text.cpp).
  bool content_mode = false;
  // The tag just read before a variant's body goes to the text form of its body reader.
  std::string_view body_tag;
  // A skipped value (an undeclared key's) counts against the nesting budget too, so a document
  // whose every array and object must fit the budget refuses a deep one wherever it stands.
  bool limit_skipped_depth = false;

 private:
  [[noreturn]] void fail_at(std::string_view message, const char* at) const {
    throw TextError{with_position(message, text(), static_cast<std::size_t>(at - begin_))};
  }
  void parse_escape(std::string& out);
  std::uint16_t hex4();

  const char* begin_;
  const char* p_;
  const char* end_;
  int remaining_depth_ = 128;
};

// Decodes one UTF-8 sequence; returns its length, or 0 when invalid.
inline std::size_t utf8_sequence(const unsigned char* p, std::size_t n, std::uint32_t& cp) {
  unsigned char c = p[0];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t len;
  std::uint32_t min;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Shortest round-trip digits and decimal exponent of a finite non-zero value.
struct Digits {
  char buf[32];
  int len;
  int exp10;  // value = 0.d1d2... * 10^exp10 (so exp10 = position of the decimal point)
  bool negative;
};
Digits shortest_digits(double v);
Digits shortest_digits_f32(float v);
// Layout (ryu style): plain when lo < exp10 <= hi; exponent with '+' for writers.
inline constexpr std::size_t kMaxFloatText = 48;
char* layout(char* out, const Digits& d, int lo, int hi, bool plus_sign);
void append_layout(std::string& out, const Digits& d, int lo, int hi, bool plus_sign);
// The written forms of a float into `out` (room for kMaxFloatText bytes); returns the end.
char* write_f64(char* out, double v);
char* write_f32(char* out, float v);

// Writes a Value as text at the given depth (text.cpp).
void write_value_text(const Value& v, std::string& out, bool pretty, int depth);

// A tagged record's object opened with its tag entry first: the tag key and the kind's word (in
// pretty text on its own indented line). The record's writer then adds its own keys and closes
// the object. `record` and `own_keys` describe the record; only the value form uses the count,
// to make room for the entries (record_write.cpp).
// Text forms: appends to `out` at `depth` and returns the depth inside the open object.
int open_tagged_object(std::string& out, bool pretty, int depth, std::string_view record,
                       std::size_t own_keys, std::string_view tag, std::string_view kind);
// The value form: the open object's entries, the tag entry alone so far.
std::vector<Member> open_tagged_object(std::string_view record, std::size_t own_keys, std::string_view tag,
                                       std::string_view kind);

// Normalises buffered content into a Value: objects sorted, last of repeated keys kept.
Value normalize(const Value& content);

// The buffered content of a parsed object, on which the alternatives of an untagged choice are
// tried: its (key, value) pairs in key order, every kind of value kept as it stands. Room for at
// most 16,384 pairs is reserved before they are copied (record_value.cpp).
inline constexpr std::size_t kUntaggedContentRoom = 16'384;
Value read_untagged_content(const Object& object);

// --- shared by the record readers and writers

// Seen-field marks of one record read; up to 256 fields without allocation.
class FieldMarks {
 public:
  explicit FieldMarks(std::uint32_t n) {
    if (n > 256) heap_.assign((n + 63) / 64, 0);
  }
  bool test(std::uint32_t i) const {
    const std::uint64_t* w = heap_.empty() ? small_ : heap_.data();
    return (w[i >> 6] >> (i & 63)) & 1;
  }
  void set(std::uint32_t i) {
    std::uint64_t* w = heap_.empty() ? small_ : heap_.data();
    w[i >> 6] |= std::uint64_t(1) << (i & 63);
  }

 private:
  std::uint64_t small_[4] = {0, 0, 0, 0};
  std::vector<std::uint64_t> heap_;
};

// The field of `key`, searching from `hint` (fields usually come in declaration order).
inline int find_field(const RecordInfo& rec, std::string_view key, std::uint32_t& hint) {
  const std::uint32_t n = rec.count;
  std::uint32_t i = hint < n ? hint : 0;
  for (std::uint32_t k = 0; k < n; ++k) {
    const Field& f = rec.fields[i];
    if (f.key.size() == key.size() && f.presence != Presence::Flatten &&
        std::memcmp(f.key.data(), key.data(), key.size()) == 0) {
      hint = i + 1;
      return static_cast<int>(i);
    }
    if (++i == n) i = 0;
  }
  return -1;
}

inline int flatten_index(const RecordInfo& rec) {
  for (std::uint32_t i = 0; i < rec.count; ++i) {
    if (rec.fields[i].presence == Presence::Flatten) return static_cast<int>(i);
  }
  return -1;
}

// Whether `key` belongs to the record embedded at field `flat` (a flattened record).
inline bool flattened_key(const RecordInfo& rec, int flat, std::string_view key) {
  if (flat < 0) return false;
  const auto& inner = *static_cast<const RecordInfo*>(rec.fields[flat].type->info);
  for (std::uint32_t i = 0; i < inner.count; ++i) {
    if (inner.fields[i].key == key) return true;
  }
  return false;
}

// The fields of the positional form: the first `positional_fields` of the table, or all of them.
inline std::uint32_t positional_count(const RecordInfo& rec) {
  const std::uint32_t n = rec.options.positional_fields;
  return n != 0 && n < rec.count ? n : rec.count;
}

inline bool positional_allowed(const RecordInfo& rec) {
  return !rec.options.no_positional && flatten_index(rec) < 0;
}

inline bool may_be_missing_at_end(Presence p) {
  return p == Presence::Defaulted || p == Presence::OptionalDefaulted;
}

// The position that the length text names for a positional array of `length` elements: the first
// field past its end that may not be left off; -1 when the array reaches every such field.
inline std::int64_t first_unfilled_field(const RecordInfo& rec, std::size_t length) {
  for (std::uint32_t i = 0; i < positional_count(rec); ++i)
    if (i >= length && !may_be_missing_at_end(rec.fields[i].presence)) return i;
  return -1;
}

inline int lookup_word(const std::string_view* words, std::uint32_t count, std::string_view w) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (words[i].size() == w.size() && std::memcmp(words[i].data(), w.data(), w.size()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The variant named `word`, through the enumeration's own name matcher when it was given one
// (identify_variants_by); -1 with the refusal's text in `refused` for a name of none.
int find_variant(const EnumInfo& e, std::string_view word, std::string& refused);

// Whether JSON text refuses the enumeration's values of other kinds as the wrong type
// (type_other_kinds_in_text).
bool other_kinds_typed_in_text(const EnumInfo& e);

inline void store_enum(const TypeOps& t, void* out, std::uint32_t index) {
  switch (t.fixed) {
    case 1: {
      std::uint8_t v = static_cast<std::uint8_t>(index);
      std::memcpy(out, &v, 1);
      break;
    }
    case 2: {
      std::uint16_t v = static_cast<std::uint16_t>(index);
      std::memcpy(out, &v, 2);
      break;
    }
    case 8: {
      std::uint64_t v = index;
      std::memcpy(out, &v, 8);
      break;
    }
    default: {
      std::uint32_t v = index;
      std::memcpy(out, &v, 4);
      break;
    }
  }
}

inline std::uint32_t load_enum(const TypeOps& t, const void* in) {
  switch (t.fixed) {
    case 1: {
      std::uint8_t v;
      std::memcpy(&v, in, 1);
      return v;
    }
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, in, 2);
      return v;
    }
    case 8: {
      std::uint64_t v;
      std::memcpy(&v, in, 8);
      return static_cast<std::uint32_t>(v);
    }
    default: {
      std::uint32_t v;
      std::memcpy(&v, in, 4);
      return v;
    }
  }
}

// Stores a number into an integer or float field; returns the refusal message, or empty.
std::string store_number(const TypeOps& t, void* out, Kind kind, std::uint64_t u, std::int64_t i, double f);

// Reads a value of any declared type from a parsed value or buffered content (record_value.cpp).
struct TreeContext {
  bool content = false;  // buffered-content rules
  UnknownKeySink* sink = nullptr;
  std::vector<PathSegment> path;
  // The consumed reading: texts, maps' keys and whole values move out of the value being read
  // (which the caller has handed over) instead of being copied. Never with a sink, and never
  // where a value may be read again (the alternatives of an untagged choice).
  bool consume = false;
  // Refuse a field key that the parsed object's text repeated (ReadOptions::refuse_repeated_keys).
  bool refuse_repeats = false;
};
void read_tree(const TypeOps& t, void* out, const Value& in, TreeContext& ctx);

// The one reading of a list (`t`, a List type) whatever its elements: from a parsed array (left
// intact, consumed, tracked, or buffered content, as `ctx` says), room reserved ahead for at most
// 1 MiB of elements; or from JSON text where `r` stands, starting empty and growing. Each element
// is read in order by its own type's reader; the first that fails ends the read with its error.
void read_record_list(const TypeOps& t, void* out, const Value& in, TreeContext& ctx);
void read_record_list(const TypeOps& t, void* out, TextPosition& r);

}  // namespace sorvel::json::internal

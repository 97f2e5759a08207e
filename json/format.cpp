// Message texts and number/string layouts of the JSON core.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "json/error_texts.hpp"
#include "json/internal.hpp"
#include "json/stored_text.hpp"
#include "json/text.hpp"
#include "json/utf8/lenient_utf8.hpp"

namespace sorvel::json {
namespace internal {

// Composes error messages and turns floats, strings and key paths into text. A message joins a
// description of the value found to an expectation derived from a TypeOps, and with_position can
// then add the place in the text. Floats are first split into shortest digits and a decimal
// exponent, which layout sets out within bounds chosen for each width. State lasting between calls
// is limited to a per-thread count of non-finite floats written as null and the sorted list kept
// by UnknownKeyPointers.
std::string names_list(const std::string_view* names, std::size_t count) {
  std::string out;
  if (count == 1) {
    out.append("`").append(names[0]).append("`");
  } else if (count == 2) {
    out.append("`").append(names[0]).append("` or `").append(names[1]).append("`");
  } else {
    // Meant for three names or more. A count of zero would also land here and leave a bare "one of
    // ", so the callers below deal with an empty list themselves.
    out = "one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) out += ", ";
      out.append("`").append(names[i]).append("`");
    }
  }
  return out;
}

std::string describe_uint(std::uint64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string describe_int(std::int64_t v) { return "integer `" + std::to_string(v) + "`"; }

// Scalars are described with their value, containers by kind alone, so a large array or object
// adds nothing to the length of a message.
std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt:
      return describe_uint(v.as_uint());
    case Kind::Int:
      return describe_int(v.as_int());
    case Kind::Float:
      // Uses describe_f64 and not the writer, which would turn NaN and the infinities into null
      // and count them as written.
      return "floating point `" + describe_f64(v.as_double()) + "`";
    case Kind::String:
      return describe_string(v.as_string());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return "null";
}

}  // namespace internal

// Both sides arrive as finished texts: describe_int(-1) and "u8" give "invalid type: integer `-1`,
// expected u8".
std::string invalid_type(std::string_view found, std::string_view expected) {
  std::string s = "invalid type: ";
  s.append(found).append(", expected ").append(expected);
  return s;
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  std::string s = "invalid value: ";
  s.append(found).append(", expected ").append(expected);
  return s;
}
std::string invalid_length(std::size_t n, std::string_view expected) {
  std::string s = "invalid length " + std::to_string(n) + ", expected ";
  s.append(expected);
  return s;
}
std::string missing_field(std::string_view key) {
  std::string s = "missing field `";
  s.append(key).append("`");
  return s;
}
std::string duplicate_field(std::string_view key) {
  std::string s = "duplicate field `";
  s.append(key).append("`");
  return s;
}
std::string unknown_field(std::string_view key, std::span<const std::string_view> keys) {
  std::string s = "unknown field `";
  // The key may hold bytes that are not UTF-8; they are replaced so as not to reach the message.
  // The accepted names are appended as they stand.
  internal::lossy_utf8(s, key);
  if (keys.empty()) return s + "`, there are no fields";
  return s + "`, expected " + internal::names_list(keys.data(), keys.size());
}
// The span views the caller's braced list, which lives until the end of the calling expression;
// the names are copied into the message before that.
std::string unknown_field(std::string_view key, std::initializer_list<std::string_view> keys) {
  return unknown_field(key, std::span<const std::string_view>(keys.begin(), keys.size()));
}
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string s = "unknown variant `";
  internal::lossy_utf8(s, name);
  if (names.empty()) return s + "`, there are no variants";
  return s + "`, expected " + internal::names_list(names.data(), names.size());
}
std::string unknown_variant(std::string_view name, std::initializer_list<std::string_view> names) {
  return unknown_variant(name, std::span<const std::string_view>(names.begin(), names.size()));
}

namespace internal {

// The keys a record accepts, those of an embedded record in its place.
std::string unknown_field(std::string_view key, const RecordInfo& record) {
  std::vector<std::string_view> names;
  for (std::uint32_t i = 0; i < record.count; ++i) {
    const Field& f = record.fields[i];
    if (f.presence == Presence::Flatten) {
      const auto* inner = static_cast<const RecordInfo*>(f.type->info);
      // Expands one level only, as flattened_key does: a Flatten field inside the embedded record
      // would be listed under its own key.
      for (std::uint32_t j = 0; j < inner->count; ++j) names.push_back(inner->fields[j].key);
    } else {
      names.push_back(f.key);
    }
  }
  // The qualification is needed: inside this namespace the plain name finds the internal overload,
  // which hides the one taking a list of names.
  return json::unknown_field(key, names);
}

std::string unknown_variant(std::string_view word, const std::string_view* words, std::size_t count) {
  return json::unknown_variant(word, std::span<const std::string_view>(words, count));
}

std::string record_expected(const RecordInfo& r) {
  std::string s = r.options.variant ? "struct variant " : "struct ";
  s.append(r.name);
  return s;
}

// Counts through positional_count, so a record of three fields with positional_fields set to 2
// gives "with 2 elements", while a setting of 0 counts all three.
std::string positional_expected(const RecordInfo& r) {
  const std::uint32_t n = positional_count(r);
  return record_expected(r) + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

std::string elements_in_sequence(std::size_t n) {
  return n == 1 ? std::string("1 element in sequence") : std::to_string(n) + " elements in sequence";
}

namespace {
std::string expectation_text(const TypeOps& t) {
  switch (t.tag) {
    case TypeTag::Bool:
      return "a boolean";
    case TypeTag::U8:
      return "u8";
    case TypeTag::U16:
      return "u16";
    case TypeTag::U32:
      return "u32";
    case TypeTag::U64:
      return "u64";
    case TypeTag::Usize:
      return "usize";
    case TypeTag::I8:
      return "i8";
    case TypeTag::I16:
      return "i16";
    case TypeTag::I32:
      return "i32";
    case TypeTag::I64:
      return "i64";
    case TypeTag::F32:
      return "f32";
    case TypeTag::F64:
      return "f64";
    case TypeTag::String:
      return "a string";
    case TypeTag::PathString:
      return "path string";
    case TypeTag::Any:
      return "any valid JSON value";
    case TypeTag::Optional:
      // An optional is named by what it wraps, through any nesting, so the text does not mention
      // null.
      return expectation_text(*t.elem);
    case TypeTag::List:
      return "a sequence";
    case TypeTag::Map:
      return "a map";
    case TypeTag::Array:
      return "an array of length " + std::to_string(t.fixed);
    case TypeTag::Record:
      return record_expected(*static_cast<const RecordInfo*>(t.info));
    case TypeTag::Enum:
      return "string or map";
    case TypeTag::Tagged:
      return "internally tagged enum " + std::string(static_cast<const TaggedInfo*>(t.info)->name);
    case TypeTag::Untagged:
      return "untagged enum " + std::string(static_cast<const UntaggedInfo*>(t.info)->name);
    case TypeTag::Custom:
      return std::string(static_cast<const CustomInfo*>(t.info)->name);
  }
  return "a value";
}
}  // namespace

void write_expected(const TypeOps& t, std::string& message) { message += expectation_text(t); }

std::string expected_of(const TypeOps& t) {
  std::string expected;
  write_expected(t, expected);
  return expected;
}

std::string with_position(std::string_view message, std::string_view text, std::size_t index) {
  if (index > text.size()) index = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  std::string s(message);
  s += " at line " + std::to_string(line) + " column " + std::to_string(index - line_start);
  return s;
}

namespace {

// Not printable in a quoted description (Rust's Debug escaping, abridged): controls, format
// characters, separators, private use, non-characters and combining marks.
bool escape_in_description(std::uint32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0xAD || c == 0x34F || c == 0x61C || c == 0x180E) return true;
  if (c >= 0x300 && c <= 0x36F) return true;
  if (c >= 0x483 && c <= 0x489) return true;
  if (c >= 0x1AB0 && c <= 0x1AFF) return true;
  if (c >= 0x1DC0 && c <= 0x1DFF) return true;
  if (c >= 0x200B && c <= 0x200F) return true;
  if (c >= 0x2028 && c <= 0x202E) return true;
  if (c >= 0x2060 && c <= 0x206F) return true;
  if (c >= 0x20D0 && c <= 0x20FF) return true;
  if (c >= 0xE000 && c <= 0xF8FF) return true;
  if (c >= 0xFE00 && c <= 0xFE0F) return true;
  if (c >= 0xFE20 && c <= 0xFE2F) return true;
  if (c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || c == 0xFFFE || c == 0xFFFF) return true;
  if (c >= 0xE0000 && c <= 0xE0FFF) return true;
  if (c >= 0xF0000) return true;
  // Catches the last two code points of every plane, such as 0x1FFFE and 0x1FFFF, both of which
  // leave 0xFFFE under the mask.
  if ((c & 0xFFFE) == 0xFFFE) return true;
  return false;
}

}  // namespace

void lossy_utf8(std::string& out, std::string_view s) { out += replace_invalid_utf8(s); }

namespace {
// Takes apart the shortest scientific form that to_chars writes. 1234.5 becomes "1.2345e+03",
// hence digits "12345", len 5 and exp10 4, meaning 0.12345 * 10^4. The value must be finite: the
// scan for 'e' relies on that form, which "inf" and "nan" do not have.
template <class F>
Digits digits_of(F v) {
  Digits d{};
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const char* p = buf;
  d.negative = (*p == '-');
  if (d.negative) ++p;
  int len = 0;
  d.buf[len++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') d.buf[len++] = *p++;
  }
  ++p;  // 'e'
  // to_chars puts a sign after the 'e' even for positive exponents, so one character can be
  // stepped over unconditionally.
  const bool eneg = (*p == '-');
  ++p;  // sign
  int e = 0;
  while (p < r.ptr) e = e * 10 + (*p++ - '0');
  d.len = len;
  // The added 1 moves the decimal point from behind the first digit to in front of it, as Digits
  // defines its exponent.
  d.exp10 = (eneg ? -e : e) + 1;
  return d;
}
}  // namespace

Digits shortest_digits(double v) { return digits_of(v); }
// Must stay at float width: 0.1f has the single digit 1 here, but widened to double first it would
// need many more digits to round-trip.
Digits shortest_digits_f32(float v) { return digits_of(v); }

// Writes no terminator and checks no room; the caller provides the buffer and uses the returned
// end. exp10 is the place of the decimal point relative to the digits, and it alone chooses
// between plain and exponent form.
char* layout(char* out, const Digits& d, int lo, int hi, bool plus_sign) {
  if (d.negative) *out++ = '-';
  const int kk = d.exp10;
  const int n = d.len;
  if (lo < kk && kk <= hi) {
    // The point lies at or behind the last digit: "12" with exp10 4 is padded to "1200" and closed
    // with ".0", so a whole number still shows a fraction.
    if (kk >= n) {
      std::memcpy(out, d.buf, static_cast<std::size_t>(n));
      out += n;
      std::memset(out, '0', static_cast<std::size_t>(kk - n));
      out += kk - n;
      *out++ = '.';
      *out++ = '0';
    } else if (kk > 0) {
      // The point falls between digits: "12345" with exp10 2 gives "12.345".
      std::memcpy(out, d.buf, static_cast<std::size_t>(kk));
      out += kk;
      *out++ = '.';
      std::memcpy(out, d.buf + kk, static_cast<std::size_t>(n - kk));
      out += n - kk;
    } else {
      *out++ = '0';
      *out++ = '.';
      // The value is below 0.1 or has its point right before the first digit: "12" with exp10 -2
      // needs two zeros after the point and gives "0.0012"; exp10 0 needs none.
      std::memset(out, '0', static_cast<std::size_t>(-kk));
      out += -kk;
      std::memcpy(out, d.buf, static_cast<std::size_t>(n));
      out += n;
    }
    return out;
  }
  *out++ = d.buf[0];
  // A single digit takes no point, giving "1e+20" and not "1.e+20".
  if (n > 1) {
    *out++ = '.';
    std::memcpy(out, d.buf + 1, static_cast<std::size_t>(n - 1));
    out += n - 1;
  }
  *out++ = 'e';
  // Exponent form has one digit before the point where exp10 assumes none, so "12" with exp10 20
  // is written as 1.2e+19.
  int e = kk - 1;
  if (e < 0) {
    *out++ = '-';
    e = -e;
  } else if (plus_sign) {
    *out++ = '+';
  }
  return std::to_chars(out, out + 8, e).ptr;
}

void append_layout(std::string& out, const Digits& d, int lo, int hi, bool plus_sign) {
  char buf[kMaxFloatText];
  // With the bounds used in this code the longest result is 24 bytes, a sign, 17 digits, the point
  // and a three-digit negative exponent, well within the buffer.
  out.append(buf, layout(buf, d, lo, hi, plus_sign));
}

namespace {

// Grows by one for each NaN or infinity written and is not reset here. To learn whether one write
// met any, compare engine::non_finite_numbers_written() before and after it on the same thread.
thread_local std::uint64_t non_finite_written = 0;

// The forms both widths share: non-finite numbers as null, and the two zeros.
// Returns the end of what was written, or nullptr when `v` needs its digits laid out.
char* write_special_float(char* out, double v) {
  if (!std::isfinite(v)) {
    ++non_finite_written;
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  if (v != 0) return nullptr;
  // Negative zero compares equal to zero, so only signbit can tell that "-0.0" is due.
  if (std::signbit(v)) *out++ = '-';
  std::memcpy(out, "0.0", 3);
  return out + 3;
}

}  // namespace

// The bounds give plain form from 1e-5 up to but not including 1e16: 1e15 is written as
// "1000000000000000.0" and 1e16 as "1e+16".
char* write_f64(char* out, double v) {
  if (char* end = write_special_float(out, v)) return end;
  return layout(out, shortest_digits(v), -5, 16, true);
}

// Plain form runs from 1e-6 up to but not including 1e13. Widening to double for the special cases
// is exact, but the digits must come from the float itself.
char* write_f32(char* out, float v) {
  if (char* end = write_special_float(out, v)) return end;
  return layout(out, shortest_digits_f32(v), -6, 13, true);
}

Value normalize(const Value& content) {
  switch (content.kind()) {
    case Kind::Array: {
      Array out;
      out.reserve(content.as_array().size());
      for (const Value& v : content.as_array()) out.push_back(normalize(v));
      return Value(std::move(out));
    }
    case Kind::Object: {
      std::vector<Member> members;
      members.reserve(content.as_object().size());
      // Members are passed on in stored order with repeated keys still present, because which of
      // them is last decides the one that is kept.
      for (const Member& m : content.as_object().raw_members())
        members.emplace_back(m.first, normalize(m.second));
      return Value(Object::from_parsed_members(std::move(members)));
    }
    case Kind::Int:
      return Value::from_int(content.as_int());
    default:
      return content;
  }
}

}  // namespace internal

namespace engine {
std::uint64_t non_finite_numbers_written() { return internal::non_finite_written; }
}  // namespace engine

using namespace internal;

namespace {
// Bytes from 0x7F up are not escaped, so UTF-8 sequences go out unchanged. This set must match
// has_special without `high`: append_quoted skips eight bytes on its word, and a byte added only
// here would slip through unescaped.
constexpr bool escaped_byte(unsigned c) { return c < 0x20 || c == '"' || c == '\\'; }
struct EscapeTable {
  bool bytes[256];
  constexpr EscapeTable() : bytes() {
    for (unsigned c = 0; c < 256; ++c) bytes[c] = escaped_byte(c);
  }
};
constexpr EscapeTable kEscape;
}  // namespace

// Scans for the first byte to escape before writing anything. A clean text is then copied whole;
// otherwise the clean runs are copied in bulk between escapes.
void append_quoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  const char* p = text.data();
  const char* end = p + text.size();
  const char* q = p;
  while (end - q >= 8 && !has_special(load8(q), false)) q += 8;
  while (q != end && !kEscape.bytes[static_cast<unsigned char>(*q)]) ++q;
  // 62 bytes and the two quotes fill the 64-byte piece exactly, so the limit and the array size
  // must change together.
  if (q == end && text.size() <= 62) {
    // A short text with nothing to escape (most names and identifiers) goes out in one piece.
    char piece[64];
    piece[0] = '"';
    std::memcpy(piece + 1, p, text.size());
    piece[text.size() + 1] = '"';
    out.append(piece, text.size() + 2);
    return;
  }
  out += '"';
  if (q == end) {
    out.append(p, text.size());
    out += '"';
    return;
  }
  // The run starts at the beginning of the text although scanning resumes at the first special
  // byte, so the clean prefix already passed goes out with the first flush.
  const char* run = p;
  p = q;
  while (p != end) {
    if (end - p >= 8 && !has_special(load8(p), false)) {
      p += 8;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(*p);
    if (!kEscape.bytes[c]) {
      ++p;
      continue;
    }
    // Flushes the clean bytes before the escape. For a"b this writes a, then the escaped quote,
    // and b follows in the append after the loop.
    out.append(run, p);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    run = ++p;
  }
  out.append(run, p);
  out += '"';
}

void append_f64(std::string& out, double v) {
  char buf[kMaxFloatText];
  out.append(buf, write_f64(buf, v));
}

void append_f32(std::string& out, float v) {
  char buf[kMaxFloatText];
  out.append(buf, write_f32(buf, v));
}

// Differs from write_f64 in messages: non-finite values are named, nothing is counted, and the
// exponent has no plus sign, so 1e16 reads "1e16" and not "1e+16".
std::string describe_f64(double v) {
  std::string out;
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  append_layout(out, shortest_digits(v), -5, 16, false);
  return out;
}

std::string describe_string(std::string_view s) {
  std::string out = "string \"";
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    std::uint32_t cp;
    std::size_t len = utf8_sequence(p + i, n - i, cp);
    // utf8_sequence may leave cp unset or half built on failure, so it is replaced here. Stepping
    // one byte guarantees progress and gives a replacement character for each bad byte: a text
    // ending in the cut-off pair E2 82 shows two.
    if (len == 0) {
      cp = 0xFFFD;
      len = 1;
    }
    i += len;
    // In these cases `continue` goes on to the next character of the enclosing loop; only the
    // default's `break` reaches the code below the switch.
    switch (cp) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    if (escape_in_description(cp)) {
      char buf[16];
      int k = std::snprintf(buf, sizeof buf, "\\u{%x}", cp);
      out.append(buf, static_cast<std::size_t>(k));
    } else {
      append_utf8(out, cp);
    }
  }
  out += '"';
  return out;
}

// The wide loops only pass over ASCII; everything else is judged by utf8_sequence, which also
// refuses overlong forms, surrogates and sequences cut off by the end.
bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Stored text is mostly ASCII: pass it thirty-two, then eight bytes at a time.
    while (n - i >= 32) {
      std::uint64_t w[4];
      std::memcpy(w, p + i, 32);
      // A byte outside ASCII has its top bit set, and OR-ing the four words lets one test cover
      // all 32 bytes.
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL) break;
      i += 32;
    }
    while (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    // The loops above may have consumed the whole text, and p[i] would then lie past its end.
    if (i == n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::uint32_t cp;
    std::size_t len = utf8_sequence(p + i, n - i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// Has no leading slash and leaves keys as they stand: the steps items, 2 and name give
// "items/2/name", and an empty path gives an empty text.
std::string format_path(std::span<const PathSegment> path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) out += '/';
    if (path[i].is_index) {
      out += std::to_string(path[i].index);
    } else {
      out.append(path[i].key);
    }
  }
  return out;
}

// Builds a JSON Pointer, with a slash before each step. Escaping character by character keeps the
// '~' of a written "~1" from being escaped again: the key a/b~c gives "/a~1b~0c".
std::string unknown_key_pointer(std::span<const PathSegment> path) {
  std::string out;
  for (const PathSegment& step : path) {
    out += '/';
    if (step.is_index) {
      out += std::to_string(step.index);
      continue;
    }
    for (char c : step.key) {
      if (c == '~') {
        out += "~0";
      } else if (c == '/') {
        out += "~1";
      } else {
        out += c;
      }
    }
  }
  return out;
}

void UnknownKeyPointers::unknown_key(std::span<const PathSegment> path) {
  std::string pointer = unknown_key_pointer(path);
  // The binary search needs pointers_ sorted, and inserting at the found place keeps it so,
  // without duplicates. The order is that of bytes, so "/a/10" stands before "/a/2", and the same
  // key under different list indexes is kept once for each.
  auto at = std::lower_bound(pointers_.begin(), pointers_.end(), pointer);
  if (at == pointers_.end() || *at != pointer) pointers_.insert(at, std::move(pointer));
}

std::string describe_value(const Value& v) { return internal::describe(v); }

std::string invalid_type_message(const Value& found, std::string_view expected) {
  return internal::invalid_type(internal::describe(found), expected);
}

}  // namespace sorvel::json

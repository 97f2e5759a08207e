// The JSON text reader (plain and strict) and the Value writers.
#include "json/text.hpp"

#include <unordered_set>

#include "json/internal.hpp"
#include "json/utf8/digit_values.hpp"

namespace sorvel::json {
namespace internal {

namespace {

// A plain comparison of characters: unlike std::isdigit it ignores the locale and takes the
// negative char values of UTF-8 bytes without harm.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether an out-of-range decimal token is an underflow (tiny) rather than an overflow.
bool token_is_tiny(const char* b, const char* e) {
  // Works out the decimal exponent of the first non-zero digit; the token is tiny when that is
  // negative. 123.4e-400 gives 2 - 400 = -398, an underflow, while 1e400 gives 400.
  const char* p = b;
  if (p < e && *p == '-') ++p;
  long long mag = 0;
  bool found = false;
  long long int_len = 0;
  while (p < e && is_digit(*p)) {
    if (!found && *p != '0') {
      found = true;
      mag = -int_len;  // adjusted below
    }
    ++int_len;
    ++p;
  }
  // For 123 no digit stands before the first significant one, so mag becomes 0 + 3 - 1 = 2.
  if (found) mag += int_len - 1;
  if (p < e && *p == '.') {
    ++p;
    long long j = 0;
    while (p < e && is_digit(*p)) {
      if (!found && *p != '0') {
        found = true;
        // The first place after the point is 10^-1, so 0.001 gives -3.
        mag = -(j + 1);
      }
      ++j;
      ++p;
    }
  }
  long long exp = 0;
  if (p < e && (*p == 'e' || *p == 'E')) {
    ++p;
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) neg = (*p++ == '-');
    while (p < e && is_digit(*p)) {
      // Growth stops at nine digits, so an exponent of any length cannot overflow.
      if (exp < 100000000) exp = exp * 10 + (*p - '0');
      ++p;
    }
    if (neg) exp = -exp;
  }
  return mag + exp < 0;
}

}  // namespace

std::uint16_t TextPosition::hex4() {
  if (end_ - p_ < 4) {
    p_ = end_;
    fail(kEofString);
  }
  int a = hex_digit(p_[0]), b = hex_digit(p_[1]), c = hex_digit(p_[2]), d = hex_digit(p_[3]);
  p_ += 4;
  // hex_digit gives -1 for a bad digit, and the combined value is negative as soon as one part is,
  // so one test covers all four.
  if ((a | b | c | d) < 0) fail(kInvalidEscape);
  return static_cast<std::uint16_t>((a << 12) | (b << 8) | (c << 4) | d);
}

// Called with the backslash already consumed. An escape from D800 to DBFF must be followed at once
// by a second one from DC00 to DFFF, because half a pair is not a character UTF-8 can hold.
void TextPosition::parse_escape(std::string& out) {
  if (p_ == end_) fail(kEofString);
  char ch = *p_++;
  switch (ch) {
    case '"':
      out += '"';
      return;
    case '\\':
      out += '\\';
      return;
    case '/':
      out += '/';
      return;
    case 'b':
      out += '\b';
      return;
    case 'f':
      out += '\f';
      return;
    case 'n':
      out += '\n';
      return;
    case 'r':
      out += '\r';
      return;
    case 't':
      out += '\t';
      return;
    case 'u':
      break;
    default:
      fail(kInvalidEscape);
  }
  std::uint32_t n = hex4();
  if (n >= 0xDC00 && n <= 0xDFFF) fail(kLoneSurrogate);
  if (n < 0xD800 || n > 0xDBFF) {
    append_utf8(out, n);
    return;
  }
  if (p_ == end_) fail(kEofString);
  if (*p_ != '\\') {
    // The wrong byte is stepped over before failing, so the position reported takes it in.
    ++p_;
    fail(kUnexpectedEndOfHex);
  }
  ++p_;
  if (p_ == end_) fail(kEofString);
  if (*p_ != 'u') {
    ++p_;
    fail(kUnexpectedEndOfHex);
  }
  ++p_;
  std::uint32_t n2 = hex4();
  if (n2 < 0xDC00 || n2 > 0xDFFF) fail(kLoneSurrogate);
  append_utf8(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
}

// Expects the opening quote to be consumed and leaves the position after the closing one. The
// result points into the text, or into scratch once an escape was met, so a caller must copy it
// before scratch is used again or goes away.
std::string_view TextPosition::parse_string(std::string& scratch) {
  const char* start = p_;
  bool bad_utf8 = false;
  // No escape yet: the result is a view into the text.
  for (;;) {
    // The tests below rely on this stopping at a quote, a backslash, a control character, a byte
    // from 0x80 up or the end; what passes the other tests is taken for a backslash.
    p_ = plain_string_end(p_, end_);
    if (p_ == end_) fail(kEofString);
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      std::string_view out(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      if (bad_utf8) fail(kInvalidUnicode);
      return out;
    }
    if (c >= 0x80) {
      std::uint32_t cp;
      std::size_t len =
          utf8_sequence(reinterpret_cast<const unsigned char*>(p_), static_cast<std::size_t>(end_ - p_), cp);
      if (len == 0) {
        // Remembered but not reported until the closing quote, so a control character, a bad
        // escape or the end of the text met later in the string is the error given instead. The
        // length of 1 keeps the loop moving.
        bad_utf8 = true;
        len = 1;
      }
      p_ += len;
      continue;
    }
    if (c < 0x20) {
      ++p_;
      fail(kControlChar);
    }
    break;  // backslash
  }
  // Copies what stands before the first backslash and drops what an earlier string left in
  // scratch. The position stays on the backslash, so the loop below starts with an empty run and
  // goes straight to the escape.
  scratch.assign(start, p_);
  for (;;) {
    const char* run = p_;
    p_ = plain_string_end(p_, end_);
    scratch.append(run, p_);
    if (p_ == end_) fail(kEofString);
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      if (bad_utf8) fail(kInvalidUnicode);
      return scratch;
    }
    if (c >= 0x80) {
      std::uint32_t cp;
      std::size_t len =
          utf8_sequence(reinterpret_cast<const unsigned char*>(p_), static_cast<std::size_t>(end_ - p_), cp);
      if (len == 0) {
        bad_utf8 = true;
        len = 1;
      }
      scratch.append(p_, len);
      p_ += len;
      continue;
    }
    if (c < 0x20) {
      ++p_;
      fail(kControlChar);
    }
    ++p_;
    parse_escape(scratch);
  }
}

// A skipped string is held to UTF-8 as a read one is: a damaged byte anywhere in a stored file
// makes the whole file unreadable, also where a narrow view of it passes the value over.
void TextPosition::skip_string() {
  bool bad_utf8 = false;
  for (;;) {
    p_ = plain_string_end(p_, end_);
    if (p_ == end_) fail(kEofString);
    char c = *p_;
    if (static_cast<unsigned char>(c) >= 0x80) {
      std::uint32_t cp;
      std::size_t len =
          utf8_sequence(reinterpret_cast<const unsigned char*>(p_), static_cast<std::size_t>(end_ - p_), cp);
      if (len == 0) {
        bad_utf8 = true;
        len = 1;
      }
      p_ += len;
      continue;
    }
    if (c == '"') {
      ++p_;
      if (bad_utf8) fail(kInvalidUnicode);
      return;
    }
    if (c == '\\') {
      ++p_;
      if (p_ == end_) fail(kEofString);
      char e = *p_++;
      switch (e) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          break;
        case 'u':
          // The digits are checked but their value is dropped; the pairing of surrogates is judged
          // only in parse_escape.
          hex4();
          break;
        default:
          fail(kInvalidEscape);
      }
      continue;
    }
    // The other bytes the scan stops at were handled above, so this one is a control character.
    ++p_;
    fail(kControlChar);
  }
}

// Matches the rest of a keyword whose first letter the caller consumed. It does not look past the
// last letter: in "nullx" the x is left for whatever reads next to refuse.
void TextPosition::parse_ident(const char* rest) {
  for (; *rest; ++rest) {
    if (p_ == end_) fail(kEofValue);
    if (*p_ != *rest) {
      ++p_;
      fail(kExpectedIdent);
    }
    ++p_;
  }
}

// The caller must have peeked a byte, since the first one is read without an end check. Integers
// that fit become UInt or Int, all else Float. The token's bounds and its mantissa and exponent
// are kept too; the last two hold the whole number only when fast is set.
Number TextPosition::parse_number() {
  Number n;
  n.begin = p_;
  bool neg = false;
  if (*p_ == '-') {
    neg = true;
    ++p_;
  }
  if (p_ == end_) fail(kEofValue);
  char c = *p_++;
  std::uint64_t sig = 0;
  bool overflow = false;
  if (c == '0') {
    // A leading zero must stand alone: 0 and 0.5 pass, 01 is refused.
    if (p_ != end_ && is_digit(*p_)) fail_peek(kInvalidNumber);
  } else if (c >= '1' && c <= '9') {
    sig = static_cast<std::uint64_t>(c - '0');
    while (p_ != end_ && is_digit(*p_)) {
      unsigned d = static_cast<unsigned>(*p_ - '0');
      if (!overflow) {
        // Tests before multiplying, so sig never wraps. With sig at 1844674407370955161 a further
        // 5 gives exactly the 64-bit maximum and is taken, while a 6 sets overflow. The remaining
        // digits are then only stepped over.
        if (sig > (UINT64_MAX - d) / 10) {
          overflow = true;
        } else {
          sig = sig * 10 + d;
        }
      }
      ++p_;
    }
  } else {
    fail(kInvalidNumber);
  }
  // An integer too large for 64 bits is not an error; it is read as a double.
  bool is_float = overflow;
  // Clinger's fast path: a mantissa below 2^53 and a power of ten up to 22 give the correctly
  // rounded double with one multiplication or division.
  std::uint64_t mant = sig;
  bool mant_ok = !overflow && sig < (std::uint64_t(1) << 53);
  int exp10 = 0;
  if (p_ != end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_) fail_peek(kEofValue);
    if (!is_digit(*p_)) fail_peek(kInvalidNumber);
    while (p_ != end_ && is_digit(*p_)) {
      // Fraction digits join the mantissa and lower the exponent: 1.25 becomes 125 and -2.
      // Trailing zeros count as well, so 1 followed by sixteen zero decimals passes 2^53 and
      // leaves the fast path.
      if (mant_ok) {
        mant = mant * 10 + static_cast<unsigned>(*p_ - '0');
        --exp10;
        if (mant >= (std::uint64_t(1) << 53)) mant_ok = false;
      }
      ++p_;
    }
    is_float = true;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    bool eneg = false;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) eneg = (*p_++ == '-');
    if (p_ == end_) fail(kEofValue);
    if (!is_digit(*p_)) {
      ++p_;
      fail(kInvalidNumber);
    }
    int e = 0;
    while (p_ != end_ && is_digit(*p_)) {
      // Capped at five digits so that int cannot overflow; such an exponent is far outside the
      // fast range, and the slow path reads the token's text again.
      if (e < 10000) e = e * 10 + (*p_ - '0');
      ++p_;
    }
    exp10 += eneg ? -e : e;
    is_float = true;
  }
  n.end = p_;
  n.mant = mant;
  n.exp10 = exp10;
  // 1.5e3 has mantissa 15 and exponent -1 + 3 = 2, so it is fast and comes out as 15 * 100.
  n.fast = mant_ok && exp10 >= -22 && exp10 <= 22;
  n.negative = neg;
  if (!is_float) {
    if (!neg) {
      n.kind = Kind::UInt;
      n.u = sig;
      return n;
    }
    // The limit is 2^63, one more than the largest positive int64, so that -9223372036854775808
    // still fits; the unsigned subtraction gives its bit pattern. Anything lower falls through and
    // becomes a double.
    if (sig != 0 && sig <= (std::uint64_t(1) << 63)) {
      n.kind = Kind::Int;
      n.i = static_cast<std::int64_t>(0 - sig);
      return n;
    }
    // No integer can hold the sign of zero, so "-0" is kept as a floating -0.0.
    if (sig == 0) {
      n.kind = Kind::Float;
      n.f = -0.0;
      return n;
    }
  }
  if (n.fast) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double v = static_cast<double>(mant);
    v = exp10 < 0 ? v / kPow10[-exp10] : v * kPow10[exp10];
    n.kind = Kind::Float;
    n.f = neg ? -v : v;
    return n;
  }
  n.kind = Kind::Float;
  double v = 0;
  // The grammar was checked above, so only the range can fail here. from_chars gives the same code
  // for both ends and leaves v alone: 1e400 is refused, while 1e-400 becomes 0 and -1e-400 becomes
  // -0.0.
  auto r = std::from_chars(n.begin, n.end, v);
  if (r.ec == std::errc::result_out_of_range) {
    if (!token_is_tiny(n.begin, n.end)) fail(kNumberOutOfRange);
    v = neg ? -0.0 : 0.0;
  }
  n.f = v;
  return n;
}

void TextPosition::skip_value(bool limit_depth) {
  // Iterative, after serde_json's ignore_value: the frames live on the heap, not the stack.
  std::string frames;
  // The innermost open container, held apart from frames, which stores only those outside it; a
  // container with no other inside it never touches the string.
  char enclosing = 0;
  for (;;) {
    int peek = peek_ws();
    if (peek < 0) fail_peek(kEofValue);
    char frame = 0;
    switch (peek) {
      case 'n':
        eat();
        parse_ident("ull");
        break;
      case 't':
        eat();
        parse_ident("rue");
        break;
      case 'f':
        eat();
        parse_ident("alse");
        break;
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': {
        // Syntax only: a skipped number is never converted.
        if (*p_ == '-') ++p_;
        if (p_ == end_) fail(kEofValue);
        char c = *p_++;
        if (c == '0') {
          if (p_ != end_ && is_digit(*p_)) fail_peek(kInvalidNumber);
        } else if (c >= '1' && c <= '9') {
          while (p_ != end_ && is_digit(*p_)) ++p_;
        } else {
          fail(kInvalidNumber);
        }
        if (p_ != end_ && *p_ == '.') {
          ++p_;
          if (p_ == end_) fail_peek(kEofValue);
          if (!is_digit(*p_)) fail_peek(kInvalidNumber);
          while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
          ++p_;
          if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
          if (p_ == end_) fail(kEofValue);
          if (!is_digit(*p_)) {
            ++p_;
            fail(kInvalidNumber);
          }
          while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        break;
      }
      case '"':
        eat();
        skip_string();
        break;
      case '[':
      case '{':
        if (limit_depth) enter();
        // The container around the new one goes onto the stack; the new one travels in frame until
        // its first element or key is reached.
        if (enclosing) frames += enclosing;
        enclosing = 0;
        eat();
        frame = static_cast<char>(peek);
        break;
      default:
        fail_peek(kExpectedValue);
    }
    bool accept_comma;
    // A container just opened may close at once but may not start with a comma. After a finished
    // value a comma or the closing bracket must follow, and with no container left the skipped
    // value is complete.
    if (frame) {
      accept_comma = false;
    } else if (enclosing) {
      frame = enclosing;
      enclosing = 0;
      accept_comma = true;
    } else if (!frames.empty()) {
      frame = frames.back();
      frames.pop_back();
      accept_comma = true;
    } else {
      return;
    }
    for (;;) {
      int c = peek_ws();
      if (c == ',' && accept_comma) {
        eat();
        // A closing bracket right after the comma is not accepted: the next value, or the key
        // check below, refuses it.
        break;
      }
      if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
        eat();
        if (limit_depth) leave();
        // The closed container was itself a value of the one outside, so the loop goes on with
        // that one. In [1,[2]] both closing brackets are consumed here, one after the other.
        if (frames.empty()) return;
        frame = frames.back();
        frames.pop_back();
        accept_comma = true;
        continue;
      }
      if (c < 0) fail_peek(frame == '[' ? kEofList : kEofObject);
      if (accept_comma) fail_peek(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
      break;
    }
    // In an object the key and its colon are taken here, so the next turn of the outer loop always
    // starts at a value.
    if (frame == '{') {
      int c = peek_ws();
      if (c == '"') {
        eat();
      } else if (c < 0) {
        fail_peek(kEofObject);
      } else {
        fail_peek(kKeyMustBeString);
      }
      skip_string();
      c = peek_ws();
      if (c == ':') {
        eat();
      } else if (c < 0) {
        fail_peek(kEofObject);
      } else {
        fail_peek(kExpectedColon);
      }
    }
    enclosing = frame;
  }
}

// Recursive, with enter and leave paired around each container to keep the nesting budget. With
// content set, an object keeps its members as they stand, repeated keys included; otherwise
// from_parsed_members settles them.
void TextPosition::parse_value(Value& out, bool content) {
  int c = peek_ws();
  if (c < 0) fail_peek(kEofValue);
  switch (c) {
    case 'n':
      eat();
      parse_ident("ull");
      out = Value();
      return;
    case 't':
      eat();
      parse_ident("rue");
      out = Value(true);
      return;
    case 'f':
      eat();
      parse_ident("alse");
      out = Value(false);
      return;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      Number n = parse_number();
      if (n.kind == Kind::UInt) {
        out = Value::from_uint(n.u);
      } else if (n.kind == Kind::Int) {
        out = Value::from_int(n.i);
      } else {
        out = Value(n.f);
      }
      return;
    }
    case '"': {
      eat();
      std::string scratch;
      std::string_view s = parse_string(scratch);
      // Copied, because the view may point into scratch, which ends with this block.
      out = Value(std::string(s));
      return;
    }
    case '[': {
      enter();
      eat();
      Array items;
      bool first = true;
      while (next_element(first)) {
        items.emplace_back();
        // The reference stays good during the call, since nested values fill their own arrays and
        // this one does not grow until the next turn.
        parse_value(items.back(), content);
      }
      eat();  // ']'
      leave();
      out = Value(std::move(items));
      return;
    }
    case '{': {
      enter();
      eat();
      std::vector<Member> members;
      bool first = true;
      std::string scratch;
      while (next_key(first)) {
        std::string_view key = parse_string(scratch);
        // The key is copied before the next one overwrites scratch, and its slot is filled in
        // place once the colon is passed.
        members.emplace_back(std::string(key), Value());
        parse_colon();
        parse_value(members.back().second, content);
      }
      eat();  // '}'
      leave();
      if (content) {
        Object o;
        o.raw_members() = std::move(members);
        out = Value(std::move(o));
      } else {
        out = Value(Object::from_parsed_members(std::move(members)));
      }
      return;
    }
    default:
      fail_peek(kExpectedValue);
  }
}

// Follows parse_value step by step without building anything. The two must change together, or
// check_parses would no longer agree with parse.
void TextPosition::check_value() {
  int c = peek_ws();
  if (c < 0) fail_peek(kEofValue);
  switch (c) {
    case 'n':
      eat();
      parse_ident("ull");
      return;
    case 't':
      eat();
      parse_ident("rue");
      return;
    case 'f':
      eat();
      parse_ident("alse");
      return;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      // Converted and not merely skipped, because a number out of range, such as 1e400, must be
      // refused here too.
      parse_number();
      return;
    case '"': {
      eat();
      std::string scratch;
      // skip_string would not do here: it lets a lone surrogate through, which parse_string
      // refuses.
      parse_string(scratch);
      return;
    }
    case '[': {
      enter();
      eat();
      bool first = true;
      while (next_element(first)) check_value();
      eat();  // ']'
      leave();
      return;
    }
    case '{': {
      enter();
      eat();
      bool first = true;
      std::string scratch;
      while (next_key(first)) {
        parse_string(scratch);
        parse_colon();
        check_value();
      }
      eat();  // '}'
      leave();
      return;
    }
    default:
      fail_peek(kExpectedValue);
  }
}

void TextPosition::fail_invalid_type(std::string_view expected) {
  // A sequence or a map is named without reading it; any other value is read as it stands
  // (with the same errors) and described.
  int c = peek_ws();
  std::string found;
  if (c == '[') {
    found = "sequence";
  } else if (c == '{') {
    found = "map";
  } else {
    // A malformed scalar fails inside parse_value, so its syntax error comes before the complaint
    // about its type.
    Value scalar;
    parse_value(scalar, false);
    found = describe(scalar);
  }
  // A scalar has been consumed by now, while a sequence or map still has its opening bracket
  // unread, and the position given differs accordingly.
  fail(invalid_type(found, expected));
}

}  // namespace internal

using namespace internal;

namespace {

// Runs one reader over the whole text and turns the TextError it throws into an Error. The value
// is returned only once nothing but white space is left.
template <class F>
Result<Value> run_text(std::string_view text, F&& body) {
  try {
    TextPosition r(text);
    Value v;
    body(r, v);
    if (r.peek_ws() >= 0) r.fail_peek(kTrailingCharacters);
    return v;
  } catch (TextError& e) {
    return Error{std::move(e.message)};
  }
}

// The strict reader: a recursive parser that carries the JSON pointer of the value being read.
class StrictParser {
 public:
  explicit StrictParser(TextPosition& r) : r_(r) {}

  // One pointer string serves the whole descent: each level appends its step, reads the child and
  // cuts back to mark. A repeated k in {"a":[{"k":1,"k":2}]} is thus named /a/0/k.
  void parse_strict_json_value(Value& out, std::string& pointer) {
    int c = r_.peek_ws();
    if (c == '[') {
      r_.enter();
      r_.eat();
      Array items;
      bool first = true;
      while (r_.next_element(first)) {
        std::size_t mark = pointer.size();
        pointer += '/';
        // Taken before the element is added, so the size is its index, counted from 0.
        pointer += std::to_string(items.size());
        items.emplace_back();
        parse_strict_json_value(items.back(), pointer);
        pointer.resize(mark);
      }
      r_.eat();
      r_.leave();
      out = Value(std::move(items));
      return;
    }
    if (c == '{') {
      r_.enter();
      r_.eat();
      std::vector<Member> members;
      std::unordered_set<std::string> seen;
      bool first = true;
      std::string scratch;
      while (r_.next_key(first)) {
        std::string key(r_.parse_string(scratch));
        std::size_t mark = pointer.size();
        pointer += '/';
        // JSON Pointer escaping: the key a/b becomes a~1b, so a slash inside a key cannot pass for
        // a step.
        for (char ch : key) {
          if (ch == '~') {
            pointer += "~0";
          } else if (ch == '/') {
            pointer += "~1";
          } else {
            pointer += ch;
          }
        }
        if (!seen.insert(key).second) {
          std::string message = "Duplicate JSON object key at ";
          append_quoted(message, pointer);
          message += ". The portable operation was refused; repair a copy of the source.";
          r_.fail(message);
        }
        r_.parse_colon();
        members.emplace_back(std::move(key), Value());
        parse_strict_json_value(members.back().second, pointer);
        pointer.resize(mark);
      }
      r_.eat();
      r_.leave();
      out = Value(Object::from_members(std::move(members)));
      return;
    }
    // Only scalars, stray bytes and the end of the text get here, so parse_value never descends
    // into a container behind the pointer's back.
    r_.parse_value(out, false);
    if (out.kind() == Kind::Float && !std::isfinite(out.as_double())) r_.fail("JSON number must be finite");
  }

 private:
  TextPosition& r_;
};

// Pretty form: a new line indented two spaces a level; compact form: nothing.
void line_break(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(2 * depth), ' ');
}

// Before an element of an array or a member of an object.
void element_separator(std::string& out, bool pretty, bool first, int depth) {
  // depth is that of the container, so its elements are indented one level further.
  if (!first) out += ',';
  if (pretty) line_break(out, depth + 1);
}

// Appends to out. depth matters only in the pretty form; the first line gets no indentation, since
// the caller has already placed it.
void write_value(const Value& v, std::string& out, bool pretty, int depth) {
  switch (v.kind()) {
    case Kind::Null:
      out += "null";
      return;
    case Kind::Bool:
      out += v.as_bool() ? "true" : "false";
      return;
    case Kind::UInt: {
      // The longest value, 18446744073709551615, has 20 characters, as has the lowest int64 with
      // its sign, so to_chars cannot run out of room. It writes no terminator, hence the append up
      // to r.ptr.
      char b[24];
      auto r = std::to_chars(b, b + sizeof b, v.as_uint());
      out.append(b, r.ptr);
      return;
    }
    case Kind::Int: {
      char b[24];
      auto r = std::to_chars(b, b + sizeof b, v.as_int());
      out.append(b, r.ptr);
      return;
    }
    case Kind::Float:
      // A number that is not finite is written as null, so it does not come back as a number.
      append_f64(out, v.as_double());
      return;
    case Kind::String:
      append_quoted(out, v.as_string());
      return;
    case Kind::Array: {
      const Array& a = v.as_array();
      if (a.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const Value& e : a) {
        element_separator(out, pretty, first, depth);
        first = false;
        write_value(e, out, pretty, depth + 1);
      }
      // The closing bracket goes back to the container's own level. Empty containers returned
      // earlier and stay on one line.
      if (pretty) line_break(out, depth);
      out += ']';
      return;
    }
    case Kind::Object: {
      const Object& o = v.as_object();
      if (o.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const Member& m : o) {
        element_separator(out, pretty, first, depth);
        first = false;
        append_quoted(out, m.first);
        out += pretty ? ": " : ":";
        write_value(m.second, out, pretty, depth + 1);
      }
      if (pretty) line_break(out, depth);
      out += '}';
      return;
    }
  }
}

}  // namespace

namespace internal {
// Makes the file-local writer callable from elsewhere; a depth above 0 lets a value be written
// inside a document already begun.
void write_value_text(const Value& v, std::string& out, bool pretty, int depth) {
  write_value(v, out, pretty, depth);
}
}  // namespace internal

Result<Value> parse(std::string_view text) {
  return run_text(text, [](TextPosition& r, Value& v) { r.parse_value(v, false); });
}

Result<void> check_parses(std::string_view text) {
  try {
    TextPosition r(text);
    r.check_value();
    if (r.peek_ws() >= 0) r.fail_peek(kTrailingCharacters);
    return {};
  } catch (TextError& e) {
    return Error{std::move(e.message)};
  }
}

Result<Value> read_strict_json(std::string_view text) {
  return run_text(text, [](TextPosition& r, Value& v) {
    // Starts empty, which is the JSON Pointer of the whole document.
    std::string pointer;
    StrictParser(r).parse_strict_json_value(v, pointer);
  });
}

std::string write_pretty(const Value& value) {
  std::string out;
  write_value(value, out, true, 0);
  return out;
}
std::string write_compact(const Value& value) {
  std::string out;
  write_value(value, out, false, 0);
  return out;
}
// These two overloads append and do not clear out first.
void write_pretty(const Value& value, std::string& out) { write_value(value, out, true, 0); }
void write_compact(const Value& value, std::string& out) { write_value(value, out, false, 0); }

}  // namespace sorvel::json

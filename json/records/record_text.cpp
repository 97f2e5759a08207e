// Records straight from JSON text: keyed, positional, tagged and flattened.
//
// A `kind`-tagged body is, by the rules, buffered whole and read as buffered content. Our own
// writers put the tag first, so the fast path reads such a body straight from the text under the
// buffered-content rules (TextPosition::content_mode). Any failure on the fast path falls back to
// the buffered path from the start of the outermost tagged value, so every error (message and
// position) is the buffered path's; the fuzz target checks that both paths agree.
#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include "json/field_identifiers.hpp"
#include "json/internal.hpp"
#include "json/named_readers.hpp"
#include "json/records/guarded_text.hpp"
#include "json/stored_document.hpp"
#include "json/text.hpp"
#include "json/text_peek.hpp"
#include "json/variant_bodies.hpp"

namespace sorvel::json {
namespace internal {

bool g_force_buffered_tags = false;  // tests and the fuzz target compare both paths

namespace {

void read_text_value(const TypeOps& t, void* out, TextPosition& r);

[[noreturn]] void fail_from_tree(TextPosition& r, TreeError& e) { r.fail(e.message); }

void read_tree_at(TextPosition& r, const TypeOps& t, void* out, const Value& content) {
  try {
    TreeContext ctx{true, nullptr, {}};
    read_tree(t, out, content, ctx);
  } catch (TreeError& e) {
    fail_from_tree(r, e);
  }
}

void run_check(TextPosition& r, const RecordInfo& rec, void* out) {
  if (rec.options.check) {
    Result<void> res = rec.options.check(out);
    if (!res) r.fail(res.error());
  }
}

inline bool is_number_start(int c) { return c == '-' || (c >= '0' && c <= '9'); }

// After its ':', the value of a key passed over.
void skip_passed_value(TextPosition& r) {
  if (r.content_mode) {
    // Buffering applies the nesting budget and checks strings and numbers fully.
    Value ignored;
    r.parse_value(ignored, true);
  } else {
    r.skip_value(r.limit_skipped_depth);
  }
}

// After '{' (and, on the fast path, after the tag entry): the entries up to and including '}'.
void read_keyed_body(const RecordInfo& rec, void* out, TextPosition& r, bool first,
                     std::string_view forbidden) {
  FieldMarks seen(rec.count);
  std::uint32_t hint = 0;
  const int flat = flatten_index(rec);
  const FieldFromKey identify = field_identifier_of(rec);
  Object held;
  std::string scratch;
  while (r.next_key(first)) {
    // Our own files list the fields in declaration order: try the next field's key first.
    int idx = -1;
    std::string_view key;
    if (!identify && hint < rec.count && rec.fields[hint].presence != Presence::Flatten &&
        (forbidden.empty() || rec.fields[hint].key != forbidden) && r.match_plain_key(rec.fields[hint].key)) {
      idx = static_cast<int>(hint);
      key = rec.fields[hint].key;
      ++hint;
    } else {
      key = r.parse_string(scratch);
      if (!forbidden.empty() && key == forbidden) {
        r.peek_ws();
        r.fail(duplicate_field(forbidden));
      }
      if (identify) {
        auto number = identify(key);
        if (!number) {
          r.peek_ws();
          r.fail(number.error());
        }
        idx = *number == kNoField ? -1 : static_cast<int>(*number);
      } else {
        idx = find_field(rec, key, hint);
      }
    }
    if (idx < 0) {
      if (rec.options.refuse_unknown && !flattened_key(rec, flat, key)) {
        std::string message = unknown_field(key, rec);
        r.peek_ws();
        r.fail(message);
      }
      if (flat >= 0) {
        std::string k(key);
        r.parse_colon();
        Value v;
        r.parse_value(v, true);
        held.raw_members().emplace_back(std::move(k), std::move(v));
      } else {
        r.parse_colon();
        skip_passed_value(r);
      }
      continue;
    }
    const Field& f = rec.fields[idx];
    const bool repeated = seen.test(static_cast<std::uint32_t>(idx));
    if (repeated && !f.tolerant) {
      r.peek_ws();
      r.fail(duplicate_field(f.key));
    }
    r.parse_colon();
    if (f.tolerant && (repeated || r.peek_ws() != '"')) {
      skip_passed_value(r);
      continue;
    }
    read_text_value(*f.type, f.access(out), r);
    seen.set(static_cast<std::uint32_t>(idx));
  }
  r.eat();  // '}'
  for (std::uint32_t i = 0; i < rec.count; ++i) {
    if (seen.test(i)) continue;
    const Field& f = rec.fields[i];
    if (f.presence == Presence::Required) r.fail(missing_field(f.key));
    if (f.presence == Presence::Optional && f.type->tag == TypeTag::Optional) f.type->reset(f.access(out));
  }
  if (flat >= 0) {
    const Field& f = rec.fields[flat];
    read_tree_at(r, *f.type, f.access(out), Value(std::move(held)));
  }
  run_check(r, rec, out);
}

// For a record whose length is judged first, after '[': a short array fails with the length text
// at its ']' before any element is read. The elements are only skipped to count them; a text
// that does not parse is left to the reading itself, which meets the fault where it lies.
void refuse_short_array_first(const RecordInfo& rec, TextPosition& r) {
  const char* start = r.ptr();
  const std::uint32_t count = positional_count(rec);
  std::size_t length = 0;
  bool ended = false;
  try {
    bool first = true;
    while (length < count && r.next_element(first)) {
      r.skip_value(false);  // iterative, and leaves the nesting count as it was
      ++length;
    }
    ended = length < count;
  } catch (TextError&) {
  }
  const std::int64_t unfilled = ended ? first_unfilled_field(rec, length) : -1;
  if (unfilled < 0) {
    r.set_ptr(start);
    return;
  }
  r.eat();  // ']'
  r.fail(invalid_length(static_cast<std::size_t>(unfilled), positional_expected(rec)));
}

// After '[': the elements up to and including ']'.
void read_positional_body(const RecordInfo& rec, void* out, TextPosition& r) {
  if (length_judged_first(rec)) refuse_short_array_first(rec, r);
  bool first = true;
  const std::uint32_t count = positional_count(rec);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Field& f = rec.fields[i];
    if (!r.next_element(first)) {
      if (may_be_missing_at_end(f.presence)) continue;
      r.eat();
      r.fail(invalid_length(i, positional_expected(rec)));
    }
    read_text_value(*f.type, f.access(out), r);
  }
  r.end_seq();
  run_check(r, rec, out);
}

void read_record_text(const RecordInfo& rec, void* out, TextPosition& r) {
  int c = r.peek_ws();
  if (c == '{') {
    r.enter();
    r.eat();
    read_keyed_body(rec, out, r, true, {});
    r.leave();
    return;
  }
  if (c == '[' && positional_allowed(rec)) {
    r.enter();
    r.eat();
    read_positional_body(rec, out, r);
    r.leave();
    return;
  }
  if (c < 0) r.fail_peek(kEofValue);
  r.fail_invalid_type(record_expected(rec));
}

void read_enum_text(const TypeOps& t, void* out, TextPosition& r) {
  const auto& e = *static_cast<const EnumInfo*>(t.info);
  std::string scratch;
  int c = r.peek_ws();
  if (c == '"') {
    r.eat();
    std::string_view w = r.parse_string(scratch);
    std::string refused;
    int idx = find_variant(e, w, refused);
    if (idx < 0) r.fail(refused);
    store_enum(t, out, static_cast<std::uint32_t>(idx));
    return;
  }
  if (e.words_only_in_text) {
    if (c < 0) r.fail_peek(kEofValue);
    r.fail_invalid_type("variant identifier");
  }
  if ((e.other_values_wrong_type || other_kinds_typed_in_text(e)) && c != '{') {
    if (c < 0) r.fail_peek(kEofValue);
    r.fail_invalid_type("string or map");
  }
  if (c == '{') {
    r.enter();
    r.eat();
    c = r.peek_ws();
    if (c == '}' && e.other_values_wrong_type) r.fail_peek(invalid_type("map", "map with a single key"));
    if (c == '}') r.fail_peek(kExpectedValue);
    if (c < 0) r.fail_peek(kEofValue);
    if (c != '"') r.fail_peek(kKeyMustBeString);
    r.eat();
    std::string_view w = r.parse_string(scratch);
    std::string refused;
    int idx = find_variant(e, w, refused);
    if (idx < 0 && e.other_values_wrong_type) {
      // An object of several keys is the wrong type whatever its first key: look past the value.
      const std::string unknown = refused;
      const char* after_word = r.ptr();
      r.parse_colon();
      r.skip_value(false);
      if (r.peek_ws() == ',') r.fail(invalid_type("map", "map with a single key"));
      r.set_ptr(after_word);
      r.fail(unknown);
    }
    if (idx < 0) r.fail(refused);
    r.parse_colon();
    c = r.peek_ws();
    if (c == 'n') {
      r.eat();
      r.parse_ident("ull");
    } else if (c == '{' && r.content_mode) {
      // Buffered content also takes `{}` for a word without content.
      r.enter();
      r.eat();
      if (r.peek_ws() != '}') r.fail_invalid_type("unit");
      r.eat();
      r.leave();
    } else if (c < 0) {
      r.fail_peek(kEofValue);
    } else {
      r.fail_invalid_type("unit");
    }
    c = r.peek_ws();
    if (c == '}') {
      r.eat();
      r.leave();
      store_enum(t, out, static_cast<std::uint32_t>(idx));
      return;
    }
    if (c < 0) r.fail(kEofObject);
    if (e.other_values_wrong_type) r.fail(invalid_type("map", "map with a single key"));
    r.fail(kExpectedValue);
  }
  if (c < 0) r.fail_peek(kEofValue);
  r.fail_peek(kExpectedValue);
}

std::size_t read_tag_text(const TaggedInfo& ti, TextPosition& r) {
  int c = r.peek_ws();
  if (c == '"') {
    r.eat();
    std::string scratch;
    std::string_view w = r.parse_string(scratch);
    int idx = lookup_word(ti.words, ti.count, w);
    if (idx < 0) r.fail(unknown_variant(w, ti.words, ti.count));
    return static_cast<std::size_t>(idx);
  }
  if (r.content_mode && is_number_start(c)) {
    Number n = r.parse_number();
    if (n.kind == Kind::UInt) {
      if (n.u >= ti.count) {
        r.fail(invalid_value(describe_uint(n.u), "variant index 0 <= i < " + std::to_string(ti.count)));
      }
      return static_cast<std::size_t>(n.u);
    }
    std::string found =
        n.kind == Kind::Int ? describe_int(n.i) : "floating point `" + describe_f64(n.f) + "`";
    r.fail(invalid_type(found, "variant identifier"));
  }
  if (c < 0) r.fail_peek(kEofValue);
  r.fail_invalid_type("variant identifier");
}

// The rules' path: the whole tagged value is buffered, its tag found wherever it stands in an
// object (first in an array), and the rest handed, in its order, to `finish` with the variant.
template <class Finish>
void read_tagged_held(const TypeOps& t, TextPosition& r, Finish&& finish) {
  const auto& ti = *static_cast<const TaggedInfo*>(t.info);
  int c = r.peek_ws();
  if (c == '{') {
    r.enter();
    r.eat();
    bool first = true;
    std::string scratch;
    std::size_t variant = SIZE_MAX;
    Object body;
    while (r.next_key(first)) {
      std::string_view key = r.parse_string(scratch);
      if (key == ti.tag) {
        if (variant != SIZE_MAX) {
          r.peek_ws();
          r.fail(duplicate_field(ti.tag));
        }
        r.parse_colon();
        variant = read_tag_text(ti, r);
        continue;
      }
      std::string k(key);
      r.parse_colon();
      Value v;
      r.parse_value(v, true);
      body.raw_members().emplace_back(std::move(k), std::move(v));
    }
    r.eat();
    r.leave();
    if (variant == SIZE_MAX) r.fail(missing_field(ti.tag));
    finish(variant, Value(std::move(body)));
    return;
  }
  if (c == '[') {
    r.enter();
    r.eat();
    bool first = true;
    if (!r.next_element(first)) {
      r.eat();
      r.fail(missing_field(ti.tag));
    }
    std::size_t variant = read_tag_text(ti, r);
    Array rest;
    while (r.next_element(first)) {
      rest.emplace_back();
      r.parse_value(rest.back(), true);
    }
    r.eat();
    r.leave();
    finish(variant, Value(std::move(rest)));
    return;
  }
  if (c < 0) r.fail_peek(kEofValue);
  r.fail_invalid_type("internally tagged enum " + std::string(ti.name));
}

VariantBodyReader body_reader_of(const TypeOps& alt) {
  return alt.tag == TypeTag::Record ? variant_body_reader_of(*static_cast<const RecordInfo*>(alt.info)) : nullptr;
}

// ... its body then read as content, by the variant's body reader when it has one.
void read_tagged_buffered(const TypeOps& t, void* out, TextPosition& r) {
  read_tagged_held(t, r, [&](std::size_t variant, Value&& held) {
    const TypeOps& alt = *t.alternatives[variant];
    void* p = t.emplace_index(out, variant);
    if (const VariantBodyReader read = body_reader_of(alt)) {
      if (Result<void> body = read(std::move(held), p); !body) r.fail(body.error());
      return;
    }
    read_tree_at(r, alt, p, held);
  });
}

void read_tagged_text(const TypeOps& t, void* out, TextPosition& r) {
  const auto& ti = *static_cast<const TaggedInfo*>(t.info);
  if (!g_force_buffered_tags && r.peek_ws() == '{') {
    const char* start = r.ptr();
    const int depth = r.remaining_depth();
    const bool outer = !r.content_mode;
    try {
      r.enter();
      r.eat();
      if (r.peek_ws() == '"') {
        r.eat();
        std::string scratch;
        std::string_view key = r.parse_string(scratch);
        if (key == ti.tag) {
          r.parse_colon();
          std::size_t variant = read_tag_text(ti, r);
          r.content_mode = true;
          const TypeOps& alt = *t.alternatives[variant];
          // A variant with a body reader of its own takes the rest of the object through its text
          // form, or, having none, its body buffered.
          if (alt.tag == TypeTag::Record) {
            const auto& rec = *static_cast<const RecordInfo*>(alt.info);
            const VariantBodyTextReader text = variant_body_text_reader_of(rec);
            if (text != nullptr || variant_body_reader_of(rec) == nullptr) {
              void* p = t.emplace_index(out, variant);
              if (text != nullptr) {
                r.body_tag = ti.tag;
                if (Result<void> body = text(r, p); !body) throw TextError{body.error()};
              } else {
                read_keyed_body(rec, p, r, false, ti.tag);
              }
              r.leave();
              r.content_mode = !outer;
              return;
            }
          }
        }
      }
    } catch (TextError&) {
      if (!outer) throw;
    }
    r.content_mode = !outer;
    r.set_ptr(start);
    r.set_remaining_depth(depth);
  }
  read_tagged_buffered(t, out, r);
}

// A 32-bit field, optional or not, refuses a number past the 32-bit range, as the value and
// buffered paths do: kept as an infinity it would be written as null and lost.
void read_float_text(const TypeOps& t, void* out, TextPosition& r) {
  Number n = r.parse_number();
  if (t.tag == TypeTag::F64) {
    *static_cast<double*>(out) = n.kind == Kind::UInt  ? static_cast<double>(n.u)
                                 : n.kind == Kind::Int ? static_cast<double>(n.i)
                                                       : n.f;
    return;
  }
  if (r.content_mode) {
    // As the buffered path: narrowed from the 64-bit reading, and refused where it overflows.
    if (n.kind == Kind::Float && std::isfinite(n.f) && std::isinf(static_cast<float>(n.f)))
      r.fail(kNumberOutOfRange);
    store_number(t, out, n.kind, n.u, n.i, n.f);
    return;
  }
  // The text path reads a 32-bit float at 32-bit precision.
  if (n.fast && n.mant < (std::uint64_t(1) << 24) && n.exp10 >= -10 && n.exp10 <= 10) {
    static constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    float f = static_cast<float>(n.mant);
    f = n.exp10 < 0 ? f / kPow10f[-n.exp10] : f * kPow10f[n.exp10];
    *static_cast<float*>(out) = n.negative ? -f : f;
    return;
  }
  float v = 0;
  auto res = std::from_chars(n.begin, n.end, v);
  if (res.ec == std::errc::result_out_of_range) {
    if (std::isinf(static_cast<float>(n.f)) || std::fabs(n.f) >= 1.0) {
      r.fail(kNumberOutOfRange);
    } else {
      v = std::signbit(n.f) ? -0.0f : 0.0f;
    }
  }
  *static_cast<float*>(out) = v;
}

// A long list (a book's sections) would grow by doubling, moving every element each time into
// fresh memory. Once it is long, its length is estimated from the bytes its elements took so far
// and the text left, and reserved: never more than four times what is already held.
class ListGrowth {
 public:
  explicit ListGrowth(const char* start) : start_(start) {}
  void before_element(const TypeOps& t, void* out, const TextPosition& r) {
    if (count_++ != planned_) return;
    if (count_ > kFirstPlan) {
      const std::size_t done = count_ - 1;
      const std::size_t per_element =
          std::max<std::size_t>(1, static_cast<std::size_t>(r.ptr() - start_) / done);
      const std::size_t estimate = done + r.remaining() / per_element;
      planned_ = std::min(estimate + estimate / 16 + 1, 4 * done);
      if (t.reserve) t.reserve(out, planned_);
    } else {
      planned_ = kFirstPlan;
    }
  }

 private:
  static constexpr std::size_t kFirstPlan = 1024;
  const char* start_;
  std::size_t count_ = 0;
  std::size_t planned_ = 0;
};

void read_text_plain(const TypeOps& t, void* out, TextPosition& r);

}  // namespace

void read_record_list(const TypeOps& t, void* out, TextPosition& r) {
  int c = r.peek_ws();
  if (c != '[') {
    if (c < 0) r.fail_peek(kEofValue);
    r.fail_invalid_type("a sequence");
  }
  r.enter();
  r.eat();
  t.reset(out);
  bool first = true;
  ListGrowth growth(r.ptr());
  while (r.next_element(first)) {
    growth.before_element(t, out, r);
    read_text_value(*t.elem, t.emplace(out), r);
  }
  r.eat();
  r.leave();
}

namespace {

void read_text_value(const TypeOps& t, void* out, TextPosition& r) {
  const NamedReaders* named = named_readers_of(t);
  if (r.content_mode && t.tag >= TypeTag::Optional && t.tag < TypeTag::Record) named = content_readers_of(t);
  if (r.content_mode && named != nullptr && named->content != nullptr) {
    // Inside a tagged body the value goes to its buffered-content reader: straight from the text
    // by its text form, or buffered first where it has none.
    if (named->content_text != nullptr) {
      if (Result<void> res = named->content_text(r, out); !res) throw TextError{res.error()};
    } else {
      Value held;
      r.parse_value(held, true);
      if (Result<void> res = named->content(held, out); !res) r.fail(res.error());
    }
  } else if (named != nullptr && named->text != nullptr) {
    // Its message already carries its place in the text.
    if (Result<void> res = named->text(r, out); !res) throw TextError{res.error()};
  } else {
    read_text_plain(t, out, r);
  }
  if (t.check) {
    Result<void> res = t.check(out);
    if (!res) r.fail(res.error());
  }
}

void read_text_plain(const TypeOps& t, void* out, TextPosition& r) {
  switch (t.tag) {
    case TypeTag::Bool: {
      int c = r.peek_ws();
      if (c == 't') {
        r.eat();
        r.parse_ident("rue");
        *static_cast<bool*>(out) = true;
        return;
      }
      if (c == 'f') {
        r.eat();
        r.parse_ident("alse");
        *static_cast<bool*>(out) = false;
        return;
      }
      if (c < 0) r.fail_peek(kEofValue);
      r.fail_invalid_type("a boolean");
    }
    case TypeTag::U8:
    case TypeTag::U16:
    case TypeTag::U32:
    case TypeTag::U64:
    case TypeTag::Usize:
    case TypeTag::I8:
    case TypeTag::I16:
    case TypeTag::I32:
    case TypeTag::I64: {
      int c = r.peek_ws();
      if (!is_number_start(c)) {
        if (c < 0) r.fail_peek(kEofValue);
        r.fail_invalid_type(expected_of(t));
      }
      Number n = r.parse_number();
      std::string err = store_number(t, out, n.kind, n.u, n.i, n.f);
      if (!err.empty()) r.fail(err);
      return;
    }
    case TypeTag::F32:
    case TypeTag::F64: {
      int c = r.peek_ws();
      if (!is_number_start(c)) {
        if (c < 0) r.fail_peek(kEofValue);
        r.fail_invalid_type(expected_of(t));
      }
      read_float_text(t, out, r);
      return;
    }
    case TypeTag::String:
    case TypeTag::PathString: {
      int c = r.peek_ws();
      if (c != '"') {
        if (c < 0) r.fail_peek(kEofValue);
        r.fail_invalid_type(expected_of(t));
      }
      r.eat();
      auto& dst = *static_cast<std::string*>(out);
      std::string_view s = r.parse_string(dst);
      if (s.data() != dst.data()) dst.assign(s.data(), s.size());
      return;
    }
    case TypeTag::Any:
      r.parse_value(*static_cast<Value*>(out), false);
      return;
    case TypeTag::Optional: {
      int c = r.peek_ws();
      if (c == 'n') {
        r.eat();
        r.parse_ident("ull");
        t.reset(out);
        return;
      }
      read_text_value(*t.elem, t.emplace(out), r);
      return;
    }
    case TypeTag::List:
      read_record_list(t, out, r);
      return;
    case TypeTag::Map: {
      int c = r.peek_ws();
      if (c != '{') {
        if (c < 0) r.fail_peek(kEofValue);
        r.fail_invalid_type("a map");
      }
      r.enter();
      r.eat();
      t.reset(out);
      bool first = true;
      std::string scratch;
      while (r.next_key(first)) {
        std::string key(r.parse_string(scratch));
        r.parse_colon();
        read_text_value(*t.elem, t.map_insert(out, std::move(key)), r);
      }
      r.eat();
      r.leave();
      return;
    }
    case TypeTag::Array: {
      const std::string expected = expected_of(t);
      int c = r.peek_ws();
      if (c != '[') {
        if (c < 0) r.fail_peek(kEofValue);
        r.fail_invalid_type(expected);
      }
      r.enter();
      r.eat();
      bool first = true;
      for (std::uint32_t i = 0; i < t.fixed; ++i) {
        if (!r.next_element(first)) {
          r.eat();
          r.fail(invalid_length(i, expected));
        }
        read_text_value(*t.elem, t.at_mut(out, i), r);
      }
      r.end_seq();
      r.leave();
      return;
    }
    case TypeTag::Record:
      read_record_text(*static_cast<const RecordInfo*>(t.info), out, r);
      return;
    case TypeTag::Enum:
      read_enum_text(t, out, r);
      return;
    case TypeTag::Tagged:
      read_tagged_text(t, out, r);
      return;
    case TypeTag::Untagged: {
      Value content;
      r.parse_value(content, true);
      const auto& ui = *static_cast<const UntaggedInfo*>(t.info);
      TreeContext ctx{true, nullptr, {}};
      for (std::uint32_t i = 0; i < t.alternative_count; ++i) {
        try {
          read_tree(*t.alternatives[i], t.emplace_index(out, i), content, ctx);
          return;
        } catch (TreeError&) {
        }
      }
      r.fail("data did not match any variant of untagged enum " + std::string(ui.name));
    }
    case TypeTag::Custom: {
      const auto* info = static_cast<const CustomInfo*>(t.info);
      if (info->read_text) {
        TextCursor cursor(r);
        Result<void> res = info->read_text(cursor, out);
        if (!res) throw TextError{std::move(res).take_error().message};  // positioned by the cursor
        return;
      }
      if (info->text_reads_as) {
        read_text_value(*info->text_reads_as, out, r);
        return;
      }
      Value v;
      if (const TextGuard* guard = custom_text_guard(*info))
        parse_guarded_value(r, v, *guard, 0);
      else
        r.parse_value(v, false);
      Result<void> res = info->read(v, out);
      if (!res) r.fail(res.error());
      return;
    }
  }
}

}  // namespace
}  // namespace internal

Result<void> read_text_at(const TypeOps& type, void* out, TextPosition& at) {
  try {
    internal::read_text_value(type, out, at);
    return {};
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

namespace engine {

Result<void> read_variant_body_text(const TypeOps& type, void* out, TextPosition& at) {
  // The tag the engine read before handing the body over: met again, it is a repeated key.
  const std::string_view tag = std::exchange(at.body_tag, {});
  try {
    internal::read_keyed_body(*static_cast<const RecordInfo*>(type.info), out, at, false, tag);
    return {};
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

Result<void> read_text(const TypeOps& type, void* out, std::string_view text, bool limit_skipped_depth) {
  try {
    TextPosition r(text);
    r.limit_skipped_depth = limit_skipped_depth;
    internal::read_text_value(type, out, r);
    if (r.peek_ws() >= 0) r.fail_peek(internal::kTrailingCharacters);
    return {};
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

Result<void> read_stored_document_text(const TypeOps& type, void* out, std::string_view text) {
  try {
    TextPosition r(text);
    int c = r.peek_ws();
    if (type.tag == TypeTag::Record && c >= 0 && c != '{' && c != '[')
      r.fail_invalid_type(internal::positional_expected(*static_cast<const RecordInfo*>(type.info)));
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
  return read_text(type, out, text, false);
}

Result<void> read_text_at(const TypeOps& type, void* out, TextCursor& text) {
  try {
    internal::read_text_value(type, out, text.reader());
    return {};
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

Result<void> read_whole_text(std::string_view text, void* out, Result<void> (*read)(TextCursor&, void*)) {
  try {
    TextPosition r(text);
    TextCursor cursor(r);
    if (Result<void> res = read(cursor, out); !res) return res;
    if (r.peek_ws() >= 0) r.fail_peek(internal::kTrailingCharacters);
    return {};
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

}  // namespace engine

Result<void> open_text_list(TextCursor& text) {
  TextPosition& r = text.reader();
  try {
    int c = r.peek_ws();
    if (c != '[') {
      if (c < 0) r.fail_peek(internal::kEofValue);
      r.fail_invalid_type("a sequence");
    }
    r.enter();
    r.eat();
    return {};
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

Result<bool> next_text_element(TextCursor& text, bool& first) {
  TextPosition& r = text.reader();
  try {
    if (r.next_element(first)) return true;
    r.eat();
    r.leave();
    return false;
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

int peek_text_byte(TextPosition& at) { return at.peek_ws(); }

Result<void> read_tagged_text_held(TextPosition& at, const TypeOps& tagged, void* out,
                                   Result<void> (*body)(std::size_t variant, const Value& held, void* out)) {
  try {
    internal::read_tagged_held(tagged, at, [&](std::size_t variant, const Value& held) {
      if (Result<void> read = body(variant, held, out); !read) at.fail(read.error());
    });
    return {};
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

Error text_error_here(const TextCursor& text, std::string_view message) {
  try {
    text.reader().fail(message);
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

}  // namespace sorvel::json

// Records from a parsed value and from buffered content (the bodies of tagged and untagged
// choices, held whole before their variant is known).
// One tree walker serves both; `TreeContext::content` selects the buffered-content rules.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "json/field_identifiers.hpp"
#include "json/internal.hpp"
#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "json/variant_bodies.hpp"

namespace sorvel::json {
namespace internal {

namespace {

template <class T>
bool in_range_u(std::uint64_t v) {
  return v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
}

// Whether a finite number becomes an infinity at 32 bits (whole numbers always fit).
bool f32_overflows(const Value& in) {
  if (in.kind() != Kind::Float) return false;
  const double d = in.as_double();
  return std::isfinite(d) && std::isinf(static_cast<float>(d));
}

void read_number(const TypeOps& t, void* out, const Value& in) {
  std::string err;
  if (in.kind() == Kind::UInt) {
    err = store_number(t, out, Kind::UInt, in.as_uint(), 0, 0);
  } else if (in.kind() == Kind::Int) {
    err = store_number(t, out, Kind::Int, 0, in.as_int(), 0);
  } else {
    err = store_number(t, out, Kind::Float, 0, 0, in.as_double());
  }
  if (!err.empty()) tree_fail(std::move(err));
}

}  // namespace

std::string store_number(const TypeOps& t, void* out, Kind kind, std::uint64_t u, std::int64_t i, double f) {
  const std::string expected = expected_of(t);
  auto put_unsigned = [&](auto* dst, std::uint64_t max) -> std::string {
    using D = std::remove_pointer_t<decltype(dst)>;
    if (kind == Kind::UInt) {
      if (u > max) return invalid_value(describe_uint(u), expected);
      *dst = static_cast<D>(u);
      return {};
    }
    if (kind == Kind::Int) {
      if (i < 0 || static_cast<std::uint64_t>(i) > max) return invalid_value(describe_int(i), expected);
      *dst = static_cast<D>(i);
      return {};
    }
    return invalid_type("floating point `" + describe_f64(f) + "`", expected);
  };
  auto put_signed = [&](auto* dst, std::int64_t min, std::int64_t max) -> std::string {
    using D = std::remove_pointer_t<decltype(dst)>;
    if (kind == Kind::UInt) {
      if (u > static_cast<std::uint64_t>(max)) return invalid_value(describe_uint(u), expected);
      *dst = static_cast<D>(u);
      return {};
    }
    if (kind == Kind::Int) {
      if (i < min || i > max) return invalid_value(describe_int(i), expected);
      *dst = static_cast<D>(i);
      return {};
    }
    return invalid_type("floating point `" + describe_f64(f) + "`", expected);
  };
  switch (t.tag) {
    case TypeTag::U8:
      return put_unsigned(static_cast<std::uint8_t*>(out), 0xFF);
    case TypeTag::U16:
      return put_unsigned(static_cast<std::uint16_t*>(out), 0xFFFF);
    case TypeTag::U32:
      return put_unsigned(static_cast<std::uint32_t*>(out), 0xFFFFFFFFu);
    case TypeTag::U64:
    case TypeTag::Usize:
      return put_unsigned(static_cast<std::uint64_t*>(out), UINT64_MAX);
    case TypeTag::I8:
      return put_signed(static_cast<std::int8_t*>(out), INT8_MIN, INT8_MAX);
    case TypeTag::I16:
      return put_signed(static_cast<std::int16_t*>(out), INT16_MIN, INT16_MAX);
    case TypeTag::I32:
      return put_signed(static_cast<std::int32_t*>(out), INT32_MIN, INT32_MAX);
    case TypeTag::I64:
      return put_signed(static_cast<std::int64_t*>(out), INT64_MIN, INT64_MAX);
    case TypeTag::F32:
      *static_cast<float*>(out) = kind == Kind::UInt  ? static_cast<float>(u)
                                  : kind == Kind::Int ? static_cast<float>(i)
                                                      : static_cast<float>(f);
      return {};
    case TypeTag::F64:
      *static_cast<double*>(out) = kind == Kind::UInt  ? static_cast<double>(u)
                                   : kind == Kind::Int ? static_cast<double>(i)
                                                       : f;
      return {};
    default:
      return "not a number type";
  }
}

namespace {

void read_record_tree(const RecordInfo& rec, void* out, const Value& in, TreeContext& ctx);

// Unknown keys held back until the reading they were met in is known to stand.
struct HeldKeys final : UnknownKeySink {
  std::vector<std::vector<PathSegment>> paths;
  void unknown_key(std::span<const PathSegment> path) override {
    paths.emplace_back(path.begin(), path.end());
  }
};

// Keys skipped inside a custom value, reported under the path of the value itself.
struct PrefixedKeys final : UnknownKeySink {
  UnknownKeySink& outer;
  const std::vector<PathSegment>& prefix;
  PrefixedKeys(UnknownKeySink& o, const std::vector<PathSegment>& p) : outer(o), prefix(p) {}
  void unknown_key(std::span<const PathSegment> path) override {
    std::vector<PathSegment> full(prefix);
    full.insert(full.end(), path.begin(), path.end());
    outer.unknown_key(full);
  }
};

struct PathScope {
  TreeContext& ctx;
  bool active;
  PathScope(TreeContext& c, std::string_view key) : ctx(c), active(c.sink != nullptr) {
    if (active) ctx.path.push_back(PathSegment{key, 0, false});
  }
  PathScope(TreeContext& c, std::size_t index) : ctx(c), active(c.sink != nullptr) {
    if (active) ctx.path.push_back(PathSegment{{}, index, true});
  }
  ~PathScope() {
    if (active) ctx.path.pop_back();
  }
};

void run_check(const RecordInfo& rec, void* out) {
  if (rec.options.check) {
    Result<void> r = rec.options.check(out);
    if (!r) tree_fail(r.error());
  }
}

// Keyed form over members in their stored order (byte order for a parsed value, document order
// for buffered content). `skip` is a tag key already taken by the caller. A parsed object holds
// each key once (the last value its text gave), so only buffered content can repeat a key here,
// unless the caller asked for the keys its text repeated to be refused: then `repeats` is the
// parsed object the members come from.
void read_keyed_tree(const RecordInfo& rec, void* out, const std::vector<Member>& members, TreeContext& ctx,
                     std::string_view skip, const Object* repeats = nullptr) {
  FieldMarks seen(rec.count);
  std::uint32_t hint = 0;
  const int flat = flatten_index(rec);
  const FieldFromKey identify = field_identifier_of(rec);
  std::vector<Member> held;
  auto report_unknown = [&ctx](std::string_view key) {
    if (!ctx.sink) return;
    ctx.path.push_back(PathSegment{key, 0, false});
    ctx.sink->unknown_key(ctx.path);
    ctx.path.pop_back();
  };
  for (const Member& m : members) {
    if (!skip.empty() && m.first == skip) continue;
    int idx = -1;
    if (identify) {
      auto number = identify(m.first);
      if (!number) tree_fail(number.error());
      idx = *number == kNoField ? -1 : static_cast<int>(*number);
    } else {
      idx = find_field(rec, m.first, hint);
    }
    if (idx < 0) {
      if (rec.options.refuse_unknown && !flattened_key(rec, flat, m.first))
        tree_fail(unknown_field(m.first, rec));
      if (flat >= 0) {
        held.push_back(m);
        continue;
      }
      report_unknown(m.first);
      continue;
    }
    const Field& f = rec.fields[idx];
    if (f.tolerant) {
      if (seen.test(static_cast<std::uint32_t>(idx)) || !m.second.is_string()) {
        report_unknown(m.first);
        continue;
      }
    } else if (seen.test(static_cast<std::uint32_t>(idx)) ||
               (repeats && repeats->key_was_repeated(m.first))) {
      tree_fail(duplicate_field(f.key));
    }
    PathScope scope(ctx, std::string_view(m.first));
    read_tree(*f.type, f.access(out), m.second, ctx);
    seen.set(static_cast<std::uint32_t>(idx));
  }
  for (std::uint32_t i = 0; i < rec.count; ++i) {
    if (seen.test(i)) continue;
    const Field& f = rec.fields[i];
    if (f.presence == Presence::Required) tree_fail(missing_field(f.key));
    if (f.presence == Presence::Optional && f.type->tag == TypeTag::Optional) f.type->reset(f.access(out));
  }
  if (flat >= 0) {
    const Field& f = rec.fields[flat];
    Object o;
    o.raw_members() = std::move(held);
    TreeContext inner{true, ctx.sink, ctx.path, false, ctx.refuse_repeats};
    read_keyed_tree(*static_cast<const RecordInfo*>(f.type->info), f.access(out), o.raw_members(), inner, {},
                    repeats);
  }
  run_check(rec, out);
}

bool read_element_by_name(const TypeOps& t, void* out, const Array& elements, std::size_t at,
                          const TreeContext& ctx);

// The record's fields from `elements`, the first at position `first`.
void read_positional_tree(const RecordInfo& rec, void* out, const Array& elements, std::size_t first,
                          TreeContext& ctx) {
  const Value* elems = elements.data() + first;
  const std::size_t len = elements.size() - first;
  if (length_judged_first(rec)) {
    if (const std::int64_t unfilled = first_unfilled_field(rec, len); unfilled >= 0)
      tree_fail(invalid_length(static_cast<std::size_t>(unfilled), positional_expected(rec)));
  }
  const std::uint32_t count = positional_count(rec);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Field& f = rec.fields[i];
    if (i >= len) {
      if (may_be_missing_at_end(f.presence)) continue;
      tree_fail(invalid_length(i, positional_expected(rec)));
    }
    PathScope scope(ctx, static_cast<std::size_t>(i));
    if (!read_element_by_name(*f.type, f.access(out), elements, first + i, ctx))
      read_tree(*f.type, f.access(out), elems[i], ctx);
  }
  if (len > count) {
    tree_fail(invalid_length(len, ctx.content ? elements_in_sequence(count) : "fewer elements in array"));
  }
  run_check(rec, out);
}

const Object* repeats_to_refuse(const Object& o, const TreeContext& ctx) {
  return ctx.refuse_repeats && o.has_repeated_keys() ? &o : nullptr;
}

void read_record_tree(const RecordInfo& rec, void* out, const Value& in, TreeContext& ctx) {
  if (in.is_object()) {
    const Object& o = in.as_object();
    read_keyed_tree(rec, out, o.raw_members(), ctx, {}, repeats_to_refuse(o, ctx));
  } else if (in.is_array() && positional_allowed(rec)) {
    read_positional_tree(rec, out, in.as_array(), 0, ctx);
  } else {
    tree_fail(invalid_type(describe(in), record_expected(rec)));
  }
}

std::size_t tag_from_value(const TaggedInfo& ti, const Value& v, const TreeContext& ctx) {
  if (const TagFromValue read = ctx.content ? nullptr : tag_reader_of(ti)) {
    // A handed-over value gives its tag away; a borrowed one lends the reader a copy of it.
    auto number = ctx.consume ? read(std::move(const_cast<Value&>(v))) : read(Value(v));
    if (!number) tree_fail(number.error());
    return *number;
  }
  if (v.is_string()) {
    int idx = lookup_word(ti.words, ti.count, v.as_string());
    if (idx < 0) tree_fail(unknown_variant(v.as_string(), ti.words, ti.count));
    return static_cast<std::size_t>(idx);
  }
  if (ctx.content && v.kind() == Kind::UInt) {
    if (v.as_uint() >= ti.count) {
      tree_fail(invalid_value(describe(v), "variant index 0 <= i < " + std::to_string(ti.count)));
    }
    return static_cast<std::size_t>(v.as_uint());
  }
  tree_fail(invalid_type(describe(v), "variant identifier"));
}

// The body reader of a variant, on the roads it serves.
VariantBodyReader body_reader_for(const TypeOps& alt, const TreeContext& ctx) {
  if (alt.tag != TypeTag::Record || ctx.sink != nullptr || ctx.refuse_repeats) return nullptr;
  return variant_body_reader_of(*static_cast<const RecordInfo*>(alt.info));
}

void read_body_by(VariantBodyReader read, void* out, Value&& body) {
  if (Result<void> r = read(std::move(body), out); !r) tree_fail(r.error());
}

void read_tagged_tree(const TypeOps& t, void* out, const Value& in, TreeContext& ctx) {
  const auto& ti = *static_cast<const TaggedInfo*>(t.info);
  if (in.is_object()) {
    std::size_t variant = SIZE_MAX;
    if (ctx.refuse_repeats && in.as_object().key_was_repeated(ti.tag)) tree_fail(duplicate_field(ti.tag));
    for (const Member& m : in.as_object().raw_members()) {
      if (m.first != ti.tag) continue;
      if (variant != SIZE_MAX) tree_fail(duplicate_field(ti.tag));
      variant = tag_from_value(ti, m.second, ctx);
    }
    if (variant == SIZE_MAX) tree_fail(missing_field(ti.tag));
    const TypeOps& alt = *t.alternatives[variant];
    void* p = t.emplace_index(out, variant);
    if (const VariantBodyReader read = body_reader_for(alt, ctx)) {
      std::vector<Member> rest;
      rest.reserve(in.as_object().size());
      for (const Member& m : in.as_object().raw_members()) {
        if (m.first == ti.tag) continue;
        if (ctx.consume) {
          rest.push_back(std::move(const_cast<Member&>(m)));
        } else {
          rest.push_back(m);
        }
      }
      Object body;
      body.raw_members() = std::move(rest);
      read_body_by(read, p, Value(std::move(body)));
      return;
    }
    TreeContext inner{true, ctx.sink, ctx.path, ctx.consume, ctx.refuse_repeats};
    if (alt.tag == TypeTag::Record) {
      read_keyed_tree(*static_cast<const RecordInfo*>(alt.info), p, in.as_object().raw_members(), inner,
                      ti.tag, repeats_to_refuse(in.as_object(), ctx));
    } else {
      Object body;
      for (const Member& m : in.as_object().raw_members()) {
        if (m.first != ti.tag) body.raw_members().push_back(m);
      }
      read_tree(alt, p, Value(std::move(body)), inner);
    }
    return;
  }
  if (in.is_array()) {
    const Array& a = in.as_array();
    if (a.empty()) tree_fail(missing_field(ti.tag));
    std::size_t variant = tag_from_value(ti, a[0], ctx);
    const TypeOps& alt = *t.alternatives[variant];
    void* p = t.emplace_index(out, variant);
    if (const VariantBodyReader read = body_reader_for(alt, ctx)) {
      Array rest;
      rest.reserve(a.size() - 1);
      for (std::size_t i = 1; i < a.size(); ++i) {
        if (ctx.consume) {
          rest.push_back(std::move(const_cast<Value&>(a[i])));
        } else {
          rest.push_back(a[i]);
        }
      }
      read_body_by(read, p, Value(std::move(rest)));
      return;
    }
    TreeContext inner{true, ctx.sink, ctx.path, ctx.consume, ctx.refuse_repeats};
    if (alt.tag == TypeTag::Record) {
      const auto& rec = *static_cast<const RecordInfo*>(alt.info);
      if (!positional_allowed(rec)) tree_fail(invalid_type("sequence", record_expected(rec)));
      read_positional_tree(rec, p, a, 1, inner);
    } else {
      read_tree(alt, p, Value(Array(a.begin() + 1, a.end())), inner);
    }
    return;
  }
  tree_fail(invalid_type(describe(in), "internally tagged enum " + std::string(ti.name)));
}

void read_enum_tree(const TypeOps& t, void* out, const Value& in, const TreeContext& ctx) {
  const auto& e = *static_cast<const EnumInfo*>(t.info);
  const VariantFromValue read = ctx.content ? nullptr : variant_value_reader_of(e);
  if (read && in.is_string()) {
    auto idx = read(in.as_string(), nullptr);
    if (!idx) tree_fail(idx.error());
    store_enum(t, out, static_cast<std::uint32_t>(*idx));
    return;
  }
  if (read && in.is_object() && in.as_object().raw_members().size() == 1) {
    const auto& member = in.as_object().raw_members()[0];
    auto idx = read(member.first, &member.second);
    if (!idx) tree_fail(idx.error());
    store_enum(t, out, static_cast<std::uint32_t>(*idx));
    return;
  }
  if (in.is_string()) {
    std::string refused;
    int idx = find_variant(e, in.as_string(), refused);
    if (idx < 0) tree_fail(refused);
    store_enum(t, out, static_cast<std::uint32_t>(idx));
    return;
  }
  if (in.is_object()) {
    const auto& members = in.as_object().raw_members();
    if (members.size() != 1) {
      tree_fail(e.other_values_wrong_type ? invalid_type("map", "map with a single key")
                                          : invalid_value("map", "map with a single key"));
    }
    std::string refused;
    int idx = find_variant(e, members[0].first, refused);
    if (idx < 0) tree_fail(refused);
    const Value& unit = members[0].second;
    bool ok = unit.is_null() || (ctx.content && unit.is_object() && unit.as_object().empty());
    if (!ok) tree_fail(invalid_type(describe(unit), "unit"));
    store_enum(t, out, static_cast<std::uint32_t>(idx));
    return;
  }
  tree_fail(invalid_type(describe(in), "string or map"));
}

// A value built by a program may hold a number that no JSON text can (NaN, an infinity); no
// reader lets one into a record, where it would never equal itself.
bool holds_non_finite(const Value& v) {
  switch (v.kind()) {
    case Kind::Float:
      return !std::isfinite(v.as_double());
    case Kind::Array:
      for (const Value& e : v.as_array())
        if (holds_non_finite(e)) return true;
      return false;
    case Kind::Object:
      for (const Member& m : v.as_object())
        if (holds_non_finite(m.second)) return true;
      return false;
    default:
      return false;
  }
}

void read_tree_plain(const TypeOps& t, void* out, const Value& in, TreeContext& ctx);

// Whether any object in the value repeated a key in its text. Where none did, the read that
// refuses repeated keys gives exactly what the plain read gives.
bool holds_repeated_keys(const Value& v) {
  switch (v.kind()) {
    case Kind::Array:
      for (const Value& e : v.as_array())
        if (holds_repeated_keys(e)) return true;
      return false;
    case Kind::Object:
      if (v.as_object().has_repeated_keys()) return true;
      for (const Member& m : v.as_object())
        if (holds_repeated_keys(m.second)) return true;
      return false;
    default:
      return false;
  }
}

}  // namespace

// Filled while the program's constants are made, before any thread starts; read-only after.
// Looked up for every record value read, so by the description's address, not by a scan.
std::unordered_map<const TypeOps*, const NamedReaders*>& named_readers() {
  static std::unordered_map<const TypeOps*, const NamedReaders*> table;
  return table;
}

// The field's named reader for this road, when it has one: buffered content goes to the content
// reader; the tracked reading of buffered content keeps to the tables, and so does a read that
// refuses repeated keys where the value repeated one (the named readers keep the last value).
bool read_by_name(const TypeOps& t, void* out, const Value& in, const TreeContext& ctx) {
  if (ctx.refuse_repeats && holds_repeated_keys(in)) return false;
  if (ctx.content) {
    const ContentReader read = ctx.sink == nullptr ? content_reader_of(t) : nullptr;
    if (read == nullptr) return false;
    Result<void> r;
    if (ctx.consume) {
      r = read(const_cast<Value&>(in), out);
    } else {
      // The value may be read again (the alternatives of an untagged choice): the reader takes a copy.
      Value copy(in);
      r = read(copy, out);
    }
    if (!r) tree_fail(r.error());
    return true;
  }
  const NamedReaders* named = named_readers_of(t);
  if (named == nullptr) return false;
  Result<void> read;
  if (ctx.sink != nullptr) {
    if (named->tracked == nullptr) return false;
    read = named->tracked(in, out);
  } else if (ctx.consume) {
    if (named->owned == nullptr) return false;
    read = named->owned(const_cast<Value&>(in), out);
  } else {
    if (named->borrowed == nullptr) return false;
    read = named->borrowed(in, out);
  }
  if (!read) tree_fail(read.error());
  return true;
}

Value read_untagged_content(const Object& object) {
  std::vector<Member> pairs;
  pairs.reserve(std::min(object.size(), kUntaggedContentRoom));
  for (const Member& m : object.raw_members()) pairs.push_back(m);
  Object buffered;
  buffered.raw_members() = std::move(pairs);
  return Value(std::move(buffered));
}

void read_record_list(const TypeOps& t, void* out, const Value& in, TreeContext& ctx) {
  if (!in.is_array()) tree_fail(invalid_type(describe(in), "a sequence"));
  const Array& a = in.as_array();
  t.reset(out);
  t.reserve(out, list_reservation(t, a.size()));
  for (std::size_t i = 0; i < a.size(); ++i) {
    PathScope scope(ctx, i);
    read_tree(*t.elem, t.emplace(out), a[i], ctx);
  }
}

void read_tree(const TypeOps& t, void* out, const Value& in, TreeContext& ctx) {
  if (!read_by_name(t, out, in, ctx)) read_tree_plain(t, out, in, ctx);
  if (t.check) {
    Result<void> r = t.check(out);
    if (!r) tree_fail(r.error());
  }
}

namespace {

// A positional field's element reader in the tracked reading, on the roads read_by_name serves.
bool read_element_by_name(const TypeOps& t, void* out, const Array& elements, std::size_t at,
                          const TreeContext& ctx) {
  if (ctx.sink == nullptr || ctx.content || ctx.refuse_repeats) return false;
  const TrackedElementReader read = tracked_element_reader_of(t);
  if (read == nullptr) return false;
  std::size_t next = at;
  if (Result<void> r = read(elements, next, out); !r) tree_fail(r.error());
  if (t.check) {
    Result<void> r = t.check(out);
    if (!r) tree_fail(r.error());
  }
  return true;
}

}  // namespace

namespace {

void read_tree_plain(const TypeOps& t, void* out, const Value& in, TreeContext& ctx) {
  switch (t.tag) {
    case TypeTag::Bool:
      if (!in.is_bool()) tree_fail(invalid_type(describe(in), "a boolean"));
      *static_cast<bool*>(out) = in.as_bool();
      return;
    case TypeTag::U8:
    case TypeTag::U16:
    case TypeTag::U32:
    case TypeTag::U64:
    case TypeTag::Usize:
    case TypeTag::I8:
    case TypeTag::I16:
    case TypeTag::I32:
    case TypeTag::I64:
    case TypeTag::F32:
    case TypeTag::F64: {
      if (!in.is_number()) tree_fail(invalid_type(describe(in), expected_of(t)));
      if (in.kind() == Kind::Float && !std::isfinite(in.as_double()))
        tree_fail(std::string(kNumberOutOfRange));
      // A finite number past the 32-bit range would become an infinity, written as null: the
      // value lost, or a file that no longer reads. Every 32-bit field refuses it, optional or
      // not, as JSON text and buffered content do.
      if (t.tag == TypeTag::F32 && f32_overflows(in)) tree_fail(std::string(kNumberOutOfRange));
      read_number(t, out, in);
      return;
    }
    case TypeTag::String:
    case TypeTag::PathString:
      if (!in.is_string()) tree_fail(invalid_type(describe(in), expected_of(t)));
      if (ctx.consume) {
        *static_cast<std::string*>(out) = std::move(const_cast<Value&>(in).as_string());
      } else {
        *static_cast<std::string*>(out) = in.as_string();
      }
      return;
    case TypeTag::Any:
      if (holds_non_finite(in)) tree_fail(std::string(kNumberOutOfRange));
      if (ctx.content) {
        *static_cast<Value*>(out) = normalize(in);
      } else if (ctx.consume) {
        *static_cast<Value*>(out) = std::move(const_cast<Value&>(in));
      } else {
        *static_cast<Value*>(out) = in;
      }
      return;
    case TypeTag::Optional:
      if (in.is_null()) {
        t.reset(out);
      } else {
        read_tree(*t.elem, t.emplace(out), in, ctx);
      }
      return;
    case TypeTag::List:
      read_record_list(t, out, in, ctx);
      return;
    case TypeTag::Map: {
      if (!in.is_object()) tree_fail(invalid_type(describe(in), "a map"));
      t.reset(out);
      for (const Member& m : in.as_object().raw_members()) {
        PathScope scope(ctx, std::string_view(m.first));
        std::string key = ctx.consume ? std::move(const_cast<std::string&>(m.first)) : m.first;
        read_tree(*t.elem, t.map_insert(out, std::move(key)), m.second, ctx);
      }
      return;
    }
    case TypeTag::Array: {
      const std::string expected = expected_of(t);
      if (!in.is_array()) tree_fail(invalid_type(describe(in), expected));
      const Array& a = in.as_array();
      for (std::size_t i = 0; i < t.fixed; ++i) {
        if (i >= a.size()) tree_fail(invalid_length(i, expected));
        PathScope scope(ctx, i);
        read_tree(*t.elem, t.at_mut(out, i), a[i], ctx);
      }
      // A fixed array (a pair) that is too long names its own length, as one that is too short does.
      if (a.size() > t.fixed)
        tree_fail(invalid_length(a.size(), ctx.content                ? elements_in_sequence(t.fixed)
                                           : t.too_long_expects_fewer ? std::string("fewer elements in array")
                                                                      : expected));
      return;
    }
    case TypeTag::Record:
      read_record_tree(*static_cast<const RecordInfo*>(t.info), out, in, ctx);
      return;
    case TypeTag::Enum:
      read_enum_tree(t, out, in, ctx);
      return;
    case TypeTag::Tagged:
      read_tagged_tree(t, out, in, ctx);
      return;
    case TypeTag::Untagged: {
      const auto& ui = *static_cast<const UntaggedInfo*>(t.info);
      // An object is held whole as buffered content first; every alternative is tried on that.
      const Value buffered = in.is_object() ? read_untagged_content(in.as_object()) : Value();
      const Value& content = in.is_object() ? buffered : in;
      for (std::uint32_t i = 0; i < t.alternative_count; ++i) {
        // Only the alternative that reads reports the keys it skipped.
        HeldKeys held;
        TreeContext inner{true, ctx.sink ? &held : nullptr, ctx.sink ? ctx.path : std::vector<PathSegment>{}};
        try {
          read_tree(*t.alternatives[i], t.emplace_index(out, i), content, inner);
          for (const auto& path : held.paths) ctx.sink->unknown_key(path);
          return;
        } catch (TreeError&) {
        }
      }
      tree_fail("data did not match any variant of untagged enum " + std::string(ui.name));
    }
    case TypeTag::Custom: {
      const auto& ci = *static_cast<const CustomInfo*>(t.info);
      Result<void> r;
      if (ctx.consume && ci.take && !ctx.content) {
        r = ci.take(const_cast<Value&>(in), out);
      } else if (ctx.sink && ci.read_reporting) {
        PrefixedKeys keys(*ctx.sink, ctx.path);
        r = ctx.content ? ci.read_reporting(normalize(in), out, keys) : ci.read_reporting(in, out, keys);
      } else {
        r = ctx.content ? ci.read(normalize(in), out) : ci.read(in, out);
      }
      if (!r) tree_fail(r.error());
      return;
    }
  }
}

}  // namespace
}  // namespace internal

namespace engine {

Result<void> read_value(const TypeOps& type, void* out, const Value& in, const ReadOptions& options) {
  try {
    internal::TreeContext ctx;
    ctx.sink = options.unknown_keys;
    ctx.content = options.buffered_content;
    ctx.refuse_repeats = options.refuse_repeated_keys;
    internal::read_tree(type, out, in, ctx);
    return {};
  } catch (internal::TreeError& e) {
    return Error{std::move(e.message)};
  }
}

Result<void> take_buffered(const TypeOps& type, void* out, Value& content) {
  try {
    internal::TreeContext ctx;
    ctx.content = true;
    ctx.consume = true;
    internal::read_tree(type, out, content, ctx);
    return {};
  } catch (internal::TreeError& e) {
    return Error{std::move(e.message)};
  }
}

Result<void> take_variant_body(const TypeOps& type, void* out, Value& body) {
  try {
    internal::TreeContext ctx;
    ctx.content = true;
    ctx.consume = true;
    internal::read_tree(type, out, body, ctx);
    return {};
  } catch (internal::TreeError& e) {
    return Error{std::move(e.message)};
  }
}

Result<void> take_value(const TypeOps& type, void* out, Value& in) {
  try {
    internal::TreeContext ctx;
    ctx.consume = true;
    internal::read_tree(type, out, in, ctx);
    return {};
  } catch (internal::TreeError& e) {
    return Error{std::move(e.message)};
  }
}

}  // namespace engine

namespace {
// The holders (an optional, a list) given a buffered-content reader: few, and looked up for every
// holder the text reader meets inside a tagged body, so kept apart from the hash table.
std::vector<const TypeOps*>& holders_with_content() {
  static std::vector<const TypeOps*> list;
  return list;
}
// The holders (an optional, a list, a map, an array) given readers of their own: few, while every holder on every
// road asks, so a bit per hashed address answers most of them without a table lookup.
constinit std::uint64_t named_holder_bits[4] = {};
std::size_t holder_bit(const TypeOps* ops) {
  return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(ops) * 0x9E3779B97F4A7C15ull) >> 56);
}
bool may_be_named_holder(const TypeOps& ops) {
  if (ops.tag < TypeTag::Optional || ops.tag >= TypeTag::Record) return false;
  const std::size_t bit = holder_bit(&ops);
  return (named_holder_bits[bit >> 6] >> (bit & 63)) & 1u;
}
}  // namespace

bool read_through(const TypeOps& ops, const NamedReaders& readers) {
  if (ops.tag >= TypeTag::Optional && ops.tag < TypeTag::Record && readers.content != nullptr)
    holders_with_content().push_back(&ops);
  if (ops.tag >= TypeTag::Optional && ops.tag < TypeTag::Record) {
    const std::size_t bit = holder_bit(&ops);
    named_holder_bits[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
  auto& table = internal::named_readers();
  const auto [at, added] = table.emplace(&ops, &readers);
  if (added) return true;
  // A second registration for the same description fills the roads the first left to the table.
  static std::deque<NamedReaders> merged;
  NamedReaders both = *at->second;
  if (both.owned == nullptr) both.owned = readers.owned;
  if (both.borrowed == nullptr) both.borrowed = readers.borrowed;
  if (both.tracked == nullptr) both.tracked = readers.tracked;
  if (both.text == nullptr) both.text = readers.text;
  if (both.tracked_element == nullptr) both.tracked_element = readers.tracked_element;
  if (both.content == nullptr) both.content = readers.content;
  if (both.content_text == nullptr) both.content_text = readers.content_text;
  at->second = &merged.emplace_back(both);
  return true;
}

const NamedReaders* named_readers_of(const TypeOps& ops) {
  // Scalars never have readers of their own; holders (an optional field whose null its reader
  // reads, a list or map read whole) may, and are asked of the filter first; records may.
  if (ops.tag < TypeTag::Optional) return nullptr;
  if (ops.tag < TypeTag::Record && !may_be_named_holder(ops)) return nullptr;
  const auto& table = internal::named_readers();
  const auto found = table.find(&ops);
  return found == table.end() ? nullptr : found->second;
}

ContentReader content_reader_of(const TypeOps& ops) {
  // Holders are looked up as well: an optional's reader reads its null itself.
  if (ops.tag < TypeTag::Optional) return nullptr;
  const auto& table = internal::named_readers();
  const auto found = table.find(&ops);
  return found == table.end() ? nullptr : found->second->content;
}

const NamedReaders* content_readers_of(const TypeOps& ops) {
  if (ops.tag < TypeTag::Optional) return nullptr;
  if (ops.tag < TypeTag::Record) {
    const auto& holders = holders_with_content();
    if (std::find(holders.begin(), holders.end(), &ops) == holders.end()) return nullptr;
  }
  const auto& table = internal::named_readers();
  const auto found = table.find(&ops);
  return found == table.end() || found->second->content == nullptr ? nullptr : found->second;
}

TrackedElementReader tracked_element_reader_of(const TypeOps& ops) {
  const auto& table = internal::named_readers();
  const auto found = table.find(&ops);
  return found == table.end() ? nullptr : found->second->tracked_element;
}

}  // namespace sorvel::json

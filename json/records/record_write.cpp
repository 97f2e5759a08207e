// The three written forms of every declared type: pretty text, compact text and the Value form, with the
// same keys, order and omissions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <system_error>
#include <unordered_map>

#include "json/internal.hpp"
#include "json/named_writers.hpp"
#include "json/text.hpp"

namespace sorvel::json {
namespace internal {

// Filled while the program's constants are made, before any thread starts; read-only after.
// Looked up for every record value written, so by the description's address, not by a scan.
std::unordered_map<const TypeOps*, const NamedWriters*>& named_writers() {
  // A local static is built on the first call, so a constant in another file can register its
  // writers before this file's own globals exist. Only addresses are kept: descriptions and
  // writers must outlive every write.
  static std::unordered_map<const TypeOps*, const NamedWriters*> table;
  return table;
}

namespace {

// The growing text and its nesting. The caller keeps the `first` flag of each container, so fields
// gathered from several tables can share one object. Each nested `open` needs its `close`, or
// later lines are indented wrongly.
struct TextOut {
  std::string& out;
  bool pretty;
  int depth = 0;

  void open(char c) {
    out += c;
    ++depth;
  }
  // Before a member or element.
  void separator(bool& first) {
    // In pretty text each member starts a line of its own, indented two spaces per level: at depth
    // 2 the second member is preceded by a comma, a line break and four spaces.
    if (pretty) {
      if (first) {
        out += '\n';
      } else {
        out.append(",\n", 2);
      }
      out.append(static_cast<std::size_t>(2 * depth), ' ');
    } else if (!first) {
      out += ',';
    }
    first = false;
  }
  void close(char c, bool empty) {
    // Depth drops before the indent is written, so the bracket lines up with the line that opened
    // it. An empty container gets no line break and stays `{}`.
    --depth;
    if (pretty && !empty) {
      out += '\n';
      out.append(static_cast<std::size_t>(2 * depth), ' ');
    }
    out += c;
  }
  void key(std::string_view k) {
    // A short key that needs no escape (every declared key) goes out in one piece.
    char piece[64];
    // The 4 covers two quotes, the colon and the pretty form's space, so a key of up to 60 bytes
    // fits in `piece`.
    if (k.size() + 4 <= sizeof piece && !needs_escape(k)) {
      char* end = piece;
      *end++ = '"';
      std::memcpy(end, k.data(), k.size());
      end += k.size();
      *end++ = '"';
      *end++ = ':';
      if (pretty) *end++ = ' ';
      out.append(piece, end);
      return;
    }
    append_quoted(out, k);
    if (pretty) {
      out.append(": ", 2);
    } else {
      out += ':';
    }
  }
  static bool needs_escape(std::string_view k) {
    for (char c : k) {
      // Where char is signed, a UTF-8 byte of 0x80 or above would be negative and pass for a
      // control character without this cast.
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || c == '"' || c == '\\') return true;
    }
    return false;
  }
};

// Widens an integer, bool or enum field for comparison with an omission value. An unsigned 64-bit
// value keeps its bits, so 2^64-1 comes back as -1; the code that writes such numbers reads them
// unsigned instead. Other tags give 0.
std::int64_t integer_of(const TypeOps& t, const void* p) {
  switch (t.tag) {
    case TypeTag::U8:
      return *static_cast<const std::uint8_t*>(p);
    case TypeTag::U16:
      return *static_cast<const std::uint16_t*>(p);
    case TypeTag::U32:
      return *static_cast<const std::uint32_t*>(p);
    case TypeTag::U64:
    case TypeTag::Usize:
      return static_cast<std::int64_t>(*static_cast<const std::uint64_t*>(p));
    case TypeTag::I8:
      return *static_cast<const std::int8_t*>(p);
    case TypeTag::I16:
      return *static_cast<const std::int16_t*>(p);
    case TypeTag::I32:
      return *static_cast<const std::int32_t*>(p);
    case TypeTag::I64:
      return *static_cast<const std::int64_t*>(p);
    case TypeTag::Bool:
      return *static_cast<const bool*>(p) ? 1 : 0;
    case TypeTag::Enum:
      return load_enum(t, p);
    default:
      return 0;
  }
}

double float_of(const TypeOps& t, const void* p) {
  if (t.tag == TypeTag::F32) return *static_cast<const float*>(p);
  if (t.tag == TypeTag::F64) return *static_cast<const double*>(p);
  return static_cast<double>(integer_of(t, p));
}

// Numbers, bools, enums and records never count as empty, whatever they hold. For an optional only
// presence is asked: one that holds an empty string is not empty here.
bool is_empty(const TypeOps& t, const void* p) {
  switch (t.tag) {
    case TypeTag::String:
    case TypeTag::PathString:
      return static_cast<const std::string*>(p)->empty();
    case TypeTag::List:
    case TypeTag::Map:
    case TypeTag::Optional:
      return t.size(p) == 0;
    case TypeTag::Custom: {  // empty as the type it is written as
      // The same address is read through the other description, so a custom type with `written_as`
      // must be laid out as that type. Without one it is never empty.
      const auto* written_as = static_cast<const CustomInfo*>(t.info)->written_as;
      return written_as != nullptr && is_empty(*written_as, p);
    }
    case TypeTag::Any: {
      const auto& v = *static_cast<const Value*>(p);
      // Null, "", [] and {} are empty; false and 0 are not.
      return v.is_null() || ((v.is_array() || v.is_object() || v.is_string()) &&
                             (v.is_string() ? v.as_string().empty() : v.size() == 0));
    }
    default:
      return false;
  }
}

// Whether the field is written at all.
bool is_written(const Field& f, const void* p) {
  // `p` is the field itself, with its optional wrapper if it has one. Each branch that looks
  // inside the wrapper checks the size first, since `at(p, 0)` needs an element.
  const TypeOps* t = f.type;
  const bool opt = t->tag == TypeTag::Optional;
  switch (f.omit.kind) {
    case OmitKind::Auto:
    case OmitKind::Absent:
      return !opt || t->size(p) != 0;
    // With AbsentAsNull an absent optional goes on to `write_text` or `value_of`, which give it
    // null.
    case OmitKind::Never:
    case OmitKind::AbsentAsNull:
      return true;
    case OmitKind::Empty:
      // The wrapper is taken off first because `is_empty` on an optional asks only about presence:
      // an absent list and a present [] are both left out.
      if (opt) {
        if (t->size(p) == 0) return false;
        return !is_empty(*t->elem, t->at(p, 0));
      }
      return !is_empty(*t, p);
    case OmitKind::False:
      if (opt) return t->size(p) != 0 && *static_cast<const bool*>(t->at(p, 0));
      return *static_cast<const bool*>(p);
    case OmitKind::EqualInt: {
      const TypeOps& e = opt ? *t->elem : *t;
      if (opt && t->size(p) == 0) return false;
      const void* q = opt ? t->at(p, 0) : p;
      // Floats are compared as doubles, because `integer_of` returns 0 for them: 0.5 against an
      // `int_value` of 0 would look equal and be dropped.
      if (e.tag == TypeTag::F32 || e.tag == TypeTag::F64) {
        return float_of(e, q) != static_cast<double>(f.omit.int_value);
      }
      return integer_of(e, q) != f.omit.int_value;
    }
    // NaN differs from everything, so a NaN field is always written under this rule if it is
    // present.
    case OmitKind::EqualFloat:
      if (opt) return t->size(p) != 0 && float_of(*t->elem, t->at(p, 0)) != f.omit.float_value;
      return float_of(*t, p) != f.omit.float_value;
    case OmitKind::EnumWord:
      if (opt) return t->size(p) != 0 && load_enum(*t->elem, t->at(p, 0)) != f.omit.int_value;
      return load_enum(*t, p) != static_cast<std::uint32_t>(f.omit.int_value);
    case OmitKind::Predicate:
      // The predicate says when to leave the field out, and gets the whole field, optional wrapper
      // included.
      return !f.omit.pred(p);
  }
  return true;
}

void write_text(const TypeOps& t, const void* in, TextOut& w);

// A custom field, or an optional one, that writes its compact entry itself.
auto entry_writer(const TypeOps& t) -> void (*)(std::string&, const void*) {
  const TypeOps* own = t.tag == TypeTag::Optional ? t.elem : &t;
  if (own->tag != TypeTag::Custom) return nullptr;
  return static_cast<const CustomInfo*>(own->info)->write_entry;
}

// Writes the fields in table order. `first` is shared with the calls for flattened fields, so a
// record of `a`, a flattened {b, c} and `d` becomes one object with the keys a, b, c, d and a
// comma between each pair.
void write_fields(const RecordInfo& rec, const void* in, TextOut& w, bool& first) {
  // `access` takes a mutable pointer; the record is only read here.
  void* rec_ptr = const_cast<void*>(in);
  for (std::uint32_t i = 0; i < rec.count; ++i) {
    const Field& f = rec.fields[i];
    const void* p = f.access(rec_ptr);
    // Tested before `is_written`, so a flattened field's own omission rule is not consulted; the
    // inner fields each apply theirs. The type must be a record, as its `info` is read as one.
    if (f.presence == Presence::Flatten) {
      write_fields(*static_cast<const RecordInfo*>(f.type->info), p, w, first);
      continue;
    }
    // This has to precede the separator, or an omitted field would leave a stray comma.
    if (!is_written(f, p)) continue;
    // Such a writer gets only the buffer and the value, so the key and any comma are its own work.
    // Pretty text skips it, since it is told neither layout nor depth.
    if (const auto write_entry = entry_writer(*f.type); write_entry && !w.pretty) {
      const TypeOps& t = *f.type;
      write_entry(w.out, t.tag == TypeTag::Optional ? t.at(p, 0) : p);
      first = false;
      continue;
    }
    w.separator(first);
    w.key(f.key);
    write_text(*f.type, p, w);
  }
}

void write_integer(std::string& out, std::int64_t v) {
  // The longest 64-bit values take 20 characters, sign included, so `to_chars` cannot run out of
  // room and its error code needs no check. It adds no terminating zero, hence the append up to
  // `r.ptr`.
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  out.append(b, r.ptr);
}
// Kept apart from the signed form so that values above 2^63-1 are not written as negative numbers.
void write_unsigned(std::string& out, std::uint64_t v) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  out.append(b, r.ptr);
}

// State for the `map_each` callback, which captures nothing and gets this through its void
// pointer.
struct MapWriteCtx {
  TextOut* w;
  const TypeOps* elem;
  bool first;
};

// Looks only at the element's own tag: a float deeper inside, say in an optional list, is not
// covered.
bool optional_number_not_finite(const TypeOps& elem, const void* in) {
  if (elem.tag == TypeTag::F32) return !std::isfinite(*static_cast<const float*>(in));
  if (elem.tag == TypeTag::F64) return !std::isfinite(*static_cast<const double*>(in));
  return false;
}

// Appends one value of any declared type, calling itself for nested ones. `in` must point to a
// live object of the type `t` describes, as every cast rests on the tag. `value_of` mirrors this
// switch, so a change to one form usually needs the same change there.
void write_text(const TypeOps& t, const void* in, TextOut& w) {
  // Asked before the tag is looked at, so registered writers also serve values nested in lists,
  // maps and other records. They get the current depth to indent from.
  if (const NamedWriters* named = named_writers_of(t)) {
    named->text(in, w.out, w.pretty, w.depth);
    return;
  }
  switch (t.tag) {
    case TypeTag::Bool:
      if (*static_cast<const bool*>(in)) {
        w.out.append("true", 4);
      } else {
        w.out.append("false", 5);
      }
      return;
    case TypeTag::U8:
      write_unsigned(w.out, *static_cast<const std::uint8_t*>(in));
      return;
    case TypeTag::U16:
      write_unsigned(w.out, *static_cast<const std::uint16_t*>(in));
      return;
    case TypeTag::U32:
      write_unsigned(w.out, *static_cast<const std::uint32_t*>(in));
      return;
    case TypeTag::U64:
    case TypeTag::Usize:
      write_unsigned(w.out, *static_cast<const std::uint64_t*>(in));
      return;
    case TypeTag::I8:
      write_integer(w.out, *static_cast<const std::int8_t*>(in));
      return;
    case TypeTag::I16:
      write_integer(w.out, *static_cast<const std::int16_t*>(in));
      return;
    case TypeTag::I32:
      write_integer(w.out, *static_cast<const std::int32_t*>(in));
      return;
    case TypeTag::I64:
      write_integer(w.out, *static_cast<const std::int64_t*>(in));
      return;
    case TypeTag::F32:
      append_f32(w.out, *static_cast<const float*>(in));
      return;
    case TypeTag::F64:
      append_f64(w.out, *static_cast<const double*>(in));
      return;
    case TypeTag::String:
    case TypeTag::PathString:
      append_quoted(w.out, *static_cast<const std::string*>(in));
      return;
    case TypeTag::Any:
      write_value_text(*static_cast<const Value*>(in), w.out, w.pretty, w.depth);
      return;
    case TypeTag::Optional:
      if (t.size(in) == 0 || optional_number_not_finite(*t.elem, t.at(in, 0))) {
        // An optional number that is not finite is written as null, which reads back as absent:
        // unlike a number that must be present, it does not make the stored writers refuse.
        w.out.append("null", 4);
      } else {
        write_text(*t.elem, t.at(in, 0), w);
      }
      return;
    case TypeTag::List: {
      std::size_t n = t.size(in);
      if (n == 0) {
        w.out.append("[]", 2);
        return;
      }
      w.open('[');
      bool first = true;
      for (std::size_t i = 0; i < n; ++i) {
        w.separator(first);
        write_text(*t.elem, t.at(in, i), w);
      }
      w.close(']', false);
      return;
    }
    // The length belongs to the type, not the value, so `fixed` is used in place of `size`;
    // `close` handles a length of zero.
    case TypeTag::Array: {
      w.open('[');
      bool first = true;
      for (std::size_t i = 0; i < t.fixed; ++i) {
        w.separator(first);
        write_text(*t.elem, t.at(in, i), w);
      }
      w.close(']', t.fixed == 0);
      return;
    }
    case TypeTag::Map: {
      if (t.size(in) == 0) {
        w.out.append("{}", 2);
        return;
      }
      w.open('{');
      MapWriteCtx ctx{&w, t.elem, true};
      t.map_each(in, &ctx, [](void* c, const std::string& k, const void* v) {
        auto* m = static_cast<MapWriteCtx*>(c);
        m->w->separator(m->first);
        // Map keys are data, not declared names, so this is where `key` may have to escape.
        m->w->key(k);
        write_text(*m->elem, v, *m->w);
      });
      w.close('}', false);
      return;
    }
    case TypeTag::Record: {
      const auto* read_as = static_cast<const RecordInfo*>(t.info);
      // The table in `written_as` is applied to the same object, so its `access` functions must
      // accept this record's address. Only one step is followed.
      const auto& rec = read_as->options.written_as ? *read_as->options.written_as : *read_as;
      w.open('{');
      bool first = true;
      write_fields(rec, in, w, first);
      // `first` is still true if every field was omitted, which gives `{}` on one line.
      w.close('}', first);
      return;
    }
    case TypeTag::Enum: {
      const auto& e = *static_cast<const EnumInfo*>(t.info);
      std::uint32_t i = load_enum(t, in);
      // An index past the word list is written as "" and never reads beyond `words`.
      append_quoted(w.out, i < e.count ? e.words[i] : std::string_view());
      return;
    }
    case TypeTag::Tagged: {
      const auto& ti = *static_cast<const TaggedInfo*>(t.info);
      std::size_t i = t.index(in);
      const TypeOps& alt = *t.alternatives[i];
      // An alternative that is not a record contributes no fields: its object holds the tag alone.
      const auto* rec = alt.tag == TypeTag::Record ? static_cast<const RecordInfo*>(alt.info) : nullptr;
      // The tag goes out as the first member, and the returned depth replaces ours so that `close`
      // can undo it: from depth 0 it comes back as 1 and ends at 0 again. That is also why `first`
      // starts false below.
      w.depth = open_tagged_object(w.out, w.pretty, w.depth, rec ? rec->name : ti.name, rec ? rec->count : 0,
                                   ti.tag, ti.words[i]);
      bool first = false;
      if (rec) write_fields(*rec, t.at(in, 0), w, first);
      w.close('}', false);
      return;
    }
    // Nothing in the output tells which alternative was held; a reader has only the value's shape
    // to go by.
    case TypeTag::Untagged:
      write_text(*t.alternatives[t.index(in)], t.at(in, 0), w);
      return;
    case TypeTag::Custom: {
      const auto& ci = *static_cast<const CustomInfo*>(t.info);
      // Writing through the other description avoids building a Value tree just to print it.
      if (ci.written_as) {
        write_text(*ci.written_as, in, w);
      } else {
        write_value_text(ci.to_value(in), w.out, w.pretty, w.depth);
      }
      return;
    }
  }
}

Value value_of(const TypeOps& t, const void* in);

// The positions of a table's fields in ascending byte order of their keys: the members of its
// Value form then go into their object in that order, with no sort. Worked out once per table on
// each thread; none for a table with a flattened field or a key given twice, which take the sort.
const std::vector<std::uint16_t>* key_order(const RecordInfo& rec) {
  // Being per thread, the cache needs no lock. Nested records add tables while a caller still
  // walks its order; references to elements of an unordered_map survive that growth, so the
  // returned pointer stays good.
  thread_local std::unordered_map<const RecordInfo*, std::vector<std::uint16_t>> orders;
  auto [found, added] = orders.try_emplace(&rec);
  std::vector<std::uint16_t>& order = found->second;
  if (added) {
    // Positions are stored in 16 bits, so a larger table takes the sort instead.
    bool plain = rec.count <= 0xFFFF;
    for (std::uint32_t i = 0; i < rec.count && plain; ++i)
      plain = rec.fields[i].presence != Presence::Flatten;
    if (plain) {
      order.resize(rec.count);
      for (std::uint32_t i = 0; i < rec.count; ++i) order[i] = static_cast<std::uint16_t>(i);
      // Keys name, id, kind at positions 0, 1, 2 give the order 1, 2, 0.
      std::sort(order.begin(), order.end(),
                [&](std::uint16_t a, std::uint16_t b) { return rec.fields[a].key < rec.fields[b].key; });
      // After sorting, equal keys are neighbours, so one pass finds them.
      for (std::size_t i = 1; i < order.size() && plain; ++i)
        plain = rec.fields[order[i - 1]].key != rec.fields[order[i]].key;
    }
    // An empty order stands for "sort": a table of no fields sorts nothing either way.
    if (!plain) order.clear();
  }
  return order.empty() ? nullptr : &order;
}

// Gathers members in table order, flattened ones included, so the caller must build its object
// with `from_members` and not the sorted form.
void value_fields(const RecordInfo& rec, const void* in, std::vector<Member>& members) {
  void* rec_ptr = const_cast<void*>(in);
  for (std::uint32_t i = 0; i < rec.count; ++i) {
    const Field& f = rec.fields[i];
    const void* p = f.access(rec_ptr);
    if (f.presence == Presence::Flatten) {
      value_fields(*static_cast<const RecordInfo*>(f.type->info), p, members);
      continue;
    }
    if (!is_written(f, p)) continue;
    members.emplace_back(std::string(f.key), value_of(*f.type, p));
  }
}

// JSON has no NaN or infinity, so these become null; an optional float needs no check of its own
// in `value_of`.
Value float_value(double v) { return std::isfinite(v) ? Value(v) : Value(); }

// Builds a tree that holds the same content as the text from `write_text`.
Value value_of(const TypeOps& t, const void* in) {
  if (const NamedWriters* named = named_writers_of(t)) return named->value(in);
  switch (t.tag) {
    case TypeTag::Bool:
      return Value(*static_cast<const bool*>(in));
    case TypeTag::U8:
    case TypeTag::U16:
    case TypeTag::U32:
    case TypeTag::I8:
    case TypeTag::I16:
    case TypeTag::I32:
    case TypeTag::I64:
      return Value::from_int(integer_of(t, in));
    // Not joined with the cases above: `integer_of` would turn values over 2^63-1 negative.
    case TypeTag::U64:
    case TypeTag::Usize:
      return Value::from_uint(*static_cast<const std::uint64_t*>(in));
    case TypeTag::F32:
      return float_value(static_cast<double>(*static_cast<const float*>(in)));
    case TypeTag::F64:
      return float_value(*static_cast<const double*>(in));
    case TypeTag::String:
    case TypeTag::PathString:
      return Value(*static_cast<const std::string*>(in));
    case TypeTag::Any:
      return *static_cast<const Value*>(in);
    case TypeTag::Optional:
      return t.size(in) == 0 ? Value() : value_of(*t.elem, t.at(in, 0));
    case TypeTag::List: {
      std::size_t n = t.size(in);
      Array a;
      a.reserve(n);
      for (std::size_t i = 0; i < n; ++i) a.push_back(value_of(*t.elem, t.at(in, i)));
      return Value(std::move(a));
    }
    case TypeTag::Array: {
      Array a;
      for (std::size_t i = 0; i < t.fixed; ++i) a.push_back(value_of(*t.elem, t.at(in, i)));
      return Value(std::move(a));
    }
    case TypeTag::Map: {
      std::vector<Member> members;
      members.reserve(t.size(in));
      struct Ctx {
        std::vector<Member>* members;
        const TypeOps* elem;
      } ctx{&members, t.elem};
      t.map_each(in, &ctx, [](void* c, const std::string& k, const void* v) {
        auto* m = static_cast<Ctx*>(c);
        m->members->emplace_back(k, value_of(*m->elem, v));
      });
      return Value(Object::from_members(std::move(members)));
    }
    case TypeTag::Record: {
      std::vector<Member> members;
      const auto* read_as = static_cast<const RecordInfo*>(t.info);
      const RecordInfo& rec = read_as->options.written_as ? *read_as->options.written_as : *read_as;
      if (const std::vector<std::uint16_t>* order = key_order(rec)) {
        members.reserve(order->size());
        void* rec_ptr = const_cast<void*>(in);
        for (std::uint16_t i : *order) {
          const Field& f = rec.fields[i];
          const void* p = f.access(rec_ptr);
          // Skipping omitted fields leaves the rest in ascending order, so `from_sorted_members`
          // still gets what it needs.
          if (is_written(f, p)) members.emplace_back(std::string(f.key), value_of(*f.type, p));
        }
        return Value(Object::from_sorted_members(std::move(members)));
      }
      // Only a first guess: a flattened field may add several members.
      members.reserve(rec.count);
      value_fields(rec, in, members);
      return Value(Object::from_members(std::move(members)));
    }
    case TypeTag::Enum: {
      const auto& e = *static_cast<const EnumInfo*>(t.info);
      std::uint32_t i = load_enum(t, in);
      return Value(std::string(i < e.count ? e.words[i] : std::string_view()));
    }
    case TypeTag::Tagged: {
      const auto& ti = *static_cast<const TaggedInfo*>(t.info);
      std::size_t i = t.index(in);
      const TypeOps& alt = *t.alternatives[i];
      const auto* rec = alt.tag == TypeTag::Record ? static_cast<const RecordInfo*>(alt.info) : nullptr;
      std::vector<Member> members =
          open_tagged_object(rec ? rec->name : ti.name, rec ? rec->count : 0, ti.tag, ti.words[i]);
      // The tag stands first whatever its spelling, so the list is not in key order and goes
      // through `from_members`.
      if (rec) value_fields(*rec, t.at(in, 0), members);
      return Value(Object::from_members(std::move(members)));
    }
    case TypeTag::Untagged:
      return value_of(*t.alternatives[t.index(in)], t.at(in, 0));
    case TypeTag::Custom:
      // Uses `to_value` even when `written_as` is set, while the text form prefers `written_as`;
      // the two must describe the same content.
      return static_cast<const CustomInfo*>(t.info)->to_value(in);
  }
  return Value();
}

}  // namespace

// Leaves the object open: the caller writes further members with a separator as for a non-first
// one, then closes from the returned depth. With tag `type` and kind `disc`, compact text gets
// `{"type":"disc"`.
int open_tagged_object(std::string& out, bool pretty, int depth, [[maybe_unused]] std::string_view record,
                       [[maybe_unused]] std::size_t own_keys, std::string_view tag, std::string_view kind) {
  TextOut w{out, pretty, depth};
  w.open('{');
  bool first = true;
  w.separator(first);
  w.key(tag);
  append_quoted(out, kind);
  return w.depth;
}

std::vector<Member> open_tagged_object([[maybe_unused]] std::string_view record, std::size_t own_keys,
                                       std::string_view tag, std::string_view kind) {
  std::vector<Member> members;
  // Room for the tag and the record's own fields, so that adding them does not regrow the list
  // unless some are flattened.
  members.reserve(1 + own_keys);
  members.emplace_back(std::string(tag), Value(std::string(kind)));
  return members;
}

}  // namespace internal

namespace engine {

// Appends to `out` without clearing it, starting at depth 0.
void write_text(const TypeOps& type, const void* in, std::string& out, bool pretty) {
  internal::TextOut w{out, pretty};
  internal::write_text(type, in, w);
}

Value to_value(const TypeOps& type, const void* in) { return internal::value_of(type, in); }

}  // namespace engine

// Returns true so that a call can initialise a constant. A second registration for the same
// description changes nothing, as `emplace` keeps the first.
bool write_through(const TypeOps& ops, const NamedWriters& writers) {
  internal::named_writers().emplace(&ops, &writers);
  return true;
}

// The early return relies on the order of TypeTag: a tag placed before Record can be registered
// but its writers are never found.
const NamedWriters* named_writers_of(const TypeOps& ops) {
  // Scalars, texts and holders never have writers of their own: most values written skip the list.
  if (ops.tag < TypeTag::Record) return nullptr;
  const auto& table = internal::named_writers();
  const auto found = table.find(&ops);
  return found == table.end() ? nullptr : found->second;
}

// Pretty text for a value inside a container the caller has open. At depth 1 a record's fields are
// indented four spaces and its closing brace two; the opening brace goes wherever `out` ends.
void write_text_at(const TypeOps& type, const void* in, std::string& out, int depth) {
  internal::TextOut w{out, true, depth};
  internal::write_text(type, in, w);
}
}  // namespace sorvel::json

// Records declared once; every read path and every write form comes from one constexpr table.
//
// HOW TO DECLARE (copy this):
//
//   // model/book/metadata.hpp ------------------------------------------------------------
//   #include "json/record.hpp"
//   namespace sorvel::model {
//   enum class TextAlignment { Left, Center, Right, Justify };
//   SORVEL_JSON_ENUM(TextAlignment);
//
//   struct BookMetadata {
//     std::string title;
//     std::optional<std::string> subtitle;
//     std::vector<std::string> tags;
//     std::uint32_t edition = 1;                       // a defaulted field's default is its
//     TextAlignment alignment = TextAlignment::Left;   // member initializer
//   };
//   SORVEL_JSON_RECORD(BookMetadata);
//
//   // A `kind`-tagged choice: each alternative is a record (declared as above).
//   struct Section : std::variant<FrontMatterBlock, Chapter, Part> { using variant::variant; };
//   SORVEL_JSON_TAGGED(Section);
//   // An untagged choice: alternatives tried in order.
//   struct ReviewFactValue : std::variant<ReviewPoint, std::optional<double>> { using variant::variant; };
//   SORVEL_JSON_UNTAGGED(ReviewFactValue);
//   }  // namespace sorvel::model
//
//   // model/book/metadata.cpp (the family's .cpp) -------------------------------------------
//   #include "model/book/metadata.hpp"
//   namespace sorvel::model {
//   namespace j = sorvel::json;
//   SORVEL_JSON_ENUM_WORDS(TextAlignment, "left", "center", "right", "justify");
//   SORVEL_JSON_RECORD_TABLE(BookMetadata, "BookMetadata", j::RecordOptions{},
//     j::field<&BookMetadata::title>("title"),                      // required
//     j::field<&BookMetadata::subtitle>("subtitle"),                // optional (std::optional)
//     j::field<&BookMetadata::tags>("tags", j::defaulted, j::omit_empty),
//     j::field<&BookMetadata::edition>("edition", j::defaulted, j::omit_when_equal(1)),
//     j::field<&BookMetadata::alignment>("alignment", j::defaulted));
//   SORVEL_JSON_TAGGED_TABLE(Section, "Section", "kind", "front_matter", "chapter", "Part");
//   SORVEL_JSON_UNTAGGED_TABLE(ReviewFactValue, "ReviewFactValue");
//   }
//
//   // use, anywhere:
//   Result<BookMetadata> m = json::read_record<BookMetadata>(text);     // text path, positions
//   Result<BookMetadata> n = json::read_record<BookMetadata>(value);    // parsed-value path
//   Result<BookMetadata> o = json::take_value<BookMetadata>(std::move(value));  // consumed
//   std::string stored = json::write_pretty(m.value());                 // also write_compact, to_value
//   Result<std::uint32_t> a = json::read_value<std::uint32_t>(args["count"]);  // any field type
//
// More, in the family's .cpp:
//   j::field<&Book::boxSetNumbering>("boxSetNumbering", j::optional, j::null_when_absent)
//   j::field<&Run::bold>("bold", j::defaulted, j::omit_false)       // also omit_when_equal(n),
//   j::field<&Edge::kind>("kind", j::defaulted, j::omit_when_word(EdgeKind::Reference))  // omit_empty
//   j::field<&Manifest::count>("count", j::defaulted, {}, &j::usize_ops)   // "usize" in messages
//   j::field<&ChapterDesign::overrides>("", j::flatten)             // takes the embedded record's keys
//   j::read_tolerantly(j::field<&Thread::mark>("mark"))  // a text taken; other values, repeats passed over
//   constexpr j::RecordOptions opts() { j::RecordOptions o; o.refuse_unknown = true;
//                                       o.check = j::check<&check_world>(); return o; }
//   SORVEL_JSON_RECORD_TABLE(World, "World", opts(), ...);
//   // a variant body named "struct variant Geometry::Polygon": o.variant = true, name "Geometry::Polygon"
//   // a field type with its own rule and message (header: SORVEL_JSON_CUSTOM(HeadingLayout)):
//   SORVEL_JSON_CUSTOM_TABLE(HeadingLayout, "chapter heading layout", read_layout, layout_value);
//   // ... and written in declared key order through a record table over its members:
//   SORVEL_JSON_CUSTOM_TABLE_WRITTEN_AS(HeadingLayout, "chapter heading layout", read_layout,
//                                       layout_value, &layout_written_ops);
// Command arguments (value path, no position): json::read_value<T>(args["key"]) for any field type;
// the message goes after "invalid args `{key}` for command `{cmd}`: ".
//
// Field kinds: required (absent -> "missing field"), optional (std::optional; absent or
// null -> none), defaulted (absent -> member initializer; null refused), optional_defaulted
// (std::optional with an initializer; absent -> initializer, null -> none; may be missing at the
// end of a positional array). Field order = positional order = written order.
// Record options: refuse_unknown, variant ("struct variant Geometry::Polygon"), check hook
// (j::check<&fn> with `Result<void> fn(T&)`), written_as (the stored key order, when it differs
// from the positional order), positional_fields (the positional form ends after the first N
// fields; the later ones are keyed only), and a field marked j::flatten takes the keys of an
// embedded record (the holder then has no positional form).
// Custom field types with their own messages: SORVEL_JSON_CUSTOM(T) + SORVEL_JSON_CUSTOM_TABLE.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/boxed_optional.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::json {

// The key by which a type finds its description. It names the type exactly: a type derived
// from a declared record does not convert to its base's key, so it cannot be read silently
// with the base's table; it needs a declaration of its own.
template <class T>
struct Exact {};

// ---------------------------------------------------------------------------------------------
// Type descriptions (constexpr; the engine in json/*.cpp works on these only).

enum class TypeTag : std::uint8_t {
  Bool,
  U8,
  U16,
  U32,
  U64,
  Usize,
  I8,
  I16,
  I32,
  I64,
  F32,
  F64,
  String,
  PathString,
  Any,
  Optional,
  List,
  Map,
  Array,
  Record,
  Enum,
  Tagged,
  Untagged,
  Custom
};

struct TypeOps;
struct RecordInfo;
class UnknownKeySink;
class TextCursor;

struct EnumInfo {
  std::string_view name;
  const std::string_view* words;
  std::uint32_t count;
  // In JSON text only a word names a variant; anything else is the wrong type, expecting a
  // "variant identifier". Parsed values keep the one-key object form.
  bool words_only_in_text = false;
  // Every value other than a word or a one-key object is the wrong type on every road: in JSON
  // text a number, a boolean, an array or null (instead of "expected value"), and on both roads an
  // object of no key or of several (instead of "expected value" or an invalid value).
  bool other_values_wrong_type = false;
};

struct TaggedInfo {
  std::string_view name;  // "Section": "internally tagged enum Section"
  std::string_view tag;   // "kind"
  const std::string_view* words;
  std::uint32_t count;
};

struct UntaggedInfo {
  std::string_view name;  // "data did not match any variant of untagged enum {name}"
};

// A field type with its own reading rule and messages: read from a parsed value (the text path
// parses the value first, under the nesting budget), written through a value.
struct CustomInfo {
  std::string_view name;
  Result<void> (*read)(const Value& in, void* out);
  Value (*to_value)(const void* in);
  // When set, the text forms write the value as this type instead (a record table over the same
  // struct, so keys come in declared order, not in a Value's byte order); reading stays `read`
  // and the Value form stays `to_value`.
  const TypeOps* written_as = nullptr;
  // When set, the tracked reading uses it instead of `read`: the keys it skips go to `sink`,
  // with paths from the custom value itself (the engine puts the holder's path in front).
  Result<void> (*read_reporting)(const Value& in, void* out, UnknownKeySink& sink) = nullptr;
  // When set, JSON text is read as this type in place, so that its errors keep their positions;
  // the readings of parsed values still go through `read`.
  const TypeOps* text_reads_as = nullptr;
  // When set, the consumed reading hands the value over to it instead of `read`.
  Result<void> (*take)(Value& in, void* out) = nullptr;
  // When set, JSON text is read by it where the reader stands (over `text_reads_as`); its
  // errors come from the cursor, positions included.
  Result<void> (*read_text)(TextCursor& in, void* out) = nullptr;
  // When set, the compact text form of a record appends this field's whole entry through it
  // (comma, key and value), given the object written so far; the other forms are unchanged.
  void (*write_entry)(std::string& object, const void* in) = nullptr;
};

struct TypeOps {
  TypeTag tag;
  std::uint32_t fixed = 0;  // Array: N; Enum: sizeof the enumeration
  const TypeOps* elem = nullptr;
  const void* info = nullptr;  // RecordInfo / EnumInfo / TaggedInfo / UntaggedInfo / CustomInfo
  // Optional: emplace/reset/size(0|1)/at(0). List: emplace(back)/reset(clear)/size/at/reserve.
  // Array: at/at_mut. Map: map_insert/map_each/reset/size.
  void* (*emplace)(void*) = nullptr;
  void (*reset)(void*) = nullptr;
  std::size_t (*size)(const void*) = nullptr;
  const void* (*at)(const void*, std::size_t) = nullptr;
  void* (*at_mut)(void*, std::size_t) = nullptr;
  void (*reserve)(void*, std::size_t) = nullptr;
  void* (*map_insert)(void*, std::string&&) = nullptr;
  void (*map_each)(const void*, void*, void (*)(void*, const std::string&, const void*)) = nullptr;
  // Tagged / untagged: the held alternative.
  std::size_t (*index)(const void*) = nullptr;
  void* (*emplace_index)(void*, std::size_t) = nullptr;
  const TypeOps* const* alternatives = nullptr;
  std::uint32_t alternative_count = 0;
  // Any type: a rule over the whole value once it is read (a list's limits and unique ids), on
  // every read path, before the holder's next key; its message ends the read.
  Result<void> (*check)(void*) = nullptr;
  // Array: a parsed array longer than N is refused as "expected fewer elements in array" rather
  // than naming the array's own length.
  bool too_long_expects_fewer = false;
  // List: the size of one element, so that a list read from a parsed value reserves room for at
  // most 1 MiB of elements before they arrive, however long the array claims to be.
  std::uint32_t elem_size = 0;
};

enum class Presence : std::uint8_t { Auto, Required, Optional, Defaulted, OptionalDefaulted, Flatten };
inline constexpr Presence required = Presence::Required;
inline constexpr Presence optional = Presence::Optional;
inline constexpr Presence defaulted = Presence::Defaulted;
inline constexpr Presence optional_defaulted = Presence::OptionalDefaulted;
inline constexpr Presence flatten = Presence::Flatten;

enum class OmitKind : std::uint8_t {
  Auto,          // optional: left out when absent; everything else: always written
  Never,         // always written (an absent optional as null)
  Absent,        // absent optional left out
  AbsentAsNull,  // absent optional written as null
  Empty,         // empty text / list / map left out (for an optional: absent or empty)
  False,         // boolean written only when true
  EqualInt,      // whole number left out when equal to `int_value`
  EqualFloat,    // float left out when equal to `float_value`
  EnumWord,      // enumeration left out when it is word number `int_value`
  Predicate,     // left out when pred(field) is true
};

struct Omit {
  OmitKind kind = OmitKind::Auto;
  std::int64_t int_value = 0;
  double float_value = 0.0;
  bool (*pred)(const void*) = nullptr;
};
inline constexpr Omit omit_never{OmitKind::Never};
inline constexpr Omit omit_absent{OmitKind::Absent};
inline constexpr Omit null_when_absent{OmitKind::AbsentAsNull};
inline constexpr Omit omit_empty{OmitKind::Empty};
inline constexpr Omit omit_false{OmitKind::False};
constexpr Omit omit_when_equal(std::int64_t v) { return Omit{OmitKind::EqualInt, v}; }
constexpr Omit omit_when_equal_float(double v) { return Omit{OmitKind::EqualFloat, 0, v}; }
template <class E>
constexpr Omit omit_when_word(E word) {
  return Omit{OmitKind::EnumWord, static_cast<std::int64_t>(word)};
}
template <class T, bool (*F)(const T&)>
constexpr Omit omit_if() {
  return Omit{OmitKind::Predicate, 0, 0.0, [](const void* p) { return F(*static_cast<const T*>(p)); }};
}

struct Field {
  std::string_view key;
  Presence presence;
  Omit omit;
  const TypeOps* type;
  // The address of the field's member pointer. A data member pointer is held as the member's
  // offset (Itanium C++ ABI, g++ and clang): one table entry costs no function of its own,
  // which keeps a file of hundreds of records quick to build.
  const void* member;
  // Read as an undeclared key is read when its value is not a text, and when its key comes again
  // after a text was taken (see read_tolerantly).
  bool tolerant = false;

  void* access(void* record) const {
    std::ptrdiff_t offset;
    std::memcpy(&offset, member, sizeof offset);
    return static_cast<char*>(record) + offset;
  }
};

using CheckFn = Result<void> (*)(void*);

struct RecordOptions {
  bool refuse_unknown = false;  // "unknown field `k`, expected ..."
  bool variant = false;         // named "struct variant {name}" (name "Geometry::Polygon")
  bool no_positional = false;   // refuses arrays (implied by a flatten field)
  CheckFn check = nullptr;      // after a successful read; its message ends the read
  // When set, the text forms write the keys in this table's order instead (a table over the same
  // struct, its fields the same members): a record read in one order and stored in another.
  const RecordInfo* written_as = nullptr;
  // The positional form holds only the first this many fields (0: all of them); the later ones
  // are read and written by key alone, and an array leaves them as they were.
  std::uint32_t positional_fields = 0;
};

struct RecordInfo {
  std::string_view name;
  const Field* fields;
  std::uint32_t count;
  RecordOptions options;
};

namespace detail {
template <class F>
struct fn_arg;
template <class R, class A>
struct fn_arg<R (*)(A)> {
  using type = std::remove_cv_t<std::remove_reference_t<A>>;
};
}  // namespace detail

// A record's own check after reading: `Result<void> fn(T&)`; its message ends the read.
template <auto Fn>
constexpr CheckFn check() {
  return [](void* p) -> Result<void> {
    using A = typename detail::fn_arg<decltype(Fn)>::type;
    return Fn(*static_cast<A*>(p));
  };
}

// The description of `T` with a rule over the whole value once read (`Result<void> fn(const T&)`
// or `fn(T&)`): for a list or an optional whose rule spans its elements, kept in the table of the
// record that holds it, so every read path (text, value, tracked) applies it at the same point.
template <class T, auto Fn>
constexpr TypeOps checked_ops();

constexpr RecordOptions refuse_unknown_keys() {
  RecordOptions o;
  o.refuse_unknown = true;
  return o;
}

// ---------------------------------------------------------------------------------------------
// Built-in types and the mapping from C++ types to their descriptions.

inline constexpr TypeOps bool_ops{TypeTag::Bool};
inline constexpr TypeOps u8_ops{TypeTag::U8};
inline constexpr TypeOps u16_ops{TypeTag::U16};
inline constexpr TypeOps u32_ops{TypeTag::U32};
inline constexpr TypeOps u64_ops{TypeTag::U64};
inline constexpr TypeOps usize_ops{TypeTag::Usize};  // a count: "usize" in messages
inline constexpr TypeOps i8_ops{TypeTag::I8};
inline constexpr TypeOps i16_ops{TypeTag::I16};
inline constexpr TypeOps i32_ops{TypeTag::I32};
inline constexpr TypeOps i64_ops{TypeTag::I64};
inline constexpr TypeOps f32_ops{TypeTag::F32};
inline constexpr TypeOps f64_ops{TypeTag::F64};
inline constexpr TypeOps string_ops{TypeTag::String};
inline constexpr TypeOps path_ops{TypeTag::PathString};  // std::string, "path string" in messages
inline constexpr TypeOps any_ops{TypeTag::Any};

namespace detail {

template <class T>
struct optional_of {};
template <class T>
struct optional_of<std::optional<T>> {
  using type = T;
};
template <class T>
struct optional_of<BoxedOptional<T>> {
  using type = T;
};
template <class T>
struct vector_of {};
template <class T, class A>
struct vector_of<std::vector<T, A>> {
  using type = T;
};
template <class T>
struct map_of {};
template <class T, class C, class A>
struct map_of<std::map<std::string, T, C, A>> {
  using type = T;
};
template <class T>
struct array_of {};
template <class T, std::size_t N>
struct array_of<std::array<T, N>> {
  using type = T;
  static constexpr std::size_t size = N;
};

template <class... A>
std::variant<A...> variant_base(const std::variant<A...>*);

template <class T>
concept is_optional = requires {
  typename optional_of<T>::type;
};
template <class T>
concept is_vector = requires {
  typename vector_of<T>::type;
};
template <class T>
concept is_map = requires {
  typename map_of<T>::type;
};
template <class T>
concept is_array = requires {
  typename array_of<T>::type;
};
template <class T>
concept has_record = requires {
  sorvel_json_record(::sorvel::json::Exact<T>{});
};
template <class T>
concept has_enum = requires {
  sorvel_json_enum(::sorvel::json::Exact<T>{});
};
template <class T>
concept has_tagged = requires {
  sorvel_json_tagged(::sorvel::json::Exact<T>{});
};
template <class T>
concept has_untagged = requires {
  sorvel_json_untagged(::sorvel::json::Exact<T>{});
};
template <class T>
concept has_custom = requires {
  sorvel_json_custom(::sorvel::json::Exact<T>{});
};

template <class T>
constexpr TypeOps make_ops();

}  // namespace detail

template <class T>
inline constexpr TypeOps type_ops_v = detail::make_ops<T>();

namespace detail {

template <class V>
struct variant_ops;
template <class... A>
struct variant_ops<std::variant<A...>> {
  static constexpr const TypeOps* alternatives[] = {&type_ops_v<A>...};
  template <std::size_t... I>
  static void* emplace_at(std::variant<A...>& v, std::size_t i, std::index_sequence<I...>) {
    void* out = nullptr;
    ((i == I ? (out = &v.template emplace<I>(), 0) : 0), ...);
    return out;
  }
  template <std::size_t... I>
  static const void* get_at(const std::variant<A...>& v, std::index_sequence<I...>) {
    const void* out = nullptr;
    ((v.index() == I ? (out = &std::get<I>(v), 0) : 0), ...);
    return out;
  }
};

// Container operations, one plain function each (cheaper to build than lambdas).
template <class U>
struct optional_fns {
  static void* emplace(void* p) { return &static_cast<U*>(p)->emplace(); }
  static void reset(void* p) { static_cast<U*>(p)->reset(); }
  static std::size_t size(const void* p) { return static_cast<const U*>(p)->has_value() ? 1 : 0; }
  static const void* at(const void* p, std::size_t) { return &**static_cast<const U*>(p); }
};
template <class U>
struct list_fns {
  static void* emplace(void* p) { return &static_cast<U*>(p)->emplace_back(); }
  static void reset(void* p) { static_cast<U*>(p)->clear(); }
  static std::size_t size(const void* p) { return static_cast<const U*>(p)->size(); }
  static const void* at(const void* p, std::size_t i) { return &(*static_cast<const U*>(p))[i]; }
  static void reserve(void* p, std::size_t n) { static_cast<U*>(p)->reserve(n); }
};
template <class U>
struct map_fns {
  using E = typename map_of<U>::type;
  static void reset(void* p) { static_cast<U*>(p)->clear(); }
  static std::size_t size(const void* p) { return static_cast<const U*>(p)->size(); }
  // A repeated key replaces the earlier value.
  static void* insert(void* p, std::string&& k) {
    return &(static_cast<U*>(p)->insert_or_assign(std::move(k), E{}).first->second);
  }
  static void each(const void* p, void* ctx, void (*fn)(void*, const std::string&, const void*)) {
    for (const auto& [k, v] : *static_cast<const U*>(p)) fn(ctx, k, &v);
  }
};
template <class U>
struct array_fns {
  static const void* at(const void* p, std::size_t i) { return &(*static_cast<const U*>(p))[i]; }
  static void* at_mut(void* p, std::size_t i) { return &(*static_cast<U*>(p))[i]; }
};

// The description of an optional, a list or a map whose elements are read by `elem`: for a
// field whose elements follow a rule of their own, without a description of the element type.
template <class C>
constexpr TypeOps holder_ops(const TypeOps* elem) {
  if constexpr (is_optional<C>) {
    TypeOps t{TypeTag::Optional};
    t.elem = elem;
    t.emplace = &optional_fns<C>::emplace;
    t.reset = &optional_fns<C>::reset;
    t.size = &optional_fns<C>::size;
    t.at = &optional_fns<C>::at;
    return t;
  } else if constexpr (is_vector<C>) {
    TypeOps t{TypeTag::List};
    t.elem = elem;
    t.emplace = &list_fns<C>::emplace;
    t.reset = &list_fns<C>::reset;
    t.size = &list_fns<C>::size;
    t.at = &list_fns<C>::at;
    t.reserve = &list_fns<C>::reserve;
    t.elem_size = static_cast<std::uint32_t>(sizeof(typename vector_of<C>::type));
    return t;
  } else {
    static_assert(is_map<C>, "holder_ops takes a std::optional, a std::vector or a std::map");
    TypeOps t{TypeTag::Map};
    t.elem = elem;
    t.reset = &map_fns<C>::reset;
    t.size = &map_fns<C>::size;
    t.map_insert = &map_fns<C>::insert;
    t.map_each = &map_fns<C>::each;
    return t;
  }
}

template <class T>
constexpr TypeOps make_ops() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return bool_ops;
  } else if constexpr (std::is_same_v<U, std::uint8_t>) {
    return u8_ops;
  } else if constexpr (std::is_same_v<U, std::uint16_t>) {
    return u16_ops;
  } else if constexpr (std::is_same_v<U, std::uint32_t>) {
    return u32_ops;
  } else if constexpr (std::is_same_v<U, std::uint64_t>) {
    return u64_ops;
  } else if constexpr (std::is_same_v<U, std::int8_t>) {
    return i8_ops;
  } else if constexpr (std::is_same_v<U, std::int16_t>) {
    return i16_ops;
  } else if constexpr (std::is_same_v<U, std::int32_t>) {
    return i32_ops;
  } else if constexpr (std::is_same_v<U, std::int64_t>) {
    return i64_ops;
  } else if constexpr (std::is_same_v<U, float>) {
    return f32_ops;
  } else if constexpr (std::is_same_v<U, double>) {
    return f64_ops;
  } else if constexpr (std::is_same_v<U, std::string>) {
    return string_ops;
  } else if constexpr (std::is_same_v<U, Value>) {
    return any_ops;
  } else if constexpr (is_optional<U>) {
    return holder_ops<U>(&type_ops_v<typename optional_of<U>::type>);
  } else if constexpr (is_vector<U>) {
    return holder_ops<U>(&type_ops_v<typename vector_of<U>::type>);
  } else if constexpr (is_map<U>) {
    return holder_ops<U>(&type_ops_v<typename map_of<U>::type>);
  } else if constexpr (is_array<U>) {
    TypeOps t{TypeTag::Array};
    t.fixed = static_cast<std::uint32_t>(array_of<U>::size);
    t.elem = &type_ops_v<typename array_of<U>::type>;
    t.at = &array_fns<U>::at;
    t.at_mut = &array_fns<U>::at_mut;
    return t;
  } else if constexpr (has_record<U>) {
    TypeOps t{TypeTag::Record};
    t.info = sorvel_json_record(::sorvel::json::Exact<U>{});
    return t;
  } else if constexpr (has_enum<U>) {
    static_assert(std::is_enum_v<U>);
    TypeOps t{TypeTag::Enum};
    t.fixed = sizeof(U);
    t.info = sorvel_json_enum(::sorvel::json::Exact<U>{});
    return t;
  } else if constexpr (has_tagged<U> || has_untagged<U>) {
    using V = decltype(variant_base(static_cast<const U*>(nullptr)));
    TypeOps t{has_tagged<U> ? TypeTag::Tagged : TypeTag::Untagged};
    if constexpr (has_tagged<U>) {
      t.info = sorvel_json_tagged(::sorvel::json::Exact<U>{});
    } else {
      t.info = sorvel_json_untagged(::sorvel::json::Exact<U>{});
    }
    t.alternatives = variant_ops<V>::alternatives;
    t.alternative_count = static_cast<std::uint32_t>(std::variant_size_v<V>);
    t.index = [](const void* p) -> std::size_t {
      return static_cast<const V*>(static_cast<const U*>(p))->index();
    };
    t.emplace_index = [](void* p, std::size_t i) -> void* {
      return variant_ops<V>::emplace_at(*static_cast<V*>(static_cast<U*>(p)), i,
                                        std::make_index_sequence<std::variant_size_v<V>>{});
    };
    t.at = [](const void* p, std::size_t) -> const void* {
      return variant_ops<V>::get_at(*static_cast<const V*>(static_cast<const U*>(p)),
                                    std::make_index_sequence<std::variant_size_v<V>>{});
    };
    return t;
  } else if constexpr (has_custom<U>) {
    TypeOps t{TypeTag::Custom};
    t.info = sorvel_json_custom(::sorvel::json::Exact<U>{});
    return t;
  } else {
    static_assert(sizeof(U) == 0, "type has no JSON description: declare it with a SORVEL_JSON_ macro");
    return TypeOps{TypeTag::Any};
  }
}

template <auto M>
inline constexpr auto member_pointer_v = M;

template <class M>
struct member_traits;
template <class C, class T>
struct member_traits<T C::*> {
  using record = C;
  using type = T;
};

}  // namespace detail

// Pieces for a field's own description (the override of field<>), where a member is read by a
// rule of its own: a record table or a custom rule, or a holder of either.
using detail::holder_ops;
constexpr TypeOps record_ops(const RecordInfo* record) {
  return TypeOps{TypeTag::Record, 0, nullptr, record};
}
constexpr TypeOps custom_ops(const CustomInfo* custom) {
  return TypeOps{TypeTag::Custom, 0, nullptr, custom};
}

template <class T, auto Fn>
constexpr TypeOps checked_ops() {
  TypeOps t = type_ops_v<T>;
  t.check = check<Fn>();
  return t;
}

// Overrides for a std::optional count or file path (field<&T::m>("k", j::optional, {}, &...)).
inline constexpr TypeOps optional_usize_ops = [] {
  TypeOps t = type_ops_v<std::optional<std::uint64_t>>;
  t.elem = &usize_ops;
  return t;
}();
inline constexpr TypeOps optional_path_ops = [] {
  TypeOps t = type_ops_v<std::optional<std::string>>;
  t.elem = &path_ops;
  return t;
}();

namespace detail {
constexpr bool same_layout(TypeTag a, TypeTag b) {
  auto norm = [](TypeTag t) {
    if (t == TypeTag::Usize) return TypeTag::U64;
    if (t == TypeTag::PathString) return TypeTag::String;
    return t;
  };
  return norm(a) == norm(b);
}
// An override must describe the member's own C++ type (checked while the table is compiled).
constexpr bool override_fits(const TypeOps& given, const TypeOps& own) {
  if (given.tag == TypeTag::Custom) return true;  // its read and write know the member's type
  if (!same_layout(given.tag, own.tag)) return false;
  if (given.tag == TypeTag::Optional || given.tag == TypeTag::List)
    return override_fits(*given.elem, *own.elem);
  return given.tag != TypeTag::Optional || given.emplace == own.emplace;
}
}  // namespace detail

// One field of a record table. Presence defaults to optional for std::optional members and
// required otherwise; `type` overrides the description (&usize_ops, &path_ops, ...).
template <auto M>
constexpr Field field(std::string_view key, Presence presence = Presence::Auto, Omit omit = {}) {
  using C = typename detail::member_traits<decltype(M)>::record;
  using T = typename detail::member_traits<decltype(M)>::type;
  static_assert(sizeof(M) == sizeof(std::ptrdiff_t), "a data member pointer is its offset");
  static_assert(std::is_class_v<C>);
  if (presence == Presence::Auto) {
    presence = detail::is_optional<T> ? Presence::Optional : Presence::Required;
  }
  return Field{key, presence, omit, &type_ops_v<T>, &detail::member_pointer_v<M>};
}
// With a description of the member's type other than its own (&usize_ops, &path_ops, a custom
// one); it must fit the member's C++ type. (No null tests here: g++ with -fsanitize=undefined
// cannot evaluate them in a constant expression.)
template <auto M>
constexpr Field field(std::string_view key, Presence presence, Omit omit, const TypeOps* type) {
  using T = typename detail::member_traits<decltype(M)>::type;
  if (!detail::override_fits(*type, type_ops_v<T>)) {
    throw "json::field: the type override does not fit the member's type";
  }
  Field f = field<M>(key, presence, omit);
  f.type = type;
  return f;
}
template <auto M>
constexpr Field field(std::string_view key, Omit omit) {
  return field<M>(key, Presence::Auto, omit);
}
template <auto M>
constexpr Field field(std::string_view key, Omit omit, const TypeOps* type) {
  return field<M>(key, Presence::Auto, omit, type);
}

// A text field (a string or an optional one) read tolerantly, as files edited elsewhere may hold
// it: a text is taken; any other value, however deep, is passed over as an undeclared key's is
// (unknown-key reports included), leaving the field as if absent; a key repeated after a text was
// taken is passed over the same way, never refused. Written as any field is.
constexpr Field read_tolerantly(Field f) {
  const TypeOps& own = f.type->tag == TypeTag::Optional ? *f.type->elem : *f.type;
  if (own.tag != TypeTag::String && own.tag != TypeTag::PathString) {
    throw "json::read_tolerantly: only a text field is read tolerantly";
  }
  f.tolerant = true;
  return f;
}

template <class T, Result<void> (*Read)(const Value&, T&), Value (*Write)(const T&)>
constexpr CustomInfo make_custom(std::string_view name, const TypeOps* written_as = nullptr) {
  return CustomInfo{
      name, [](const Value& in, void* out) -> Result<void> { return Read(in, *static_cast<T*>(out)); },
      [](const void* in) -> Value { return Write(*static_cast<const T*>(in)); }, written_as};
}

// ---------------------------------------------------------------------------------------------
// Declaration macros. In the header, in the record's namespace:
#define SORVEL_JSON_RECORD(Type) SORVEL_JSON_RECORD_FORM(Type, Type)
// One form of a record template (`Record<double>`): `Id` names its table, a plain identifier.
#define SORVEL_JSON_RECORD_FORM(Type, Id)                                                       \
  extern const ::sorvel::json::RecordInfo sorvel_json_record_info_##Id;                         \
  constexpr const ::sorvel::json::RecordInfo* sorvel_json_record(::sorvel::json::Exact<Type>) { \
    return &sorvel_json_record_info_##Id;                                                       \
  }
#define SORVEL_JSON_ENUM(Type)                                                              \
  extern const ::sorvel::json::EnumInfo sorvel_json_enum_info_##Type;                       \
  constexpr const ::sorvel::json::EnumInfo* sorvel_json_enum(::sorvel::json::Exact<Type>) { \
    return &sorvel_json_enum_info_##Type;                                                   \
  }
#define SORVEL_JSON_TAGGED(Type)                                                                \
  extern const ::sorvel::json::TaggedInfo sorvel_json_tagged_info_##Type;                       \
  constexpr const ::sorvel::json::TaggedInfo* sorvel_json_tagged(::sorvel::json::Exact<Type>) { \
    return &sorvel_json_tagged_info_##Type;                                                     \
  }
#define SORVEL_JSON_UNTAGGED(Type)                                                                  \
  extern const ::sorvel::json::UntaggedInfo sorvel_json_untagged_info_##Type;                       \
  constexpr const ::sorvel::json::UntaggedInfo* sorvel_json_untagged(::sorvel::json::Exact<Type>) { \
    return &sorvel_json_untagged_info_##Type;                                                       \
  }
#define SORVEL_JSON_CUSTOM(Type)                                                                \
  extern const ::sorvel::json::CustomInfo sorvel_json_custom_info_##Type;                       \
  constexpr const ::sorvel::json::CustomInfo* sorvel_json_custom(::sorvel::json::Exact<Type>) { \
    return &sorvel_json_custom_info_##Type;                                                     \
  }

// In the family's .cpp, same namespace:
#define SORVEL_JSON_RECORD_TABLE(Type, Name, Options, ...)                                             \
  constexpr ::sorvel::json::Field sorvel_json_fields_##Type[] = {__VA_ARGS__};                         \
  constexpr ::sorvel::json::RecordInfo sorvel_json_record_info_##Type {                                \
    Name, sorvel_json_fields_##Type, static_cast<std::uint32_t>(std::size(sorvel_json_fields_##Type)), \
        Options                                                                                        \
  }
#define SORVEL_JSON_EMPTY_RECORD_TABLE(Type, Name, Options) \
  constexpr ::sorvel::json::RecordInfo sorvel_json_record_info_##Type { Name, nullptr, 0, Options }
#define SORVEL_JSON_ENUM_WORDS(Type, ...)                                      \
  constexpr std::string_view sorvel_json_enum_words_##Type[] = {__VA_ARGS__};  \
  constexpr ::sorvel::json::EnumInfo sorvel_json_enum_info_##Type {            \
#Type, sorvel_json_enum_words_##Type,                                      \
        static_cast < std::uint32_t>(std::size(sorvel_json_enum_words_##Type)) \
  }
// The same for an enumeration that refuses every value other than a word or a one-key object as
// the wrong type, on every road.
#define SORVEL_JSON_ENUM_TYPED_WORDS(Type, ...)                                             \
  constexpr std::string_view sorvel_json_enum_words_##Type[] = {__VA_ARGS__};               \
  constexpr ::sorvel::json::EnumInfo sorvel_json_enum_info_##Type {                         \
#Type, sorvel_json_enum_words_##Type,                                                   \
        static_cast < std::uint32_t>(std::size(sorvel_json_enum_words_##Type)), false, true \
  }
// The same for an enumeration whose JSON text form is its word and nothing else.
#define SORVEL_JSON_ENUM_TEXT_WORDS(Type, ...)                                       \
  constexpr std::string_view sorvel_json_enum_words_##Type[] = {__VA_ARGS__};        \
  constexpr ::sorvel::json::EnumInfo sorvel_json_enum_info_##Type {                  \
#Type, sorvel_json_enum_words_##Type,                                            \
        static_cast < std::uint32_t>(std::size(sorvel_json_enum_words_##Type)), true \
  }
#define SORVEL_JSON_TAGGED_TABLE(Type, Name, TagKey, ...)                              \
  constexpr std::string_view sorvel_json_tag_words_##Type[] = {__VA_ARGS__};           \
  static_assert(std::size(sorvel_json_tag_words_##Type) ==                             \
                    std::variant_size_v<decltype(::sorvel::json::detail::variant_base( \
                        static_cast<const Type*>(nullptr)))>,                          \
                "one tag word per alternative");                                       \
  constexpr ::sorvel::json::TaggedInfo sorvel_json_tagged_info_##Type {                \
    Name, TagKey, sorvel_json_tag_words_##Type,                                        \
        static_cast<std::uint32_t>(std::size(sorvel_json_tag_words_##Type))            \
  }
#define SORVEL_JSON_UNTAGGED_TABLE(Type, Name) \
  constexpr ::sorvel::json::UntaggedInfo sorvel_json_untagged_info_##Type { Name }
// Read: `Result<void> read(const Value&, Type&)`; Write: `Value write(const Type&)`.
#define SORVEL_JSON_CUSTOM_TABLE(Type, Name, Read, Write)               \
  constexpr ::sorvel::json::CustomInfo sorvel_json_custom_info_##Type = \
      ::sorvel::json::make_custom<Type, Read, Write>(Name)
// The same, with the text forms written as `WrittenAs` (a `const TypeOps*`, e.g. a record table
// over Type's members): stored files keep the declared key order.
#define SORVEL_JSON_CUSTOM_TABLE_WRITTEN_AS(Type, Name, Read, Write, WrittenAs) \
  constexpr ::sorvel::json::CustomInfo sorvel_json_custom_info_##Type =         \
      ::sorvel::json::make_custom<Type, Read, Write>(Name, WrittenAs)

// ---------------------------------------------------------------------------------------------
// Entry points. The engine (json/*.cpp) is compiled once; these templates only pick the table.

// Unknown-key reporting on the value path: every key that a record does not know is reported
// with its path (holder path, then the key or the element's position from 0).
struct PathSegment {
  std::string_view key;
  std::size_t index = 0;
  bool is_index = false;
};
class UnknownKeySink {
 public:
  virtual ~UnknownKeySink() = default;
  virtual void unknown_key(std::span<const PathSegment> path) = 0;
};
// "entities/2/colour": keys and positions joined by "/" (callers may spell paths their own way).
std::string format_path(std::span<const PathSegment> path);
// The JSON Pointer of a path: "" for the root, then "/" and each position or key, with "~"
// written "~0" and "/" written "~1" ("/entities/2/a~1b").
std::string unknown_key_pointer(std::span<const PathSegment> path);

// The tracked reading's collection: the JSON Pointers of every key skipped as unknown, sorted
// by byte order and each once. Readers only add to it.
class UnknownKeyPointers final : public UnknownKeySink {
 public:
  void unknown_key(std::span<const PathSegment> path) override;
  const std::vector<std::string>& pointers() const { return pointers_; }

 private:
  std::vector<std::string> pointers_;
};

struct ReadOptions {
  UnknownKeySink* unknown_keys = nullptr;
  // Read with the rules of content buffered from text, as a tagged or untagged body is read:
  // for a reader written by hand that buffers such a body itself, so its messages match the
  // engine's (a long positional form expects "N elements in sequence", and so on).
  bool buffered_content = false;
  // A parsed object keeps the last value of a key its text repeated, and records read it so.
  // This refuses such a key of a record's own with "duplicate field `key`", as the text road
  // does: for the callers whose rules refuse a repeated key in an argument they are handed.
  bool refuse_repeated_keys = false;
};

namespace engine {
Result<void> read_text(const TypeOps& type, void* out, std::string_view text,
                       bool limit_skipped_depth = false);
Result<void> read_value(const TypeOps& type, void* out, const Value& in, const ReadOptions& options);
Result<void> take_value(const TypeOps& type, void* out, Value& in);
// Buffered content (the body of a tagged value, in the order of the text), its texts and values
// moved out of `content`.
Result<void> take_buffered(const TypeOps& type, void* out, Value& content);
void write_text(const TypeOps& type, const void* in, std::string& out, bool pretty);
Value to_value(const TypeOps& type, const void* in);
}  // namespace engine

// Any declared type (record, enumeration, choice, list, map, optional, scalar, Value) from JSON
namespace internal {
class TextPosition;
}
// The JSON text reader at the position of a value, as the text road hands it to a named reader;
// what is read there keeps its place in the whole text, its line and column and nesting depth.
using internal::TextPosition;

// JSON text at the place a reader has come to. Readers of their own read their value from it
// with the functions below, so that every error names its line and column in the whole text.
class TextCursor {
 public:
  explicit TextCursor(TextPosition& reader) : reader_(&reader) {}
  TextPosition& reader() const { return *reader_; }

 private:
  TextPosition* reader_;
};

namespace engine {
Result<void> read_text_at(const TypeOps& type, void* out, TextCursor& text);
Result<void> read_whole_text(std::string_view text, void* out, Result<void> (*read)(TextCursor&, void*));
}  // namespace engine

// One value of type T from where the cursor stands.
template <class T>
Result<T> read_text_at(TextCursor& text) {
  T out{};
  Result<void> r = engine::read_text_at(type_ops_v<T>, &out, text);
  if (!r) return std::move(r).take_error();
  return out;
}
// The opening "[" of a list (else the wrong type, expecting "a sequence"), then, one call per
// element, whether another element follows; false once the closing "]" is passed.
Result<void> open_text_list(TextCursor& text);
Result<bool> next_text_element(TextCursor& text, bool& first);
// A message of the reader's own at the cursor's position.
Error text_error_here(const TextCursor& text, std::string_view message);

// A whole text read by a reader of the cursor: nothing may follow the value.
template <class T, Result<T> (*Read)(TextCursor&)>
Result<T> read_whole_text(std::string_view text) {
  T out{};
  Result<void> r = engine::read_whole_text(text, &out, [](TextCursor& cursor, void* into) -> Result<void> {
    Result<T> one = Read(cursor);
    if (!one) return std::move(one).take_error();
    *static_cast<T*>(into) = std::move(one).value();
    return {};
  });
  if (!r) return std::move(r).take_error();
  return out;
}

// text: the whole text is the one value; errors end with " at line L column C".
template <class T>
Result<T> read_text(std::string_view text) {
  T out{};
  Result<void> r = engine::read_text(type_ops_v<T>, &out, text);
  if (!r) return std::move(r).take_error();
  return out;
}

// The same, with every array and object of the text held to the nesting budget, the values of
// undeclared keys included ("recursion limit exceeded"); read_text skips those without a limit.
template <class T>
Result<T> read_text_depth_limited(std::string_view text) {
  T out{};
  Result<void> r = engine::read_text(type_ops_v<T>, &out, text, true);
  if (!r) return std::move(r).take_error();
  return out;
}

// The same from a parsed value (no position in errors). Used for command arguments.
template <class T>
Result<T> read_value(const Value& in, const ReadOptions& options = {}) {
  T out{};
  Result<void> r = engine::read_value(type_ops_v<T>, &out, in, options);
  if (!r) return std::move(r).take_error();
  return out;
}

// The consumed reading of a value handed over: the same record and the same messages as
// read_value, but texts, maps' keys and kept values move out of `in` instead of being copied.
// The value is gone after the call, whatever the result.
template <class T>
Result<T> take_value(Value&& in) {
  Value held = std::move(in);
  T out{};
  Result<void> r = engine::take_value(type_ops_v<T>, &out, held);
  if (!r) return std::move(r).take_error();
  return out;
}

// The same consumed reading of `in` in place: what is left of it (its arrays and objects, the
// texts and kept values moved out) stays with the caller, who may drop it where that costs least.
template <class T>
Result<T> take_value_in_place(Value& in) {
  T out{};
  Result<void> r = engine::take_value(type_ops_v<T>, &out, in);
  if (!r) return std::move(r).take_error();
  return out;
}

// The same, then `check` (a function of the whole record answering Result<void>): for records
// whose rules span their elements (unique ids, limits on a list). The first failure answers.
template <class T, class Check>
Result<T> read_value_checked(const Value& in, Check&& check) {
  auto out = read_value<T>(in);
  if (!out) return out;
  if (Result<void> checked = check(out.value()); !checked) return std::move(checked).take_error();
  return out;
}

template <class T>
Result<T> read_record(std::string_view text) {
  return read_text<T>(text);
}
template <class T>
Result<T> read_record(const char* text) {
  return read_text<T>(std::string_view(text));
}
template <class T>
Result<T> read_record(const std::string& text) {
  return read_text<T>(std::string_view(text));
}
template <class T>
Result<T> read_record(const Value& in, const ReadOptions& options = {}) {
  return read_value<T>(in, options);
}

// A fresh text starts with room for a small record, so short answers never regrow.
inline constexpr std::size_t kFirstTextRoom = 128;

// Stored files: pretty, two spaces, no final newline.
template <class T>
std::string write_pretty(const T& in) {
  std::string out;
  out.reserve(kFirstTextRoom);
  engine::write_text(type_ops_v<T>, &in, out, true);
  return out;
}
template <class T>
std::string write_compact(const T& in) {
  std::string out;
  out.reserve(kFirstTextRoom);
  engine::write_text(type_ops_v<T>, &in, out, false);
  return out;
}
// The same, appended to `out` (a buffer kept between writes saves its allocation).
template <class T>
void write_pretty(const T& in, std::string& out) {
  engine::write_text(type_ops_v<T>, &in, out, true);
}
template <class T>
void write_compact(const T& in, std::string& out) {
  engine::write_text(type_ops_v<T>, &in, out, false);
}
// Value form: keys in byte order, f32 widened, non-finite as null.
template <class T>
Value to_value(const T& in) {
  return engine::to_value(type_ops_v<T>, &in);
}

}  // namespace sorvel::json

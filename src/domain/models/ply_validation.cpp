// PLY: the header read into elements and properties under fixed bounds, then the body walked
// value by value in header order (ASCII tokens, or binary in either byte order).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "json/text.hpp"
#include "src/domain/models/mesh_text.hpp"
#include "src/domain/models/mesh_validation.hpp"

namespace sorvel::domain::models {
namespace {

// The end line has to lie within this many bytes, so the search for it stays short however large
// the file is.
constexpr std::size_t kHeaderLimit = 65'536;
// Bounds one element's rows, while kElementTotalLimit bounds their sum: two elements of 2,000,000
// rows pass the first limit and fail the second.
constexpr std::uint64_t kElementCountLimit = 2'000'000;
constexpr std::uint64_t kElementTotalLimit = 3'500'000;
constexpr std::size_t kPropertyLineLimit = 64;
constexpr std::uint64_t kFaceLimit = 1'500'000;
constexpr std::uint64_t kTriangleLimit = 1'500'000;
// Counts the values read from the body, list counts included. Row limits alone would not bound the
// work, since a single list can hold 255 items.
constexpr std::uint64_t kValueLimit = 16'000'000;

struct PlyProperty {
  std::string name;
  PlyScalarType type;
  std::optional<PlyScalarType> count_type;  // list properties only
};

struct PlyElement {
  std::string name;
  std::uint64_t count = 0;
  std::vector<PlyProperty> properties;
};

struct PlyHeader {
  std::optional<PlyFormat> format;
  std::vector<PlyElement> elements;
  // Counted while the lines are read and compared with kPropertyLineLimit later, in validate_ply.
  std::size_t property_lines = 0;
};

Error invalid() { return make_error(std::string(kInvalidMesh)); }

// Takes decimal digits after an optional plus sign: "+12" gives 12, while "-1", "1.5" and an empty
// text give nothing.
std::optional<std::uint64_t> element_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > kElementCountLimit) return std::nullopt;  // before it could overflow
  }
  return value;
}

// The end of the header line: after "end_header" and its line feed within the first 64 KiB.
std::optional<std::size_t> header_end(std::string_view bytes) {
  const std::string_view window = bytes.substr(0, kHeaderLimit);
  // "end_header" is 10 characters, so 11 with the line feed and 12 with a carriage return as well.
  // The result is the offset of the first body byte.
  if (auto at = window.find("end_header\n"); at != std::string_view::npos) return at + 11;
  if (auto at = window.find("end_header\r\n"); at != std::string_view::npos) return at + 12;
  return std::nullopt;
}

// The line callback returns false to stop and leaves the reason in `named` or `failed`, which are
// turned into an error after the walk. Lines that start with another word, such as "comment" or
// "end_header", are passed over.
Result<PlyHeader> read_header(std::string_view header) {
  PlyHeader out;
  bool failed = false;
  std::optional<Error> named;
  for_each_line(header, [&](std::string_view line) {
    const auto t = ascii_tokens(line);
    if (t.empty()) return true;
    if (t[0] == "format") {
      // The negated assignment records the failure and yields the false that stops the walk, in
      // one expression.
      if (t.size() != 3 || t[2] != "1.0") return !(failed = true);
      if (t[1] == "ascii")
        out.format = PlyFormat::ascii;
      else if (t[1] == "binary_little_endian")
        out.format = PlyFormat::binary_little_endian;
      else if (t[1] == "binary_big_endian")
        out.format = PlyFormat::binary_big_endian;
      else
        return !(failed = true);
    } else if (t[0] == "element") {
      if (t.size() != 3) return !(failed = true);
      // Names have to be unique because first_element looks elements up by name and would hide a
      // second one.
      for (const auto& e : out.elements)
        if (e.name == t[1]) return !(failed = true);
      auto count = element_count(t[2]);
      if (!count) return !(failed = true);
      out.elements.push_back(PlyElement{std::string(t[1]), *count, {}});
    } else if (t[0] == "property") {
      ++out.property_lines;
      PlyProperty property;
      if (t.size() >= 2 && t[1] == "list") {
        // An 8-bit unsigned count keeps a list to 255 items. This case has its own message, which
        // also covers a list line with the wrong number of words.
        if (t.size() != 5 || (t[2] != "uchar" && t[2] != "uint8")) {
          named = make_error("Use 8-bit PLY face list counts.");
          return false;
        }
        auto item = ply_scalar_type(t[3]);
        if (!item) return !(failed = true);
        property = PlyProperty{std::string(t[4]), *item, ply_scalar_type(t[2])};
      } else {
        if (t.size() != 3) return !(failed = true);
        auto type = ply_scalar_type(t[1]);
        if (!type) return !(failed = true);
        property = PlyProperty{std::string(t[2]), *type, std::nullopt};
      }
      // A property belongs to the element line before it, so one that comes before the first
      // element has no owner.
      if (out.elements.empty()) return !(failed = true);
      out.elements.back().properties.push_back(std::move(property));
    }
    return true;
  });
  if (named) return std::move(*named);
  if (failed) return invalid();
  return out;
}

const PlyElement* first_element(const PlyHeader& header, std::string_view name) {
  for (const auto& e : header.elements)
    if (e.name == name) return &e;
  return nullptr;
}

// A list property called "x" does not count, because a coordinate must be one value per vertex.
bool has_scalar(const PlyElement& element, std::string_view name) {
  for (const auto& p : element.properties)
    if (p.name == name && !p.count_type) return true;
  return false;
}

// Guards the cast to an integer and the index check: 2.5 fails the floor test, and a NaN fails
// both comparisons.
bool whole_in(double value, double low, double high) {
  return value >= low && value <= high && std::floor(value) == value;
}

// Consumes values in exactly the order the header declares, including those of elements it has no
// other use for, because a skipped value would shift what follows. `vertex_count` must be at least
// 1, which validate_ply checks first. It comes from the header, so faces may be stored before the
// vertices.
Result<void> read_body(const PlyHeader& header, PlyBodyReader& reader, std::uint64_t vertex_count) {
  std::uint64_t triangles = 0;
  for (const PlyElement& element : header.elements) {
    // Rows without properties would loop up to the count while consuming nothing from the body.
    if (element.properties.empty() && element.count != 0) return invalid();
    const bool face = element.name == "face";
    for (std::uint64_t row = 0; row < element.count; ++row) {
      for (const PlyProperty& property : element.properties) {
        if (!property.count_type) {
          if (auto value = read_ply_value(reader, property.type); !value)
            return std::move(value).take_error();
          continue;
        }
        auto count = read_ply_value(reader, *property.count_type);
        if (!count) return std::move(count).take_error();
        // Needed for ASCII bodies, where the count is plain text and could read 300 or 3.5.
        if (!whole_in(*count, 0, 255)) return invalid();
        const auto items = static_cast<std::uint32_t>(*count);
        const bool corners = face && (property.name == "vertex_indices" || property.name == "vertex_index");
        if (corners) {
          if (items < 3) return invalid();
          if (items > 4) return make_error("Triangulate PLY polygons before importing this mesh.");
          // A polygon with n corners makes n - 2 triangles: 3 corners add 1 and 4 corners add 2.
          triangles += items - 2;
          if (triangles > kTriangleLimit) return make_error("Export fewer than 1.5 million triangles.");
        }
        for (std::uint32_t k = 0; k < items; ++k) {
          auto value = read_ply_value(reader, property.type);
          if (!value) return std::move(value).take_error();
          // Indices count from 0, so with 8 vertices the accepted values are 0 to 7.
          if (corners && !whole_in(*value, 0, static_cast<double>(vertex_count - 1))) return invalid();
        }
      }
    }
  }
  // Reached with zero when the face element has no corner list under either accepted name.
  if (triangles < 1) return invalid();
  return {};
}

}  // namespace

std::optional<PlyScalarType> ply_scalar_type(std::string_view n) {
  if (n == "char" || n == "int8") return PlyScalarType{1, PlyKind::signed_integer};
  if (n == "uchar" || n == "uint8") return PlyScalarType{1, PlyKind::unsigned_integer};
  if (n == "short" || n == "int16") return PlyScalarType{2, PlyKind::signed_integer};
  if (n == "ushort" || n == "uint16") return PlyScalarType{2, PlyKind::unsigned_integer};
  if (n == "int" || n == "int32") return PlyScalarType{4, PlyKind::signed_integer};
  if (n == "uint" || n == "uint32") return PlyScalarType{4, PlyKind::unsigned_integer};
  if (n == "float" || n == "float32") return PlyScalarType{4, PlyKind::floating_point};
  if (n == "double" || n == "float64") return PlyScalarType{8, PlyKind::floating_point};
  return std::nullopt;
}

// Moves the reader past one value and returns it as a double, which holds every integer of up to
// 32 bits exactly. ASCII bodies are read by token without looking at `type`, which is why
// read_body does the range checks.
Result<double> read_ply_value(PlyBodyReader& reader, PlyScalarType type) {
  if (++reader.values > kValueLimit) return make_error("Export a lighter PLY mesh.");
  const std::string_view body = reader.body;
  if (reader.format == PlyFormat::ascii) {
    std::size_t at = reader.at;
    while (at < body.size()) {
      const std::size_t space = unicode_space_at(body, at);
      if (space == 0) break;
      at += space;
    }
    const std::size_t start = at;
    while (at < body.size() && unicode_space_at(body, at) == 0) ++at;
    reader.at = at;
    auto value = finite_number(body.substr(start, at - start));
    if (!value) return invalid();
    return *value;
  }
  // `at` moves forward only after this check, so it stays within the body and the subtraction
  // cannot wrap.
  if (body.size() - reader.at < type.size) return invalid();
  std::uint64_t raw = 0;
  for (std::size_t k = 0; k < type.size; ++k) {
    // Picks bytes from least to most significant whatever the host's order. The big-endian bytes
    // 00 00 01 02 are taken from the end, 02 and then 01, and give 258.
    const std::size_t from = reader.format == PlyFormat::binary_little_endian ? k : type.size - 1 - k;
    raw |= std::uint64_t(static_cast<unsigned char>(body[reader.at + from])) << (8 * k);
  }
  reader.at += type.size;
  double value = 0;
  if (type.kind == PlyKind::floating_point) {
    if (type.size == 4) {
      float f;
      // Narrowing first makes the 4-byte copy correct on hosts of either byte order.
      const auto bits = static_cast<std::uint32_t>(raw);
      std::memcpy(&f, &bits, 4);
      value = f;
    } else {
      std::memcpy(&value, &raw, 8);
    }
    if (!std::isfinite(value)) return invalid();
  } else if (type.kind == PlyKind::signed_integer) {
    // Moves the sign bit to the top and shifts back arithmetically. For one byte the shift is 56,
    // and FF becomes -1.
    const unsigned shift = 64 - 8 * type.size;
    value = static_cast<double>(static_cast<std::int64_t>(raw << shift) >> shift);
  } else {
    value = static_cast<double>(raw);
  }
  return value;
}

Result<void> validate_ply(std::string_view bytes) {
  if (bytes.size() < 11) return invalid();
  const auto end = header_end(bytes);
  if (!end) return invalid();
  const std::string_view header = bytes.substr(0, *end);
  if (!json::is_valid_utf8(header) || !(header.starts_with("ply\n") || header.starts_with("ply\r\n")))
    return invalid();
  auto read = read_header(header);
  if (!read) return std::move(read).take_error();
  // This pointer and `face` point into the elements of `read`, which must stay unchanged while
  // they are used.
  const PlyElement* vertex = first_element(*read, "vertex");
  if (!vertex) return invalid();
  const PlyElement* face = first_element(*read, "face");
  if (!face) return make_error("Choose a PLY surface mesh; point clouds are not supported yet.");
  std::uint64_t total = 0;
  // The sum cannot overflow, as each count is at most 2,000,000 and a 64 KiB header has room for
  // only a few thousand elements.
  for (const auto& e : read->elements) total += e.count;
  if (!read->format || vertex->count < 1 || read->property_lines > kPropertyLineLimit || face->count < 1 ||
      face->count > kFaceLimit || total > kElementTotalLimit || !has_scalar(*vertex, "x") ||
      !has_scalar(*vertex, "y") || !has_scalar(*vertex, "z"))
    return invalid();
  PlyBodyReader reader{bytes.substr(*end), *read->format, 0, 0};
  // A binary body holds arbitrary bytes, so the text check applies to the ASCII format alone.
  if (reader.format == PlyFormat::ascii && !json::is_valid_utf8(reader.body)) return invalid();
  return read_body(*read, reader, vertex->count);
}

}  // namespace sorvel::domain::models

// STL: binary when the size is exactly 84 + 50 × the triangle count, ASCII text otherwise.
#include <cmath>
#include <cstring>

#include "src/domain/models/glb_validation.hpp"
#include "src/domain/models/mesh_text.hpp"
#include "src/domain/models/mesh_validation.hpp"

namespace sorvel::domain::models {
namespace {

constexpr std::uint64_t kTriangleLimit = 1'500'000;

// Expects the size match made in validate_stl, which keeps these offsets inside `bytes`. Each
// 50-byte record starts with 12 floats, the normal and three corners; the second record starts at
// 134. Its last two bytes are not read.
Result<void> validate_binary_stl(std::string_view bytes, std::uint64_t triangles) {
  if (triangles < 1 || triangles > kTriangleLimit) return make_error(std::string(kInvalidMesh));
  for (std::uint64_t t = 0; t < triangles; ++t) {
    for (std::size_t k = 0; k < 12; ++k) {
      const std::uint32_t raw = little_endian_u32(bytes, 84 + t * 50 + k * 4);
      float value;
      std::memcpy(&value, &raw, 4);
      if (!std::isfinite(value)) return make_error(std::string(kInvalidMesh));
    }
  }
  return {};
}

bool starts_after_space(std::string_view line, std::string_view word) {
  const auto first = line.find_first_not_of(" \t\n\v\f\r");
  return first != std::string_view::npos && line.substr(first).starts_with(word);
}

bool finite_tail(const std::vector<std::string_view>& tokens, std::size_t from) {
  for (std::size_t i = from; i < tokens.size(); ++i)
    if (!finite_number(tokens[i])) return false;
  return true;
}

// Checks line by line and compares totals at the end: 2 facets need 2 "endfacet" lines and 6
// "vertex" lines.
Result<void> validate_ascii_stl(std::string_view text) {
  if (!starts_after_space(text, "solid")) return make_error(std::string(kInvalidMesh));
  bool ends = false, bad = false;
  std::uint64_t facets = 0, facet_ends = 0, vertices = 0;
  for_each_line(text, [&](std::string_view line) {
    // Stays true once set, so lines after "endsolid" do not undo it.
    ends = ends || starts_after_space(line, "endsolid");
    const auto tokens = ascii_tokens(line);
    if (tokens.empty()) return true;
    if (tokens[0] == "facet") {
      bad = tokens.size() != 5 || tokens[1] != "normal" || !finite_tail(tokens, 2);
      ++facets;
    } else if (tokens[0] == "vertex") {
      bad = tokens.size() != 4 || !finite_tail(tokens, 1);
      ++vertices;
    } else if (tokens[0] == "endfacet") {
      ++facet_ends;
    }
    // `bad` is overwritten by the next facet or vertex line, so the walk has to stop at the first
    // bad one.
    return !bad;
  });
  if (bad || !ends || facets < 1 || facets > kTriangleLimit || facet_ends != facets || vertices != 3 * facets)
    return make_error(std::string(kInvalidMesh));
  return {};
}

}  // namespace

Result<void> validate_stl(std::string_view bytes) {
  if (bytes.size() >= 84) {
    // Size decides, not the first word, because a binary header may also begin with "solid". The
    // 64-bit count keeps the product from wrapping.
    const std::uint64_t triangles = little_endian_u32(bytes, 80);
    if (bytes.size() == 84 + 50 * triangles) return validate_binary_stl(bytes, triangles);
  }
  return validate_ascii_stl(bytes);
}

}  // namespace sorvel::domain::models

// OBJ geometry: positions, texture coordinates, normals and faces counted line by line under
// fixed bounds; face corners checked against the final counts (a face may name a later vertex).
#include <array>
#include <charconv>
#include <limits>

#include "json/text.hpp"
#include "src/domain/models/mesh_text.hpp"
#include "src/domain/models/mesh_validation.hpp"

namespace sorvel::domain::models {
namespace {

constexpr std::uint64_t kItemLimit = 4'000'000;
constexpr std::uint64_t kTriangleLimit = 1'500'000;
constexpr std::size_t kCornerLimit = 256;
constexpr std::string_view kLighter = "Export a lighter reference mesh.";

// The smallest and largest index a face names for one kind (positions, texture coordinates,
// normals), so memory stays flat however many faces there are.
struct IndexRange {
  bool used = false;
  std::int64_t low = std::numeric_limits<std::int64_t>::max();
  std::int64_t high = std::numeric_limits<std::int64_t>::min();
  void add(std::int64_t index) {
    used = true;
    low = std::min(low, index);
    high = std::max(high, index);
  }
  bool within(std::uint64_t count) const {
    return !used || (low >= 1 && static_cast<std::uint64_t>(high) <= count);
  }
};

std::optional<std::int64_t> signed_index(std::string_view text) {
  // One optional sign: a "+" (which from_chars does not take) or a "-", never both.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct ObjCounts {
  std::array<std::uint64_t, 3> items{};  // positions, texture coordinates, normals
  std::array<IndexRange, 3> ranges;
  std::uint64_t triangles = 0;
};

bool read_corner(std::string_view corner, ObjCounts& counts) {
  std::array<std::string_view, 3> parts{};
  std::size_t n = 0, start = 0;
  while (true) {
    const auto slash = corner.find('/', start);
    if (n == 3) return false;
    parts[n++] =
        corner.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts[0].empty()) return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (parts[k].empty()) continue;
    auto index = signed_index(parts[k]);
    if (!index) return false;
    // A negative index counts back from the items of its kind read so far.
    const std::int64_t resolved =
        *index < 0 ? static_cast<std::int64_t>(counts.items[k]) + *index + 1 : *index;
    counts.ranges[k].add(resolved);
  }
  return true;
}

}  // namespace

Result<void> validate_obj(std::string_view text) {
  ObjCounts counts;
  std::optional<Error> failure;
  for_each_line(text, [&](std::string_view line) {
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto t = ascii_tokens(line);
    if (t.empty()) return true;
    const std::string_view key = t[0];
    const int kind = key == "v" ? 0 : key == "vt" ? 1 : key == "vn" ? 2 : -1;
    if (kind >= 0) {
      const std::size_t least = kind == 1 ? 2 : 4;
      bool ok = t.size() >= least;
      for (std::size_t i = 1; ok && i < t.size(); ++i) ok = finite_number(t[i]).has_value();
      if (!ok) {
        failure = make_error(std::string(kInvalidMesh));
        return false;
      }
      ++counts.items[static_cast<std::size_t>(kind)];
      if (counts.items[0] + counts.items[1] + counts.items[2] > kItemLimit) {
        failure = make_error(std::string(kLighter));
        return false;
      }
    } else if (key == "f") {
      const std::size_t corners = t.size() - 1;
      if (corners < 3 || corners > kCornerLimit) {
        failure = make_error(std::string(kInvalidMesh));
        return false;
      }
      counts.triangles += corners - 2;
      if (counts.triangles > kTriangleLimit) {
        failure = make_error(std::string(kLighter));
        return false;
      }
      for (std::size_t i = 1; i < t.size(); ++i) {
        if (!read_corner(t[i], counts)) {
          failure = make_error(std::string(kInvalidMesh));
          return false;
        }
      }
    }
    return true;
  });
  if (failure) return std::move(*failure);
  if (counts.items[0] < 1 || counts.triangles < 1) return make_error("Choose an OBJ with surface faces.");
  for (std::size_t k = 0; k < 3; ++k)
    if (!counts.ranges[k].within(counts.items[k])) return make_error(std::string(kInvalidMesh));
  return {};
}

Result<void> validate_mesh_file(std::string_view bytes, std::string_view extension) {
  if (bytes.empty() || bytes.size() > 52'428'800) return make_error("Choose a model smaller than 50 MB.");
  if (extension == "stl" && bytes.size() >= 84) {
    // A binary STL is judged as binary whatever its header says.
    std::uint64_t triangles = 0;
    for (int k = 3; k >= 0; --k)
      triangles = triangles << 8 | static_cast<unsigned char>(bytes[80 + std::size_t(k)]);
    if (bytes.size() == 84 + 50 * triangles) return validate_stl(bytes);
  }
  if (extension == "ply") return validate_ply(bytes);
  if (!json::is_valid_utf8(bytes)) return make_error(std::string(kInvalidMesh));
  if (extension == "obj") return validate_obj(bytes);
  if (extension == "stl") return validate_stl(bytes);
  return make_error("Unsupported model format.");
}

}  // namespace sorvel::domain::models

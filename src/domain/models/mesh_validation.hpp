// Whether a plain mesh file (binary or ASCII STL, ASCII or binary PLY in either byte order, OBJ)
// is a readable, bounded surface mesh. Reads no file and changes nothing; the file is stored as
// it came when it passes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::domain::models {

inline constexpr std::string_view kInvalidMesh =
    "This mesh is incomplete or invalid. Export it again from your 3D application.";

// `extension` is the lower-case "stl", "ply" or "obj".
Result<void> validate_mesh_file(std::string_view bytes, std::string_view extension);

enum class PlyKind : std::uint8_t { signed_integer, unsigned_integer, floating_point };
struct PlyScalarType {
  std::uint8_t size = 0;
  PlyKind kind = PlyKind::signed_integer;
};
// `char`/`int8` to `double`/`float64`; nothing for an unknown name.
std::optional<PlyScalarType> ply_scalar_type(std::string_view name);

enum class PlyFormat : std::uint8_t { ascii, binary_little_endian, binary_big_endian };

// The read position in a PLY body and the count of values read so far.
struct PlyBodyReader {
  std::string_view body;
  PlyFormat format = PlyFormat::ascii;
  std::size_t at = 0;
  std::uint64_t values = 0;
};
// The next value of `type` as a finite double; counts against the 16,000,000 values a body may
// hold ("Export a lighter PLY mesh.").
Result<double> read_ply_value(PlyBodyReader& reader, PlyScalarType type);

// The file kinds' own readers.
Result<void> validate_stl(std::string_view bytes);
Result<void> validate_ply(std::string_view bytes);
Result<void> validate_obj(std::string_view text);

}  // namespace sorvel::domain::models

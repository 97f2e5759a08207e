// The STL, PLY and OBJ checks: each file kind's accepted forms and its refusals.
#include "src/domain/models/mesh_validation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/reference_models/model_fixtures.hpp"

namespace sorvel::domain::models::testing {
namespace {

// Hand-built STL, PLY and OBJ files go through validate_mesh_file, and the error sentence that
// comes back is compared word for word. Small builders make the bytes, verdict runs the validator
// for one file kind, and table cases pair the bytes with the sentence due, an empty one meaning
// acceptance. Many refused cases change one detail of an accepted file, so a failing case points
// at a single rule. The budget tests build megabytes of input to pass a count limit while the file
// itself stays below 50 MB. The shared constants are only read, so the tests can run in any order.
const std::string kInvalid(kInvalidMesh);

// Success becomes an empty string, so one text column in a case table can hold both outcomes. The
// bytes travel as a std::string with its length, which keeps the zero bytes of binary files.
std::string verdict(const std::string& bytes, const char* kind) {
  auto result = validate_mesh_file(bytes, kind);
  return result ? "" : result.error();
}

// Layout: 80 header bytes, a 4-byte count, then 50 bytes per triangle (12 floats and 2 attribute
// bytes), so one triangle makes 134 bytes. Normal_x is the first float of each triangle; the other
// eleven are 0 to 10, all finite, so a NaN or infinity passed in is the only bad number in the
// file.
std::string binary_stl(std::uint32_t triangles, float normal_x = 0) {
  std::string out(80, ' ');
  out.replace(0, 5, "solid");  // a binary header that starts like text is still binary
  out += le32(triangles);
  for (std::uint32_t t = 0; t < triangles; ++t) {
    out += le_float(normal_x);
    for (int k = 0; k < 11; ++k) out += le_float(static_cast<float>(k));
    out += std::string(2, '\0');
  }
  return out;
}

// All facet openings come first, then all vertices, then all closings, so only the totals match
// those of a real file. The counts are separate arguments so that they can disagree: 2 facets need
// 6 vertices, and 5 are refused.
std::string ascii_stl(int facets, int vertices) {
  std::string out = "  solid part\n";
  for (int f = 0; f < facets; ++f) out += "facet normal 0 0 1\n outer loop\n";
  for (int v = 0; v < vertices; ++v) out += "  vertex 1 2.5e0 -3\n";
  for (int f = 0; f < facets; ++f) out += " endloop\nendfacet\n";
  return out + "endsolid part\n";
}

// The binary form depends on the length matching the count: one extra byte makes 135 instead of
// 134, and the file is then judged as text. A count of zero is refused even though its 84 bytes
// agree with it. The text cases need finite normals of exactly three numbers and a closing
// endsolid, with either line ending.
TEST(MeshValidation, Stl) {
  struct Case {
    std::string bytes;
    std::string error;
  } cases[] = {
      {binary_stl(1), ""},
      {binary_stl(1, std::numeric_limits<float>::quiet_NaN()), kInvalid},
      {binary_stl(1, std::numeric_limits<float>::infinity()), kInvalid},
      {binary_stl(0), kInvalid},
      {binary_stl(1) + "x", kInvalid},  // read as text: not UTF-8 or not "solid"
      {ascii_stl(2, 6), ""},
      {ascii_stl(2, 5), kInvalid},
      {"solid a\nfacet normal 0 0 1\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\n", kInvalid},
      {"solid a\r\nfacet normal 0 0 nan\r\nvertex 0 0 0\r\nvertex 1 0 0\r\nvertex 0 1 "
       "0\r\nendfacet\r\nendsolid\r\n",
       kInvalid},
      {"solid a\nfacet normal 0 0 1\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\nendsolid\n", ""},
      {"solid a\nfacet normal 0 0 1 2\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\nendsolid\n",
       kInvalid},
      {"", "Choose a model smaller than 50 MB."},
      {"\xff solid", kInvalid},
  };
  // The bytes are cut to 40 in the failure message because a binary case would otherwise print its
  // raw floats.
  for (const auto& c : cases) EXPECT_EQ(verdict(c.bytes, "stl"), c.error) << c.bytes.substr(0, 40);
}

// The header argument carries only the element and property lines; the magic, format and
// end_header lines are added here. The format text goes in front of a fixed " 1.0", so a caller
// passes just the encoding name.
std::string ply(const std::string& header, const std::string& body, const std::string& format = "ascii") {
  return "ply\nformat " + format + " 1.0\n" + header + "end_header\n" + body;
}
// Declares exactly the three vertices that kPoints supplies. A case that declares 4 or 5 vertices
// must append the missing lines itself, or the face line would be read as a vertex.
const std::string kVertices = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
const std::string kPoints = "0 0 0\n1 0 0\n0 1 0\n";

// PLY indices start at 0, so with three vertices index 2 is the last valid one and 3 is refused.
// Faces of three or four corners pass, while five get the sentence about triangulating. List
// counts must be 8-bit even for an extra list on the vertex element.
TEST(MeshValidation, Ply) {
  const std::string faces = "element face 1\nproperty list uchar int vertex_indices\n";
  // Three coordinates and 61 extras make 64 vertex properties; the face list added in the case is
  // the 65th, so the count runs across elements.
  std::string props65 = kVertices;
  for (int i = 0; i < 61; ++i) props65 += "property float p" + std::to_string(i) + "\n";
  std::string body65;
  // Each row holds 64 values to match that header, which leaves the number of properties as the
  // only reason to refuse the file.
  for (int v = 0; v < 3; ++v) {
    body65 += "0 0 0";
    for (int i = 0; i < 61; ++i) body65 += " 1";
    body65 += "\n";
  }
  struct Case {
    std::string bytes;
    std::string error;
  } cases[] = {
      {ply(kVertices + faces, kPoints + "3 0 1 2\n"), ""},
      {"ply\r\nformat ascii 1.0\r\n" + kVertices + faces + "end_header\r\n" + kPoints + "3 0 1 2\n", ""},
      {ply(kVertices + "element face 1\nproperty list int int vertex_indices\n", kPoints + "3 0 1 2\n"),
       "Use 8-bit PLY face list counts."},
      {ply(kVertices + "property list int int extra\n" + faces, kPoints + "3 0 1 2\n"),
       "Use 8-bit PLY face list counts."},
      {ply("element vertex 4\nproperty float x\nproperty float y\nproperty float z\n" + faces,
           kPoints + "1 1 0\n4 0 1 2 3\n"),
       ""},
      {ply("element vertex 5\nproperty float x\nproperty float y\nproperty float z\n" + faces,
           kPoints + "1 1 0\n2 2 0\n5 0 1 2 3 4\n"),
       "Triangulate PLY polygons before importing this mesh."},
      {ply(kVertices + faces, kPoints + "2 0 1\n"), kInvalid},
      {ply(kVertices + faces, kPoints + "3 0 1 3\n"), kInvalid},
      {ply(kVertices + faces, kPoints + "3 0 1 1.5\n"), kInvalid},
      {ply(kVertices, kPoints), "Choose a PLY surface mesh; point clouds are not supported yet."},
      {ply("element vertex 3\nproperty float x\nproperty float y\n" + faces, "0 0\n1 0\n0 1\n3 0 1 2\n"),
       kInvalid},
      {ply("element vertex +3\nproperty float x\nproperty float y\nproperty float z\n" + faces,
           kPoints + "3 0 1 2\n"),
       ""},
      {ply("element vertex -3\nproperty float x\nproperty float y\nproperty float z\n" + faces,
           kPoints + "3 0 1 2\n"),
       kInvalid},
      {ply(props65 + faces, body65 + "3 0 1 2\n"), kInvalid},   // 65 property lines
      {ply(kVertices + faces, kPoints + "3 0 1\n"), kInvalid},  // the body ends early
      {ply(kVertices + faces, "0 0 0\n1 0 inf\n0 1 0\n3 0 1 2\n"), kInvalid},
      {ply(kVertices + "element face 0\nproperty list uchar int vertex_indices\n", kPoints), kInvalid},
      {ply(kVertices + "element vertex 3\n" + faces, kPoints + "3 0 1 2\n"), kInvalid},  // the name twice
      {ply(kVertices + "element empty 1\n" + faces, kPoints + "3 0 1 2\n"), kInvalid},
      {ply(kVertices + faces,
           "0\xC2\xA0"
           "0 0\n1 0 0\n0 1 0\n3 0 1 2\n"),
       ""},  // a no-break space separates
      {ply(kVertices + "element face 2000001\nproperty list uchar int vertex_indices\n", kPoints), kInvalid},
      {"ply\nformat ascii 1.0\n" + kVertices + faces + std::string(70000, ' ') + "\nend_header\n" + kPoints +
           "3 0 1 2\n",
       kInvalid},
      {"PLY\n" + ply(kVertices + faces, kPoints + "3 0 1 2\n").substr(4), kInvalid},
      {ply(kVertices + faces, kPoints + "3 0 1 2\n", "ascii 2.0"), kInvalid},
  };
  // One case pads its header with 70,000 spaces, so the message shows only the first 120 bytes.
  for (const auto& c : cases) EXPECT_EQ(verdict(c.bytes, "ply"), c.error) << c.bytes.substr(0, 120);
}

// The same values are written in both byte orders and must be accepted under the matching format
// name.
TEST(MeshValidation, BinaryPlyInBothByteOrders) {
  const std::string header =
      "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
      "element face 1\nproperty list uchar ushort vertex_indices\n";
  auto body = [](bool big) {
    std::string out;
    // Each value is reversed on its own, in a copy taken by value. Reversing the whole body would
    // also reverse the order of the values.
    auto put = [&](std::string bytes) {
      if (big) std::reverse(bytes.begin(), bytes.end());
      out += bytes;
    };
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) put(le_float(f));
    // The corner count is a single byte, so it has no byte order and bypasses put.
    out += '\3';
    // The braces build a two-byte string, the index and then a zero, which is a little-endian
    // ushort.
    for (char i : {0, 1, 2}) put(std::string{i, '\0'});
    return out;
  };
  EXPECT_EQ(verdict(ply(header, body(false), "binary_little_endian"), "ply"), "");
  EXPECT_EQ(verdict(ply(header, body(true), "binary_big_endian"), "ply"), "");
  // Little-endian bytes read as big-endian give indices of 256 and more.
  EXPECT_EQ(verdict(ply(header, body(false), "binary_big_endian"), "ply"), kInvalid);
  // The whole body is 36 + 1 + 6 = 43 bytes. Cutting it at 40 keeps index 0 and half of index 1,
  // so the data ends inside a value.
  EXPECT_EQ(verdict(ply(header, body(false).substr(0, 40), "binary_little_endian"), "ply"), kInvalid);
}

TEST(MeshValidation, PlyValueBudget) {
  // 2,000,000 vertices of 8 values each: the value after 16,000,000 is refused.
  std::string header = "element vertex 2000000\nproperty float x\nproperty float y\nproperty float z\n";
  // One-byte properties raise the number of values cheaply: a vertex takes 12 + 5 = 17 bytes, so
  // the body is about 34 MB and stays below the 50 MB file limit.
  for (int i = 0; i < 5; ++i) header += "property uchar p" + std::to_string(i) + "\n";
  header += "element face 1\nproperty list uchar int vertex_indices\n";
  std::string body;
  for (int i = 0; i < 2'000'000; ++i) body += std::string(12, '\0') + std::string(5, '\1');
  // The face's count byte is value 16,000,001, the first beyond the budget.
  body += '\3' + std::string(12, '\0');
  EXPECT_EQ(verdict(ply(header, body, "binary_little_endian"), "ply"), "Export a lighter PLY mesh.");
}

// OBJ positions count from 1, and negative numbers count back from the end: with three vertices -1
// is the third and -3 the first, while 0, 4 and -4 name nothing. A texture or normal index must
// also name an existing line, so "1/1" fails until vt lines are present.
TEST(MeshValidation, Obj) {
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  struct Case {
    std::string bytes;
    std::string error;
  } cases[] = {
      {tri + "f 1 2 3\n", ""},
      {tri + "f -1 -2 -3\n", ""},
      {"f 1 2 3\n" + tri, ""},  // a face may name later positions
      {tri + "f 1/1 2/2 3/3\n", kInvalid},
      {tri + "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n", ""},
      {tri + "vn 0 0 1\nf 1//1 2//1 3//1\n", ""},
      {tri + "vn 0 0 1\nf 1//2 2//1 3//1\n", kInvalid},
      {tri, "Choose an OBJ with surface faces."},
      {"v 0 0 0 # a comment\nv 1 0 0\nv 0 1 0\nf 1 2 3 # closing\n", ""},
      {"v 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", kInvalid},
      {"v 0 0 nan\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", kInvalid},
      {tri + "f 1 2\n", kInvalid},
      {tri + "f 1 2 4\n", kInvalid},
      {tri + "f 0 1 2\n", kInvalid},
      {tri + "f -4 1 2\n", kInvalid},
      {tri + "f 1/1/1/1 2 3\n", kInvalid},
      {tri + "f /1 2 3\n", kInvalid},
      {tri + "f 1 2 99999999999999999999\n", kInvalid},
      {tri + "f 1 2 x\n", kInvalid},
      {tri + "o name\ng group\ns off\nusemtl m\nf 1 2 3\n", ""},
      {"\xff" + tri + "f 1 2 3\n", kInvalid},
      {tri + "f 1 2 3\r\n", ""},
      // One sign at most, "+" or "-"; a number too small for a double is zero, one too large
      // is not finite.
      {"v +1 -0 0\nv 1 0 0\nv 0 1 0\nf +1 2 -1\n", ""},
      {tri + "f +-1 +-2 +-3\n", kInvalid},
      {"v +-1 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", kInvalid},
      {"v ++1 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", kInvalid},
      {"v 1e-400 -2.5E-999 0.000" + std::string(400, '0') + "1\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", ""},
      {"v 1e400 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", kInvalid},
      {"v 1" + std::string(400, '0') + ".5e-80 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", kInvalid},
  };
  // The last table case shows that digits and exponent are weighed together: a 1 with 400 zeros
  // times e-80 is still about 1e320, above the largest double.
  for (const auto& c : cases) EXPECT_EQ(verdict(c.bytes, "obj"), c.error) << c.bytes;
  // All 257 corners name vertex 1, so no index is at fault and only the corner count can cause the
  // refusal.
  std::string polygon = "f";
  for (int i = 1; i <= 257; ++i) polygon += " 1";
  EXPECT_EQ(verdict(tri + polygon + "\n", "obj"), kInvalid);
  // Dropping the last two characters removes one " 1" and leaves 256 corners, the largest face
  // accepted here.
  EXPECT_EQ(verdict(tri + polygon.substr(0, polygon.size() - 2) + "\n", "obj"), "");
  // The bytes are a valid OBJ, so the refusal comes from the kind argument alone.
  EXPECT_EQ(verdict(tri + "f 1 2 3\n", "fbx"), "Unsupported model format.");
}

// The first file has no positions at all, so its face is invalid too. Getting the "lighter"
// sentence shows that the count of vt lines is refused before that face is judged.
TEST(MeshValidation, ObjCountsAreBoundedAsTheyGrow) {
  std::string many;
  many.reserve(4'000'001 * 4);
  for (int i = 0; i < 4'000'001; ++i) many += "vt 0\n";
  EXPECT_EQ(verdict(many + "f 1 1 1\n", "obj"), "Export a lighter reference mesh.");
  std::string faces = "v 0 0 0\n";
  std::string big = "f";
  // A face of 256 corners is still allowed and splits into 256 - 2 = 254 triangles, so about 3 MB
  // of text is enough. One face fewer would give 5,905 x 254 = 1,499,870 triangles, just under 1.5
  // million.
  for (int i = 0; i < 256; ++i) big += " 1";
  big += "\n";
  for (int i = 0; i < 5906; ++i) faces += big;  // 254 triangles each: 1,500,124 in all
  EXPECT_EQ(verdict(faces, "obj"), "Export a lighter reference mesh.");
}

}  // namespace
}  // namespace sorvel::domain::models::testing

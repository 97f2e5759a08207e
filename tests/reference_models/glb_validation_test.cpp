// The GLB check: each step's refusal in its order, the limits at and past their edges, and the
// node tree walk.
#include "src/domain/models/glb_validation.hpp"

#include <gtest/gtest.h>

#include "tests/reference_models/model_fixtures.hpp"

namespace sorvel::domain::models::testing {
namespace {

// An empty string stands for acceptance, so one table can hold accepted and refused files side by
// side.
std::string verdict(const std::string& bytes) {
  auto result = validate_reference_glb(bytes);
  return result ? "" : result.error();
}

// `members` goes in right after the buffers array, so it must be empty or start with a comma. The
// description keeps declaring 8 bytes even when a longer `bin` is passed, as the picture cases do.
std::string with(const std::string& members, const std::string& bin = std::string(8, '\0')) {
  return glb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":8}])" + members + "}", bin);
}

// Commas go only between items: `repeat("{}", 3)` gives `{},{},{}`, and a count of 0 gives an
// empty string.
std::string repeat(const std::string& item, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + item;
  return out;
}

TEST(GlbValidation, ContainerAndDescription) {
  const std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4}]})";
  // Bytes 8 to 11 hold the total length, low byte first. This file is 12 + 8 + 56 + 8 + 4 = 88
  // bytes long, so the changed field says 84 and no longer matches the real size.
  std::string short_length = glb(json, "abcd");
  short_length[8] = static_cast<char>(short_length[8] - 4);
  std::string version1 = glb(json, "abcd");
  // Byte 4 is the low byte of the container version.
  version1[4] = 1;
  // The total length is right and the chunk's 6 bytes are present, so the chunk length that is not
  // a multiple of 4 is what gets refused.
  std::string odd_chunk = "glTF" + le32(2) + le32(12 + 8 + 8) + le32(6) + "XXXX" + std::string(8, '\0');
  // Each row breaks one step and names the message expected from it. A file of 20 bytes with one
  // empty chunk of unknown type gets as far as the missing description, while 19 bytes is too
  // short to start. Four spare bytes after a chunk cannot hold the next 8-byte chunk header. A
  // declared buffer may be shorter than its chunk, 2 against 4, but not longer, 5 against 4.
  struct Case {
    std::string bytes;
    std::string error;
  } cases[] = {
      {glb(json, "abcd"), ""},
      {"glTF" + le32(2) + le32(20) + le32(0) + "XXXX", "Missing GLB description."},
      {glb(json, "abcd").substr(0, 19), "Choose a binary glTF 2.0 model smaller than 50 MB."},
      {short_length, "Choose a binary glTF 2.0 model smaller than 50 MB."},
      {version1, "Choose a binary glTF 2.0 model smaller than 50 MB."},
      {odd_chunk, "Invalid GLB chunk."},
      {"glTF" + le32(2) + le32(24) + le32(0) + "XXXX" + "abcd", "Incomplete GLB model."},
      {glb_of({{kBin, "abcd"}, {"JSON", json}}), "Invalid GLB description."},
      {glb_of({{"JSON", json}, {"JSON", "{"}, {kBin, "abcd"}}), "Invalid GLB description."},
      {glb_of({{"JSON", json}, {kBin, "abcd"}, {kBin, "abcd"}}), "Invalid duplicate GLB geometry."},
      {glb_of({{"JSON", "{\"asset\":"}, {kBin, "abcd"}}), "Invalid GLB description."},
      {glb_of({{"JSON", json}}), "Export a GLB with embedded geometry."},
      {glb(R"({"asset":{"version":"2.0","minVersion":"2.1"}})", "abcd"), "This model needs glTF 2.0."},
      {glb(R"({"asset":{"version":2}})", "abcd"), "This model needs glTF 2.0."},
      {glb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4,"uri":"a.bin"}]})", "abcd"),
       "Export a self-contained GLB with embedded geometry."},
      {glb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":5}]})", "abcd"),
       "Export a self-contained GLB with embedded geometry."},
      {glb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":2}]})", "abcd"), ""},  // padding
      {glb(R"({"asset":{"version":"2.0"},"buffers":{}})", "abcd"), "Invalid or oversized model scene."},
  };
  // The message prints the size and not the bytes, because the files are binary.
  for (const auto& c : cases) EXPECT_EQ(verdict(c.bytes), c.error) << c.bytes.size() << " " << c.error;
}

TEST(GlbValidation, TheWholeSizeLimit) {
  // Padding in the BIN chunk brings the file to exactly 50 MiB; one more byte is refused first.
  const std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4}]})";
  // The JSON chunk is padded with spaces to a multiple of 4, and the sum below needs the padded
  // size. At 56 characters the text needs no padding now, but the loop keeps the sum right if it
  // changes.
  std::string padded = json;
  while (padded.size() % 4) padded += ' ';
  // What is left after the 12-byte file header, the two 8-byte chunk headers and the description:
  // for 50 MiB, 52,428,800 - 84 = 52,428,716 bytes.
  const std::size_t bin = kModelBytesLimit - 12 - 8 - padded.size() - 8;
  const std::string exact = glb(json, std::string(bin, '\0'));
  // If the sum above were wrong, the acceptance below would say nothing about the edge, so the
  // test stops here.
  ASSERT_EQ(exact.size(), kModelBytesLimit);
  EXPECT_EQ(verdict(exact), "");
  std::string over = exact + std::string(4, '\0');
  // The length field is rewritten to the longer size, so it no longer names the accepted one.
  over.replace(8, 4, le32(static_cast<std::uint32_t>(over.size())));
  EXPECT_EQ(verdict(over.substr(0, kModelBytesLimit + 1)),
            "Choose a binary glTF 2.0 model smaller than 50 MB.");
}

TEST(GlbValidation, GeometryAndTextureLimits) {
  const std::string view = R"("bufferViews":[{"buffer":0,"byteLength":33}])";
  auto image = [](const std::string& mime = "image/png") {
    return R"({"bufferView":0,"mimeType":")" + mime + "\"}";
  };
  // All the images share view 0, so the image count and the pixel total can grow while the BIN
  // chunk stays the same. The view covers 33 bytes, the size of a PNG signature with its IHDR
  // chunk (8 + 25).
  auto pictures = [&](std::uint32_t w, std::uint32_t h, std::size_t n) {
    return with(",\"images\":[" + repeat(image(), n) + "]," + view, png_header(w, h) + std::string(7, '\0'));
  };
  // One accessor may count 2,000,000, and all together 4,000,000; one more is refused in both
  // cases. A view from 4 with length 5 ends at 9, past the 8 bytes. Pictures are held to 8192 a
  // side and to a pixel total over all images: 8000 x 4000 twice is 64,000,000 and passes, while a
  // third copy, or a single 8192 x 8192 with 67,108,864, does not. A PNG header declared as JPEG
  // is unreadable, because the type must fit the bytes.
  struct Case {
    std::string bytes;
    std::string error;
  } cases[] = {
      {with(R"(,"accessors":[{"count":2000000}])"), ""},
      {with(R"(,"accessors":[{"count":2000001}])"), "Export a lighter reference model."},
      {with(R"(,"accessors":[{"count":2000000},{"count":2000000}])"), ""},
      {with(R"(,"accessors":[{"count":2000000},{"count":2000000},{"count":1}])"),
       "Export a lighter reference model."},
      {with(R"(,"accessors":[{"count":10.0}])"), "Invalid model geometry."},
      {with(R"(,"accessors":[{"count":-1}])"), "Invalid model geometry."},
      {pictures(1, 1, 128), ""},
      {pictures(1, 1, 129), "This model has too many textures."},
      {with(R"(,"images":[{"uri":"a.png"}])"), "Export a self-contained GLB with embedded textures."},
      {with(R"(,"images":[{"mimeType":"image/png"}])"), "Missing embedded texture."},
      {with(R"(,"images":[{"bufferView":1}],"bufferViews":[{"buffer":0,"byteLength":8}])"),
       "Missing embedded texture."},
      {with(R"(,"images":[{"bufferView":0}],"bufferViews":[{"buffer":1,"byteLength":8}])"),
       "Invalid texture buffer."},
      {with(R"(,"images":[{"bufferView":0}],"bufferViews":[{"buffer":0}])"), "Invalid texture length."},
      {with(R"(,"images":[{"bufferView":0}],"bufferViews":[{"buffer":0,"byteOffset":4,"byteLength":5}])"),
       "Invalid texture range."},
      {with(
           R"(,"images":[{"bufferView":0,"mimeType":"image/gif"}],"bufferViews":[{"buffer":0,"byteLength":8}])"),
       "Use PNG, JPEG or WebP textures."},
      {with(",\"images\":[" + image("image/jpeg") + "]," + view, png_header(1, 1) + std::string(7, '\0')),
       "This model has an unreadable texture."},
      // A view without an unsigned byteOffset reads from 0.
      {with(",\"images\":[" + image() + R"(],"bufferViews":[{"buffer":0,"byteOffset":"4","byteLength":33}])",
            png_header(1, 1) + std::string(7, '\0')),
       ""},
      {pictures(8192, 7812, 1), ""},
      {pictures(8192, 8192, 1), "Export smaller reference textures (up to 8192 pixels)."},
      {pictures(8193, 1, 1), "Export smaller reference textures (up to 8192 pixels)."},
      {pictures(8000, 4000, 2), ""},
      {pictures(8000, 4000, 3), "Export smaller reference textures (up to 8192 pixels)."},
      {with(",\"nodes\":[" + repeat("{}", 25001) + "]"), "Invalid or oversized model scene."},
      {with(",\"nodes\":[" + repeat("{}", 25000) + "]"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.bytes), c.error) << c.error << " " << c.bytes.size();
}

// Each node names the next as its child and the last has none: `chain(3)` gives
// `{"children":[1]},{"children":[2]},{}`.
std::string chain(std::size_t n) {
  std::string nodes;
  for (std::size_t i = 0; i < n; ++i)
    nodes +=
        (i ? "," : "") + (i + 1 < n ? "{\"children\":[" + std::to_string(i + 1) + "]}" : std::string("{}"));
  return with(",\"nodes\":[" + nodes + "]");
}

TEST(GlbValidation, NodeTree) {
  const std::string hierarchy = "Invalid model hierarchy.";
  // 65 nodes in a line make 64 steps from the root to the leaf, the deepest tree accepted; the
  // 66th node goes past it.
  EXPECT_EQ(verdict(chain(65)), "");
  EXPECT_EQ(verdict(chain(66)), hierarchy);
  EXPECT_EQ(verdict(with(R"(,"nodes":[{"children":[2]},{"children":[2]},{}])")), "");  // a shared child
  // A node that is its own child, and below it two nodes that name each other, are cycles: a walk
  // without a check for them would not end.
  EXPECT_EQ(verdict(with(R"(,"nodes":[{"children":[0]}])")), hierarchy);
  EXPECT_EQ(verdict(with(R"(,"nodes":[{"children":[1]},{"children":[0]}])")), hierarchy);
  // Index 5 is past the single node. The two rows after it have a `children` that is no array and
  // an index written as 1.0, which does not count as an integer.
  EXPECT_EQ(verdict(with(R"(,"nodes":[{"children":[5]}])")), hierarchy);
  EXPECT_EQ(verdict(with(R"(,"nodes":[{"children":{}}])")), hierarchy);
  EXPECT_EQ(verdict(with(R"(,"nodes":[{"children":[1.0]},{}])")), hierarchy);
  // A long chain walked from its far end first still measures the whole height from the root.
  std::string reversed;
  // Node 0 is the leaf and node 65 the root. Walking in index order, every node finds its child
  // already finished, so a depth counted only from each starting node would never pass one step.
  for (int i = 0; i < 66; ++i)
    reversed +=
        (i ? "," : "") + (i > 0 ? "{\"children\":[" + std::to_string(i - 1) + "]}" : std::string("{}"));
  EXPECT_EQ(verdict(with(",\"nodes\":[" + reversed + "]")), hierarchy);
}

// The positive case for a whole scene, with mesh, accessors and views together, where the tables
// above mostly use small fragments.
TEST(GlbValidation, TheTriangleSceneIsAccepted) {
  EXPECT_EQ(verdict(glb(triangle_json(), triangle_bin())), "");
}

}  // namespace
}  // namespace sorvel::domain::models::testing

// GLBs written here, and glTF bundles packed here, judged by the Khronos glTF validator: every
// one it accepts must pass our GLB check, and every GLB we pack must be one it accepts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "src/domain/models/glb_validation.hpp"
#include "src/domain/models/model_bundles.hpp"
#include "tests/reference_models/model_fixtures.hpp"

namespace sorvel::domain::models::testing {
namespace {

namespace fs = std::filesystem;

// Three bytes make a 24-bit number, which is cut into four digits of 6 bits. A last group of one
// or two bytes is filled with zero bits and ends in "=": "a" becomes `YQ==` and "ab" becomes
// `YWI=`.
std::string base64(std::string_view bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast through `uint8_t` comes first because `char` may be signed; a byte such as 0x89
    // would otherwise widen to a negative number and set all the higher bits.
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= std::uint8_t(bytes[i + 2]);
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    // The third digit carries bits of the second byte and the fourth those of the third, so each
    // becomes "=" when its byte is not there.
    out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// The triangle with texture coordinates after its indices (8 bytes on: 44) and a material whose
// base colour is the picture `image` names.
std::string textured_json(const std::string& buffer, const std::string& image,
                          const std::string& more_views = "") {
  // `image` and `buffer` are whole JSON objects. `more_views` must be empty or start with a comma,
  // and its first view gets index 3. The view lengths follow from three corners: 3 x 12 bytes of
  // positions, 3 x 2 of indices and 3 x 8 of texture coordinates.
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":2},"indices":1,"material":0}]}],)"
         R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
         R"("textures":[{"source":0}],"images":[)" +
         image +
         R"(],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
         R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},)"
         R"({"bufferView":2,"componentType":5126,"count":3,"type":"VEC2"}],)"
         R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36,"target":34962},)"
         R"({"buffer":0,"byteOffset":36,"byteLength":6,"target":34963},)"
         R"({"buffer":0,"byteOffset":44,"byteLength":24,"target":34962})" +
         more_views + R"(],"buffers":[)" + buffer + "]}";
}

std::string textured_bin() {
  // Two zero bytes take the geometry from 42 to 44, because glTF wants float data to start at a
  // multiple of 4.
  std::string bin = triangle_bin() + std::string(2, '\0');
  for (float f : {0.f, 0.f, 1.f, 0.f, 0.f, 1.f}) bin += le_float(f);
  return bin;  // 68 bytes
}

struct Verdict {
  std::string name;
  std::string line;
};

// Collects models with `add`, then judges them all in one run of the validator. The order in
// `models_` ties report line i to model i, so nothing may be added between `judge` and the
// comparison.
class GltfValidator : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number in the folder name keeps test processes that run at the same time out of
    // each other's files.
    folder_ = fs::temp_directory_path() / ("sorvel-gltf-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  // Runs after a failed assertion as well, so the folder does not stay behind.
  void TearDown() override { fs::remove_all(folder_); }

  // The name becomes a file name and an unquoted part of a shell command, so it must be unique and
  // free of spaces and shell characters.
  void add(const std::string& name, const std::string& glb) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the validator opens it.
    std::ofstream(folder_ / (name + ".glb"), std::ios::binary) << glb;
    models_.emplace_back(name, glb);
  }

  // One line of the validator's report per model, in order.
  std::vector<std::string> judge() {
    std::string command = std::string(SORVEL_NODE) + " " + SORVEL_SOURCE_DIR +
                          "/tests/reference_models/gltf_validate.mjs " + SORVEL_BINARY_DIR + "/frontend";
    for (const auto& [name, glb] : models_) command += " " + (folder_ / (name + ".glb")).string();
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    // No pipe means no lines, and the size check in the test then reports it. A command that
    // starts but fails is caught by its exit status below.
    if (!pipe) return lines;
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    // The output is read to its end before closing, so the validator is not cut off while writing.
    // `pclose` waits for it and returns its status, and the text collected explains a failure.
    EXPECT_EQ(::pclose(pipe), 0) << text;
    // Only text ended by a newline counts as a line: "a\nb\n" gives two, and an unfinished rest is
    // dropped.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }

  fs::path folder_;
  std::vector<std::pair<std::string, std::string>> models_;
};

TEST_F(GltfValidator, ModelsItAcceptsAreAcceptedAndPackedBundlesPassIt) {
  const std::string picture = png_picture(4, 4);
  std::string bin = textured_bin();
  const std::string embedded_view = R"({"bufferView":3,"mimeType":"image/png"})";
  // The picture follows the 68 bytes of geometry, so the buffer grows by its size and the added
  // view, number 3, starts at 68.
  const std::string with_picture =
      textured_json(R"({"byteLength":)" + std::to_string(68 + picture.size()) + "}", embedded_view,
                    R"(,{"buffer":0,"byteOffset":68,"byteLength":)" + std::to_string(picture.size()) + "}");
  std::string chain;
  // Nodes 0 to 39 each name the next, and node 40 holds the mesh. That makes 40 steps, deep but
  // within the 64 that the GLB check allows.
  for (int i = 0; i < 40; ++i)
    chain += (i ? "," : "") + std::string(R"({"children":[)") + std::to_string(i + 1) + "]}";
  chain += R"(,{"mesh":0})";

  // GLBs written directly.
  add("triangle", glb(triangle_json(), triangle_bin()));
  add("textured", glb(with_picture, bin + picture));
  std::string deep = triangle_json();
  // 20 is the length of the searched text, so exactly the old node list is replaced. If the
  // fixture's text changed, `find` would give `npos` and `replace` would throw.
  deep.replace(deep.find(R"("nodes":[{"mesh":0}])"), 20, "\"nodes\":[" + chain + "]");
  add("deep-tree", glb(deep, triangle_bin()));
  add("unlit",
      glb(triangle_json(
              R"({"byteLength":42})",
              R"(,"extensionsUsed":["KHR_materials_unlit"],"extensionsRequired":["KHR_materials_unlit"],)"
              R"("materials":[{"extensions":{"KHR_materials_unlit":{}}}])"),
          triangle_bin()));
  // glTF bundles packed into one GLB: files in a ZIP, folders apart, and data URIs.
  auto packed = [](const ModelBundle& bundle, const std::string& main) {
    // A refusal is recorded and an empty string returned, so the remaining models are still built.
    auto glb = pack_gltf_bundle(bundle, main);
    EXPECT_TRUE(glb) << glb.error();
    return glb ? *glb : std::string();
  };
  // No scene name is passed: the reader has to find `boat/boat.gltf` in the ZIP itself. The
  // buffer's `%20` stands for the space in its file name, and the picture is one folder up.
  auto zipped = reader_glb_from_bundle(
      zip_of({{"boat/boat.gltf",
               textured_json(R"({"uri":"geo%20data.bin","byteLength":68})", R"({"uri":"../tex/skin.png"})")},
              {"boat/geo data.bin", bin},
              {"tex/skin.png", picture}}));
  ASSERT_TRUE(zipped) << zipped.error();
  add("packed-zip", *zipped);
  // Both resources are inside the scene's own text, so the bundle holds a single file.
  add("packed-data-uris",
      packed({{"m.gltf", textured_json(R"({"uri":"data:application/octet-stream;base64,)" + base64(bin) +
                                           R"(","byteLength":68})",
                                       R"({"uri":"data:image/png;base64,)" + base64(picture) + "\"}")}},
             "m.gltf"));
  // The second buffer lands at 36, already a multiple of 4, so its view must move from 0 to 36 and
  // the indices follow the positions without a gap.
  add("packed-two-buffers",
      packed(
          {{"m.gltf",
            R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
            R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
            R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
            R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],)"
            R"("bufferViews":[{"buffer":0,"byteLength":36,"target":34962},{"buffer":1,"byteLength":6,"target":34963}],)"
            R"("buffers":[{"uri":"p.bin","byteLength":36},{"uri":"i.bin","byteLength":6}]})"},
           {"p.bin", triangle_bin().substr(0, 36)},
           {"i.bin", triangle_bin().substr(36)}},
          "m.gltf"));

  const auto lines = judge();
  // The loop indexes `lines` by model, so a report with missing lines has to stop the test first.
  ASSERT_EQ(lines.size(), models_.size());
  for (std::size_t i = 0; i < models_.size(); ++i) {
    // Only the validator's error count is judged here.
    EXPECT_NE(lines[i].find("\"errors\":0,"), std::string::npos) << models_[i].first << ": " << lines[i];
    // Our check reads the bytes kept in memory, the same ones that were written to disk for the
    // validator.
    auto ours = validate_reference_glb(models_[i].second);
    EXPECT_TRUE(ours) << models_[i].first << ": " << ours.error();
  }
}

}  // namespace
}  // namespace sorvel::domain::models::testing

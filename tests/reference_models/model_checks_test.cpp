// The model check by type and the reader's model: which check each kind gets, and what the
// reader refuses to embed.
#include "src/domain/models/model_checks.hpp"

#include <gtest/gtest.h>

#include "src/domain/models/model_bundles.hpp"
#include "tests/reference_models/model_fixtures.hpp"

namespace sorvel::domain::models::testing {
namespace {

// The same bytes are checked under different types, and then models are offered to the reader,
// which is stricter than the plain check. Validate_model_bytes picks its check from the type
// argument, while prepare_reader_model takes the type from the filename. Errors are compared as
// whole sentences.
const std::string kSelfContained =
    "Export a self-contained reader GLB without external resources or unsupported compression.";

std::string reader_error(const std::string& bytes, const std::string& name) {
  auto glb = prepare_reader_model(bytes, name);
  return glb ? "" : glb.error();
}

// One STL text is passed under several types, so each different sentence shows that the type
// chooses the check, not the content. As an OBJ it simply has no "f" lines. A valid OBJ bundle
// passes as a zip, yet the reader still refuses it.
TEST(ModelChecks, EachKindGetsItsOwnCheck) {
  const std::string stl =
      "solid a\nfacet normal 0 0 1\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\nendsolid\n";
  EXPECT_TRUE(validate_model_bytes(stl, "stl"));
  EXPECT_EQ(validate_model_bytes(stl, "glb").error(), "Choose a binary glTF 2.0 model smaller than 50 MB.");
  EXPECT_EQ(validate_model_bytes(stl, "zip").error(), "Invalid model ZIP bundle.");
  EXPECT_EQ(validate_model_bytes(stl, "obj").error(), "Choose an OBJ with surface faces.");
  EXPECT_TRUE(validate_model_bytes(glb(triangle_json(), triangle_bin()), "glb"));
  const std::string obj_zip = zip_of({{"m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}});
  EXPECT_TRUE(validate_model_bytes(obj_zip, "zip"));
  EXPECT_EQ(reader_error(obj_zip, "model-1.zip"), std::string(kReaderNeedsGlb));
  EXPECT_EQ(reader_error(stl, "model-1.stl"), std::string(kReaderNeedsGlb));
}

TEST(ModelChecks, TheReaderEmbedsOnlySelfContainedGlbs) {
  const std::string bin = triangle_bin();
  const std::string plain = glb(triangle_json(), bin);
  // The default buffer is repeated because extra is the second parameter; extra must start with a
  // comma.
  auto with = [&](const std::string& extra) {
    return glb(triangle_json(R"({"byteLength":42})", extra), bin);
  };
  // 64 nested arrays pass and 65 do not; the top-level object around them adds one more level in
  // both cases.
  std::string nested64 = std::string(64, '[') + std::string(64, ']');
  std::string nested65 = std::string(65, '[') + std::string(65, ']');
  struct Case {
    std::string bytes;
    std::string name;
    std::string error;
  } cases[] = {
      {plain, "model-1.glb", ""},
      {plain, "model-1.GLB", std::string(kReaderNeedsGlb)},
      {plain, "glb", std::string(kReaderNeedsGlb)},
      {with(R"(,"extras":{"note":{"uri":"x"}})"), "m.glb", kSelfContained},
      {with(R"(,"extensionsUsed":["KHR_materials_unlit"],"extensionsRequired":["KHR_materials_unlit"])"),
       "m.glb", ""},
      {with(R"(,"extensionsRequired":["KHR_materials_unlit","KHR_draco_mesh_compression"])"), "m.glb",
       kSelfContained},
      {with(R"(,"extensionsRequired":"KHR_materials_unlit")"), "m.glb", kSelfContained},
      {with(",\"extras\":" + nested64), "m.glb", ""},
      {with(",\"extras\":" + nested65), "m.glb", kSelfContained},
      {with(R"(,"extensions":{"EXT_meshopt_compression":{}})"), "m.glb", kSelfContained},
      {plain.substr(0, 40), "m.glb", "Choose a binary glTF 2.0 model smaller than 50 MB."},
  };
  // A "uri" key is refused even inside extras, and one unsupported required extension is enough to
  // refuse the file. The extension in the filename must be lower-case glb.
  for (const auto& c : cases) EXPECT_EQ(reader_error(c.bytes, c.name), c.error) << c.name << " " << c.error;
  auto kept = prepare_reader_model(plain, "m.glb");
  ASSERT_TRUE(kept);
  // An accepted GLB comes back byte for byte.
  EXPECT_EQ(*kept, plain);
}

}  // namespace
}  // namespace sorvel::domain::models::testing

// Packing a glTF bundle into one GLB: the blob layout, the rewritten description, resource
// resolution, and each refusal.
#include "src/domain/models/gltf_packing.hpp"

#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/domain/models/glb_validation.hpp"
#include "tests/reference_models/model_fixtures.hpp"

namespace sorvel::domain::models::testing {
namespace {

// Returns an empty string when the bundle packs, so accepted bundles can sit in the table of
// refusals.
std::string error_of(const ModelBundle& bundle, std::string_view main = "scene.gltf") {
  auto packed = pack_gltf_bundle(bundle, main);
  return packed ? "" : packed.error();
}

// Reads the description back out of a packed GLB. The 12-byte file header is followed by the JSON
// chunk's length at byte 12 and its type at 16, so the text starts at byte 20. If it does not
// parse, the failure is recorded and an empty value returned.
json::Value description_of(const std::string& glb) {
  auto parsed = json::parse(std::string_view(glb).substr(20, little_endian_u32(glb, 12)));
  EXPECT_TRUE(parsed) << parsed.error();
  return parsed ? *parsed : json::Value();
}

TEST(GltfPacking, BuffersLandAtAlignedOffsetsAndViewsMoveWithThem) {
  // `a.bin` holds 8 bytes but declares 5, so only its five letters A are taken. They are padded to
  // 8, `b.bin` starts there, and the blob ends at 16.
  const std::string json =
      R"({"asset":{"version":"2.0"},"buffers":[{"uri":"a.bin","byteLength":5},{"uri":"b.bin","byteLength":8}],)"
      R"("bufferViews":[{"buffer":1,"byteOffset":4,"byteLength":4,"name":"kept"},{"buffer":0,"byteLength":5}]})";
  auto packed =
      pack_gltf_bundle({{"scene.gltf", json}, {"a.bin", "AAAAAzzz"}, {"b.bin", "BBBBCCCC"}}, "scene.gltf");
  ASSERT_TRUE(packed) << packed.error();
  const json::Value doc = description_of(*packed);
  EXPECT_EQ(json::write_compact(*doc.find("buffers")), R"([{"byteLength":16}])");
  // The first view pointed 4 bytes into the second buffer, so it moves to 8 + 4 = 12. The second
  // had no `byteOffset` and gets 0 written out. Members the packer does not change, such as
  // `name`, stay.
  EXPECT_EQ(
      json::write_compact(*doc.find("bufferViews")),
      R"([{"buffer":0,"byteLength":4,"byteOffset":12,"name":"kept"},{"buffer":0,"byteLength":5,"byteOffset":0}])");
  EXPECT_EQ(doc.find("images"), nullptr);  // no empty arrays: glTF refuses them
  const std::uint32_t json_length = little_endian_u32(*packed, 12);
  EXPECT_EQ(json_length % 4, 0u);
  // The BIN chunk's length follows the JSON text directly, its type is 4 bytes later, and its data
  // starts 8 bytes after the length, hence 28 below.
  EXPECT_EQ(little_endian_u32(*packed, 20 + json_length), 16u);  // the BIN chunk
  // The length 16 is given because the literal holds zero bytes, at which a plain C string would
  // end.
  EXPECT_EQ(packed->substr(28 + json_length), std::string("AAAAA\0\0\0BBBBCCCC", 16));
  EXPECT_EQ(packed->size(), little_endian_u32(*packed, 8));
  // The text is compact, its members in byte order: written again it is the same text.
  const std::string text = packed->substr(20, json_length);
  // What the chunk has beyond the compact text must be spaces, the padding that glTF asks for in a
  // JSON chunk.
  EXPECT_EQ(json::write_compact(doc) + std::string(json_length - json::write_compact(doc).size(), ' '), text);
}

TEST(GltfPacking, TexturesAreEmbeddedByteForByte) {
  const std::string picture = png_picture(2, 2);
  // A data URI that decodes to no bytes is embedded too, and the header check then refuses it.
  const std::string json = triangle_json(R"({"uri":"../geo.bin","byteLength":42})",
                                         R"(,"images":[{"uri":"data:image/png;base64,"}])");
  EXPECT_EQ(error_of({{"models/scene.gltf", json}, {"geo.bin", triangle_bin()}}, "models/scene.gltf"),
            "This model has an unreadable texture.");
  // Resource names are relative to the scene's folder and percent-decoded: `tex/a%20b.png` beside
  // `models/scene.gltf` is the file `models/tex/a b.png`, and `../geo.bin` is `geo.bin` at the
  // top.
  const std::string one = triangle_json(R"({"uri":"../geo.bin","byteLength":42})",
                                        R"(,"images":[{"uri":"tex/a%20b.png","mimeType":"image/png"}])");
  auto packed = pack_gltf_bundle(
      {{"models/scene.gltf", one}, {"models/tex/a b.png", picture}, {"geo.bin", triangle_bin()}},
      "models/scene.gltf");
  ASSERT_TRUE(packed) << packed.error();
  EXPECT_NE(packed->find(picture), std::string::npos);
  const json::Value doc = description_of(*packed);
  // The triangle already has views 0 and 1, so the picture gets view 2, and its `uri` gives way to
  // that reference.
  EXPECT_EQ(json::write_compact(*doc.find("images")), R"([{"bufferView":2,"mimeType":"image/png"}])");
  // The geometry ends at 42 and the picture starts at the next multiple of 4, which is 44.
  EXPECT_EQ(json::write_compact(doc.find("bufferViews")->as_array()[2]),
            "{\"buffer\":0,\"byteLength\":" + std::to_string(picture.size()) + ",\"byteOffset\":44}");
  EXPECT_TRUE(validate_reference_glb(*packed)) << "packed GLB passes the GLB check";
}

TEST(GltfPacking, Refusals) {
  const std::string bin = triangle_bin();
  // Puts the buffer under test into an otherwise sound triangle scene, so a refusal comes from the
  // part the row changes.
  auto scene = [](const std::string& buffer, const std::string& extra = "") {
    return triangle_json(buffer, extra);
  };
  // The plain buffer for rows that test something else; its length is exactly that of
  // `triangle_bin()`.
  const std::string file = R"({"uri":"g.bin","byteLength":42})";
  // 8,388,609 is one byte over 8 x 1,048,576. A buffer may be longer than it declares, but not
  // shorter, and may not declare 0. A view from 2 with length 3 ends at 5, outside 4 bytes.
  // Extensions and schemes match in exact case, so `a.PNG` has no known type and `DATA:` is no
  // data URI. Names are checked after decoding, which is how `%2F` and `%00` are caught. The last
  // row shows that the accessor total of the GLB check also holds for packed scenes.
  struct Case {
    ModelBundle bundle;
    std::string error;
  } cases[] = {
      {{{"other.gltf", "{}"}}, "Missing glTF scene."},
      {{{"scene.gltf", std::string(8'388'609, ' ')}}, "Use a glTF scene description smaller than 8 MB."},
      {{{"scene.gltf", "{"}}, "Invalid glTF scene description."},
      {{{"scene.gltf", R"({"asset":{"version":"1.0"}})"}}, "Choose a glTF 2.0 model."},
      {{{"scene.gltf", scene(file, R"(,"extensionsRequired":["KHR_draco_mesh_compression"])")},
        {"g.bin", bin}},
       "This model requires an unsupported extension. Export an uncompressed glTF or GLB copy."},
      {{{"scene.gltf", scene(file, R"(,"extensionsRequired":[])")}, {"g.bin", bin}}, ""},
      {{{"scene.gltf", R"({"asset":{"version":"2.0"}})"}},
       "Use a model with at most 128 buffers and textures."},
      {{{"scene.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4}]})"}},
       "Missing buffer filename."},
      {{{"scene.gltf", scene(R"({"uri":"g.bin","byteLength":43})")}, {"g.bin", bin}},
       "A glTF geometry buffer is incomplete."},
      {{{"scene.gltf", scene(R"({"uri":"g.bin","byteLength":0})")}, {"g.bin", bin}},
       "A glTF geometry buffer is incomplete."},
      {{{"scene.gltf", scene(file)}, {"g.bin", bin + "extra"}}, ""},  // cut to byteLength
      {{{"scene.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"uri":"g.bin","byteLength":4}],)"
                       R"("bufferViews":[{"buffer":0,"byteOffset":2.5,"byteLength":1}]})"},
        {"g.bin", "abcd"}},
       "Invalid glTF buffer offset."},
      {{{"scene.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"uri":"g.bin","byteLength":4}],)"
                       R"("bufferViews":[{"buffer":0,"byteOffset":2,"byteLength":3}]})"},
        {"g.bin", "abcd"}},
       "A glTF buffer view points outside its geometry."},
      {{{"scene.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"uri":"g.bin","byteLength":4}],)"
                       R"("bufferViews":[{"buffer":1,"byteLength":3}]})"},
        {"g.bin", "abcd"}},
       "Invalid glTF buffer index."},
      {{{"scene.gltf",
         R"({"asset":{"version":"2.0"},"buffers":[{"uri":"g.bin","byteLength":4}],)"
         R"("bufferViews":[{"buffer":0,"byteLength":4,"extensions":{"EXT_meshopt_compression":{}}}]})"},
        {"g.bin", "abcd"}},
       "Export this model without meshopt compression."},
      {{{"scene.gltf", scene(file, R"(,"images":[{"uri":"a.png","bufferView":0}])")}, {"g.bin", bin}},
       "A glTF image must have one source."},
      {{{"scene.gltf", scene(file, R"(,"images":[{"mimeType":"image/png"}])")}, {"g.bin", bin}},
       "Missing embedded texture."},
      {{{"scene.gltf", scene(file, R"(,"images":[{"uri":"tex/a.PNG"}])")},
        {"g.bin", bin},
        {"tex/a.PNG", png_picture(1, 1)}},
       "Use PNG, JPEG or WebP textures."},
      {{{"scene.gltf", scene(file, R"(,"images":[{"uri":"a.jpg","mimeType":"image/jpg"}])")},
        {"g.bin", bin},
        {"a.jpg", "x"}},
       "A model texture type does not match its source."},
      {{{"scene.gltf", scene(file, R"(,"images":[{"uri":"a%2"}])")}, {"g.bin", bin}},
       "Invalid model resource URI."},
      {{{"scene.gltf", scene(file, R"(,"images":[{"uri":"wheels/rim.png"}])")}, {"g.bin", bin}},
       "Missing model resource: wheels/rim.png. Select it with the glTF or include it in the ZIP."},
      {{{"scene.gltf", scene(R"({"uri":"data:image/png;base64,AAAA","byteLength":3})")}},
       "Unsupported or oversized model resource."},
      {{{"scene.gltf", scene(R"({"uri":"data:application/octet-stream,AAAA","byteLength":3})")}},
       "Use base64 model resources."},
      {{{"scene.gltf", scene(R"({"uri":"data:application/octet-stream;base64,AAA","byteLength":3})")}},
       "Invalid base64 model resource."},
      {{{"scene.gltf", scene(R"({"uri":"DATA:application/octet-stream;base64,AAAA","byteLength":3})")}},
       "Model resources must use local relative filenames."},
      {{{"scene.gltf", scene(R"({"uri":"/etc/passwd","byteLength":3})")}},
       "Model resources must use local relative filenames."},
      {{{"scene.gltf", scene(R"({"uri":"a%2Fb%00","byteLength":3})")}},
       "Model resources must use local relative filenames."},
      {{{"scene.gltf", scene(R"({"uri":"../g.bin","byteLength":42})")}, {"g.bin", bin}},
       "Model resource escapes its bundle."},
      {{{"scene.gltf", scene(file, R"(,"accessors":[{"count":2000000},{"count":2000000},{"count":1}])")},
        {"g.bin", bin}},
       "Export a lighter reference model."},
  };
  // `main` keeps its default here, so each bundle is packed from `scene.gltf`; the first row has
  // no such file.
  for (const auto& c : cases) EXPECT_EQ(error_of(c.bundle), c.error) << c.error;
}

TEST(GltfPacking, ParentFoldersResolveInsideTheBundle) {
  const ModelBundle bundle = {{"models/car.gltf", "{}"}, {"tex/a.png", "p"}};
  // Going up from `models` reaches the top of the bundle, where `tex/a.png` lies. One more `..` in
  // the check below would leave the bundle and is refused. The scene gives no type, so it comes
  // from the file extension.
  auto inside = resolve_model_resource(bundle, "models/car.gltf", "../tex/a.png", ResourceKind::image);
  ASSERT_TRUE(inside) << inside.error();
  EXPECT_EQ(inside->media_type, "image/png");
  EXPECT_EQ(resolve_model_resource(bundle, "models/car.gltf", "../../a.png", ResourceKind::image).error(),
            "Model resource escapes its bundle.");
  // Single dots and empty parts between slashes are skipped, so this names `tex/a.png` again. As a
  // buffer it may have any extension, while an image needs a known one.
  auto buffer = resolve_model_resource(bundle, "models/car.gltf", "./../tex//a.png", ResourceKind::buffer);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->bytes, "p");
  // The main path's folders are kept as they are, an empty one included, and joined with "/".
  const ModelBundle rooted = {{"/m.gltf", "{}"}, {"/t.bin", "rooted"}, {"t.bin", "bare"}};
  auto kept = resolve_model_resource(rooted, "/m.gltf", "t.bin", ResourceKind::buffer);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->bytes, "rooted");
}

TEST(GltfPacking, TheBlobStopsAtFiftyMegabytes) {
  std::string blob(5, 'x');
  // Five bytes are filled with zeros up to 8, the piece goes there, and the offset returned is its
  // real start, after the padding.
  auto offset = append_blob_piece(blob, "abc");
  ASSERT_TRUE(offset);
  EXPECT_EQ(*offset, 8u);
  EXPECT_EQ(blob, std::string("xxxxx\0\0\0abc", 11));
  // Leaves room for exactly four bytes: a piece that fills the blob to the limit is accepted, and
  // a single byte after it is refused.
  std::string full(kBlobLimit - 4, '\0');
  EXPECT_TRUE(append_blob_piece(full, "abcd"));
  EXPECT_EQ(append_blob_piece(full, "a").error(), "Keep the complete model below 50 MB.");
}

TEST(GltfPacking, StrictBase64) {
  EXPECT_EQ(decode_strict_base64("YWJj"), "abc");
  EXPECT_EQ(decode_strict_base64("YWI="), "ab");
  EXPECT_EQ(decode_strict_base64("YQ=="), "a");
  // In order: padding left out; spare bits that are not zero, in `YR==` and `YWJ=`, where `YQ==`
  // and `YWI=` are the proper forms; a space; a single digit, whose 6 bits cannot fill a byte; and
  // text after the padding. Strict reading gives each byte string exactly one spelling.
  for (const char* bad : {"YQ", "YR==", "YWJ=", "YW J", "Y===", "YQ==YQ=="})
    EXPECT_FALSE(decode_strict_base64(bad)) << bad;
}

}  // namespace
}  // namespace sorvel::domain::models::testing

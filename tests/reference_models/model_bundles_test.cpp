// Model ZIP bundles: the entries kept and skipped, names, sizes and textures, the OBJ's
// materials, and hostile archives refused without expanding them.
#include "src/domain/models/model_bundles.hpp"

#include <gtest/gtest.h>

#include "src/domain/models/glb_validation.hpp"
#include "tests/reference_models/model_fixtures.hpp"

namespace sorvel::domain::models::testing {
namespace {

// Model ZIPs are built in memory, some are then altered byte by byte, and check_model_bundle must
// accept them or give one exact error sentence. Archives come from zip_of, which writes entries in
// name order because its input is a std::map; code that picks an entry by number relies on that
// order. The tests go from materials to entry names, textures and counts, then to altered
// directories, path helpers and the packing of a glTF bundle into a GLB. Where a bundle breaks
// several rules, the sentence expected also fixes which check comes first.
const std::string kTri = "mtllib look.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl skin\n";

// Follows the same convention as the mesh tests: empty for an accepted bundle, otherwise the
// checker's sentence.
std::string verdict(const std::string& zip) {
  auto result = check_model_bundle(zip);
  return result ? "" : result.error();
}

TEST(ModelBundles, ObjBundlesAndTheirMaterials) {
  const std::string png = png_picture(2, 2);
  // Puts the OBJ and its MTL in the folder boat, so relative names in them are resolved from
  // there. The geometry asks for the material skin, which the MTL text must define. Emplace does
  // not overwrite, so an entry passed in more under the same name would win.
  auto obj = [&](const std::string& mtl, const std::string& faces = "f 1/1 2/2 3/3\n",
                 std::map<std::string, std::string> more = {}) {
    more.emplace("boat/boat.obj", kTri + faces);
    more.emplace("boat/look.mtl", mtl);
    return zip_of(more);
  };
  // The three numbers after -s and after -o belong to the options, and what is left is the
  // filename. It resolves to boat/tex/skin.png. With "../../x.png" the first step up reaches the
  // bundle's root and the second leaves it.
  const std::string tex = "newmtl skin\nKd 0.5 0.5 0.5\nmap_Kd -s 1 1 1 -o 0 0 0 tex/skin.png\n";
  struct Case {
    std::string zip;
    std::string error;
  } cases[] = {
      {obj(tex, "f 1/1 2/2 3/3\n", {{"boat/tex/skin.png", png}, {"boat/notes.md", "# Boat"}}), ""},
      {obj(tex, "f 1/1 2/2 3/3 # a face\n", {{"boat/tex/skin.png", png}}), ""},
      {obj(tex, "f 1 2 3\n", {{"boat/tex/skin.png", png}}),
       "This textured model needs UV coordinates. Export a UV-mapped OBJ or GLB."},
      {obj(tex, "f 1//1 2//1 3//1\nvn 0 0 1\n", {{"boat/tex/skin.png", png}}),
       "This textured model needs UV coordinates. Export a UV-mapped OBJ or GLB."},
      {obj("newmtl skin\nKD 1 1 1\n", "f 1 2 3\n"), ""},  // untextured: no coordinates needed
      {obj("newmtl skin\nKd 1 1\n"), "Material values must be complete, non-negative numbers."},
      {obj("newmtl skin\nNs -1\n"), "Material values must be complete, non-negative numbers."},
      {obj("newmtl skin\nmap_Kd -clamp on a.png\n"), "Unsupported material texture option."},
      {obj("newmtl skin\nmap_Kd -s 1 x 1 a.png\n"), "Invalid material texture transform."},
      {obj("newmtl skin\nmap_Kd -s 1 1 1\n"), "Missing material texture filename."},
      {obj("newmtl skin\nmap_Ka a.png\n"), "Unsupported material map; use GLB to retain this surface."},
      {obj("newmtl skin\ndisp a.png\n"), "Unsupported material map; use GLB to retain this surface."},
      {obj("newmtl constructor\n"), "Use distinct material names."},
      {obj("newmtl skin\nnewmtl skin\n"), "Use distinct material names."},
      {obj("map_Kd a.png\n"), "A texture must belong to a named material."},
      {obj("newmtl skin\nmap_Kd tex/none.png\n"), "Missing texture: tex/none.png."},
      {obj("newmtl other\n"), "A named OBJ material is missing from the MTL files."},
      {obj("newmtl skin\nmap_Kd ../../x.png\n"), "Model resource escapes its bundle."},
      {zip_of(
           {{"a.obj", "mtllib look.mtl other.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}, {"look.mtl", ""}}),
       "Missing material file: other.mtl."},
      {zip_of({{"a.obj", "mtllib my look.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}, {"my look.mtl", ""}}),
       ""},
      {zip_of({{"a.obj", "v 0 0 0\n"}}), "Choose an OBJ with surface faces."},
      {zip_of({{"a.obj", "v 0 0 0\n"}, {"b.obj", "v 0 0 0\n"}}),
       "Choose exactly one OBJ or glTF with its resource files."},
      {zip_of({{"a.txt", "x"}}), "Choose exactly one OBJ or glTF with its resource files."},
      {zip_of({{"a.obj", "v"}, {"a.gltf", "{}"}}), "Choose exactly one OBJ or glTF with its resource files."},
  };
  // The expected sentence labels a failing case, since the ZIP bytes themselves would be
  // unreadable.
  for (const auto& c : cases) EXPECT_EQ(verdict(c.zip), c.error) << c.error;
}

TEST(ModelBundles, EntryNamesKindsAndTextures) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  // Adds a valid OBJ to the entries, so the outcome depends on the extra ones. The map is taken by
  // value and can be changed freely.
  auto with = [&](std::map<std::string, std::string> more) {
    more.emplace("m.obj", obj);
    return verdict(zip_of(more));
  };
  const std::string bad = "Invalid or duplicate model resource filename.";
  // Skipping comes before the check of file kinds: "._m.fbx" is ignored here, while "m.fbx" in the
  // next case is refused.
  EXPECT_EQ(with({{"__MACOSX/._m.obj", "junk"}, {"x/.DS_Store", "junk"}, {"._m.fbx", "junk"}, {"dir/", ""}}),
            "");
  EXPECT_EQ(with({{"m.fbx", "x"}}), bad);
  EXPECT_EQ(with({{"./a.txt", "x"}}), bad);
  EXPECT_EQ(with({{"a//b.txt", "x"}}), bad);
  // This name would still end up inside the bundle, yet it is refused for not being in plain form.
  // The next one really climbs out and gets the other sentence.
  EXPECT_EQ(with({{"a/../b.txt", "x"}}), bad);
  EXPECT_EQ(with({{"../b.txt", "x"}}), "Model resource escapes its bundle.");
  EXPECT_EQ(with({{"c:a.txt", "x"}}), "Model resources must use local relative filenames.");
  EXPECT_EQ(with({{"/a.txt", "x"}}), "Model resources must use local relative filenames.");
  EXPECT_EQ(with({{"a\\b.txt", "x"}}), "Model resources must use local relative filenames.");
  // Names that differ only in case (written under other names: the writer refuses them).
  std::string twins = zip_of({{"m.obj", obj}, {"M.OBJ.txt", "x"}, {"m.obj.QQQ", "y"}});
  // Each name is stored twice, in the local header and in the central directory, so the loop
  // replaces every copy. The new text is just as long, which keeps all offsets valid, and the
  // checksum covers only the data. The result holds both M.OBJ.txt and m.obj.TXT.
  for (std::size_t at; (at = twins.find("QQQ")) != std::string::npos;) twins.replace(at, 3, "TXT");
  EXPECT_EQ(verdict(twins), bad);
  EXPECT_EQ(with({{std::string(198, 'a') + ".md", "x"}}), bad);  // 201 characters
  // One letter fewer gives 200 characters, which is still accepted.
  EXPECT_EQ(with({{std::string(197, 'a') + ".md", "x"}}), "");
  // A colon is refused anywhere in the name, not only after a single drive letter.
  EXPECT_EQ(with({{"ab:c.txt", "x"}}), "Model resources must use local relative filenames.");
  EXPECT_EQ(with({{"a%20.txt", "x"}}), "Model resources must use local relative filenames.");
  EXPECT_EQ(with({{"a#.txt", "x"}}), "Model resources must use local relative filenames.");
  EXPECT_EQ(with({{"with space/a b.png", png_picture(1, 1)}}), "");
  EXPECT_EQ(with({{"a.jpg", png_picture(1, 1)}}), "Model texture type does not match its filename.");
  // The signature alone identifies a PNG, but there is no header to take a size from.
  EXPECT_EQ(with({{"a.png", std::string("\x89PNG\r\n\x1a\n", 8)}}), "Unreadable model texture.");
  const std::string limits = "Use textures up to 8192 pixels and 64 million pixels in total.";
  EXPECT_EQ(with({{"a.png", png_header(8192, 8192)}}), limits);  // 67 million pixels
  // Only 8,193 pixels in total, so this one fails on the length of its side.
  EXPECT_EQ(with({{"a.png", png_header(8193, 1)}}), limits);
  // Two pictures of 32 million pixels reach exactly 64 million, which is allowed; the third
  // picture in the next case adds a single pixel and is refused. These files hold no image data,
  // so their acceptance shows that the size is taken from the header.
  EXPECT_EQ(with({{"a.png", png_header(8000, 4000)}, {"b.png", png_header(8000, 4000)}}), "");
  EXPECT_EQ(with({{"a.png", png_header(8000, 4000)},
                  {"b.png", png_header(8000, 4000)},
                  {"c.png", png_header(1, 1)}}),
            limits);
  // A width of zero gets the same sentence as a picture that is too large.
  EXPECT_EQ(with({{"a.png", png_header(0, 5)}}), limits);
}

TEST(ModelBundles, EntryAndSizeCounts) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  std::map<std::string, std::string> files = {{"m.obj", obj}};
  // With m.obj these make 128 files.
  for (int i = 0; i < 127; ++i) files.emplace("n" + std::to_string(i) + ".txt", "x");
  EXPECT_EQ(verdict(zip_of(files)), "");  // 128 retained
  files.emplace("n127.txt", "x");
  EXPECT_EQ(verdict(zip_of(files)), "Keep the expanded model bundle below 50 MB and 128 files.");
  // Going back to 128 files lets the directories added next test the entry limit alone: 128 + 128
  // = 256 passes, and one more directory makes 257.
  files.erase("n127.txt");
  for (int i = 0; i < 128; ++i) files.emplace("d" + std::to_string(i) + "/", "");
  EXPECT_EQ(verdict(zip_of(files)), "");  // 256 entries, directories included
  files.emplace("d128/", "");
  EXPECT_EQ(verdict(zip_of(files)), "Too many model bundle entries.");
  // One byte over 50 x 1,024 x 1,024 = 52,428,800. The zeros are no ZIP either, so the size is
  // checked before the archive is read.
  EXPECT_EQ(verdict(std::string(52'428'801, '\0')), "Keep the model bundle below 50 MB.");
  EXPECT_EQ(verdict("not a zip"), "Invalid model ZIP bundle.");
}

// The fields of a ZIP's central directory entry that a hostile package lies about.
void patch_central_u32(std::string& zip, std::size_t entry, std::size_t field_offset, std::uint32_t value) {
  // Walks from one central directory signature to the next, starting 4 bytes past the last match.
  // Entry counts from 0 and must exist, and the four signature bytes must not occur by chance in
  // the data stored before the directory.
  std::size_t at = 0;
  for (std::size_t k = 0; k <= entry; ++k) at = zip.find(std::string("PK\x01\x02", 4), k == 0 ? 0 : at + 4);
  // Four bytes replace four, so nothing after them moves.
  zip.replace(at + field_offset, 4, le32(value));
}

TEST(ModelBundles, HostilePackagesAreRefusedWithoutExpandingThem) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  // A bomb: 40 MB of zeros that says it holds 1,000 bytes is stopped at its declared size.
  std::string bomb = zip_of({{"m.obj", obj}, {"z.txt", std::string(40'000'000, '\0')}});
  // In a central directory entry the expanded size is at offset 24. Entry 1 is z.txt, since m.obj
  // sorts before it.
  patch_central_u32(bomb, 1, 24, 1000);
  EXPECT_EQ(verdict(bomb), "Incomplete model resource.");
  // One that admits its size is refused by the expanded total before anything is read.
  std::string honest = zip_of({{"m.obj", obj}, {"z.txt", std::string(53'000'000, '\0')}});
  // The 53,000,000 zeros deflate to a small archive, so the limit on the ZIP's own size is not
  // what stops it.
  EXPECT_EQ(verdict(honest), "Keep the expanded model bundle below 50 MB and 128 files.");
  // Entries climbing out, absolute names and links, each refused with its own sentence.
  EXPECT_EQ(verdict(zip_of({{"m.obj", obj}, {"../../evil.txt", "x"}})), "Model resource escapes its bundle.");
  EXPECT_EQ(verdict(zip_of({{"m.obj", obj}, {"/etc/evil.txt", "x"}})),
            "Model resources must use local relative filenames.");
  std::string link = zip_of({{"m.obj", obj}, {"l.txt", "/etc/passwd"}});
  patch_central_u32(link, 1, 38, 0120777u << 16);
  EXPECT_EQ(verdict(link), "Invalid or duplicate model resource filename.");
  // An entry that cannot be opened (encrypted) is refused before its name is looked at, even one
  // that would be skipped; another compression method is named as such, and only for a kept entry.
  // The central directory follows the data: its flags at 8, its method at 10.
  const auto patched = [&](const char* name, std::size_t at, const char* bytes) {
    // The last occurrence of the name is the one in the central directory, 46 bytes after the
    // start of its entry, so subtracting 46 finds that entry whatever its position. The explicit
    // length of 2 keeps the zero byte that would otherwise end the string.
    std::string zip = zip_of({{"m.obj", obj}, {name, "x"}});
    zip.replace(zip.rfind(name) - 46 + at, 2, std::string(bytes, 2));
    return zip;
  };
  // Bit 0 of the flags marks an entry as encrypted. Methods 12 and 14 are neither 0 (stored) nor 8
  // (deflated), the two that the error sentence allows.
  const struct {
    const char* name;
    std::size_t at;
    const char* bytes;
    std::string error;
  } unreadable[] = {
      {"n.txt", 8, "\x01\x00", "Unreadable model bundle entry."},
      {"__MACOSX/._n.txt", 8, "\x01\x00", "Unreadable model bundle entry."},
      {"n.txt", 10, "\x0c\x00", "Use an uncompressed or deflated model ZIP."},
      {"n.txt", 10, "\x0e\x00", "Use an uncompressed or deflated model ZIP."},
      {"__MACOSX/._n.txt", 10, "\x0c\x00", ""},
  };
  for (const auto& c : unreadable)
    EXPECT_EQ(verdict(patched(c.name, c.at, c.bytes)), c.error) << c.name << " " << c.at;
  // 1,001 files in one folder pass neither the entry count nor the retained count.
  std::map<std::string, std::string> crowd = {{"m.obj", obj}};
  // With m.obj this exceeds both 256 entries and 128 kept files; the sentence shows that the entry
  // count is checked first.
  for (int i = 0; i < 1000; ++i) crowd.emplace("f/" + std::to_string(i) + ".txt", "x");
  EXPECT_EQ(verdict(zip_of(crowd)), "Too many model bundle entries.");
}

TEST(ModelBundles, PathsAndTextureStatements) {
  // The reference starts from the folder of the file that contains it: from a/b, ".." leads to a,
  // then t/x.png is added.
  EXPECT_EQ(*resolve_bundle_path("a/b/c.obj", "../t/x.png"), "a/t/x.png");
  // Without a base file the path starts at the root. References may contain "./" and "//", which
  // are dropped here, although entry names with them are refused.
  EXPECT_EQ(*resolve_bundle_path(std::nullopt, "./a//b.txt"), "a/b.txt");
  EXPECT_EQ(resolve_bundle_path("a.obj", "../x").error(), "Model resource escapes its bundle.");
  EXPECT_EQ(resolve_bundle_path("a.obj", "x\x01").error(),
            "Model resources must use local relative filenames.");
  EXPECT_EQ(resolve_bundle_path("a.obj", "x\xC2\x85").error(),
            "Model resources must use local relative filenames.");
  // The option -bm takes one value, and the remaining words are joined with a space, so filenames
  // may contain spaces.
  EXPECT_EQ(*parse_texture_statement({"-bm", "0.5", "my", "skin.png"}), "my skin.png");
  // Everything after the last dot counts, even across a slash, and a name without a dot is
  // returned whole. Callers must not take the result as proof that there was an extension.
  EXPECT_EQ(path_extension("a.b/c"), "b/c");
  EXPECT_EQ(path_extension("abc"), "abc");
}

// The glTF names tri.bin relative to its own folder, so it is found as car/tri.bin. Its 42 bytes
// are 36 of positions and 6 of indices. The packed result must pass the GLB validator, and a
// missing buffer is reported by the name the glTF uses, not by its full path.
TEST(ModelBundles, GltfBundlesPackForTheReader) {
  const std::string gltf = triangle_json(R"({"uri":"tri.bin","byteLength":42})");
  const std::string zip = zip_of({{"car/car.gltf", gltf}, {"car/tri.bin", triangle_bin()}});
  EXPECT_EQ(verdict(zip), "");
  auto glb = reader_glb_from_bundle(zip);
  ASSERT_TRUE(glb) << glb.error();
  EXPECT_TRUE(validate_reference_glb(*glb));
  EXPECT_EQ(verdict(zip_of({{"car/car.gltf", gltf}})),
            "Missing model resource: tri.bin. Select it with the glTF or include it in the ZIP.");
  // This OBJ bundle is valid in itself, but the reader takes only what can become a GLB.
  const std::string obj = zip_of({{"m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}});
  EXPECT_EQ(reader_glb_from_bundle(obj).error(), std::string(kReaderNeedsGlb));
}

}  // namespace
}  // namespace sorvel::domain::models::testing

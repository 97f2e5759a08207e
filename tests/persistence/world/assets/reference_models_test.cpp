// Attaching a 3-D reference model to a World: the refusals in their order, the stored file, and
// the model kinds' checks.
#include "src/persistence/world/assets/reference_models.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "src/domain/models/model_checks.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/file_system.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;
using exporting::base64_decode;
using exporting::base64_encode;

const std::string kObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Puts the lowest byte first, the order GLB uses for its integers: 2 becomes the bytes 02 00 00
// 00.
std::string u32(std::uint32_t v) {
  return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff), static_cast<char>(v >> 16 & 0xff),
          static_cast<char>(v >> 24)};
}

// A GLB holding only its JSON chunk.
std::string glb(const std::string& json, std::uint32_t version = 2) {
  // Chunks must end on a multiple of four, and JSON is padded with spaces. The outer % 4 turns a
  // pad of 4 into 0: 5 bytes get 3 spaces, 8 bytes get none.
  std::string chunk = json + std::string((4 - json.size() % 4) % 4, ' ');
  // The total length counts the 12-byte file header and the 8-byte chunk header, hence 20 plus the
  // padded chunk; the chunk's own length leaves both out.
  return "glTF" + u32(version) + u32(static_cast<std::uint32_t>(20 + chunk.size())) +
         u32(static_cast<std::uint32_t>(chunk.size())) + "JSON" + chunk;
}

const std::string kWorld =
    R"({"id":"w","name":"Marches","createdAt":"2026-01-02T03:04:05Z","updatedAt":"2026-01-02T03:04:05Z","entities":[]})";

class ReferenceModelTest : public TempFolderTest {
 protected:
  // The base must run first, since root() is empty until then. The assets folder Marches/world is
  // left unmade, so each test starts without one.
  void SetUp() override {
    TempFolderTest::SetUp();
    fs::create_directories(root() / "Marches");
    write_text(world(), kWorld);
  }
  fs::path world() const { return root() / "Marches/world.json"; }
  Result<model::WorldReferenceModel> store(const std::string& name, const std::string& base64,
                                           const fs::path& file = {}) {
    // An empty file means the fixture's own World. The real decoder and model check are passed in,
    // so the messages tested come from the whole chain.
    return store_reference_model(file.empty() ? world() : file, name, base64, base64_decode,
                                 domain::models::validate_model_bytes);
  }
  // Counts a missing folder as zero, so counts can be compared before and after a refusal even
  // when nothing has been stored yet.
  std::size_t stored_files() const {
    if (!fs::exists(root() / "Marches/world")) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(root() / "Marches/world"), {}));
  }
};

TEST_F(ReferenceModelTest, StoresTheBytesUnderAFreshNameEachTime) {
  // The padding spaces go and the capitals stay in the display name, while the stored file's
  // extension is lowered to .obj.
  auto first = store("  Keep.OBJ", base64_encode(kObj));
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->name, "Keep.OBJ");
  EXPECT_EQ(first->preview, std::nullopt);
  // 6 + 36 + 4 = 46 characters, which is why the extension is looked for at 42.
  ASSERT_EQ(first->asset.size(), std::string("model-").size() + 36 + 4);
  EXPECT_EQ(first->asset.substr(0, 6), "model-");
  EXPECT_EQ(first->asset.substr(42), ".obj");
  EXPECT_EQ(read_text(root() / "Marches/world" / first->asset), kObj);
  auto second = store("Keep.obj", base64_encode(kObj));
  ASSERT_TRUE(second.ok());
  EXPECT_NE(second->asset, first->asset);
  EXPECT_EQ(stored_files(), 2u);
  EXPECT_EQ(read_text(world()), kWorld);
}

// The model is created under its own name and no other name appears beside it on the way.
TEST_F(ReferenceModelTest, TheModelIsWrittenUnderItsOwnName) {
  // The hook is a lambda without captures, so it can reach only static variables; they outlive a
  // run, hence the clear() below.
  static fs::path assets;
  static std::vector<std::string> seen;
  assets = root() / "Marches/world";
  seen.clear();
  // With an error code the iterator becomes an empty range instead of throwing when a step comes
  // before the folder exists.
  set_storage_step_hook([](const char*) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(assets, error))
      seen.push_back(entry.path().filename().string());
  });
  auto stored = store("a.obj", base64_encode(kObj));
  // Unset before the assertions, because a failed ASSERT leaves the test at once and the hook
  // would stay on for later tests.
  set_storage_step_hook(nullptr);
  ASSERT_TRUE(stored.ok()) << stored.error();
  // Without this the loop below would pass even if the hook had never seen a file.
  ASSERT_FALSE(seen.empty());
  for (const std::string& name : seen) EXPECT_EQ(name, stored->asset);
}

TEST_F(ReferenceModelTest, RefusalsWriteNothing) {
  // This one message also answers for names that are blank, hold a slash or backslash, or are too
  // long.
  const std::string size = "Choose a named model smaller than 50 MB.";
  const std::string kind = "Choose a GLB, OBJ, STL, PLY or model ZIP bundle.";
  const std::string unreadable = "The model could not be read.";
  const std::string obj = base64_encode(kObj);
  std::string name200;
  // 98 four-byte characters and 98 letters make 196 characters in 490 bytes. With ".obj" that is
  // 200 and accepted; "x.obj" makes 201 and is refused, so the limit counts characters, not bytes.
  for (int i = 0; i < 196; ++i) name200 += i % 2 ? "a" : "\xF0\x9F\x90\x89";  // U+1F409 counts once
  struct Case {
    std::string name;
    std::string base64;
    std::string error;  // empty: stored
  } cases[] = {
      {"castle/keep.glb", obj, size},
      {"castle\\keep.obj", obj, size},
      {" \t", obj, size},
      {name200 + ".obj", obj, ""},
      {name200 + "x.obj", obj, size},
      {"a.obj", obj.substr(0, obj.size() - 1) + "\n", unreadable},
      {"a.obj", base64_encode("v"), ""},  // decodes; then fails the OBJ check below
      {"a.obj", "dg", unreadable},        // no padding
      {"a.obj", "dh==", unreadable},      // non-zero trailing bits
      {"model.gltf", obj, kind},
      {"model", obj, kind},
      {"model.", obj, kind},
      {"model.obj ", obj, kind},
      {"scan.tar.zip", obj, "Invalid model ZIP bundle."},
      {"a.glb", base64_encode(glb(R"({"asset":{"version":"2.0"},"buffers":[{"uri":"mesh.bin"}]})")),
       "Export a GLB with embedded geometry."},
  };
  for (const auto& c : cases) {
    // Accepted cases leave their files behind for the later ones, so each refusal is measured
    // against the count just before it.
    const std::size_t before = stored_files();
    auto stored = store(c.name, c.base64);
    if (c.error.empty()) {
      // An empty expected error covers two outcomes: the full mesh is stored, while "v" gets past
      // the decoder and is stopped by the mesh check.
      if (c.base64 == obj) {
        EXPECT_TRUE(stored.ok()) << c.name << ": " << stored.error();
      } else {
        EXPECT_EQ(stored.error(),
                  "This mesh is incomplete or invalid. Export it again from your 3D application.");
      }
    } else {
      EXPECT_EQ(stored.ok() ? "" : stored.error(), c.error) << c.name;
      EXPECT_EQ(stored_files(), before) << c.name;
    }
  }
}

TEST_F(ReferenceModelTest, Base64LengthLimitComesBeforeDecoding) {
  // Exactly the limit passes the size check and decodes; the name's kind then decides.
  std::string text(kReferenceModelBase64Limit, 'A');
  EXPECT_EQ(store("huge.txt", text).error(), "Choose a GLB, OBJ, STL, PLY or model ZIP bundle.");
  // The extra character also breaks the base64 length, so getting the size message rather than the
  // unreadable one shows which check runs first.
  text += 'A';
  EXPECT_EQ(store("huge.txt", text).error(), "Choose a named model smaller than 50 MB.");
}

TEST_F(ReferenceModelTest, WorldAndFolderRefusals) {
  const std::string obj = base64_encode(kObj);
  EXPECT_EQ(store("a.obj", obj, root() / "Marches/none.json").error(),
            "Save this World before attaching a model.");

  // Inside a branch base the base refusal comes first, even without a World file.
  fs::create_directories(root() / "b/base/world");
  write_text(root() / "b/branch.json", "{}");
  EXPECT_EQ(store("a.obj", obj, root() / "b/base/world/world.json").error(),
            "This World is part of an immutable branch base. Open the working branch or its original World "
            "instead.");

  // Cut-off JSON. Only the start of the message is compared, since rfind at position 0 is a prefix
  // test; the rest carries the path and the parser's reason.
  write_text(world(), "{\"id\":");
  EXPECT_EQ(
      store("a.obj", obj).error().rfind("Your world file appears to be damaged and could not be read (", 0),
      0u);

  // A World written by a newer release is refused before anything is stored beside it, and the
  // file is left as it was.
  const std::string newer =
      R"({"schemaVersion":38,"id":"w","name":"Marches","createdAt":"c","updatedAt":"u","newerPart":[1]})";
  write_text(world(), newer);
  // Column 19 is the last digit of 38: the brace is column 1, the quoted key 2 to 16, the colon 17
  // and the number 18 to 19.
  EXPECT_EQ(
      store("a.obj", obj).error(),
      "Your world file appears to be damaged and could not be read (" + world().string() +
          "): JSON error: Unsupported World schema version. Open this file with a compatible newer Sorvel; "
          "the original has not been changed. at line 1 column 19");
  EXPECT_EQ(read_text(world()), newer);
  EXPECT_EQ(stored_files(), 0u);

  // A readable World is put back first, otherwise its damage would be reported instead of the
  // folder's problem.
  write_text(world(), kWorld);
  fs::create_directories(root() / "elsewhere");
  // The link can be made only because none of the refusals above created the assets folder.
  fs::create_directory_symlink(root() / "elsewhere", root() / "Marches/world");
  EXPECT_EQ(store("a.obj", obj).error(), "The World assets folder cannot be a symbolic link.");
  EXPECT_TRUE(fs::is_empty(root() / "elsewhere"));
  // An images folder that cannot be made is named in the system's words, with its number.
  fs::remove(root() / "Marches/world");
  write_text(root() / "Marches/world", "not a folder");
  EXPECT_EQ(store("a.obj", obj).error(), "Not a directory (os error 20)");
  EXPECT_EQ(read_text(root() / "Marches/world"), "not a folder");
}

}  // namespace
}  // namespace sorvel::persistence::testing

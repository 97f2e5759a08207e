// Custom fonts: asset files resolved only inside the assets folder, the embedding test, and the
// gathering order and repeats.
#include "src/domain/style/custom_fonts.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sorvel::domain {
namespace {

namespace fs = std::filesystem;

// A minimal sfnt with one OS/2 table of `length` bytes whose fsType is `fs_type`.
std::string sfnt(std::uint16_t fs_type, std::uint32_t length = 10) {
  // The explicit count of 12 keeps the zero bytes; built from the bare literal, the string would
  // end at its first byte and be empty.
  std::string b("\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
  b += "OS/2";
  b += std::string(4, '\0');
  // The header's 12 bytes and this 16-byte table record come first, so the table begins at 12 + 16
  // = 28.
  b += std::string("\x00\x00\x00\x1c", 4);  // offset 28
  // Only the low 16 bits of `length` are written, so a longer table than 65535 bytes cannot be
  // declared.
  b += std::string{'\0', '\0', static_cast<char>(length >> 8), static_cast<char>(length & 0xff)};
  // At least 10 bytes are kept so that the writes to bytes 8 and 9 stay in range. With `length` 9
  // the record declares one byte less than the data holds, which makes the declared length the
  // thing under test.
  std::string table(std::max<std::uint32_t>(length, 10), '\0');
  table[8] = static_cast<char>(fs_type >> 8);
  table[9] = static_cast<char>(fs_type & 0xff);
  return b + table;
}

// Gives each test its own folder tree on disk: font files inside the assets folder, one font
// beside the project, and links leading to both places.
class CustomFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running at the same time from
    // deleting each other's trees.
    root_ = fs::temp_directory_path() / ("sorvel-fonts-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A tree left by an interrupted run with the same id must go first, because creating a link
    // that already exists throws.
    fs::remove_all(root_);
    assets_ = root_ / "project" / "assets";
    fs::create_directories(assets_ / "fonts");
    // This font lies outside the assets folder but may be embedded, so in the gathering test only
    // the path rule can keep it out.
    write(root_ / "secret.ttf", sfnt(0));
    write(assets_ / "fonts" / "Free.OTF", sfnt(0x0008));
    write(assets_ / "Restricted.ttf", sfnt(0x0002));
    write(assets_ / "Bitmap.ttf", sfnt(0x0200));
    write(assets_ / "plain", "not a font at all");
    fs::create_symlink(root_ / "secret.ttf", assets_ / "out.ttf");
    fs::create_symlink(assets_ / "fonts" / "Free.OTF", assets_ / "in.otf");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before a
    // test reads them back.
    std::ofstream(p, std::ios::binary) << bytes;
  }

  fs::path root_;
  fs::path assets_;
};

TEST_F(CustomFonts, AssetFilesResolveOnlyInsideTheAssetsFolder) {
  auto ok = resolve_asset_file(assets_, "fonts/Free.OTF");
  ASSERT_TRUE(ok) << ok.error();
  // The result is the path with its links resolved, so the expectation is made canonical too; the
  // temporary folder may itself be reached through a link.
  EXPECT_EQ(ok.value(), fs::canonical(assets_ / "fonts" / "Free.OTF"));
  EXPECT_TRUE(resolve_asset_file(assets_, "in.otf"));  // a link that stays inside
  EXPECT_TRUE(resolve_asset_file(assets_, "fonts/./Free.OTF"));

  const std::string secret = (root_ / "secret.ttf").string();
  // A backslash and a drive prefix are refused on every platform, even where they are ordinary
  // characters in a file name. The assets folder itself, named ".", does not count as inside
  // either.
  for (const std::string& bad :
       {std::string("../secret.ttf"), std::string("fonts/../../secret.ttf"), std::string("..\\secret.ttf"),
        secret, std::string("out.ttf"), std::string("."), std::string("C:secret.ttf")}) {
    auto r = resolve_asset_file(assets_, bad);
    ASSERT_FALSE(r) << bad;
    // The message quotes the name as it was given, not the resolved path.
    EXPECT_EQ(r.error(), "The asset file \"" + bad + "\" is not inside the project's assets folder.") << bad;
  }
  EXPECT_EQ(resolve_asset_file(assets_, "").error(), "The asset file name is empty.");
  // A name that stays inside the folder but matches no file gets its own message, apart from the
  // one for escaping names.
  EXPECT_EQ(resolve_asset_file(assets_, "missing.ttf").error(),
            "The asset file \"missing.ttf\" cannot be found.");
  EXPECT_EQ(resolve_asset_file(assets_, "fonts").error(), "The asset file \"fonts\" is not a file.");
}

// Embedding is forbidden only on a readable flag that says so; data that cannot be read far enough
// counts as allowed.
TEST_F(CustomFonts, EmbeddingTest) {
  EXPECT_FALSE(font_embedding_forbidden(sfnt(0)));
  EXPECT_FALSE(font_embedding_forbidden(sfnt(0x0004)));
  EXPECT_TRUE(font_embedding_forbidden(sfnt(0x0002)));
  EXPECT_TRUE(font_embedding_forbidden(sfnt(0x0200)));
  EXPECT_FALSE(font_embedding_forbidden(sfnt(0x0002, 9)));  // too short a table to tell
  EXPECT_FALSE(font_embedding_forbidden("not a font"));
  // Thirty bytes leave two of the table, while the flags sit at 28 + 8 = 36.
  EXPECT_FALSE(font_embedding_forbidden(sfnt(0x0002).substr(0, 30)));  // cut off
  // The first face of a collection decides.
  std::string ttc("ttcf\x00\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x10", 16);
  // Table offsets count from the start of the whole data. Behind the 16-byte collection header the
  // table moves from 28 to 44, or 0x2c, and the record's offset field is at 12 + 8 = 20 within the
  // face.
  EXPECT_TRUE(font_embedding_forbidden(
      ttc + std::string(sfnt(0x0002)).replace(20, 4, std::string("\x00\x00\x00\x2c", 4))));
}

TEST_F(CustomFonts, GatheringSkipsWhatCannotOrMayNotBeEmbedded) {
  const std::vector<AssetFileRef> assets = {{"free", "fonts/Free.OTF"}, {"restricted", "Restricted.ttf"},
                                            {"bitmap", "Bitmap.ttf"},   {"escape", "../../secret.ttf"},
                                            {"link", "out.ttf"},        {"plain", "plain"}};
  const std::vector<model::CustomFont> fonts = {
      {"Serif", "free", "normal", "normal"},
      {"Serif", "free", "Bold", "normal"},  // another face by its texts, though a regular one
      {"Serif", "free", "normal", "normal"},  // a repeat of the first
      {"Serif", "free", "500", "normal"},
      {"Serif", "free", "bold", "italic"},
      {"Closed", "restricted", "bold", "normal"},
      {"Bitmap", "bitmap", "normal", "normal"},
      {"Escape", "escape", "normal", "normal"},
      {"Link", "link", "normal", "normal"},
      {"Nowhere", "no-such-asset", "normal", "normal"},
      {"Plain", "plain", "normal", "normal"},
      {"Own", "free", "normal", "normal"},
  };
  // Gathering appends to this list, and a face already in it blocks a custom font with the same
  // name, weight and style.
  std::vector<FontFace> faces = {{"Own", "normal", "normal", "ttf", "project font"}};
  const FontFileReader read = [](const fs::path& path) -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  gather_custom_fonts(fonts, assets, assets_, read, faces);
  // One project face, four of Serif and Plain: of the twelve fonts, seven are dropped without an
  // error being reported.
  ASSERT_EQ(faces.size(), 6u);
  EXPECT_EQ(faces[0].bytes, "project font");  // the project's own face wins
  const std::pair<const char*, const char*> serif[] = {{"normal", "normal"}, {"Bold", "normal"},
                                                       {"500", "normal"}, {"bold", "italic"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(faces[i + 1].name, "Serif");
    // The format comes from the file's extension in lower case, here from "Free.OTF".
    EXPECT_EQ(faces[i + 1].format, "otf");
    EXPECT_EQ(faces[i + 1].weight, serif[i].first);
    EXPECT_EQ(faces[i + 1].style, serif[i].second);
  }
  EXPECT_FALSE(faces[2].bold());  // "Bold" is not the word "bold"
  EXPECT_TRUE(faces[4].bold() && faces[4].italic());
  EXPECT_EQ(faces[5].name, "Plain");
  // A file without an extension is taken as "ttf", and its bytes pass through although they are no
  // font, so later users of a face cannot count on parsable data.
  EXPECT_EQ(faces[5].format, "ttf");
  EXPECT_EQ(faces[5].bytes, "not a font at all");
}

}  // namespace
}  // namespace sorvel::domain

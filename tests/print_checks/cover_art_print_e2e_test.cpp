// Cover artwork the wrap cannot take as it is, through `sorvel invoke` on the sample book: a
// picture that is gigabytes once decoded, checked under a memory limit, and a CMYK JPEG, which
// is converted and printed (judged by pdftoppm) rather than replaced by the placeholder.
#include <gtest/gtest.h>

#include <string>

#include "tests/projects/invoke_fixture.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/ink_jpeg.hpp"
#include "tests/support/picture_bytes.hpp"

namespace sorvel::test_support {
namespace {

namespace fs = std::filesystem;

class CoverArtPrint : public InvokeTest {
 protected:
  void SetUp() override {
    InvokeTest::SetUp();
    ASSERT_EQ(invoke("create_sample_project", "{}").status, 0);
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "home"))
      if (entry.path().extension() == ".bookproj") project_ = entry.path();
    ASSERT_FALSE(project_.empty());
    at_ = "{\"projectPath\":" + json_string(project_.string());
  }

  // The picture as the book's artwork of that metadata key ("coverImageAssetId", ...).
  void set_artwork(const std::string& key, const std::string& file, const std::string& bytes) {
    spit(project_ / "assets" / file, bytes);
    std::string book = slurp(project_ / "book.json");
    const std::string id = "art-" + file;
    const auto assets = book.rfind("\"assets\": [");
    ASSERT_NE(assets, std::string::npos);
    book.insert(assets + 11, "{\"id\":" + json_string(id) + ",\"filename\":" + json_string(file) +
                                 ",\"mimeType\":\"image/png\"},");
    const auto metadata = book.find("\"metadata\": {");
    ASSERT_NE(metadata, std::string::npos);
    book.insert(metadata + 13, json_string(key) + ":" + json_string(id) + ",");
    spit(project_ / "book.json", book);
  }

  // The findings' messages of one location.
  static std::vector<std::string> findings_at(const json::Value& report, const std::string& location) {
    std::vector<std::string> out;
    for (const auto& f : report["findings"].as_array())
      if (f["location"].is_string() && f["location"].as_string() == location)
        out.push_back(f["ruleId"].as_string() + ": " + f["message"].as_string());
    return out;
  }

  fs::path project_;
  std::string at_;
};

TEST_F(CoverArtPrint, ABackCoverOfGigabytesOfPixelsIsNamedWithoutExhaustingMemory) {
  set_artwork("backCoverImageAssetId", "bomb.png", white_png(30000, 30000));
  address_space_limit_ = 2ull << 30;
  auto preflight = invoke("preflight_cover_wrap", at_ + "}");
  ASSERT_EQ(preflight.status, 0) << preflight.err;
  const auto back = findings_at(preflight.value(), "back cover");
  ASSERT_EQ(back.size(), 1u) << preflight.out;
  EXPECT_EQ(back[0],
            "cover-panel-missing: The back cover artwork is 30000\u00d730000px, more than the cover wrap can "
            "print (at most 8192 px a side and 32 megapixels) \u2014 the wrap prints a marked placeholder "
            "there. Scale it down and set it again.");

  auto checklist = invoke("cover_wrap_checklist", at_ + "}");
  ASSERT_EQ(checklist.status, 0) << checklist.err;
  const json::Value list = checklist.value();
  EXPECT_EQ(list["art"][1]["state"].as_string(), "unprintable");
  EXPECT_EQ(list["barcode"]["state"].as_string(), "noArt");
  EXPECT_NE(checklist.out.find("30000\u00d730000px, more than"), std::string::npos);

  // What the checks say is what the wrap does.
  auto wrap =
      invoke("export_cover_wrap", at_ + ",\"outputPath\":" + json_string((root_ / "w.pdf").string()) + "}");
  ASSERT_EQ(wrap.status, 0) << wrap.err;
  EXPECT_EQ(wrap.value()["placeholders"][0].as_string(), "back cover");
}

// The front cover's placeholder is the error a missing front cover is: the wrap is not ready.
TEST_F(CoverArtPrint, AFrontCoverTooLargeToPrintStopsTheWrapBeingReady) {
  set_artwork("coverImageAssetId", "bomb.png", white_png(9000, 12000));
  auto report = invoke("preflight_cover_wrap", at_ + "}").value();
  EXPECT_FALSE(report["ok"].as_bool());
  const auto front = findings_at(report, "front cover");
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0].rfind("cover-panel-missing: The front cover artwork is 9000\u00d712000px, more than", 0),
            0u)
      << front[0];
}

TEST_F(CoverArtPrint, ACmykJpegFrontCoverPrintsInsteadOfThePlaceholder) {
  set_artwork("coverImageAssetId", "cmyk.jpg", ink_jpeg(1600, 2560, {0, 255, 255, 0}));  // red ink
  auto report = invoke("preflight_cover_wrap", at_ + "}").value();
  EXPECT_TRUE(report["ok"].as_bool());
  for (const auto& finding : findings_at(report, "front cover"))
    EXPECT_EQ(finding.find("cover-panel-missing"), std::string::npos) << finding;

  const std::string pdf = (root_ / "wrap.pdf").string();
  auto wrap = invoke("export_cover_wrap", at_ + ",\"outputPath\":" + json_string(pdf) + "}");
  ASSERT_EQ(wrap.status, 0) << wrap.err;
  const json::Value made = wrap.value();
  for (const auto& placeholder : made["placeholders"].as_array())
    EXPECT_NE(placeholder.as_string(), "front cover");
  // The middle of the front panel, 3 in in from the sheet's right edge, is the artwork's red.
  const RenderedPage page = rendered_page(pdf, 1, 20);
  ASSERT_GT(page.width, 60u);
  const unsigned char* middle = page.at(page.width - 60, page.height / 2);
  EXPECT_GT(middle[0], 200);
  EXPECT_LT(middle[1], 60);
  EXPECT_LT(middle[2], 60);
}

}  // namespace
}  // namespace sorvel::test_support

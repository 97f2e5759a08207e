// Which pictures the EPUB package keeps: any document that names "images/<file>" keeps it, however
// the reference is written.
#include "src/export/epub/packed_images.hpp"

#include <gtest/gtest.h>

namespace sorvel::exporting {
namespace {

// Sets only the id and file name; the mime type is left as the model initialises it.
model::ImageAsset picture(std::string id, std::string filename) {
  model::ImageAsset image;
  image.id = std::move(id);
  image.filename = std::move(filename);
  return image;
}

TEST(PackedImages, AnyMentionOfThePackedNameKeepsThePicture) {
  struct Case {
    const char* content;
    bool kept;
  };
  // A fragment after the name, or a mention in plain prose, still counts, while the bare file name
  // without "images/" does not.
  const Case cases[] = {
      {R"(<img src="images/harbour.png" alt=""/>)", true},
      {R"(<img src='images/harbour.png' alt=''/>)", true},
      {R"(<svg><use href="images/harbour.png#layer"/></svg>)", true},
      {R"(<p>See images/harbour.png.</p>)", true},
      {R"(<img src="images/ferry.png" alt=""/>)", false},
      {R"(<img src="harbour.png" alt=""/>)", false},
  };
  const std::vector<model::ImageAsset> candidates = {picture("a", "harbour.png")};
  for (const Case& c : cases) {
    ChapterDocument document;
    document.file_name = "chapter_0.xhtml";
    document.content = c.content;
    EXPECT_EQ(epub_asset_referenced({document}, "harbour.png"), c.kept) << c.content;
    const auto kept = keep_referenced_images(candidates, nullptr, {document}, "");
    // With a single candidate the result holds one picture or none, matching the direct check
    // above.
    EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.content;
    if (!kept.empty()) {
      // The test supplied no mime type, so this checks a value it did not set itself. The guard
      // matters because front() on an empty vector is undefined.
      EXPECT_EQ(kept.front().mime_type, "image/png");
    }
  }
}

}  // namespace
}  // namespace sorvel::exporting

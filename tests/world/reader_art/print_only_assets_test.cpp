// The pictures an ebook leaves out because only print uses them.
#include "src/export/epub/print_only_assets.hpp"

#include <gtest/gtest.h>

namespace sorvel::exporting {
namespace {

model::Book book_with_print_pictures() {
  model::Book book;
  auto& layers = book.export_settings.print.artwork_layers.emplace();
  for (const char* id : {"wave", " wave", "   "}) {
    model::PrintArtworkLayer layer;
    layer.image_asset_id = id;
    layers.push_back(layer);
  }
  book.metadata.back_cover_image_asset_id = " back ";
  book.metadata.spine_image_asset_id = "spine";
  book.metadata.sprayed_edges.emplace().asset_id = "edges";
  return book;
}

TEST(PrintOnlyAssets, CandidatesNamedNowhereElse) {
  EXPECT_TRUE(print_only_asset_ids(model::Book{}).empty());
  model::Book book = book_with_print_pictures();
  // Artwork ids as written, the metadata's trimmed.
  EXPECT_EQ(print_only_asset_ids(book), (std::set<std::string>{" wave", "back", "edges", "spine", "wave"}));

  // Named by the cover or by a chapter too, trimmed, a picture is not print-only; the print
  // fields naming each other do not count.
  book.metadata.cover_image_asset_id = "  spine";
  book.metadata.spine_image_asset_id = "back";
  model::Chapter chapter;
  chapter.header_image_asset_id = "wave ";
  book.sections.push_back(model::Section{chapter});
  EXPECT_EQ(print_only_asset_ids(book), (std::set<std::string>{" wave", "back", "edges"}));
}

}  // namespace
}  // namespace sorvel::exporting

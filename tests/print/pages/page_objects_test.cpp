// The author's print page objects gathered by page, and the marked-content layers that move,
// scale, tag or send behind a named item.
#include "src/export/print/furniture/page_objects.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {
namespace {

model::PrintPageObject::Source source(std::string id, std::uint32_t page, float scale_y = 1) {
  model::PrintPageObject::Source s;
  s.id = std::move(id);
  s.page = page;
  s.scale_y = scale_y;
  return s;
}

model::PrintPageObject::Text frame(std::uint32_t page) {
  model::PrintPageObject::Text t;
  t.id = "note";
  t.page = page;
  t.wrap = "front";
  t.width = 0.5f;
  t.height = 0.2f;
  t.size_pt = 10;
  return t;
}

Result<PrintPageObjects> collected(std::vector<model::PrintPageObject> objects,
                                   const PageFacts* facts = nullptr, const AnchorPageMap& passages = {}) {
  model::Book book;
  book.export_settings.print.page_objects = std::move(objects);
  // An asset whose file name leads out of the assets folder: the picture source refuses it.
  model::ImageAsset outside;
  outside.id = "outside";
  outside.filename = "../cover.png";
  PictureSource pictures(std::filesystem::temp_directory_path(), {outside});
  return collect_print_page_objects(book, pictures, facts, facts ? &passages : nullptr);
}

TEST(PageObjects, AnchoredObjectsFollowTheirChapterWithinItsPages) {
  PageFacts facts;
  facts.chapter_ranges["chapter/c1"] = {10, 11};
  auto anchored = [](std::uint32_t offset) {
    auto s = source("@folio", 1);
    s.anchor = model::PlacementAnchor{"chapter/c1", offset};
    return s;
  };
  auto objects = collected({anchored(2), anchored(0)}, &facts);
  ASSERT_TRUE(objects) << objects.error();
  EXPECT_TRUE(objects->page_object_transforms.count(11));  // capped at the chapter's last page
  EXPECT_TRUE(objects->page_object_transforms.count(10));
  // Without the facts of an earlier pass the object keeps its own page.
  auto first_pass = collected({anchored(2)});
  ASSERT_TRUE(first_pass);
  EXPECT_EQ(first_pass->page_object_transforms.begin()->first, 1u);
}

TEST(PageObjects, InvalidObjectsAreRefusedNamingTheirPage) {
  PageFacts facts;
  facts.chapter_ranges["chapter/c1"] = {7, 9};
  auto flat = source("@header", 2, 0);
  flat.anchor = model::PlacementAnchor{"chapter/c1", 0};
  auto padded = frame(3);
  padded.padding_pt = -1;
  padded.anchor = model::PlacementAnchor{"chapter/c1", 2};
  model::PrintPageObject::Image lost;
  lost.page = 4;
  lost.asset_id = "gone";
  lost.width = lost.height = 0.2f;
  model::PrintPageObject::Image empty = lost;
  empty.height = 0;
  model::PrintPageObject::Image refused = lost;
  refused.page = 6;
  refused.asset_id = "outside";
  const std::vector<std::pair<model::PrintPageObject, std::string>> cases{
      {flat, "Check the size and position of the item on page 7."},
      {padded, "Check the text frame on page 3."},  // a frame names its own page
      {empty, "Check the image size on page 4."},
      {lost, "The placed image on page 4 could not be read. Restore or replace its project image."},
      {refused, "The placed image on page 6 could not be read. Restore or replace its project image."},
  };
  for (const auto& [object, message] : cases) {
    auto objects = collected({object}, &facts);
    ASSERT_FALSE(objects) << message;
    EXPECT_EQ(objects.error(), message);
  }
  // Inline frames are kept by id for the reading flow; others by page.
  auto inline_frame = frame(5);
  inline_frame.wrap = "inline";
  auto objects = collected({frame(5), inline_frame});
  ASSERT_TRUE(objects);
  EXPECT_EQ(objects->page_text_frames[5].size(), 1u);
  EXPECT_EQ(objects->inline_text_frames.count("note"), 1u);
}

std::vector<std::string> operators(const pdfwriter::PdfLayer& layer, std::size_t from = 0) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < layer.operations.size(); ++i) out.push_back(layer.operations[i].op);
  return out;
}

TEST(PageObjects, MarkedContentPlacesTagsAndSendsBackItsLayer) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto context = make_writer_context("t", {150, 230, 20, 20, 20, 15, 0}, style, fonts);
  auto& layer = context->current_layer();

  // No entries and no tagging: nothing is written.
  context->page_objects = std::make_shared<PrintPageObjects>();
  std::size_t before = layer.operation_count();
  begin_marked_content(*context, "@header");
  end_marked_content(*context, "@header");
  EXPECT_EQ(layer.operation_count(), before);

  // Moved and halved: the layer drawn for the whole page is placed at (0.1, 0.2) from the top
  // left; tagged for the preview; and sent behind what the page already holds.
  auto& objects = *context->page_objects;
  objects.page_object_transforms[1]["@folio"] = {0.1f, 0.2f, 0.5f, 0.5f};
  objects.page_object_layers[1]["@folio"] = true;
  context->editable_regions.emplace();  // the composition tags editable regions
  draw_filled_rect(*context, 0, 0, 10, 10);  // the page's text, as far as this test goes
  before = layer.operation_count();
  begin_marked_content(*context, "@folio");
  draw_filled_rect(*context, 0, 0, 5, 5);
  end_marked_content(*context, "@folio");
  // The filled rectangle sets its colour, its closed path and the ink after it.
  const std::vector<std::string> folio{"BMC", "q", "cm", "rg", "m", "l", "l", "l", "h", "f", "rg", "Q", "EMC"};
  EXPECT_EQ(operators(layer, before), folio);
  const auto& cm = layer.operations[before + 2].operands;
  EXPECT_DOUBLE_EQ(std::get<double>(cm[0].value), 0.5);
  // Millimetres go out at 2.8346457 points each.
  EXPECT_DOUBLE_EQ(std::get<double>(cm[4].value), double(0.1f * 150.0f) * 2.8346457);
  EXPECT_DOUBLE_EQ(std::get<double>(cm[5].value), (1.0 - double(0.2f) - 0.5) * 230 * 2.8346457);
  EXPECT_EQ(std::get<pdfwriter::PdfName>(layer.operations[before].operands[0].value).name,
            "SorvelEdit-@folio");
  ASSERT_EQ(objects.layer_ranges.size(), 1u);

  restack_layers(*context);
  const auto all = operators(layer);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + folio.size()), folio);
}

// A layer other than "back" lifts its item over everything drawn on the page after it; a page
// with a back layer and a front one keeps the rest between them in its order.
TEST(PageObjects, AnyOtherLayerLiftsItsItemAboveThePage) {
  model::StyleProfile style;
  fonts::FontTable fonts;
  auto context = make_writer_context("t", {150, 230, 20, 20, 20, 15, 0}, style, fonts);
  auto& layer = context->current_layer();
  context->page_objects = std::make_shared<PrintPageObjects>();
  auto& objects = *context->page_objects;
  objects.page_object_layers[1]["lifted"] = false;  // "layer": "front"
  objects.page_object_layers[1]["sunk"] = true;     // "layer": "back"
  context->editable_regions.emplace();  // the composition tags editable regions
  begin_marked_content(*context, "lifted");
  draw_filled_rect(*context, 0, 0, 5, 5);
  end_marked_content(*context, "lifted");
  draw_filled_rect(*context, 0, 0, 10, 10);  // the rest of the page, drawn over the lifted item
  begin_marked_content(*context, "sunk");
  draw_filled_rect(*context, 0, 0, 7, 7);
  end_marked_content(*context, "sunk");
  ASSERT_EQ(objects.layer_ranges.size(), 2u);

  const std::size_t lifted_length = objects.layer_ranges[0].end - objects.layer_ranges[0].start;
  restack_layers(*context);
  std::vector<std::pair<std::size_t, std::string>> marks;
  for (std::size_t i = 0; i < layer.operations.size(); ++i)
    if (layer.operations[i].op == "BMC")
      marks.emplace_back(i, std::get<pdfwriter::PdfName>(layer.operations[i].operands[0].value).name);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], std::make_pair(std::size_t{0}, std::string("SorvelEdit-sunk")));
  EXPECT_EQ(marks[1],
            std::make_pair(layer.operations.size() - lifted_length, std::string("SorvelEdit-lifted")));
  EXPECT_EQ(layer.operations.back().op, "EMC");
}

}  // namespace
}  // namespace sorvel::print

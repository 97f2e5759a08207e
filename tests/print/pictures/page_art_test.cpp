// What a page is drawn over: the art (the one-page pair before the section's, the image of the
// page's parity, nothing for an image without a size), the section page designs by role, and
// the page's flat colour with the ink set after it.
#include <gtest/gtest.h>

#include <variant>

#include "model/book/book.hpp"
#include "pdfwriter/document_state.hpp"
#include "src/export/print/artwork/page_art.hpp"
#include "src/export/print/artwork/section_page_designs.hpp"
#include "src/export/print/furniture/page_colour.hpp"

namespace sorvel::print {
namespace {

// A picture told apart from the others by where it is placed, `x` millimetres from the left.
std::optional<PreparedArtwork> picture(double x, std::uint32_t width = 8, std::uint32_t height = 6, double dpi = 96,
                                       double placed_width = 50) {
  auto raster = std::make_shared<ArtworkRaster>();
  raster->pixels = {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3, 200)};
  raster->dpi = dpi;
  raster->place = {x, 10, placed_width, 80};
  return prepare_artwork(std::move(raster));
}

std::shared_ptr<const PageArtPair> pair(std::optional<PreparedArtwork> odd, std::optional<PreparedArtwork> even) {
  return std::make_shared<const PageArtPair>(PageArtPair{std::move(odd), std::move(even)});
}

class PageArt : public ::testing::Test {
 protected:
  // Draws page `number`'s art; the left edge of the picture drawn in millimetres, or none.
  std::optional<double> draw(std::uint32_t number) {
    context_->page_count = number;
    context_->page_has_art = false;
    auto& operations = context_->current_layer().operations;
    const std::size_t before = operations.size();
    draw_page_artwork(*context_);
    if (operations.size() == before) {
      EXPECT_FALSE(context_->page_has_art) << "page " << number << " is marked without art";
      return std::nullopt;
    }
    EXPECT_TRUE(context_->page_has_art) << "page " << number << " carries art";
    // The picture goes under everything else: its placement is the page's second operation.
    EXPECT_EQ(operations[1].op, "cm");
    return std::get<double>(operations[1].operands[4].value) / pt_per_mm;
  }

  model::StyleProfile style_;
  fonts::FontTable fonts_;
  std::unique_ptr<PdfWriterContext> context_ = make_writer_context("t", {100, 150, 10, 10, 10, 10, 0}, style_, fonts_);
};

TEST_F(PageArt, AnOverrideIsUsedForExactlyOnePage) {
  context_->page_art = pair(picture(1), picture(2));
  context_->next_page_art = pair(picture(3), std::nullopt);
  EXPECT_NEAR(draw(5).value_or(-1), 3, 1e-6) << "the one-page art first";
  EXPECT_EQ(context_->next_page_art, nullptr) << "and used up";
  EXPECT_NEAR(draw(6).value_or(-1), 2, 1e-6) << "then the section's, on the left-hand page";
  EXPECT_NEAR(draw(7).value_or(-1), 1, 1e-6) << "and on the right-hand page";
  // A one-page pair without an image for the page's side leaves that page bare, and the page
  // after takes the section's pair again.
  context_->next_page_art = pair(picture(3), std::nullopt);
  EXPECT_EQ(draw(8), std::nullopt);
  EXPECT_NEAR(draw(8).value_or(-1), 2, 1e-6);
}

TEST_F(PageArt, AMapPlatesPageTakesNoArtButUsesUpTheOverride) {
  context_->page_art = pair(picture(1), picture(2));
  context_->next_page_art = pair(picture(3), picture(3));
  context_->plate_page = true;
  EXPECT_EQ(draw(5), std::nullopt);
  EXPECT_EQ(context_->next_page_art, nullptr);
  EXPECT_EQ(draw(6), std::nullopt) << "the plate's back";
  context_->plate_page = false;
  EXPECT_NEAR(draw(7).value_or(-1), 1, 1e-6) << "the section's art again after the plate";
}

// A prepared picture is one image object, placed on every page that draws it.
TEST_F(PageArt, EveryPageDrawsThePreparedPicturesOneImageObject) {
  const auto odd = picture(1), even = picture(2, 6, 8);
  context_->page_art = pair(odd, even);
  for (std::uint32_t page = 1; page <= 4; ++page) ASSERT_TRUE(draw(page)) << "page " << page;
  const auto& images = context_->document->images;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].image.data, odd->image.data);
  EXPECT_EQ(images[1].image.data, even->image.data);
}

TEST_F(PageArt, ThePageParityChoosesTheImageAndAMissingOneDrawsNothing) {
  EXPECT_EQ(draw(1), std::nullopt) << "no art at all";
  context_->page_art = pair(picture(4), std::nullopt);
  EXPECT_EQ(draw(2), std::nullopt) << "no image for left-hand pages";
  EXPECT_NEAR(draw(3).value_or(-1), 4, 1e-6);
  context_->page_art = pair(std::nullopt, picture(5));
  EXPECT_EQ(draw(3), std::nullopt) << "no image for right-hand pages";
  EXPECT_NEAR(draw(4).value_or(-1), 5, 1e-6);
}

TEST_F(PageArt, AnImageWithoutASizeDrawsNothingAndLeavesThePageUnmarked) {
  struct Case {
    const char* what;
    std::optional<PreparedArtwork> image;
  };
  const Case cases[] = {
      {"no pixel columns", picture(1, 0, 6)},
      {"no pixel rows", picture(1, 8, 0)},
      {"no resolution", picture(1, 8, 6, 0)},
      {"placed at no width", picture(1, 8, 6, 96, 0)},
      {"placed at a negative width", picture(1, 8, 6, 96, -5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    context_->page_art = pair(c.image, c.image);
    EXPECT_EQ(draw(1), std::nullopt);
  }
  context_->page_art = pair(picture(6), std::nullopt);
  EXPECT_NEAR(draw(1).value_or(-1), 6, 1e-6) << "a picture with a size is drawn";
}

// The page's colour is painted under what is on the page, then the ink is set; without a colour
// only an ink that is not black is set.
TEST_F(PageArt, ThePageBackgroundIsFilledUnderThePageThenTheInkIsSet) {
  struct Case {
    const char* what;
    std::optional<pdfwriter::RgbColor> page;
    pdfwriter::RgbColor ink;
    std::vector<std::string> ops;
  };
  const Case cases[] = {
      {"a white page, black ink", pdfwriter::RgbColor{1, 1, 1}, {0, 0, 0}, {"rg", "re", "f", "rg"}},
      {"a dark page, light ink", pdfwriter::RgbColor{0.1f, 0.1f, 0.2f}, {0.9f, 0.9f, 0.8f}, {"rg", "re", "f", "rg"}},
      {"no colour, black ink", std::nullopt, {0, 0, 0}, {}},
      {"no colour, red ink", std::nullopt, {1, 0, 0}, {"rg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& operations = context_->current_layer().operations;
    operations.clear();
    pdfwriter::layer_add_operation(context_->current_layer(), "BT", {});
    context_->page_color = c.page;
    context_->page_ink = c.ink;
    context_->default_color = {0, 0.5f, 0};  // a block's own colour, in force as the page ends
    paint_page_background(*context_);
    ASSERT_EQ(operations.size(), c.ops.size() + 1);
    for (std::size_t i = 0; i < c.ops.size(); ++i) EXPECT_EQ(operations[i].op, c.ops[i]);
    EXPECT_EQ(operations.back().op, "BT") << "the page's content stays on top";
    if (c.page) {
      EXPECT_NEAR(std::get<double>(operations[0].operands[0].value), c.page->red, 1e-3);
      EXPECT_NEAR(std::get<double>(operations[1].operands[2].value), 100 * pt_per_mm, 1e-3) << "page wide";
    }
    if (!c.ops.empty()) {
      EXPECT_NEAR(std::get<double>(operations[c.ops.size() - 1].operands[0].value), c.ink.red, 1e-3) << "the page's ink";
    }
  }
}

model::Book designs_book() {
  model::Book book;
  model::FrontMatterBlock dedication;
  dedication.id = "dedication";
  dedication.role = "dedication";
  model::FrontMatterBlock rest;
  rest.id = "rest";
  rest.role = "epigraph";
  rest.layout = "blank";
  model::Chapter chapter;
  chapter.id = "chapter";
  model::Chapter interlude;
  interlude.id = "interlude";
  interlude.layout = "blank";
  model::Part part;
  part.id = "part";
  model::BackMatterBlock afterword;
  afterword.id = "afterword";
  afterword.role = "afterword";
  model::Volume volume;
  volume.id = "volume";
  volume.sections = {model::Section{chapter}, model::Section{interlude}};
  book.sections = {model::Section{dedication}, model::Section{rest}, model::Section{part}, model::Section{volume},
                   model::Section{afterword}};
  return book;
}

TEST(SectionPageDesigns, TheRoleIsTheSectionsKindOrMatterRoleAndBlankForBlankPages) {
  model::PrintArtworkLayer everywhere;
  everywhere.id = "all";
  everywhere.scope.mode = "entire-print-edition";
  everywhere.apply_to_blank_pages = true;
  const PageDesignStore store(designs_book(), {everywhere});
  struct Row {
    const char* section;
    bool blank_design;
    std::optional<std::string> blank_role, other_role;
    bool front, body, back;
  };
  const Row rows[] = {
      {"dedication", false, std::nullopt, "dedication", true, false, false},
      {"dedication", true, "blank", "dedication", true, false, false},
      {"rest", false, std::nullopt, "blank", true, false, false},  // laid out blank
      {"chapter", true, "blank", "chapter", false, true, false},
      {"interlude", false, std::nullopt, "blank", false, true, false},
      {"part", false, std::nullopt, "part", false, true, false},
      {"volume", true, "blank", "volume", false, true, false},
      {"afterword", false, std::nullopt, "afterword", false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.section) + (row.blank_design ? " with blank pages" : ""));
    const auto designs = section_page_designs(store, row.section, {row.blank_design, false, PageRole::body});
    ASSERT_NE(designs, nullptr);
    ASSERT_EQ(designs->blank.has_value(), row.blank_role.has_value());
    if (designs->blank) {
      EXPECT_EQ(designs->blank->role, row.blank_role);
      EXPECT_TRUE(designs->blank->blank_page);
    }
    ASSERT_TRUE(designs->other);
    EXPECT_EQ(designs->other->role, row.other_role);
    EXPECT_EQ(designs->other->blank_page, row.other_role == "blank");
    EXPECT_EQ(designs->other->in_front_matter, row.front);
    EXPECT_EQ(designs->other->in_body, row.body);
    EXPECT_EQ(designs->other->in_back_matter, row.back);
    EXPECT_EQ(designs->other->chapter_id.has_value(), std::string(row.section) == "chapter" ||
                                                          std::string(row.section) == "interlude");
  }
}

TEST(SectionPageDesigns, NothingWhenNoLayerTakesEitherKindOfPage) {
  model::PrintArtworkLayer back_only;
  back_only.id = "back";
  back_only.scope.mode = "back-matter";
  model::PrintArtworkLayer right_openings;
  right_openings.id = "right";
  right_openings.scope.mode = "right-pages";
  right_openings.scope.excluded_page_roles = std::vector<std::string>{"chapter", "part", "volume", "afterword"};
  const PageDesignStore store(designs_book(), {back_only, right_openings});
  // The chapter's pages are neither back matter nor a role the right-hand layer takes; its
  // blank pages are left alone by both layers.
  EXPECT_EQ(section_page_designs(store, "chapter", {true, false, PageRole::body}), nullptr);
  const auto empty = page_designs_or_empty(section_page_designs(store, "chapter", {true, false, PageRole::body}));
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->blank);
  EXPECT_FALSE(empty->other);
  // A layer that takes only one side of a section's pages still gives it a design.
  const auto dedication = section_page_designs(store, "dedication", {true, false, PageRole::body});
  ASSERT_NE(dedication, nullptr);
  EXPECT_FALSE(dedication->blank);
  ASSERT_TRUE(dedication->other);
  EXPECT_EQ(dedication->other->role, "dedication");
  const auto afterword = section_page_designs(store, "afterword", {false, false, PageRole::body});
  ASSERT_NE(afterword, nullptr);
  EXPECT_TRUE(afterword->other);
}

}  // namespace
}  // namespace sorvel::print

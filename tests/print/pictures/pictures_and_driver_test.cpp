// The pictures a composition reads (guarded names, the pixel limit, the bounded cache) and the
// driver around the composition (two passes, supersession, the storage lock, hostile books).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pdfwriter/document_state.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/certificate/provenance_certificate.hpp"
#include "src/export/print/blocks/figures.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "src/export/print/pictures/picture_decoding.hpp"
#include "src/export/print/pictures/picture_source.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"
#include "tests/support/picture_bytes.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

class PrintFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-print-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path project() const { return root_ / "book"; }
  void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static model::ImageAsset asset(std::string id, std::string file) {
    model::ImageAsset a;
    a.id = std::move(id);
    a.filename = std::move(file);
    return a;
  }
  fs::path root_;
};

TEST(PictureDecoding, ASixteenBitPictureKeepsItsGreys) {
  auto picture = decode_picture(test_support::sixteen_bit_grey_png(32768));
  ASSERT_TRUE(picture) << picture.error();
  ASSERT_EQ(picture->rgba.size(), 4u);
  EXPECT_NEAR(picture->rgba[0], 128, 1);
  EXPECT_EQ(picture->rgba[3], 255);
}

TEST_F(PrintFolder, ANameThatClimbsOutOfTheAssetsIsRefusedWithItsName) {
  write(root_ / "secret.png", test_support::banded_png(4, 4));
  for (std::string name : {"../../secret.png", "../secret.png", "sub/x.png"}) {
    PictureSource pictures(project(), {asset("a", name)});
    auto checked = pictures.check({"a"});
    ASSERT_FALSE(checked) << name;
    EXPECT_NE(checked.error().find("\u201c" + name + "\u201d"), std::string::npos) << checked.error();
    EXPECT_FALSE(pictures.picture("a"));
  }
}

// A picture of the book's assets folder read by its file name: decoded when it can be, nothing for
// a missing, damaged or empty file, and nothing either for a name that leaves the folder (not read)
// or a picture past the pixel limit (not decoded); by asset id the first asset of the id is taken.
TEST_F(PrintFolder, AnAssetPictureIsLoadedByItsFileName) {
  write(project() / "assets" / "band.png", test_support::banded_png(6, 4));
  write(project() / "assets" / "damaged.png", "\x89PNG not a picture");
  write(project() / "assets" / "empty.png", "");
  write(project() / "assets" / "huge.png", test_support::plain_png_streamed(20000, 20000));
  write(root_ / "secret.png", test_support::banded_png(4, 4));
  const struct {
    const char* file;
    int width;  // 0: nothing
  } cases[] = {{"band.png", 6},    {"missing.png", 0},   {"damaged.png", 0},
               {"empty.png", 0},   {"../secret.png", 0}, {"huge.png", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto loaded = load_project_asset_picture(project(), c.file);
    ASSERT_EQ(loaded.has_value(), c.width > 0);
    if (c.width) {
      EXPECT_EQ(loaded->width, static_cast<std::uint32_t>(c.width));
      EXPECT_EQ(loaded->height, 4u);
    }
  }
  model::Book book;
  book.assets = {asset("a", "band.png"), asset("a", "missing.png"), asset("out", "../secret.png")};
  auto first = load_cover_asset(book, project(), "a");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 6u);
  EXPECT_FALSE(load_cover_asset(book, project(), "out"));
  EXPECT_FALSE(load_cover_asset(book, project(), "A"));
}

TEST_F(PrintFolder, ALinkOutOfTheAssetsIsRefused) {
  write(root_ / "secret.png", test_support::banded_png(4, 4));
  fs::create_symlink(root_ / "secret.png", project() / "assets" / "link.png");
  PictureSource pictures(project(), {asset("a", "link.png")});
  EXPECT_FALSE(pictures.check({"a"}));
}

TEST_F(PrintFolder, APictureOverThePixelLimitIsRefusedBeforeDecoding) {
  // 20,000 × 20,000 of one colour compresses to a small file; only its header is read.
  write(project() / "assets" / "huge.png", test_support::plain_png_streamed(20000, 20000));
  PictureSource pictures(project(), {asset("h", "huge.png")});
  auto checked = pictures.check({"h"});
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.error().find("20000 \u00d7 20000"), std::string::npos) << checked.error();
}

TEST_F(PrintFolder, TheCacheStaysWithinItsBudget) {
  std::vector<model::ImageAsset> assets;
  for (int i = 0; i < 12; ++i) {
    std::string name = "p" + std::to_string(i) + ".png";
    write(project() / "assets" / name, test_support::banded_png(300, 300));
    assets.push_back(asset(name, name));
  }
  const std::size_t budget = 3 * 300 * 300 * 4;  // three pictures
  PictureSource pictures(project(), assets, budget);
  for (int round = 0; round < 2; ++round) {
    for (const auto& a : assets) {
      auto got = pictures.picture(a.id);
      ASSERT_TRUE(got && *got) << a.id;
      EXPECT_EQ((*got)->width, 300u);
      EXPECT_LE(pictures.cached_bytes(), budget);
      EXPECT_LE(pictures.cached_count(), 3u);
    }
  }
  // A missing file or an unknown id leaves its place empty without an error.
  PictureSource missing(project(), {asset("m", "missing.png")});
  auto none = missing.picture("m");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// Pictures decoded ahead answer as decoding them when asked does: the same pixels, the second
// asking decodes afresh, and a refused, damaged or missing picture answers as before; a budget
// too small for a picture decodes none ahead and changes nothing.
TEST_F(PrintFolder, PicturesDecodedAheadAnswerAsWhenDecodedOnAsking) {
  write(project() / "assets" / "a.png", test_support::banded_png(40, 30));
  write(project() / "assets" / "b.png", test_support::banded_png(7, 9));
  write(project() / "assets" / "bad.png", "\x89PNG\r\n\x1a\n not really");
  write(project() / "assets" / "huge.png", test_support::plain_png_streamed(20000, 20000));
  const std::vector<model::ImageAsset> assets{asset("a", "a.png"),       asset("b", "b.png"),
                                              asset("bad", "bad.png"),   asset("huge", "huge.png"),
                                              asset("gone", "gone.png"), asset("out", "../a.png")};
  const std::vector<std::string> ids{"a", "b", "bad", "huge", "gone", "out", "unknown"};
  PictureSource plain(project(), assets);
  for (std::size_t budget : {std::size_t{1} << 20, std::size_t{16}}) {
    PictureSource ahead(project(), assets);
    ahead.decode_ahead(ids, budget);
    for (int asking = 0; asking < 2; ++asking) {
      for (const std::string& id : ids) {
        auto want = plain.pixels(id);
        auto got = ahead.pixels(id);
        ASSERT_EQ(static_cast<bool>(want), static_cast<bool>(got)) << id;
        if (!want) {
          EXPECT_EQ(want.error(), got.error()) << id;
          continue;
        }
        ASSERT_EQ(want->has_value(), got->has_value()) << id;
        if (!want->has_value()) continue;
        EXPECT_EQ((*want)->width, (*got)->width) << id;
        EXPECT_EQ((*want)->height, (*got)->height) << id;
        EXPECT_EQ((*want)->rgba, (*got)->rgba) << id;
      }
    }
  }
}

// A figure laid on white paper while its picture is decoded is the one laid when asked: taken
// once, with its pixels (which are then decoded again); none for a picture not asked for, one
// past the budget, or one whose making failed (its pixels still answer).
TEST_F(PrintFolder, FiguresLaidOnWhiteAheadAreTheOnesLaidWhenAsked) {
  write(project() / "assets" / "a.png", test_support::banded_png(40, 30));
  write(project() / "assets" / "b.png", test_support::banded_png(7, 9));
  const std::vector<model::ImageAsset> assets{asset("a", "a.png"), asset("b", "b.png")};
  PictureSource plain(project(), assets);
  auto a_pixels = plain.pixels("a");
  ASSERT_TRUE(a_pixels && *a_pixels);
  const auto want = figure_on_white_paper(**a_pixels);
  ASSERT_TRUE(want);

  PictureSource ahead(project(), assets);
  ahead.decode_ahead({"a", "b"}, std::size_t{1} << 20, {"a"}, figure_on_white_paper);
  EXPECT_FALSE(ahead.take_made_ahead("b"));
  auto made = ahead.take_made_ahead("a");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->width, want->width);
  EXPECT_EQ(made->height, want->height);
  EXPECT_EQ(made->image.data->rgb, want->image.data->rgb);
  EXPECT_EQ(made->image.data->digest, want->image.data->digest);
  EXPECT_FALSE(ahead.take_made_ahead("a"));
  for (const char* id : {"a", "b"}) {
    auto again = ahead.pixels(id);
    auto fresh = plain.pixels(id);
    ASSERT_TRUE(again && *again && fresh && *fresh) << id;
    EXPECT_EQ((*again)->rgba, (*fresh)->rgba) << id;
  }

  // A picture with see-through pixels is laid on white: clear is the paper, the others between
  // (each channel rounded: 227.39, 147.58, 147.08; at three quarters 213.59, 93.87, 93.12).
  domain::RgbaPicture clear_and_half{3, 1, {200, 40, 40, 0, 200, 41, 40, 128, 200, 41, 40, 192}};
  write(project() / "assets" / "c.png", *domain::encode_png(clear_and_half));
  PictureSource see_through(project(), {asset("c", "c.png")});
  see_through.decode_ahead({"c"}, std::size_t{1} << 20, {"c"}, figure_on_white_paper);
  auto laid = see_through.take_made_ahead("c");
  ASSERT_TRUE(laid);
  EXPECT_EQ(laid->image.data->rgb, (std::vector<std::uint8_t>{255, 255, 255, 227, 148, 147, 214, 94, 93}));
  EXPECT_TRUE(laid->image.data->alpha.empty());

  PictureSource past_budget(project(), assets);
  past_budget.decode_ahead({"a"}, 16, {"a"}, figure_on_white_paper);
  EXPECT_FALSE(past_budget.take_made_ahead("a"));

  PictureSource failing(project(), assets);
  const auto out_of_memory = [](const pdfwriter::RgbaImage&) -> std::optional<PlacedPicture> {
    throw std::bad_alloc();
  };
  failing.decode_ahead({"a"}, std::size_t{1} << 20, {"a"}, out_of_memory);
  EXPECT_FALSE(failing.take_made_ahead("a"));
  auto still = failing.pixels("a");
  ASSERT_TRUE(still && *still);
  EXPECT_EQ((*still)->rgba, (**a_pixels).rgba);
}

model::Book small_book() {
  test_support::NovelShape shape;
  shape.chapters = 3;
  shape.words = 1500;
  shape.pictures = false;
  return test_support::generated_novel(shape);
}

TEST_F(PrintFolder, AnExportComposesTwiceAndAPreviewWithEqualFactsOnce) {
  auto book = small_book();
  auto exported = run_pdf_export({book, project()});
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_EQ(exported->passes, 2u);
  EXPECT_EQ(exported->bytes.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(exported->facts.chapter_ranges.size(), 3u);
  EXPECT_EQ(exported->facts.page_labels.size(), exported->pages.size());

  PdfExportRequest preview{book, project()};
  preview.preview = true;
  preview.known_facts = exported->facts;
  preview.superseded = std::make_shared<std::atomic<bool>>(false);
  auto again = run_pdf_export(preview);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->passes, 1u);
  // A passage the preview knew on other pages than the book now gives it: the objects anchored
  // to it were placed there, so the preview composes once more.
  PdfExportRequest moved = preview;
  moved.known_passages = exported->places.passage_ranges;
  moved.known_passages["passage/gone"] = {1, 1};
  auto twice = run_pdf_export(moved);
  ASSERT_TRUE(twice) << twice.error();
  EXPECT_EQ(twice->passes, 2u);
  // Only an export, which is kept, is saved with a cross-reference stream; a preview, drawn and
  // dropped, with a plain table.
  EXPECT_NE(exported->bytes.find("/Type/XRef"), std::string::npos);
  EXPECT_EQ(again->bytes.find("/XRef"), std::string::npos);
  EXPECT_NE(again->bytes.find("\ntrailer\n"), std::string::npos);
}

// A chapter set alone stands only when it keeps every page fact. When it grows by pages, the
// preview is composed as any preview is: the whole book with the facts it knew, then once more
// with the facts that pass learnt, so that it prints the pages the book now has (its contents
// page reads as an export's does).
TEST_F(PrintFolder, APreviewWhoseChapterSetAloneMovesThePagesPrintsThePagesItNowHas) {
  test_support::NovelShape shape;
  shape.chapters = 4;  // the contents are printed from four chapters
  shape.words = 1500;
  shape.pictures = false;
  auto book = test_support::generated_novel(shape);
  book.export_settings.print.include_table_of_contents = true;
  PdfExportRequest first{book, project()};
  first.preview = true;
  auto learnt = run_pdf_export(first);
  ASSERT_TRUE(learnt) << learnt.error();
  ASSERT_TRUE(learnt->base) << "a settled preview keeps its base";

  const auto at = std::find_if(book.sections.begin(), book.sections.end(), [](const model::Section& section) {
    const auto* chapter = std::get_if<model::Chapter>(&section);
    return chapter && chapter->id == "chapter-2";
  });
  ASSERT_NE(at, book.sections.end());
  auto& chapter = std::get<model::Chapter>(*at);
  const auto grown = chapter.nodes;
  for (int i = 0; i < 6; ++i) chapter.nodes.insert(chapter.nodes.end(), grown.begin(), grown.end());
  PdfExportRequest edited{book, project()};
  edited.preview = true;
  edited.known_facts = learnt->facts;
  edited.window_base = learnt->base;
  unsigned runs = 0;
  edited.on_pass = [&runs] { ++runs; };
  auto again = run_pdf_export(edited);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(again->window) << "the chapter's pages moved the book: it is set whole";
  EXPECT_GT(again->pages.size(), learnt->pages.size());
  EXPECT_EQ(runs, 3u) << "the chapter alone, the book with the old facts, the book with the new";
  EXPECT_EQ(again->passes, runs);

  auto exported = run_pdf_export({book, project()});
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_EQ(again->facts, exported->facts);
  const auto text_of = [&](const std::string& bytes, const std::string& name) {
    const auto pdf = root_ / name;
    std::ofstream(pdf, std::ios::binary) << bytes;
    return test_support::run("pdftotext '" + pdf.string() + "' -");
  };
  // The contents page as pdftotext reads it: from its heading to the page's end.
  const auto contents_of = [](const std::string& text) {
    const auto start = text.find("Contents");
    return start == std::string::npos ? std::string() : text.substr(start, text.find('\f', start) - start);
  };
  const std::string preview_contents = contents_of(text_of(again->bytes, "preview.pdf"));
  ASSERT_FALSE(preview_contents.empty()) << "a contents page to read";
  EXPECT_EQ(preview_contents, contents_of(text_of(exported->bytes, "export.pdf")));

  // Unchanged pages: the chapter set alone is the only composition.
  auto& same = chapter;
  same.nodes = grown;
  std::get<model::Paragraph>(same.nodes.front()).runs.front().text += " Still.";
  PdfExportRequest small_edit{book, project()};
  small_edit.preview = true;
  small_edit.known_facts = learnt->facts;
  small_edit.window_base = learnt->base;
  runs = 0;
  small_edit.on_pass = [&runs] { ++runs; };
  auto kept = run_pdf_export(small_edit);
  ASSERT_TRUE(kept) << kept.error();
  if (kept->window) {
    EXPECT_EQ(runs, 1u);
  }
  EXPECT_LE(runs, 2u);
}

TEST_F(PrintFolder, ASupersededPreviewAnswersSupersededBeforeAndAfterComposing) {
  auto book = small_book();
  PdfExportRequest preview{book, project()};
  preview.preview = true;
  preview.superseded = std::make_shared<std::atomic<bool>>(true);
  auto early = run_pdf_export(preview);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), "Print update superseded");

  preview.superseded->store(false);
  preview.on_compose = [flag = preview.superseded] { flag->store(true); };
  auto late = run_pdf_export(preview);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "Print update superseded");
}

TEST_F(PrintFolder, APreviewAndAnExportBothComposeUnderTheStorageLock) {
  auto book = small_book();
  auto other_thread_can_lock = [] {
    std::atomic<bool> locked{false};
    std::thread saver([&] {
      auto guard = persistence::storage_lock();
      locked = true;
    });
    // The composition holds the lock: the saver waits until the driver returns.
    for (int i = 0; i < 50 && !locked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool result = locked;
    saver.detach();
    return result;
  };
  for (const bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "preview" : "export");
    bool saves_got_through = true, held = false;
    PdfExportRequest request{book, project()};
    request.preview = preview;
    request.on_compose = [&] {
      held = persistence::storage_lock_held();
      saves_got_through = other_thread_can_lock();
    };
    ASSERT_TRUE(run_pdf_export(request));
    EXPECT_TRUE(held);
    EXPECT_FALSE(saves_got_through);
  }
}

// A book folder with a recovery still pending is refused, export and preview alike, before
// anything is composed, with the gate's own sentence.
TEST_F(PrintFolder, AFolderWithAPendingRecoveryIsRefusedBeforeComposing) {
  write(project() / ".session-suggestions-recovered", "");
  const auto book = small_book();
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "export");
    PdfExportRequest request{book, project()};
    request.preview = preview;
    unsigned passes = 0;
    request.on_pass = [&passes] { ++passes; };
    auto refused = run_pdf_export(request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Suggested edits were recovered. Reopen this book before saving so the recovered manuscript is "
              "preserved.");
    EXPECT_EQ(passes, 0u);
  }
}

// A playlist or cue that points nowhere stops the driver itself, whoever calls it: the export,
// the page preview and the print reports alike.
TEST_F(PrintFolder, TheDriverRefusesABookWhoseListeningCuePointsNowhere) {
  auto book = small_book();
  model::ListeningCueBlock cue;
  cue.id = "cue";
  cue.playlist_id = "no-such-playlist";
  std::get<model::Chapter>(book.sections.back()).nodes.emplace_back(cue);
  for (const bool preview : {false, true}) {
    PdfExportRequest request{book, project()};
    request.preview = preview;
    bool composed = false;
    request.on_compose = [&] { composed = true; };
    auto refused = run_pdf_export(request);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("A listening cue points to a removed playlist or track."),
              std::string::npos)
        << refused.error();
    EXPECT_FALSE(composed);
  }
}

TEST_F(PrintFolder, HostileBooksAreRefusedWithASentence) {
  struct Case {
    const char* name;
    std::function<void(model::Book&)> spoil;
    const char* expected;
  };
  std::vector<Case> cases = {
      {"zero trim", [](model::Book& book) { book.export_settings.print.page_settings.trim_width_in = 0; },
       "trim"},
      {"no sections", [](model::Book& book) { book.sections.clear(); },
       "This book has no sections. Add at least one chapter before exporting."},
      {"no style profiles", [](model::Book& book) { book.style_profiles.clear(); },
       "No style profiles defined in this book"},
  };
  for (const auto& c : cases) {
    auto book = small_book();
    c.spoil(book);
    auto result = run_pdf_export({book, project()});
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().find(c.expected), std::string::npos) << c.name << ": " << result.error();
  }
}

// A picture the guarded source refuses is left out of a map plate and of a chapter's header image
// and ornament, designed heading or not, and the export goes on; a refused placed page picture
// fails the export as one that cannot be read on its page.
TEST_F(PrintFolder, RefusedPicturesAreLeftOutOrFailAsTheirPlaceDecides) {
  write(project() / "assets" / "huge.png", test_support::plain_png_streamed(20000, 20000));
  auto with_asset = [](model::Book& book, const std::string& file) {
    model::ImageAsset a;
    a.id = "x";
    a.filename = file;
    book.assets.push_back(a);
  };
  for (const std::string file : {"../../etc/passwd", "huge.png"}) {
    SCOPED_TRACE(file);
    auto plate = small_book();
    with_asset(plate, file);
    model::MapNode map;
    map.id = "map";
    map.asset_id = "x";
    map.caption = "Platecaption";
    std::get<model::Chapter>(plate.sections.back()).nodes.emplace_back(map);
    auto plated = run_pdf_export({plate, project()});
    ASSERT_TRUE(plated) << plated.error();
    EXPECT_GT(plated->pages.size(), 1u);

    auto placed = small_book();
    with_asset(placed, file);
    model::PrintPageObject::Image image;
    image.id = "placed";
    image.page = 1;
    image.asset_id = "x";
    image.x = 0.1f;
    image.y = 0.1f;
    image.width = 0.3f;
    image.height = 0.3f;
    placed.export_settings.print.page_objects.push_back(model::PrintPageObject{image});
    auto objects = run_pdf_export({placed, project()});
    ASSERT_FALSE(objects);
    EXPECT_EQ(objects.error(),
              "The placed image on page 1 could not be read. Restore or replace its project image.");

    for (const bool designed : {true, false}) {
      for (const bool as_ornament : {false, true}) {
        SCOPED_TRACE(std::string(designed ? "designed heading" : "ordinary opener") +
                     (as_ornament ? ", ornament" : ", header image"));
        auto headed = small_book();
        with_asset(headed, file);
        auto& chapter = std::get<model::Chapter>(headed.sections.back());
        (as_ornament ? chapter.ornament_override_asset_id : chapter.header_image_asset_id) = "x";
        for (auto& section : headed.sections)  // titles that fit the designed title box
          if (auto* each = std::get_if<model::Chapter>(&section)) each->title = "Harbour";
        if (designed) {
          for (auto& style : headed.style_profiles)
            style.chapter_heading_layout = model::read_heading_element_height_em({});
        }
        auto exported = run_pdf_export({headed, project()});
        EXPECT_TRUE(exported) << exported.error();
      }
    }
  }
}

// An opener background, a page decoration's background, a chapter ornament, a styled card's
// figure and a print artwork layer's picture that the book may not print (a name leaving the
// assets folder, a picture past the pixel limit) are left off their page, which prints without
// them; nothing outside the book is read.
TEST_F(PrintFolder, RefusedOpenerBackgroundsAndCardPicturesAreLeftOut) {
  write(project() / "assets" / "huge.png", test_support::plain_png_streamed(20000, 20000));
  write(project() / "assets" / "fine.png", test_support::banded_png(60, 40));
  write(root_ / "secret.png", test_support::banded_png(60, 40));
  auto image_count = [](const std::string& pdf) {
    std::size_t n = 0;
    for (std::size_t at = pdf.find("/Subtype/Image"); at != std::string::npos; at = pdf.find("/Subtype/Image", at + 1)) ++n;
    return n;
  };
  const struct {
    const char* place;
    std::function<void(model::Book&)> use;
  } places[] = {
      {"opener background",
       [](model::Book& book) { std::get<model::Chapter>(book.sections.back()).opener_background_asset_id = "x"; }},
      {"decoration background",
       [](model::Book& book) {
         for (auto& style : book.style_profiles) {
           style.page_decoration.emplace();
           style.page_decoration->background_asset_id = "x";
         }
       }},
      {"chapter ornament",
       [](model::Book& book) { std::get<model::Chapter>(book.sections.back()).ornament_override_asset_id = "x"; }},
      {"artwork layer",
       [](model::Book& book) {
         model::PrintArtworkLayer layer;
         layer.id = "art";
         layer.image_asset_id = "x";
         layer.scope.mode = "entire-print-edition";
         book.export_settings.print.artwork_layers = {{layer}};
       }},
      {"card figure",
       [](model::Book& book) {
         model::StoryDocumentBlock card;
         card.id = "card";
         card.title = "Harbour log";
         model::StoryFigure figure;
         figure.id = "fig";
         figure.asset_id = "x";
         figure.alt_text = "The quay";
         card.figures = {figure};
         std::get<model::Chapter>(book.sections.back()).nodes.emplace_back(card);
       }},
  };
  for (const auto& place : places) {
    for (const char* file : {"fine.png", "../secret.png", "huge.png"}) {
      SCOPED_TRACE(std::string(place.place) + ": " + file);
      auto book = small_book();
      book.assets.push_back(asset("x", file));
      place.use(book);
      auto exported = run_pdf_export({book, project()});
      ASSERT_TRUE(exported) << exported.error();
      EXPECT_EQ(image_count(exported->bytes) > 0, std::string(file) == "fine.png");
    }
  }
}

// The certificate's address goes into exports only when the author asked for the mark and the
// certificate is not revoked, and provenance.json is read as the ledger reads it: a file that
// is not one (here a certificate without its id) is set aside and gives no mark.
TEST_F(PrintFolder, TheVerificationLinkComesFromTheLedgersFile) {
  const std::string head = R"({"version":1,"enabled":true,"markInExports":)";
  const std::string tail = R"(,"salt":"","events":[],"head":"","certificate":)";
  const std::string certificate = R"({"id":"c","token":"t","issuedAt":"i","verifyUrl":"https://v.example/c")";
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> link;
    bool set_aside;
  };
  const Case cases[] = {
      {"marked", head + "true" + tail + certificate + "}}", "https://v.example/c", false},
      {"not marked", head + "false" + tail + certificate + "}}", std::nullopt, false},
      {"revoked", head + "true" + tail + certificate + R"(,"revoked":true}})", std::nullopt, false},
      {"no certificate", head + "true" + tail + "null}", std::nullopt, false},
      {"certificate without id", head + "true" + tail + R"({"token":"t","issuedAt":"i","verifyUrl":"u"}})",
       std::nullopt, true},
  };
  for (const Case& c : cases) {
    fs::remove(project() / "provenance.corrupt.json");
    write(project() / "provenance.json", c.text);
    const auto certificate = exporting::provenance_certificate_for_exports(project());
    EXPECT_EQ(certificate ? std::optional(certificate->verify_url) : std::nullopt, c.link) << c.what;
    EXPECT_EQ(fs::exists(project() / "provenance.corrupt.json"), c.set_aside) << c.what;
  }
}

// The side a chapter asks for moves it past at most one page, which stays empty; only the exact
// words count, and "next" overrides the book's right-hand start.
TEST_F(PrintFolder, AChapterBeginsOnTheSideItsBeginOnAsks) {
  // Chapters 1 and 2 open on the next page in every case, so that chapter 3's page without a
  // side of its own is the same in each.
  auto opening_of_third = [&](bool recto_chapters, std::optional<std::string> begin_on) -> std::uint32_t {
    auto book = test_support::short_novel(3, 450);
    book.export_settings.print.recto_chapter_start = recto_chapters;
    for (auto& section : book.sections) {
      if (auto* chapter = std::get_if<model::Chapter>(&section))
        chapter->begin_on = chapter->id == "chapter-3" ? begin_on : std::optional<std::string>("next");
    }
    auto exported = run_pdf_export({book, project()});
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    if (!exported) return 0;
    const std::uint32_t page = exported->facts.chapter_ranges.at("chapter/chapter-3").first;
    EXPECT_FALSE(exported->pages[page - 1].blank);
    return page;
  };
  const std::uint32_t run_on = opening_of_third(false, std::nullopt);
  ASSERT_GT(run_on, 1u);
  const std::uint32_t first_odd = run_on % 2 == 1 ? run_on : run_on + 1;
  const std::uint32_t first_even = run_on % 2 == 0 ? run_on : run_on + 1;
  struct Case {
    bool recto_chapters;
    std::optional<std::string> begin_on;
    std::uint32_t expected;
  };
  const std::vector<Case> cases = {
      {false, "recto", first_odd}, {false, "verso", first_even}, {false, "next", run_on},
      {false, "right", run_on},    {false, "rec", run_on},       {true, std::nullopt, first_odd},
      {true, "next", run_on},      {true, "verso", first_even},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opening_of_third(c.recto_chapters, c.begin_on), c.expected)
        << "recto start " << c.recto_chapters << ", beginOn " << c.begin_on.value_or("(none)");
  }
}

}  // namespace
}  // namespace sorvel::print

// What a print keeps of its drawings is bounded whatever the book: a book of many drawings that
// each embed a large picture once held every one of them, with the renderer's decoded copy of its
// picture, until the print ended. Measured as the peak memory of a child process that only prints.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "src/app/lifecycle/allocator_tuning.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/print/blocks/figures.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/export/print/pictures/picture_source.hpp"
#include "src/export/print/pictures/prepared_drawings.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

// The allocator tuned as the program tunes it as it starts, before anything large is freed, so that
// what a child measures is what the program would hold: once glibc has raised its mmap threshold,
// tuning it later no longer lowers it, and large blocks freed are then kept in the heap instead.
[[maybe_unused]] const bool tuned_as_the_program = (app::tune_allocator(), true);

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

struct Measured {
  long peak_growth_kib = -1;
  std::uint64_t loads = 0;
  bool printed = false;
};

// `work` in a child, its peak memory beyond what the child held when it began (the peak is set
// back to the present first, so what the parent once held does not count).
Measured measured(const std::function<bool()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    Measured m;
    if (std::ofstream("/proc/self/clear_refs") << "5") {
      const long before = status_kib("VmHWM");
      const std::uint64_t loads = domain::svg_renderer_loads();
      m.printed = work();
      m.loads = domain::svg_renderer_loads() - loads;
      m.peak_growth_kib = status_kib("VmHWM") - before;
    }
    [[maybe_unused]] auto written = write(fds[1], &m, sizeof m);
    _exit(0);
  }
  close(fds[1]);
  Measured m;
  if (read(fds[0], &m, sizeof m) != sizeof m) m = {};
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return m;
}

// The text of the `i`th drawing of a book; each has a mark of its own, so that each is a drawing of
// its own.
using DrawingText = std::function<std::string(int i)>;

// A print of a book of `count` drawings, measured in a child; `pdf_images` the pictures it prints.
Measured print_of_drawings(const fs::path& root, int count, const DrawingText& drawing,
                           std::string& pdf_images) {
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto book = test_support::short_novel(1, 150);
  model::Chapter* chapter = nullptr;
  for (auto& section : book.sections)
    if (!chapter) chapter = std::get_if<model::Chapter>(&section);
  for (int i = 0; i < count; ++i) {
    const std::string id = "drawing" + std::to_string(i);
    std::ofstream(root / "book" / "assets" / (id + ".svg"), std::ios::binary) << drawing(i);
    model::ImageAsset asset;
    asset.id = id;
    asset.filename = id + ".svg";
    asset.mime_type = "image/svg+xml";
    book.assets.push_back(asset);
    model::ImageNode image;
    image.id = "figure" + std::to_string(i);
    image.asset_id = id;
    chapter->nodes.push_back(model::ContentNode{image});
  }
  const fs::path pdf = root / "book.pdf";
  const Measured print = measured([&] {
    auto exported = run_pdf_export({book, root / "book"});
    if (!exported) return false;
    std::ofstream(pdf, std::ios::binary) << exported->bytes;
    return true;
  });
  pdf_images = test_support::run("pdfimages -list '" + pdf.string() + "' | tail -n +3 | wc -l");
  fs::remove_all(root);
  return print;
}

std::string mark(int i) {
  return "<circle cx=\"100\" cy=\"75\" r=\"30\" fill=\"rgb(" + std::to_string(i) + ",0,0)\"/></svg>";
}

// Many times the drawings cost no more than the bound beyond the few, with room for the pictures
// decoded for their pages (within a budget of their own), the drawings being prepared on the
// threads that decode ahead, and the pages themselves.
constexpr long kOwnWorkKib = 192 * 1024;
constexpr long kAllowedGrowthKib = static_cast<long>(kKeptDrawingMemory >> 10) + kOwnWorkKib;

fs::path scratch() {
  return fs::temp_directory_path() / ("sorvel-drawing-memory-" + std::to_string(::getpid()));
}

TEST(DrawingPreparationMemory, ABookOfManyDrawingsEmbeddingLargePicturesPrintsWithinTheKeptBound) {
  // A 2000 × 2000 picture of one colour: a few kilobytes of PNG, 16 MB once decoded.
  domain::RgbaPicture flat{2000, 2000, std::vector<std::uint8_t>(std::size_t{2000} * 2000 * 4, 200)};
  const std::string picture = exporting::base64_encode(*domain::encode_png(flat));
  const DrawingText drawing = [&](int i) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"200\" height=\"150\"><image width=\"200\" height=\"150\" "
           "xlink:href=\"data:image/png;base64," +
           picture + "\"/>" + mark(i);
  };
  std::string few_images;
  std::string many_images;
  const Measured few = print_of_drawings(scratch(), 2, drawing, few_images);
  const Measured many = print_of_drawings(scratch(), 40, drawing, many_images);
  ASSERT_TRUE(few.printed);
  ASSERT_TRUE(many.printed);
  // Each drawing is still read once, and every one prints.
  EXPECT_EQ(many.loads, 40u);
  EXPECT_EQ(many_images, "40\n");
  EXPECT_LT(many.peak_growth_kib - few.peak_growth_kib, kAllowedGrowthKib)
      << "few: " << few.peak_growth_kib << " KiB, many: " << many.peak_growth_kib << " KiB";
}

// Drawings drawn ahead on threads that overlap, as they do on a busy machine: each waits, once its
// picture is made, until the next has begun to be made. What the renderer freed on one thread was
// held for that thread alone, so that each thread drawn beside another added its own.
TEST(DrawingPreparationMemory, DrawingsDrawnAheadOnOverlappingThreadsHoldOnlyWhatIsKept) {
  domain::RgbaPicture flat{2000, 2000, std::vector<std::uint8_t>(std::size_t{2000} * 2000 * 4, 200)};
  const std::string picture = exporting::base64_encode(*domain::encode_png(flat));
  const auto drawn_overlapping = [&](int count) {
    const fs::path root = scratch();
    fs::remove_all(root);
    fs::create_directories(root / "assets");
    std::vector<model::ImageAsset> assets;
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
      model::ImageAsset asset;
      asset.id = "drawing" + std::to_string(i);
      asset.filename = asset.id + ".svg";
      std::ofstream(root / "assets" / asset.filename, std::ios::binary)
          << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
             "width=\"200\" height=\"150\"><image width=\"200\" height=\"150\" "
             "xlink:href=\"data:image/png;base64,"
          << picture << "\"/>" << mark(i);
      assets.push_back(asset);
      ids.push_back(asset.id);
    }
    std::mutex lock;
    std::condition_variable begun_one;
    int begun = 0;
    bool all_begun = false;
    const PictureSource::MadeAhead overlapping = [&](const pdfwriter::RgbaImage& pixels) {
      std::unique_lock guard(lock);
      const int mine = begun++;
      begun_one.notify_all();
      begun_one.wait_for(guard, std::chrono::seconds(10), [&] { return begun > mine + 1 || all_begun; });
      return figure_on_white_paper(pixels);
    };
    const Measured drawn = measured([&] {
      const DrawingPreparationRun run;
      PictureSource pictures(root, assets);
      const std::set<std::string> all(ids.begin(), ids.end());
      pictures.decode_ahead(ids, PictureSource::kDefaultBudgetBytes / 2, all, overlapping);
      {
        const std::lock_guard guard(lock);
        all_begun = true;
      }
      begun_one.notify_all();
      bool every = true;
      for (const auto& id : ids) {
        if (pictures.take_made_ahead(id)) continue;
        auto pixels = pictures.pixels(id);
        every = every && pixels && *pixels;
      }
      return every;
    });
    fs::remove_all(root);
    return drawn;
  };
  const Measured few = drawn_overlapping(2);
  const Measured many = drawn_overlapping(40);
  ASSERT_TRUE(few.printed);
  ASSERT_TRUE(many.printed);
  EXPECT_EQ(many.loads, 40u);
  // The drawings kept, and the pictures decoded ahead of their pages within their budget.
  constexpr long kHeldKib =
      static_cast<long>((kKeptDrawingMemory + PictureSource::kDefaultBudgetBytes / 2) >> 10);
  EXPECT_LT(many.peak_growth_kib - few.peak_growth_kib, kHeldKib)
      << "few: " << few.peak_growth_kib << " KiB, many: " << many.peak_growth_kib << " KiB";
}

// The renderer's tree costs by the element, not by the byte: 49,000 empty groups, under the
// reader's limit of elements, are 196 KB of text and some 53 MB of tree, so a count by the text
// alone kept every one of twenty.
TEST(DrawingPreparationMemory, ABookOfManyDrawingsOfManyTinyElementsPrintsWithinTheKeptBound) {
  std::string groups;
  for (int i = 0; i < 49'000; ++i) groups += "<g/>";
  const DrawingText drawing = [&](int i) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"150\">" + groups + mark(i);
  };
  std::string few_images;
  std::string many_images;
  const Measured few = print_of_drawings(scratch(), 2, drawing, few_images);
  const Measured many = print_of_drawings(scratch(), 20, drawing, many_images);
  ASSERT_TRUE(few.printed);
  ASSERT_TRUE(many.printed);
  EXPECT_EQ(many_images, "20\n");
  EXPECT_LT(many.peak_growth_kib - few.peak_growth_kib, kAllowedGrowthKib)
      << "few: " << few.peak_growth_kib << " KiB, many: " << many.peak_growth_kib << " KiB, loads "
      << many.loads;
}

// A drawing too large to be kept is prepared again wherever it is drawn, holding some 300 MB
// while it is: the figures decoded ahead of their pages once prepared every one of them at once.
TEST(DrawingPreparationMemory, DrawingsTooLargeToKeepAreNotAllPreparedAtOnce) {
  // 125 MB of picture once decoded and 46,000 elements: past the bound alone.
  domain::RgbaPicture flat{5600, 5600, std::vector<std::uint8_t>(std::size_t{5600} * 5600 * 4, 200)};
  const std::string picture = exporting::base64_encode(*domain::encode_png(flat));
  std::string rects;
  for (int i = 0; i < 46'000; ++i) rects += "<rect width=\"1\" height=\"1\"/>";
  const DrawingText drawing = [&](int i) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"200\" height=\"150\"><image width=\"200\" height=\"150\" "
           "xlink:href=\"data:image/png;base64," +
           picture + "\"/>" + rects + mark(i);
  };
  std::string one_images;
  std::string many_images;
  const Measured one = print_of_drawings(scratch(), 1, drawing, one_images);
  const Measured many = print_of_drawings(scratch(), 6, drawing, many_images);
  ASSERT_TRUE(one.printed);
  ASSERT_TRUE(many.printed);
  EXPECT_EQ(many_images, "6\n");
  EXPECT_LT(many.peak_growth_kib - one.peak_growth_kib, kAllowedGrowthKib)
      << "one: " << one.peak_growth_kib << " KiB, many: " << many.peak_growth_kib << " KiB";
}

// The renderer holds some eighty times the text of a style sheet of many short rules, where the
// count of what is kept prices it at thirty-two: 60,000 empty rules are 180 KB of text and some
// 14 MB once read, so that a count by the estimate alone kept some twenty-seven of forty. Whatever
// a drawing costs, only a few are kept, and many cost no more than the few beyond the pages and the
// pictures decoded ahead of them.
TEST(DrawingPreparationMemory, ABookOfManyDrawingsWithLongStyleSheetsKeepsOnlyAFewOfThem) {
  std::string rules = "<style>";
  for (int i = 0; i < 60'000; ++i) rules += "*{}";
  rules += "</style><rect width=\"10\" height=\"10\"/>";
  const DrawingText drawing = [&](int i) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"150\">" + rules + mark(i);
  };
  std::string few_images;
  std::string many_images;
  const Measured few = print_of_drawings(scratch(), 2, drawing, few_images);
  const Measured many = print_of_drawings(scratch(), 40, drawing, many_images);
  ASSERT_TRUE(few.printed);
  ASSERT_TRUE(many.printed);
  EXPECT_EQ(many.loads, 40u);
  EXPECT_EQ(many_images, "40\n");
  EXPECT_LT(many.peak_growth_kib - few.peak_growth_kib, kOwnWorkKib)
      << "few: " << few.peak_growth_kib << " KiB, many: " << many.peak_growth_kib << " KiB";
}

// The renderer holds some hundred megabytes while it draws a text of 24,000 spans, and counts none
// of it: twenty such drawings, all prepared before their pages, were all drawn ahead at once.
TEST(DrawingPreparationMemory, ABookOfManyDrawingsOfManyTextSpansIsNotAllDrawnAtOnce) {
  std::string spans = "<text x=\"0\" y=\"10\" font-size=\"2\">";
  for (int i = 0; i < 24'000; ++i) spans += "<tspan>a</tspan>";
  spans += "</text>";
  const DrawingText drawing = [&](int i) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"150\">" + spans + mark(i);
  };
  std::string few_images;
  std::string many_images;
  const Measured few = print_of_drawings(scratch(), 2, drawing, few_images);
  const Measured many = print_of_drawings(scratch(), 20, drawing, many_images);
  ASSERT_TRUE(few.printed);
  ASSERT_TRUE(many.printed);
  EXPECT_EQ(many.loads, 20u);
  EXPECT_EQ(many_images, "20\n");
  EXPECT_LT(many.peak_growth_kib - few.peak_growth_kib, kAllowedGrowthKib)
      << "few: " << few.peak_growth_kib << " KiB, many: " << many.peak_growth_kib << " KiB";
}

}  // namespace
}  // namespace sorvel::print

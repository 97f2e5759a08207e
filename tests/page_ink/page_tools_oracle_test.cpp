// The page tools judged by pdftoppm: every block's ink box of a writing page lies where
// pdftoppm's rendering of the same typeset page has that block's ink, and a passage picture is
// the same pixels as the rendered page cut to it. Both for the sample book and the generated
// 500-page novel the benchmarks set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "json/text.hpp"
#include "src/commands/projects/project.hpp"
#include "src/commands/writing/pages/print_layout.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/files.hpp"

namespace sorvel::app::testing {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool ink(int x, int y) const {
    const auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return std::min({p[0], p[1], p[2]}) < 250;  // not white
  }
};

// One page as pdftoppm draws it at `dpi`.
Raster pdftoppm(const fs::path& pdf, std::uint32_t page, double dpi) {
  const fs::path out = pdf.parent_path() / ("page-" + std::to_string(page));
  char resolution[32];
  std::snprintf(resolution, sizeof resolution, "%.6f", dpi);
  const std::string command = "pdftoppm -r " + std::string(resolution) + " -f " + std::to_string(page) +
                              " -l " + std::to_string(page) + " -singlefile '" + pdf.string() + "' '" +
                              out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string bytes = sorvel::test_support::slurp(out.string() + ".ppm");
  Raster r;
  std::size_t at = 0;
  const auto token = [&] {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    std::size_t start = at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(start, at - start);
  };
  EXPECT_EQ(token(), "P6");
  r.width = std::stoi(token());
  r.height = std::stoi(token());
  token();
  ++at;
  r.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  EXPECT_EQ(r.rgb.size(), static_cast<std::size_t>(r.width) * r.height * 3);
  return r;
}

// Where a page paints anything, white included, as pdftocairo draws it on a transparent ground.
std::vector<bool> painted_pixels(const fs::path& pdf, std::uint32_t page, double dpi, int width, int height) {
  const fs::path out = pdf.parent_path() / ("painted-" + std::to_string(page));
  const std::string command = "pdftocairo -png -transp -r " + std::to_string(dpi) + " -f " +
                              std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" +
                              pdf.string() + "' '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  auto picture = domain::decode_raster_rgba(sorvel::test_support::slurp(out.string() + ".png"));
  std::vector<bool> painted(static_cast<std::size_t>(width) * height, false);
  if (!picture || static_cast<int>(picture->width) != width || static_cast<int>(picture->height) != height) {
    ADD_FAILURE() << "pdftocairo drew page " << page << " at another size";
    return painted;
  }
  for (std::size_t i = 0; i < painted.size(); ++i) painted[i] = picture->pixels[i * 4 + 3] > 24;
  return painted;
}

struct Box {
  std::string id;
  double x0, y0, x1, y1;  // pixels
};

struct Book {
  std::string project;
  std::string book;
  fs::path pdf;
};

class PageToolsOracle : public ShellTest {
 protected:
  json::Value page(const Book& b, std::uint32_t number, const std::string& revision) {
    auto answer = call("writing_page", "{\"projectPath\":" + quoted(b.project) + ",\"book\":" + b.book +
                                           ",\"revision\":" + quoted(revision) +
                                           ",\"page\":" + std::to_string(number) + "}");
    EXPECT_TRUE(answer.ok()) << answer.error();
    return *json::parse(answer.ok() ? answer.value() : "{}");
  }

  // The typeset PDF writing_page drew its pages from (the layout it keeps for the revision).
  fs::path typeset_pdf(const Book& b, const std::string& revision) {
    auto token = std::make_shared<std::atomic<bool>>(false);
    auto layout = commands::obtain_print_layout(
        b.project, std::make_shared<const model::Book>(*model::deserialize_book(b.book)), revision, token);
    EXPECT_TRUE(layout.ok());
    const fs::path path = fs::path(b.project) / "typeset-oracle.pdf";
    std::ofstream(path, std::ios::binary) << (*layout)->pdf;
    return path;
  }

  // Every block's box against pdftoppm's ink at 100 pixels an inch: the ink drawn inside the
  // box (grown by two pixels, other blocks' boxes left out) fills it to within two pixels across
  // and, up and down, within two pixels and the space the em band leaves above and below a line.
  void check_ink_boxes(const Book& b, const std::vector<std::uint32_t>& pages, const std::string& revision,
                       std::size_t& checked) {
    const fs::path pdf = typeset_pdf(b, revision);
    constexpr double kDpi = 100, kTol = 2;
    for (std::uint32_t number : pages) {
      const json::Value record = page(b, number, revision);
      const auto* items = record.find("items");
      ASSERT_NE(items, nullptr);
      const Raster r = pdftoppm(pdf, number, kDpi);
      const auto paint = painted_pixels(pdf, number, kDpi, r.width, r.height);
      std::set<std::string> framed;
      for (const auto& region : record.find("regions")->as_array())
        if (region.find("frame")) framed.insert(region.find("nodeId")->as_string());
      std::vector<Box> boxes;
      for (const auto& item : items->as_array()) {
        const double x = item.find("x")->as_double() * r.width, y = item.find("y")->as_double() * r.height;
        boxes.push_back({item.find("id")->as_string(), x, y, x + item.find("width")->as_double() * r.width,
                         y + item.find("height")->as_double() * r.height});
      }
      for (const Box& box : boxes) {
        if (framed.count(box.id) || box.x1 - box.x0 < 1 || box.y1 - box.y0 < 1) continue;
        // The block's ink as pdftoppm shows it, and what it paints (white included).
        int left = r.width, top = r.height, right = -1, bottom = -1;
        int pleft = r.width, ptop = r.height, pright = -1, pbottom = -1;
        const int gx0 = std::max(0, static_cast<int>(std::floor(box.x0 - kTol)));
        const int gy0 = std::max(0, static_cast<int>(std::floor(box.y0 - kTol)));
        const int gx1 = std::min(r.width, static_cast<int>(std::ceil(box.x1 + kTol)));
        const int gy1 = std::min(r.height, static_cast<int>(std::ceil(box.y1 + kTol)));
        for (int y = gy0; y < gy1; ++y) {
          for (int x = gx0; x < gx1; ++x) {
            const bool inked = r.ink(x, y), painted = paint[static_cast<std::size_t>(y) * r.width + x];
            if (!inked && !painted) continue;
            const bool other = std::any_of(boxes.begin(), boxes.end(), [&](const Box& o) {
              return &o != &box && x + 0.5 >= o.x0 && x + 0.5 <= o.x1 && y + 0.5 >= o.y0 && y + 0.5 <= o.y1;
            });
            if (other) continue;
            if (inked) {
              left = std::min(left, x);
              right = std::max(right, x + 1);
              top = std::min(top, y);
              bottom = std::max(bottom, y + 1);
            }
            if (painted || inked) {
              pleft = std::min(pleft, x);
              pright = std::max(pright, x + 1);
              ptop = std::min(ptop, y);
              pbottom = std::max(pbottom, y + 1);
            }
          }
        }
        const std::string where = "page " + std::to_string(number) + " block " + box.id;
        ASSERT_GE(pright, 0) << where << ": nothing painted in its box";
        if (right < 0) right = box.x1, left = box.x0, top = box.y0, bottom = box.y1;  // white on white
        // Boxes are advance boxes in the em band (0.18 em below the baseline, 0.82 em above),
        // whatever the letters: side bearings, descenders and accents reach a little past them,
        // and a line of small letters or of asterisks leaves part of the band empty.
        const double em = std::min(box.y1 - box.y0, 14.0 * kDpi / 72.0);
        // Every visible pixel of the block lies in its box...
        EXPECT_GE(left, box.x0 - kTol - 0.1 * em) << where;
        EXPECT_LE(right, box.x1 + kTol + 0.1 * em) << where;
        EXPECT_GE(top, box.y0 - kTol - 0.1 * em) << where;
        EXPECT_LE(bottom, box.y1 + kTol + 0.1 * em) << where;
        // ...and the box is no larger than what the block paints. A space glyph is boxed like
        // any other glyph (its advance across the em band), so a block whose lines are led by
        // white space (an em space, a code line's indent) begins where those spaces begin, up to
        // half an em before its first painted pixel.
        EXPECT_LE(pleft, box.x0 + kTol + 0.5 * em) << where;
        EXPECT_GE(pright, box.x1 - kTol - 0.15 * em) << where;
        EXPECT_LE(ptop, box.y0 + kTol + 0.35 * em) << where;
        EXPECT_GE(pbottom, box.y1 - kTol - 0.7 * em) << where;
        ++checked;
      }
    }
  }

  // Each passage picture over white against pdftoppm's page at the picture's resolution, cut to
  // the picture's place: pixels of other blocks' boxes left out.
  void check_passage_art(const Book& b, const std::string& section, const std::vector<std::string>& ids,
                         const std::string& revision, std::size_t& pictures, double& worst_mean) {
    const fs::path pdf = typeset_pdf(b, revision);
    std::string nodes = "[";
    for (const auto& id : ids) nodes += (nodes.size() > 1 ? "," : "") + quoted(id);
    nodes += "]";
    auto chapter = call("writing_chapter_pages",
                        "{\"projectPath\":" + quoted(b.project) + ",\"book\":" + b.book +
                            ",\"revision\":" + quoted(revision) + ",\"sectionId\":" + quoted(section) +
                            ",\"nodeIds\":" + nodes + ",\"requestId\":\"oracle\"}");
    ASSERT_TRUE(chapter.ok()) << chapter.error();
    const auto list = json::parse(chapter.value());
    ASSERT_FALSE(list->as_array().empty());
    for (const auto& shown : list->as_array()) {
      const auto number = static_cast<std::uint32_t>(shown.find("page")->as_double());
      std::string wanted = "[";
      for (const auto& item : shown.find("items")->as_array())
        wanted += (wanted.size() > 1 ? "," : "") + quoted(item.find("id")->as_string());
      wanted += "]";
      auto art = call("writing_passage_art", "{\"projectPath\":" + quoted(b.project) + ",\"revision\":" +
                                                 quoted(revision) + ",\"page\":" + std::to_string(number) +
                                                 ",\"ids\":" + wanted + ",\"requestId\":\"oracle-art\"}");
      ASSERT_TRUE(art.ok()) << art.error();
      const double w = shown.find("widthPt")->as_double(), h = shown.find("heightPt")->as_double();
      const double scale = std::min(1800.0 / std::max(w, h), 2.5);
      const Raster r = pdftoppm(pdf, number, scale * 72);
      std::vector<Box> others;
      for (const auto& item : shown.find("items")->as_array()) {
        const double x = item.find("x")->as_double() * w * scale, y = item.find("y")->as_double() * h * scale;
        others.push_back({item.find("id")->as_string(), x, y, x + item.find("width")->as_double() * w * scale,
                          y + item.find("height")->as_double() * h * scale});
      }
      const auto passages = json::parse(art.value());
      for (const auto& passage : passages->as_array()) {
        const std::string id = passage.find("id")->as_string();
        auto png = exporting::base64_decode(passage.find("png")->as_string());
        ASSERT_TRUE(png.ok());
        auto picture = domain::decode_raster_rgba(*png);
        ASSERT_TRUE(picture.has_value()) << id;
        const int left = static_cast<int>(std::lround(passage.find("leftPt")->as_double() * scale));
        const int top = static_cast<int>(std::lround(passage.find("topPt")->as_double() * scale));
        EXPECT_NEAR(picture->width, passage.find("widthPt")->as_double() * scale, 0.5);
        // Two renderers draw the same page: each picture pixel is matched with the closest of
        // the rendered page's pixels a pixel away at most (their anti-aliasing differs).
        std::size_t compared = 0, far = 0;
        double total = 0;
        const auto over_white = [&](std::uint32_t x, std::uint32_t y, int c) {
          const auto* p = &picture->pixels[(static_cast<std::size_t>(y) * picture->width + x) * 4];
          return (p[c] * p[3] + 255.0 * (255 - p[3])) / 255.0;
        };
        for (std::uint32_t y = 0; y < picture->height; ++y) {
          for (std::uint32_t x = 0; x < picture->width; ++x) {
            const int px = left + static_cast<int>(x), py = top + static_cast<int>(y);
            if (px < 1 || py < 1 || px + 1 >= r.width || py + 1 >= r.height) continue;
            const bool other = std::any_of(others.begin(), others.end(), [&](const Box& o) {
              return o.id != id && px + 2 >= o.x0 && px <= o.x1 + 2 && py + 2 >= o.y0 && py <= o.y1 + 2;
            });
            if (other) continue;
            double best = 255;
            for (int dy = -1; dy <= 1; ++dy) {
              for (int dx = -1; dx <= 1; ++dx) {
                const auto* q = &r.rgb[(static_cast<std::size_t>(py + dy) * r.width + px + dx) * 3];
                double worst = 0;
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(over_white(x, y, c) - q[c]));
                best = std::min(best, worst);
              }
            }
            total += best;
            far += best > 64;
            ++compared;
          }
        }
        ASSERT_GT(compared, 0u) << id;
        EXPECT_LT(total / static_cast<double>(compared), 6.0) << "page " << number << " passage " << id;
        EXPECT_LT(static_cast<double>(far) / static_cast<double>(compared), 0.01)
            << "page " << number << " " << id;
        worst_mean = std::max(worst_mean, total / static_cast<double>(compared));
        ++pictures;
      }
    }
  }
};

std::vector<std::string> chapter_node_ids(const std::string& book, const std::string& section) {
  std::vector<std::string> ids;
  const auto value = json::parse(book);
  for (const auto& s : value->find("sections")->as_array()) {
    const auto* id = s.find("id");
    if (!id || id->as_string() != section) continue;
    for (const auto& node : s.find("nodes")->as_array())
      if (const auto* node_id = node.find("id")) ids.push_back(node_id->as_string());
  }
  return ids;
}

TEST_F(PageToolsOracle, SampleBookInkBoxesAndPassagesMatchTheRenderedPages) {
  auto created = call("create_sample_project", "{}");
  ASSERT_TRUE(created.ok()) << created.error();
  Book b;
  b.project = json::parse(created.value())->find("path")->as_string();
  b.book = sorvel::test_support::slurp(fs::path(b.project) / "book.json");
  const auto count = static_cast<std::uint32_t>(page(b, 1, "oracle").find("count")->as_double());
  std::vector<std::uint32_t> pages;
  for (std::uint32_t p = 1; p <= count; ++p) pages.push_back(p);
  std::size_t boxes = 0, pictures = 0;
  check_ink_boxes(b, pages, "oracle", boxes);
  double worst = 0;
  check_passage_art(b, "ch-prose", chapter_node_ids(b.book, "ch-prose"), "oracle", pictures, worst);
  std::printf(
      "sample book: %zu pages, %zu ink boxes, %zu passage pictures compared (worst mean difference %.2f)\n",
      pages.size(), boxes, pictures, worst);
  EXPECT_GT(boxes, 20u);
  EXPECT_GT(pictures, 3u);
}

TEST_F(PageToolsOracle, NovelInkBoxesAndPassagesMatchTheRenderedPages) {
  sorvel::test_support::NovelProject novel("page-oracle");
  Book b;
  b.project = novel.project.string();
  b.book = sorvel::test_support::slurp(novel.project / "book.json");
  const auto count = static_cast<std::uint32_t>(page(b, 1, "novel").find("count")->as_double());
  ASSERT_GT(count, 300u);
  std::vector<std::uint32_t> pages;
  for (std::uint32_t p = 1; p <= count; p += count / 12) pages.push_back(p);
  std::size_t boxes = 0, pictures = 0;
  double worst = 0;
  check_ink_boxes(b, pages, "novel", boxes);
  const auto value = json::parse(b.book);
  const auto& sections = value->find("sections")->as_array();
  for (const auto& s : sections) {
    if (!s.find("id") || !s.find("nodes") || s.find("nodes")->as_array().size() < 5) continue;
    check_passage_art(b, s.find("id")->as_string(), chapter_node_ids(b.book, s.find("id")->as_string()),
                      "novel", pictures, worst);
    break;
  }
  std::printf(
      "novel: %u pages, %zu sampled, %zu ink boxes, %zu passage pictures compared (worst mean %.2f)\n", count,
      pages.size(), boxes, pictures, worst);
  EXPECT_GT(boxes, 20u);
  EXPECT_GT(pictures, 3u);
}

}  // namespace
}  // namespace sorvel::app::testing

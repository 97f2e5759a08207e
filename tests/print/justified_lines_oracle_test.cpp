// Justified book text ends on the measure: pdftotext's word boxes show every line of a page
// ending at the same right edge, the lines the breaker set tight included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

TEST(JustifiedLines, NoLineRunsPastTheRightEdgeOfItsPage) {
  const fs::path root = fs::temp_directory_path() / ("sorvel-justified-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  auto exported = run_pdf_export({test_support::short_novel(2, 4000), root / "book"});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root / "justified.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;
  const std::string boxes = test_support::run("pdftotext -bbox-layout '" + pdf.string() + "' -");

  // Per page, the right edge most lines share is the measure; none may pass it.
  const std::regex line_box(R"re(<line xMin="[0-9.]+" yMin="[0-9.]+" xMax="([0-9.]+)")re");
  std::size_t pages = 0, lines = 0;
  for (std::size_t at = boxes.find("<page "); at != std::string::npos; ++pages) {
    const std::size_t next = boxes.find("<page ", at + 1);
    const std::string page = boxes.substr(at, next == std::string::npos ? std::string::npos : next - at);
    at = next;
    std::map<long, int> edges;
    std::vector<double> rights;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), line_box); it != std::sregex_iterator(); ++it) {
      rights.push_back(std::stod((*it)[1]));
      ++edges[std::lround(rights.back() * 2)];
    }
    if (rights.size() < 10) continue;  // opening and short pages have no body measure to speak of
    const auto measure = std::max_element(edges.begin(), edges.end(), [](auto& a, auto& b) {
                           return a.second < b.second;
                         })->first / 2.0;
    for (double right : rights) EXPECT_LE(right, measure + 0.75) << "page " << pages + 1;
    lines += rights.size();
  }
  EXPECT_GT(lines, 200u);
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print

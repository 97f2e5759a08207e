// The composition the print checks measure: the sample book set as the PDF export sets it, its
// page count the one pdfinfo reads from the exported PDF, with the print settings it was set
// with; the print-risk measurements take their page count, settings and bleed from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "model/book/book.hpp"
#include "src/commands/exports/export_pdf.hpp"
#include "src/commands/print/compose_recording.hpp"
#include "src/commands/print/print_risk_measurements.hpp"
#include "src/commands/projects/project.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;

std::uint32_t pdfinfo_pages(const fs::path& pdf) {
  std::string out;
  if (FILE* pipe = ::popen(("pdfinfo '" + pdf.string() + "' 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  const auto at = out.find("Pages:");
  return at == std::string::npos ? 0 : static_cast<std::uint32_t>(std::stoul(out.substr(at + 6)));
}

TEST(ComposePrintBook, CountsThePagesTheExportPrintsAndKeepsItsSettings) {
  const fs::path dir = fs::temp_directory_path() / ("sorvel-compose-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto book = model::deserialize_book(sample_book_text());
  ASSERT_TRUE(book);
  auto& print = book->export_settings.print;
  print.page_settings.margin_inside_in = 0.61f;
  for (const bool bleed : {false, true}) {
    print.bleed = model::BleedSettings{bleed, 3.175f};
    auto composed = compose_print_book(*book, dir.string());
    ASSERT_TRUE(composed) << composed.error();
    auto pdf = compose_print_pdf(*book, dir, false);
    ASSERT_TRUE(pdf) << pdf.error();
    std::ofstream(dir / "book.pdf", std::ios::binary) << *pdf;
    EXPECT_EQ(composed->page_count, pdfinfo_pages(dir / "book.pdf"));
    EXPECT_GT(composed->page_count, 0u);
    EXPECT_EQ(composed->bleed, bleed);
    EXPECT_FLOAT_EQ(composed->page_settings.margin_inside_in, 0.61f);

    persistence::LoadedProject project;
    project.book = *book;
    auto measured = collect_print_risk_measurements(project, dir.string());
    ASSERT_TRUE(measured) << measured.error();
    EXPECT_EQ(measured->page_count, composed->page_count);
    EXPECT_EQ(measured->bleed, bleed);
    EXPECT_FLOAT_EQ(measured->page_settings.margin_inside_in, 0.61f);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvel::commands

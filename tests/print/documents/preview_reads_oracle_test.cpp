// What a preview reads of the project before it composes: its fonts too, so that a
// font file changed while the pages are composed cannot reach them half-read. Judged by pdffonts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

TEST(PreviewReads, TheProjectsFontsAreReadBeforeComposing) {
  const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(font)) GTEST_SKIP() << "no DejaVu Sans on this machine";
  const fs::path root = fs::temp_directory_path() / ("sorvel-preview-reads-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "book" / "fonts");
  // A face the system does not have: DejaVu Sans renamed, so that only the project provides it.
  std::ifstream in(font, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto rename = [&](const std::string& from, const std::string& to) {
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
      bytes.replace(at, from.size(), to);
  };
  const auto utf16 = [](const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string(1, '\0') + c;
    return out;
  };
  rename("DejaVu Sans", "Harbour Ink");
  rename(utf16("DejaVu Sans"), utf16("Harbour Ink"));
  std::ofstream(root / "book" / "fonts" / "HarbourInk.ttf", std::ios::binary) << bytes;
  auto book = test_support::short_novel(1, 200);
  for (auto& style : book.style_profiles) style.typography.body_font_family = "Harbour Ink";

  PdfExportRequest preview(book, root / "book");
  preview.preview = true;
  // Once composing starts, the font file is gone.
  preview.on_compose = [&] { fs::remove_all(root / "book" / "fonts"); };
  auto composed = run_pdf_export(preview);
  ASSERT_TRUE(composed) << composed.error();
  const fs::path pdf = root / "preview.pdf";
  std::ofstream(pdf, std::ios::binary) << composed->bytes;
  EXPECT_NE(test_support::run("pdffonts '" + pdf.string() + "'").find("DejaVuSans"), std::string::npos);
  fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel::print

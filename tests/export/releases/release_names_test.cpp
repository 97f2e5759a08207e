// The names of release packs and publishing packages: safe title stems, product labels and
// file names, and the dated folder.
#include "src/export/release/release_names.hpp"

#include <gtest/gtest.h>

#include "src/export/common/folders/export_folders.hpp"

namespace sorvel::exporting {
namespace {

TEST(ReleaseNames, SafeTitleStems) {
  // Device names that Windows reserves match in either case and with an extension, so "Con",
  // "lpt9" and "Aux.Tales" gain "book-", while "COM0" and "Console" pass unchanged. A title of
  // nothing but dots and spaces falls back to "book". In the last case 139 one-byte letters and a
  // two-byte é make 141 bytes; the é goes whole, since half of it would be broken UTF-8.
  const std::pair<std::string, std::string> cases[] = {
      {"Notes: Part 1/2", "Notes Part 1 2"},
      {"Con", "book-Con"},
      {"Aux.Tales", "book-Aux.Tales"},
      {"lpt9", "book-lpt9"},
      {"COM0", "COM0"},
      {"Console", "Console"},
      {"", "book"},
      {" . . ", "book"},
      {"..The\tEnd..", "The End"},
      {"A\u0085B*C?", "A B C"},
      {"Sea\u3000\u2003Song\u00A0", "Sea Song"},  // Unicode white space joins as one space
      {std::string(139, 'x') + "\u00e9", std::string(139, 'x')},
  };
  for (const auto& [title, stem] : cases) EXPECT_EQ(safe_title_stem(title), stem) << title;
}

TEST(ReleaseNames, FileNamesAndFolders) {
  model::Book book;
  book.metadata.title = "Sea";
  book.export_settings.print.page_settings.trim_width_in = 6;
  book.export_settings.print.page_settings.trim_height_in = 9;
  using F = model::ReleaseFormat;
  // No binding is set yet, and the name already says Paperback; whole-number trims print without
  // decimals.
  EXPECT_EQ(release_artifact_file_name(book, F::print_pdf, "2025-03-04"),
            "Sea \u2013 Paperback 6\u00d79 \u2013 2025-03-04.pdf");
  book.export_settings.print.binding = "hardback";
  EXPECT_EQ(release_artifact_file_name(book, F::print_pdf, "2025-03-04"),
            "Sea \u2013 Hardback 6\u00d79 \u2013 2025-03-04.pdf");
  book.export_settings.print.page_settings.trim_width_in = 5.5f;
  book.export_settings.print.page_settings.trim_height_in = 8.5f;
  EXPECT_EQ(release_format_label(book, F::large_print_pdf), "Large print 5.5\u00d78.5");
  EXPECT_EQ(release_artifact_file_name(book, F::apple_epub, "2025-03-04"),
            "Sea \u2013 Apple Books EPUB \u2013 2025-03-04.epub");
  // The date goes in as given, so a bare "d" will do.
  EXPECT_EQ(release_artifact_file_name(book, F::arc_epub, "d"), "Sea \u2013 Review EPUB \u2013 d.epub");
  EXPECT_EQ(release_pack_folder_path("/p", "Launch Day!"), "/p/exports/" + utc_date_text() + "-launch-day");
  // "?!" leaves no letter or digit for a slug, so the name falls back to "release".
  EXPECT_EQ(release_pack_folder_path("/p", "?!"), "/p/exports/" + utc_date_text() + "-release");
}

}  // namespace
}  // namespace sorvel::exporting

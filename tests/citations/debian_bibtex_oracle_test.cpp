// Every BibTeX file that Debian's TeX packages (listed in scripts/deps) ship reads through the
// import's detection without a failure, and the reference files of BibTeX itself read as they
// are written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/domain/citations/reference_format.hpp"
#include "tests/citations/named_bib_files.hpp"
#include "tests/support/files.hpp"

namespace sorvel::domain::references {
namespace {

namespace fs = std::filesystem;

TEST(DebianBibtexFiles, EveryFileReads) {
  std::size_t files = 0;
  for (const char* name : kBibFiles) {
    const fs::path file(name);
    if (file.string().rfind(kTexDocs, 0) != 0) continue;  // the documentation's files
    ASSERT_TRUE(fs::is_regular_file(file)) << file << " is missing: install scripts/deps/citations.txt";
    ++files;
    const std::string text = test_support::slurp(file);
    auto read = detect_reference_format(text);
    ASSERT_TRUE(read.ok()) << file << ": " << read.error();
    // A file of only string macros (there is one) has no entries, and says so.
    if (read->sources.empty()) {
      EXPECT_EQ(read->warnings, std::vector<std::string>{"No BibTeX entries could be read from this file."})
          << file;
    }
    for (const model::Source& s : read->sources) EXPECT_FALSE(s.citekey.empty()) << file;
  }
  EXPECT_GE(files, 20u) << "the texlive-lang-* and texlive-base documentation is missing";
}

TEST(DebianBibtexFiles, BibtexsOwnDocumentationBibliography) {
  auto read = detect_reference_format(test_support::slurp(fs::path(kTexDocs) / "bibtex/base/btxdoc.bib"));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(read->warnings.empty());
  const model::Source* texbook = nullptr;
  for (const model::Source& s : read->sources) {
    if (s.citekey == "texbook") texbook = &s;
  }
  ASSERT_NE(texbook, nullptr);
  EXPECT_EQ(texbook->kind, model::SourceKind::Book);
  EXPECT_EQ(texbook->title, "The \\TeXbook");
  EXPECT_EQ(json::write_compact(texbook->authors), R"([{"family":"Knuth","given":"Donald E."}])");
  EXPECT_EQ(texbook->publisher, "Addison-Wesley");
  EXPECT_EQ(texbook->issued_year, 1984);
}

}  // namespace
}  // namespace sorvel::domain::references

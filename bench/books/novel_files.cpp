// Writes the generated 100,000-word novel for timing whole runs beside its peers: the project
// folder (for `sorvel invoke export_pdf`, `export_epub`, `export_docx`), novel.tex for LuaLaTeX
// and novel.md for pandoc, into the folder given. A plain program, not timed. CHAPTERS and WORDS
// give another shape (5000 5000000 makes a book of about 30 MB of text, to measure the print's
// memory at scale).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/novel_peers.hpp"
#include "src/export/manuscript/manuscripts.hpp"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "Usage: bench_novel_files FOLDER [CHAPTERS WORDS]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  sorvel::test_support::NovelShape shape;
  shape.bleed = false;
  if (argc == 4) {
    shape.chapters = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    shape.words = std::strtoull(argv[3], nullptr, 10);
    if (shape.chapters == 0 || shape.words == 0) {
      std::fprintf(stderr, "CHAPTERS and WORDS are positive whole numbers\n");
      return 2;
    }
  }
  const auto book = sorvel::test_support::generated_novel(shape);
  const auto project = sorvel::test_support::write_novel_project(folder, book);
  if (project.empty()) {
    std::fprintf(stderr, "The novel's project could not be written in %s\n", folder.c_str());
    return 1;
  }
  std::ofstream(folder / "novel.tex") << sorvel::bench::novel_latex(book, false);
  std::ofstream(folder / "novel.md") << sorvel::exporting::markdown_manuscript(book);
  std::printf("%s\n", project.c_str());
  return 0;
}

// Books for the print tests and the benchmark: a generated novel of a given length with every
// element a real book carries (title and copyright pages, parts of chapters, scene breaks,
// footnotes and endnotes, a table, pictures, drop caps, running heads and bleed), written as a
// project folder with its pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "model/book/book.hpp"

namespace sorvel::test_support {

struct NovelShape {
  std::uint32_t chapters = 30;
  std::uint64_t words = 100'000;
  bool pictures = true;
  bool bleed = true;
};

model::Book generated_novel(const NovelShape& shape = {});

// A short novel for a test that looks at one thing: no pictures, no bleed.
model::Book short_novel(std::uint32_t chapters, std::uint64_t words);

// Writes the PNG into the project's "assets" folder and adds it to the book's pictures.
void add_png_asset(model::Book& book, const std::filesystem::path& project, const std::string& id,
                   const std::string& png);

// A plain PNG of the size: colour bands, so that rendering shows where it landed.
std::string banded_png(std::uint32_t width, std::uint32_t height);

// A small PNG whose header claims the size (0 wide, say), its header checksum made to match, so
// that only the claimed size is wrong.
std::string png_claiming(std::uint32_t width, std::uint32_t height);

// A white PNG of any size, written row by row so that a picture of 20,000 × 20,000 pixels
// takes little memory to make (it compresses to a few hundred kilobytes).
std::string plain_png_streamed(std::uint32_t width, std::uint32_t height);

// The book as a project folder under `parent` with its pictures in "assets"; the folder's path.
std::filesystem::path write_novel_project(const std::filesystem::path& parent, const model::Book& book);

// The generated novel without bleed, written as a project into a temporary folder of its own
// ("sorvel-bench-<tag>-<pid>"), which goes again with the value; what the benchmarks run on.
struct NovelProject {
  model::Book book;
  std::filesystem::path folder;
  std::filesystem::path project;
  explicit NovelProject(const std::string& tag);
  ~NovelProject();
  NovelProject(const NovelProject&) = delete;
  NovelProject& operator=(const NovelProject&) = delete;
};

// The plain text of every paragraph of the novel, chapter by chapter (for LuaLaTeX).
std::string novel_plain_text(const model::Book& book);

}  // namespace sorvel::test_support

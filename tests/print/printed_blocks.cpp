/*
 * Turns a handful of blocks into a finished PDF on disk and reads it back through pdftotext. The
 * constructor does the work in order: it clears a folder, builds the book, exports it and writes
 * the bytes; the destructor removes the folder again. A failed export is kept in `exported` rather
 * than thrown, so tests check that first. The reading helpers run the tool anew on each call, so
 * they need the file to be still there.
 */
#include "tests/print/printed_blocks.hpp"

#include <unistd.h>

#include <fstream>
#include <regex>

#include "src/export/print/driver/document_builder.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::test_support {

namespace fs = std::filesystem;

namespace {

// The blocks go in front of the generated text of the first top-level chapter, and the search
// stops there. `adjust` runs last, so it sees the book with the blocks already in place.
model::Book book_with(const std::vector<model::ContentNode>& blocks, const std::function<void(model::Book&)>& adjust) {
  NovelShape shape;
  shape.chapters = 1;
  shape.words = 200;
  shape.pictures = false;
  auto book = generated_novel(shape);
  for (auto& section : book.sections) {
    if (auto* chapter = std::get_if<model::Chapter>(&section)) {
      chapter->nodes.insert(chapter->nodes.begin(), blocks.begin(), blocks.end());
      break;
    }
  }
  if (adjust) adjust(book);
  return book;
}

}  // namespace

Result<print::PdfExportResult> compose_without_driver_checks(const model::Book& book, const fs::path& project) {
  print::PictureSource pictures(project, book.assets);
  std::optional<print::PageFacts> known;
  // The first pass lays the book out without knowing its section labels and is kept only for its
  // facts. The second is given those facts, so the table of contents can show the labels found,
  // and it is the one saved.
  for (int pass = 0; pass < 2; ++pass) {
    print::BuildRequest request{
        .previous_pass = known,
        .book = book,
        .project_folder = project,
        .toc_page_labels = known ? std::optional(known->section_labels) : std::nullopt,
        .pictures = pictures};
    auto built = print::build_pdf_document(request);
    if (!built) return make_error(built.error());
    if (pass == 0) {
      known = std::move(built->facts);
      // The facts are moved out above, so nothing of the first document is needed once it is
      // dropped.
      pdfwriter::drop_pdf_document(built->document);
      continue;
    }
    auto bytes = pdfwriter::save_pdf_document(*built->document);
    if (!bytes) return make_error(bytes.error().display_text());
    print::PdfExportResult result;
    result.bytes = std::move(*bytes);
    result.facts = std::move(built->facts);
    result.pages = std::move(built->pages);
    result.passes = 2;
    return result;
  }
  return make_error(std::string("not composed"));
}

// The process id keeps test programs running side by side apart. Within one process the tag has to
// be unique among living values, because a second one with the same tag would clear the first
// one's folder. `exported` starts as an error until the body assigns the real result.
PrintedBlocks::PrintedBlocks(const std::string& tag, const std::vector<model::ContentNode>& blocks,
                             const std::function<void(model::Book&)>& adjust, bool driver_checks)
    : root(fs::temp_directory_path() / ("sorvel-" + tag + "-" + std::to_string(::getpid()))),
      pdf(root / (tag + ".pdf")),
      exported(make_error(std::string("not exported"))) {
  fs::remove_all(root);
  fs::create_directories(root / "book" / "assets");
  const auto book = book_with(blocks, adjust);
  exported = driver_checks ? print::run_pdf_export({book, root / "book"})
                           : compose_without_driver_checks(book, root / "book");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before a tool opens it.
  if (exported) std::ofstream(pdf, std::ios::binary) << exported->bytes;
}

PrintedBlocks::~PrintedBlocks() {
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

int PrintedBlocks::page_with(const std::string& words) const {
  if (!exported) return 0;
  for (int p = 1; p <= static_cast<int>(exported->pages.size()); ++p) {
    const std::string page = std::to_string(p);
    // The page's text is searched as it comes, line ends included, so words that wrap onto a
    // second line are not found. Pass a short phrase.
    if (run("pdftotext -f " + page + " -l " + page + " '" + pdf.string() + "' -").find(words) != std::string::npos)
      return p;
  }
  return 0;
}

std::vector<std::pair<std::string, WordBox>> every_word_box(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  const std::string html = run("pdftotext -bbox -f " + p + " -l " + p + " '" + pdf + "' -");
  // Groups 1 to 4 are the box's edges and group 5 the word. Entities such as &amp; are not
  // decoded, so a word with an ampersand has to be looked up in its escaped form.
  const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<std::pair<std::string, WordBox>> boxes;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    boxes.emplace_back(m[5].str(), WordBox{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return boxes;
}

std::map<std::string, WordBox> word_boxes(const std::string& pdf, int page) {
  std::map<std::string, WordBox> boxes;
  // `emplace` leaves an existing key alone, which is what keeps the first box when a word is
  // repeated.
  for (auto& [text, box] : every_word_box(pdf, page)) boxes.emplace(std::move(text), box);
  return boxes;
}

model::ContentNode paragraph(const std::string& id, const std::string& text) {
  model::Paragraph p;
  p.id = id;
  p.runs.emplace_back();
  p.runs.back().text = text;
  return p;
}

}  // namespace sorvel::test_support

// download_manuscript_template: a small book whose own text explains how to lay out a
// manuscript for import, written as a Word document or as Markdown where the author chooses.
#include <sys/stat.h>

#include "json/utf8/ascii_case.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/import/manuscript_import.hpp"
#include "src/commands/projects/project.hpp"
#include "src/export/docx/docx_package.hpp"
#include "src/export/manuscript/manuscripts.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::commands {
namespace {

namespace im = sorvel::importers;

std::vector<model::ContentNode> paragraphs(std::initializer_list<const char*> texts) {
  std::vector<model::ContentNode> nodes;
  for (const char* text : texts) nodes.push_back(im::text_paragraph_node(text));
  return nodes;
}

// Each call draws a new id, so two templates built one after the other share their wording but no
// chapter id.
model::Chapter template_chapter(const char* title, std::initializer_list<const char*> texts) {
  model::Chapter chapter;
  chapter.id = persistence::new_uuid_v4();
  chapter.title = title;
  chapter.nodes = paragraphs(texts);
  return chapter;
}

}  // namespace

// The wording tells the author rules that the importer carries out, such as Heading 1 starting a
// chapter, so a change to those rules has to be carried into these strings as well.
model::Book manuscript_template_book() {
  model::FrontMatterBlock copyright;
  copyright.id = persistence::new_uuid_v4();
  copyright.role = "copyright";
  copyright.title = "Copyright";
  copyright.nodes = paragraphs(
      {"Put your copyright line here. Sorvel recognises this page by its heading, so leave the word Copyright as "
       "the heading and replace this paragraph.",
       "A page whose heading is Copyright, Dedication, Title Page, Half Title or Epigraph is imported as front "
       "matter rather than as a chapter — as long as it comes before your first chapter."});
  std::vector<model::Section> sections;
  sections.emplace_back(std::move(copyright));
  sections.emplace_back(template_chapter(
      "Chapter One",
      {"This is the first paragraph of your first chapter. Replace it with your own writing.",
       "The only thing that marks a chapter is the heading style. In Word, put your cursor on the chapter title and "
       "choose Heading 1. Sorvel starts a new chapter at every Heading 1, and nothing else — not a page break, not a "
       "bold line, not extra blank lines.",
       "Body text should be styled Normal. Do not indent the first line with spaces or tabs; Sorvel applies the "
       "indent from your chosen style, and typed spaces fight it.",
       "Bold, italic, underline and strikethrough all survive the import. So do lists, block quotes and level-2 "
       "headings inside a chapter."}));
  // The three asterisks are an entry of their own, so this chapter has five nodes and the third is
  // "* * *". It is built as an ordinary paragraph like its neighbours, which shows the mark as an
  // author would type it.
  sections.emplace_back(template_chapter(
      "Chapter Two",
      {"Start each new chapter with another Heading 1. Do not number them by hand unless you want that number "
       "printed — Sorvel numbers chapters for you, and you choose the format later in Style.",
       "To break a scene inside a chapter, put three asterisks on a line of their own, like the line below.",
       "* * *", "Sorvel reads that as a scene break and renders it with whatever ornament your style specifies.",
       "If your book has parts, give the part page a Heading 1 reading Part One (or Book Two, or Act Three). Sorvel "
       "treats those as part pages, outside chapter numbering."}));
  sections.emplace_back(template_chapter(
      "Chapter Three",
      {"Delete these example chapters when you start writing. Keep the shape: one Heading 1 per chapter, Normal "
       "body text, three asterisks for a scene break.",
       "Back matter works the same way as front matter. A heading reading Acknowledgements, About the Author, Also "
       "By, Appendix, Glossary, Index, Bibliography, Afterword or Epilogue is imported as a back-matter page "
       "instead of a chapter.",
       "When you are ready, drag this file onto an open book in Sorvel, or use Import manuscript. If you have "
       "several files, select them all — they are added in the order you pick them."}));
  // The title goes through `new_book`; the assignment to `sections` below replaces whatever
  // sections that book came with, so the template holds exactly the four built above.
  model::Book book = new_book("Your Book Title");
  book.metadata.author_name = "Your Name";
  book.sections = std::move(sections);
  return book;
}

std::optional<TemplateFormat> parse_template_format(std::string_view text) {
  // Trimming and lowering come first so that the comparisons can be exact: " Markdown " becomes
  // "markdown" and matches. ".docx" keeps its dot and gives no format, as does an empty text.
  const std::string word = json::ascii_lower(im::trimmed(text));
  if (word == "docx") return TemplateFormat::docx;
  if (word == "md" || word == "markdown") return TemplateFormat::markdown;
  return std::nullopt;
}

Result<void> build_manuscript_template(TemplateFormat format, const std::filesystem::path& output) {
  const model::Book book = manuscript_template_book();
  // Both branches write the same book, so the two formats cannot drift apart in wording.
  const Result<void> written = format == TemplateFormat::docx
                                   ? exporting::write_docx_package(book, output, std::nullopt, std::nullopt)
                                   : exporting::write_markdown_manuscript(book, output);
  // The writer's own error is dropped here and only this sentence reaches the author.
  if (!written) return make_error("The template could not be saved. Check the folder and try again.");
  return {};
}

namespace {

// Checks the format, then the folder, and only then builds the book, so a refusal by either check
// leaves the disk untouched.
app::Answer download_manuscript_template(app::Call& call) {
  const auto format = parse_template_format(call.arg<std::string>("format"));
  const std::filesystem::path output = call.arg<std::string>("outputPath");
  if (!format)
    return make_error("Sorvel offers the manuscript template as a Word document (.docx) or Markdown (.md).");
  // Only the parent folder is looked up, since the file itself need not exist yet.
  // "/home/a/t.docx" asks for "/home/a", while "t.docx" is refused without asking.
  struct stat info {};
  // A bare file name has the empty folder as its parent, which names no place to write.
  if ((output.has_filename() && !output.has_parent_path()) ||
      (output.has_parent_path() && ::stat(output.parent_path().c_str(), &info) != 0))
    return make_error("That folder could not be found. Choose another location and try again.");
  // `*format` holds a value here because the empty case has returned above.
  if (auto built = build_manuscript_template(*format, output); !built) return std::move(built).take_error();
  return app::null_answer();
}

}  // namespace

void register_manuscript_template_command(app::AppContext& app) {
  app::register_command(app, "download_manuscript_template", download_manuscript_template);
}

}  // namespace sorvel::commands

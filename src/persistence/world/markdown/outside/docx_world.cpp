/*
 * Turns a .docx file into Markdown text, a set of pictures and a report of what was changed on the
 * way. map_docx_document first has the package checked, then hands a staged copy to the importer,
 * names the pictures by their content and finally lets Renderer walk the imported sections. The
 * picture names must be complete before the walk, because image blocks find them by asset id.
 * Findings that block the import are not errors: the mapping then comes back with its report but
 * without body or pictures.
 */
#include "src/persistence/world/markdown/outside/docx_world.hpp"

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "model/story/utf.hpp"
#include "src/export/world_reader/images/picture_conversion.hpp"
#include "src/import/docx_importer/docx_importer.hpp"
#include "src/import/staging_folder.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/world/markdown/vault/vault_links.hpp"
#include "src/persistence/world/portable_media/portable_image_links.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSourceLimit = 67'108'864;
constexpr std::uint64_t kImageLimit = 16'777'216;
constexpr std::uint64_t kTextLimit = 33'554'432;
constexpr std::size_t kTableColumns = 64;
constexpr std::size_t kTableRows = 1'000;

// Used for pictures in the text and for those added after it. map_docx_document searches the text
// for "](<name>)" to see which pictures are shown, so the form written here must keep containing
// that.
std::string picture_markdown(const std::string& name, std::string_view alt) {
  return world_image_markdown(name, alt, "") + "\n\n";
}

std::string runs_markdown(const std::vector<model::TextRun>& runs) {
  std::string out;
  for (const auto& run : runs) out += markdown_text_run(run);
  return out;
}

// The brackets are added before escaping, so they show as characters and cannot start a Markdown
// link.
std::string note_marker(std::string_view marker) {
  return "**" + escape_markdown_text("[" + std::string(marker) + "]") + "** ";
}

// Collects the text in `out` and raises the report's counters as it goes. It holds references
// only, so the pictures, the name and the report must outlive it. After an error `out` is left
// half written.
struct Renderer {
  const std::map<std::string, std::string>& pictures;
  const std::string& source_name;
  DocxImportReport& report;
  std::string out;

  Result<void> table(const model::TableBlock& table) {
    std::size_t columns = table.headers.size();
    // The widest row decides, not the header, so cells beyond the header are kept and shorter rows
    // are filled up.
    for (const auto& row : table.rows) columns = std::max(columns, row.size());
    if (columns > kTableColumns || table.rows.size() > kTableRows)
      return make_error("DOCX table exceeds 64 columns or 1,000 rows.");
    ++report.tables;
    // A table without any column is counted but writes nothing.
    if (columns == 0) return {};
    out += markdown_table_row(columns, table.headers);
    out += "|";
    for (std::size_t i = 0; i < columns; ++i) out += " --- |";
    out += "\n";
    for (const auto& row : table.rows) out += markdown_table_row(columns, row);
    out += "\n";
    return {};
  }

  Result<void> block(const model::ContentNode& node) {
    if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) {
      out += runs_markdown(paragraph->runs) + "\n\n";
      ++report.paragraphs;
    } else if (const auto* heading = std::get_if<model::Heading>(&node)) {
      // Markdown knows six heading levels: level 0 becomes "#", level 9 becomes "######".
      out += std::string(std::clamp<int>(heading->level, 1, 6), '#') + " " +
             escape_markdown_text(heading->text) + "\n\n";
      ++report.headings;
    } else if (std::holds_alternative<model::SceneBreak>(node)) {
      out += "* * *\n\n";
    } else if (const auto* image = std::get_if<model::ImageNode>(&node)) {
      const auto name = pictures.find(image->asset_id);
      // Every asset was given a name before rendering, so an unknown id stops the import rather
      // than losing the picture silently.
      if (name == pictures.end()) return make_error("A DOCX image could not be mapped.");
      // An alternative text the author left empty stays empty: only a picture without one is named.
      out += picture_markdown(name->second, image->alt_text ? *image->alt_text : source_name);
      ++report.images;
    } else if (const auto* list = std::get_if<model::ListBlock>(&node)) {
      std::size_t number = 0;
      for (const auto& item : list->items) {
        ++number;
        std::string text;
        // A line break inside an item is followed by two spaces, which keeps the next line
        // indented under its item.
        for (const char c : runs_markdown(item.runs))
          text += c == '\n' ? std::string("\n  ") : std::string(1, c);
        out += (list->list_type == "numbered" ? std::to_string(number) + "." : std::string("-")) + " " +
               text + "\n";
      }
      out += "\n";
      ++report.lists;
    } else if (const auto* grid = std::get_if<model::TableBlock>(&node)) {
      return table(*grid);
    } else if (const auto* footnote = std::get_if<model::FootnoteNode>(&node)) {
      out += note_marker(footnote->marker) + runs_markdown(footnote->content) + "\n\n";
      ++report.notes;
    } else if (const auto* endnote = std::get_if<model::EndnoteNode>(&node)) {
      out += note_marker(endnote->marker) + escape_markdown_text(endnote->content) + "\n\n";
      ++report.notes;
    } else {
      // An unknown kind of block ends the import, so nothing is dropped without notice.
      return make_error(
          "DOCX produced an unsupported content block; the original and current World are unchanged.");
    }
    return {};
  }

  // Front matter, chapters and back matter hand over their nodes. A Part has none and writes its
  // title as a heading, and a Volume calls this method again for the sections inside it.
  Result<void> sections(const std::vector<model::Section>& list) {
    for (const auto& section : list) {
      const std::vector<model::ContentNode>* nodes = nullptr;
      if (const auto* front = std::get_if<model::FrontMatterBlock>(&section))
        nodes = &front->nodes;
      else if (const auto* chapter = std::get_if<model::Chapter>(&section))
        nodes = &chapter->nodes;
      else if (const auto* back = std::get_if<model::BackMatterBlock>(&section))
        nodes = &back->nodes;
      else if (const auto* part = std::get_if<model::Part>(&section))
        out += "# " + escape_markdown_text(part->title) + "\n\n";
      else if (const auto* volume = std::get_if<model::Volume>(&section))
        if (auto inner = sections(volume->sections); !inner) return inner;
      if (nodes)
        for (const auto& node : *nodes)
          if (auto done = block(node); !done) return done;
    }
    return {};
  }
};

}  // namespace

std::string markdown_text_run(const model::TextRun& run) {
  const bool note = run.footnote_ref || run.endnote_ref;
  const std::string escaped = escape_markdown_text(note ? "[" + run.text + "]" : run.text);
  // A run of mere white space gets no marks, since asterisks around blanks would show up as
  // characters.
  if (model::utf::is_blank(escaped)) return escaped;
  const bool bold = run.bold.value_or(false), italic = run.italic.value_or(false);
  const char* mark = bold && italic ? "***" : bold ? "**" : italic ? "*" : "";
  // Unicode white space stays outside the marks (a no-break space inside them would leave the
  // asterisks showing).
  const std::string_view words = model::utf::trim(escaped);
  // Works because `words` is a view into `escaped`, so the pointers can be subtracted. A bold " hi
  // " has first = 1 and becomes " **hi** ", with both blanks outside.
  const std::size_t first = static_cast<std::size_t>(words.data() - escaped.data());
  return escaped.substr(0, first) + mark + std::string(words) + mark + escaped.substr(first + words.size());
}

std::string markdown_table_row(std::size_t columns, const std::vector<std::string>& cells) {
  std::string line = "| ";
  for (std::size_t i = 0; i < columns; ++i) {
    std::string literal;
    // Each cell is written as a quoted JSON string, so a line break inside becomes an escape and
    // cannot split the row. With two columns and the single cell a, the row reads "a" and ""
    // before Markdown escaping.
    json::append_quoted(literal, i < cells.size() ? std::string_view(cells[i]) : std::string_view());
    if (i > 0) line += " | ";
    line += escape_markdown_text(literal);
  }
  return line + " |\n";
}

Result<std::string> docx_sections_to_markdown(const std::vector<model::Section>& sections,
                                              const std::map<std::string, std::string>& pictures,
                                              const std::string& source_name, DocxImportReport& report) {
  Renderer renderer{pictures, source_name, report, {}};
  if (auto done = renderer.sections(sections); !done) return std::move(done).take_error();
  if (renderer.out.size() > kTextLimit) return make_error("Mapped DOCX text exceeds 32 MiB.");
  // `out` is a member, so without the move the whole text would be copied.
  return std::move(renderer.out);
}

Result<DocxMapping> map_docx_document(const fs::path& source, std::uint64_t asset_limit) {
  if (json::ascii_lower(source.extension().string()) != ".docx")
    return make_error(
        "Choose a local .docx file. Other Word and Google Docs formats are not supported here.");
  const std::string file_name = source.filename().string();
  if (!json::is_valid_utf8(file_name)) return make_error("DOCX filename must be Unicode.");
  auto bytes = read_file_limited(source, kSourceLimit);
  if (!bytes) return std::move(bytes).take_error();

  DocxMapping mapping;
  // Taken from the path and not from the contents, so the entry id stays the same when the
  // document at that path is edited.
  mapping.digest = content_hash_hex(json::lenient_utf8(source.string()));
  mapping.report.file = file_name;
  mapping.report.entry_id = "docx-entry-" + mapping.digest;
  mapping.name = source.stem().string();
  if (mapping.name.empty()) mapping.name = file_name;

  // Works on a copy of the bytes, because the original is moved into the mapping right after.
  auto parts = read_docx_package(*bytes, mapping.report);
  if (!parts) return std::move(parts).take_error();
  mapping.source = std::move(*bytes);
  // Callers must look at these two lists before using the body, which is still empty here.
  if (!mapping.report.blocked.empty() || !mapping.report.missing_media.empty()) return mapping;

  auto staging = importers::create_import_staging_dir();
  if (!staging) return std::move(staging).take_error();
  // The importer reads the very bytes that were checked, even if the source file changes
  // meanwhile. The folder belongs to `staging`, so the extracted pictures have to be read before
  // this function returns.
  const fs::path staged = (*staging)->path() / "source.docx";
  if (auto written = write_new_file_atomically(staged, mapping.source); !written)
    return std::move(written).take_error();
  auto book = importers::import_docx(staged, (*staging)->path(), importers::ChapterSplit::Never, {});
  if (const auto* failed = std::get_if<importers::ImportError>(&book)) return make_error(failed->text());
  const model::Book& imported = std::get<model::Book>(book);

  std::map<std::string, std::string> names;  // asset id -> World picture name
  // Starts with the source itself, as it counts towards the same limit as the pictures.
  std::uint64_t asset_bytes = mapping.source.size();
  for (const auto& asset : imported.assets) {
    auto image = read_file_limited((*staging)->path() / "assets" / asset.filename, kImageLimit);
    if (!image) return std::move(image).take_error();
    std::string extension = fs::path(asset.filename).extension().string();
    if (extension.size() < 2 || !json::is_valid_utf8(extension))
      return make_error("Missing DOCX image format.");
    // Converted before the hash and the size are taken, so the name and the limit both refer to
    // the bytes that are stored.
    if (json::ascii_lower(extension) == ".gif") {
      // A GIF travels as PNG, which every reader of the World shows.
      auto converted = exporting::world_reader::art::read_image_or_svg(*image);
      if (!converted) return make_error("Could not convert a DOCX image: " + converted.error());
      *image = std::move(*converted);
      extension = ".png";
      count_simplified(mapping.report, "imageFormat");
    }
    // Equal bytes with the same extension get the same name, so several asset ids can lead to one
    // stored picture.
    const std::string name = "docx-" + content_hash_hex(*image) + extension;
    // Counted before it is stored, a repeated picture too, though it then shares the stored file.
    if (asset_bytes + image->size() > asset_limit) return make_error("Mapped DOCX assets exceed 256 MiB.");
    if (!mapping.pictures.contains(name)) {
      asset_bytes += image->size();
      mapping.pictures.emplace(name, std::move(*image));
    }
    names[asset.id] = name;
  }

  auto text = docx_sections_to_markdown(imported.sections, names, file_name, mapping.report);
  if (!text) return std::move(text).take_error();
  // Pictures the text does not show still come in, after it.
  for (const auto& [id, name] : names)
    if (text->find("](<" + name + ">)") == std::string::npos) {
      *text += picture_markdown(name, file_name);
      // Two ids may share a name: once the first has added the picture, the search finds it and
      // the second adds nothing.
      ++mapping.report.images;
      count_simplified(mapping.report, "placement");
    }
  // Tested after the leftover pictures were added, so a document that holds only pictures is still
  // accepted.
  if (model::utf::is_blank(*text))
    return make_error("The DOCX contains no supported body content. No World was replaced.");
  mapping.body = std::move(*text);
  return mapping;
}

}  // namespace sorvel::persistence

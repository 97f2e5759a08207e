/*
 * Turns a DOCX package into a book by reading its parts one after another into a DocumentParts,
 * which the shared assembly step then builds from. The body and both kinds of notes add to one
 * tally of tracked changes, and the import stops with its own error kind if that tally isn't zero.
 * Pictures are copied into the staging folder only after this check. Styles, notes, numbering and
 * relationships are optional parts read as empty text when absent, whereas the package, the main
 * document and the pictures it links to must be readable.
 */
#include "src/import/docx_importer.hpp"

#include "src/archive/xml_events.hpp"
#include "src/import/docx_body_reader.hpp"
#include "src/import/docx_styles.hpp"
#include "src/import/manuscript_assembly.hpp"
#include "src/persistence/files/folder_walks.hpp"

namespace sorvel::importers {
namespace {

// Absence and a failed read look the same to the caller, so this suits parts the import can do
// without.
std::string optional_part(archive::ZipArchive& package, std::string_view name) {
  auto part = read_zip_entry(package, name);
  if (auto* text = std::get_if<std::string>(&part)) return std::move(*text);
  return "";
}

ImportResult<archive::ZipArchive> open_package(const std::filesystem::path& source) {
  std::error_code error;
  // The overload with an error code doesn't throw. A path whose state can't be determined is
  // reported as not existing.
  if (!std::filesystem::exists(source, error))
    return ImportError{ImportError::Kind::Io, "No such file or directory (os error 2)"};
  auto package = archive::ZipArchive::open_file(source);
  if (!package) return ImportError{ImportError::Kind::Zip, package.error()};
  return std::move(*package);
}

// Every picture relationship of the document, written into the assets folder.
ImportResult<std::map<std::string, model::ImageAsset>> extract_docx_images(
    archive::ZipArchive& package, const std::map<std::string, std::string>& relationships,
    const std::filesystem::path& assets) {
  std::map<std::string, model::ImageAsset> pictures;
  for (const auto& [id, target] : relationships) {
    // A target with a scheme lies outside the package, so there is no entry to read.
    if (target.find("://") != std::string::npos) continue;
    // A leading slash means the package root, anything else is relative to the document's folder:
    // "/word/media/a.png" and "media/a.png" both become "word/media/a.png". Calling front() relies
    // on read_relationships having left out empty targets.
    const std::string path = target.front() == '/' ? target.substr(target.find_first_not_of('/') == std::string::npos
                                                                       ? target.size()
                                                                       : target.find_first_not_of('/'))
                                                   : "word/" + target;
    auto media_type = image_media_type(path);
    // Relationships also lead to styles, notes and the like. The path's media type sorts these out
    // before anything is read.
    if (!media_type) continue;
    auto bytes = read_zip_entry(package, path);
    // Unlike a missing optional part, a picture that can't be read or staged ends the whole
    // import.
    if (auto* failure = std::get_if<ImportError>(&bytes))
      return ImportError{ImportError::Kind::Failed, "Could not read image " + path + ": " + failure->detail};
    auto staged = stage_picture(assets, path, std::get<std::string>(bytes), *media_type);
    if (auto* failure = std::get_if<std::string>(&staged))
      return ImportError{ImportError::Kind::Failed, "Could not prepare image " + path + ": " + *failure};
    // Keyed by relationship id, because that is what a paragraph's image references hold.
    pictures[id] = std::get<model::ImageAsset>(staged);
  }
  return pictures;
}

}  // namespace

std::map<std::string, std::string> read_relationships(std::string_view xml) {
  std::map<std::string, std::string> relationships;
  (void)archive::read_xml_events(xml, [&](const archive::XmlEvent& e) {
    if (e.kind == archive::XmlEventKind::StartElement && archive::local_name(e.name) == "Relationship") {
      auto id = archive::attribute_by_local_name(e, "Id");
      auto target = archive::attribute_by_local_name(e, "Target");
      // Entries without an id or target are skipped, and a repeated id keeps its last target.
      if (id && target && !id->empty() && !target->empty()) relationships[*id] = *target;
    }
    return archive::XmlNext::Continue;
  });
  return relationships;
}

ImportResult<model::Book> import_docx(const std::filesystem::path& source, const std::filesystem::path& staging,
                                      ChapterSplit split, const ImportProgress& progress) {
  report(progress, "reading", 0);
  auto opened = open_package(source);
  if (auto* failure = std::get_if<ImportError>(&opened)) return *failure;
  auto& package = std::get<archive::ZipArchive>(opened);
  DocumentParts parts;
  parts.relationships = read_relationships(optional_part(package, "word/_rels/document.xml.rels"));

  report(progress, "parsing", 1);
  auto document = read_zip_entry(package, "word/document.xml");
  if (auto* failure = std::get_if<ImportError>(&document)) return *failure;
  const auto heading_styles = read_docx_heading_styles(optional_part(package, "word/styles.xml"));
  // Shared by the body and both note parts, so a change tracked in a footnote alone also counts.
  TrackedChangeCounts counts;
  parts.blocks = read_docx_body(std::get<std::string>(document), counts);
  std::get<std::string>(document).clear();
  for (auto& block : parts.blocks) {
    auto* paragraph = std::get_if<ImportedParagraph>(&block);
    if (!paragraph || !paragraph->style_id) continue;
    // Rewrites the document's own style id to the value the heading table gives for it. Styles not
    // in that table keep their id.
    auto heading = heading_styles.find(*paragraph->style_id);
    if (heading != heading_styles.end()) paragraph->style_id = heading->second;
  }

  report(progress, "notes", 2);
  parts.footnotes = read_docx_notes(optional_part(package, "word/footnotes.xml"), "footnote", counts);
  parts.endnotes = read_docx_notes(optional_part(package, "word/endnotes.xml"), "endnote", counts);
  const std::string numbering = optional_part(package, "word/numbering.xml");
  // Has to come after the last part that counts changes, and comes before the assets folder is
  // made, so a refused document leaves no pictures behind.
  if (counts.insertions > 0 || counts.deletions > 0)
    return ImportError{ImportError::Kind::TrackedChanges, source_file_stem(source)};

  report(progress, "images", 3);
  const auto assets = staging / "assets";
  // The folder is made even when the document has no pictures.
  if (auto made = persistence::make_folders(assets); !made) return ImportError{ImportError::Kind::Io, made.error()};
  auto pictures = extract_docx_images(package, parts.relationships, assets);
  if (auto* failure = std::get_if<ImportError>(&pictures)) return *failure;
  parts.pictures = std::move(std::get<0>(pictures));

  report(progress, "building", 4);
  parts.bullet_lists = read_docx_bullet_lists(numbering);
  return assemble_imported_document(std::move(parts), source, split);
}

}  // namespace sorvel::importers

/*
 * Turns a DOCX package into a book in five reported steps, gathering what it reads in one
 * DocumentParts that is handed over for assembly at the end. Styles are copied onto the runs of
 * the main text and of both note parts before those are read. One set of tracked-change counts
 * runs through all three texts, so the refusal has to wait until the notes are done. The assets
 * folder is made only after that check, and pictures come last because naming a failed one needs
 * the blocks already read.
 */
#include "src/import/docx_importer/docx_importer.hpp"

#include <tuple>

#include "src/archive/xml_events.hpp"
#include "src/import/docx_importer/docx_body_reader.hpp"
#include "src/import/docx_importer/docx_styles.hpp"
#include "src/import/docx_importer/manuscript_assembly.hpp"
#include "src/persistence/files/folder_walks.hpp"

namespace sorvel::importers {
namespace {

// A part that cannot be read gives the same empty text as a part with nothing in it, and the error
// is dropped. Only parts the import can do without are read this way; the main document is not.
std::string optional_part(archive::ZipArchive& package, std::string_view name) {
  auto part = read_zip_entry(package, name);
  if (auto* text = std::get_if<std::string>(&part)) return std::move(*text);
  return "";
}

// How the author knows a picture: its description where the document gives one, and its entry.
std::string picture_name(const std::vector<ImportedBlock>& blocks, const std::string& id,
                         const std::string& path) {
  for (const auto& block : blocks) {
    const auto* p = std::get_if<ImportedParagraph>(&block);
    if (!p) continue;
    // References and descriptions are matched by index, so the loop stops at the shorter list. The
    // first non-empty description for the id wins, and the bytes around it are curly quotes in
    // UTF-8.
    for (std::size_t i = 0; i < p->image_refs.size() && i < p->image_descriptions.size(); ++i)
      if (p->image_refs[i] == id && !p->image_descriptions[i].empty())
        return "\xE2\x80\x9C" + p->image_descriptions[i] + "\xE2\x80\x9D (" + path + ")";
  }
  return path;
}

// Every picture relationship of the document, written into the assets folder.
ImportResult<std::map<std::string, model::ImageAsset>> extract_docx_images(
    archive::ZipArchive& package, const std::map<std::string, std::string>& relationships,
    const std::vector<ImportedBlock>& blocks, const std::filesystem::path& assets) {
  std::map<std::string, model::ImageAsset> pictures;
  for (const auto& [id, target] : relationships) {
    // A target with a scheme lies outside the package, so there is no entry to extract.
    if (target.find("://") != std::string::npos) continue;
    // Targets are relative to the folder of the main part, while a leading slash means the package
    // root: "media/a.png" and "/word/media/a.png" both become "word/media/a.png". Calling front()
    // relies on read_relationships having dropped empty targets.
    const std::string path = target.front() == '/'
                                 ? target.substr(target.find_first_not_of('/') == std::string::npos
                                                     ? target.size()
                                                     : target.find_first_not_of('/'))
                                 : "word/" + target;
    auto staged = stage_package_picture(package, path, assets);
    if (auto* failure = std::get_if<ImportError>(&staged)) {
      failure->picture = picture_name(blocks, id, path);
      return std::move(*failure);
    }
    // A relationship that yields no asset is passed over without an error; a failure, by contrast,
    // ends the whole extraction.
    if (auto& picture = std::get<std::optional<model::ImageAsset>>(staged))
      pictures[id] = std::move(*picture);
  }
  return pictures;
}

}  // namespace

std::map<std::string, std::string> read_relationships(std::string_view xml) {
  // The outcome of the XML pass is ignored, so damaged XML leaves the pairs gathered up to that
  // point.
  std::map<std::string, std::string> relationships;
  (void)archive::read_xml_events(xml, [&](const archive::XmlEvent& e) {
    if (e.kind == archive::XmlEventKind::StartElement && archive::local_name(e.name) == "Relationship") {
      auto id = archive::attribute_by_local_name(e, "Id");
      auto target = archive::attribute_by_local_name(e, "Target");
      if (id && target && !id->empty() && !target->empty()) relationships[*id] = *target;
    }
    return archive::XmlNext::Continue;
  });
  return relationships;
}

ImportResult<model::Book> import_docx(const std::filesystem::path& source,
                                      const std::filesystem::path& staging, ChapterSplit split,
                                      const ImportProgress& progress) {
  report(progress, "reading", 0);
  auto opened = open_package(source);
  if (auto* failure = std::get_if<ImportError>(&opened)) return *failure;
  // This refers into the opened result, which therefore has to stay alive until the last part is
  // read from it.
  auto& package = std::get<archive::ZipArchive>(opened);
  DocumentParts parts;
  parts.relationships = read_relationships(optional_part(package, "word/_rels/document.xml.rels"));

  report(progress, "parsing", 1);
  auto document = read_zip_entry(package, "word/document.xml");
  if (auto* failure = std::get_if<ImportError>(&document)) return *failure;
  auto styles = read_docx_styles(optional_part(package, "word/styles.xml"));
  if (!styles) return ImportError{ImportError::Kind::Xml, styles.error()};
  TrackedChangeCounts counts;
  {
    // The rewrite must precede the body reader, which gets only the rewritten text. The inner
    // scope lets that copy go as soon as the blocks are moved out.
    auto inlined = inline_style_properties(*styles, std::get<std::string>(document));
    if (!inlined) return ImportError{ImportError::Kind::Xml, inlined.error()};
    std::get<std::string>(document).clear();
    auto blocks = read_docx_body(*inlined, counts);
    if (!blocks) return ImportError{ImportError::Kind::Xml, blocks.error()};
    parts.blocks = std::move(*blocks);
  }

  report(progress, "notes", 2);
  const std::string footnotes = optional_part(package, "word/footnotes.xml");
  const std::string endnotes = optional_part(package, "word/endnotes.xml");
  const std::string numbering = optional_part(package, "word/numbering.xml");
  // The tuples hold pointers to the texts and to the note maps in parts, so the loop fills parts
  // directly. An absent part is empty text, which the rewrite passes through unchanged.
  for (auto [xml, element, notes] : {std::tuple{&footnotes, "footnote", &parts.footnotes},
                                     std::tuple{&endnotes, "endnote", &parts.endnotes}}) {
    auto inlined = inline_style_properties(*styles, *xml);
    if (!inlined) return ImportError{ImportError::Kind::Xml, inlined.error()};
    *notes = read_docx_notes(*inlined, element, counts);
  }
  if (counts.insertions > 0 || counts.deletions > 0)
    return ImportError{ImportError::Kind::TrackedChanges, source_file_stem(source)};

  report(progress, "images", 3);
  const auto assets = staging / "assets";
  if (auto made = persistence::make_folders(assets); !made)
    return ImportError{ImportError::Kind::Io, made.error()};
  // The pictures come from a second opening of the file, as the reading of its text is done.
  auto reopened = open_package(source);
  if (auto* failure = std::get_if<ImportError>(&reopened)) return *failure;
  auto pictures =
      extract_docx_images(std::get<archive::ZipArchive>(reopened), parts.relationships, parts.blocks, assets);
  if (auto* failure = std::get_if<ImportError>(&pictures)) return *failure;
  parts.pictures = std::move(std::get<0>(pictures));

  report(progress, "building", 4);
  parts.numbering = read_docx_numbering(numbering);
  parts.properties = read_document_properties(optional_part(package, "docProps/core.xml"));
  return assemble_imported_document(std::move(parts), source, split);
}

}  // namespace sorvel::importers

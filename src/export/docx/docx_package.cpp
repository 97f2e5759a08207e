/*
 * Builds a whole DOCX package in memory from a book and hands the bytes to the atomic file writer.
 * build_docx_package prepares the book, lists its nodes in reading order and fills one
 * DocxExportContext with numbered pictures and notes. The content types, relationships, document
 * text, media and note parts are written only once that context is complete, and they take their
 * names and numbers from it, which keeps them in agreement. The first error ends the export and
 * comes back in the Result. write_docx_package puts the storage lock and the output check around
 * the build, so a failed build writes nothing.
 */
#include "src/export/docx/docx_package.hpp"

#include <set>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/archive/zip_writer.hpp"
#include "src/export/common/folders/export_preparation.hpp"
#include "src/export/common/folders/project_assets.hpp"
#include "src/export/common/pictures/image_headers.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::exporting {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Serves both as the XML namespace of the relationship files and as the prefix of the core
// properties type, which brings its own slash. kOfficeRelationships below ends in a slash, so a
// bare word such as "styles" or "image" completes it.
constexpr std::string_view kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kOfficeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// "Normal" must stay the first style, with its name element and its "<w:rPr>" spelled exactly so:
// build_docx_package finds both by text search and edits the first match. w:sz counts half points,
// so 24 is 12 pt and 48 is 24 pt; spacing counts twentieths of a point, so 480 is 24 pt. Outline
// levels count from 0, which puts a scene title, with the value 1, on the second level.
constexpr std::string_view kStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
    "  <w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/><w:sz "
    "w:val=\"24\"/></w:rPr></w:style>\n"
    "  <w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
    "w:val=\"Normal\"/>"
    "<w:pPr><w:spacing w:before=\"480\" w:after=\"240\"/></w:pPr><w:rPr><w:b/><w:sz "
    "w:val=\"48\"/></w:rPr></w:style>\n"
    "  <w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn "
    "w:val=\"Normal\"/>"
    "<w:pPr><w:spacing w:before=\"360\" w:after=\"120\"/></w:pPr><w:rPr><w:b/><w:sz "
    "w:val=\"36\"/></w:rPr></w:style>\n"
    "  <w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/><w:basedOn "
    "w:val=\"Normal\"/>"
    "<w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr></w:style>\n"
    "  <w:style w:type=\"paragraph\" w:styleId=\"SorvelSceneTitle\"><w:name w:val=\"Sorvel Scene Title\"/>"
    "<w:basedOn w:val=\"Heading2\"/><w:next w:val=\"Normal\"/><w:pPr><w:outlineLvl "
    "w:val=\"1\"/></w:pPr></w:style>\n"
    "  <w:style w:type=\"character\" w:styleId=\"SorvelCode\"><w:name w:val=\"Sorvel Code\"/>"
    "<w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/></w:rPr></w:style>\n"
    "</w:styles>";

// Finds the asset by id, settles its format by MIME type, locates and reads its file, and takes
// the pixel size from the image header. The picture's number stays unset here; the caller assigns
// it, as only the caller knows how many pictures came before.
Result<DocxImage> resolve_picture(const model::Book& book, const std::string& asset_id,
                                  const std::filesystem::path& project) {
  std::size_t count = 0;
  const model::ImageAsset* asset = nullptr;
  // The loop runs to the end even after a match: the first match is kept, and the count tells
  // whether the id is shared by several assets, which is an error rather than a silent choice.
  for (const model::ImageAsset& candidate : book.assets)
    if (candidate.id == asset_id) ++count, asset = asset ? asset : &candidate;
  if (!asset) return make_error(docx_missing_asset_error());
  if (count > 1) return make_error("DOCX image identity is ambiguous");
  DocxImage image;
  // The extension chosen here names the media part and is also declared in the content types, so a
  // further format needs only its MIME type and extension added in this chain.
  if (asset->mime_type == "image/png")
    image.extension = "png";
  else if (asset->mime_type == "image/jpeg")
    image.extension = "jpeg";
  else if (asset->mime_type == "image/gif")
    image.extension = "gif";
  else
    return make_error(
        "DOCX supports embedded PNG, JPEG and GIF images. Convert this image before exporting.");
  image.mime_type = asset->mime_type;
  const AssetFile file = resolve_asset_file(project, asset->filename);
  switch (file.fault) {
    case AssetFileFault::folder_missing:
      return make_error("DOCX image folder is missing");
    case AssetFileFault::file_missing:
      return make_error("DOCX image file is missing");
    case AssetFileFault::outside:
      return make_error("DOCX image file is outside the project assets");
    case AssetFileFault::none:
      break;
  }
  // A read error passes on with its own message, unlike the folder and file faults above, which
  // get a DOCX wording.
  auto bytes = persistence::read_file(file.path, persistence::FileKind::Asset);
  if (!bytes) return std::move(bytes).take_error();
  // The header must be read before the bytes are moved into the image below.
  auto header = read_image_header(*bytes);
  if (!header) return make_error("DOCX image cannot be decoded");
  image.width = header->width;
  image.height = header->height;
  image.bytes = std::move(*bytes);
  return image;
}

// The note's runs when they spell its text, an empty list for an empty text included; else its
// text as one run without marks.
std::vector<model::TextRun> endnote_runs(const model::EndnoteNode& note) {
  // Runs that spell "ab" for the content "ab" keep their marks; runs that spell only "a" are
  // passed over, so no text of the note is lost.
  if (note.runs && model::plain_text_of_runs(*note.runs) == note.content) return *note.runs;
  return effective_text_runs(note.content, std::nullopt);
}

}  // namespace

// Walks depth first, so the nodes of a volume's sections stand where the volume stands. The list
// holds pointers into the given sections, which must outlive it and stay unchanged. It appends to
// out without clearing it, which the recursion relies on; a section without a node list adds
// nothing.
void collect_manuscript_nodes(const std::vector<model::Section>& sections,
                              std::vector<const model::ContentNode*>& out) {
  for (const model::Section& section : sections) {
    if (auto* volume = std::get_if<model::Volume>(&section)) {
      collect_manuscript_nodes(volume->sections, out);
      continue;
    }
    if (const auto* nodes = section_nodes(section))
      for (const model::ContentNode& node : *nodes) out.push_back(&node);
  }
}

// Searches the whole JSON tree, so a reference counts at any depth, in a list item as in a plain
// run. A key whose value is not a string is no reference, but its value is still searched. The
// sets keep each id once, however often it is referred to.
void collect_note_references(const json::Value& value, std::set<std::string>& footnotes,
                             std::set<std::string>& endnotes) {
  if (value.is_object()) {
    if (const auto* ref = value.find("footnoteRef"); ref && ref->is_string())
      footnotes.insert(ref->as_string());
    if (const auto* ref = value.find("endnoteRef"); ref && ref->is_string())
      endnotes.insert(ref->as_string());
    for (const auto& [key, member] : value.as_object()) collect_note_references(member, footnotes, endnotes);
  } else if (value.is_array()) {
    for (const auto& element : value.as_array()) collect_note_references(element, footnotes, endnotes);
  }
}

// Relationship ids come in three forms that cannot clash: "rId1" for the styles, "image" with a
// number, and the bare name of a notes part. Targets are relative to the word folder, so PNG
// picture 2 has the id "image2" and the target "media/image2.png".
std::string write_docx_document_rels(const DocxPackageTables& tables) {
  std::string out = std::string(kDeclaration) + "<Relationships xmlns=\"" +
                    std::string(kPackageRelationships) + "\">\n  <Relationship Id=\"rId1\" Type=\"" +
                    std::string(kOfficeRelationships) + "styles\" Target=\"styles.xml\"/>\n";
  for (const auto& [id, image] : tables.images) {
    out += "<Relationship Id=\"image" + std::to_string(image.number) + "\" Type=\"" +
           std::string(kOfficeRelationships) + "image\" Target=\"media/image" + std::to_string(image.number) +
           "." + image.extension + "\"/>";
  }
  for (std::string_view kind : {"footnotes", "endnotes"}) {
    // An empty table gets no relationship, just as write_docx_media_and_note_parts makes no part
    // for it; the two tests must stay alike, or a relationship would point to nothing.
    if ((kind == "footnotes" ? tables.footnotes : tables.endnotes).empty()) continue;
    out += "<Relationship Id=\"" + std::string(kind) + "\" Type=\"" + std::string(kOfficeRelationships) +
           std::string(kind) + "\" Target=\"" + std::string(kind) + ".xml\"/>";
  }
  return out + "</Relationships>";
}

namespace {

// Takes the singular name and adds the "s" for the root: "footnote" gives w:footnotes around
// w:footnote entries. Entries follow the map's order by note id, not by number: if "b" is note 1
// and "a" is note 2, note 2 is written first. The w:id attribute carries the number.
std::string notes_part(std::string_view element, const std::map<std::string, DocxNote>& notes) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:" + std::string(element) + "s xmlns:w=\"" +
                    std::string(kMain) + "\">";
  const DocxExportContext empty;
  for (const auto& [id, note] : notes) {
    // The paragraph keeps its closing line feed, the only one in the part.
    const std::string paragraph = docx_paragraph_runs(note.runs, "Normal", "", empty);
    out += "<w:" + std::string(element) + " w:id=\"" + std::to_string(note.number) + "\">" + paragraph +
           "</w:" + std::string(element) + ">";
  }
  return out + "</w:" + std::string(element) + "s>";
}

}  // namespace

// Names are full paths inside the package. Less the "word/" prefix, they must equal the targets in
// write_docx_document_rels, and both are built from the same number and extension.
std::vector<std::pair<std::string, std::string>> write_docx_media_and_note_parts(
    const DocxPackageTables& tables) {
  std::vector<std::pair<std::string, std::string>> parts;
  for (const auto& [id, image] : tables.images)
    parts.emplace_back("word/media/image" + std::to_string(image.number) + "." + image.extension,
                       image.bytes);
  if (!tables.footnotes.empty())
    parts.emplace_back("word/footnotes.xml", notes_part("footnote", tables.footnotes));
  if (!tables.endnotes.empty())
    parts.emplace_back("word/endnotes.xml", notes_part("endnote", tables.endnotes));
  return parts;
}

std::string docx_missing_asset_error() { return "DOCX image asset is missing"; }

// Call it only on a failed result; the error is moved out, and its message alone is kept.
std::string zip_error_text(Result<void>&& failed) { return std::move(failed).take_error().message; }

// The book's title, author, description and language as the file's own properties, so that a
// word processor (and a later import) knows the manuscript by them. No dates: the package is the
// same bytes for the same book.
std::string docx_core_properties(const model::BookMetadata& metadata) {
  std::string out = std::string(kDeclaration) +
                    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                    "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
  // A blank text writes no element at all. The name goes into the tags as it is, so it must be a
  // valid element name; only the text is escaped.
  const auto element = [&](std::string_view name, std::string_view text) {
    if (model::utf::is_blank(text)) return;
    out += "<dc:" + std::string(name) + ">" + escape_xml_attr(text) + "</dc:" + std::string(name) + ">";
  };
  element("title", metadata.title);
  element("creator", metadata.author_name);
  if (metadata.description) element("description", *metadata.description);
  element("language", metadata.language);
  return out + "</cp:coreProperties>";
}

Result<std::string> build_docx_package(const model::Book& stored,
                                       const std::optional<DocxSceneOptions>& scenes,
                                       const std::optional<std::filesystem::path>& project) {
  // No scene options, or an empty marker, also pass; any other text than the two listed is refused
  // before any work is done.
  if (scenes && !scenes->scene_marker.empty() && scenes->scene_marker != "***" &&
      scenes->scene_marker != "* * *")
    return make_error("Unsupported DOCX scene marker");
  // Branch marks added, named styles resolved and text frames read into their chapters, on a copy.
  auto prepared = prepare_book_for_text_export(stored);
  if (!prepared) return std::move(prepared).take_error();
  // Refers to the prepared copy when there is one, else to the stored book. The nodes collected
  // below point into it, so prepared must live until the package is built.
  const model::Book& book = *prepared ? **prepared : stored;
  std::vector<const model::ContentNode*> nodes;
  collect_manuscript_nodes(book.sections, nodes);
  // The pictures inside styled story blocks are embedded like picture blocks, after them.
  const std::vector<model::ContentNode> story_images =
      model::story_block_figure_images(nodes, book.metadata.language);
  for (const model::ContentNode& image : story_images) nodes.push_back(&image);

  // References are gathered before any note is numbered, because a note that none of these blocks
  // refers to gets no number and no entry in the notes part.
  std::set<std::string> footnote_refs, endnote_refs;
  // References count wherever they stand in these blocks' stored form, list items included.
  for (const model::ContentNode* node : nodes) {
    if (std::holds_alternative<model::Paragraph>(*node) || std::holds_alternative<model::Heading>(*node) ||
        std::holds_alternative<model::BlockQuote>(*node) || std::holds_alternative<model::ListBlock>(*node))
      collect_note_references(model::write_content_node(*node), footnote_refs, endnote_refs);
  }

  DocxExportContext context;
  context.language = book.metadata.language;
  std::uint32_t footnote_number = 0, endnote_number = 0;
  for (const model::ContentNode* node : nodes) {
    if (auto* image = std::get_if<model::ImageNode>(node)) {
      // Each picture block has its own number, while a picture file is numbered once per asset.
      // Blocks showing the assets A, A, B get block numbers 1, 2, 3, but only pictures 1 and 2 are
      // stored. The size is read before the insertion, so numbers start at 1.
      const auto block = static_cast<std::uint32_t>(context.image_blocks.size() + 1);
      if (!context.image_blocks.emplace(image->id, block).second)
        return make_error("DOCX image block identity is ambiguous");
      // Without a project folder a picture block still gets its number, but no file is looked up
      // and no media part is made.
      if (!project || context.images.count(image->asset_id)) continue;
      auto picture = resolve_picture(book, image->asset_id, *project);
      if (!picture) return std::move(picture).take_error();
      picture->number = static_cast<std::uint32_t>(context.images.size() + 1);
      context.images.emplace(image->asset_id, std::move(*picture));
    } else if (auto* f = std::get_if<model::FootnoteNode>(node); f && footnote_refs.count(f->id)) {
      if (context.footnotes.count(f->id))
        return make_error("DOCX export cannot resolve duplicate footnote identities");
      context.footnotes.emplace(f->id, DocxNote{++footnote_number, f->content});
    } else if (auto* e = std::get_if<model::EndnoteNode>(node); e && endnote_refs.count(e->id)) {
      if (context.endnotes.count(e->id))
        return make_error("DOCX export cannot resolve duplicate endnote identities");
      context.endnotes.emplace(e->id, DocxNote{++endnote_number, endnote_runs(*e)});
    }
  }
  // This check waits for the end of the loop above, since a definition may stand after the block
  // that refers to it.
  for (const std::string& id : footnote_refs)
    if (!context.footnotes.count(id))
      return make_error("DOCX export found a note reference without its definition");
  for (const std::string& id : endnote_refs)
    if (!context.endnotes.count(id))
      return make_error("DOCX export found a note reference without its definition");

  std::string types =
      std::string(kDeclaration) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
      "  <Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
      "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
      "  <Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
      "  <Override PartName=\"/word/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"
      "  <Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n";
  std::string relationships = write_docx_document_rels(context);
  // A package may declare an extension only once, so two PNG files and one JPEG add two Default
  // elements, not three.
  std::set<std::string> extensions;
  for (const auto& [id, image] : context.images) {
    if (extensions.insert(image.extension).second)
      types += "<Default Extension=\"" + image.extension + "\" ContentType=\"" + image.mime_type + "\"/>";
  }
  for (std::string_view kind : {"footnotes", "endnotes"}) {
    // The same emptiness test decides on the relationship and on the part itself; the three places
    // must change together.
    const bool present = kind == "footnotes" ? !context.footnotes.empty() : !context.endnotes.empty();
    if (!present) continue;
    types += "<Override PartName=\"/word/" + std::string(kind) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." +
             std::string(kind) + "+xml\"/>";
  }
  types += "</Types>";

  std::string styles = std::string(kDeclaration) + std::string(kStyles);
  const auto& direction = book.metadata.writing_direction;
  // An absent direction equals neither text, so the optional is read below only when it holds a
  // value. With any other direction the styles stay as they are.
  if (direction == "rtl" || direction == "ltr") {
    const std::string name = "<w:name w:val=\"Normal\"/>";
    // The first match is the name of the style "Normal", and the headings inherit the direction
    // through basedOn. The paragraph properties land before the style's "<w:rPr>", the order the
    // format asks for.
    styles.insert(styles.find(name) + name.size(), std::string("<w:pPr><w:bidi w:val=\"") +
                                                       (*direction == "rtl" ? "1" : "0") + "\"/></w:pPr>");
  }
  if (!book.metadata.language.empty()) {
    const std::string language = escape_xml_attr(book.metadata.language);
    // Replaces the seven characters of the first "<w:rPr>", which belongs to "Normal", with the
    // same tag followed by the language. The direction inserted above contains no "<w:rPr>", so it
    // does not shift which match comes first.
    styles.replace(styles.find("<w:rPr>"), 7,
                   "<w:rPr><w:lang w:val=\"" + language + "\" w:bidi=\"" + language + "\"/>");
  }

  archive::ZipWriter zip = archive::new_zip_writer();  // the fixed time 1980-01-01 00:00
  // Every part the archive writer cannot add answers with the writer's own text.
  auto add = [&](const std::string& name, std::string_view bytes) -> Result<void> {
    if (auto r = zip.add_deflated(name, bytes); !r) return make_error(zip_error_text(std::move(r)));
    return {};
  };
  if (auto r = add("[Content_Types].xml", types); !r) return std::move(r).take_error();
  if (auto r =
          add("_rels/.rels", std::string(kDeclaration) + "<Relationships xmlns=\"" +
                                 std::string(kPackageRelationships) + "\"><Relationship Id=\"rId1\" Type=\"" +
                                 std::string(kOfficeRelationships) +
                                 "officeDocument\" Target=\"word/document.xml\"/><Relationship Id=\"rId2\" "
                                 "Type=\"" + std::string(kPackageRelationships) +
                                 "/metadata/core-properties\" Target=\"docProps/core.xml\"/></Relationships>");
      !r)
    return std::move(r).take_error();
  if (auto r = add("docProps/core.xml", docx_core_properties(book.metadata)); !r) return std::move(r).take_error();
  if (auto r = add("word/_rels/document.xml.rels", relationships); !r) return std::move(r).take_error();
  if (auto r = add("word/styles.xml", styles); !r) return std::move(r).take_error();
  // The document text gets the same context as the relationships, so the picture and note numbers
  // it uses are those already written there.
  if (auto r =
          add("word/document.xml", docx_document_xml(book.sections, book.metadata.language, scenes, context));
      !r)
    return std::move(r).take_error();
  for (const auto& [name, bytes] : write_docx_media_and_note_parts(context)) {
    if (auto r = add(name, bytes); !r) return std::move(r).take_error();
  }
  return archive::finish_zip_writer(zip);
}

Result<void> write_docx_package(const model::Book& book, const std::filesystem::path& output,
                                const std::optional<DocxSceneOptions>& scenes,
                                const std::optional<std::filesystem::path>& project) {
  // The marker is tested here as well as in build_docx_package, so that a bad one is refused
  // before the lock is taken and the output path is checked.
  if (scenes && !scenes->scene_marker.empty() && scenes->scene_marker != "***" &&
      scenes->scene_marker != "* * *")
    return make_error("Unsupported DOCX scene marker");
  // The guard lives to the end of the function, so the output check, the reading of the pictures
  // and the write all happen under one lock. The output is checked before the build, which spares
  // the work when the path is refused.
  persistence::StorageGuard guard = persistence::storage_lock();
  if (auto r = persistence::check_export_output(output); !r) return std::move(r).take_error();
  auto bytes = build_docx_package(book, scenes, project);
  if (!bytes) return std::move(bytes).take_error();
  return persistence::write_file_atomically_owned(output, std::move(*bytes));
}

}  // namespace sorvel::exporting

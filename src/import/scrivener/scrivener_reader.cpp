/*
 * Turns a Scrivener project on disk into either a book made from its draft folder or a list of
 * documents from outside it. Both entry points begin with open_project and then look for the
 * draft, whose address in the binder's item list sets it apart from the other top-level items.
 * Documents are read by id through the same two functions, one for content and one for synopsis.
 * Failing to open the project ends the import, while a document whose content cannot be read is
 * marked and the run goes on.
 */
#include "src/import/scrivener/scrivener_reader.hpp"

#include "json/utf8/lenient_utf8.hpp"
#include "model/story/utf.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "src/import/assembly/title_from_filename.hpp"
#include "src/import/comments/manuscript_comments.hpp"
#include "src/import/formats/rtf_manuscript.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/domain/story_blocks/block_texts.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

// A file of the author's own project: reached through a link or of any size, it is read.
// Nothing for a missing file; an error for any other failure.
Result<std::optional<std::string>> read_project_file(const fs::path& path, p::FileKind kind) {
  const p::OpenOutcome opened = p::open_for_reading(path, p::Links::Follow, UINT64_MAX);
  // A missing file is a success holding nothing, so callers test twice: !bytes for a failure,
  // !*bytes for a missing file.
  if (opened.problem == p::OpenProblem::Missing) return std::optional<std::string>{};
  if (opened.problem != p::OpenProblem::None)
    return make_error(p::open_problem_text(path, opened.problem, opened.error, kind));
  auto bytes = p::read_open_file(opened.file, path, kind, UINT64_MAX);
  if (!bytes) return std::move(bytes).take_error();
  return std::optional<std::string>(std::move(*bytes));
}

// Owns the binder tree. The item pointers that find_draft_folder and collect_text_items give point
// into it, so it must stay alive and unchanged while they are used.
struct OpenedProject {
  ScrivenerProjectLocation location;
  ScrivenerBinder binder;
};

Result<OpenedProject> open_project(const fs::path& source) {
  auto location = locate_scrivener_project(source);
  if (!location) return std::move(location).take_error();
  auto bytes = read_project_file(location->binder_file, p::FileKind::Book);
  if (!bytes || !*bytes) return make_error("SCRIVENER_BINDER_UNREADABLE");
  auto binder = parse_scrivener_binder(**bytes);
  if (!binder) return std::move(binder).take_error();
  return OpenedProject{std::move(*location), std::move(*binder)};
}

// The document's folder, or none when the id cannot stand as one plain path component.
std::optional<fs::path> document_folder(const fs::path& project, const std::string& id) {
  // The id becomes one step of a path, so anything that could turn it into several is refused:
  // ".." would name Files instead of a folder in Data, and an id starting with "/" would replace
  // the whole path when appended.
  if (id.empty() || id == "." || id == ".." || id.find_first_of("/\\:") != std::string::npos)
    return std::nullopt;
  return project / "Files" / "Data" / id;
}

// The book title from the project folder's name without its extension ("Novel.scriv" gives
// "Novel").
std::optional<std::string> title_from_project_folder(const fs::path& folder) {
  // "Novel.scriv/" and "Novel.scriv/." name the folder Novel.scriv; "." and "a/.." name none.
  std::string_view text = folder.native();
  // Each round strips slashes and then one trailing dot. "Novel.scriv/." loses its dot, then its
  // slash, and the loop stops at "Novel.scriv"; "." ends up empty.
  for (;;) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    if (text == "." || text.ends_with("/.")) {
      text.remove_suffix(1);
      continue;
    }
    break;
  }
  const auto slash = text.rfind('/');
  const fs::path name(std::string(slash == std::string_view::npos ? text : text.substr(slash + 1)));
  if (name.empty() || name == "..") return std::nullopt;
  const std::string stem = name.stem().string();
  if (stem.empty() || json::lenient_utf8(stem) != stem) return std::nullopt;
  std::string title = title_from_filename(stem);
  if (title.empty()) return std::nullopt;
  return title;
}

std::optional<std::string> front_matter_role_of(const std::string& title) {
  const std::string key = lower_unicode(std::string(model::utf::trim(title)));
  if (key == "epigraph") return "epigraph";
  if (key == "copyright" || key == "copyright page") return "copyright";
  if (key == "title page") return "title_page";
  if (key == "dedication") return "dedication";
  return std::nullopt;
}

bool is_trash(const BinderItem& item) { return item.type == "TrashFolder"; }

}  // namespace

// Runs are joined with nothing between them, as a run may end inside a word; list items and the
// pieces of other blocks are parted by line breaks. A node of blanks trims to an empty string,
// which walk_binder_for_world skips.
std::string content_node_plain_text(const model::ContentNode& node) {
  std::string text;
  const auto join = [&text](const std::vector<model::TextRun>& runs) {
    for (const auto& run : runs) text += run.text;
  };
  if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) {
    join(paragraph->runs);
  } else if (const auto* quote = std::get_if<model::BlockQuote>(&node)) {
    join(quote->runs);
  } else if (const auto* list = std::get_if<model::ListBlock>(&node)) {
    for (std::size_t i = 0; i < list->items.size(); ++i) {
      if (i > 0) text += "\n";
      join(list->items[i].runs);
    }
  } else {
    for (const auto& piece : domain::block_text_pieces(node)) text += (text.empty() ? "" : "\n") + piece;
  }
  return std::string(model::utf::trim(text));
}

// Three outcomes the callers tell apart: monostate when the id gives no folder or content.rtf is
// missing, UnreadableDocument when reading or the RTF conversion fails, else the nodes.
std::variant<std::monostate, UnreadableDocument, std::vector<model::ContentNode>>
read_binder_document_content(const fs::path& project_folder, const std::string& id,
                             ImportedPictures& pictures) {
  const auto folder = document_folder(project_folder, id);
  if (!folder) return std::monostate{};
  auto bytes = read_project_file(*folder / "content.rtf", p::FileKind::Book);
  if (!bytes) return UnreadableDocument{};
  if (!*bytes) return std::monostate{};
  auto nodes = rtf_to_content_nodes(decode_text_lossy(**bytes), pictures);
  if (!nodes) return UnreadableDocument{};
  return std::move(*nodes);
}

// Unlike the content, a synopsis that cannot be read is not reported: a read failure gives none,
// just like a missing file or blank text.
std::optional<std::string> read_binder_synopsis(const fs::path& project_folder, const std::string& id) {
  const auto folder = document_folder(project_folder, id);
  if (!folder) return std::nullopt;
  auto bytes = read_project_file(*folder / "synopsis.txt", p::FileKind::Text);
  if (!bytes || !*bytes) return std::nullopt;
  std::string synopsis = std::string(model::utf::trim(json::replace_invalid_utf8(**bytes)));
  if (synopsis.empty()) return std::nullopt;
  return synopsis;
}

Result<ScrivenerManuscript> read_scrivener_manuscript(const fs::path& source, const fs::path& staging,
                                                      const ImportProgress& progress) {
  auto project = open_project(source);
  if (!project) return std::move(project).take_error();
  const ScrivenerBinder& binder = project->binder;
  const fs::path& folder = project->location.project_folder;
  const BinderItem* draft = find_draft_folder(binder.items);
  if (!draft) return make_error("SCRIVENER_NO_DRAFT");

  ImportedPictures pictures;
  pictures.folder = staging / "assets";
  const auto total = static_cast<std::uint32_t>(collect_text_items(*draft).size());
  std::uint32_t parts = 0, chapters = 0, index = 0;
  ScrivenerManuscript manuscript;
  std::vector<model::Section> sections;
  for (const BinderItem& child : draft->children) {
    // Holds the child itself, if it is text, and then the texts below it. A folder with three
    // documents gives a part and three sections; one with a single document gives just that
    // section and uses up no part number.
    const auto documents = collect_text_items(child);
    // A folder of several documents stands before them as a part; folders below are flattened.
    if (child.type != "Text" && documents.size() > 1) {
      model::Part part;
      part.id = p::new_uuid_v4();
      part.title = binder_item_title(child.title);
      part.part_number = ++parts;
      sections.emplace_back(std::move(part));
    }
    for (const BinderItem* document : documents) {
      if (progress) progress("documents", index, total);
      ++index;
      const std::string title = binder_item_title(document->title);
      std::vector<model::ContentNode> nodes;
      // An unreadable document still gets its section, with no nodes, and its title is listed. One
      // without content.rtf gets an empty section too, but no mention.
      auto content = read_binder_document_content(folder, document->id, pictures);
      if (std::holds_alternative<UnreadableDocument>(content))
        manuscript.unreadable.push_back(title);
      else if (auto* read = std::get_if<std::vector<model::ContentNode>>(&content))
        nodes = std::move(*read);
      std::optional<std::string> synopsis = read_binder_synopsis(folder, document->id);

      // Front matter is tested first, then back matter; the rest are chapters. The chapter count
      // rises only in the last branch, so of Dedication, One, Two, the document One is chapter 1
      // and Two is chapter 2.
      if (auto role = front_matter_role_of(title)) {
        model::FrontMatterBlock front;
        front.id = p::new_uuid_v4();
        front.role = *role;
        front.title = title;
        front.nodes = std::move(nodes);
        sections.emplace_back(std::move(front));
      } else if (is_back_matter_heading(title)) {
        model::BackMatterBlock back;
        back.id = p::new_uuid_v4();
        back.role = back_matter_role_from_heading(title);
        back.title = title;
        back.nodes = std::move(nodes);
        sections.emplace_back(std::move(back));
      } else {
        model::Chapter chapter = new_chapter(title, ++chapters);
        chapter.nodes = std::move(nodes);
        chapter.synopsis = std::move(synopsis);
        // Ids went through normalize_binder_id both in the definitions and in the items, so the
        // keys compare directly. An id without a definition leaves the chapter without a label.
        if (document->label_id)
          if (auto name = binder.label_names.find(*document->label_id); name != binder.label_names.end())
            chapter.labels = {name->second};
        if (document->status_id)
          if (auto name = binder.status_names.find(*document->status_id); name != binder.status_names.end())
            chapter.card_status = name->second;
        sections.emplace_back(std::move(chapter));
      }
    }
  }
  if (sections.empty()) return make_error("SCRIVENER_DRAFT_EMPTY");

  for (const BinderItem& item : binder.items) {
    // Compared by address: draft points into this same vector, so item must stay a reference; a
    // copy would never match and the draft would be counted as left behind.
    if (&item == draft || is_trash(item)) continue;
    const auto documents = collect_text_items(item);
    if (documents.empty()) continue;
    manuscript.left_behind.push_back(binder_item_title(item.title));
    manuscript.left_behind_documents += static_cast<std::uint32_t>(documents.size());
  }
  manuscript.book =
      new_imported_book(title_from_project_folder(folder).value_or("Imported Book"), std::move(sections));
  manuscript.book.assets = std::move(pictures.assets);
  manuscript.pictures_dropped = pictures.skipped;
  return manuscript;
}

namespace {

// One item and its children, depth first: a text document is kept with the titles of the items
// around it, a folder only passes its title down, and anything else is listed as not text.
void walk_binder_for_world(const fs::path& project_folder, const BinderItem& item,
                           std::vector<std::string>& folders, ImportedPictures& pictures,
                           ScrivenerWorldSources& sources) {
  const std::string title = binder_item_title(item.title);
  if (item.type == "Text") {
    ScrivenerDocument document;
    document.id = item.id;
    document.title = title;
    document.folders = folders;
    auto content = read_binder_document_content(project_folder, item.id, pictures);
    document.unreadable = std::holds_alternative<UnreadableDocument>(content);
    if (auto* nodes = std::get_if<std::vector<model::ContentNode>>(&content))
      for (const auto& node : *nodes)
        if (std::string text = content_node_plain_text(node); !text.empty())
          document.text += (document.text.empty() ? "" : "\n\n") + text;
    document.synopsis = read_binder_synopsis(project_folder, item.id);
    sources.documents.push_back(std::move(document));
  } else if (!(item.type.size() >= 6 && item.type.ends_with("Folder"))) {
    sources.not_text.push_back(title);
  }
  // Done for text items too: below a text "Anna" in the folder "People", a child gets the folders
  // People and Anna. The pop after the loop restores the list for the next sibling.
  folders.push_back(title);
  for (const auto& child : item.children)
    walk_binder_for_world(project_folder, child, folders, pictures, sources);
  folders.pop_back();
}

}  // namespace

Result<ScrivenerWorldSources> read_scrivener_world_sources(const fs::path& source) {
  auto project = open_project(source);
  if (!project) return std::move(project).take_error();
  const fs::path& folder = project->location.project_folder;
  // May be null, which is no error here: no item's address equals null, so every top-level item
  // but the trash is walked. With a draft found, that one is left out as well.
  const BinderItem* draft = find_draft_folder(project->binder.items);
  ScrivenerWorldSources sources;
  sources.title = title_from_project_folder(folder);
  ImportedPictures pictures;  // no folder: every picture is counted as dropped
  std::vector<std::string> folders;
  for (const BinderItem& item : project->binder.items)
    if (&item != draft && !is_trash(item)) walk_binder_for_world(folder, item, folders, pictures, sources);
  sources.pictures_dropped = pictures.skipped;
  return sources;
}

}  // namespace sorvel::importers

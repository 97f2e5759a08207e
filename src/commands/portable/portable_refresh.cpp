/*
 * Brings the manuscript folder in line with the book while leaving outside edits alone. It first
 * loads every draft, then renders each section, hashes the text and compares that hash with the
 * file on disk and with the hash recorded at the last write; the three together decide whether to
 * write, replace, just record or report a conflict. The settings carry those records from one
 * refresh to the next and are saved as the work proceeds. Files of sections that no longer exist
 * are dealt with last, once every current key is known. An error ends the refresh at once, and
 * conflicts gathered so far are then not returned.
 */
#include "src/commands/portable/portable_refresh.hpp"

#include <set>

#include "json/text.hpp"
#include "model/hash/sha256.hpp"
#include "src/export/common/sections/division_titles.hpp"
#include "src/export/manuscript/section_text.hpp"
#include "src/import/reimport/illustration_table.hpp"
#include "src/persistence/drafts/draft_operations.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands::portable {

namespace j = sorvel::json;
namespace p = sorvel::persistence;

SORVEL_JSON_RECORD_TABLE(PortableConflict, "PortableConflict", j::RecordOptions{},
                         j::field<&PortableConflict::key>("key"), j::field<&PortableConflict::path>("path"),
                         j::field<&PortableConflict::draft_id>("draftId"),
                         j::field<&PortableConflict::section_id>("sectionId"));

SORVEL_JSON_RECORD_TABLE(PortableStatus, "PortableStatus", j::RecordOptions{},
                         j::field<&PortableStatus::folder>("folder", j::optional, j::null_when_absent),
                         j::field<&PortableStatus::format>("format", j::optional, j::null_when_absent),
                         j::field<&PortableStatus::conflicts>("conflicts"),
                         j::field<&PortableStatus::message>("message", j::optional, j::null_when_absent));

namespace {

// Owns its book, because the chapters collected from it point into its sections; the list must not
// change while they are in use.
struct DraftBook {
  std::string id;
  std::string name;
  model::Book book;
};

// Walks depth first in book order. A volume adds only its children and gets no entry itself, while
// a part gets one. Each entry keeps the address of its section, so the book must outlive the list
// and stay unmodified.
void walk_sections(const std::vector<model::Section>& sections, const std::string& language,
                   std::vector<PortableChapter>& out) {
  for (const auto& section : sections) {
    if (const auto* volume = std::get_if<model::Volume>(&section)) {
      walk_sections(volume->sections, language, out);
    } else if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) {
      out.push_back({exporting::default_front_matter_title(*front, language), &section, front->id});
    } else if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
      out.push_back({chapter->title, &section, chapter->id});
    } else if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) {
      out.push_back({exporting::default_back_matter_title(*back, language), &section, back->id});
    } else if (const auto* part = std::get_if<model::Part>(&section)) {
      out.push_back({part->title, &section, part->id});
    }
  }
}

const char* picture_extension(const std::string& mime_type) {
  if (mime_type == "image/svg+xml") return "svg";
  if (mime_type == "image/jpeg") return "jpg";
  if (mime_type == "image/webp") return "webp";
  if (mime_type == "image/png") return "png";
  if (mime_type == "image/gif") return "gif";
  return nullptr;
}

// Copies the section's pictures into "Assets" (each named by its content, written once) and
// appends one link per picture to the section's text.
Result<void> copy_portable_pictures(const PortableSettings& settings, const fs::path& project,
                                    const model::Book& book, const model::Section& section,
                                    std::string& text) {
  // A set gives each picture once and in a fixed order. The links become part of the hashed text,
  // so a varying order would make an unchanged section look changed.
  const std::set<std::string> ids = importers::collect_asset_references(model::write_section(section));
  for (const auto& id : ids) {
    const model::ImageAsset* asset = nullptr;
    for (const auto& candidate : book.assets) {
      if (candidate.id == id) {
        asset = &candidate;
        break;
      }
    }
    if (asset == nullptr) continue;
    const char* extension = picture_extension(asset->mime_type);
    // References without an asset and pictures of other types are passed over without an error;
    // the section is still written, just without that link.
    if (extension == nullptr) continue;
    auto source = p::resolve_project_child_path(project, "assets/" + asset->filename, p::ChildKind::File);
    if (!source) return make_error(source.error_text());
    auto bytes = p::read_file(*source, p::FileKind::Asset);
    if (!bytes)
      return make_error("Restore " + asset->filename + " in the Sorvel project to update its portable copy.");
    // Naming by content lets equal pictures share one file, and a changed picture gets a new name.
    // A file found under this name with another digest must therefore have been altered, and it is
    // reported instead of overwritten.
    std::string name = "Assets/" + model::sha256_hex(*bytes) + "." + extension;
    auto target = resolve_portable_file(settings.folder, name);
    if (!target) return std::move(target).take_error();
    auto digest = portable_file_digest(*target);
    if (!digest) return std::move(digest).take_error();
    if (!*digest) {
      if (auto written = write_portable_file(*target, std::nullopt, *bytes); !written) return written;
    } else if (**digest != model::sha256_hex(*bytes)) {
      return make_error(
          "An illustration changed outside Sorvel. Preserve the edited file and reconnect the folder: " +
          name);
    }
    if (settings.format == PortableFormat::markdown) {
      // Section files lie one level down, in their draft's folder, so "../" leads back to the
      // folder that holds "Assets".
      text += "\n![Illustration](../" + name + ")\n";
    } else {
      // Takes off the closing brace of the RTF document so that the link lands inside it. The last
      // brace of the appended text closes the document again, which lets the next picture do the
      // same.
      if (!text.empty()) text.pop_back();
      text += "\\par {\\field{\\*\\fldinst HYPERLINK \"../" + name + "\"}{\\fldrslt Illustration}}}";
    }
  }
  return {};
}

// Pads to three digits so names sort in book order: 7 gives "007", while 1000 stays "1000".
std::string number_text(std::size_t n) {
  std::string digits = std::to_string(n);
  while (digits.size() < 3) digits = "0" + digits;
  return digits;
}

std::string short_digest(const std::string& text) { return model::sha256_hex(text).substr(0, 8); }

}  // namespace

PortableStatus disconnected_status() { return PortableStatus{}; }

PortableStatus failure_status(std::string message) {
  PortableStatus status;
  status.message = std::move(message);
  return status;
}

// The order here sets the numbers in the file names. Box-set members are titled in the outer
// book's language.
std::vector<PortableChapter> collect_portable_chapters(const model::Book& book) {
  std::vector<PortableChapter> out;
  walk_sections(book.sections, book.metadata.language, out);
  if (book.box_set_books) {
    for (const auto& member : *book.box_set_books)
      walk_sections(member.sections, book.metadata.language, out);
  }
  return out;
}

model::DraftsState current_drafts_index(const fs::path& project) {
  p::StorageGuard guard = p::storage_lock();
  if (auto state = p::load_drafts_index(project)) return *state;
  // Any failure to load the index ends here, not just a missing one.
  return p::default_drafts_state(project);
}

Result<model::Book> read_saved_draft_book(const fs::path& project, const std::string& draft_id) {
  auto text = p::read_saved_draft(project, draft_id);
  if (!text) return std::move(text).take_error();
  return model::deserialize_book(*text);
}

Result<PortableStatus> refresh_portable_folder(const fs::path& settings_path, const fs::path& project,
                                               PortableSettings settings) {
  PortableStatus status;
  status.folder = settings.tree ? *settings.tree : settings.folder;
  status.format = settings.format;
  const fs::path book_folder = settings.folder;
  if (!p::parent_of(book_folder) || book_folder == book_folder.root_path())
    return make_error("Reconnect the manuscript folder.");
  if (auto ok = check_portable_destination(book_folder); !ok) return std::move(ok).take_error();

  // Every draft's book is read under one hold of the storage lock; the files are written after.
  std::vector<DraftBook> drafts;
  {
    auto guard = p::check_project_folder_state(project);
    if (!guard) return std::move(guard).take_error();
    auto loaded = p::load_project(project);
    if (!loaded) return make_error(loaded.error_text());
    auto index = current_drafts_index(project);
    bool open_seen = false;
    for (const auto& draft : index.drafts) {
      if (draft.id == index.active_draft_id) {
        if (open_seen) return make_error("Two drafts claim the active manuscript.");
        open_seen = true;
        // The open draft's text comes from the project itself; the other drafts are read from
        // their saved copies.
        drafts.push_back({draft.id, draft.name, loaded->book});
        continue;
      }
      auto book = read_saved_draft_book(project, draft.id);
      if (!book) return std::move(book).take_error();
      drafts.push_back({draft.id, draft.name, std::move(*book)});
    }
  }

  const auto format = settings.format == PortableFormat::rtf ? exporting::SectionTextFormat::rtf
                                                             : exporting::SectionTextFormat::markdown;
  // Keys seen in this run. It catches two sections with one identity, which would fight over one
  // record, and later tells which records are stale.
  std::set<std::string> met;
  for (const auto& draft : drafts) {
    // The digest of the id keeps drafts with equal names in separate folders.
    std::string draft_folder = portable_safe_name(draft.name) + " - " + short_digest(draft.id);
    std::size_t number = 0;
    for (const auto& chapter : collect_portable_chapters(draft.book)) {
      // Counted before any conflict check, so a conflicting section still uses its number. A
      // section inserted at the front turns "003" into "004" for a later one, which is then
      // handled as a move to a new path.
      ++number;
      std::string key = portable_file_key(draft.id, chapter.id);
      if (!met.insert(key).second)
        return make_error("Two manuscript sections have the same identity. Portable saving is paused.");
      std::string relative = draft_folder + "/" + number_text(number) + " - " +
                             portable_safe_name(chapter.title) + " - " + short_digest(chapter.id) + "." +
                             format_extension(settings.format);
      auto new_path = resolve_portable_file(book_folder, relative);
      if (!new_path) return std::move(new_path).take_error();
      auto recorded = settings.files.find(key);
      std::optional<fs::path> recorded_path;
      if (recorded != settings.files.end()) {
        auto path = resolve_portable_file(book_folder, recorded->second.relative);
        if (!path) return std::move(path).take_error();
        recorded_path = *path;
      }

      std::string text =
          exporting::render_section_text(*chapter.section, draft.book.metadata.language, format);
      // Must come before hashing, since it appends the picture links to the text.
      if (auto copied = copy_portable_pictures(settings, project, draft.book, *chapter.section, text);
          !copied)
        return std::move(copied).take_error();
      std::string digest = model::sha256_hex(text);
      auto at_new = portable_file_digest(*new_path);
      if (!at_new) return std::move(at_new).take_error();

      // Say the record holds hash A and the new text hashes to B, at the same path. A file with A
      // is replaced, one with B is only recorded, and one with C is a conflict.
      enum class Action { write_new, replace, record, conflict_new, conflict_recorded } action;
      if (recorded == settings.files.end()) {
        action = !*at_new ? Action::write_new : **at_new == digest ? Action::record : Action::conflict_new;
      } else {
        auto at_recorded = portable_file_digest(*recorded_path);
        if (!at_recorded) return std::move(at_recorded).take_error();
        bool unchanged = *at_recorded && **at_recorded == recorded->second.hash;
        if (*recorded_path == *new_path && *at_new) {
          action = **at_new == digest ? Action::record
                   : unchanged        ? Action::replace
                                      : Action::conflict_recorded;
        } else if (!unchanged) {
          // Also reached when the recorded file is missing: a file deleted outside is a conflict
          // and is not written anew.
          action = Action::conflict_recorded;
        } else {
          // The path has changed and the old file is untouched, so only what stands at the new
          // path matters.
          action = !*at_new ? Action::write_new : **at_new == digest ? Action::record : Action::conflict_new;
        }
      }

      if (action == Action::conflict_new || action == Action::conflict_recorded) {
        std::string shown = action == Action::conflict_new ? relative : recorded->second.relative;
        // The record stays as it was, so the conflict returns on each refresh until it is settled.
        // Accepting the file stores its outside digest as the recorded hash, after which it counts
        // as unchanged and can be replaced.
        status.conflicts.push_back({key, shown, draft.id, chapter.id});
        continue;
      }
      if (action == Action::write_new || action == Action::replace) {
        auto expected = action == Action::replace ? *at_new : std::optional<std::string>();
        if (auto written = write_portable_file(*new_path, expected, text); !written)
          return std::move(written).take_error();
      }
      PortableEntry entry{relative, digest};
      std::optional<PortableEntry> previous;
      // Copied before the assignment below, which overwrites the very entry that `recorded` points
      // to.
      if (recorded != settings.files.end()) previous = recorded->second;
      settings.files[key] = entry;
      if (!previous || previous->hash != entry.hash ||
          fs::path(previous->relative) != fs::path(entry.relative)) {
        // Saved after each changed section. If a later section failed and this hash were lost, the
        // file just written would no longer match its record, and the next change to its text
        // would look like an outside edit.
        if (auto saved = write_portable_settings(settings_path, settings); !saved)
          return std::move(saved).take_error();
      }
      if (previous && *recorded_path != *new_path) {
        // The old file goes only after the new one is written and recorded, so a failure in
        // between leaves two copies and never none.
        if (auto removed = remove_unchanged_portable_file(book_folder, previous->relative, previous->hash);
            !removed)
          return std::move(removed).take_error();
      }
    }
  }

  // What remains unmet belongs to deleted sections or drafts. The recorded hash is passed along so
  // that an edited file can be told from an untouched one. The record is dropped either way, and
  // conflicting sections are not affected because their keys were met.
  for (auto it = settings.files.begin(); it != settings.files.end();) {
    if (met.count(it->first) != 0) {
      ++it;
      continue;
    }
    if (auto removed = remove_unchanged_portable_file(book_folder, it->second.relative, it->second.hash);
        !removed)
      return std::move(removed).take_error();
    it = settings.files.erase(it);
  }
  if (auto saved = write_portable_settings(settings_path, settings); !saved)
    return std::move(saved).take_error();
  return status;
}

}  // namespace sorvel::commands::portable

/*
 * Turns the Worlds a book uses into flat index entries, each a copy of one base entry that carries
 * the identity of the book and of the World. index_project_world_entries settles the book's series
 * first, then picks the World files, then loads and checks each of them. The JSON value of each
 * World goes to derive_world_entries, which sends its texts one by one through push_index_entry.
 * The first error ends the run, and the entries gathered until then are dropped with it.
 */
#include "src/persistence/library/library_project_check.hpp"

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/story/utf.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/shelf/shelf_book_view.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {
namespace {

constexpr const char* kBranchSeriesWorld =
    "A branch World cannot become a shared canonical World through path repair, seeding or promotion. Review "
    "and "
    "accept its selected changes into canon instead.";

// A lookup that fails counts as absent, just like a name with nothing at it, so callers cannot
// tell the two apart.
bool entry_exists(const fs::path& path) {
  auto info = followed_metadata(path);
  return info && info->has_value();
}

std::string trimmed(std::string_view text) { return std::string(model::utf::trim(text)); }

// Points into `object`, so the result lasts only as long as that value stays alive and unchanged.
// A member of another type is treated like a missing one.
const std::string* string_member(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

std::string string_or_empty(const json::Value& object, std::string_view key) {
  const std::string* text = string_member(object, key);
  return text != nullptr ? *text : std::string();
}

const json::Array* array_member(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  return value != nullptr && value->is_array() ? &value->as_array() : nullptr;
}

}  // namespace

// The three tests run from cheapest to dearest: the disk is asked only when both the texts and the
// components differ.
bool paths_equivalent(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const fs::path pa(a), pb(b);
  auto components = [](const fs::path& p) {
    std::vector<std::string> parts;
    for (const auto& part : p) {
      // A trailing slash yields an empty component, so dropping those makes "/a/b/" and "/a/b"
      // both {a, b}. The root "/" is dropped too, which is why is_absolute() is compared
      // alongside: without it "/a/b" would equal the relative "a/b".
      if (!part.empty() && part != "/") parts.push_back(part.string());
    }
    return std::pair(p.is_absolute(), parts);
  };
  if (components(pa) == components(pb)) return true;
  auto ca = canonical_path(pa), cb = canonical_path(pb);
  // Both paths must resolve; two that cannot be resolved do not count as the same place.
  return ca && cb && *ca == *cb;
}

std::vector<const model::Series*> series_containing_project(const std::vector<model::Series>& series,
                                                            std::string_view folder) {
  std::vector<const model::Series*> found;
  for (const model::Series& one : series) {
    for (const model::SeriesBookRef& book : one.books) {
      if (paths_equivalent(book.project_path, folder)) {
        found.push_back(&one);
        // A series that lists the folder twice is still found once, so a result longer than one
        // means different series. The pointers refer to elements of the caller's vector.
        break;
      }
    }
  }
  return found;
}

// Text and label are both stored trimmed: " Mira " becomes "Mira". A null `board_id` keeps
// whatever board `base` has.
void push_index_entry(std::vector<model::IndexEntry>& entries, const model::IndexEntry& base,
                      std::string_view kind, std::string_view target_id, std::string_view target_label,
                      std::string_view text, const std::string* board_id) {
  const std::string_view piece = model::utf::trim(text);
  if (piece.empty()) return;
  model::IndexEntry entry = base;
  entry.kind = kind;
  entry.target_id = target_id;
  entry.target_label = trimmed(target_label);
  entry.text = piece;
  if (board_id != nullptr) entry.board_id = *board_id;
  entries.push_back(std::move(entry));
}

// A missing "entities" or "boards" array adds nothing and is no error. When a record fails to
// read, entries appended before it stay in `out`, so the caller has to discard the vector.
Result<void> derive_world_entries(const json::Value& world, const model::IndexEntry& base,
                                  std::optional<std::uint32_t> position,
                                  std::vector<model::IndexEntry>& out) {
  if (const json::Array* entities = array_member(world, "entities")) {
    for (const json::Value& value : *entities) {
      auto entity = json::read_value<model::WorldEntity>(value);
      if (!entity) return make_error(entity.error());
      auto push = [&](std::string_view text) {
        push_index_entry(out, base, kWorldEntryKind, entity->id, entity->name, text, nullptr);
      };
      push(entity->name);
      for (const std::string& alias : entity->aliases) push(alias);
      for (const std::string& tag : entity->tags) push(tag);
      push(entity->summary);
      push(entity->body);
      for (const auto& [field, text] : entity->fields) {
        // With a book position of 2, a field whose fact position is 3 is left out, while one at 2
        // or with no recorded position stays. Name, aliases, tags, summary and body are never
        // filtered.
        if (position) {
          auto shown_from = entity->fact_positions.find(field);
          if (shown_from != entity->fact_positions.end() && shown_from->second > *position) continue;
        }
        push(text);
      }
    }
  }
  if (const json::Array* boards = array_member(world, "boards")) {
    for (const json::Value& value : *boards) {
      auto board = json::read_value<model::WorldBoard>(value);
      if (!board) return make_error(board.error());
      for (const model::WorldBoardNode& node : board->nodes) {
        if (node.kind == model::WorldBoardNodeKind::note) {
          // On the board "inbox" a note's text counts only when the node carries its inbox data,
          // and it is labelled with the section title of its origin, or with nothing, instead of
          // the board's name.
          if (board->id != "inbox") {
            push_index_entry(out, base, kNoteKind, node.id, board->name, node.text, &board->id);
          } else if (node.inbox) {
            const std::string label = node.origin ? node.origin->section_title : std::string();
            push_index_entry(out, base, kNoteKind, node.id, label, node.text, &board->id);
          }
        }
        // Captions are taken from nodes of every kind, so a note with both text and caption gives
        // two entries with the same target id.
        push_index_entry(out, base, kNoteKind, node.id, board->name, node.caption, &board->id);
      }
    }
  }
  return {};
}

Result<std::vector<model::IndexEntry>> index_project_world_entries(const std::string& key,
                                                                   const std::string& folder,
                                                                   const std::vector<model::Series>& series) {
  const auto containing = series_containing_project(series, folder);
  // Two series could offer two Worlds and two positions, and nothing here ranks one above the
  // other.
  if (containing.size() > 1) return make_error("The book has ambiguous series membership.");
  const model::Series* member_of = containing.empty() ? nullptr : containing.front();
  const fs::path folder_path(folder);

  std::optional<fs::path> series_folder;
  std::optional<std::uint32_t> position;
  if (member_of != nullptr) {
    // Only the outcome matters: a series member whose book cannot be loaded is not indexed.
    if (auto book = load_member_book(folder_path); !book) return std::move(book).take_error();
    if (member_of->world_path) series_folder = fs::path(*member_of->world_path);
    // The series' World is opened as an authoring World: a branch's World never becomes the
    // shared World of a series.
    if (series_folder && entry_exists(*series_folder / kWorldFileName)) {
      auto opened = load_world_for_write(*series_folder / kWorldFileName);
      if (!opened) return std::move(opened).take_error();
      if (opened->has_value()) return make_error(kBranchSeriesWorld);
    }
    for (const model::SeriesBookRef& book : member_of->books) {
      if (paths_equivalent(book.project_path, folder)) {
        position = book.position;
        break;
      }
    }
  }

  std::vector<std::pair<fs::path, const char*>> candidates;
  const fs::path own_world = folder_path / kWorldFileName;
  // When both Worlds exist, the series' World takes the "book" scope and the book's own file is
  // added below as "book-local".
  switch (world_json_presence(folder_path, series_folder)) {
    case WorldJsonPresence::SeriesOnly:
    case WorldJsonPresence::Both:
      candidates.emplace_back(*series_folder / kWorldFileName, "book");
      break;
    case WorldJsonPresence::BookOnly:
      candidates.emplace_back(own_world, "book");
      break;
    case WorldJsonPresence::Neither:
      break;
  }
  // The comparison keeps one file from being indexed twice, which would happen if the series
  // folder were the book's own folder.
  if (entry_exists(own_world) &&
      (candidates.empty() || !paths_equivalent(candidates.front().first.string(), own_world.string()))) {
    candidates.emplace_back(own_world, "book-local");
  }

  // Read even when there are no candidates, so a book whose metadata cannot be read is an error
  // rather than an empty result.
  auto view = read_shelf_book_meta(folder_path);
  if (!view) return std::move(view).take_error();

  std::vector<model::IndexEntry> entries;
  for (const auto& [path, scope] : candidates) {
    auto opened = load_world_file(path);
    if (!opened) return std::move(opened).take_error();
    // A candidate without a World by now fails the whole run, instead of giving an index that
    // silently lacks its entries.
    if (!opened->has_value()) return make_error("The indexed World disappeared.");
    const json::Value world_value = model::write_world(**opened);
    if (auto identities = check_world_identities(world_value); !identities)
      return std::move(identities).take_error();
    const json::Value* world = &world_value;
    model::IndexEntry base;
    base.project_id = key;
    base.project_path = folder;
    base.book_title = trimmed(view->metadata.title);
    base.language = view->metadata.language;
    base.world_id = string_or_empty(*world, "id");
    base.world_file = path.string();
    base.world_scope = scope;
    // The series position limits facts only in the "book" scope. With position 2, the "book" World
    // is filtered at 2 and a "book-local" World is indexed whole. Position 0 still filters, since
    // the test is for presence, not for a nonzero value.
    const bool filter = std::string_view(scope) == "book" && position.has_value();
    if (auto r = derive_world_entries(*world, base, filter ? position : std::nullopt, entries); !r) {
      return std::move(r).take_error();
    }
  }
  return entries;
}

}  // namespace sorvel::persistence

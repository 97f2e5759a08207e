#include "src/persistence/library/library_project_check.hpp"

#include <memory>
#include <thread>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/story/utf.hpp"
#include "model/world/entity.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/deadline_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"

namespace sorvel::persistence {
namespace {

constexpr const char* kUnopenable =
    "This book could not be opened. Check that the project folder still exists and is a valid Sorvel "
    "project.";
constexpr const char* kBranchMember =
    "An experimental branch cannot be a canonical series member. Remove it from this series and review its "
    "selected changes from the original book instead.";

constexpr const char* kBranchSeriesWorld =
    "A branch World cannot become a shared canonical World through path repair, seeding or promotion. Review "
    "and "
    "accept its selected changes into canon instead.";

bool entry_exists(const fs::path& path) {
  auto info = followed_metadata(path);
  return info && info->has_value();
}

std::string trimmed(std::string_view text) { return std::string(model::utf::trim(text)); }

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

// The light view of the project's book: the manifest and the book file it names, both inside the
// folder and neither through a link.
Result<model::ShelfBookMeta> read_book_view(const fs::path& folder) {
  auto info = followed_metadata(folder);
  if (!info || !info->has_value())
    return make_error(format_project_error(ProjectError::not_found(folder.string())));
  auto manifest_bytes = read_file(folder / kManifestFile, FileKind::Manifest);
  if (!manifest_bytes) return make_error(format_project_error(ProjectError::io(manifest_bytes.error())));
  auto manifest = model::parse_project_manifest(*manifest_bytes);
  if (!manifest)
    return make_error(format_project_error(ProjectError::damaged(kManifestFile, manifest.error())));
  auto book_path = resolve_project_child_path(folder, manifest->book_file, ChildKind::File);
  if (!book_path) return make_error(book_path.error_text());
  auto book_bytes = read_file(*book_path, FileKind::Book);
  if (!book_bytes) return make_error(format_project_error(ProjectError::io(book_bytes.error())));
  auto meta = model::read_shelf_book_meta(*book_bytes);
  if (!meta)
    return make_error(format_project_error(ProjectError::damaged(manifest->book_file, meta.error())));
  return std::move(*meta);
}

// The World is read as an opening reads it, behind the refusing gates of its folder (the check
// runs on a worker that must not wait for the storage lock, so it finishes no recovery itself:
// a World with a pending one stays unavailable until it is opened).
Result<json::Value> read_world_value(const fs::path& world_file) {
  if (auto folder = parent_of(world_file); folder && !folder->empty()) {
    if (auto gate = check_suggestion_recovery(*folder); !gate) return std::move(gate).take_error();
    if (auto gate = ensure_no_pending_recovery(*folder); !gate) return std::move(gate).take_error();
  }
  if (!entry_exists(world_file)) return make_error("The indexed World disappeared.");
  auto bytes = read_file(world_file, FileKind::Record);
  if (!bytes)
    return make_error("Your world file appears to be damaged and could not be read (" +
                      path_display_text(world_file) + "): " + bytes.error());
  // Read through the World record (its schema-version gate and checks), then walked as a value.
  auto world = model::world_from_json_text(*bytes);
  if (!world) {
    return make_error("Your world file appears to be damaged and could not be read (" +
                      path_display_text(world_file) + "): " + world.error());
  }
  if (auto maps = model::validate_world_drawn_maps(*world); !maps) {
    return make_error("Your world file appears to be damaged and could not be read (" +
                      path_display_text(world_file) + "): " + maps.error());
  }
  json::Value value = model::write_world(*world);
  if (auto identities = check_world_identities(value); !identities) return std::move(identities).take_error();
  return value;
}

bool parent_holds_branch_record(const fs::path& folder) {
  auto canonical = canonical_path(folder);
  if (!canonical) return false;
  auto parent = parent_of(*canonical);
  return parent && entry_exists(*parent / "branch.json");
}

}  // namespace

bool paths_equivalent(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const fs::path pa(a), pb(b);
  auto components = [](const fs::path& p) {
    std::vector<std::string> parts;
    for (const auto& part : p) {
      if (!part.empty() && part != "/") parts.push_back(part.string());
    }
    return std::pair(p.is_absolute(), parts);
  };
  if (components(pa) == components(pb)) return true;
  auto ca = canonical_path(pa), cb = canonical_path(pb);
  return ca && cb && *ca == *cb;
}

std::vector<const model::Series*> series_containing_project(const std::vector<model::Series>& series,
                                                            std::string_view folder) {
  std::vector<const model::Series*> found;
  for (const model::Series& one : series) {
    for (const model::SeriesBookRef& book : one.books) {
      if (paths_equivalent(book.project_path, folder)) {
        found.push_back(&one);
        break;
      }
    }
  }
  return found;
}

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
          if (board->id != "inbox") {
            push_index_entry(out, base, kNoteKind, node.id, board->name, node.text, &board->id);
          } else if (node.inbox) {
            const std::string label = node.origin ? node.origin->section_title : std::string();
            push_index_entry(out, base, kNoteKind, node.id, label, node.text, &board->id);
          }
        }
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
  if (containing.size() > 1) return make_error("The book has ambiguous series membership.");
  const model::Series* member_of = containing.empty() ? nullptr : containing.front();
  const fs::path folder_path(folder);

  std::optional<fs::path> series_world;
  std::optional<std::uint32_t> position;
  if (member_of != nullptr) {
    auto view = read_book_view(folder_path);
    if (!view) return make_error(kUnopenable);
    if (view->metadata.experimental_branch || parent_holds_branch_record(folder_path))
      return make_error(kBranchMember);
    if (member_of->world_path) series_world = fs::path(*member_of->world_path) / "world.json";
    // The series' World is opened as an authoring World: a branch's World never becomes the
    // shared World of a series.
    if (series_world && entry_exists(*series_world)) {
      if (auto canon = load_canonical_world(*series_world); !canon) {
        if (canon.error() == kBranchWorldRefusal) return make_error(kBranchSeriesWorld);
        return std::move(canon).take_error();
      }
    }
    for (const model::SeriesBookRef& book : member_of->books) {
      if (paths_equivalent(book.project_path, folder)) {
        position = book.position;
        break;
      }
    }
  }

  std::vector<std::pair<fs::path, const char*>> candidates;
  const fs::path own_world = folder_path / "world.json";
  if (series_world && entry_exists(*series_world)) {
    candidates.emplace_back(*series_world, "book");
  } else if (entry_exists(own_world)) {
    candidates.emplace_back(own_world, "book");
  }
  if (entry_exists(own_world) &&
      (candidates.empty() || !paths_equivalent(candidates.front().first.string(), own_world.string()))) {
    candidates.emplace_back(own_world, "book-local");
  }

  auto view = read_book_view(folder_path);
  if (!view) return std::move(view).take_error();

  std::vector<model::IndexEntry> entries;
  for (const auto& [path, scope] : candidates) {
    auto world = read_world_value(path);
    if (!world) return std::move(world).take_error();
    model::IndexEntry base;
    base.project_id = key;
    base.project_path = folder;
    base.book_title = trimmed(view->metadata.title);
    base.language = view->metadata.language;
    base.world_id = string_or_empty(*world, "id");
    base.world_file = path.string();
    base.world_scope = scope;
    const bool filter = std::string_view(scope) == "book" && position.has_value();
    if (auto r = derive_world_entries(*world, base, filter ? position : std::nullopt, entries); !r) {
      return std::move(r).take_error();
    }
  }
  return entries;
}

Result<std::vector<model::IndexEntry>> check_project_with_deadline(const std::string& key,
                                                                   const std::string& folder,
                                                                   const std::vector<model::Series>& series,
                                                                   std::chrono::milliseconds budget) {
  // The entries travel beside the answer text: the worker fills them before it answers, and the
  // caller reads them only after a successful answer.
  auto found = std::make_shared<std::vector<model::IndexEntry>>();
  auto answer = read_project_with_deadline(
      "library:" + key, budget, ReadGateKind::Shelf,
      [found, key, folder, series](const ReadDeadline& deadline) -> Result<std::string> {
        if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
        auto entries = index_project_world_entries(key, folder, series);
        if (!entries) return std::move(entries).take_error();
        *found = std::move(*entries);
        return std::string();
      },
      [](std::function<void()> job) { std::thread(std::move(job)).detach(); });
  if (!answer) return std::move(answer).take_error();
  return std::move(*found);
}

}  // namespace sorvel::persistence

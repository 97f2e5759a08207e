/*
 * Finds the World that belongs to a book or a series and describes it in one record, which is then
 * written as JSON. For a book, the series registry is searched first, and a series World is
 * preferred to the book's own. A series World must be canonical, so a branch's World there ends
 * the lookup with an error, while a series folder without a World only adds a message. Lookups for
 * a book hold the storage lock from start to end. The last function stores a new World folder for
 * a series.
 */
#include "src/commands/world/world_lookup.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/series/series_world_path.hpp"
#include "src/persistence/shelf/shelf_book_view.hpp"
#include "src/persistence/world/store/world_file_store.hpp"
#include "src/persistence/world/store/world_text_read.hpp"

namespace sorvel::commands {

namespace j = sorvel::json;
namespace p = sorvel::persistence;
namespace fs = std::filesystem;

SORVEL_JSON_RECORD_TABLE(SeriesBookEntry, "SeriesBookEntry", j::RecordOptions{},
                         j::field<&SeriesBookEntry::position>("position"),
                         j::field<&SeriesBookEntry::title>("title"));

std::string series_book_entry_to_json(const SeriesBookEntry& entry) { return j::write_compact(entry); }

namespace {
// The lookup's `seriesBooks` is read as its list, and its compact entry is written one book at
// a time by series_book_entry_to_json.
using SeriesBooks = std::vector<SeriesBookEntry>;
// Describes to the JSON library how the book list is read, turned into a value and written as
// text. The tables below keep pointers to this object, so it has to have static storage.
constexpr j::CustomInfo kSeriesBooksInfo = [] {
  j::CustomInfo info{"a sequence",
                     [](const j::Value& in, void* out) -> Result<void> {
                       auto read = j::read_value<SeriesBooks>(in);
                       if (!read) return std::move(read).take_error();
                       *static_cast<SeriesBooks*>(out) = std::move(read).value();
                       return {};
                     },
                     [](const void* in) { return j::to_value(*static_cast<const SeriesBooks*>(in)); },
                     &j::type_ops_v<SeriesBooks>};
  info.text_reads_as = &j::type_ops_v<SeriesBooks>;
  // Appends the whole entry, key included, so the key text here must match the field name in the
  // WorldLookup table. `object` must already hold its opening brace, because back() is called on
  // it unchecked. After `{` no comma is added; after `{"scope":"none"` one is.
  info.write_entry = [](std::string& object, const void* in) {
    if (object.back() != '{') object += ',';
    object += R"("seriesBooks":[)";
    bool first = true;
    for (const SeriesBookEntry& entry : *static_cast<const SeriesBooks*>(in)) {
      if (!first) object += ',';
      first = false;
      object += series_book_entry_to_json(entry);
    }
    object += ']';
  };
  return info;
}();
constexpr j::TypeOps kSeriesBooksOps = j::custom_ops(&kSeriesBooksInfo);
// Wraps the list's operations for the optional that WorldLookup holds; the field needs this one,
// as kSeriesBooksOps works on the bare list.
constexpr j::TypeOps kOptionalSeriesBooksOps = j::holder_ops<std::optional<SeriesBooks>>(&kSeriesBooksOps);
}  // namespace

SORVEL_JSON_RECORD_TABLE(
    WorldLookup, "WorldLookup", j::RecordOptions{}, j::field<&WorldLookup::branch_label>("branchLabel"),
    j::field<&WorldLookup::world>("world"), j::field<&WorldLookup::scope>("scope"),
    j::field<&WorldLookup::world_file>("worldFile"), j::field<&WorldLookup::series_name>("seriesName"),
    j::field<&WorldLookup::book_count>("bookCount"),
    j::field<&WorldLookup::viewing_position>("viewingPosition"),
    j::field<&WorldLookup::series_books>("seriesBooks", j::Presence::Auto, {}, &kOptionalSeriesBooksOps),
    j::field<&WorldLookup::book_title>("bookTitle"),
    j::field<&WorldLookup::has_unmerged_book_world>("hasUnmergedBookWorld"),
    j::field<&WorldLookup::missing_world>("missingWorld"));

namespace {

std::string moved_world_text(const std::string& world_path) {
  return "This series' world is not where Sorvel last saw it (" + world_path +
         "). It may have been moved or renamed — find it, or start a new one.";
}

// Has no default case, so a compiler can warn when a new presence value is added. The views point
// at string literals and stay valid after the return.
std::string_view scope_text(p::WorldJsonPresence presence) {
  switch (presence) {
    case p::WorldJsonPresence::BookOnly:
      return "book";
    case p::WorldJsonPresence::SeriesOnly:
      return "series";
    case p::WorldJsonPresence::Both:
      return "both";
    case p::WorldJsonPresence::Neither:
      break;
  }
  return "none";
}

std::string without_trailing_separators(std::string text) {
  while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

// Titles are read from each book's folder, and a book whose title cannot be read still gets an
// entry, with no title.
std::vector<SeriesBookEntry> sorted_series_books(const std::vector<model::SeriesBookRef>& books) {
  std::vector<SeriesBookEntry> entries;
  entries.reserve(books.size());
  for (const auto& book : books)
    entries.push_back({book.position, read_trimmed_text_field(book.project_path)});
  // The stable sort keeps books that share a position in registry order: A at 2, B at 1 and C at 2
  // come out as B, A, C.
  std::stable_sort(entries.begin(), entries.end(), [](const SeriesBookEntry& a, const SeriesBookEntry& b) {
    return a.position < b.position;
  });
  return entries;
}

// The count and the list come from the same books, so they agree even when some titles are absent.
void fill_series_fields(WorldLookup& lookup, const model::Series& series) {
  lookup.series_name = series.name;
  lookup.book_count = series.books.size();
  lookup.series_books = sorted_series_books(series.books);
}

// A series World must be canonical: its gate's error, or the refusal of a branch's World.
Result<void> require_canonical_world(const fs::path& world_file) {
  // A value in the state marks a branch's World; success without a value is the canonical case.
  auto state = p::load_world_for_write(world_file);
  if (!state) return std::move(state).take_error();
  if (state->has_value()) return make_error(kBranchWorldCannotBeShared);
  return {};
}

}  // namespace

// Gives nothing both when the book's details cannot be read and when the title is blank, so a
// caller cannot tell the two apart and a lookup never fails over a title.
std::optional<std::string> read_trimmed_text_field(const fs::path& project_folder) {
  // The shelf's light view: the manifest's book file resolved inside the project, no lock.
  auto meta = p::read_shelf_book_meta(project_folder);
  if (!meta) return std::nullopt;
  std::string trimmed = p::trim_unicode_space(meta->metadata.title);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// Compares the text first, so `/books/one/` and `/books/one` match even when the folder no longer
// exists. Only then are canonical paths compared, and if either cannot be resolved the folders
// count as different.
bool same_folder_path(const std::string& a, const std::string& b) {
  if (without_trailing_separators(a) == without_trailing_separators(b)) return true;
  auto ca = p::canonical_path(a), cb = p::canonical_path(b);
  return ca && cb && *ca == *cb;
}

// Gathers everything under one storage lock, so the presence check, the canonical check and the
// loading work on the same state of the files. A book in no series is not an error: its series
// fields stay unset.
Result<WorldLookup> world_for_book_lookup(const std::string& project_path, const fs::path& registry) {
  auto guard = p::storage_lock();
  auto list = p::load_series_list(registry);
  if (!list) return std::move(list).take_error();
  // Points into `list`, which must stay alive and unchanged until the end. If several series name
  // the book, the first in the registry wins.
  const model::Series* series = nullptr;
  for (const auto& one : *list) {
    if (std::any_of(one.books.begin(), one.books.end(), [&](const model::SeriesBookRef& b) {
          return same_folder_path(b.project_path, project_path);
        })) {
      series = &one;
      break;
    }
  }
  if (series) {
    // The loaded book is not used; the call is here for its error, which stops the lookup for a
    // series member that cannot be loaded.
    if (auto member = p::load_member_book(project_path); !member) return std::move(member).take_error();
  }
  std::optional<fs::path> series_folder;
  if (series && series->world_path) series_folder = fs::path(*series->world_path);
  const auto presence = p::world_json_presence(project_path, series_folder);

  WorldLookup lookup;
  if (series_folder) {
    // A missing series World does not end the lookup. When the presence is BookOnly, the book's
    // own World is still loaded and returned beside the message.
    if (!p::folder_holds_world_json(*series_folder)) {
      lookup.missing_world = moved_world_text(*series->world_path);
    } else if (auto canonical = require_canonical_world(*series_folder / p::kWorldFileName); !canonical) {
      return std::move(canonical).take_error();
    }
  }
  std::optional<fs::path> chosen;
  if (presence == p::WorldJsonPresence::BookOnly) chosen = fs::path(project_path) / p::kWorldFileName;
  if (presence == p::WorldJsonPresence::SeriesOnly || presence == p::WorldJsonPresence::Both) {
    // With Both, the series World wins and the book's own is only reported through
    // has_unmerged_book_world. Using `*series_folder` relies on these two presences arising only
    // when a series folder was passed in.
    chosen = *series_folder / p::kWorldFileName;
  }
  if (chosen) {
    auto world = p::load_world_file(*chosen);
    if (!world) return std::move(world).take_error();
    lookup.world = std::move(*world);
    auto state = p::load_world_for_write(*chosen);
    if (!state) return std::move(state).take_error();
    // A branch's World was refused above for a series but is accepted as the book's own, and its
    // label then tells the reader which branch it is.
    if (state->has_value()) lookup.branch_label = exporting::branch_identity_label((*state)->book);
    lookup.world_file = chosen->string();
  }
  lookup.scope = scope_text(presence);
  lookup.has_unmerged_book_world = presence == p::WorldJsonPresence::Both;
  lookup.book_title = read_trimmed_text_field(project_path);
  if (series) {
    fill_series_fields(lookup, *series);
    for (const auto& book : series->books) {
      if (same_folder_path(book.project_path, project_path)) {
        lookup.viewing_position = book.position;
        break;
      }
    }
  }
  return lookup;
}

// Looks past the series and reads the World in the book's own folder, even where
// world_for_book_lookup would choose the series World. It is stricter too: a branch's World is
// refused, and having no World is an error instead of scope "none".
Result<WorldLookup> world_for_book_local_lookup(const std::string& project_path) {
  auto guard = p::storage_lock();
  if (auto member = p::load_member_book(project_path); !member) return std::move(member).take_error();
  const fs::path world_file = fs::path(project_path) / p::kWorldFileName;
  if (auto canonical = require_canonical_world(world_file); !canonical)
    return std::move(canonical).take_error();
  auto world = p::load_world_file(world_file);
  if (!world) return std::move(world).take_error();
  if (!world->has_value()) return make_error("This book no longer has a separate World.");
  WorldLookup lookup;
  lookup.scope = "book-local";
  lookup.world = std::move(*world);
  lookup.world_file = world_file.string();
  lookup.book_title = read_trimmed_text_field(project_path);
  return lookup;
}

Result<WorldLookup> world_for_series_lookup(const std::string& series_id, const fs::path& registry) {
  auto list = p::load_series_list(registry);
  if (!list) return std::move(list).take_error();
  auto found =
      std::find_if(list->begin(), list->end(), [&](const model::Series& s) { return s.id == series_id; });
  if (found == list->end()) return make_error("That series could not be found.");
  WorldLookup lookup;
  fill_series_fields(lookup, *found);
  // Set before the early returns, so a series without a World path or with a missing World answers
  // "none". It becomes "series" only once the World has been loaded.
  lookup.scope = "none";
  if (!found->world_path) return lookup;
  const fs::path folder(*found->world_path);
  if (!p::folder_holds_world_json(folder)) {
    lookup.missing_world = moved_world_text(*found->world_path);
    return lookup;
  }
  const fs::path world_file = folder / p::kWorldFileName;
  if (auto canonical = require_canonical_world(world_file); !canonical)
    return std::move(canonical).take_error();
  auto world = p::load_world_file(world_file);
  if (!world) return std::move(world).take_error();
  lookup.scope = "series";
  lookup.world = std::move(*world);
  lookup.world_file = world_file.string();
  return lookup;
}

std::string world_for_book_result_to_json(const WorldLookup& lookup) {
  // 512 shifted left by 20 is 536,870,912 bytes. It caps only the advance reservation, not the
  // answer, which can still grow past it.
  constexpr std::size_t kAnswerRoomLimit = std::size_t{512} << 20;
  // Room for the whole answer at once, judged by the stored file (its pretty form is the larger):
  // the writer's runs then never grow by copying themselves into ever larger memory.
  std::string out;
  if (lookup.world && lookup.world_file) {
    // A failed or empty metadata read just skips the reservation. A stored file of 10,485,760
    // bytes reserves 10,489,856, the extra 4096 leaving room for the fields around the World.
    if (auto info = p::link_metadata(*lookup.world_file); info && info->has_value())
      out.reserve(std::min<std::size_t>(static_cast<std::size_t>((*info)->st_size), kAnswerRoomLimit) + 4096);
    p::advise_large_pages(out);
  }
  j::write_compact(lookup, out);
  return out;
}

// Checks that the folder holds a World before the registry is touched, so a refused folder leaves
// the stored path as it was. Blank text gets the same message as a folder without a World.
Result<void> repair_series_world_path(const std::string& series_id, const std::string& world_dir) {
  // The folder checked is the folder stored: the trimmed text.
  const std::string trimmed = p::trim_unicode_space(world_dir);
  if (trimmed.empty() || !p::folder_holds_world_json(trimmed))
    return make_error("That folder does not contain a world.");
  auto registry = p::series_registry_path();
  if (!registry) return std::move(registry).take_error();
  auto changed = p::set_series_world_path(*registry, series_id, trimmed);
  if (!changed) return std::move(changed).take_error();
  return {};
}

}  // namespace sorvel::commands

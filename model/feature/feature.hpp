// Small records of the application and its features: whole-record command arguments (companion
// requests, re-import and World restore reviews, owners of a World bible request, ambient
// library changes), the entries of recent books, promotion-restore assets, the review-copy log
// and the ambient library, bibliography contributors; the bodies and participants of the
// live-collaboration wire come from collab/collab_wire.hpp. Field order is the positional order
// and the written key order; the tables live in feature.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/apparatus/apparatus.hpp"  // Contributor, a person of a bibliography source
#include "model/book/book.hpp"
#include "model/feature/collab/collab_wire.hpp"  // wire bodies and participants
#include "model/series/series.hpp"

namespace sorvel::model {

// ---------------------------------------------------------------------------------------------
// Command arguments read whole; each refuses keys it does not know.

// What the author asks for when a companion book is prepared from a World's series bible.
struct CompanionRequest {
  std::string world_file;
  std::string world_id;
  SeriesBible expected;
  std::optional<std::string> branch_label;
  std::string destination;
  bool rebuild = false;
  Book template_;  // key "template"
  std::string horizon_heading;
  std::string horizon_line;
  bool operator==(const CompanionRequest&) const = default;
};
SORVEL_JSON_RECORD(CompanionRequest);

// The paths, format and digests of the re-import review the author saw.
struct ReimportReview {
  std::string project_path;
  std::string source_path;
  ReimportFormat format = ReimportFormat::docx;
  std::string book_sha256;
  std::string manifest_sha256;
  std::string source_sha256;
  std::string images_sha256;
  // The paths compare as paths, component by component ("a//b/" is "a/b"); the rest as text.
  bool operator==(const ReimportReview& other) const;
};
SORVEL_JSON_RECORD(ReimportReview);

// A re-import review from its parsed object, by key; its `format` read by read_reimport_format.
Result<ReimportReview> visit_reimport_review_object(const json::Value& object);
// The `expected` argument: an object by visit_reimport_review_object, an array by position.
Result<ReimportReview> read_reimport_review_argument(const json::Value& value);
// The value of a review's `format`: a word, or an object whose one key is the word (value null).
Result<ReimportFormat> read_reimport_format(const json::Value& value);

// The World file, the snapshot file and their digests as the restore review saw them.
struct WorldRestoreReview {
  std::string world_file;
  std::string file;
  std::string world_sha256;
  std::string snapshot_sha256;
  bool operator==(const WorldRestoreReview&) const = default;
};
SORVEL_JSON_RECORD(WorldRestoreReview);

// Whose World a World-bible request is about: a series, or a book's project folder.
namespace owner {
struct Series {
  std::string series_id;
  bool operator==(const Series&) const = default;
};
SORVEL_JSON_RECORD(Series);
struct BookLocal {
  std::string project_path;
  bool operator==(const BookLocal&) const = default;
};
SORVEL_JSON_RECORD(BookLocal);
struct Book {
  std::string project_path;
  bool operator==(const Book&) const = default;
};
SORVEL_JSON_RECORD(Book);
}  // namespace owner
struct Owner : std::variant<owner::Series, owner::BookLocal, owner::Book> {
  using Series = owner::Series;
  using BookLocal = owner::BookLocal;
  using Book = owner::Book;
  using variant::variant;
};
SORVEL_JSON_TAGGED(Owner);

// One change request to the ambient library, tagged by "kind". Texts are taken as sent; the
// command checks them against the library.
namespace ambient_change {
struct Add {
  std::string path;
  bool operator==(const Add&) const = default;
};
SORVEL_JSON_RECORD(Add);
struct AddToGenre {
  std::string path;
  std::string genre;
  bool operator==(const AddToGenre&) const = default;
};
SORVEL_JSON_RECORD(AddToGenre);
struct Preset {
  std::string preset;
  bool operator==(const Preset&) const = default;
};
SORVEL_JSON_RECORD(Preset);
struct Bundled {
  std::string track;
  bool operator==(const Bundled&) const = default;
};
SORVEL_JSON_RECORD(Bundled);
struct Locate {
  std::string id;
  std::string path;
  bool operator==(const Locate&) const = default;
};
SORVEL_JSON_RECORD(Locate);
struct Edit {
  std::string id;
  std::string name;
  std::string attribution;
  std::string mood;
  bool operator==(const Edit&) const = default;
};
SORVEL_JSON_RECORD(Edit);
struct Categorize {
  std::string id;
  std::vector<std::string> genres;  // the whole new list; empty clears
  bool operator==(const Categorize&) const = default;
};
SORVEL_JSON_RECORD(Categorize);
struct Select {
  std::optional<std::string> id;  // none clears the selection
  bool operator==(const Select&) const = default;
};
SORVEL_JSON_RECORD(Select);
struct Remove {
  std::string id;
  bool operator==(const Remove&) const = default;
};
SORVEL_JSON_RECORD(Remove);
}  // namespace ambient_change
// The key table of the "edit" change: id 0, name 1, attribution 2, mood 3, compared byte for
// byte; any other key gives 4 and is ignored. Every reader of the change finds its keys here.
std::size_t ambient_edit_field_from_key(std::string_view key);
struct AmbientChange
    : std::variant<ambient_change::Add, ambient_change::AddToGenre, ambient_change::Preset,
                   ambient_change::Bundled, ambient_change::Locate, ambient_change::Edit,
                   ambient_change::Categorize, ambient_change::Select, ambient_change::Remove> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(AmbientChange);

// ---------------------------------------------------------------------------------------------
// Entries of lists.

// One recently opened book, as the front end reports it; the shell filters the list.
struct RecentBook {
  std::string name;
  std::string path;
  bool operator==(const RecentBook&) const = default;
};
SORVEL_JSON_RECORD(RecentBook);

namespace promotion_restore {
// One file of a World promotion-restore review ("struct Asset"); unknown keys refused.
struct Asset {
  std::string path;
  std::string state;
  std::uint64_t original_bytes = 0;
  std::uint64_t current_bytes = 0;
  bool operator==(const Asset&) const = default;
};
SORVEL_JSON_RECORD(Asset);

// The review of restoring a book's own World after it became its series' shared World, handed
// back whole by the front end ("struct Review"): every key required, unknown keys refused.
struct Review {
  std::string series_id;
  std::string id;
  std::string prepared_at;
  std::string revision;
  std::string book_title;
  std::string book_project;
  std::string original_name;
  std::string original_id;
  std::string shared_name;
  std::string source_file;
  std::string destination;
  std::string current_asset_backup;
  bool legacy = false;
  std::uint64_t entities = 0;
  std::vector<Asset> assets;
  std::vector<std::string> missing_media;
  bool operator==(const Review&) const = default;
};
SORVEL_JSON_RECORD(Review);

// An asset or a review from its parsed object, by key; each asset of a review read from a parsed
// value goes through visit_asset_object.
Result<Asset> visit_asset_object(const json::Value& object);
Result<Review> visit_review_object(const json::Value& object);
// The `review` argument: an object by visit_review_object, an array by position.
Result<Review> read_review_argument(const json::Value& value);

// What the front end offers a restore from: the retained original of a series' shared World.
struct PromotionOrigin {
  std::string book_title;
  std::string book_project;
  std::string original_name;
  bool legacy = false;
  bool world_exists = false;
  bool operator==(const PromotionOrigin&) const = default;
};
SORVEL_JSON_RECORD(PromotionOrigin);
}  // namespace promotion_restore

// One entry of the review-copy log `arc-log.json`.
struct ArcLogEntry {
  std::string name;
  std::string email;
  std::string file;
  std::string exported_at;
  std::optional<std::string> file_sha256;
  bool operator==(const ArcLogEntry&) const = default;
};
SORVEL_JSON_RECORD(ArcLogEntry);

// One source of the ambient library: a preset ("preset:{key}"), a catalogue track
// ("bundled:{id}") or one of the author's files (a UUID).
struct AmbientSource {
  std::string id;
  std::string path;
  std::string name;
  std::string attribution;
  std::string mood;
  std::vector<std::string> genres;  // left out when empty
  bool operator==(const AmbientSource&) const = default;
};
SORVEL_JSON_RECORD(AmbientSource);

// The ambient library of "ambient-library.json": its sources in the order they were added and
// the selected one; `revision` counts the changes ever applied. "selectedId" is written as null
// when nothing is selected.
struct AmbientLibrary {
  std::uint32_t version = 1;
  std::uint64_t revision = 0;
  std::vector<AmbientSource> sources;
  std::optional<std::string> selected_id;
  bool operator==(const AmbientLibrary&) const = default;
};
SORVEL_JSON_RECORD(AmbientLibrary);

// What loading or changing the library answers: the library with its built-in tracks brought up
// to date, and the ids of the sources that cannot be played now, in source order.
struct AmbientLibraryView {
  AmbientLibrary library;
  std::vector<std::string> unavailable_ids;
  bool operator==(const AmbientLibraryView&) const = default;
};
SORVEL_JSON_RECORD(AmbientLibraryView);

}  // namespace sorvel::model

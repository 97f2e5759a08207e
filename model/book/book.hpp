// The book-level records of a project folder: `manifest.json` (`ProjectManifest`),
// `book.json` (`Book` with its metadata, images, goals, box-set books, identities and
// settings) and `styles.json` (`StylesFile`).
//
// Fields are declared in the order of each record's positional form, which is also the order
// in which its keys are written. The field tables live in book.cpp.
//
// Style profiles, chapter designs and the print and EPUB settings are the style family's
// records (model/style/). The companion generation record and its sections are the companion
// family's (model/bible/companion.hpp); `ImageAsset` has a header of its own so that they can hold
// it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "model/bible/companion.hpp"
#include "model/book/enums.hpp"
#include "model/book/image_asset.hpp"
#include "model/story/story.hpp"
#include "model/style/export_options.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {

struct ProjectManifest {
  std::string version;
  std::string project_id;
  std::string name;
  bool title_from_import = false;
  std::string created_at;
  std::string updated_at;
  std::string book_file;
  std::string styles_file;
  std::string assets_dir;
  std::string exports_dir;
  bool operator==(const ProjectManifest&) const = default;
};
SORVEL_JSON_RECORD(ProjectManifest);

struct StoreLink {
  std::string platform;
  std::string url;
  bool operator==(const StoreLink&) const = default;
};
SORVEL_JSON_RECORD(StoreLink);
// One shop link from the JSON text reader where it stands; every element of a `storeLinks` list
// (the metadata's and an "Also by" entry's) is read through it.
Result<StoreLink> read_store_link_2(json::TextPosition& at);

struct SeriesMetadata {
  std::string name;
  std::uint32_t position = 0;
  std::optional<std::uint32_t> total_books;
  bool operator==(const SeriesMetadata&) const = default;
};
SORVEL_JSON_RECORD(SeriesMetadata);

struct EditionIsbns {
  std::optional<std::string> ebook;
  std::optional<std::string> paperback;
  std::optional<std::string> hardcover;
  std::optional<std::string> large_print;
  bool operator==(const EditionIsbns&) const = default;
};
SORVEL_JSON_RECORD(EditionIsbns);
// The ISBNs from the JSON text reader where it stands: an object (unknown keys skipped, a key
// given twice refused) or the positional form of exactly four, each null or a string. The book's
// `editionIsbns` is read through it; the reader from a parsed value takes the same keys.
Result<EditionIsbns> read_edition_isbns(json::TextPosition& at);
Result<EditionIsbns> read_edition_isbns_from_value(const json::Value& value);

struct SprayedEdges {
  std::optional<std::string> color;
  std::optional<std::string> asset_id;
  std::optional<std::string> sides;
  bool operator==(const SprayedEdges&) const = default;
};
SORVEL_JSON_RECORD(SprayedEdges);
// The sprayed edges from the JSON text reader where it stands; the metadata's `sprayedEdges` is
// read through it once its null has been taken as none. One routine serves text held as bytes and
// as a string.
Result<SprayedEdges> read_sprayed_edges(json::TextPosition& at);

// The identity of an experimental branch; its key table refuses unknown keys.
struct ExperimentalBranch {
  std::string id;
  std::string name;
  std::string base_book_id;
  std::string base_world_id;
  bool operator==(const ExperimentalBranch&) const = default;
};
SORVEL_JSON_RECORD(ExperimentalBranch);
// The number of an identity key's field: id 0, name 1, baseBookId 2, baseWorldId 3; any other key
// is refused with the readers' unknown-field error listing the four keys.
Result<std::size_t> experimental_branch_field_from_key(std::string_view key);

// The identity as the value stored under `experimentalBranch` (a World document, a snapshot):
// the four keys, each always written.

// The identity from a parsed value (object or positional form); a key it does not know is
// refused, as in every other reading of the record.
Result<ExperimentalBranch> deserialize_experimental_branch_value(const json::Value& value);
// The identity from a parsed object, by key; the entry above sends an object here.
Result<ExperimentalBranch> read_experimental_branch_from_value(const json::Value& object);

struct BookMetadata {
  std::optional<std::string> quotation_style;
  std::optional<std::string> writing_direction;
  // Present only in a companion book built from a World.
  std::optional<CompanionRecord> world_companion;
  std::optional<ExperimentalBranch> experimental_branch;
  std::string title;
  std::optional<std::string> subtitle;
  std::string author_name;
  std::optional<std::vector<std::string>> contributors;
  std::string language;
  std::optional<std::string> description;
  std::optional<std::string> isbn;
  std::optional<EditionIsbns> edition_isbns;
  std::optional<bool> print_isbn_on_copyright_page;
  std::optional<std::vector<std::string>> keywords;
  std::optional<std::string> publisher;
  std::optional<std::uint32_t> publication_year;
  std::optional<std::string> edition;
  std::optional<SeriesMetadata> series;
  std::optional<std::vector<StoreLink>> store_links;
  std::optional<std::string> cover_image_asset_id;
  std::optional<std::string> back_cover_image_asset_id;
  std::optional<std::string> spine_image_asset_id;
  std::optional<std::string> spine_color;
  std::optional<SprayedEdges> sprayed_edges;
  bool operator==(const BookMetadata&) const = default;
};
SORVEL_JSON_RECORD(BookMetadata);

struct BoxSetBook {
  std::string id;
  std::string title;
  std::optional<std::string> author_name;
  std::optional<std::string> source_project_path;
  std::vector<Section> sections;
  bool operator==(const BoxSetBook&) const = default;
};
SORVEL_JSON_RECORD(BoxSetBook);

struct BookGoal {
  std::string id;
  std::string name;
  std::string start;
  std::string end;
  std::uint32_t target_words = 0;
  std::optional<std::string> offered_at;
  bool operator==(const BookGoal&) const = default;
};
SORVEL_JSON_RECORD(BookGoal);

struct BookBlockIdentity {
  std::string id;
  std::string name;
  std::optional<std::string> world_entity_id;
  std::optional<std::string> handle;
  std::optional<std::string> avatar_asset_id;
  std::optional<std::string> signature_asset_id;
  std::optional<StoryBlockPresentation> presentation;
  bool operator==(const BookBlockIdentity&) const = default;
};
SORVEL_JSON_RECORD(BookBlockIdentity);

struct AlsoByEntry {
  std::string title;
  std::optional<std::string> series;
  std::optional<std::vector<StoreLink>> store_links;
  bool operator==(const AlsoByEntry&) const = default;
};
SORVEL_JSON_RECORD(AlsoByEntry);

// The English words the readers give a division label that the book leaves out.
std::string default_volume_label();
std::string default_prologue_label();
std::string default_epilogue_label();
std::string default_foreword_label();
std::string default_afterword_label();

// The book's words for its divisions; an absent key takes the English word.
struct TerminologySettings {
  std::string chapter_label = "Chapter";
  std::string part_label = "Part";
  std::string volume_label = default_volume_label();
  std::string prologue_label = default_prologue_label();
  std::string epilogue_label = default_epilogue_label();
  std::string foreword_label = default_foreword_label();
  std::string afterword_label = default_afterword_label();
  bool operator==(const TerminologySettings&) const = default;
};
SORVEL_JSON_RECORD(TerminologySettings);

struct TocSettings {
  bool include_subheadings = false;
  std::uint8_t subheading_levels = 0;
  bool show_part_subtitles = false;
  bool show_chapter_subtitles = false;
  std::vector<std::string> excluded_section_ids;
  bool roman_numerals_front_matter = false;
  std::optional<std::string> page_template;
  std::optional<bool> number_contents_pages;
  bool operator==(const TocSettings&) const = default;
};
SORVEL_JSON_RECORD(TocSettings);
// The book's `tocSettings`, from the JSON text reader where it stands and from a parsed value (an
// array in the positional form, an object by key); the book's null is none before either runs.
Result<TocSettings> read_toc_settings(json::TextPosition& at);
Result<TocSettings> read_toc_settings_from_value(const json::Value& value);

struct ChapterDesignPov {
  std::string id;
  std::string name;
  std::optional<std::string> design_id;
  bool operator==(const ChapterDesignPov&) const = default;
};
SORVEL_JSON_RECORD(ChapterDesignPov);
// One point of view read from the JSON text where `at` stands; a book read from text reads each
// element of its `chapterDesignPovs` by it.
Result<ChapterDesignPov> read_chapter_design_pov(json::TextPosition& at);

struct CompanionPickup {
  CompanionCharacter character = CompanionCharacter::goose;
  std::string chapter_id;
  std::string node_id;
  std::optional<std::uint64_t> item;
  std::uint64_t offset = 0;
  std::string before;
  std::string after;
  std::vector<TextRun> runs;
  double width_em = 0;
  bool operator==(const CompanionPickup&) const = default;
};
SORVEL_JSON_RECORD(CompanionPickup);

struct WritingCompanionPreferences {
  CompanionCharacter character = CompanionCharacter::goose;
  std::optional<std::string> dragon_colour;
  std::optional<std::string> unicorn_colour;
  std::optional<std::string> bookworm_colour;
  std::optional<std::string> penguin_colour;
  std::optional<std::string> cat_colour;
  bool enabled = false;
  std::vector<std::string> words;
  std::uint32_t allowed = 0;
  std::string mode;
  std::string scarf;
  bool sound = false;
  std::vector<CompanionPickup> pickups;
  bool operator==(const WritingCompanionPreferences&) const = default;
};
SORVEL_JSON_RECORD(WritingCompanionPreferences);

// The optional `writingCompanion` of a book from JSON text: null gives none. Every reading of a
// book from text reads the key through the same table.
Result<std::optional<WritingCompanionPreferences>> read_writing_companion_preferences_json(
    std::string_view text);

// The number of a book key's field, 0 (outlineLayoutId) to 22 (updatedAt) in declaration order,
// matched byte for byte; any other key is 23 and is skipped with its value by every book reader.
std::size_t book_field_from_key(std::string_view key);

// The root record of `book.json`: 23 fields.
struct Book {
  std::optional<std::string> outline_layout_id;
  std::map<std::string, ProTypeRule> pro_styles;
  std::optional<WritingCompanionPreferences> writing_companion;
  std::vector<ChapterDesign> chapter_designs;
  std::vector<ChapterDesignPov> chapter_design_povs;
  std::vector<BookBlockIdentity> block_identities;
  std::string id;
  BookMetadata metadata;
  std::vector<BookGoal> goals;
  std::vector<std::string> hyphenation_exceptions;
  std::vector<Section> sections;
  std::string active_style_profile_id;
  std::vector<StyleProfile> style_profiles;
  ExportSettings export_settings;
  std::vector<ImageAsset> assets;
  std::optional<TerminologySettings> terminology;
  std::optional<std::vector<BoxSetBook>> box_set_books;
  std::optional<std::vector<AlsoByEntry>> also_by;
  std::optional<TocSettings> toc_settings;
  std::optional<bool> restart_chapter_numbers_each_part;
  std::optional<BoxSetNumbering> box_set_numbering;
  std::string created_at;
  std::string updated_at;
  bool operator==(const Book&) const = default;
};
SORVEL_JSON_RECORD(Book);

// `styles.json`: the project's style profiles and the one in use.
struct StylesFile {
  std::vector<StyleProfile> profiles;
  std::string active_profile_id;
  bool operator==(const StylesFile&) const = default;
};
SORVEL_JSON_RECORD(StylesFile);

// ---- the reduced view of a stored `book.json` that the save guard reads ----

struct StoredMusicNode {
  std::string kind;
  // Kept as written: only the integer 1 (or no key, which reads as 1) is the current revision;
  // 1.0, "1" and null are not.
  json::Value schema_revision = json::Value::from_uint(1);
  bool operator==(const StoredMusicNode&) const = default;
};
SORVEL_JSON_RECORD(StoredMusicNode);
// One stored node read from the JSON text where `at` stands; each element of a stored section's
// `nodes` is read by it.
Result<StoredMusicNode> read_stored_music_node(json::TextPosition& at);

struct StoredMusicSection {
  std::vector<StoredMusicSection> sections;
  std::vector<StoredMusicNode> nodes;
  bool operator==(const StoredMusicSection&) const = default;
};
SORVEL_JSON_RECORD(StoredMusicSection);

struct StoredMusicBook {
  std::vector<StoredMusicSection> sections;
  bool operator==(const StoredMusicBook&) const = default;
};
SORVEL_JSON_RECORD(StoredMusicBook);

// The `metadata` view: only what the save guard compares.
struct Metadata {
  std::optional<ExperimentalBranch> experimental_branch;
  std::optional<json::Value> world_companion;
  bool operator==(const Metadata&) const = default;
};
SORVEL_JSON_RECORD(Metadata);

struct StoredBookView {
  std::string id;
  Metadata metadata;
  std::vector<StoredMusicSection> sections;
  std::optional<std::vector<StoredMusicBook>> box_set_books;
  bool operator==(const StoredBookView&) const = default;
};
SORVEL_JSON_RECORD(StoredBookView);

// ---- the shelf's view of a `book.json`: only what the shelf card shows ----

struct ShelfPageSettings {
  double trim_width_in = 0;
  double trim_height_in = 0;
  bool operator==(const ShelfPageSettings&) const = default;
};
SORVEL_JSON_RECORD(ShelfPageSettings);

struct ShelfPrintSettings {
  std::optional<ShelfPageSettings> page_settings;
  std::optional<std::string> binding;
  bool operator==(const ShelfPrintSettings&) const = default;
};
SORVEL_JSON_RECORD(ShelfPrintSettings);
// The shelf's print view from the JSON text reader where it stands; the export view's `print` is
// read through it once its null has been taken as none.
Result<ShelfPrintSettings> read_shelf_print_settings(json::TextPosition& at);

struct ShelfExportSettings {
  std::optional<ShelfPrintSettings> print;
  bool operator==(const ShelfExportSettings&) const = default;
};
SORVEL_JSON_RECORD(ShelfExportSettings);
// The shelf's export view from the JSON text reader where it stands; the shelf view's
// `exportSettings` is read through it once its null has been taken as none.
Result<ShelfExportSettings> read_shelf_export_settings(json::TextPosition& at);

struct ShelfTypography {
  std::string heading_font_family;
  bool operator==(const ShelfTypography&) const = default;
};
SORVEL_JSON_RECORD(ShelfTypography);
// The heading face of a shelf profile from a parsed object (an array takes the positional form).
Result<ShelfTypography> read_shelf_typography_from_value(const json::Value& value);

struct ShelfStyleProfile {
  std::string id;
  ShelfTypography typography;
  bool operator==(const ShelfStyleProfile&) const = default;
};
SORVEL_JSON_RECORD(ShelfStyleProfile);
// One shelf profile from a parsed object (an array takes the positional form); the shelf view keeps
// the profiles it reads and drops the others.
Result<ShelfStyleProfile> read_shelf_style_profile_from_value(const json::Value& value);

// The shelf keeps the profiles that read and drops the others; anything but a list is none.
struct ShelfStyleProfiles {
  std::vector<ShelfStyleProfile> items;
  bool operator==(const ShelfStyleProfiles&) const = default;
};
SORVEL_JSON_CUSTOM(ShelfStyleProfiles);

struct ShelfBookMeta {
  BookMetadata metadata;
  std::vector<ImageAsset> assets;
  std::optional<std::string> active_style_profile_id;
  ShelfStyleProfiles style_profiles;
  std::optional<ShelfExportSettings> export_settings;
  bool operator==(const ShelfBookMeta&) const = default;
};
SORVEL_JSON_RECORD(ShelfBookMeta);

// Whether the book's exports carry a branch mark: it is an experimental branch, or a World
// companion book whose companion record names a branch label.
bool carries_branch_mark(const Book& book);

// Music blocks (playlists and listening cues) anywhere in the book: in every section that holds
// blocks, in volumes at any depth and in the box-set books.
bool book_holds_music_blocks(const Book& book);
// Whether every music block is of the one revision this program writes (1).
bool music_blocks_current(const Book& book);
// The same for a stored book file read through its reduced view, and for stored sections alone.
bool stored_music_current(const StoredBookView& stored);
bool stored_sections_current(const std::vector<StoredMusicSection>& sections);

// Entry points of the stored files. Text is read whole (only whitespace may follow) and every
// string is checked for UTF-8; errors end with " at line L column C". The value forms read a
// parsed value, as commands receive a book.
Result<Book> deserialize_book(std::string_view text);
Result<Book> deserialize_book_value(const json::Value& value);
// The book where the JSON text reader stands, its object form by its keys (the positional form by
// the same table): `deserialize_book` and every record that holds a whole book read through it.
SORVEL_JSON_TEXT_READER_DECL(Book, read_book);
Result<ProjectManifest> parse_project_manifest(std::string_view text);
Result<ProjectManifest> deserialize_project_manifest_value(const json::Value& value);
Result<StylesFile> parse_styles_file(std::string_view text);
Result<ShelfBookMeta> read_shelf_book_meta(std::string_view text);
// The reduced view of a stored `book.json` that a save checks before overwriting it: the whole
// file's text, only whitespace after the view.
Result<StoredBookView> read_stored_book_view(std::string_view text);
// The stored (pretty) forms: two-space indentation, no final newline.
std::string write_book(const Book& book);
// The book's other written forms: pretty text appended to `out`, continuing a document from the
// level `depth`; compact text appended to `out`; the JSON value, its keys in byte order.
void write_book(const Book& book, std::string& out, int depth);
void write_book(const Book& book, std::string& out);
json::Value write_book_value(const Book& book);
std::string write_project_manifest(const ProjectManifest& manifest);
std::string write_styles_file(const StylesFile& styles);

// Their writers: every writer of these types, a holder's included, writes them through these.
SORVEL_JSON_WRITERS(CompanionCharacter, write_companion_character, write_companion_character,
                    write_companion_character);
SORVEL_JSON_WRITERS(StoreLink, write_store_link, write_store_link, write_store_link);
SORVEL_JSON_WRITERS(SeriesMetadata, write_series_metadata, write_series_metadata_pretty,
                    series_metadata_to_value);
SORVEL_JSON_WRITERS(EditionIsbns, write_edition_isbns, write_edition_isbns_pretty, edition_isbns_to_value);
SORVEL_JSON_WRITERS(SprayedEdges, write_sprayed_edges, write_sprayed_edges_pretty, sprayed_edges_to_value);
SORVEL_JSON_WRITERS(ExperimentalBranch, write_experimental_branch, write_experimental_branch,
                    write_experimental_branch);
SORVEL_JSON_WRITERS(BookMetadata, write_book_metadata, write_book_metadata_pretty, book_metadata_to_value);
SORVEL_JSON_WRITERS(TocSettings, write_toc_settings, write_toc_settings_pretty, toc_settings_to_value);
SORVEL_JSON_WRITERS(CompanionPickup, write_companion_pickup, write_companion_pickup_pretty,
                    companion_pickup_to_value);
SORVEL_JSON_WRITERS(WritingCompanionPreferences, write_writing_companion_preferences,
                    write_writing_companion_preferences, write_writing_companion_preferences);
SORVEL_JSON_WRITERS(ChapterDesignPov, write_chapter_design_pov, write_chapter_design_pov,
                    write_chapter_design_pov);
SORVEL_JSON_WRITERS(TerminologySettings, write_terminology_settings, write_terminology_settings,
                    write_terminology_settings);

// A companion's character from JSON text where the reader stands and from a parsed value: the
// readers of the preferences and of a pickup read their `character` through them.
SORVEL_JSON_TEXT_READER_DECL(CompanionCharacter, read_companion_character_json);
SORVEL_JSON_VALUE_READER_DECL(CompanionCharacter, deserialize_companion_character_value);

// Book metadata from a parsed value: an array by position, an object by its keys; any other
// value is refused as the wrong type. Every reader of metadata from a parsed value goes through
// deserialize_book_metadata_value_2.
Result<BookMetadata> deserialize_book_metadata_value_2(const json::Value& value);
Result<BookMetadata> visit_book_metadata(const json::Value& elements);
Result<BookMetadata> read_book_metadata_value(const json::Value& object);
// Book metadata from JSON text where the reader stands (object or positional form), leaving the
// reader behind it. The book's `metadata` and the shelf's are read through it.
Result<BookMetadata> read_book_metadata(json::TextPosition& at);

}  // namespace sorvel::model

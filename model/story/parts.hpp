// The parts of story blocks: text runs, named type rules and their bindings, presentations,
// figures, document entries, messages, comments, timeline and thread entries, playlist tracks,
// presentations of music blocks, and the enumerations the blocks use. Field order is the
// positional order and the written key order; the tables live in story.cpp.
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

namespace sorvel::model {

// Most of a story record's texts, lists and nested records are rarely set: they are held as
// one pointer each while absent (used as std::optional is), so a paragraph of plain runs stays
// small and a story block takes little more than its largest kind.
using OptionalText = json::BoxedOptional<std::string>;

enum class TextAlignment : std::uint8_t { left, center, right, justify };
SORVEL_JSON_ENUM(TextAlignment);
// `inline` is a keyword, hence the underscore; the stored word is "inline".
enum class ListeningCueMode : std::uint8_t { inline_, margin, reference, hidden };
SORVEL_JSON_ENUM(ListeningCueMode);
enum class PlaylistLayout : std::uint8_t {
  liner_notes,
  classic_list,
  two_columns,
  mixtape,
  chapter_score,
  character_duet,
  annotated,
  track_cards,
  sleeve_gallery,
  cinematic,
  listening_invitation,
  act_movements,
};
SORVEL_JSON_ENUM(PlaylistLayout);

// A stretch of text with one set of marks.
struct TextRun {
  OptionalText pro_style;
  OptionalText font_family;
  std::string text;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
  std::optional<bool> small_caps;
  std::optional<bool> superscript;
  std::optional<bool> subscript;
  std::optional<bool> code;
  OptionalText href;
  OptionalText footnote_ref;
  OptionalText internal_link_target;
  OptionalText endnote_ref;
  OptionalText citation_ref;
  OptionalText index_ref;
  OptionalText world_ref;
  std::optional<bool> world_link_suppressed;
  std::optional<float> size_em;
  std::optional<float> size_pt;
  OptionalText color;
  bool operator==(const TextRun&) const = default;
};
SORVEL_JSON_RECORD(TextRun);

// A named paragraph style; every field is optional.
struct ProTypeRule {
  OptionalText name;
  OptionalText font_family;
  std::optional<float> size_pt;
  std::optional<float> first_line_indent_em;
  std::optional<float> space_before_em;
  std::optional<float> space_after_em;
  std::optional<float> line_height_multiplier;
  std::optional<bool> keep_together;
  std::optional<bool> keep_with_next;
  bool operator==(const ProTypeRule&) const = default;
};
SORVEL_JSON_RECORD(ProTypeRule);

struct ProTypeBinding {
  OptionalText style;
  json::BoxedOptional<ProTypeRule> overrides;
  bool operator==(const ProTypeBinding&) const = default;
};
SORVEL_JSON_RECORD(ProTypeBinding);

struct ParagraphLayout {
  json::BoxedOptional<ProTypeBinding> type;
  std::optional<std::uint8_t> drop_cap_lines;
  std::optional<float> first_line_indent_em;
  OptionalText style_name;
  bool operator==(const ParagraphLayout&) const = default;
};
SORVEL_JSON_RECORD(ParagraphLayout);

struct StoryBlockPresentation {
  OptionalText collection;
  OptionalText ink;
  OptionalText paper;
  OptionalText accent;
  OptionalText typeface;
  bool operator==(const StoryBlockPresentation&) const = default;
};
SORVEL_JSON_RECORD(StoryBlockPresentation);

struct StoryFigure {
  std::string id;
  std::string asset_id;
  OptionalText alt_text;
  OptionalText caption;
  OptionalText date;
  OptionalText annotation;
  bool operator==(const StoryFigure&) const = default;
};
SORVEL_JSON_RECORD(StoryFigure);

struct StoryDocumentEntry {
  std::string id;
  OptionalText speaker;
  OptionalText timestamp;
  std::string text;
  std::optional<bool> direction;
  bool operator==(const StoryDocumentEntry&) const = default;
};
SORVEL_JSON_RECORD(StoryDocumentEntry);

struct StoryDocumentField {
  std::string label;
  std::string value;
  bool operator==(const StoryDocumentField&) const = default;
};
SORVEL_JSON_RECORD(StoryDocumentField);

// Characters [start, end) of the joined text of a block's runs, counted in code points.
struct RedactedRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const RedactedRange&) const = default;
};
SORVEL_JSON_RECORD(RedactedRange);

struct StatEntry {
  std::string label;
  std::string value;
  bool operator==(const StatEntry&) const = default;
};
SORVEL_JSON_RECORD(StatEntry);

struct RecipeIngredient {
  std::string text;
  bool operator==(const RecipeIngredient&) const = default;
};
SORVEL_JSON_RECORD(RecipeIngredient);

struct ListItem {
  std::vector<TextRun> runs;
  std::optional<std::uint32_t> depth;
  bool operator==(const ListItem&) const = default;
};
SORVEL_JSON_RECORD(ListItem);

struct TextMessage {
  std::map<std::string, ProTypeBinding> pro_type_parts;
  OptionalText timestamp;
  OptionalText date_label;
  OptionalText status;
  OptionalText reply_to;
  OptionalText reactions;
  OptionalText image_asset_id;
  OptionalText alt_text;
  OptionalText identity_id;
  OptionalText avatar_asset_id;
  std::string sender;
  std::string text;
  bool is_protagonist = false;
  bool operator==(const TextMessage&) const = default;
};
SORVEL_JSON_RECORD(TextMessage);

struct SocialPostComment {
  OptionalText parent_id;
  std::optional<std::uint64_t> like_count;
  std::optional<bool> pinned;
  std::optional<bool> is_author;
  OptionalText avatar_asset_id;
  std::string id;
  OptionalText display_name;
  OptionalText handle;
  OptionalText timestamp;
  std::string text;
  bool operator==(const SocialPostComment&) const = default;
};
SORVEL_JSON_RECORD(SocialPostComment);

struct TimelineEntry {
  OptionalText title;
  OptionalText lane;
  OptionalText image_asset_id;
  OptionalText alt_text;
  OptionalText caption;
  std::string date;
  std::string text;
  bool operator==(const TimelineEntry&) const = default;
};
SORVEL_JSON_RECORD(TimelineEntry);

struct LetterThreadEntry {
  std::string id;
  OptionalText from;
  OptionalText to;
  OptionalText date;
  OptionalText subject;
  std::string text;
  bool operator==(const LetterThreadEntry&) const = default;
};
SORVEL_JSON_RECORD(LetterThreadEntry);

struct MusicDestination {
  std::string id;
  std::string url;
  OptionalText label;
  OptionalText provider;
  bool operator==(const MusicDestination&) const = default;
};
SORVEL_JSON_RECORD(MusicDestination);

struct PlaylistTrack {
  std::string id;
  std::string title;
  std::string artist;
  OptionalText version;
  OptionalText note;
  OptionalText group_id;
  OptionalText chapter_id;
  std::vector<MusicDestination> destinations;
  OptionalText artwork_asset_id;
  bool operator==(const PlaylistTrack&) const = default;
};
SORVEL_JSON_RECORD(PlaylistTrack);

struct PlaylistGroup {
  std::string id;
  std::string title;
  OptionalText note;
  bool operator==(const PlaylistGroup&) const = default;
};
SORVEL_JSON_RECORD(PlaylistGroup);

struct PlaylistPresentation {
  bool visible = true;
  bool show_notes = true;
  bool show_artwork = false;
  std::vector<std::string> qr_destination_ids;
  bool operator==(const PlaylistPresentation&) const = default;
};
SORVEL_JSON_RECORD(PlaylistPresentation);

struct ListeningCuePresentation {
  ListeningCueMode mode = ListeningCueMode::inline_;
  bool show_qr = false;
  OptionalText destination_id;
  bool operator==(const ListeningCuePresentation&) const = default;
};
SORVEL_JSON_RECORD(ListeningCuePresentation);

// The World map a map page shows; checked while it is read.
struct WorldMapSource {
  std::uint8_t version = 1;
  std::string world_id;
  std::string map_id;
  bool operator==(const WorldMapSource&) const = default;
};
SORVEL_JSON_RECORD(WorldMapSource);

// Their writers: every writer of these types, a holder's included, writes them through these.
SORVEL_JSON_WRITERS(TextAlignment, write_text_alignment, write_text_alignment_pretty,
                    text_alignment_to_value);
SORVEL_JSON_WRITERS(TextRun, write_text_run, write_text_run_pretty, text_run_to_value);
SORVEL_JSON_WRITERS(ProTypeRule, write_pro_type_rule, write_pro_type_rule_pretty, pro_type_rule_to_value);
SORVEL_JSON_WRITERS(StoryBlockPresentation, write_story_block_presentation, write_story_block_presentation,
                    write_story_block_presentation);
SORVEL_JSON_WRITERS(ProTypeBinding, write_pro_type_binding, write_pro_type_binding_pretty,
                    pro_type_binding_to_value);
SORVEL_JSON_WRITERS(ParagraphLayout, write_paragraph_layout, write_paragraph_layout_pretty,
                    paragraph_layout_to_value);
SORVEL_JSON_WRITERS(RedactedRange, write_redacted_range, write_redacted_range_pretty,
                    redacted_range_to_value);
SORVEL_JSON_WRITERS(TextMessage, write_text_message, write_text_message_pretty, text_message_to_value);
SORVEL_JSON_WRITERS(TimelineEntry, write_timeline_entry, write_timeline_entry_pretty,
                    timeline_entry_to_value);

// Readers of a text run: JSON text (the object or the array form; `_2` for raw bytes, which
// must also be valid UTF-8), a parsed object or array left with the caller, and a parsed array
// handed over. Every reader of a run, a holder's included, reads it through them (the content
// buffered inside a section stays the table's).
Result<TextRun> read_text_run(std::string_view text);
Result<TextRun> read_text_run(json::TextPosition& at);
Result<TextRun> read_text_run_2(std::string_view bytes);
Result<TextRun> visit_text_run_object(const json::Value& object);
Result<TextRun> visit_text_run_array(const json::Value& array);
Result<TextRun> visit_text_run(json::Value&& array);

// A named paragraph style from JSON text positioned at its value; the styles of a book's
// `proStyles`, and every other style read from text, are read with it.
Result<ProTypeRule> read_pro_type_rule_json(json::TextPosition& at);

// An alignment word, from JSON text (`_2`: raw bytes) or a parsed value: the word as a string,
// or a one-key object naming it with null.
Result<TextAlignment> read_text_alignment(std::string_view text);
Result<TextAlignment> read_text_alignment(json::TextPosition& at);
Result<TextAlignment> read_text_alignment_2(std::string_view bytes);
Result<TextAlignment> read_text_alignment_from_value(const json::Value& value);

}  // namespace sorvel::model

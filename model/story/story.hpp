// The manuscript content of a book: the 31 kinds of story block (`ContentNode`), the outline
// sections (`Section`) and the objects placed by hand on print pages.
//
// Fields are declared in the order of each record's positional form, which is also the order
// in which its keys are written. An optional field is a std::optional (a boxed one for texts,
// lists and records: see OptionalText); a defaulted list is a plain container that reads empty
// when its key is absent. The field tables live in story.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "model/story/parts.hpp"

namespace sorvel::model {

// ---- story blocks (`ContentNode` variants), in the tag's declaration order ----

struct PlaylistBlock {
  std::string id;
  std::uint8_t schema_revision = 1;
  OptionalText title;
  OptionalText intro;
  PlaylistLayout layout = PlaylistLayout::liner_notes;
  std::vector<PlaylistTrack> tracks;
  std::vector<PlaylistGroup> groups;
  std::vector<MusicDestination> destinations;
  PlaylistPresentation print;
  PlaylistPresentation ebook;
  bool operator==(const PlaylistBlock&) const = default;
};
SORVEL_JSON_RECORD(PlaylistBlock);

struct ListeningCueBlock {
  std::string id;
  std::uint8_t schema_revision = 1;
  std::string playlist_id;
  OptionalText track_id;
  OptionalText caption;
  ListeningCuePresentation print;
  ListeningCuePresentation ebook;
  bool operator==(const ListeningCueBlock&) const = default;
};
SORVEL_JSON_RECORD(ListeningCueBlock);

struct StoryDocumentBlock {
  std::string id;
  std::string variant;
  std::vector<TextRun> runs;
  OptionalText title;
  OptionalText subtitle;
  OptionalText agency;
  OptionalText reference;
  OptionalText classification;
  OptionalText artifact_type;
  OptionalText callout_type;
  std::vector<StoryDocumentField> fields;
  std::vector<StoryFigure> figures;
  std::vector<StoryDocumentEntry> entries;
  std::vector<std::string> prompts;
  std::optional<std::uint8_t> answer_lines;
  std::vector<RedactedRange> redacted_ranges;
  OptionalText identity_id;
  json::BoxedOptional<StoryBlockPresentation> presentation;
  std::optional<float> space_before_em;
  std::optional<float> space_after_em;
  bool operator==(const StoryDocumentBlock&) const = default;
};
SORVEL_JSON_RECORD(StoryDocumentBlock);

struct Paragraph {
  json::BoxedOptional<ParagraphLayout> pro_layout;
  OptionalText text_direction;
  std::string id;
  std::vector<TextRun> runs;
  std::optional<TextAlignment> alignment;
  std::optional<float> space_before_em;
  std::optional<float> space_after_em;
  std::optional<float> line_height_multiplier;
  bool operator==(const Paragraph&) const = default;
};
SORVEL_JSON_RECORD(Paragraph);

struct Heading {
  std::string id;
  std::uint8_t level = 1;
  std::string text;
  json::BoxedOptional<std::vector<TextRun>> runs;
  std::optional<float> space_before_em;
  std::optional<float> space_after_em;
  OptionalText text_align;
  bool operator==(const Heading&) const = default;
};
SORVEL_JSON_RECORD(Heading);

struct SceneBreak {
  std::string id;
  OptionalText style_variant;
  OptionalText ornament_asset_id;
  std::optional<float> space_before_em;
  std::optional<float> space_after_em;
  bool operator==(const SceneBreak&) const = default;
};
SORVEL_JSON_RECORD(SceneBreak);

struct BlockQuote {
  std::string id;
  OptionalText attribution;
  std::vector<TextRun> runs;
  bool operator==(const BlockQuote&) const = default;
};
SORVEL_JSON_RECORD(BlockQuote);

struct ImageNode {
  std::string id;
  std::string asset_id;
  OptionalText alt_text;
  OptionalText placement_hint;
  OptionalText caption;
  OptionalText caption_style;
  OptionalText display_style;
  OptionalText border_style;
  std::optional<float> width_pct;
  OptionalText align;
  OptionalText wrap;
  std::optional<float> wrap_x_percent;
  std::optional<float> wrap_gap_em;
  std::optional<float> wrap_depth_lines;
  std::optional<float> space_before_em;
  std::optional<float> space_after_em;
  bool operator==(const ImageNode&) const = default;
};
SORVEL_JSON_RECORD(ImageNode);

struct MapNode {
  json::BoxedOptional<WorldMapSource> world_map_source;
  OptionalText purpose;
  std::string id;
  std::string asset_id;
  OptionalText layout;
  OptionalText fit;
  std::optional<double> scale;
  std::optional<double> offset_x_pct;
  std::optional<double> offset_y_pct;
  std::optional<std::int64_t> rotation;
  std::optional<bool> full_bleed;
  std::optional<double> split_pct;
  OptionalText begin_on;
  OptionalText background_color;
  OptionalText caption;
  OptionalText caption_style;
  OptionalText alt_text;
  std::optional<bool> blank_reverse;
  std::optional<bool> show_gutter_guide;
  bool operator==(const MapNode&) const = default;
};
SORVEL_JSON_RECORD(MapNode);

struct VerseBlock {
  std::string id;
  std::vector<std::string> lines;
  OptionalText attribution;
  TextAlignment alignment = TextAlignment::left;
  std::optional<float> line_height_multiplier;
  bool operator==(const VerseBlock&) const = default;
};
SORVEL_JSON_RECORD(VerseBlock);

struct TextConversation {
  OptionalText identity_id;
  json::BoxedOptional<StoryBlockPresentation> presentation;
  std::string id;
  std::vector<TextMessage> messages;
  OptionalText style;
  OptionalText protagonist_bubble_color;
  OptionalText other_bubble_color;
  OptionalText edge;
  OptionalText bubble_fill;
  bool operator==(const TextConversation&) const = default;
};
SORVEL_JSON_RECORD(TextConversation);

struct WrittenNote {
  OptionalText date;
  OptionalText location;
  OptionalText journal_title;
  std::vector<StoryFigure> figures;
  std::vector<std::string> annotations;
  OptionalText identity_id;
  json::BoxedOptional<StoryBlockPresentation> presentation;
  std::string id;
  std::vector<TextRun> runs;
  OptionalText author;
  std::string note_style;
  bool operator==(const WrittenNote&) const = default;
};
SORVEL_JSON_RECORD(WrittenNote);

struct SocialPostBlock {
  OptionalText avatar_asset_id;
  std::vector<StoryFigure> figures;
  OptionalText identity_id;
  json::BoxedOptional<StoryBlockPresentation> presentation;
  std::string id;
  OptionalText variant;
  OptionalText display_name;
  OptionalText handle;
  OptionalText timestamp;
  OptionalText location;
  OptionalText image_asset_id;
  OptionalText alt_text;
  OptionalText engagement;
  std::optional<std::uint64_t> like_count;
  std::optional<std::uint64_t> comment_count;
  std::optional<bool> show_comments;
  std::vector<SocialPostComment> comments;
  std::vector<TextRun> runs;
  std::optional<float> space_before_em;
  std::optional<float> space_after_em;
  bool operator==(const SocialPostBlock&) const = default;
};
SORVEL_JSON_RECORD(SocialPostBlock);

struct ListBlock {
  std::string id;
  std::string list_type;
  std::vector<ListItem> items;
  bool operator==(const ListBlock&) const = default;
};
SORVEL_JSON_RECORD(ListBlock);

struct TableBlock {
  std::string id;
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  OptionalText caption;
  bool operator==(const TableBlock&) const = default;
};
SORVEL_JSON_RECORD(TableBlock);

struct FootnoteNode {
  std::string id;
  std::string marker;
  std::vector<TextRun> content;
  bool operator==(const FootnoteNode&) const = default;
};
SORVEL_JSON_RECORD(FootnoteNode);

struct EndnoteNode {
  std::string id;
  std::string marker;
  std::string content;
  json::BoxedOptional<std::vector<TextRun>> runs;
  OptionalText placement;
  bool operator==(const EndnoteNode&) const = default;
};
SORVEL_JSON_RECORD(EndnoteNode);

struct EpigraphBlock {
  std::string id;
  std::vector<TextRun> runs;
  OptionalText source;
  OptionalText work;
  bool operator==(const EpigraphBlock&) const = default;
};
SORVEL_JSON_RECORD(EpigraphBlock);

struct LetterBlock {
  OptionalText salutation;
  std::map<std::string, ProTypeBinding> pro_type_parts;
  OptionalText letterhead;
  OptionalText postmark;
  OptionalText signature_asset_id;
  std::optional<bool> envelope;
  OptionalText cc;
  std::vector<std::string> attachments;
  std::vector<LetterThreadEntry> thread;
  OptionalText identity_id;
  json::BoxedOptional<StoryBlockPresentation> presentation;
  std::string id;
  std::string letter_type;
  OptionalText from;
  OptionalText to;
  OptionalText date;
  OptionalText subject;
  std::vector<TextRun> runs;
  OptionalText sign_off;
  bool operator==(const LetterBlock&) const = default;
};
SORVEL_JSON_RECORD(LetterBlock);

struct DiaryEntryBlock {
  OptionalText author;
  OptionalText location;
  OptionalText journal_title;
  OptionalText paper_style;
  std::vector<StoryFigure> figures;
  std::vector<std::string> annotations;
  OptionalText identity_id;
  json::BoxedOptional<StoryBlockPresentation> presentation;
  std::string id;
  OptionalText date;
  std::vector<TextRun> runs;
  OptionalText mood;
  bool operator==(const DiaryEntryBlock&) const = default;
};
SORVEL_JSON_RECORD(DiaryEntryBlock);

struct FlashbackBlock {
  std::string id;
  std::vector<TextRun> runs;
  OptionalText label;
  bool operator==(const FlashbackBlock&) const = default;
};
SORVEL_JSON_RECORD(FlashbackBlock);

struct DreamSequenceBlock {
  std::string id;
  std::vector<TextRun> runs;
  OptionalText label;
  bool operator==(const DreamSequenceBlock&) const = default;
};
SORVEL_JSON_RECORD(DreamSequenceBlock);

struct ExcerptBlock {
  std::string id;
  std::vector<TextRun> runs;
  OptionalText source_title;
  OptionalText source_author;
  bool operator==(const ExcerptBlock&) const = default;
};
SORVEL_JSON_RECORD(ExcerptBlock);

struct SongBlock {
  std::string id;
  OptionalText title;
  std::vector<std::string> lines;
  OptionalText attribution;
  std::optional<float> line_height_multiplier;
  std::optional<bool> compact;
  bool operator==(const SongBlock&) const = default;
};
SORVEL_JSON_RECORD(SongBlock);

struct SignBlock {
  std::string id;
  std::string text;
  std::string sign_style;
  std::optional<bool> compact;
  bool operator==(const SignBlock&) const = default;
};
SORVEL_JSON_RECORD(SignBlock);

struct TimelineBlock {
  OptionalText title;
  OptionalText layout;
  OptionalText identity_id;
  json::BoxedOptional<StoryBlockPresentation> presentation;
  std::string id;
  std::vector<TimelineEntry> entries;
  bool operator==(const TimelineBlock&) const = default;
};
SORVEL_JSON_RECORD(TimelineBlock);

struct RedactedBlock {
  std::string id;
  std::vector<TextRun> runs;
  std::vector<RedactedRange> redacted_ranges;
  bool operator==(const RedactedBlock&) const = default;
};
SORVEL_JSON_RECORD(RedactedBlock);

struct CodeBlockNode {
  std::string id;
  std::string code;
  OptionalText language;
  bool operator==(const CodeBlockNode&) const = default;
};
SORVEL_JSON_RECORD(CodeBlockNode);

struct StatBlockNode {
  std::string id;
  OptionalText title;
  std::vector<StatEntry> entries;
  bool operator==(const StatBlockNode&) const = default;
};
SORVEL_JSON_RECORD(StatBlockNode);

struct RecipeBlock {
  std::string id;
  OptionalText title;
  std::vector<RecipeIngredient> ingredients;
  std::vector<std::string> steps;
  bool operator==(const RecipeBlock&) const = default;
};
SORVEL_JSON_RECORD(RecipeBlock);

struct NewsArticleBlock {
  OptionalText publication;
  OptionalText issue;
  OptionalText edition_style;
  OptionalText image_asset_id;
  OptionalText image_caption;
  OptionalText alt_text;
  OptionalText identity_id;
  json::BoxedOptional<StoryBlockPresentation> presentation;
  std::string id;
  std::string headline;
  OptionalText byline;
  OptionalText dateline;
  std::vector<TextRun> runs;
  bool operator==(const NewsArticleBlock&) const = default;
};
SORVEL_JSON_RECORD(NewsArticleBlock);

// One manuscript block, tagged by `kind`. The alternatives stand in the tag's declaration
// order, so index() is the tag's position.
using ContentNodeVariant =
    std::variant<PlaylistBlock, ListeningCueBlock, StoryDocumentBlock, Paragraph, Heading, SceneBreak,
                 BlockQuote, ImageNode, MapNode, VerseBlock, TextConversation, WrittenNote, SocialPostBlock,
                 ListBlock, TableBlock, FootnoteNode, EndnoteNode, EpigraphBlock, LetterBlock,
                 DiaryEntryBlock, FlashbackBlock, DreamSequenceBlock, ExcerptBlock, SongBlock, SignBlock,
                 TimelineBlock, RedactedBlock, CodeBlockNode, StatBlockNode, RecipeBlock, NewsArticleBlock>;

struct ContentNode : ContentNodeVariant {
  using variant::variant;
  bool operator==(const ContentNode&) const = default;
};
SORVEL_JSON_TAGGED(ContentNode);

// The `kind` word of a block.
const char* content_node_kind(const ContentNode& node);

// The record of each kind from the buffered rest of its block (the object's entries other than
// `kind`, in the order of the text, or the positional elements after it), handed over; every
// reading of a block goes through the reader of its kind.
Result<PlaylistBlock> read_playlist_block(json::Value&& content);
Result<ListeningCueBlock> read_listening_cue_block(json::Value&& content);
Result<StoryDocumentBlock> read_story_document_block(json::Value&& content);
Result<Paragraph> read_paragraph(json::Value&& content);
Result<Heading> read_heading(json::Value&& content);
Result<SceneBreak> read_scene_break(json::Value&& content);
Result<BlockQuote> read_block_quote(json::Value&& content);
Result<ImageNode> read_image_node(json::Value&& content);
Result<MapNode> read_map_node_content(json::Value&& content);
Result<VerseBlock> read_verse_block(json::Value&& content);
Result<TextConversation> read_text_conversation(json::Value&& content);
Result<WrittenNote> read_written_note(json::Value&& content);
Result<ListBlock> read_list_block(json::Value&& content);
Result<TableBlock> read_table_block(json::Value&& content);
Result<FootnoteNode> read_footnote_node(json::Value&& content);
Result<EndnoteNode> read_endnote_node(json::Value&& content);
Result<EpigraphBlock> read_epigraph_block(json::Value&& content);
Result<LetterBlock> read_letter_block(json::Value&& content);
Result<DiaryEntryBlock> read_diary_entry_block(json::Value&& content);
Result<FlashbackBlock> read_flashback_block(json::Value&& content);
Result<DreamSequenceBlock> read_dream_sequence_block(json::Value&& content);
Result<ExcerptBlock> read_excerpt_block(json::Value&& content);
Result<SongBlock> read_song_block(json::Value&& content);
Result<SignBlock> read_sign_block_content(json::Value&& content);
Result<RedactedBlock> read_redacted_block(json::Value&& content);
Result<CodeBlockNode> read_code_block_node(json::Value&& content);
Result<StatBlockNode> read_stat_block_node(json::Value&& content);
Result<RecipeBlock> read_recipe_block(json::Value&& content);
Result<NewsArticleBlock> read_news_article_block(json::Value&& content);
Result<SocialPostBlock> read_social_post_block(json::Value&& content);
Result<TimelineBlock> read_timeline_block(json::Value&& content);
// The same readers straight from JSON text, after a `kind` that came first: the rest of the
// object, read by the record's table under the same rules, without buffering it.
Result<PlaylistBlock> read_playlist_block(json::TextPosition& at);
Result<ListeningCueBlock> read_listening_cue_block(json::TextPosition& at);
Result<StoryDocumentBlock> read_story_document_block(json::TextPosition& at);
Result<Paragraph> read_paragraph(json::TextPosition& at);
Result<Heading> read_heading(json::TextPosition& at);
Result<SceneBreak> read_scene_break(json::TextPosition& at);
Result<BlockQuote> read_block_quote(json::TextPosition& at);
Result<ImageNode> read_image_node(json::TextPosition& at);
Result<MapNode> read_map_node_content(json::TextPosition& at);
Result<VerseBlock> read_verse_block(json::TextPosition& at);
Result<TextConversation> read_text_conversation(json::TextPosition& at);
Result<WrittenNote> read_written_note(json::TextPosition& at);
Result<ListBlock> read_list_block(json::TextPosition& at);
Result<TableBlock> read_table_block(json::TextPosition& at);
Result<FootnoteNode> read_footnote_node(json::TextPosition& at);
Result<EndnoteNode> read_endnote_node(json::TextPosition& at);
Result<EpigraphBlock> read_epigraph_block(json::TextPosition& at);
Result<LetterBlock> read_letter_block(json::TextPosition& at);
Result<DiaryEntryBlock> read_diary_entry_block(json::TextPosition& at);
Result<FlashbackBlock> read_flashback_block(json::TextPosition& at);
Result<DreamSequenceBlock> read_dream_sequence_block(json::TextPosition& at);
Result<ExcerptBlock> read_excerpt_block(json::TextPosition& at);
Result<SongBlock> read_song_block(json::TextPosition& at);
Result<SignBlock> read_sign_block_content(json::TextPosition& at);
Result<RedactedBlock> read_redacted_block(json::TextPosition& at);
Result<CodeBlockNode> read_code_block_node(json::TextPosition& at);
Result<StatBlockNode> read_stat_block_node(json::TextPosition& at);
Result<RecipeBlock> read_recipe_block(json::TextPosition& at);
Result<NewsArticleBlock> read_news_article_block(json::TextPosition& at);
Result<SocialPostBlock> read_social_post_block(json::TextPosition& at);
Result<TimelineBlock> read_timeline_block(json::TextPosition& at);

// ---- outline ----

struct ScenePlan {
  std::optional<float> tension;
  OptionalText thread;
  OptionalText purpose;
  OptionalText title;
  OptionalText synopsis;
  OptionalText pov;
  OptionalText status;
  bool operator==(const ScenePlan&) const = default;
};
SORVEL_JSON_RECORD(ScenePlan);

struct OpenerBackgroundPlacement {
  std::optional<float> offset_x_pct;
  std::optional<float> offset_y_pct;
  std::optional<float> scale_pct;
  bool operator==(const OpenerBackgroundPlacement&) const = default;
};
SORVEL_JSON_RECORD(OpenerBackgroundPlacement);

// A chapter's overrides of its design. Both parts belong to the chapter-design records of the
// style family and are kept here as the JSON values they are.
struct ChapterDesignOverrides {
  std::optional<json::Value> style;
  std::optional<json::Value> chapter;
  bool operator==(const ChapterDesignOverrides&) const = default;
};
SORVEL_JSON_RECORD(ChapterDesignOverrides);

struct FrontMatterBlock {
  std::string id;
  std::string role;
  OptionalText title;
  std::optional<bool> show_heading;
  OptionalText display_name;
  OptionalText layout;
  json::BoxedOptional<std::vector<std::string>> included_in_platforms;
  std::optional<bool> show_page_number;
  std::optional<bool> first_line_indent_disabled;
  OptionalText begin_on;
  std::vector<ContentNode> nodes;
  bool operator==(const FrontMatterBlock&) const = default;
};
SORVEL_JSON_RECORD(FrontMatterBlock);

struct Chapter {
  OptionalText pov_id;
  OptionalText chapter_design_id;
  json::BoxedOptional<ChapterDesignOverrides> chapter_design_overrides;
  std::string id;
  std::string title;
  OptionalText display_name;
  OptionalText subtitle;
  json::BoxedOptional<std::vector<std::string>> chapter_page_node_ids;
  std::optional<std::uint32_t> chapter_number;
  std::optional<bool> numbered;
  OptionalText header_image_asset_id;
  OptionalText header_image_placement;
  std::optional<float> header_image_width_pct;
  OptionalText layout;
  OptionalText begin_on;
  OptionalText opener_background_asset_id;
  std::optional<float> opener_background_opacity;
  std::optional<bool> opener_background_disabled;
  json::BoxedOptional<OpenerBackgroundPlacement> opener_background_placement;
  std::optional<bool> drop_cap_disabled;
  std::optional<bool> first_line_indent_disabled;
  OptionalText ornament_override_id;
  OptionalText ornament_override_asset_id;
  std::optional<bool> ornament_disabled;
  json::BoxedOptional<std::vector<std::string>> included_in_platforms;
  std::optional<bool> show_page_number;
  OptionalText synopsis;
  OptionalText card_status;
  json::BoxedOptional<std::map<std::string, ScenePlan>> scene_plans;
  OptionalText pov;
  std::vector<std::string> labels;
  std::vector<ContentNode> nodes;
  bool operator==(const Chapter&) const = default;
};
SORVEL_JSON_RECORD(Chapter);

struct BackMatterBlock {
  std::string id;
  std::string role;
  OptionalText title;
  std::optional<bool> show_heading;
  OptionalText display_name;
  OptionalText layout;
  json::BoxedOptional<std::vector<std::string>> included_in_platforms;
  std::optional<bool> show_page_number;
  std::optional<bool> first_line_indent_disabled;
  OptionalText begin_on;
  OptionalText shared_block_id;
  std::vector<ContentNode> nodes;
  bool operator==(const BackMatterBlock&) const = default;
};
SORVEL_JSON_RECORD(BackMatterBlock);

struct Part {
  std::string id;
  std::string title;
  OptionalText display_name;
  OptionalText subtitle;
  std::optional<std::uint32_t> part_number;
  bool operator==(const Part&) const = default;
};
SORVEL_JSON_RECORD(Part);

struct Section;

struct Volume {
  std::string id;
  std::string title;
  OptionalText display_name;
  OptionalText subtitle;
  OptionalText author_name;
  std::vector<Section> sections;
  bool operator==(const Volume&) const;
};
SORVEL_JSON_RECORD(Volume);

// One entry of a book's outline, tagged by `kind` ("front_matter", "chapter", "back_matter",
// "Part", "Volume", in this order).
struct Section : std::variant<FrontMatterBlock, Chapter, BackMatterBlock, Part, Volume> {
  using variant::variant;
  bool operator==(const Section&) const;
};
SORVEL_JSON_TAGGED(Section);

// Both defined once both types are complete (clang cannot default them inside the cycle).
inline bool Volume::operator==(const Volume&) const = default;
inline bool Section::operator==(const Section& other) const {
  return static_cast<const variant&>(*this) == static_cast<const variant&>(other);
}

// One section from JSON text (its errors end with their line and column), from a parsed value
// left intact, and from one handed over (its texts moved into the section). The sections inside a
// volume are read from the volume's buffered content, where `kind` may also be the variant's number.
Result<Section> read_section(std::string_view text);
Result<Section> read_section(const json::Value& value);
Result<Section> read_section(json::Value&& value);
// Where the JSON text reader stands: each element of a book's or box-set book's `sections`.
Result<Section> read_section(json::TextPosition& at);
// From buffered content handed over: each element of a volume's `sections`; and the same where
// the JSON text reader stands inside the volume's tagged body.
Result<Section> read_section(json::Value&& content, json::BufferedContent);
Result<Section> read_section(json::TextPosition& at, json::BufferedContent);

// The variants' readers, each given the section's buffered content without its `kind`: an
// object of the entries in document order, or the list of the elements after the tag.
Result<FrontMatterBlock> read_front_matter_block(json::Value&& content);
Result<Chapter> read_chapter(json::Value&& content);
Result<BackMatterBlock> read_back_matter_block(json::Value&& content);
Result<Part> read_part(json::Value&& content);
Result<Volume> read_volume(json::Value&& content);
// A chapter's entries (its object without `kind`), consumed.
Result<Chapter> read_chapter_fields(json::Object&& entries);
// The same straight from JSON text, after a `kind` that came first: the rest of the object.
Result<FrontMatterBlock> read_front_matter_block(json::TextPosition& at);
Result<BackMatterBlock> read_back_matter_block(json::TextPosition& at);
Result<Part> read_part(json::TextPosition& at);
Result<Volume> read_volume(json::TextPosition& at);
// A chapter's text is always the rest of its object, so its entries' reader takes it.
Result<Chapter> read_chapter_fields(json::TextPosition& at);

// Readers of buffered content nested in the outline: each block of a chapter's, a front or back
// matter block's `nodes`, a chapter's opener background placement and its design overrides.
Result<ContentNode> read_content_node_from_content(json::Value&& content);
Result<OpenerBackgroundPlacement> read_opener_background_placement(json::Value&& content);
Result<ChapterDesignOverrides> read_chapter_design_overrides(json::Value&& content);
// The same where the JSON text reader stands inside a tagged body (under the same rules).
Result<ContentNode> read_content_node_from_content(json::TextPosition& at);
Result<OpenerBackgroundPlacement> read_opener_background_placement(json::TextPosition& at);
Result<ChapterDesignOverrides> read_chapter_design_overrides(json::TextPosition& at);

// The buffered readers of blocks and of the small records inside them.
Result<MapNode> read_map_node_content(json::Value&& content);
// null is none; anything else goes to read_world_map_source_input.
Result<json::BoxedOptional<WorldMapSource>> read_optional_world_map_source(json::Value&& content);
// The source and its checks (version 1, identifiers that are not blank, at most 256 bytes).
Result<WorldMapSource> read_world_map_source_input(json::Value&& content);
Result<SignBlock> read_sign_block_content(json::Value&& content);
Result<RecipeIngredient> read_recipe_ingredient(json::Value&& content);
Result<PlaylistPresentation> read_playlist_presentation(json::Value&& content);
Result<SocialPostComment> read_social_post_comment(json::Value&& content);
Result<RecipeIngredient> read_recipe_ingredient(json::TextPosition& at);
Result<PlaylistPresentation> read_playlist_presentation(json::TextPosition& at);
Result<SocialPostComment> read_social_post_comment(json::TextPosition& at);

// The written forms of a section (`kind` first, then the variant's keys) and of one manuscript
// block (the same): pretty text continuing the document `out` holds from the holder's level
// `depth`, compact text appended to `out`, and a JSON value with its keys in byte order. Every
// writer of a book, a volume, a box-set book or a block list writes its elements through them.
void write_section(const Section& section, std::string& out, int depth);
void write_section(const Section& section, std::string& out);
json::Value write_section(const Section& section);
void write_content_node(const ContentNode& node, std::string& out, int depth);
void write_content_node(const ContentNode& node, std::string& out);
json::Value write_content_node(const ContentNode& node);

// A chapter on its own, without the section's tag: the page design writes it to a value, lays a
// chapter design's values over it and reads it back.
Result<Chapter> read_chapter_from_value(json::Value value);
// The chapter from a parsed object, as the effective style reads its assembled chapter back.
Result<Chapter> read_chapter_object(const json::Value& object);
json::Value write_chapter(const Chapter& chapter);

// The writers of a chapter's design overrides (each part written as held, its objects' keys in
// byte order) and of its opener background placement; every holder writes them through these.
SORVEL_JSON_WRITERS(ChapterDesignOverrides, write_chapter_design_overrides, write_chapter_design_overrides,
                    write_chapter_design_overrides);
SORVEL_JSON_WRITERS(OpenerBackgroundPlacement, write_opener_background_placement,
                    write_opener_background_placement, write_opener_background_placement);

// ---- objects placed by hand on print pages (held by the print export settings) ----

// The place in the manuscript that decides an object's page: `offset` pages after the first
// page of `target`.
struct PlacementAnchor {
  std::string target;
  std::uint32_t offset = 0;
  bool operator==(const PlacementAnchor&) const = default;
};
SORVEL_JSON_RECORD(PlacementAnchor);

// The variants of `PrintPageObject`, named through it.
namespace print_page_object {
// Positions and sizes are fractions of the page, from its top-left corner.
struct Text {
  std::string id;
  std::uint32_t page = 0;
  json::BoxedOptional<PlacementAnchor> anchor;
  std::string reading_section;
  OptionalText reading_after;
  std::vector<TextRun> runs;
  float size_pt = 0;
  float padding_pt = 0;
  std::string wrap;
  bool locked = false;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const Text&) const = default;
};
SORVEL_JSON_RECORD(Text);

struct Image {
  std::string id;
  std::uint32_t page = 0;
  json::BoxedOptional<PlacementAnchor> anchor;
  std::string asset_id;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool behind = false;
  bool operator==(const Image&) const = default;
};
SORVEL_JSON_RECORD(Image);

// An adjustment of one typeset item of a page: shift, scale and optional layer.
struct Source {
  std::string id;
  std::uint32_t page = 0;
  json::BoxedOptional<PlacementAnchor> anchor;
  float x = 0;
  float y = 0;
  float scale_x = 1;
  float scale_y = 1;
  OptionalText layer;
  bool operator==(const Source&) const = default;
};
SORVEL_JSON_RECORD(Source);
}  // namespace print_page_object

// Tagged by `kind`: "text", "image", "source".
struct PrintPageObject
    : std::variant<print_page_object::Text, print_page_object::Image, print_page_object::Source> {
  using Text = print_page_object::Text;
  using Image = print_page_object::Image;
  using Source = print_page_object::Source;
  using variant::variant;
  bool operator==(const PrintPageObject&) const = default;
};
SORVEL_JSON_TAGGED(PrintPageObject);

// Their writers: every writer of these types, a holder's included, writes them through these.
SORVEL_JSON_WRITERS(PlacementAnchor, write_placement_anchor, write_placement_anchor_pretty,
                    placement_anchor_to_value);
SORVEL_JSON_WRITERS(PrintPageObject, write_print_page_object, write_print_page_object_pretty,
                    print_page_object_to_value);

// Readers of one block: from the JSON text being parsed (a shared block's `nodes`), from a
// buffered node it consumes (every node of a section, its keys in the order of the text; `kind`
// may also be the kind's number there), and from a parsed value it consumes (a suggested block).
Result<ContentNode> read_content_node_text(json::TextPosition& at);
Result<ContentNode> read_content_node_buffered(json::Value&& node);
// The same node where the JSON text reader stands inside a section's tagged body, under the same
// rules: read straight from the text, not buffered first.
Result<ContentNode> read_content_node_buffered(json::TextPosition& at);
Result<ContentNode> read_content_node_tagged(json::Value&& value);

}  // namespace sorvel::model

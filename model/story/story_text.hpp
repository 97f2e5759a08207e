// The words of story blocks without their styling: the route choice between the styled and the
// plain rendering, the text parts of the eight styled kinds, and the small texts of playlists,
// social posts and redacted passages. Pure functions of the block; none fails.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "model/story/story.hpp"

namespace sorvel::model {

// The shapes of a styled block's text parts: text with its role, a figure, a break between
// entries, a count of answer lines (0 to 12).
struct StoryTextRunsPart {
  std::string role;
  std::vector<TextRun> runs;
  std::uint32_t depth = 0;
};
struct StoryBreakPart {};
struct StoryAnswerLinesPart {
  std::uint32_t count = 0;
};

// One part of a styled block's text.
struct StoryTextPart {
  std::variant<StoryTextRunsPart, StoryFigure, StoryBreakPart, StoryAnswerLinesPart> value;
};

// Whether the block is drawn with its styled presentation (no style profile given): only the
// eight styled kinds can be, a story document always is.
bool block_uses_styled_presentation(const ContentNode& node);

std::vector<StoryTextPart> story_block_text_parts(const ContentNode& node, std::string_view language);

// The runs with the ranges blacked out: positions in UTF-16 code units across the runs; a
// touched run loses its links and references, each touched character becomes one U+2588.
std::vector<TextRun> redact_story_runs(const std::vector<TextRun>& runs,
                                       const std::vector<RedactedRange>& ranges);

// The run of the named part `name` of a letter or message: `text`, with the font family and size
// of the part's binding overrides when it has them, and nothing else set.
TextRun find_by_name_in_sorted_map(const std::map<std::string, ProTypeBinding>& parts, std::string_view name,
                                   std::string text);

// The form (0, 1 or 2) of a counted word under a plural rule ("icelandic", "french", "polish",
// "czech"; any other name is the English rule).
std::size_t plural_form_index(std::uint64_t n, std::string_view rule);

// The text of runs joined without separator; marks are dropped.
std::string plain_text_of_runs(const std::vector<TextRun>& runs);

// Whether one of the block's ranges (half-open, in code points) holds the code point at `index`.
bool redacted_at(const RedactedBlock& block, std::uint64_t index);

// A redacted passage with every redacted character (counted in code points) replaced by U+2588.
std::string join_text_parts(const RedactedBlock& block);

// A track's line, "Title (version) — Artist": a blank version or artist (Unicode white space only)
// is left out; what is kept is used as written.
std::string playlist_track_label(const PlaylistTrack& track);

// A playlist's title and intro (each when present) and its numbered tracks, each followed by its
// note when present, one per line.
std::string collect_block_optional_texts(const PlaylistBlock& block);

// A social post's lines: names, text, counts, engagement and comments.
std::vector<std::string> collect_story_block_texts(const SocialPostBlock& post, std::string_view language);

// The short localized word for `key` ("sent", "delivered", "read", "pinned", "author",
// "reply"); the key itself when the language's row lacks it.
std::string story_label(std::string_view language, std::string_view key);

// Positions into `comments` reordered pinned first; otherwise the stored order holds.
void order_comments_pinned_first(std::vector<std::size_t>& positions,
                                 const std::vector<SocialPostComment>& comments);

// The social post's comments in thread order, each with its depth (0 to 2).
std::vector<std::pair<const SocialPostComment*, std::uint32_t>> social_comment_thread(
    const SocialPostBlock& post);
// The comment's display name and handle, those present and not blank, joined by one blank.
std::string comment_author_label(const SocialPostComment& comment);
// The author label, then the timestamp, joined with " · ".
std::string comment_author_line(const SocialPostComment& comment);
std::string like_count_text(std::uint64_t count, std::string_view language);
// The like and comment counts of a post joined with " · ", empty when neither applies.
std::string social_counts_line(const SocialPostBlock& post, std::string_view language);
std::string social_comments_heading(std::string_view language);

// An image block made from one figure of a story block: id "{block}--{figure}", the figure's
// picture and alt text, its caption, date and annotation trimmed and joined with " · ", and a
// width of 15 (avatars), 40 (signatures) or 100 per cent.
ImageNode story_block_portable_value(const ContentNode& block, const StoryFigure& figure);

// One image block per figure of the given blocks, in block order and then part order.
std::vector<ContentNode> story_block_figure_images(const std::vector<const ContentNode*>& blocks,
                                                   std::string_view language);

// Lookups by identifier; a repeated identifier keeps the later element. The maps refer into
// their list and must not outlive it.
std::unordered_map<std::string_view, std::size_t> comment_positions_by_id(
    const std::vector<SocialPostComment>& comments);
// Every value must be an object whose "id" is a text; others are passed over.
std::unordered_map<std::string_view, const json::Value*> json_values_by_id(
    const std::vector<json::Value>& values);

// Whether a section goes into an export target ("print", "epub", "kindle", "audio", ...): an
// absent list means every target, an empty one none; "epub" covers the four e-book targets and
// "audiobook" the target "audio".
bool included_in_target(const std::optional<std::vector<std::string>>& platforms, std::string_view target);
// The same for a whole section: parts and volumes belong to every target.
bool section_included_for_target(const Section& section, std::string_view target);

// Whether a front-matter section prints its heading.
bool section_kind_shows_title(const FrontMatterBlock& section);

// The language key of every label table: Unicode white space trimmed, fully lower-cased, cut at
// the first '-' or '_' ("pt-BR" gives "pt"); empty, "eng" and the whole text "english" give "en",
// "ron", "rum" and the whole texts "romana", "romanian", "rom\u00e2n\u0103" give "ro".
std::string language_primary_subtag(std::string_view language);

// Whether a text record's own runs may be trusted: present, not empty, and spelling its text
// byte for byte (an editor may have changed the text without rewriting the runs).
bool text_runs_spell_text(const std::string& text, const std::optional<std::vector<TextRun>>& runs);

// The runs every exporter writes for a text record: its own runs while they can be trusted, else
// one run of the whole text with no marks.
std::vector<TextRun> effective_text_runs(const std::string& text, const std::optional<std::vector<TextRun>>& runs);

}  // namespace sorvel::model

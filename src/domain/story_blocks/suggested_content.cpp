#include "src/domain/story_blocks/suggested_content.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_set>

#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace {

using json::Value;

constexpr std::size_t kIdentifierLimit = 256;
constexpr std::size_t kCommentLimit = 10000;
constexpr std::size_t kCommentTextLimit = 20000;

// A text never has more UTF-16 units than UTF-8 bytes, so most texts need no counting.
bool within(std::string_view s, std::size_t limit) {
  return s.size() <= limit || model::utf::utf16_length(s) <= limit;
}

bool string_within(const Value* v, std::size_t limit) {
  return v && v->is_string() && within(v->as_string(), limit);
}

// An absent key passes; a present one (null included) must be of the kind.
bool absent_or(const Value& obj, std::string_view key, bool (Value::*is_kind)() const) {
  const Value* v = obj.find(key);
  return !v || (v->*is_kind)();
}

bool is_unsigned(const Value* v) { return v && v->kind() == json::Kind::UInt; }

bool run_ok(const Value& run) {
  const Value* text = run.find("text");
  if (!text || !text->is_string()) return false;
  for (std::string_view key : {"bold", "italic", "underline", "strikethrough", "smallCaps", "superscript",
                               "subscript", "code", "worldLinkSuppressed"}) {
    if (!absent_or(run, key, &Value::is_bool)) return false;
  }
  for (std::string_view key : {"href", "footnoteRef", "endnoteRef", "internalLinkTarget", "worldRef",
                               "citationRef", "indexRef", "color"}) {
    if (!absent_or(run, key, &Value::is_string)) return false;
  }
  return absent_or(run, "sizeEm", &Value::is_number);
}

// The joined `text` of the runs that are strings.
std::string joined_run_text(const Value& runs) {
  std::string joined;
  if (!runs.is_array()) return joined;
  for (const Value& run : runs.as_array()) {
    if (const Value* text = run.find("text"); text && text->is_string()) joined += text->as_string();
  }
  return joined;
}

bool array_key(const Value& block, std::string_view key, bool (*check)(const Value&)) {
  const Value* v = block.find(key);
  return v && v->is_array() && check(*v);
}

bool heading_ok(const Value& heading) {
  const Value* level = heading.find("level");
  if (!is_unsigned(level) || level->as_uint() < 1 || level->as_uint() > 3) return false;
  return check_heading_runs_text(heading);
}

bool footnote_ok(const Value& note) {
  const Value* content = note.find("content");
  return content && check_text_runs(*content);
}

bool redacted_ok(const Value& block) {
  const Value* ranges = block.find("redactedRanges");
  if (!ranges || !ranges->is_array()) return false;
  const Value* runs = block.find("runs");
  const std::size_t length = runs ? model::utf::utf16_length(joined_run_text(*runs)) : 0;
  return check_redacted_ranges(length, *ranges);
}

bool runs_required(const Value& block) {
  const Value* runs = block.find("runs");
  return runs && check_text_runs(*runs);
}

bool one_of(const Value& obj, std::string_view key, std::initializer_list<std::string_view> words) {
  const Value* v = obj.find(key);
  if (!v) return true;
  if (!v->is_string()) return false;
  for (std::string_view w : words) {
    if (v->as_string() == w) return true;
  }
  return false;
}

// The formatting keys a paragraph of any kind may carry, each of its kind when present.
bool formatting_ok(const Value& node) {
  for (std::string_view key : {"spaceBeforeEm", "spaceAfterEm", "lineHeightMultiplier", "widthPct", "wrapXPercent",
                               "wrapGapEm", "wrapDepthLines", "scale", "offsetXPct", "offsetYPct", "splitPct"}) {
    if (!absent_or(node, key, &Value::is_number)) return false;
  }
  for (std::string_view key : {"compact", "fullBleed", "blankReverse", "showGutterGuide"}) {
    if (!absent_or(node, key, &Value::is_bool)) return false;
  }
  for (std::string_view key :
       {"attribution", "author", "title", "caption", "altText", "source", "work", "from", "to", "date", "subject",
        "signOff", "mood", "label", "sourceTitle", "sourceAuthor", "byline", "dateline", "language", "styleVariant",
        "ornamentAssetId", "backgroundColor", "protagonistBubbleColor", "otherBubbleColor"}) {
    if (!absent_or(node, key, &Value::is_string)) return false;
  }
  return one_of(node, "alignment", {"left", "center", "right", "justify"}) &&
         one_of(node, "textAlign", {"left", "center", "right"});
}

bool map_ok(const Value& map) {
  return one_of(map, "layout", {"single_portrait", "single_landscape", "full_page", "spread"}) &&
         one_of(map, "fit", {"fit", "fill", "custom"}) && one_of(map, "beginOn", {"next", "recto", "verso"}) &&
         check_rotation(map);
}

bool image_ok(const Value& image) {
  return one_of(image, "placementHint", {"block", "inline"}) &&
         one_of(image, "displayStyle", {"plain", "photograph", "portrait"}) &&
         one_of(image, "borderStyle", {"none", "thin", "shadow", "rounded"}) &&
         one_of(image, "align", {"left", "center", "right"}) && one_of(image, "wrap", {"left", "center", "right"});
}

// A text key that must equal the joined runs when the block has runs.
bool runs_text_matches(const Value& block, std::string_view key) {
  const Value* runs = block.find("runs");
  if (!runs) return true;
  const Value* text = block.find(key);
  return text && text->is_string() && joined_run_text(*runs) == text->as_string();
}

bool endnote_ok(const Value& note) {
  return one_of(note, "placement", {"book_end", "chapter_end"}) && runs_text_matches(note, "content");
}

bool whole_within(const Value& obj, std::string_view key, std::uint64_t limit) {
  const Value* v = obj.find(key);
  return !v || (is_unsigned(v) && v->as_uint() <= limit);
}

bool conversation_ok(const Value& conversation) {
  return one_of(conversation, "style", {"bubbles", "squared", "outline", "minimal"}) &&
         one_of(conversation, "edge", {"soft", "framed", "none"}) &&
         one_of(conversation, "bubbleFill", {"colour", "clear"}) &&
         array_key(conversation, "messages", check_conversation_messages);
}

bool social_post_ok(const Value& post) {
  if (!one_of(post, "variant", {"post", "story", "postcard", "quote"})) return false;
  for (std::string_view key : {"displayName", "handle", "timestamp", "location", "altText", "engagement"}) {
    const Value* v = post.find(key);
    if (v && !string_within(v, kCommentTextLimit)) return false;
  }
  constexpr std::uint64_t kLargestSafeInteger = 9007199254740991ull;
  return whole_within(post, "likeCount", kLargestSafeInteger) && whole_within(post, "commentCount", kLargestSafeInteger) &&
         absent_or(post, "showComments", &Value::is_bool) && check_image_asset_id(post) &&
         check_social_comments(post) && runs_required(post);
}

}  // namespace

bool is_valid_identifier_text(std::string_view text) {
  if (text.empty() || !within(text, kIdentifierLimit)) return false;
  for (unsigned char c : text) {
    if (c < 0x20) return false;
  }
  return true;
}

bool check_text_runs(const Value& runs) {
  if (!runs.is_array()) return false;
  for (const Value& run : runs.as_array()) {
    if (!run_ok(run)) return false;
  }
  return true;
}

bool check_optional_runs(const Value& block) {
  const Value* runs = block.find("runs");
  return !runs || check_text_runs(*runs);
}

bool check_list_items(const Value& items) {
  if (!items.is_array()) return false;
  for (const Value& item : items.as_array()) {
    const Value* runs = item.find("runs");
    if (!runs || !check_text_runs(*runs)) return false;
  }
  return true;
}

bool check_conversation_messages(const Value& messages) {
  if (!messages.is_array()) return false;
  for (const Value& m : messages.as_array()) {
    const Value* sender = m.find("sender");
    const Value* text = m.find("text");
    const Value* protagonist = m.find("isProtagonist");
    if (!sender || !sender->is_string() || !text || !text->is_string() || !protagonist ||
        !protagonist->is_bool())
      return false;
  }
  return true;
}

bool check_redacted_ranges(std::size_t text_length, const Value& ranges) {
  if (!ranges.is_array()) return false;
  for (const Value& range : ranges.as_array()) {
    const Value* start = range.find("start");
    const Value* end = range.find("end");
    if (!is_unsigned(start) || !is_unsigned(end)) return false;
    if (start->as_uint() > end->as_uint() || end->as_uint() > text_length) return false;
  }
  return true;
}

bool check_social_comments(const Value& post) {
  const Value* comments = post.find("comments");
  if (!comments) return true;
  if (!comments->is_array() || comments->as_array().size() > kCommentLimit) return false;
  std::unordered_set<std::string_view> seen;
  for (const Value& comment : comments->as_array()) {
    const Value* id = comment.find("id");
    if (!id || !id->is_string() || !is_valid_identifier_text(id->as_string()) ||
        !seen.insert(id->as_string()).second)
      return false;
    if (!string_within(comment.find("text"), kCommentTextLimit)) return false;
    for (std::string_view key : {"displayName", "handle", "timestamp"}) {
      const Value* v = comment.find(key);
      if (v && !string_within(v, kCommentTextLimit)) return false;
    }
  }
  return true;
}

bool check_image_asset_id(const Value& post) {
  const Value* id = post.find("imageAssetId");
  if (!id) return true;
  if (!id->is_string()) return false;
  return id->as_string().empty() || is_valid_identifier_text(id->as_string());
}

bool check_heading_runs_text(const Value& heading) {
  const Value* runs = heading.find("runs");
  if (!runs) return true;
  const Value* text = heading.find("text");
  return text && text->is_string() && joined_run_text(*runs) == text->as_string();
}

bool check_rotation(const Value& map) {
  const Value* rotation = map.find("rotation");
  return !rotation || (is_unsigned(rotation) && rotation->as_uint() < 4);
}

Result<void> check_suggested_paragraph_content(const Value& paragraph) {
  bool ok = check_optional_runs(paragraph) && formatting_ok(paragraph);
  const Value* kind = paragraph.find("kind");
  const std::string_view k =
      kind && kind->is_string() ? std::string_view(kind->as_string()) : std::string_view();
  if (ok) {
    if (k == "Map")
      ok = map_ok(paragraph);
    else if (k == "image")
      ok = image_ok(paragraph);
    else if (k == "Endnote")
      ok = endnote_ok(paragraph);
    else if (k == "List")
      ok = array_key(paragraph, "items", check_list_items);
    else if (k == "heading")
      ok = heading_ok(paragraph);
    else if (k == "Footnote")
      ok = footnote_ok(paragraph);
    else if (k == "Redacted")
      ok = redacted_ok(paragraph);
    else if (k == "SocialPost")
      ok = social_post_ok(paragraph);
    else if (k == "StoryDocument")
      ok = runs_required(paragraph);
    else if (k == "TextConversation")
      ok = conversation_ok(paragraph);
  }
  if (!ok) return make_error(kInvalidSuggestedParagraph);
  return {};
}

}  // namespace sorvel::domain

#include "src/domain/story_blocks/block_texts.hpp"

#include <set>
#include <string_view>

#include "json/record.hpp"
#include "src/domain/story_blocks/plain_texts.hpp"

namespace sorvel::domain {
namespace {

using Pieces = std::vector<std::string>;

void add(Pieces& out, const json::Value& value) {
  if (value.is_string()) out.push_back(value.as_string());
}

void add_member(Pieces& out, const json::Value& object, const char* key) {
  if (object.is_object())
    if (const auto* member = object.find(key)) add(out, *member);
}

const json::Array& array_of(const json::Value& object, const char* key) {
  static const json::Array none;
  if (!object.is_object()) return none;
  const auto* member = object.find(key);
  return member && member->is_array() ? member->as_array() : none;
}

void add_runs(Pieces& out, const json::Value& object, const char* key = "runs") {
  for (const auto& run : array_of(object, key)) add_member(out, run, "text");
}

void add_each(Pieces& out, const json::Value& object, const char* list, const char* key) {
  for (const auto& item : array_of(object, list)) add_member(out, item, key);
}

void add_strings(Pieces& out, const json::Value& object, const char* list) {
  for (const auto& item : array_of(object, list)) add(out, item);
}

void add_track(Pieces& out, const json::Value& track) {
  for (const char* key : {"title", "artist", "version", "note"}) add_member(out, track, key);
}

bool is_run_block(std::string_view kind) {
  for (std::string_view run_kind :
       {"paragraph", "block_quote", "Epigraph", "Flashback", "DreamSequence", "Excerpt", "Redacted",
        "WrittenNote", "Letter", "DiaryEntry", "NewsArticle"})
    if (kind == run_kind) return true;
  return false;
}

Pieces pieces_of(const json::Value& value) {
  const std::string kind = value["kind"].is_string() ? value["kind"].as_string() : "";
  Pieces out;
  if (kind == "Playlist") {
    add_member(out, value, "title");
    add_member(out, value, "intro");
    for (const auto& group : array_of(value, "groups")) {
      add_member(out, group, "title");
      add_member(out, group, "note");
      for (const auto& track : array_of(group, "tracks")) add_track(out, track);
    }
    for (const auto& track : array_of(value, "tracks")) add_track(out, track);
  } else if (kind == "ListeningCue") {
    add_member(out, value, "caption");
  } else if (kind == "StoryDocument") {
    add_runs(out, value);
    add_each(out, value, "entries", "text");
    add_strings(out, value, "prompts");
    for (const auto& field : array_of(value, "fields")) {
      add_member(out, field, "label");
      add_member(out, field, "value");
    }
  } else if (is_run_block(kind)) {
    add_runs(out, value);
  } else if (kind == "heading" || kind == "Sign") {
    add_member(out, value, "text");
  } else if (kind == "Verse" || kind == "Song") {
    add_strings(out, value, "lines");
  } else if (kind == "TextConversation") {
    add_each(out, value, "messages", "text");
  } else if (kind == "SocialPost") {
    add_runs(out, value);
    const auto* show = value.find("showComments");
    if (!show || !show->is_bool() || show->as_bool()) add_each(out, value, "comments", "text");
  } else if (kind == "List") {
    for (const auto& item : array_of(value, "items")) add_runs(out, item);
  } else if (kind == "Table") {
    add_strings(out, value, "headers");
    for (const auto& row : array_of(value, "rows"))
      if (row.is_array())
        for (const auto& cell : row.as_array()) add(out, cell);
  } else if (kind == "Footnote") {
    add_runs(out, value, "content");
  } else if (kind == "Endnote") {
    add_member(out, value, "content");
  } else if (kind == "Timeline") {
    add_each(out, value, "entries", "text");
  } else if (kind == "CodeBlock") {
    add_member(out, value, "code");
  } else if (kind == "StatBlock") {
    for (const auto& entry : array_of(value, "entries")) {
      add_member(out, entry, "label");
      add_member(out, entry, "value");
    }
  } else if (kind == "Recipe") {
    add_each(out, value, "ingredients", "text");
    add_strings(out, value, "steps");
  }
  return out;
}

std::string runs_text(const json::Value& runs) {
  std::string out;
  if (!runs.is_array()) return out;
  for (const auto& run : runs.as_array())
    if (const auto* text = run.find("text"); text && text->is_string()) out += text->as_string();
  return out;
}

const std::set<std::string, std::less<>> kRunKinds = {"paragraph", "block_quote", "Footnote",
                                                      "Epigraph",  "Flashback",   "DreamSequence",
                                                      "Excerpt",   "Redacted",    "NewsArticle"};

}  // namespace

std::vector<std::string> block_text_pieces(const model::ContentNode& node) {
  return pieces_of(model::write_content_node(node));
}

std::vector<std::string> block_text_pieces(const json::Value& block) { return pieces_of(block); }

std::vector<std::string> content_node_text_parts(const model::ContentNode& node) {
  const json::Value value = model::write_content_node(node);
  const std::string kind = value["kind"].is_string() ? value["kind"].as_string() : "";
  if (kind == "heading") return {value["text"].is_string() ? value["text"].as_string() : ""};
  if (kind == "List") {
    std::vector<std::string> items;
    for (const auto& item : value["items"].is_array() ? value["items"].as_array() : json::Array{})
      items.push_back(runs_text(item["runs"]));
    return items;
  }
  // Only the author's words of a story block: its labels, titles, dates and speakers are not.
  if (auto texts = story_block_match_texts(node)) return std::move(*texts);
  // A block of running text is one text, so that a word whose letters carry two styles (or a
  // note's mark) is one word.
  if (kRunKinds.contains(kind)) {
    const auto& runs = value.find("runs") ? value["runs"] : value["content"];
    return {runs_text(runs)};
  }
  // The author's own words only: a scene break or a picture brings no label of its own.
  return pieces_of(value);
}

}  // namespace sorvel::domain

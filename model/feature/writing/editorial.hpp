// Records of the editorial side files beside `book.json`: the suggestion status, the style sheet
// (`style-sheet.json`), the comment threads (`comments.json`) and their messages, and the answer
// rows of a re-import review. Field order is the positional order and the written key order;
// the tables live in editorial.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "model/book/enums.hpp"

namespace sorvel::model {

// The state of a suggested edit.
enum class Status : std::uint8_t { pending, accepted, rejected };
SORVEL_JSON_ENUM(Status);

// The status of its word, compared byte for byte; another word gets the unknown-variant error.
Result<Status> suggestion_status_from_name(std::string_view name);
// A status from JSON text, where only its word is taken.
Result<Status> read_suggestion_status(std::string_view text);
// The status as a JSON string.
json::Value suggestion_status_to_value(Status status);

// One decision of the editorial style sheet; every element required.
struct StyleSheetEntry {
  std::string term;
  std::string decision;
  StyleSheetSource source = StyleSheetSource::author;
  std::string added_at;
  bool operator==(const StyleSheetEntry&) const = default;
};
SORVEL_JSON_RECORD(StyleSheetEntry);

// The root of `style-sheet.json`; both keys always written.
struct StyleSheetFile {
  std::uint32_t version = 1;
  std::vector<StyleSheetEntry> entries;
  bool operator==(const StyleSheetFile&) const = default;
};
SORVEL_JSON_RECORD(StyleSheetFile);

// One remark of a comment thread; all five texts required and always written, empty or not.
struct CommentMessage {
  std::string id;
  std::string author_key;
  std::string author_name;
  std::string text;
  std::string at;
  bool operator==(const CommentMessage&) const = default;
};
SORVEL_JSON_RECORD(CommentMessage);

// A comment thread on a passage; `start` and `end` count UTF-16 code units of the block's text.
// `resolved` (false) and `messages` (none) may be left out when read; both are always written.
// `lost_call_start` / `lost_call_end`: the digits of a note's call the place began / ended with
// that an edit deleted from the text, the place still counting them (so that an undo giving the
// call back finds the place as it was); written only when there is one. Read tolerantly: another
// kind of value there, or a repeat of the key, in a file edited elsewhere is passed over as an
// unknown key is, and the file is still read whole.
struct CommentThread {
  std::string id;
  std::string section_id;
  std::string block_id;
  std::string quote;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string created_at;
  bool resolved = false;
  std::vector<CommentMessage> messages;
  std::optional<std::string> lost_call_start;
  std::optional<std::string> lost_call_end;
  bool operator==(const CommentThread&) const = default;
};
SORVEL_JSON_RECORD(CommentThread);

// The root of `comments.json`; `threads` may be left out when read (no threads).
struct CommentsFile {
  std::uint32_t version = 1;
  std::vector<CommentThread> threads;
  bool operator==(const CommentsFile&) const = default;
};
SORVEL_JSON_RECORD(CommentsFile);

// The root of `continuity.json`: the keys of dismissed continuity findings. Both keys required;
// the store keeps `dismissed` sorted by bytes and without repeats.
struct ContinuityFile {
  std::uint32_t version = 1;
  std::vector<std::string> dismissed;
  bool operator==(const ContinuityFile&) const = default;
};
SORVEL_JSON_RECORD(ContinuityFile);

enum class ReimportAction : std::uint8_t { accept, skip };
SORVEL_JSON_ENUM(ReimportAction);

// The author's answer to the row of a re-import review whose own `incomingIndex` is this one.
struct ReimportDecision {
  std::uint64_t incoming_index = 0;  // "usize" in messages
  ReimportAction action = ReimportAction::accept;
  bool operator==(const ReimportDecision&) const = default;
};
SORVEL_JSON_RECORD(ReimportDecision);

}  // namespace sorvel::model

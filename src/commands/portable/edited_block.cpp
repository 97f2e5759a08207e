#include "src/commands/portable/edited_block.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::commands::portable {

namespace j = sorvel::json;

namespace {

// The block's texts, in the order of its fields; its kind and ids are not the author's words.
// `keys` (when asked) gets the name of the field each text is in.
void texts_of(j::Value& value, std::vector<std::string*>& out, std::vector<std::string_view>* keys = nullptr,
              std::string_view key = {}) {
  if (value.is_string()) {
    out.push_back(&value.as_string());
    if (keys) keys->push_back(key);
  } else if (value.is_array()) {
    for (auto& element : value.as_array()) texts_of(element, out, keys, key);
  } else if (value.is_object()) {
    for (auto& [name, member] : value.as_object())
      if (name != "kind" && name != "id") texts_of(member, out, keys, name);
  }
}

// The order in which the copy shows an element's texts, by their places in `keys` (its fields by
// name): a message's reply stands after its sender and before its text, where its name alone
// would set it first, so it is looked for there.
std::vector<std::size_t> shown_order(const std::vector<std::string_view>& keys) {
  std::vector<std::size_t> order(keys.size());
  for (std::size_t t = 0; t < keys.size(); ++t) order[t] = t;
  const auto reply = std::find(keys.begin(), keys.end(), "replyTo");
  const auto sender = std::find(keys.begin(), keys.end(), "sender");
  if (reply < sender && sender != keys.end()) {
    const auto at = static_cast<std::size_t>(reply - keys.begin());
    const auto to = static_cast<std::size_t>(sender - keys.begin());
    std::rotate(order.begin() + static_cast<std::ptrdiff_t>(at),
                order.begin() + static_cast<std::ptrdiff_t>(at + 1),
                order.begin() + static_cast<std::ptrdiff_t>(to + 1));
  }
  return order;
}

// Whether `now` holds a bar no backslash escapes that `was` did not: in a table's cell it is a
// cell boundary the author typed (a column added), not a character of the cell.
bool new_bar(std::string_view now, std::string_view was) {
  auto bare_bar = [](std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '|' && (i == 0 || text[i - 1] != '\\')) return true;
    return false;
  };
  return bare_bar(now) && !bare_bar(was);
}

std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    model::utf::next(text, i);
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::string joined(const std::vector<std::string_view>& characters, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += characters[i];
  return out;
}

std::optional<model::ContentNode> edited_texts(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy);

// A redacted block's copy shows each hidden character as a full block: the edit is found in the
// block as its copy shows it, then the hidden characters are put back around it and the hidden
// stretches after it moved by as many characters as it added or took away.
std::optional<model::ContentNode> edited_redacted(
    const model::RedactedBlock& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy) {
  static constexpr std::string_view kHidden = "\xE2\x96\x88";
  auto hidden = [&](std::uint64_t at) {
    return std::any_of(block.redacted_ranges.begin(), block.redacted_ranges.end(),
                       [&](const model::RedactedRange& r) { return r.start <= at && at < r.end; });
  };
  model::RedactedBlock shown = block;
  std::vector<std::uint64_t> first_of;  // the place of each run's first character
  std::uint64_t place = 0;
  for (auto& run : shown.runs) {
    first_of.push_back(place);
    std::string text;
    for (const auto character : characters(run.text)) text += hidden(place++) ? kHidden : character;
    run.text = std::move(text);
  }
  std::optional<model::ContentNode> found;
  edited_texts(model::ContentNode{shown}, written, copy, [&](const model::ContentNode& node) {
    const auto* changed = std::get_if<model::RedactedBlock>(&node);
    if (changed == nullptr || changed->runs.size() != shown.runs.size()) return false;
    model::RedactedBlock out = block;
    bool edited = false;
    for (std::size_t k = 0; k < shown.runs.size(); ++k) {
      if (changed->runs[k].text == shown.runs[k].text) continue;
      if (edited) return false;  // the change lies in one text
      edited = true;
      const auto was = characters(shown.runs[k].text);
      const auto original = characters(block.runs[k].text);
      const auto now = characters(changed->runs[k].text);
      const std::size_t shorter = std::min(was.size(), now.size());
      std::size_t start = 0;
      while (start < shorter && was[start] == now[start]) ++start;
      std::size_t end = 0;
      while (end < shorter - start && was[was.size() - 1 - end] == now[now.size() - 1 - end]) ++end;
      const std::uint64_t from = first_of[k] + start;
      const std::uint64_t to = first_of[k] + was.size() - end;
      for (auto& range : out.redacted_ranges) {
        if (range.start >= to) {
          range.start = range.start + now.size() - was.size();
          range.end = range.end + now.size() - was.size();
        } else if (range.end > from) {
          return false;  // a hidden word itself changed
        }
      }
      out.runs[k].text = joined(original, 0, start) + joined(now, start, now.size() - end) +
                         joined(original, original.size() - end, original.size());
    }
    if (!writes_copy(model::ContentNode{out})) return false;
    found = model::ContentNode{std::move(out)};
    return true;
  });
  return found;
}

std::optional<model::ContentNode> reshaped(const model::ContentNode& block, std::string_view copy,
                                           const std::function<std::string(const model::ContentNode&)>& write,
                                           const std::function<bool(const model::ContentNode&)>& writes_copy,
                                           bool open_ends, bool whole_unit, bool peeled = false);

model::ContentNode with_fuller_shapes(const model::ContentNode& block, model::ContentNode node,
                                      std::string_view copy,
                                      const std::function<std::string(const model::ContentNode&)>& write,
                                      const std::function<bool(const model::ContentNode&)>& writes_copy);

// A message's status as the copy shows it is its label ("Delivered"), in whatever case the author
// typed it: stored as the value it names ("delivered"), whichever message it is on and whatever
// the book held before. A label no status has ("Lu") is the time's text, never a status.
model::ContentNode with_stored_statuses(model::ContentNode node,
                                        const std::function<bool(const model::ContentNode&)>& writes_copy) {
  static constexpr std::string_view kStored[] = {"sent", "delivered", "read"};
  static constexpr std::string_view kBetween = " \xC2\xB7 ";  // the writer's dot between time and status
  if (!std::holds_alternative<model::TextConversation>(node)) return node;
  auto stored_of = [](std::string_view shown) -> std::optional<std::string_view> {
    for (const auto stored : kStored)
      if (shown.size() == stored.size() &&
          std::equal(shown.begin(), shown.end(), stored.begin(),
                     [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; }))
        return stored;
    return std::nullopt;
  };
  j::Value value = j::to_value(node);
  auto* messages = value.is_object() ? value.as_object().find("messages") : nullptr;
  if (messages == nullptr || !messages->is_array()) return node;
  bool changed = false;
  for (auto& message : messages->as_array()) {
    if (!message.is_object()) continue;
    auto& fields = message.as_object();
    const auto* status = message.find("status");
    const auto* time = message.find("timestamp");
    if (status != nullptr && status->is_string()) {
      const std::string shown = status->as_string();
      const std::string at_time = time != nullptr && time->is_string() ? time->as_string() : std::string();
      if (std::find(std::begin(kStored), std::end(kStored), shown) != std::end(kStored)) continue;
      if (const auto stored = stored_of(shown)) {
        fields.insert_or_assign("status", j::Value(std::string(*stored)));
        changed = true;
        continue;
      }
      // A label the writer shows for a status in the book's language.
      bool labelled = false;
      for (const auto stored : kStored) {
        fields.insert_or_assign("status", j::Value(std::string(stored)));
        auto trial = j::read_value<model::ContentNode>(value);
        if ((labelled = trial && writes_copy(*trial))) break;
      }
      if (labelled) {
        changed = true;
        continue;
      }
      fields.insert_or_assign("status", j::Value(shown));
      const j::Value was = message;
      fields.erase("status");
      fields.insert_or_assign("timestamp", j::Value(at_time + std::string(kBetween) + shown));
      auto trial = j::read_value<model::ContentNode>(value);
      if (trial && writes_copy(*trial))
        changed = true;
      else
        message = was;
    } else if (status == nullptr && time != nullptr && time->is_string()) {
      // A status typed in a case the writer does not write it in reads as the time's own text.
      const std::string shown = time->as_string();
      const auto at = shown.rfind(kBetween);
      if (at == std::string::npos) continue;
      const auto stored = stored_of(std::string_view(shown).substr(at + kBetween.size()));
      if (!stored) continue;
      fields.insert_or_assign("timestamp", j::Value(shown.substr(0, at)));
      fields.insert_or_assign("status", j::Value(std::string(*stored)));
      changed = true;
    }
  }
  if (!changed) return node;
  auto stored = j::read_value<model::ContentNode>(value);
  return stored ? std::move(*stored) : node;
}

// A conversation's copy shows each message as lines (its date, sender, reply, text, time with its
// status, reactions), with nothing between two messages, so the same lines can be read as other
// messages: a new one typed before an edited one, a status taken away, a reply typed in or a
// message moved each let a line be taken for the next message's field. The copy's lines are read
// as messages and aligned with the book's in one pass, the reading that keeps most of the book's
// messages' fields winning; a message keeps what the copy does not show (its side, its identity)
// from the book's message it is read as. None when the copy is not so read (a line no message
// shows, a conversation with pictures), the block's other readings then trying it.
constexpr std::size_t kReadConversationMessages = 200;

// Whether a word is emoji: each character one an emoji is made of (a pictograph, a flag's letter,
// a keycap's digit and mark, a joiner, a presentation selector, a skin tone), one of them at
// least a pictograph, a flag's letter or a keycap. A scene break ("*", "—") or a word in
// another script is none.
bool emoji_word(std::string_view word) {
  const bool keycap = word.find("\u20E3") != std::string_view::npos;
  bool pictograph = keycap;
  for (std::size_t at = 0; at < word.size();) {
    const auto c = static_cast<UChar32>(model::utf::next(word, at));
    if (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) ||
        u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR))
      pictograph = true;
    else if (!u_hasBinaryProperty(c, UCHAR_EMOJI_COMPONENT) || (c < 0x80 && !keycap))
      return false;
  }
  return pictograph;
}

// Whether a line holds a letter or a digit of any script.
bool has_letter_or_digit(std::string_view line) {
  for (std::size_t at = 0; at < line.size();)
    if (u_isalnum(static_cast<UChar32>(model::utf::next(line, at)))) return true;
  return false;
}

// Whether a line reads as a worded time ("soon", "just now", "Tue 4 March"): a few words with a
// letter or digit, none ending a sentence. A sentence ("What?", "She waited a long time.") is a
// paragraph.
bool worded_time(std::string_view line) {
  if (!has_letter_or_digit(line)) return false;
  std::size_t words = 0;
  for (std::size_t at = 0; at < line.size();) {
    const auto end = std::min(line.find(' ', at), line.size());
    const auto word = line.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (++words > 3) return false;
    for (const std::string_view stop : {".", "!", "?", ";", "\u2026", "\u3002", "\uFF01", "\uFF1F"})
      if (word.ends_with(stop)) return false;
  }
  return true;
}

// Whether a line reads as a day's label, as a conversation shows a date above a message ("Tuesday",
// "Yesterday", "March 3", "Tue 4 March", "2024-03-04"): a few words naming a day or a month, or a
// date in digits. Typed between two messages, it is the day of the one after, not the time of the
// one before.
bool day_label(std::string_view line) {
  static constexpr std::string_view kDays[] = {
      "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday", "today", "yesterday",
      "mon", "tue", "tues", "wed", "thu", "thur", "thurs", "fri", "sat", "sun", "january", "february",
      "march", "april", "may", "june", "july", "august", "september", "october", "november", "december",
      "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec"};
  std::size_t words = 0;
  bool named = false;
  for (std::size_t at = 0; at < line.size();) {
    const auto end = std::min(line.find(' ', at), line.size());
    auto word = line.substr(at, end - at);
    at = end + 1;
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.remove_suffix(1);
    if (word.empty()) continue;
    if (++words > 4) return false;
    std::string lower(word);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(std::begin(kDays), std::end(kDays), lower) != std::end(kDays)) {
      named = true;
      continue;
    }
    // A number ("4", "4th"), or a date in digits ("2024-03-04", "4/3/2024", "4.3.2024").
    std::size_t digits = 0, groups = 1;
    for (const char c : word)
      if (std::isdigit(static_cast<unsigned char>(c)))
        ++digits;
      else if (c == '-' || c == '/' || c == '.')
        ++groups;
    const bool ordinal = word.size() > 2 && digits == word.size() - 2 &&
                         (lower.ends_with("st") || lower.ends_with("nd") || lower.ends_with("rd") ||
                          lower.ends_with("th"));
    if (digits + groups - 1 == word.size() && digits > 0) {
      if (groups >= 3) named = true;
      continue;
    }
    if (!ordinal) return false;
  }
  return named;
}

// With `lines_told`, `writes_copy` tells a message's lines from paragraphs beside the conversation.
std::optional<model::ContentNode> reread_conversation(
    const model::TextConversation& talk, std::string_view copy,
    const std::function<std::string(const model::ContentNode&)>& write,
    const std::function<bool(const model::ContentNode&)>& writes_copy, bool open_ends, bool lines_told,
    bool reply_beside_edit) {
  const auto& book = talk.messages;
  if (book.empty()) return std::nullopt;
  for (const auto& m : book)
    if (m.image_asset_id || m.avatar_asset_id) return std::nullopt;
  enum Field : std::size_t { kDate, kSender, kReply, kText, kMeta, kReactions, kFields };
  auto shown = [](const model::OptionalText& text) { return text && !model::utf::is_blank(*text); };
  auto shown_of = [&](const model::OptionalText& text) {
    return shown(text) ? std::optional<std::string>(*text) : std::optional<std::string>();
  };
  auto written = [&](std::vector<model::TextMessage> messages) {
    model::TextConversation probe = talk;
    probe.messages = std::move(messages);
    return write(model::ContentNode{probe});
  };
  // What the writer puts between two lines, and after a time the line of each status.
  model::TextMessage plain;
  plain.sender = "S";
  plain.text = "T";
  plain.timestamp = "9";
  const std::string three_lines = written({plain});
  if (three_lines.size() < 5 || !three_lines.starts_with("S") || !three_lines.ends_with("9") ||
      three_lines.size() % 2 == 0)
    return std::nullopt;
  const std::string between = three_lines.substr(1, (three_lines.size() - 3) / 2);
  const std::string head = "S" + between + "T" + between;
  if (three_lines != head + "9") return std::nullopt;
  static constexpr std::string_view kStored[] = {"sent", "delivered", "read"};
  std::vector<std::pair<std::string, std::string>> labels;  // with a time before it, and alone
  for (const auto stored : kStored) {
    model::TextMessage timed = plain;
    timed.status = std::string(stored);
    const std::string after = written({timed});
    timed.timestamp.reset();
    const std::string alone = written({timed});
    if (!alone.starts_with(head) || !after.starts_with(head + "9")) return std::nullopt;
    labels.emplace_back(after.substr(head.size() + 1), alone.substr(head.size()));
  }
  auto lines_of = [&](const model::TextMessage& m) {
    std::array<std::optional<std::string>, kFields> out;
    if (shown(m.date_label)) out[kDate] = *m.date_label;
    if (!model::utf::is_blank(m.sender)) out[kSender] = m.sender;
    if (shown(m.reply_to)) out[kReply] = *m.reply_to;
    if (!model::utf::is_blank(m.text)) out[kText] = m.text;
    std::string meta = shown(m.timestamp) ? *m.timestamp : std::string();
    if (shown(m.status)) {
      const auto stored = std::find(std::begin(kStored), std::end(kStored), *m.status);
      if (stored == std::end(kStored)) return std::optional<decltype(out)>();
      const auto& label = labels[static_cast<std::size_t>(stored - std::begin(kStored))];
      meta += meta.empty() ? label.second : label.first;
    }
    if (!meta.empty()) out[kMeta] = meta;
    if (shown(m.reactions)) out[kReactions] = *m.reactions;
    return std::optional<decltype(out)>(out);
  };
  auto shape_of = [](const std::array<std::optional<std::string>, kFields>& lines) {
    unsigned shape = 0;
    for (std::size_t f = 0; f < kFields; ++f)
      if (lines[f]) shape |= 1u << f;
    return shape;
  };
  // The book as this reading writes it: when it is not the writer's own, the copy is left to the
  // block's other readings.
  std::vector<std::array<std::optional<std::string>, kFields>> book_lines;
  std::set<unsigned> book_shapes;
  std::string expected;
  for (const auto& m : book) {
    auto lines = lines_of(m);
    if (!lines) return std::nullopt;
    for (const auto& line : *lines)
      if (line) expected += (expected.empty() ? "" : between) + *line;
    book_shapes.insert(shape_of(*lines));
    book_lines.push_back(std::move(*lines));
  }
  if (expected != written(book)) {
    // A conversation of senders and texts alone shows each message on one line; a time, status or
    // reactions put on one message shows them all in lines, as they are read here. An empty time
    // line asks the writer for that form without adding a line.
    auto lined = book;
    lined.front().timestamp = std::string();
    if (expected != written(std::move(lined))) return std::nullopt;
  }
  std::vector<std::string_view> lines;
  for (std::size_t at = 0;;) {
    const auto next = copy.find(between, at);
    lines.push_back(copy.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos) break;
    at = next + between.size();
  }
  if (lines.size() > 8 * book.size() + 64) return std::nullopt;
  // A longer conversation is read where it differs: the messages the copy shows line for line at its
  // start and its end stand, a few of them kept beside the rest as its bounds, and the rest read as
  // a conversation of its own, within the bound, the whole then writing the copy.
  if (book.size() > kReadConversationMessages) {
    constexpr std::size_t kBeside = 2;
    auto line_count = [&](std::size_t b) {
      return static_cast<std::size_t>(std::count_if(book_lines[b].begin(), book_lines[b].end(),
                                                    [](const auto& line) { return line.has_value(); }));
    };
    auto shows = [&](std::size_t b, std::size_t at) {  // message `b`'s lines from line `at`
      for (const auto& own : book_lines[b])
        if (own && (at >= lines.size() || lines[at++] != *own)) return false;
      return true;
    };
    std::size_t first = 0, first_line = 0;
    while (first < book.size() && shows(first, first_line)) first_line += line_count(first++);
    std::size_t last = book.size(), last_line = lines.size();  // the messages and lines after stand
    while (last > first && last_line >= line_count(last - 1) + first_line &&
           shows(last - 1, last_line - line_count(last - 1)))
      last_line -= line_count(--last);
    const std::size_t from = first > kBeside ? first - kBeside : 0;
    const std::size_t to = book.size() - last > kBeside ? last + kBeside : book.size();
    if (to - from > kReadConversationMessages) {
      // Edits far apart: the copy is read by the stretches where it differs, between runs of
      // messages it shows line for line, each stretch read on its own with a few of them beside it:
      // the work grows with the conversation, not with its square.
      struct Stretch {
        std::size_t from, to, from_line, to_line;  // book messages, copy lines
      };
      std::unordered_map<std::string_view, std::vector<std::size_t>> places;  // a line's places in the copy
      for (std::size_t k = first_line; k < last_line; ++k) places[lines[k]].push_back(k);
      // Whether messages from `b` on, as many as stand beside a stretch, show from line `at`.
      auto run_shown = [&](std::size_t b, std::size_t at) {
        for (std::size_t k = b; k < std::min(b + kBeside + 1, last); at += line_count(k++))
          if (at + line_count(k) > last_line || !shows(k, at)) return false;
        return true;
      };
      std::vector<Stretch> changed;
      std::size_t walked_line = first_line;
      for (std::size_t b = first, &at = walked_line; b < last;) {
        if (at + line_count(b) <= last_line && shows(b, at)) {
          at += line_count(b++);
          continue;
        }
        // Where the copy shows the book's messages again, the nearest of them first.
        std::optional<std::pair<std::size_t, std::size_t>> again;
        for (std::size_t k = b; k < last && !again; ++k) {
          if (k - b > kReadConversationMessages || !book_lines[k][kText]) return std::nullopt;
          const auto found = places.find(*book_lines[k][kText]);
          if (found == places.end()) continue;
          std::size_t before_text = 0;  // the message's lines before its text
          for (std::size_t f = 0; f < kText; ++f) before_text += book_lines[k][f] ? 1 : 0;
          for (const std::size_t text_at : found->second)
            if (text_at >= at + before_text && (k > b || text_at - before_text > at) &&
                run_shown(k, text_at - before_text)) {
              again.emplace(k, text_at - before_text);
              break;
            }
        }
        if (!again) again.emplace(last, last_line);
        changed.push_back({b, again->first, at, again->second});
        std::tie(b, at) = *again;
      }
      // Lines left before the messages that stand at the end are new messages there.
      if (walked_line < last_line) changed.push_back({last, last, walked_line, last_line});
      std::vector<Stretch> stretches;  // each changed one with the messages beside it
      for (const auto& c : changed) {
        Stretch s = c;
        for (; s.from > 0 && c.from - s.from < kBeside; --s.from) s.from_line -= line_count(s.from - 1);
        for (; s.to < book.size() && s.to - c.to < kBeside; ++s.to) s.to_line += line_count(s.to);
        if (!stretches.empty() && s.from < stretches.back().to) {
          stretches.back().to = s.to;
          stretches.back().to_line = s.to_line;
        } else {
          stretches.push_back(s);
        }
      }
      for (const auto& s : stretches)
        if (s.to - s.from > kReadConversationMessages || s.from >= s.to || s.from_line >= s.to_line)
          return std::nullopt;
      auto text_of = [&](const Stretch& s) {
        const auto begin = static_cast<std::size_t>(lines[s.from_line].data() - copy.data());
        const auto end = static_cast<std::size_t>(lines[s.to_line - 1].data() + lines[s.to_line - 1].size() -
                                                  copy.data());
        return copy.substr(begin, end - begin);
      };
      // The lines a stretch's messages show, as the book's are read above.
      auto shown_lines = [&](const std::vector<model::TextMessage>& messages) -> std::optional<std::string> {
        std::string out;
        for (const auto& m : messages) {
          const auto own = lines_of(m);
          if (!own) return std::nullopt;
          for (const auto& line : *own)
            if (line) out += (out.empty() ? "" : between) + *line;
        }
        return out;
      };
      std::vector<std::optional<std::vector<model::TextMessage>>> read(stretches.size());
      auto whole_with = [&](std::size_t r, const std::vector<model::TextMessage>& stretch_read) {
        model::TextConversation out = talk;
        out.messages.clear();
        std::size_t b = 0;
        for (std::size_t k = 0; k < stretches.size(); ++k) {
          out.messages.insert(out.messages.end(), book.begin() + static_cast<std::ptrdiff_t>(b),
                              book.begin() + static_cast<std::ptrdiff_t>(stretches[k].from));
          const auto& in = k == r ? stretch_read : *read[k];
          out.messages.insert(out.messages.end(), in.begin(), in.end());
          b = stretches[k].to;
        }
        out.messages.insert(out.messages.end(), book.begin() + static_cast<std::ptrdiff_t>(b), book.end());
        return model::ContentNode{std::move(out)};
      };
      auto read_stretch = [&](std::size_t r, const std::function<bool(const model::ContentNode&)>& check) {
        model::TextConversation stretch = talk;
        stretch.messages.assign(book.begin() + static_cast<std::ptrdiff_t>(stretches[r].from),
                                book.begin() + static_cast<std::ptrdiff_t>(stretches[r].to));
        const auto node = reread_conversation(stretch, text_of(stretches[r]), write, check, open_ends,
                                              lines_told, reply_beside_edit);
        return node ? std::optional(std::get<model::TextConversation>(*node).messages) : std::nullopt;
      };
      // First each stretch by its own lines; where the whole then does not write the copy (a line's
      // form in the RTF copy), each again beside the others as read, those not read first.
      std::vector<std::size_t> unread;
      for (std::size_t r = 0; r < stretches.size(); ++r) {
        const auto text = text_of(stretches[r]);
        read[r] = read_stretch(r, [&](const model::ContentNode& node) {
          const auto shown = shown_lines(std::get<model::TextConversation>(node).messages);
          return shown && *shown == text;
        });
        if (!read[r]) unread.push_back(r);
      }
      if (unread.size() > 1) return std::nullopt;
      if (unread.empty()) {
        auto whole = whole_with(stretches.size(), {});
        if (writes_copy(whole)) return whole;
      }
      std::vector<std::size_t> order = unread;
      for (std::size_t r = 0; r < stretches.size(); ++r)
        if (unread.empty() || r != unread.front()) order.push_back(r);
      for (const std::size_t r : order) {
        read[r] = read_stretch(
            r, [&](const model::ContentNode& node) {
              return writes_copy(whole_with(r, std::get<model::TextConversation>(node).messages));
            });
        if (!read[r]) return std::nullopt;
      }
      return whole_with(stretches.size(), {});
    }
    if (from >= to) return std::nullopt;
    std::size_t from_line = 0, to_line = lines.size();
    for (std::size_t b = 0; b < from; ++b) from_line += line_count(b);
    for (std::size_t b = to; b < book.size(); ++b) to_line -= line_count(b);
    if (from_line >= to_line) return std::nullopt;
    const auto begin = static_cast<std::size_t>(lines[from_line].data() - copy.data());
    const auto end =
        static_cast<std::size_t>(lines[to_line - 1].data() + lines[to_line - 1].size() - copy.data());
    model::TextConversation stretch = talk;
    stretch.messages.assign(book.begin() + static_cast<std::ptrdiff_t>(from),
                         book.begin() + static_cast<std::ptrdiff_t>(to));
    auto whole = [&](const model::ContentNode& read) {
      model::TextConversation out = talk;
      const auto& middle = std::get<model::TextConversation>(read).messages;
      out.messages.assign(book.begin(), book.begin() + static_cast<std::ptrdiff_t>(from));
      out.messages.insert(out.messages.end(), middle.begin(), middle.end());
      out.messages.insert(out.messages.end(), book.begin() + static_cast<std::ptrdiff_t>(to), book.end());
      return model::ContentNode{std::move(out)};
    };
    const auto read = reread_conversation(
        stretch, copy.substr(begin, end - begin), write,
        [&](const model::ContentNode& node) { return writes_copy(whole(node)); }, open_ends, lines_told,
        reply_beside_edit);
    if (!read) return std::nullopt;
    return whole(*read);
  }
  // Whether a line reads as reactions: emoji, each perhaps with a count ("👍 2", "❤️ 5", "+1", "x2").
  auto reactions_form = [](std::string_view line) {
    bool emoji = false, any = false;
    for (std::size_t at = 0; at < line.size();) {
      const auto end = std::min(line.find(' ', at), line.size());
      const auto word = line.substr(at, end - at);
      at = end + 1;
      if (word.empty()) continue;
      any = true;
      if (emoji_word(word)) {
        emoji = true;
        continue;
      }
      const bool marked = word.size() > 1 && (word[0] == '+' || word[0] == 'x' || word[0] == 'X');
      if (!std::all_of(word.begin() + (marked ? 1 : 0), word.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
      emoji = emoji || marked;
    }
    return any && emoji;
  };
  // A message is read in the shape of one of the book's, with or without a reply, with or
  // without its time line, its date or reactions perhaps taken away, reactions perhaps put on it
  // (when a line reads as reactions: an ordinary chat is not read in shapes it cannot show).
  // Likewise a date put on a message, when a line reads as a day's label.
  const bool reactions_shown = std::any_of(lines.begin(), lines.end(), reactions_form);
  const unsigned date_put = std::any_of(lines.begin(), lines.end(), day_label) ? 1u << kDate : 0u;
  std::vector<unsigned> shapes;
  for (const unsigned shape : book_shapes)
    for (const unsigned toggled : {0u, 1u << kReply, 1u << kMeta, (1u << kReply) | (1u << kMeta)})
      for (const unsigned taken : {0u, 1u << kDate, 1u << kReactions, (1u << kDate) | (1u << kReactions)})
        for (const unsigned put : {0u, reactions_shown ? 1u << kReactions : 0u, date_put,
                                   date_put | (reactions_shown ? 1u << kReactions : 0u)})
          if (const unsigned s = ((shape ^ toggled) & ~taken) | put;
              (s & (1u << kSender)) && (s & (1u << kText)) &&
              std::find(shapes.begin(), shapes.end(), s) == shapes.end())
            shapes.push_back(s);
  // A new message is read in a shape of the book's messages without a reply, its time line, date
  // or reactions perhaps left out, a date perhaps put on it: a reply line read on it would be its
  // text, and its text the line after it; the next message's date read as its reactions. A replied
  // message moved shows the book's lines whole.
  std::vector<bool> new_shape(shapes.size());
  for (std::size_t s = 0; s < shapes.size(); ++s)
    for (const unsigned toggled : {0u, 1u << kReply, 1u << kMeta, (1u << kReply) | (1u << kMeta)})
      for (const unsigned taken : {0u, 1u << kDate, 1u << kReactions, (1u << kDate) | (1u << kReactions)})
        if (!(shapes[s] & (1u << kReply)) && (book_shapes.contains(shapes[s] | toggled | taken) ||
                                               book_shapes.contains((shapes[s] & ~date_put) | toggled | taken)))
          new_shape[s] = true;
  // The copy differing from the book only in one message's text line, kept for the most part, is
  // that message edited: read so at once when it writes the copy, with no alignment.
  {
    std::optional<std::size_t> edited;  // the message whose text line differs
    bool one_text = true;
    std::size_t at = 0;
    for (std::size_t b = 0; b < book.size() && one_text; ++b)
      for (std::size_t f = 0; f < kFields && one_text; ++f) {
        if (!book_lines[b][f]) continue;
        if (at >= lines.size())
          one_text = false;
        else if (lines[at] != *book_lines[b][f]) {
          one_text = f == kText && !edited && !model::utf::is_blank(lines[at]) &&
                     keeps_most_of(*book_lines[b][f], lines[at]);
          edited = b;
        }
        ++at;
      }
    if (one_text && edited && at == lines.size()) {
      model::TextConversation out = talk;
      std::size_t text_at = 0;
      for (std::size_t b = 0; b <= *edited; ++b)
        for (std::size_t f = 0; f < kFields; ++f)
          if (book_lines[b][f] && (b < *edited || f < kText)) ++text_at;
      out.messages[*edited].text = std::string(lines[text_at]);
      model::ContentNode node{std::move(out)};
      if (writes_copy(node)) return node;
    }
  }
  struct Read {
    std::array<std::optional<std::string>, kFields> lines;
    std::optional<std::string> timestamp, status;
    std::size_t text_line = 0;
    bool time_as_reactions = false;  // its reactions line reads as a time line
  };
  // Whether a line starts with a clock time ("9:33").
  auto clock_time = [](std::string_view line) {
    const auto colon = line.find(':');
    auto digit = [&](std::size_t at) {
      return at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]));
    };
    return colon != std::string_view::npos && colon >= 1 && colon <= 2 && digit(0) && digit(colon - 1) &&
           digit(colon + 1) && digit(colon + 2);
  };
  auto same_but_case = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  // The message the lines from `at` show in `shape`, when each is a line such a message shows.
  auto read_at = [&](std::size_t at, unsigned shape) -> std::optional<Read> {
    Read out;
    for (std::size_t f = 0; f < kFields; ++f) {
      if (!(shape & (1u << f))) continue;
      if (at >= lines.size() || model::utf::is_blank(lines[at])) return std::nullopt;
      if (f == kText) out.text_line = at;
      out.lines[f] = std::string(lines[at++]);
    }
    if (const auto& reactions = out.lines[kReactions]) {
      out.time_as_reactions = clock_time(*reactions);
      for (const auto& [after, alone] : labels)
        if (same_but_case(*reactions, alone) ||
            (reactions->size() > after.size() &&
             same_but_case(std::string_view(*reactions).substr(reactions->size() - after.size()), after)))
          out.time_as_reactions = true;
    }
    if (const auto& meta = out.lines[kMeta]) {
      out.timestamp = *meta;
      for (std::size_t s = 0; s < labels.size(); ++s) {
        const auto& [after, alone] = labels[s];
        if (same_but_case(*meta, alone)) {
          out.timestamp.reset();
          out.status = std::string(kStored[s]);
        } else if (meta->size() > after.size() &&
                   same_but_case(std::string_view(*meta).substr(meta->size() - after.size()), after)) {
          out.timestamp = meta->substr(0, meta->size() - after.size());
          out.status = std::string(kStored[s]);
        } else {
          continue;
        }
        break;
      }
    }
    return out;
  };
  // A book message is read only as a message showing its text whole, or most of it when fewer lines
  // show it whole than messages have it: a message none keeps is taken away, and the copy left to
  // the other readings.
  std::map<std::string_view, std::ptrdiff_t> unshown;  // by text, the messages having it less the lines
  for (const auto& own : book_lines)
    if (own[kText]) ++unshown[*own[kText]];
  for (const auto line : lines)
    if (const auto found = unshown.find(line); found != unshown.end()) --found->second;
  // A date or reactions are taken away only when fewer lines show them than messages have them:
  // else the line is that message's date, not a new message's time, and its reactions, not a
  // paragraph after the conversation.
  // By date and by reactions, the messages having it less the lines showing it.
  std::map<std::string_view, std::ptrdiff_t> dates_unshown, reactions_unshown;
  for (const auto& own : book_lines) {
    if (own[kDate]) ++dates_unshown[*own[kDate]];
    if (own[kReactions]) ++reactions_unshown[*own[kReactions]];
  }
  for (const auto line : lines)
    for (auto* unshown_lines : {&dates_unshown, &reactions_unshown})
      if (const auto found = unshown_lines->find(line); found != unshown_lines->end()) --found->second;
  // A message between the first and the last whose text no line keeps may be removed; the first or
  // the last so lost may be the stretch of the copy ending short of it.
  std::vector<bool> text_shown(book.size());
  for (std::size_t b = 0; b < book.size(); ++b) {
    const auto& text = book_lines[b][kText];
    if (!text) return std::nullopt;
    text_shown[b] = unshown[*text] <= 0;
    if ((b == 0 || b + 1 == book.size()) && !text_shown[b] &&
        std::none_of(lines.begin(), lines.end(),
                     [&](std::string_view line) { return keeps_most_of(*text, line); }))
      return std::nullopt;
  }
  // A reply typed in may repeat another message's text ("Bring the map." put as the first message's
  // reply): that line, where the writer sets a reply (after a sender's line, before the text), does
  // not show the text, which may have been edited where it stands. When the first reading finds no
  // way through, the lines so placed are read as no message's text and the messages they alone
  // showed read again.
  std::vector<bool> shown_in_reply_place_only(book.size());
  {
    auto senders_of = [&](std::string_view line) {
      return std::any_of(book.begin(), book.end(),
                         [&](const model::TextMessage& m) { return m.sender == line; });
    };
    std::map<std::string_view, std::ptrdiff_t> unshown_apart;
    for (const auto& own : book_lines) ++unshown_apart[*own[kText]];
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const bool reply_place = k > 0 && k + 1 < lines.size() && senders_of(lines[k - 1]) &&
                               !model::utf::is_blank(lines[k + 1]) && !senders_of(lines[k + 1]);
      if (const auto found = unshown_apart.find(lines[k]); !reply_place && found != unshown_apart.end())
        --found->second;
    }
    for (std::size_t b = 0; b < book.size(); ++b)
      shown_in_reply_place_only[b] = text_shown[b] && unshown_apart[*book_lines[b][kText]] > 0;
  }
  std::vector<std::vector<std::optional<Read>>> reads(lines.size(),
                                                      std::vector<std::optional<Read>>(shapes.size()));
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t s = 0; s < shapes.size(); ++s) reads[i][s] = read_at(i, shapes[s]);
  std::set<std::string> senders, book_times;
  for (const auto& m : book) {
    senders.insert(m.sender);
    if (const auto time = shown_of(m.timestamp)) book_times.insert(*time);
  }
  // How much of the book's message `b` a read message keeps: each line the same, a text or reply
  // kept for the most part, less for a line one shows and the other not; none when neither its
  // sender and most of its text nor its whole text is the book's.
  std::vector<signed char> most_kept(lines.size() * book.size(), -1);  // by text line and message
  auto kept = [&](const Read& read, std::size_t b) -> std::optional<int> {
    const auto& own = book_lines[b];
    const bool same_sender = own[kSender] == read.lines[kSender];
    const bool same_text = own[kText] == read.lines[kText];
    // A reply typed in or taken away leaves the text as it was: a reply line is not read as the text.
    // Where asked, a reply typed in beside the text edited is so read when the text line keeps most
    // of the book's text and the reply line does not, or keeps less of it than the text line does (a
    // reply like the text, "Line 2 on the quay." typed above "Line 3 on the old quay.").
    const bool reply_put_beside_edit =
        reply_beside_edit && same_sender && !own[kReply] && read.lines[kReply] && own[kText] &&
        read.lines[kText] && keeps_most_of(*own[kText], *read.lines[kText]) &&
        (!keeps_most_of(*own[kText], *read.lines[kReply]) ||
         kept_length(*own[kText], *read.lines[kReply]) < kept_length(*own[kText], *read.lines[kText]));
    if (!same_text && (text_shown[b] ||
                       (own[kReply].has_value() != read.lines[kReply].has_value() && !reply_put_beside_edit)))
      return std::nullopt;
    auto& most = most_kept[read.text_line * book.size() + b];
    if (same_sender && !same_text && most < 0)
      most = own[kText] && read.lines[kText] && keeps_most_of(*own[kText], *read.lines[kText]) ? 1 : 0;
    const bool most_text = same_text || (same_sender && most == 1);
    if (!same_sender || !most_text) return std::nullopt;
    if (own[kDate] && !read.lines[kDate] && dates_unshown[*own[kDate]] <= 0) return std::nullopt;
    if (own[kReactions] && !read.lines[kReactions] && reactions_unshown[*own[kReactions]] <= 0)
      return std::nullopt;
    // A clock time ("9:33") before a message is the time line of the one before it, not a date put
    // on it.
    if (read.lines[kDate] && !own[kDate] && clock_time(*read.lines[kDate])) return std::nullopt;
    // Reactions ("👍 2") before a message are reactions put on the one before it, not a date put on it.
    if (read.lines[kDate] && !own[kDate] && reactions_form(*read.lines[kDate])) return std::nullopt;
    // A time line ("9:05", "Read", "9:05 · Delivered") is the message's time, not reactions.
    if (read.time_as_reactions && read.lines[kReactions] != own[kReactions]) return std::nullopt;
    // Reactions ("😂 3") after the text of a message that had no time line are reactions put on it,
    // not its time.
    if (read.lines[kMeta] && !own[kMeta] && !read.status && reactions_form(*read.lines[kMeta]))
      return std::nullopt;
    // A time line put on a message that had none has a time's shape (a status, a clock time, a worded
    // time or one of the book's times): a sentence or a scene break after the conversation is the
    // paragraph typed there, not the last message's time.
    if (read.lines[kMeta] && !own[kMeta] && !read.status && !clock_time(*read.lines[kMeta]) &&
        !worded_time(*read.lines[kMeta]) && !book_times.contains(*read.lines[kMeta]))
      return std::nullopt;
    // Reactions put on a message read as reactions: a sentence after the conversation is the paragraph
    // there, edited, not reactions put on its last message.
    if (read.lines[kReactions] && !own[kReactions] && !reactions_form(*read.lines[kReactions]))
      return std::nullopt;
    // A sender's name after a message is the next message's first line, not a time or reactions put
    // on it.
    for (const Field f : {kMeta, kReactions})
      if (read.lines[f] && read.lines[f] != own[f] && senders.contains(*read.lines[f])) return std::nullopt;
    int score = 0;
    auto weigh = [&](const std::optional<std::string>& was, const std::optional<std::string>& now,
                     bool wordy) {
      if (was && now)
        score += *was == *now ? 4 : wordy && keeps_most_of(*was, *now) ? 2 : 0;
      else if (was || now)
        score -= 1;
    };
    for (const Field f : {kDate, kSender, kReply, kText, kReactions})
      weigh(own[f], read.lines[f], f == kReply);
    if (own[kText] && read.lines[kText] && !same_text) score += most_text ? 2 : 0;
    weigh(shown_of(book[b].timestamp), read.timestamp, false);
    weigh(shown_of(book[b].status), read.status, false);
    // A date or time line the book's message lacks, holding no letter or digit, is likelier reactions
    // added to the message before it.
    for (const Field f : {kDate, kMeta})
      if (!own[f] && read.lines[f] && !has_letter_or_digit(*read.lines[f])) score -= 1;
    // A day's label ("Tuesday") typed after a message that had no time line is likelier the next
    // message's date than this one's time, unless the book has it as a time; read as a time only
    // where no reading takes it for a date (a message after it of a sender the book lacks).
    if (read.lines[kMeta] && !own[kMeta] && !read.status && day_label(*read.lines[kMeta]) &&
        !book_times.contains(*read.lines[kMeta]))
      score -= 2;
    return score;
  };
  std::set<std::array<std::optional<std::string>, kFields>> replied_lines;
  for (const auto& own : book_lines)
    if (own[kReply]) replied_lines.insert(own);
  // A new message is one of the book's senders', its time line a status or a time holding a number
  // (a clock time, a worded one), its reactions line reactions: lines after the conversation are no
  // new message of it for a sender's name or a sentence alone, and a replied message pasted again
  // is not read with its text as its time and its time as its reactions.
  auto is_new = [&](const Read& read) {
    if (!read.lines[kSender] || !senders.contains(*read.lines[kSender])) return false;
    if (read.lines[kReactions] && !reactions_form(*read.lines[kReactions])) return false;
    const auto& meta = read.lines[kMeta];
    return !meta || read.status ||
           ((clock_time(*meta) || worded_time(*meta)) &&
            std::any_of(meta->begin(), meta->end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            !reactions_form(*meta));
  };
  // Every reading of the lines at once: `best[i][b]` the most kept with `i` lines read as the
  // book's first `b` messages, some taken away, and new ones between.
  constexpr int kNone = std::numeric_limits<int>::min();
  auto align = [&]() -> std::optional<model::ContentNode> {
    struct Step {
      int score = kNone;
      std::size_t from_i = 0, from_b = 0, shape = 0;
      enum { start, taken_away, same, added } kind = start;
    };
    const std::size_t L = lines.size(), B = book.size();
    std::vector<Step> best((L + 1) * (B + 1));
    auto at = [&](std::size_t i, std::size_t b) -> Step& { return best[i * (B + 1) + b]; };
    at(0, 0).score = 0;
    auto relax = [&](std::size_t i, std::size_t b, int score, const Step& step) {
      if (score > at(i, b).score) {
        at(i, b) = step;
        at(i, b).score = score;
      }
    };
    for (std::size_t i = 0; i <= L; ++i)
      for (std::size_t b = 0; b <= B; ++b) {
        const int here = at(i, b).score;
        if (here == kNone) continue;
        for (std::size_t s = 0; s < shapes.size() && i < L; ++s) {
          const auto& read = reads[i][s];
          if (!read) continue;
          // With the stretch's start open, a date a message lacked read on its first line may be the
          // edited paragraph before the conversation: that reading is left to the block's other ones.
          if (open_ends && i == 0 && read->lines[kDate] && !(b < B && book_lines[b][kDate])) continue;
          // Where the copy does not tell a message's line from a paragraph's, a reply the first message
          // lacked that repeats its sender's name is its sender's line after a paragraph of that name
          // typed before the conversation: that reading is left to the block's other ones too. Another
          // sender's name there, or any name after the message's date, is the reply put on it: read
          // as a paragraph and a sender, the message would change hands.
          if (!lines_told && i == 0 && !read->lines[kDate] && read->lines[kReply] &&
              !(b < B && book_lines[b][kReply]) && read->lines[kReply] == read->lines[kSender])
            continue;
          const std::size_t next = i + static_cast<std::size_t>(std::popcount(shapes[s]));
          // A book message read without its time line, the line after it or the copy's end holding it,
          // is its time taken for the next message's line or left out of the stretch; its time line
          // read as its reactions is its time taken for them.
          const auto& own_meta = b < B ? book_lines[b][kMeta] : std::nullopt;
          const bool time_left =
              own_meta && !read->lines[kMeta] &&
              (next >= L || lines[next] == *own_meta || read->lines[kReactions] == own_meta);
          // Likewise its reactions read as taken away at the copy's end, with the stretch's end open, are
          // its reactions, edited, left out of the stretch: not taken away.
          const bool reactions_left =
              open_ends && next >= L && b < B && book_lines[b][kReactions] && !read->lines[kReactions];
          // A line the book has nowhere, between a message ending with its text and one that had no
          // date, is likelier a worded time ("soon") typed on the first than a date put on the second.
          const Step& came = at(i, b);
          const bool ended_on_text = (came.kind == Step::same || came.kind == Step::added) &&
                                     !(shapes[came.shape] & ((1u << kMeta) | (1u << kReactions)));
          const int date_put = ended_on_text && b < B && read->lines[kDate] && !book_lines[b][kDate] &&
                                       !dates_unshown.contains(*read->lines[kDate]) &&
                                       !day_label(*read->lines[kDate])
                                   ? 1
                                   : 0;
          // Likewise reactions the book's last message lacked, after its time line at the stretch's
          // end, are the paragraph typed after the conversation.
          const bool reactions_after = !lines_told && next >= L && b + 1 == B && read->lines[kReactions] &&
                                       !book_lines[b][kReactions] && book_lines[b][kMeta] &&
                                       read->lines[kMeta];
          if (b < B && !time_left && !reactions_left && !reactions_after)
            if (const auto score = kept(*read, b))
              relax(next, b + 1, here + *score - date_put, {0, i, b, s, Step::same});
          // A new message without a time line ends with its text, before a sender's line or the copy's
          // end: a line after its text that is none is its time, not a reaction or the next one's date.
          const bool time_after =
              !read->lines[kMeta] &&
              (read->lines[kReactions] || (next < L && !senders.contains(std::string(lines[next]))));
          if ((new_shape[s] || replied_lines.contains(read->lines)) && !time_after &&
              (open_ends || (b > 0 && b < B)) && is_new(*read))
            relax(next, b, here - 1, {0, i, b, s, Step::added});
        }
        if (b < B) relax(i, b + 1, here, {0, i, b, 0, Step::taken_away});
      }
    if (at(L, B).score == kNone) return std::nullopt;
    std::vector<std::pair<const Step*, std::size_t>> path;  // each step, with its end's book count
    for (std::size_t i = L, b = B; i > 0 || b > 0;) {
      const Step& step = at(i, b);
      path.emplace_back(&step, b);
      i = step.from_i;
      b = step.from_b;
    }
    std::reverse(path.begin(), path.end());
    std::vector<bool> matched(B, false);
    for (const auto& [step, b] : path)
      if (step->kind == Step::same) matched[step->from_b] = true;
    model::TextConversation out = talk;
    out.messages.clear();
    for (const auto& [step, b] : path) {
      if (step->kind == Step::taken_away) continue;
      const Read& read = *reads[step->from_i][step->shape];
      model::TextMessage message;
      if (step->kind == Step::same) {
        message = book[step->from_b];
      } else {
        // A message moved is the book's one the copy shows whole elsewhere; a new one takes its side
        // from the nearest of its sender's.
        std::optional<std::size_t> source;
        for (std::size_t k = 0; k < B && !source; ++k)
          if (!matched[k] && book_lines[k] == read.lines && shown_of(book[k].timestamp) == read.timestamp &&
              shown_of(book[k].status) == read.status)
            source = k;
        if (source) {
          matched[*source] = true;
          message = book[*source];
        } else {
          std::size_t nearest = B;
          for (std::size_t k = 0; k < B; ++k)
            if (book[k].sender == *read.lines[kSender] &&
                (nearest == B || (k > b ? k - b : b - k) < (nearest > b ? nearest - b : b - nearest)))
              nearest = k;
          message.is_protagonist = book[nearest].is_protagonist;
          message.identity_id = book[nearest].identity_id;
        }
      }
      auto set = [&](model::OptionalText& field, const std::optional<std::string>& line) {
        if (line)
          field = *line;
        else if (shown(field))
          field.reset();
      };
      set(message.date_label, read.lines[kDate]);
      message.sender = read.lines[kSender].value_or(std::string());
      set(message.reply_to, read.lines[kReply]);
      message.text = read.lines[kText].value_or(std::string());
      set(message.timestamp, read.timestamp);
      set(message.status, read.status);
      set(message.reactions, read.lines[kReactions]);
      out.messages.push_back(std::move(message));
    }
    // A message taken away between two the copy shows, none new read, is removed; any other is left
    // to the block's other readings: a stretch of the copy holding only part of the conversation
    // would read as the rest taken away, and one taken away with a new one read is likelier that
    // message with its sender edited.
    const bool some_added = std::any_of(path.begin(), path.end(),
                                        [](const auto& step) { return step.first->kind == Step::added; });
    if (!matched.front() || !matched.back() ||
        (some_added && std::find(matched.begin(), matched.end(), false) != matched.end()))
      return std::nullopt;
    model::ContentNode node{std::move(out)};
    if (!writes_copy(node)) return std::nullopt;
    return node;
  };
  if (auto node = align()) return node;
  if (std::find(shown_in_reply_place_only.begin(), shown_in_reply_place_only.end(), true) ==
      shown_in_reply_place_only.end())
    return std::nullopt;
  for (std::size_t b = 0; b < book.size(); ++b)
    if (shown_in_reply_place_only[b]) {
      text_shown[b] = false;
      if (std::none_of(lines.begin(), lines.end(),
                       [&](std::string_view line) { return keeps_most_of(*book_lines[b][kText], line); }))
        return std::nullopt;
    }
  return align();
}

}  // namespace

namespace {

struct ReadingSpent {};

std::optional<model::ContentNode> edited_book_block_within(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy,
    const std::function<std::string(const model::ContentNode&)>& write, bool open_ends, bool whole_unit,
    bool reply_beside_edit, bool may_search, const std::function<void()>& searching);

// Whether `copy` is `searched` without a line at either end or both (a paragraph typed beside the
// block), neither a line of the block as written: the block's own lines alone, not the block cut
// short (its last message's text left out, the line before it would read as that message's time).
bool only_beside_block(std::string_view searched, std::string_view copy, std::string_view written) {
  const auto at = searched.find(copy);
  if (copy.size() >= searched.size() || at == std::string_view::npos) return false;
  const auto before = searched.substr(0, at), after = searched.substr(at + copy.size());
  if ((!before.empty() && !before.ends_with('\n')) || (!after.empty() && !after.starts_with('\n')))
    return false;
  std::set<std::string_view> own;
  for (std::size_t from = 0; from <= written.size();) {
    const auto end = std::min(written.find('\n', from), written.size());
    own.insert(written.substr(from, end - from));
    from = end + 1;
  }
  for (const auto side : {before, after}) {
    std::size_t lines = 0;
    for (std::size_t from = 0; from < side.size();) {
      const auto end = std::min(side.find('\n', from), side.size());
      const auto line = side.substr(from, end - from);
      if (!model::utf::is_blank(line) && (++lines > 1 || own.contains(line))) return false;
      from = end + 1;
    }
  }
  return true;
}

}  // namespace

std::optional<model::ContentNode> edited_book_block(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy,
    const std::function<std::string(const model::ContentNode&)>& write, bool open_ends, bool whole_unit,
    BlockReadingLeft* reading_left, bool reply_beside_edit) {
  BlockReadingLeft fresh;
  BlockReadingLeft& left = reading_left ? *reading_left : fresh;
  if (left.whole == kBlockReadingUnstarted) left.whole = block_reading_bytes(written.size());
  // A search that spent the whole over more than the block (a chat and a paragraph typed after it)
  // leaves the block read alone, over stretches of that copy, by its own readings (its texts, its
  // messages line by line) and no search: the readings the search starved, and no other. Each of
  // their trials compares the whole copy, so each costs that much at least, however little it writes.
  const bool talk = std::holds_alternative<model::TextConversation>(block) && write;
  const bool alone = left.whole == 0 && !left.searched.empty() && left.alone > 0 &&
                     only_beside_block(left.searched, copy, written);
  if (left.whole == 0 && !alone) return std::nullopt;
  bool in_search = false;
  auto spend = [&](std::size_t bytes) {
    if (alone) {
      const std::size_t work = std::max(bytes, copy.size() + 1);
      if (work > left.alone) {
        left.alone = 0;
        throw ReadingSpent{};
      }
      left.alone -= work;
      return;
    }
    if (bytes > left.whole) {
      left.whole = 0;
      if (in_search && talk) {
        left.searched = std::string(copy);
        left.alone = std::min(kBlockReadingAloneTrials * (copy.size() + 1), kBlockReadingBytes);
      }
      throw ReadingSpent{};
    }
    left.whole -= bytes;
  };
  const std::function<void()> searching = [&] { in_search = true; };
  const std::function<bool(const model::ContentNode&)> counted_writes_copy =
      [&](const model::ContentNode& node) {
        spend(copy.size() + 1);
        return writes_copy(node);
      };
  std::function<std::string(const model::ContentNode&)> counted_write;
  if (write)
    counted_write = [&](const model::ContentNode& node) {
      auto out = write(node);
      spend(out.size() + 1);
      return out;
    };
  try {
    return edited_book_block_within(block, written, copy, counted_writes_copy, counted_write, open_ends,
                                    whole_unit, reply_beside_edit, !alone, searching);
  } catch (const ReadingSpent&) {
    return std::nullopt;
  }
}

namespace {

std::optional<model::ContentNode> edited_book_block_within(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy,
    const std::function<std::string(const model::ContentNode&)>& write, bool open_ends, bool whole_unit,
    bool reply_beside_edit, bool may_search, const std::function<void()>& searching) {
  if (const auto* redacted = std::get_if<model::RedactedBlock>(&block))
    return edited_redacted(*redacted, written, copy, writes_copy);
  // Open ends in a copy not read by whole units are those of an RTF copy whose lines' forms are
  // known: `writes_copy` then tells a message's lines from paragraphs.
  const auto* talk = std::get_if<model::TextConversation>(&block);
  const bool lines_told = open_ends && !whole_unit;
  if (talk && write && written != copy)
    if (auto node =
            reread_conversation(*talk, copy, write, writes_copy, open_ends, lines_told, reply_beside_edit))
      return node;
  if (auto edited = edited_texts(block, written, copy, writes_copy)) {
    if (!write) return with_stored_statuses(std::move(*edited), writes_copy);
    return with_stored_statuses(with_fuller_shapes(block, std::move(*edited), copy, write, writes_copy),
                                writes_copy);
  }
  // A line typed between a sender and a message's edited text, when the chat reads no other way, is
  // that message's reply, the chat kept whole: in the RTF copy, whose lines' forms tell it from
  // a typed paragraph, and in the Markdown one, where it stands inside the chat.
  if (talk && write && written != copy && !reply_beside_edit)
    if (auto node = reread_conversation(*talk, copy, write, writes_copy, open_ends, lines_told, true))
      return node;
  if (written == copy || !may_search) return std::nullopt;
  searching();
  auto node = reshaped(block, copy, write, writes_copy, open_ends, whole_unit);
  if (!node) return node;
  return with_stored_statuses(
      with_fuller_shapes(block, with_book_fields(block, std::move(*node), write, writes_copy), copy, write,
                         writes_copy),
      writes_copy);
}

}  // namespace

std::size_t block_reading_bytes(std::size_t written_size) {
  if (written_size >= (std::size_t{1} << 32)) return kBlockReadingMostBytes;
  return std::clamp(written_size * written_size, kBlockReadingBytes, kBlockReadingMostBytes);
}

std::size_t kept_length(std::string_view written, std::string_view copy) {
  const std::size_t shorter = std::min(written.size(), copy.size());
  std::size_t start = 0;
  while (start < shorter && written[start] == copy[start]) ++start;
  std::size_t end = 0;
  while (end < shorter - start && written[written.size() - 1 - end] == copy[copy.size() - 1 - end]) ++end;
  return start + end;
}

namespace {

// How many pairs of words a block and its copy may make for their common words to be counted
// exactly; beyond, a quicker count that may find fewer.
constexpr std::size_t kExactWordPairs = 40000;

// Whether most of `written`'s words stand in `copy` whole and in order, and make most of the
// copy's (lines taken out in two places, a column added, leave no long common start and end, yet
// keep the rest of the block).
bool keeps_most_words(std::string_view written, std::string_view copy) {
  auto words_of = [](std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0; at < text.size();) {
      at = text.find_first_not_of(" \n", at);
      if (at == std::string_view::npos) break;
      const auto end = std::min(text.find_first_of(" \n", at), text.size());
      out.push_back(text.substr(at, end - at));
      at = end;
    }
    return out;
  };
  const auto copy_words = words_of(copy);
  const auto written_words = words_of(written);
  std::size_t kept = 0;
  if (written_words.size() * copy_words.size() <= kExactWordPairs) {
    // The longest run of words in common, in order.
    std::vector<std::size_t> row(copy_words.size() + 1, 0), previous = row;
    for (const auto word : written_words) {
      for (std::size_t c = 0; c < copy_words.size(); ++c)
        row[c + 1] = word == copy_words[c] ? previous[c] + 1 : std::max(row[c], previous[c + 1]);
      std::swap(row, previous);
    }
    kept = previous.back();
  } else {
    // A long block: each word at the first place after the one before (fewer, never more).
    std::unordered_map<std::string_view, std::vector<std::size_t>> places;
    for (std::size_t w = 0; w < copy_words.size(); ++w) places[copy_words[w]].push_back(w);
    std::size_t next = 0;
    for (const auto word : written_words) {
      const auto found = places.find(word);
      if (found == places.end()) continue;
      const auto place = std::lower_bound(found->second.begin(), found->second.end(), next);
      if (place == found->second.end()) continue;
      ++kept;
      next = *place + 1;
    }
  }
  return kept > 0 && 2 * kept >= std::max(written_words.size(), copy_words.size());
}

}  // namespace

bool keeps_most_of(std::string_view written, std::string_view copy) {
  const std::size_t most = std::max(written.size(), copy.size());
  return 2 * kept_length(written, copy) >= most || keeps_most_words(written, copy);
}

// How many readings a stretch's pairing tries away from where the blocks before leave each block
// (new text before it, blocks that changed places), in all: far more than a chapter of edited
// blocks needs, so that a long chapter rewritten throughout, its blocks deleted, reviews in time
// in proportion to its length (each block then read near its place alone).
constexpr std::size_t kFarReadings = 50000;

std::vector<PairedBlock> pair_edited_blocks(
    std::size_t units, std::size_t first_block, std::size_t end_block,
    const std::function<std::size_t(std::size_t)>& units_of,
    const std::function<std::optional<model::ContentNode>(std::size_t block, std::size_t at,
                                                          std::size_t count, bool in_place)>& edited,
    const std::function<std::size_t(std::size_t block, std::size_t at, std::size_t count)>& own_units,
    const std::function<std::optional<std::pair<std::size_t, model::ContentNode>>(
        std::size_t block, std::size_t at, std::size_t count)>& longer) {
  std::vector<PairedBlock> out;
  std::size_t far_readings = 0;
  std::size_t from = 0;      // the first unit not yet paired
  std::size_t expected = 0;  // where the next block stands when each before it is one unit or its own
  for (std::size_t block = first_block; block < end_block; ++block) {
    const std::size_t count = units_of(block);
    if (count == 0) {
      ++expected;
      continue;
    }
    // A few blocks of new text may stand before it; a row or message added or taken away shows
    // it as one unit more or fewer, two as two.
    // Of the readings at one place, the one holding most of the block's own units unchanged (a
    // row the author did not touch is the block's, not a paragraph after it); of those alike, a
    // shorter one when the next block reads from where it ends (a line deleted is not made up by
    // the next block's first).
    auto next_reads_at = [&](std::size_t at) {
      const std::size_t next = block + 1;
      const std::size_t next_count = next < end_block ? units_of(next) : 0;
      if (next_count == 0) return false;
      for (const std::size_t shows : {next_count, next_count + 1, next_count - 1})
        if (shows > 0 && at + shows <= units && edited(next, at, shows, true)) return true;
      return false;
    };
    bool paired = false;
    for (std::size_t at = from; at <= expected + 3 && at < units && !paired; ++at) {
      if (at + 3 < expected && far_readings >= kFarReadings) at = expected - 3;
      std::vector<PairedBlock> readings;
      std::vector<std::size_t> owns;
      // Three to nine where the block stands, when no count within two reads or none keeps all but
      // one of the block's units (a timed message added shows as three, three of them as nine: a
      // nearer reading that drops the last messages to paragraphs keeps fewer). Past four, every
      // count is tried, the reading keeping most of the block's units winning.
      std::size_t within_two = 0;
      for (const std::ptrdiff_t change : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8, 9, -9}) {
        if (change == 3) within_two = owns.size();
        if ((change > 2 || change < -2) &&
            (at != expected ||
             std::any_of(owns.begin(), owns.begin() + static_cast<std::ptrdiff_t>(within_two),
                         [&](std::size_t own) { return own + 1 >= count; })))
          break;
        if (change < 0 && count <= static_cast<std::size_t>(-change)) continue;
        const std::size_t shows = count + static_cast<std::size_t>(change);
        if (at + shows > units) continue;
        if (at + 3 < expected) ++far_readings;
        auto node = edited(block, at, shows, at == expected);
        if (!node) continue;
        readings.push_back(PairedBlock{at, shows, block, std::move(*node)});
        owns.push_back(own_units(block, at, shows));
      }
      std::optional<PairedBlock> best;
      if (!readings.empty()) {
        std::size_t b = static_cast<std::size_t>(std::max_element(owns.begin(), owns.end()) - owns.begin());
        for (std::size_t r = 0; r < readings.size(); ++r)
          if (owns[r] == owns[b] && readings[r].count < readings[b].count &&
              next_reads_at(at + readings[r].count))
            b = r;
        best = std::move(readings[b]);
      }
      if (best && longer)
        if (auto more = longer(block, at, best->count)) {
          best->count = more->first;
          best->node = std::move(more->second);
        }
      if (best) {
        from = expected = at + best->count;
        out.push_back(std::move(*best));
        paired = true;
      }
    }
    // Two edited blocks that changed places: one not found after the blocks paired is looked for
    // among the units left before them.
    for (std::size_t at = 0; at < from && !paired && far_readings < kFarReadings; ++at) {
      ++far_readings;
      const bool left = std::none_of(out.begin(), out.end(), [&](const PairedBlock& p) {
        return at < p.at + p.count && p.at < at + count;
      });
      if (!left || at + count > from) continue;
      if (auto node = edited(block, at, count, false)) {
        out.push_back(PairedBlock{at, count, block, std::move(*node)});
        paired = true;
      }
    }
    if (!paired) expected += count;
  }
  std::sort(out.begin(), out.end(), [](const PairedBlock& a, const PairedBlock& b) { return a.at < b.at; });
  return out;
}

namespace {

// The item mark opening a line ("- ", "* ", "+ ", "1. " as "9. ", "1) " as "9) "), empty for none.
std::string item_mark(std::string_view line) {
  if (line.starts_with("- ") || line.starts_with("* ") || line.starts_with("+ "))
    return std::string(line.substr(0, 2));
  const auto digits = line.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos || digits + 1 >= line.size() ||
      line[digits + 1] != ' ' || (line[digits] != '.' && line[digits] != ')'))
    return {};
  return std::string("9") + line[digits] + ' ';
}

// Lines typed under a diary's item-like text ("- buy milk", its mood under it), each an item in
// its mark: the diary's text goes on with them, as its mood line still closes it (with no line
// of the diary under them, such items are a list's).
bool items_typed_under(const model::ContentNode& block, const std::string& text, const std::string& now) {
  if (!std::holds_alternative<model::DiaryEntryBlock>(block)) return false;
  const auto mark = item_mark(text);
  if (mark.empty()) return false;
  for (std::size_t at = 0; at <= now.size();) {
    const auto end = std::min(now.find('\n', at), now.size());
    if (item_mark(std::string_view(now).substr(at, end - at)) != mark) return false;
    at = end + 1;
  }
  return true;
}

std::optional<model::ContentNode> edited_texts(
    const model::ContentNode& block, std::string_view written, std::string_view copy,
    const std::function<bool(const model::ContentNode&)>& writes_copy) {
  if (written == copy) return std::nullopt;
  // The changed stretch: what lies between the longest common start and end.
  const std::size_t shorter = std::min(written.size(), copy.size());
  std::size_t start = 0;
  while (start < shorter && written[start] == copy[start]) ++start;
  std::size_t end = 0;
  while (end < shorter - start && written[written.size() - 1 - end] == copy[copy.size() - 1 - end]) ++end;
  // Lines a diary's author typed under its text (above its mood) go on from the text's last line:
  // the line break before them ends the insertion, not starts it. An insertion may stand at any
  // place its own characters repeat around: "* z\n" typed above "*Mood: …*" is found after the
  // mood line's "*", so it is moved back to the line break ending the text.
  bool typed_above_mood = false;
  if (std::holds_alternative<model::DiaryEntryBlock>(block) && start > 0 && end > 0 &&
      start + end == written.size()) {
    const std::size_t added = copy.size() - written.size();
    for (std::size_t at = start; at-- > 0 && written[at] == copy[at + added];)
      if (written[at] == '\n') {
        typed_above_mood = true;
        end += start - (at + 1);
        start = at + 1;
        break;
      }
    if (typed_above_mood) --start, ++end;
  }
  const std::size_t from = start;
  const std::size_t to = written.size() - end;
  const std::string_view replacement = copy.substr(start, copy.size() - end - start);

  const j::Value value = j::to_value(block);
  j::Value scratch = value;
  std::vector<std::string*> texts;
  texts_of(scratch, texts);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const std::string text = *texts[k];
    if (text.empty()) continue;
    // Only where the text would hold the whole change (a large table's cells are many).
    for (std::size_t at = written.find(text, to > text.size() ? to - text.size() : 0);
         at != std::string_view::npos && at <= from; at = written.find(text, at + 1)) {
      const std::string now = text.substr(0, from - at) + std::string(replacement) + text.substr(to - at);
      // A line break the author typed into a row or message starts another (code keeps its own).
      if (!std::holds_alternative<model::CodeBlockNode>(block) && now.find('\n') != std::string::npos &&
          text.find('\n') == std::string::npos && !(typed_above_mood && items_typed_under(block, text, now)))
        continue;
      if (std::holds_alternative<model::TableBlock>(block) && new_bar(now, text)) continue;
      // A text the block holds twice (a note's plain text beside its runs) changes in both places
      // when the copy still reads so.
      for (const bool everywhere : {true, false}) {
        j::Value changed = value;
        std::vector<std::string*> changed_texts;
        texts_of(changed, changed_texts);
        for (std::size_t m = 0; m < changed_texts.size(); ++m)
          if (m == k || (everywhere && *changed_texts[m] == text)) *changed_texts[m] = now;
        auto node = j::read_value<model::ContentNode>(changed);
        if (node && writes_copy(*node)) return std::move(*node);
      }
    }
  }
  return std::nullopt;
}

// A placeholder stands for the k-th text while the block's shape is written: private-use
// characters no writer escapes.
constexpr std::string_view kOpen = "\xEE\x80\x80";   // U+E000
constexpr std::string_view kClose = "\xEE\x80\x81";  // U+E001

// The texts the copy shows of a block written with placeholders, read from the copy: the
// written words between them stand in the copy as they are, each placeholder's text holding no
// line break its book text did not (a new line is a new block, row or message, not its text).
std::optional<std::vector<std::optional<std::string>>> read_shape(std::string_view shape,
                                                                  std::string_view copy,
                                                                  const std::vector<std::string>& texts,
                                                                  bool code, bool cells) {
  std::vector<std::string_view> literals;
  std::vector<std::size_t> holders;
  for (std::size_t at = 0;;) {
    const auto open = shape.find(kOpen, at);
    const auto close = open == std::string_view::npos ? open : shape.find(kClose, open);
    if (close == std::string_view::npos) {
      literals.push_back(shape.substr(at));
      break;
    }
    literals.push_back(shape.substr(at, open - at));
    const auto digits = shape.substr(open + kOpen.size(), close - open - kOpen.size());
    std::size_t k = 0;
    for (const char c : digits) k = k * 10 + static_cast<std::size_t>(c - '0');
    if (digits.empty() || k >= texts.size()) return std::nullopt;
    holders.push_back(k);
    at = close + kClose.size();
  }
  if (!copy.starts_with(literals.front()) || !copy.ends_with(literals.back()) ||
      literals.front().size() + literals.back().size() > copy.size())
    return std::nullopt;
  std::vector<std::optional<std::string>> read(texts.size());
  std::size_t at = literals.front().size();
  const std::size_t last = copy.size() - literals.back().size();
  for (std::size_t h = 0; h < holders.size(); ++h) {
    std::size_t end = last;
    if (h + 1 < holders.size()) {
      end = copy.find(literals[h + 1], at);
      if (end == std::string_view::npos || end > last) return std::nullopt;
    }
    if (end < at) return std::nullopt;
    const auto text = copy.substr(at, end - at);
    const std::size_t k = holders[h];
    if (!code && text.find('\n') != std::string_view::npos && texts[k].find('\n') == std::string::npos)
      return std::nullopt;
    if (cells && new_bar(text, texts[k])) return std::nullopt;
    if (read[k] && *read[k] != text) return std::nullopt;  // one text written twice
    read[k] = std::string(text);
    at = end + literals[h + 1 < holders.size() ? h + 1 : literals.size() - 1].size();
    if (h + 1 == holders.size() && at != copy.size()) return std::nullopt;
  }
  if (holders.empty() && shape != copy) return std::nullopt;
  return read;
}

// The texts the copy shows of a block in the shape of `value`, as the copy holds them before any
// check (none for a text the copy does not show); none when the shape does not read. `shaped` is
// left the block with a placeholder for each text but the fixed ones, `originals` its texts as the
// book has them.
std::optional<std::vector<std::optional<std::string>>> shown_texts(
    const j::Value& value, std::string_view copy,
    const std::function<std::string(const model::ContentNode&)>& write, const std::set<std::string>& fixed,
    j::Value& shaped, std::vector<std::string>& originals) {
  shaped = value;
  std::vector<std::string*> texts;
  std::vector<std::string_view> keys;
  texts_of(shaped, texts, &keys);
  originals.clear();
  for (std::size_t k = 0; k < texts.size(); ++k) {
    originals.push_back(*texts[k]);
    if (!fixed.contains(std::string(keys[k])))
      *texts[k] = std::string(kOpen) + std::to_string(k) + std::string(kClose);
  }
  const auto shaped_node = j::read_value<model::ContentNode>(shaped);
  if (!shaped_node) return std::nullopt;
  return read_shape(write(*shaped_node), copy, originals,
                    std::holds_alternative<model::CodeBlockNode>(*shaped_node),
                    std::holds_alternative<model::TableBlock>(*shaped_node));
}

// The block read from the copy in the shape of `value`: every text it shows as the copy holds it
// (as written, or with a backslash escape taken as its character), the rest as the book has it.
std::optional<model::ContentNode> read_in_shape(
    const j::Value& value, std::string_view copy,
    const std::function<std::string(const model::ContentNode&)>& write,
    const std::function<bool(const model::ContentNode&)>& writes_copy, const std::set<std::string>& fixed,
    const std::vector<std::pair<std::size_t, std::size_t>>& fresh = {},
    std::vector<std::optional<std::string>>* read_texts = nullptr, bool same_shape = false,
    std::size_t rewrites = 0) {
  j::Value shaped;
  std::vector<std::string> originals;
  const auto read = shown_texts(value, copy, write, fixed, shaped, originals);
  if (!read) return std::nullopt;
  auto unescaped = [](const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size() && std::ispunct(static_cast<unsigned char>(text[i + 1])))
        ++i;
      out += text[i];
    }
    return out;
  };
  for (const bool escaped : {false, true}) {
    if (escaped && std::none_of(read->begin(), read->end(), [](const auto& text) {
          return text && text->find('\\') != std::string::npos;
        }))
      break;
    j::Value filled = shaped;
    std::vector<std::string*> filled_texts;
    texts_of(filled, filled_texts);
    for (std::size_t k = 0; k < filled_texts.size(); ++k)
      *filled_texts[k] = (*read)[k] ? (escaped ? unescaped(*(*read)[k]) : *(*read)[k]) : originals[k];
    // A text of the book's rewritten whole is another element's, not this one edited. In the
    // block's own shape no element is another's: the block keeping most of its words is enough
    // (a cell "January" renamed "Janvier" beside another edited cell).
    bool kept = true;
    if (same_shape) {
      std::size_t own = 0, all = 0;
      for (std::size_t k = 0; k < filled_texts.size(); ++k) {
        if (!(*read)[k]) continue;
        all += std::max(originals[k].size(), filled_texts[k]->size());
        own += kept_length(originals[k], *filled_texts[k]);
      }
      kept = 2 * own >= all;
    } else {
      // A text rewritten whole is allowed only when asked (once no reading holds without), and
      // then the block's other texts keep most of their words.
      std::size_t rewritten = 0, own = 0, all = 0;
      for (std::size_t k = 0; k < filled_texts.size() && kept; ++k) {
        if (!(*read)[k] || std::any_of(fresh.begin(), fresh.end(), [&](const auto& new_texts) {
              return k >= new_texts.first && k < new_texts.second;
            }))
          continue;
        all += std::max(originals[k].size(), filled_texts[k]->size());
        own += kept_length(originals[k], *filled_texts[k]);
        if (*filled_texts[k] != originals[k] && !keeps_most_of(originals[k], *filled_texts[k]))
          kept = ++rewritten <= rewrites;
      }
      kept = kept && (rewritten == 0 || 2 * own >= all);
    }
    if (!kept) continue;
    auto node = j::read_value<model::ContentNode>(filled);
    if (node && writes_copy(*node)) {
      if (read_texts) {
        read_texts->clear();
        for (std::size_t k = 0; k < filled_texts.size(); ++k)
          read_texts->push_back((*read)[k] ? std::optional<std::string>(*filled_texts[k]) : std::nullopt);
      }
      return std::move(*node);
    }
  }
  return std::nullopt;
}

// A table the copy shows with rows or columns added or taken away, its cells edited anywhere
// besides: read whole in the shape the copy's lines give, every cell as the copy has it (a table
// keeps nothing the copy does not show but its id).
std::optional<model::ContentNode> retabled(const model::TableBlock& table, std::string_view copy,
                                           const std::function<std::string(const model::ContentNode&)>& write,
                                           const std::function<bool(const model::ContentNode&)>& writes_copy,
                                           const std::set<std::string>& fixed) {
  const std::size_t columns = !table.headers.empty() ? table.headers.size()
                              : table.rows.empty()   ? 0
                                                     : table.rows.front().size();
  if (columns == 0) return std::nullopt;
  const auto lines = [](std::string_view text) {
    return static_cast<std::ptrdiff_t>(std::count(text.begin(), text.end(), '\n'));
  };
  const std::ptrdiff_t rows =
      static_cast<std::ptrdiff_t>(table.rows.size()) + lines(copy) - lines(write(model::ContentNode{table}));
  if (rows < 0) return std::nullopt;
  for (const std::ptrdiff_t change : {0, 1, -1, 2, -2}) {
    if (change < 0 && columns <= static_cast<std::size_t>(-change)) continue;
    const std::size_t width = columns + static_cast<std::size_t>(change);
    if (change == 0 && static_cast<std::size_t>(rows) == table.rows.size()) continue;  // read before
    model::TableBlock shaped = table;
    if (!shaped.headers.empty()) shaped.headers.resize(width);
    shaped.rows.resize(static_cast<std::size_t>(rows));
    for (auto& row : shaped.rows) row.resize(width);
    // Every cell is a new one: none has words of the book's to keep.
    if (auto node = read_in_shape(j::to_value(model::ContentNode{shaped}), copy, write, writes_copy, fixed,
                                  {{0, std::numeric_limits<std::size_t>::max()}}))
      return node;
  }
  return std::nullopt;
}

// The block's lists (a table's rows, a conversation's messages, a list's items), in a fixed order;
// not the lists inside their elements (a row's cells: a cell less is a column less, of every row).
void lists_of(j::Value& value, std::vector<j::Array*>& out) {
  if (value.is_array()) {
    out.push_back(&value.as_array());
  } else if (value.is_object()) {
    for (auto& [key, member] : value.as_object())
      if (key != "kind" && key != "id") lists_of(member, out);
  }
}

// A new element's own ids: an id copied from its neighbour would name two.
void renew_ids(j::Value& value) {
  if (value.is_array()) {
    for (auto& element : value.as_array()) renew_ids(element);
  } else if (value.is_object()) {
    for (auto& [key, member] : value.as_object()) {
      if (key == "id" && member.is_string())
        member = j::Value(persistence::new_uuid_v4());
      else
        renew_ids(member);
    }
  }
}

// A new element put at `place` of `list`, shaped by the element before it (the first at the
// top). The reply is that message's own: a new one beside it is read as no reply, or the lines
// after would fill its fields one off (its time read as its status).
j::Value new_element_beside(const j::Array& list, std::size_t place) {
  j::Value element = list[place == 0 ? 0 : place - 1];
  renew_ids(element);
  if (element.is_object()) element.as_object().erase("replyTo");
  return element;
}

// Fields whose texts are no words of the author's (a kind of list, an alignment) or that the
// copy does not show: they keep the book's text.
std::set<std::string> fixed_fields(const j::Value& value,
                                   const std::function<std::string(const model::ContentNode&)>& write) {
  std::set<std::string> fixed;
  j::Value probe = value;
  std::vector<std::string*> texts;
  std::vector<std::string_view> keys;
  texts_of(probe, texts, &keys);
  std::set<std::string> names(keys.begin(), keys.end());
  for (const auto& name : names) {
    j::Value marked = value;
    std::vector<std::string*> marked_texts;
    std::vector<std::string_view> marked_keys;
    texts_of(marked, marked_texts, &marked_keys);
    for (std::size_t k = 0; k < marked_texts.size(); ++k)
      if (marked_keys[k] == name) *marked_texts[k] = std::string(kOpen) + std::string(kClose);
    auto node = j::read_value<model::ContentNode>(marked);
    if (!node || write(*node).find(kOpen) == std::string::npos) fixed.insert(name);
  }
  return fixed;
}

// How many of a block's lists are tried for a row, message or item added or removed, and how many
// of a list's elements a new one is compared with for the fields the copy does not show.
constexpr std::size_t kShapeLists = 16;
constexpr std::size_t kShapeSources = 64;
// How many of an element's fields left out when absent a new element unlike every other is tried
// without, in every combination (any beyond are left out together, with all of those).
constexpr std::size_t kLeftOutFields = 4;
// The longest list whose every pair of places is tried for two elements added or taken away.
constexpr std::size_t kPairedShapes = 24;
// Past this many changed places in a long list (an element taken away or edited marks its place
// and those beside it) the trials of one or two places come after the reading of them all.
constexpr std::size_t kPairedPlaces = 8;

// Of the first elements of `list`, the one whose texts the copy read at [first, end) holds most of
// (the element beside the new one on a tie), and how many it holds: a new element takes the fields
// the copy does not show from it.
std::pair<std::size_t, std::size_t> likeliest_source(const j::Array& list,
                                                     const std::vector<std::optional<std::string>>& read,
                                                     std::size_t first, std::size_t end, std::size_t beside) {
  std::size_t source = beside, source_kept = 0;
  for (std::size_t s = 0; s < std::min(list.size(), kShapeSources); ++s) {
    j::Value element = list[s];
    std::vector<std::string*> texts;
    texts_of(element, texts);
    if (texts.size() != end - first) continue;
    std::size_t n = 0;
    for (std::size_t t = 0; t < texts.size(); ++t)
      n += first + t < read.size() && read[first + t] == *texts[t] ? 1 : 0;
    if (n > source_kept || (n == source_kept && s == beside)) {
      source = s;
      source_kept = n;
    }
  }
  return {source, source_kept};
}

// Where the copy differs from the block in its `l`-th list, by finding each element's texts in
// order in the copy and in the block as written: the elements whose texts the copy lacks (one
// taken away or edited) and the places before an element (or after the last) where the copy holds
// more between two elements than the book (one added). Linear in the copy's length per element.
// `counts` (when asked) gets how many elements the copy holds more at each place, counted by the
// separators the writer puts between two elements (none where it cannot tell): as many as a new
// element in its own shape shows (`own_shapes`), or as most of the book's elements show. `taken`
// names the book's elements taken out at a place (edited), which stand there first, each showing
// as many as it did in the book; `shapes` (when asked) gets how many each element shows there.
using TakenOut = std::map<std::size_t, std::vector<std::pair<j::Value, std::size_t>>>;
std::pair<std::vector<bool>, std::vector<bool>> changed_places(
    const j::Value& value, std::size_t l, std::string_view copy,
    const std::function<std::string(const model::ContentNode&)>& write, const std::set<std::string>& fixed,
    std::vector<std::size_t>* counts = nullptr, bool own_shapes = true, const TakenOut* taken = nullptr,
    std::vector<std::size_t>* shapes = nullptr) {
  j::Value probe = value;
  std::vector<j::Array*> lists;
  lists_of(probe, lists);
  const auto& list = *lists[l];
  const std::size_t size = list.size();
  std::vector<bool> gone(size, false), added(size + 1, false);
  auto node = j::read_value<model::ContentNode>(value);
  if (!node) return {gone, added};
  const std::string written = write(*node);
  // A text the book shows a few characters after the element's others and in another case (a
  // message's status "read" as " · Read" after its time): what stands before it and how it shows,
  // by element and text. Looked for in order, it would be taken from a later element or not found.
  // Only when every element of the book is so found: a text it cannot place (a reply shown
  // before the message's text) leaves the others to be found in order, or not at all.
  constexpr std::size_t kNearTail = 16;
  std::map<std::pair<std::size_t, std::size_t>, std::pair<std::string, std::string>> tails;
  bool with_tails = true;
  auto same_but_case = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  // Each element's stretch in `text`, from where its last text begins: its first (a sender) may be
  // found in an element added before it (npos when a text of it is not found after the one before).
  // Found in the copy, a text must stand between the characters it stands between in the book (or
  // at an end of the copy): a text is never found inside a longer one ("pier 1" inside "pier 10"),
  // so an element taken away is not placed where a later one stands. `book_places` gets where each
  // text stood in the book.
  struct Bounds {
    std::optional<char> before, after;
  };
  std::vector<std::vector<Bounds>> bounds;
  std::vector<std::vector<std::size_t>> book_places;
  // Where element `e`'s texts stand in `text` from `at` on: from where its last text begins to
  // where it ends.
  auto found_at = [&](std::string_view text, bool in_book, std::size_t e,
                      std::size_t at) -> std::optional<std::pair<std::size_t, std::size_t>> {
    auto* places = in_book ? &book_places : nullptr;
    j::Value copy_of = list[e];
    std::vector<std::string*> texts;
    std::vector<std::string_view> keys;
    texts_of(copy_of, texts, &keys);
    if (places) places->emplace_back(texts.size(), std::string_view::npos);
    std::size_t first = std::string_view::npos, end = at;
    bool found = true;
    std::vector<std::size_t> later;
    for (const std::size_t t : shown_order(keys)) {
      if (!found) break;
      if (texts[t]->empty() || fixed.contains(std::string(keys[t]))) continue;
      if (!in_book && tails.contains({e, t})) {
        later.push_back(t);
        continue;
      }
      const std::string_view wanted = *texts[t];
      const Bounds* bound = !places && e < bounds.size() && t < bounds[e].size() ? &bounds[e][t] : nullptr;
      auto place = text.find(wanted, end);
      while (bound && place != std::string_view::npos &&
             ((bound->before && place > 0 && text[place - 1] != *bound->before) ||
              (bound->after && place + wanted.size() < text.size() &&
               text[place + wanted.size()] != *bound->after)))
        place = text.find(wanted, place + 1);
      if (place == std::string_view::npos) {
        if (in_book && with_tails) {
          later.push_back(t);
          continue;
        }
        found = false;
        break;
      }
      if (places) (*places)[e][t] = place;
      first = place;
      end = place + wanted.size();
    }
    for (const std::size_t t : later) {
      if (!found || first == std::string_view::npos) break;
      if (in_book) {
        std::size_t place = end;
        while (place + texts[t]->size() <= text.size() && place - end <= kNearTail &&
               !same_but_case(text.substr(place, texts[t]->size()), *texts[t]))
          ++place;
        found = place + texts[t]->size() <= text.size() && place - end <= kNearTail;
        if (found)
          tails[{e, t}] = {std::string(text.substr(end, place - end)),
                           std::string(text.substr(place, texts[t]->size()))};
      } else {
        const auto& [before, shown] = tails.at({e, t});
        found = text.substr(end, before.size()) == before &&
                same_but_case(text.substr(std::min(text.size(), end + before.size()), shown.size()), shown);
      }
      if (found) end += tails.at({e, t}).first.size() + tails.at({e, t}).second.size();
    }
    if (!found || first == std::string_view::npos) return std::nullopt;
    return std::pair{first, end};
  };
  auto stretches = [&](std::string_view text, bool in_book) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t at = 0;
    for (std::size_t e = 0; e < list.size(); ++e) {
      auto found = found_at(text, in_book, e, at);
      // Found only past where the next element stands, it was moved away (a row moved to the end):
      // taking it there would leave every element between behind it.
      if (found && !in_book && e + 1 < list.size())
        if (const auto next = found_at(text, false, e + 1, at); next && next->second <= found->first)
          found.reset();
      if (!found) {
        out.emplace_back(std::string_view::npos, std::string_view::npos);
        continue;
      }
      out.push_back(*found);
      at = found->second;
    }
    return out;
  };
  auto book = stretches(written, true);
  if (!tails.empty() && std::any_of(book.begin(), book.end(), [](const auto& place) {
        return place.first == std::string_view::npos;
      })) {
    tails.clear();
    book_places.clear();
    with_tails = false;
    book = stretches(written, true);
  }
  for (std::size_t e = 0; e < list.size(); ++e) {
    j::Value copy_of = list[e];
    std::vector<std::string*> texts;
    texts_of(copy_of, texts);
    auto& own = bounds.emplace_back(texts.size());
    for (std::size_t t = 0; t < texts.size(); ++t) {
      const std::size_t place = book_places[e][t];
      if (place == std::string_view::npos) continue;
      if (place > 0) own[t].before = written[place - 1];
      if (place + texts[t]->size() < written.size()) own[t].after = written[place + texts[t]->size()];
    }
  }
  auto read = stretches(copy, false);
  // Where the bounds leave most elements unfound (every one edited at an end of its text), the
  // elements are found as they are, so that the block is still read as its own edited.
  if (2 * static_cast<std::size_t>(
              std::count_if(read.begin(), read.end(),
                            [](const auto& place) { return place.first != std::string_view::npos; })) <
      size) {
    bounds.clear();
    read = stretches(copy, false);
  }
  // What stands between two elements, but its digits: the numbers an editor writes anew after a
  // new item grow by a digit past 9 or 99, which adds no element.
  auto gap = [](const std::vector<std::pair<std::size_t, std::size_t>>& places, std::size_t m,
                std::string_view text) -> std::optional<std::size_t> {
    const std::size_t from = m == 0 ? 0 : places[m - 1].second;
    const std::size_t to = m == places.size() ? text.size() : places[m].first;
    if (from == std::string_view::npos || to == std::string_view::npos || to < from) return std::nullopt;
    const auto between = text.substr(from, to - from);
    return between.size() - static_cast<std::size_t>(std::count_if(
                                between.begin(), between.end(), [](char c) { return c >= '0' && c <= '9'; }));
  };
  for (std::size_t m = 0; m < size; ++m)
    if (read[m].first == std::string_view::npos) {
      gone[m] = true;
      added[m] = added[m + 1] = true;  // an element edited beside which one may be new
    }
  for (std::size_t m = 0; m <= size; ++m) {
    const auto in_book = gap(book, m, written);
    const auto in_copy = gap(read, m, copy);
    if (in_book && in_copy && *in_copy > *in_book) added[m] = true;
  }
  if (counts) {
    counts->assign(size + 1, 0);
    auto digitless = [](std::string_view text) {
      std::string out;
      for (const char c : text)
        if (c < '0' || c > '9') out += c;
      return out;
    };
    auto between = [](const std::vector<std::pair<std::size_t, std::size_t>>& places, std::size_t m,
                      std::string_view text) -> std::optional<std::string_view> {
      const std::size_t from = m == 0 ? 0 : places[m - 1].second;
      const std::size_t to = m == places.size() ? text.size() : places[m].first;
      if (from == std::string_view::npos || to == std::string_view::npos || to < from) return std::nullopt;
      return text.substr(from, to - from);
    };
    // What the writer puts before every element: what the book's gaps between two elements begin with.
    std::optional<std::string> separator;
    for (std::size_t m = 1; m < std::min(size, kShapeSources); ++m) {
      const auto gap_text = between(book, m, written);
      if (!gap_text) continue;
      const std::string plain = digitless(*gap_text);
      if (!separator) separator = plain;
      std::size_t common = 0;
      while (common < separator->size() && common < plain.size() && (*separator)[common] == plain[common])
        ++common;
      separator->resize(common);
    }
    auto occurrences = [&](std::string_view text) {
      const std::string plain = digitless(text);
      std::size_t n = 0;
      for (auto at = plain.find(*separator); at != std::string::npos;
           at = plain.find(*separator, at + separator->size()))
        ++n;
      return n;
    };
    // How often one element shows it: once before it, and between its own lines. Taken from the
    // most of the book's gaps, the first first: an element with a line more (a message's reply)
    // does not set it for all. In a new element's own shape: by how many more than the texts it
    // shows in order an element shows it (from the most of the gaps), and the texts the new one
    // shows, so that two replies in four gaps do not give every new message a reply's line.
    std::map<std::size_t, std::size_t> per_gap;
    std::size_t per_element = 0;
    std::map<std::ptrdiff_t, std::size_t> per_extra;
    std::ptrdiff_t extra = 0;
    auto shown = [&](std::size_t e, const j::Value& element) {
      j::Value own_copy = list[e], shaped = element;
      std::vector<std::string*> own_texts, texts;
      std::vector<std::string_view> own_keys, keys;
      texts_of(own_copy, own_texts, &own_keys);
      texts_of(shaped, texts, &keys);
      std::ptrdiff_t n = 0;
      for (std::size_t t = 0, k = 0; t < own_texts.size() && k < texts.size(); ++t) {
        if (own_keys[t] != keys[k] || *own_texts[t] != *texts[k]) continue;
        if (e < book_places.size() && t < book_places[e].size() &&
            book_places[e][t] != std::string_view::npos)
          ++n;
        ++k;
      }
      return n;
    };
    for (std::size_t m = 1; m < std::min(size, kShapeSources) && separator && !separator->empty(); ++m) {
      const auto gap_text = between(book, m, written);
      if (!gap_text) continue;
      const std::size_t n = occurrences(*gap_text);
      if (++per_gap[n] > per_gap[per_element]) per_element = n;
      const std::ptrdiff_t over = static_cast<std::ptrdiff_t>(n) - shown(m, list[m]);
      if (++per_extra[over] > per_extra[extra]) extra = over;
    }
    if (shapes) {
      shapes->assign(size, 0);
      for (std::size_t m = 0; m < size && separator && !separator->empty(); ++m)
        if (const auto gap_text = between(book, m, written)) (*shapes)[m] = occurrences(*gap_text);
    }
    for (std::size_t m = 0; m <= size && per_element > 0; ++m) {
      const auto in_book = between(book, m, written);
      const auto in_copy = between(read, m, copy);
      if (!in_book || !in_copy) continue;
      std::size_t per = per_element, first = 0, firsts = 0;
      if (own_shapes) {
        const std::ptrdiff_t own = extra + shown(m == 0 ? 0 : m - 1, new_element_beside(list, m));
        if (own <= 0) continue;
        per = static_cast<std::size_t>(own);
        if (const auto at = taken ? taken->find(m) : TakenOut::const_iterator{}; taken && at != taken->end())
          for (const auto& element : at->second) {
            first += element.second;
            ++firsts;
          }
      }
      const std::size_t was = occurrences(*in_book), now = occurrences(*in_copy);
      if (now <= was || now - was < first) continue;
      if ((now - was - first) % per == 0) (*counts)[m] = firsts + (now - was - first) / per;
    }
  }
  return {gone, added};
}

// The book's element whose flags (a message's side) a new or reshaped element takes: one of the
// same sender (the nearest), or for elements with no sender the one sharing most of the texts the
// copy shows. None for a sender the book has no message of: the kind's default side, not that of
// the message at its place, whose avatar or identity it may have been read with.
const j::Value* flags_source(const j::Value& element, std::size_t at, const j::Array& from,
                             const std::set<std::string>& fixed) {
  const j::Value* like = nullptr;
  std::size_t most = 0, nearest = 0;
  const auto* sender = element.find("sender");
  for (std::size_t b = 0; b < from.size(); ++b) {
    if (!from[b].is_object()) continue;
    std::size_t same = 0;
    if (sender != nullptr) {
      const auto* theirs = from[b].find("sender");
      same = theirs != nullptr && *theirs == *sender ? 1 : 0;
    } else {
      for (const auto& [key, member] : from[b].as_object())
        if (const auto* own = element.find(key);
            own && member.is_string() && !fixed.contains(key) && *own == member)
          ++same;
    }
    const std::size_t distance = at > b ? at - b : b - at;
    if (same > most || (same == most && like && distance < nearest)) {
      most = same;
      nearest = distance;
      like = &from[b];
    }
  }
  return like;
}

// A block whose copy has an element added to or taken from one of its lists (a table's row, a
// conversation's message, a list's item), its words edited anywhere besides: the book's block in
// the shape the copy shows, accepted only when it writes exactly what the copy holds. A new
// element takes the fields the copy does not show from the element it reads most like.
std::optional<model::ContentNode> reshaped(const model::ContentNode& block, std::string_view copy,
                                           const std::function<std::string(const model::ContentNode&)>& write,
                                           const std::function<bool(const model::ContentNode&)>& writes_copy,
                                           bool open_ends, bool whole_unit, bool peeled) {
  if (!write) return std::nullopt;
  const j::Value value = j::to_value(block);
  const std::set<std::string> fixed = fixed_fields(value, write);
  if (auto node = read_in_shape(value, copy, write, writes_copy, fixed, {}, nullptr, true)) return node;
  // A field of one element the writer leaves out when absent (a message's status): its words
  // deleted in the copy are that field taken away.
  {
    j::Value probe = value;
    std::vector<j::Array*> lists;
    lists_of(probe, lists);
    for (std::size_t l = 0; l < std::min(lists.size(), kShapeLists); ++l) {
      const auto& list = *lists[l];
      const auto gone = list.size() > kPairedShapes ? changed_places(value, l, copy, write, fixed).first
                                                    : std::vector<bool>(list.size(), true);
      for (std::size_t m = 0; m < list.size(); ++m) {
        if (!gone[m] || !list[m].is_object()) continue;
        for (const auto& [key, member] : list[m].as_object()) {
          if (!member.is_string() || member.as_string().empty() || fixed.contains(key)) continue;
          j::Value fewer = value;
          std::vector<j::Array*> fewer_lists;
          lists_of(fewer, fewer_lists);
          (*fewer_lists[l])[m].as_object().erase(key);
          if (auto node = read_in_shape(fewer, copy, write, writes_copy, fixed, {}, nullptr, true))
            return node;
        }
      }
    }
  }
  // A field the writer leaves out when empty (a letter's sign-off or addressee): its line deleted
  // in the copy is the field emptied.
  // Its opening line deleted, the block could as well begin later, after a paragraph of new text,
  // unless the copy is the whole unit it stands in.
  const std::string whole = write(block);
  const std::string_view opening = std::string_view(whole).substr(0, whole.find('\n'));
  if (value.is_object() && (whole_unit || copy.substr(0, copy.find('\n')) == opening)) {
    // Each field whose line may be deleted: an optional one is left out, a required one emptied.
    std::vector<std::pair<std::string, bool>> deletable;
    for (const auto& [key, member] : value.as_object()) {
      if (key == "kind" || key == "id" || fixed.contains(key) || !member.is_string() ||
          member.as_string().empty())
        continue;
      j::Value left_out = value;
      left_out.as_object().erase(key);
      deletable.emplace_back(key, static_cast<bool>(j::read_value<model::ContentNode>(left_out)));
    }
    auto emptied = [&](std::initializer_list<std::size_t> gone) -> std::optional<model::ContentNode> {
      j::Value out = value;
      auto kept_fixed = fixed;
      for (const std::size_t g : gone) {
        const auto& [key, optional] = deletable[g];
        if (optional)
          out.as_object().erase(key);
        else
          out.as_object()[key] = j::Value(std::string());
        kept_fixed.insert(key);
      }
      return read_in_shape(out, copy, write, writes_copy, kept_fixed, {}, nullptr, true);
    };
    // One line deleted, then two.
    for (std::size_t a = 0; a < deletable.size(); ++a)
      if (auto node = emptied({a})) return node;
    for (std::size_t a = 0; a < deletable.size(); ++a)
      for (std::size_t b = a + 1; b < deletable.size(); ++b)
        if (auto node = emptied({a, b})) return node;
  }
  if (const auto* table = std::get_if<model::TableBlock>(&block))
    if (auto node = retabled(*table, copy, write, writes_copy, fixed)) return node;
  j::Value probe = value;
  std::vector<j::Array*> lists;
  lists_of(probe, lists);
  const std::size_t list_count = std::min(lists.size(), kShapeLists);
  auto list_in = [](j::Value& in, std::size_t l) {
    std::vector<j::Array*> found;
    lists_of(in, found);
    return found[l];
  };
  // Where the texts of a list's element stand among the block's.
  auto range_of = [&](j::Value& in, std::size_t l, std::size_t m) {
    std::vector<std::string*> all;
    texts_of(in, all);
    std::vector<std::string*> own;
    texts_of((*list_in(in, l))[m], own);
    std::size_t first = 0;
    while (!own.empty() && first < all.size() && all[first] != own.front()) ++first;
    return std::pair<std::size_t, std::size_t>{first, first + own.size()};
  };
  // More changes than the trials below hold: the copy aligned with the block element by element,
  // each element found by its texts in order. The elements the copy lacks are taken away, and the
  // block so reduced is read again (the additions left are one or two), or a new element is put at
  // every place the copy holds more than the book.
  auto aligned = [&]() -> std::optional<model::ContentNode> {
    // As many new elements at each place as the copy holds more there (several added together, or
    // at an end), each shaped by the element before it.
    // The book's elements taken out at a place (`taken`) stand there together, after as many new
    // ones as the copy shows before them: put first, a new message typed just before an edited
    // one would fill its fields one line off (its time read as its text).
    auto with_counts = [&](const j::Value& in, std::size_t l, const std::vector<std::size_t>& counts,
                           const TakenOut* taken) -> std::optional<model::ContentNode> {
      for (std::size_t m = 0; m < counts.size(); ++m)
        if (!open_ends && counts[m] > 0 && (m == 0 || m + 1 == counts.size())) return std::nullopt;
      auto taken_at = [&](std::size_t m) {
        const auto here = taken ? taken->find(m) : TakenOut::const_iterator{};
        return taken && here != taken->end() ? &here->second : nullptr;
      };
      std::vector<std::size_t> at;  // where each new one stands in the longer list
      std::vector<std::size_t> leads(counts.size(), 0), own_at(counts.size(), 0);
      auto laid = [&]() {
        j::Value longer = in;
        auto* list = list_in(longer, l);
        at.clear();
        std::size_t moved_on = 0;
        for (std::size_t m = 0; m < counts.size(); ++m) {
          const auto* own = taken_at(m);
          const std::size_t firsts = own ? own->size() : 0;
          own_at[m] = m + moved_on + leads[m];
          for (std::size_t k = 0; k < counts[m]; ++k) {
            const std::size_t place = m + moved_on;
            const bool theirs = k >= leads[m] && k - leads[m] < firsts;
            list->insert(list->begin() + static_cast<std::ptrdiff_t>(place),
                         theirs ? (*own)[k - leads[m]].first : new_element_beside(*list, place));
            at.push_back(place);
            ++moved_on;
          }
        }
        return longer;
      };
      auto read_with_new = [&](j::Value& shaped) {
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        for (const std::size_t place : at) spans.push_back(range_of(shaped, l, place));
        return read_in_shape(shaped, copy, write, writes_copy, fixed, spans, nullptr, false, 0);
      };
      // How many of the texts of the elements taken out at `m` the reading gives them back.
      auto kept_own = [&](const model::ContentNode& node, std::size_t m) {
        j::Value back = j::to_value(node);
        std::vector<j::Array*> found;
        lists_of(back, found);
        std::size_t n = 0;
        const auto& own = *taken_at(m);
        for (std::size_t e = 0; e < own.size() && l < found.size() && own_at[m] + e < found[l]->size(); ++e) {
          j::Value was = own[e].first;
          std::vector<std::string*> texts, read;
          std::vector<std::string_view> keys, read_keys;
          texts_of(was, texts, &keys);
          texts_of((*found[l])[own_at[m] + e], read, &read_keys);
          for (std::size_t t = 0; t < texts.size(); ++t)
            for (std::size_t r = 0; r < read.size(); ++r)
              n += keys[t] == read_keys[r] && *texts[t] == *read[r] ? 1 : 0;
        }
        return n;
      };
      // The fields an element shows, in order.
      auto shown_fields = [](j::Value element) {
        std::vector<std::string*> texts;
        std::vector<std::string_view> keys;
        texts_of(element, texts, &keys);
        return std::vector<std::string>(keys.begin(), keys.end());
      };
      // What each lead at `m` (up to `last`) gives the taken back, foreseen from one reading: where
      // every element at the place shows the same fields, the copy's texts fall to the same
      // elements whatever the lead, and only which of them are the taken changes (all of them new
      // to the reading, none is held to its words). None where they do not, or a text there holds
      // a backslash (read again unescaped).
      auto foreseen_kept = [&](std::size_t m, std::size_t last) -> std::optional<std::vector<std::size_t>> {
        const auto& own = *taken_at(m);
        const auto fields = shown_fields(own.front().first);
        for (const auto& element : own)
          if (shown_fields(element.first) != fields) return std::nullopt;
        std::size_t start = 0;
        auto all_alike = [&](std::size_t lead) {
          leads[m] = lead;
          j::Value longer = laid();
          start = own_at[m] - lead;
          const auto& list = *list_in(longer, l);
          for (std::size_t s = start; s < start + counts[m]; ++s)
            if (shown_fields(list[s]) != fields) return std::optional<j::Value>();
          return std::optional<j::Value>(std::move(longer));
        };
        if (!all_alike(last)) return std::nullopt;
        auto first = all_alike(0);
        if (!first) return std::nullopt;
        j::Value shaped;
        std::vector<std::string> originals;
        const auto read = shown_texts(*first, copy, write, fixed, shaped, originals);
        if (!read) return std::nullopt;
        std::vector<std::size_t> kept(last + 1, 0);
        for (std::size_t lead = 0; lead <= last; ++lead) {
          std::size_t n = 0;
          for (std::size_t e = 0; e < own.size(); ++e) {
            const auto [from, to] = range_of(*first, l, start + lead + e);
            j::Value was = own[e].first;
            std::vector<std::string*> texts;
            std::vector<std::string_view> keys;
            texts_of(was, texts, &keys);
            if (to - from != texts.size() || to > read->size()) return std::nullopt;
            std::vector<std::string> got;
            for (std::size_t t = 0; t < texts.size(); ++t) {
              got.push_back((*read)[from + t] ? *(*read)[from + t] : *texts[t]);
              if (got.back().find('\\') != std::string::npos) return std::nullopt;
            }
            for (std::size_t t = 0; t < texts.size(); ++t)
              for (std::size_t r = 0; r < got.size(); ++r) n += keys[t] == keys[r] && *texts[t] == got[r] ? 1 : 0;
          }
          kept[lead] = n;
        }
        return kept;
      };
      // Where new ones stand beside the taken: each place's first in the copy's order, the one
      // that gives the taken most of their own texts back (the first on a tie). Each trial writes
      // the whole block, so where the gains are foreseen only a lead that may give more than the
      // best so far is tried; should a trial give other than foreseen, every lead is tried.
      for (std::size_t m = 0; m < counts.size(); ++m) {
        const auto* own = taken_at(m);
        if (!own || counts[m] <= own->size()) continue;
        const std::size_t last = counts[m] - own->size();
        auto tried = [&](std::size_t lead) -> std::optional<std::size_t> {
          leads[m] = lead;
          j::Value longer = laid();
          if (const auto node = read_with_new(longer)) return kept_own(*node, m);
          return std::nullopt;
        };
        std::size_t best = 0, most = 0;
        const auto foreseen = foreseen_kept(m, last);
        bool as_foreseen = foreseen.has_value();
        for (std::size_t lead = 0; as_foreseen && lead <= last; ++lead) {
          if ((*foreseen)[lead] <= most) continue;
          const auto n = tried(lead);
          as_foreseen = n && *n == (*foreseen)[lead];
          if (as_foreseen) {
            most = *n;
            best = lead;
          }
        }
        if (!as_foreseen) {
          best = most = 0;
          for (std::size_t lead = 0; lead <= last; ++lead)
            if (const auto n = tried(lead); n && *n > most) {
              most = *n;
              best = lead;
            }
        }
        leads[m] = best;
      }
      j::Value more = laid();
      auto* list = list_in(more, l);
      if (at.size() < 2) return std::nullopt;  // one alone was tried before
      if (auto node = read_with_new(more)) return node;
      // The new ones without fields the writer leaves out when absent, every set of them (messages
      // with no status added after one with a status).
      std::vector<std::string> absent;
      for (const std::size_t place : at) {
        if (!(*list)[place].is_object()) continue;
        for (const auto& [key, member] : (*list)[place].as_object()) {
          if (!member.is_string() || member.as_string().empty() || fixed.contains(key) ||
              std::find(absent.begin(), absent.end(), key) != absent.end())
            continue;
          j::Value without = more;
          (*list_in(without, l))[place].as_object().erase(key);
          if (j::read_value<model::ContentNode>(without)) absent.push_back(key);
        }
      }
      const std::size_t sets = std::size_t{1} << std::min(absent.size(), kLeftOutFields);
      for (std::size_t set = 1; set < sets; ++set) {
        j::Value fewer = more;
        auto* new_list = list_in(fewer, l);
        for (const std::size_t place : at)
          for (std::size_t k = 0; k < absent.size(); ++k)
            if ((*new_list)[place].is_object() && (k < kLeftOutFields ? (set >> k) & 1 : set + 1 == sets))
              (*new_list)[place].as_object().erase(absent[k]);
        if (auto node = read_with_new(fewer)) return node;
      }
      // Or each shaped by the first element of another set of fields (items added at the top level
      // after nested ones).
      auto keys_of = [](const j::Value& element) {
        std::set<std::string> keys;
        if (element.is_object())
          for (const auto& [key, member] : element.as_object()) keys.insert(key);
        return keys;
      };
      std::set<std::set<std::string>> shapes;
      for (const std::size_t place : at) shapes.insert(keys_of((*list)[place]));
      if (shapes.size() != 1) return std::nullopt;
      j::Value book = in;
      const auto& own = *list_in(book, l);
      for (std::size_t s = 0; s < std::min(own.size(), kShapeSources); ++s) {
        if (!shapes.insert(keys_of(own[s])).second) continue;
        j::Value other = more;
        auto* new_list = list_in(other, l);
        for (const std::size_t place : at) {
          j::Value element = own[s];
          renew_ids(element);
          (*new_list)[place] = std::move(element);
        }
        if (auto node = read_with_new(other)) return node;
      }
      return std::nullopt;
    };
    // With the book's elements taken out (edited) standing again where they stood first; then
    // counted in the new elements' own shape, then in the shape of most of the book's (items added
    // at the top level after nested ones).
    auto with_counted_new = [&](const j::Value& in, std::size_t l,
                                const TakenOut* taken = nullptr) -> std::optional<model::ContentNode> {
      std::vector<std::size_t> with_taken, own, most;
      if (taken) {
        changed_places(in, l, copy, write, fixed, &with_taken, true, taken);
        if (auto node = with_counts(in, l, with_taken, taken)) return node;
      }
      changed_places(in, l, copy, write, fixed, &own, true);
      if (own != with_taken)
        if (auto node = with_counts(in, l, own, nullptr)) return node;
      changed_places(in, l, copy, write, fixed, &most, false);
      if (most == own) return std::nullopt;
      return with_counts(in, l, most, nullptr);
    };
    for (std::size_t l = 0; l < list_count; ++l) {
      const std::size_t size = lists[l]->size();
      const auto [gone, added] = changed_places(value, l, copy, write, fixed);
      const auto lost = static_cast<std::size_t>(std::count(gone.begin(), gone.end(), true));
      if (lost > 0 && lost < size) {
        j::Value fewer = value;
        auto* list = list_in(fewer, l);
        for (std::size_t m = size; m-- > 0;)
          if (gone[m]) list->erase(list->begin() + static_cast<std::ptrdiff_t>(m));
        if (auto reduced = j::read_value<model::ContentNode>(fewer)) {
          if (auto node = read_in_shape(fewer, copy, write, writes_copy, fixed, {}, nullptr, false, 0))
            return node;
          // An edited element taken out stands again where it stood, with the fields of its own
          // that a new one beside it would not have (its reply).
          std::vector<std::size_t> unused, shapes;
          changed_places(value, l, copy, write, fixed, &unused, true, nullptr, &shapes);
          TakenOut taken;
          for (std::size_t m = 0, before = 0; m < size; ++m)
            if (gone[m]) taken[m - before++].emplace_back((*lists[l])[m], m < shapes.size() ? shapes[m] : 0);
          if (auto node = with_counted_new(fewer, l, &taken)) return node;
          if (auto node = reshaped(*reduced, copy, write, writes_copy, open_ends, whole_unit, true))
            return node;
        }
      }
      if (lost == 0 && size > 0) {
        std::vector<std::size_t> places;  // last first
        for (std::size_t m = size + 1; m-- > 0;)
          if (added[m] && (open_ends || (m != 0 && m != size))) places.push_back(m);
        // A new element at each place, or at all but one: a place can hold more only because the
        // numbers written after a new item grew by a digit.
        auto with_new_at = [&](std::size_t skipped) -> std::optional<model::ContentNode> {
          j::Value more = value;
          auto* list = list_in(more, l);
          std::vector<std::size_t> at;
          for (std::size_t p = 0; p < places.size(); ++p) {
            if (p == skipped) continue;
            list->insert(list->begin() + static_cast<std::ptrdiff_t>(places[p]),
                         new_element_beside(*list, places[p]));
            at.push_back(places[p]);
          }
          if (at.empty()) return std::nullopt;
          std::vector<std::pair<std::size_t, std::size_t>> spans;
          for (std::size_t p = at.size(); p-- > 0;)  // each place moved on by the new ones before it
            spans.push_back(range_of(more, l, at[p] + (at.size() - 1 - p)));
          return read_in_shape(more, copy, write, writes_copy, fixed, spans, nullptr, false, 0);
        };
        if (auto node = with_counted_new(value, l)) return node;
        if (auto node = with_new_at(places.size())) return node;
        for (std::size_t skipped = 0; places.size() > 1 && skipped < places.size(); ++skipped)
          if (auto node = with_new_at(skipped)) return node;
      }
    }
    return std::nullopt;
  };
  // A long list changed at many places is read so first: trying each place, then each pair of
  // places, writes the whole block at every trial, and would spend its reading before this one.
  bool many = false;
  for (std::size_t l = 0; l < list_count && !peeled && !many; ++l) {
    if (lists[l]->size() <= kPairedShapes) continue;
    const auto [gone, added] = changed_places(value, l, copy, write, fixed);
    many = static_cast<std::size_t>(std::count(gone.begin(), gone.end(), true) +
                                    std::count(added.begin(), added.end(), true)) > kPairedPlaces;
  }
  if (many)
    if (auto node = aligned()) return node;
  // First every text the book's or kept most of; then one text besides rewritten whole (a cell
  // renamed beside a row added).
  for (const std::size_t rewrites : {std::size_t{0}, std::size_t{1}})
    for (std::size_t l = 0; l < list_count; ++l) {
      const std::size_t size = lists[l]->size();
      // In a long list only the places a diff of the copy against the book points at are tried:
      // each trial writes the whole block.
      const auto [gone_at, added_at] =
          size > kPairedShapes ? changed_places(value, l, copy, write, fixed)
                               : std::pair{std::vector<bool>(size, true), std::vector<bool>(size + 1, true)};
      for (std::size_t m = 0; m < size; ++m) {
        if (!gone_at[m]) continue;
        j::Value fewer = value;
        auto* list = list_in(fewer, l);
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(m));
        if (auto node = read_in_shape(fewer, copy, write, writes_copy, fixed, {}, nullptr, false, rewrites))
          return node;
      }
      // The element beside the new one shapes it. Of the places it reads at, the one that keeps most
      // of the book's words in place wins, and the new element takes what the copy does not show
      // from the element whose words it keeps most of.
      struct Reading {
        std::size_t kept = 0, at = 0, source = 0;
        std::optional<model::ContentNode> node;
      } best;
      // The block with a new element at `m` shaped by `source`, read from the copy; `read` gets the
      // texts read, `texts` the block's own texts so shaped and `span` where the new one's stand.
      struct Shaped {
        std::vector<std::optional<std::string>> read;
        std::vector<std::string> texts;
        std::pair<std::size_t, std::size_t> span;
      };
      auto with_new = [&](std::size_t m, const j::Value& source, Shaped* shaped) {
        j::Value more = value;
        auto* list = list_in(more, l);
        j::Value element = source;
        renew_ids(element);
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(m), std::move(element));
        const auto span = range_of(more, l, m);
        if (shaped) {
          std::vector<std::string*> all;
          texts_of(more, all);
          shaped->texts.clear();
          for (const auto* text : all) shaped->texts.push_back(*text);
          shaped->span = span;
        }
        return read_in_shape(more, copy, write, writes_copy, fixed, {span}, shaped ? &shaped->read : nullptr,
                             false, rewrites);
      };
      auto shape_of = [](const j::Value& element) {
        std::set<std::string> keys;
        if (element.is_object())
          for (const auto& [key, member] : element.as_object()) keys.insert(key);
        return keys;
      };
      // Only when no element of the book shapes it, anywhere: one unlike every element (a message
      // with no time among timed ones, or with no status where each has one) is shaped by the
      // element beside it without the fields the writer leaves out when absent, or by the first
      // element of each other set of fields. In a long list, only where the copy holds more.
      auto unlike_shapes = [&](std::size_t beside) {
        std::vector<j::Value> out;
        const j::Value& element = (*lists[l])[beside];
        if (element.is_object()) {
          std::vector<std::string> absent;
          for (const auto& [key, member] : element.as_object()) {
            if (!member.is_string() || member.as_string().empty() || fixed.contains(key)) continue;
            j::Value without = value;
            (*list_in(without, l))[beside].as_object().erase(key);
            if (j::read_value<model::ContentNode>(without)) absent.push_back(key);
          }
          // Every set of them left out (a few: a message's time, status, reply and date line).
          const std::size_t sets = std::size_t{1} << std::min(absent.size(), kLeftOutFields);
          for (std::size_t set = 1; set < sets; ++set) {
            j::Value fewer = element;
            for (std::size_t k = 0; k < absent.size(); ++k)
              if (k < kLeftOutFields ? (set >> k) & 1 : set + 1 == sets) fewer.as_object().erase(absent[k]);
            out.push_back(std::move(fewer));
          }
        }
        std::set<std::set<std::string>> shapes = {shape_of(element)};
        for (std::size_t s = 0; s < std::min(size, kShapeSources); ++s)
          if (shapes.insert(shape_of((*lists[l])[s])).second) out.push_back((*lists[l])[s]);
        return out;
      };
      for (const bool unlike : {false, true}) {
        if (unlike && (best.node || size == 0)) break;
        for (std::size_t m = open_ends ? 0 : 1; m <= size && size > 0; ++m) {
          if (!open_ends && m == size) break;
          if (!added_at[m]) continue;
          const std::size_t beside = m == 0 ? 0 : m - 1;
          Shaped shaped;
          std::optional<model::ContentNode> node;
          if (!unlike) {
            node = with_new(m, (*lists[l])[beside], &shaped);
            // Unlike the element beside it (a message with no status added after one with a status),
            // one added at an end is shaped by the first element of each other set of fields.
            std::set<std::set<std::string>> shapes = {shape_of((*lists[l])[beside])};
            for (std::size_t s = 0; !node && (m == 0 || m == size) && s < std::min(size, kShapeSources); ++s)
              if (shapes.insert(shape_of((*lists[l])[s])).second) node = with_new(m, (*lists[l])[s], &shaped);
          } else {
            for (const auto& shape : unlike_shapes(beside))
              if ((node = with_new(m, shape, &shaped))) break;
          }
          if (!node) continue;
          // The texts before the new element's, its own, and those after, against the book's.
          const auto& read = shaped.read;
          const auto [first, end] = shaped.span;
          auto same = [&](std::size_t k, const std::string& text) {
            return k < read.size() && read[k] == text;
          };
          std::size_t kept = 0;
          for (std::size_t k = 0; k < shaped.texts.size(); ++k)
            if ((k < first || k >= end) && same(k, shaped.texts[k])) ++kept;
          const auto [source, source_kept] = likeliest_source(*lists[l], read, first, end, beside);
          if (!best.node || kept + source_kept > best.kept)
            best = {kept + source_kept, m, source, std::move(node)};
        }
      }
      if (best.node && best.source != (best.at == 0 ? 0 : best.at - 1)) {
        if (auto node = with_new(best.at, (*lists[l])[best.source], nullptr)) best.node = std::move(node);
      }
      if (best.node) return best.node;
    }
  // Two elements added to one list or taken from it at once (two messages, items or lines), in a
  // list short enough to try every pair of places.
  for (const std::size_t rewrites : {std::size_t{0}, std::size_t{1}})
    for (std::size_t l = 0; l < list_count; ++l) {
      const std::size_t size = lists[l]->size();
      if (size == 0) continue;
      // In a long list only the places a diff of the copy against the book points at are tried.
      const auto [gone, added] =
          size > kPairedShapes ? changed_places(value, l, copy, write, fixed)
                               : std::pair{std::vector<bool>(size, true), std::vector<bool>(size + 1, true)};
      for (std::size_t a = 0; a + 1 < size; ++a)
        for (std::size_t b = a + 1; b < size; ++b) {
          if (!gone[a] || !gone[b]) continue;
          j::Value fewer = value;
          auto* list = list_in(fewer, l);
          list->erase(list->begin() + static_cast<std::ptrdiff_t>(b));
          list->erase(list->begin() + static_cast<std::ptrdiff_t>(a));
          if (auto node = read_in_shape(fewer, copy, write, writes_copy, fixed, {}, nullptr, false, rewrites))
            return node;
        }
      // One element taken away and another added elsewhere, which keeps the list's length: the new
      // one at `p` of the shorter list, shaped by the element before it (its own fields are found
      // after, by its texts).
      for (std::size_t a = 0; a < size && size > 1; ++a) {
        if (!gone[a]) continue;
        for (std::size_t p = open_ends ? 0 : 1; p < size; ++p) {
          if (!open_ends && p + 1 == size) break;
          if (p == a || !added[p < a ? p : p + 1]) continue;  // in its place it is that one rewritten
          j::Value more = value;
          auto* list = list_in(more, l);
          list->erase(list->begin() + static_cast<std::ptrdiff_t>(a));
          j::Value element = (*list)[p == 0 ? 0 : p - 1];
          renew_ids(element);
          list->insert(list->begin() + static_cast<std::ptrdiff_t>(p), std::move(element));
          if (auto node = read_in_shape(more, copy, write, writes_copy, fixed, {range_of(more, l, p)},
                                        nullptr, false, rewrites))
            return node;
        }
      }
      // The new elements stand at `p` and `q` of the longer list, each shaped by the element before it.
      auto with_two = [&](std::size_t p, std::size_t q, std::size_t source_p, std::size_t source_q,
                          std::vector<std::optional<std::string>>* read) {
        j::Value more = value;
        auto* list = list_in(more, l);
        j::Value first = (*list)[source_p], second = (*list)[source_q];
        renew_ids(first);
        renew_ids(second);
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(p), std::move(first));
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(q), std::move(second));
        return read_in_shape(more, copy, write, writes_copy, fixed,
                             {range_of(more, l, p), range_of(more, l, q)}, read, false, rewrites);
      };
      for (std::size_t p = open_ends ? 0 : 1; p <= size; ++p)
        for (std::size_t q = p + 1; q <= size + 1; ++q) {
          if (!open_ends && q == size + 1) break;
          // `p` new before the book's element `p`, `q` before its `q - 1`.
          if (!added[p] || !added[q - 1]) continue;
          const std::size_t beside_p = p == 0 ? 0 : p - 1, beside_q = q < 2 ? 0 : q - 2;
          std::vector<std::optional<std::string>> read;
          auto node = with_two(p, q, beside_p, beside_q, &read);
          if (!node) continue;
          // Each new element takes the hidden fields of the element whose texts it holds most of.
          j::Value more = value;
          auto* list = list_in(more, l);
          list->insert(list->begin() + static_cast<std::ptrdiff_t>(p), (*list)[beside_p]);
          list->insert(list->begin() + static_cast<std::ptrdiff_t>(q), (*list)[beside_q]);
          auto source_of = [&](std::size_t m, std::size_t beside) {
            const auto [first, end] = range_of(more, l, m);
            return likeliest_source(*lists[l], read, first, end, beside).first;
          };
          const std::size_t source_p = source_of(p, beside_p), source_q = source_of(q, beside_q);
          if (source_p != beside_p || source_q != beside_q)
            if (auto better = with_two(p, q, source_p, source_q, nullptr)) return better;
          return node;
        }
    }
  if (peeled || many) return std::nullopt;
  return aligned();
}

// A message the copy shows with a field its book message lacks (a status after its time), or a
// new one written as a message with more fields: read again in the shape of the book's element
// with those fields whose texts it holds most of, each text the book holds but for its case (a
// status shown as its label) as the book holds it.
model::ContentNode with_fuller_shapes(const model::ContentNode& block, model::ContentNode node,
                                      std::string_view copy,
                                      const std::function<std::string(const model::ContentNode&)>& write,
                                      const std::function<bool(const model::ContentNode&)>& writes_copy) {
  j::Value book = j::to_value(block);
  j::Value read = j::to_value(node);
  std::vector<j::Array*> book_lists, read_lists;
  lists_of(book, book_lists);
  lists_of(read, read_lists);
  if (book_lists.size() != read_lists.size()) return node;
  std::optional<std::set<std::string>> fixed_texts;  // found only when an element is tried
  auto keys_of = [](const j::Value& element) {
    std::set<std::string> out;
    for (const auto& [key, member] : element.as_object()) out.insert(key);
    return out;
  };
  bool changed = false;
  for (std::size_t l = 0; l < std::min(book_lists.size(), kShapeLists); ++l) {
    const auto& from = *book_lists[l];
    if (from.empty() || !from.front().is_object()) continue;
    for (std::size_t r = 0; r < std::min(read_lists[l]->size(), kShapeSources); ++r) {
      const j::Value element = (*read_lists[l])[r];
      if (!element.is_object() || std::find(from.begin(), from.end(), element) != from.end()) continue;
      const auto keys = keys_of(element);
      std::optional<j::Value> best;
      std::size_t best_same = 0;
      for (std::size_t s = 0; s < std::min(from.size(), kShapeSources); ++s) {
        if (!from[s].is_object()) continue;
        const auto shape = keys_of(from[s]);
        if (shape.size() <= keys.size() ||
            !std::includes(shape.begin(), shape.end(), keys.begin(), keys.end()))
          continue;
        j::Value trial = read;
        std::vector<j::Array*> trial_lists;
        lists_of(trial, trial_lists);
        j::Value replacement = from[s];
        if (const auto* id = element.find("id")) replacement.as_object()["id"] = *id;
        (*trial_lists[l])[r] = replacement;
        std::vector<std::string*> all, own;
        texts_of(trial, all);
        texts_of((*trial_lists[l])[r], own);
        std::size_t first = 0;
        while (!own.empty() && first < all.size() && all[first] != own.front()) ++first;
        if (!fixed_texts) fixed_texts = fixed_fields(book, write);
        const auto& fixed = *fixed_texts;
        auto found = read_in_shape(trial, copy, write, writes_copy, fixed, {{first, first + own.size()}});
        if (!found) continue;
        j::Value result = j::to_value(*found);
        std::vector<j::Array*> result_lists;
        lists_of(result, result_lists);
        auto& mine = (*result_lists[l])[r];
        // Only the fields the copy shows are lent: another element's depth or avatar is not this
        // one's, and the copy reads the same without them.
        std::vector<std::string> lent;
        for (const auto& [key, member] : mine.as_object())
          if (!keys.contains(key)) lent.push_back(key);
        for (const auto& key : lent) {
          const j::Value member = *mine.find(key);
          mine.as_object().erase(key);
          auto without = j::read_value<model::ContentNode>(result);
          if (!without || !writes_copy(*without)) mine.as_object().insert_or_assign(key, member);
        }
        if (keys_of(mine) == keys) continue;
        std::vector<std::string*> now, was;
        std::vector<std::string_view> now_keys;
        texts_of(mine, now, &now_keys);
        j::Value source = from[s];
        texts_of(source, was);
        std::size_t same = 0;
        if (now.size() == was.size())
          for (std::size_t t = 0; t < now.size(); ++t) {
            if (*now[t] == *was[t]) ++same;
            if (*now[t] != *was[t] && !fixed.contains(std::string(now_keys[t])) &&
                now[t]->size() == was[t]->size() &&
                std::equal(now[t]->begin(), now[t]->end(), was[t]->begin(), [](char x, char y) {
                  return std::tolower(static_cast<unsigned char>(x)) ==
                         std::tolower(static_cast<unsigned char>(y));
                })) {
              const std::string shown = *now[t];
              *now[t] = *was[t];
              auto relabelled = j::read_value<model::ContentNode>(result);
              if (!relabelled || !writes_copy(*relabelled)) *now[t] = shown;
            }
          }
        if (!best || same > best_same) {
          best = std::move(result);
          best_same = same;
        }
      }
      if (!best) continue;
      read = std::move(*best);
      read_lists.clear();
      lists_of(read, read_lists);
      // Its side and other flags from the book's element sharing most of its texts (its own when it
      // was one, another of its sender's when new), not from the one that lent the shape.
      auto& mine = (*read_lists[l])[r];
      if (!fixed_texts) fixed_texts = fixed_fields(book, write);
      if (const auto* like = flags_source(mine, r, from, *fixed_texts))
        for (const auto& [key, member] : like->as_object())
          if (!member.is_string() && !member.is_array() && !member.is_object() && mine.find(key))
            mine.as_object()[key] = member;
      changed = true;
    }
  }
  if (!changed) return node;
  auto fuller = j::read_value<model::ContentNode>(read);
  // Read whole again, the other elements' texts are as the copy shows them: their book's back.
  if (fuller && writes_copy(*fuller)) return with_book_fields(block, std::move(*fuller), write, writes_copy);
  return node;
}

}  // namespace

model::ContentNode with_book_fields(const model::ContentNode& block, model::ContentNode node,
                                    const std::function<std::string(const model::ContentNode&)>& write,
                                    const std::function<bool(const model::ContentNode&)>& writes_copy) {
  j::Value book = j::to_value(block);
  j::Value read = j::to_value(node);
  std::vector<j::Array*> book_lists, read_lists;
  lists_of(book, book_lists);
  lists_of(read, read_lists);
  if (book_lists.size() != read_lists.size()) return node;
  const auto fixed = fixed_fields(book, write);
  struct Shown {
    std::vector<std::string> keys, texts;
  };
  auto shown_of = [](j::Value element) {
    Shown out;
    std::vector<std::string*> texts;
    std::vector<std::string_view> keys;
    texts_of(element, texts, &keys);
    for (const auto* text : texts) out.texts.push_back(*text);
    out.keys.assign(keys.begin(), keys.end());
    return out;
  };
  // A text the copy shows otherwise than the book holds it (a status "read" shown as "Read"),
  // read back as shown: the book's stays when it writes the same.
  auto same_but_case = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  const j::Value as_read = read;
  bool relabelled = false;
  for (const bool keep_labels : {true, false}) {
    if (!keep_labels && !relabelled) break;
    read = as_read;
    read_lists.clear();
    lists_of(read, read_lists);
    bool changed = false;
    for (std::size_t l = 0; l < std::min(book_lists.size(), kShapeLists); ++l) {
      const auto& from = *book_lists[l];
      auto& to = *read_lists[l];
      if (from.empty() || to.empty() || !from.front().is_object()) continue;
      std::vector<Shown> was, now;
      for (const auto& element : from) was.push_back(shown_of(element));
      for (const auto& element : to) now.push_back(shown_of(element));
      // Pairs near enough to be tried (bounded work in a long list), best first.
      struct Pair {
        std::size_t same, distance, r, b;
      };
      std::vector<Pair> pairs;
      for (std::size_t r = 0; r < to.size(); ++r)
        for (std::size_t b = r > kShapeSources ? r - kShapeSources : 0;
             b < std::min(from.size(), r + kShapeSources + 1); ++b) {
          std::size_t same = 0;
          if (was[b].keys == now[r].keys) {
            for (std::size_t t = 0; t < was[b].texts.size(); ++t)
              if (!fixed.contains(was[b].keys[t]) && was[b].texts[t] == now[r].texts[t]) ++same;
          } else {
            // A field shown only by one of them (a status deleted or typed): the book's element
            // still when every text both show is its own.
            std::size_t common = 0;
            for (std::size_t t = 0; t < now[r].texts.size(); ++t) {
              if (fixed.contains(now[r].keys[t])) continue;
              const auto at = std::find(was[b].keys.begin(), was[b].keys.end(), now[r].keys[t]);
              if (at == was[b].keys.end()) continue;
              ++common;
              if (was[b].texts[static_cast<std::size_t>(at - was[b].keys.begin())] == now[r].texts[t]) ++same;
            }
            if (same < 2 || same != common) continue;
          }
          pairs.push_back({same, r > b ? r - b : b - r, r, b});
        }
      std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
        if (x.same != y.same) return x.same > y.same;
        return std::tie(x.distance, x.r) < std::tie(y.distance, y.r);
      });
      std::vector<bool> read_taken(to.size()), book_taken(from.size());
      std::vector<std::optional<std::size_t>> source(to.size());
      // An element that shares no text with any left is new: it keeps the fields it was read with.
      for (const auto& pair : pairs) {
        if (pair.same == 0 || read_taken[pair.r] || book_taken[pair.b]) continue;
        read_taken[pair.r] = book_taken[pair.b] = true;
        source[pair.r] = pair.b;
      }
      std::set<std::string> taken_ids;
      for (std::size_t r = 0; r < to.size(); ++r) {
        if (!source[r]) continue;
        if (was[*source[r]].keys != now[r].keys) {
          // Read with a field more or less than the book's: the fields the copy does not show are
          // the book element's.
          for (const auto& [key, member] : from[*source[r]].as_object())
            if (key != "id" &&
                (fixed.contains(key) || (!member.is_string() && !member.is_array() && !member.is_object())) &&
                (!to[r].find(key) || *to[r].find(key) != member)) {
              to[r].as_object().insert_or_assign(key, member);
              changed = true;
            }
          if (const auto* id = to[r].find("id"); id && id->is_string()) taken_ids.insert(id->as_string());
          continue;
        }
        j::Value element = from[*source[r]];
        std::vector<std::string*> texts;
        texts_of(element, texts);
        for (std::size_t t = 0; t < texts.size(); ++t) {
          if (fixed.contains(now[r].keys[t])) continue;
          if (keep_labels && *texts[t] != now[r].texts[t] && same_but_case(*texts[t], now[r].texts[t]))
            relabelled = true;
          else
            *texts[t] = now[r].texts[t];
        }
        if (const auto* id = element.find("id"); id && id->is_string()) taken_ids.insert(id->as_string());
        if (element == to[r]) continue;
        to[r] = std::move(element);
        changed = true;
      }
      // An id read with the new one may now be another's.
      for (std::size_t r = 0; r < to.size(); ++r)
        if (const auto* id = to[r].find("id");
            !source[r] && id && id->is_string() && taken_ids.contains(id->as_string()))
          renew_ids(to[r]);
      // A new element was read with the fields of the one at its place. Of those the copy does not
      // show, its flags (a message's side) are those of the book's element sharing most of its
      // texts (its sender's other messages), the nearest of those alike; the rest its kind's default.
      for (std::size_t r = 0; r < to.size(); ++r) {
        if (source[r] || !to[r].is_object()) continue;
        const j::Value* like = flags_source(to[r], r, from, fixed);
        std::vector<std::string> hidden;
        for (const auto& [key, member] : to[r].as_object())
          if (key != "id" && !member.is_array() && !member.is_object() &&
              (!member.is_string() || fixed.contains(key)))
            hidden.push_back(key);
        for (const auto& key : hidden) {
          const j::Value was = *to[r].find(key);
          const auto* flag = like && was.is_bool() ? like->find(key) : nullptr;
          if (flag && *flag == was) continue;
          if (flag)
            to[r].as_object().insert_or_assign(key, *flag);
          else if (was.is_bool() && was.as_bool())
            to[r].as_object().insert_or_assign(key, j::Value(false));  // a required flag's default
          else
            to[r].as_object().erase(key);
          auto trial = j::read_value<model::ContentNode>(read);
          if (trial && writes_copy(*trial))
            changed = true;
          else
            to[r].as_object().insert_or_assign(key, was);
        }
      }
    }
    if (!changed) return node;
    auto aligned = j::read_value<model::ContentNode>(read);
    if (aligned && writes_copy(*aligned)) return std::move(*aligned);
  }
  return node;
}

}  // namespace sorvel::commands::portable

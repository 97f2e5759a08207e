/*
 * Reads the YAML block of a note in stages, each of which can end the reading. The fence lines are
 * found first, then libyaml's events are copied into a flat list within fixed limits, and a tree
 * of nodes is built from that list by recursion. The tree is then judged as a whole (text keys, a
 * plain mapping at the root, no repeated key) before a single property is mapped. Crossing a limit
 * is an error to the caller, while a block that is merely unreadable becomes one invalid row. The
 * later tree walks rely on the depth limit enforced while recording.
 */
#include "src/persistence/world/markdown/vault/note_properties.hpp"

#include <yaml.h>

#include <charconv>
#include <memory>
#include <optional>
#include <set>

#include "json/utf8/ascii_case.hpp"
#include "model/story/utf.hpp"

namespace sorvel::persistence {

namespace {

// The block, event and depth limits are also written out in the error texts of the header, so a
// change here needs the same change there. The key and text limits count code points, not bytes.
constexpr std::size_t kBlockLimit = 131'072;
constexpr std::size_t kEventLimit = 4'096;
constexpr std::size_t kDepthLimit = 16;
constexpr std::size_t kKeyLimit = 256;
constexpr std::size_t kListLimit = 256;
constexpr std::size_t kTextLimit = 512;

struct Node {
  enum class Kind { Scalar, List, Mapping, Alias } kind = Kind::Scalar;
  std::string text;
  yaml_scalar_style_t style = YAML_ANY_SCALAR_STYLE;
  bool anchored = false;
  // Unset and empty differ: any tag makes a collection unacceptable, and one scalar tag alone is
  // accepted as text.
  std::optional<std::string> tag;
  std::vector<Node> items;  // a list's items; a mapping's keys and values, alternating
};

// One recorded event: enough of libyaml's event to build the tree after the parser is gone.
struct Event {
  yaml_event_type_t type = YAML_NO_EVENT;
  std::string text;
  yaml_scalar_style_t style = YAML_ANY_SCALAR_STYLE;
  bool anchored = false;
  std::optional<std::string> tag;
};

const char* as_text(const yaml_char_t* text) { return reinterpret_cast<const char*>(text); }

// Code points of valid UTF-8 text, and whether one of them is a control character.
std::pair<std::size_t, bool> characters(std::string_view text) {
  std::size_t count = 0;
  bool control = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes are passed over, so "é", two bytes, counts once. The C1 controls U+0080
    // to U+009F are two bytes beginning with 0xC2, which is why the lead byte looks ahead.
    if ((byte & 0xC0) == 0x80) continue;
    ++count;
    if (byte < 0x20 || byte == 0x7F) control = true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) control = true;
    }
  }
  return {count, control};
}

// Empty text is refused, so a bare "0x" does not pass for a hexadecimal number.
bool all_of(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// Whether a plain scalar reads as a number, which keeps it from being a text. Expects lower-case
// input. "1_000", "-0x1f" and ".5" are numbers; "1.2.3" and "2024-01-02" are not, because the
// conversion stops before their end.
bool is_number(std::string_view written) {
  std::string text;
  for (const char c : written)
    if (c != '_') text += c;
  std::string_view unsigned_text = text;
  while (!unsigned_text.empty() && (unsigned_text[0] == '+' || unsigned_text[0] == '-'))
    unsigned_text.remove_prefix(1);
  if (unsigned_text.starts_with("0x")) return all_of(unsigned_text.substr(2), "0123456789abcdef");
  if (unsigned_text.starts_with("0o")) return all_of(unsigned_text.substr(2), "01234567");
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const bool starts = !unsigned_text.empty() &&
                      (digit(unsigned_text[0]) ||
                       (unsigned_text[0] == '.' && unsigned_text.size() > 1 && digit(unsigned_text[1])));
  if (!starts) return false;
  // Read with its signs: a number has one at most, so "+-5" is a text.
  std::string_view number = text;
  if (number.starts_with('+')) {
    number.remove_prefix(1);
    if (number.starts_with('+') || number.starts_with('-')) return false;
  }
  double value = 0;
  // A number too large or too small for a double is still written as a number.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  return (error == std::errc() || error == std::errc::result_out_of_range) &&
         end == number.data() + number.size();
}

// Decides whether YAML would give this scalar as a string. Quoting settles it, so "5" in quotes is
// a text and a plain 5 is not, unless it carries the standard string tag. An anchor rules the
// scalar out in either case, and an alias is no scalar at all.
bool is_text_scalar(const Node& node) {
  if (node.kind != Node::Kind::Scalar) return false;
  if (node.tag) return *node.tag == "tag:yaml.org,2002:str" && !node.anchored;
  if (node.anchored) return false;
  if (node.style != YAML_PLAIN_SCALAR_STYLE) return true;
  const std::string text = json::ascii_lower(node.text);
  // A plain scalar with no characters is YAML's null, so the empty text stands in this set; a
  // quoted empty one has already returned true above.
  static const std::set<std::string> kNotText = {"",     "~",     "null",  "true", "false",
                                                 ".inf", "+.inf", "-.inf", ".nan"};
  return !kNotText.contains(text) && !is_number(text);
}

bool plain_collection(const Node& node) { return !node.tag && !node.anchored; }

// A property text judged once trimmed of Unicode white space: not empty, at most 512 characters,
// no control character. The text itself stays as written.
bool usable_text(const Node& node) {
  if (!is_text_scalar(node)) return false;
  // The trim comes first, so a line break at either end does no harm, while a tab or line break
  // inside the text counts as a control character and refuses it.
  const auto [count, control] = characters(model::utf::trim(node.text));
  return count > 0 && count <= kTextLimit && !control;
}

// A plain list of at most 256 usable texts, or one usable text.
std::optional<std::vector<std::string>> text_list(const Node& value) {
  std::vector<std::string> texts;
  if (value.kind == Node::Kind::List) {
    if (!plain_collection(value) || value.items.size() > kListLimit) return std::nullopt;
    for (const Node& item : value.items) {
      if (!usable_text(item)) return std::nullopt;
      texts.push_back(item.text);
    }
    return texts;
  }
  if (!usable_text(value)) return std::nullopt;
  return std::vector<std::string>{value.text};
}

// Builds one node from `events` at `at`; nothing when an end event comes unexpectedly.
std::optional<Node> build(const std::vector<Event>& events, std::size_t& at) {
  // `at` is shared through the recursion and ends just past the node's last event, so the caller
  // can tell whether events are left over. For `a: [x, y]` the mapping gets two items, the key and
  // a list of two.
  if (at >= events.size()) return std::nullopt;
  const Event& event = events[at++];
  Node node;
  node.anchored = event.anchored;
  node.tag = event.tag;
  switch (event.type) {
    case YAML_SCALAR_EVENT:
      node.text = event.text;
      node.style = event.style;
      return node;
    case YAML_ALIAS_EVENT:
      node.kind = Node::Kind::Alias;
      return node;
    case YAML_SEQUENCE_START_EVENT:
    case YAML_MAPPING_START_EVENT: {
      const bool list = event.type == YAML_SEQUENCE_START_EVENT;
      node.kind = list ? Node::Kind::List : Node::Kind::Mapping;
      const yaml_event_type_t end = list ? YAML_SEQUENCE_END_EVENT : YAML_MAPPING_END_EVENT;
      // An end event of the other kind does not stop this loop; it goes into the recursive call,
      // which refuses it.
      while (at < events.size() && events[at].type != end) {
        auto item = build(events, at);
        if (!item) return std::nullopt;
        node.items.push_back(std::move(*item));
      }
      // Running out of events means the collection was never closed. An odd count in a mapping
      // means a key without its value, which would break the later loops that read items in pairs.
      if (at >= events.size() || (!list && node.items.size() % 2 != 0)) return std::nullopt;
      ++at;
      return node;
    }
    default:
      return std::nullopt;
  }
}

// Checks mappings at every depth, not just the root. `repeats_a_key` compares keys by their text
// alone, so it depends on this check having passed first.
bool keys_are_text(const Node& node) {
  if (node.kind == Node::Kind::Mapping)
    for (std::size_t i = 0; i < node.items.size(); i += 2)
      if (!is_text_scalar(node.items[i])) return false;
  for (const Node& item : node.items)
    if (!keys_are_text(item)) return false;
  return true;
}

// Looks for a repeated key within one mapping, here or further down. The same key in two different
// mappings is no repeat.
bool repeats_a_key(const Node& node) {
  if (node.kind == Node::Kind::Mapping) {
    std::set<std::string> keys;
    for (std::size_t i = 0; i < node.items.size(); i += 2)
      if (!keys.insert(node.items[i].text).second) return true;
  }
  for (const Node& item : node.items)
    if (repeats_a_key(item)) return true;
  return false;
}

// The single row for a block that maps nothing; its key is left empty because the problem belongs
// to the whole block.
NoteProperties invalid(std::string_view note) {
  NoteProperties out;
  out.rows.push_back({std::string(note), "", PropertyReviewAction::Invalid, {}});
  return out;
}

// Ties libyaml's buffers to a scope, so that each early return of `parse_events` frees them.
// Copying is deleted because two owners would free the same buffers twice.
struct Parser {
  yaml_parser_t parser;
  Parser() { yaml_parser_initialize(&parser); }
  ~Parser() { yaml_parser_delete(&parser); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
};

// The recorded events of the block, nothing for a block that cannot be read, or a limit's text.
Result<std::optional<std::vector<Event>>> parse_events(std::string_view yaml) {
  Parser owned;
  yaml_parser_set_input_string(&owned.parser, reinterpret_cast<const unsigned char*>(yaml.data()),
                               yaml.size());
  std::vector<Event> recorded;
  std::size_t taken = 0;
  std::size_t depth = 0;
  bool document_seen = false;
  for (;;) {
    // Exactly 4,096 events are allowed if the parser then has nothing more to give, so one further
    // step is needed to tell a finished stream from one that goes over.
    if (taken == kEventLimit) {
      // Any further answer of the parser, an error included, is over the limit; only a parser
      // that is already done gives none.
      yaml_event_t peek;
      const bool parsed = yaml_parser_parse(&owned.parser, &peek);
      const bool nothing = parsed && peek.type == YAML_NO_EVENT;
      if (parsed) yaml_event_delete(&peek);
      if (!nothing) return make_error(std::string(kPropertiesTooManyEvents));
      break;
    }
    yaml_event_t raw;
    if (!yaml_parser_parse(&owned.parser, &raw)) return std::optional<std::vector<Event>>();
    // Frees the libyaml event at the end of each turn, `continue` and `return` included. Text and
    // tags must therefore be copied into `Event` before then.
    std::unique_ptr<yaml_event_t, void (*)(yaml_event_t*)> held(&raw, yaml_event_delete);
    if (raw.type == YAML_NO_EVENT) break;
    // Stream and document events count towards the limit although they are not recorded.
    ++taken;
    Event event{raw.type, "", YAML_ANY_SCALAR_STYLE, false, std::nullopt};
    switch (raw.type) {
      case YAML_STREAM_START_EVENT:
      case YAML_DOCUMENT_END_EVENT:
        continue;
      case YAML_STREAM_END_EVENT:
        continue;
      case YAML_DOCUMENT_START_EVENT:
        // A second document makes the block unreadable, since it would be unclear which of the two
        // holds the properties.
        if (document_seen) return std::optional<std::vector<Event>>();
        document_seen = true;
        continue;
      case YAML_SCALAR_EVENT:
        // The length is passed because a quoted scalar may contain a NUL, at which a plain C
        // string would end.
        event.text.assign(as_text(raw.data.scalar.value), raw.data.scalar.length);
        event.style = raw.data.scalar.style;
        event.anchored = raw.data.scalar.anchor != nullptr;
        if (raw.data.scalar.tag) event.tag = as_text(raw.data.scalar.tag);
        break;
      case YAML_SEQUENCE_START_EVENT:
        event.anchored = raw.data.sequence_start.anchor != nullptr;
        if (raw.data.sequence_start.tag) event.tag = as_text(raw.data.sequence_start.tag);
        // The 17th open collection is refused here, before it is recorded, which also bounds the
        // recursion of `build` and of the tree checks after it.
        if (++depth > kDepthLimit) return make_error(std::string(kPropertiesTooDeep));
        break;
      case YAML_MAPPING_START_EVENT:
        event.anchored = raw.data.mapping_start.anchor != nullptr;
        if (raw.data.mapping_start.tag) event.tag = as_text(raw.data.mapping_start.tag);
        if (++depth > kDepthLimit) return make_error(std::string(kPropertiesTooDeep));
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
    recorded.push_back(std::move(event));
  }
  return std::optional<std::vector<Event>>(std::move(recorded));
}

std::string_view line_content(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

// A note without an opening "---" line gives an empty result and no row. From there on the checks
// run from the cheapest to the most exact, and `invalid` is returned as soon as one fails.
Result<NoteProperties> read_note_properties(std::string_view note_path, std::string_view text) {
  // The opening line, after any byte order marks.
  std::size_t at = text.find('\n');
  at = at == std::string_view::npos ? text.size() : at + 1;
  std::string_view first = line_content(text.substr(0, at));
  while (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
  if (first != "---") return NoteProperties{};
  const std::size_t block_start = at;
  std::optional<std::size_t> block_end;
  while (true) {
    // Tested before the end of the text and before the line's content, so a closing line must
    // begin no later than byte 131,072 of the note. An unclosed block beyond that gives the
    // limit's error, not an invalid row.
    if (at > kBlockLimit) return make_error(std::string(kPropertiesTooLarge));
    if (at >= text.size()) break;
    std::size_t next = text.find('\n', at);
    next = next == std::string_view::npos ? text.size() : next + 1;
    const std::string_view content = line_content(text.substr(at, next - at));
    if (content == "---" || content == "...") {
      block_end = at;
      break;
    }
    at = next;
  }
  if (!block_end) return invalid(note_path);
  const std::string_view block = text.substr(block_start, *block_end - block_start);

  // A block of blank lines and comments has no properties. Without this test it would have no
  // mapping at its root and would be reported as invalid.
  bool only_comments = true;
  for (std::size_t line = 0; line < block.size() && only_comments;) {
    std::size_t next = block.find('\n', line);
    next = next == std::string_view::npos ? block.size() : next + 1;
    const std::string_view content = model::utf::trim(block.substr(line, next - line));
    if (!content.empty() && content[0] != '#') only_comments = false;
    line = next;
  }
  if (only_comments) return NoteProperties{};

  auto events = parse_events(block);
  if (!events) return std::move(events).take_error();
  if (!*events) return invalid(note_path);
  std::size_t position = 0;
  const auto root = build(**events, position);
  // Events left after the root mean that the tree does not account for the whole block.
  if (!root || position != (*events)->size()) return invalid(note_path);
  if (!keys_are_text(*root) || root->kind != Node::Kind::Mapping || !plain_collection(*root))
    return invalid(note_path);
  for (std::size_t i = 0; i < root->items.size(); i += 2) {
    const auto [count, control] = characters(root->items[i].text);
    // A quoted empty key passes as a text scalar, so emptiness has to be tested separately.
    if (count == 0 || count > kKeyLimit || control) return invalid(note_path);
  }

  NoteProperties out;
  const std::string note(note_path);
  // With a repeated key anywhere, neither aliases nor tags are taken from the note; the rows just
  // show where the repeat is. For `a: 1`, `b: {x: 1, x: 2}`, `c: 3` the rows are Retained,
  // Duplicate, Retained.
  if (repeats_a_key(*root)) {
    // A multiset keeps the number of times a key occurs, so every copy of it is marked and not
    // just the later ones.
    std::multiset<std::string> keys;
    for (std::size_t i = 0; i < root->items.size(); i += 2) keys.insert(root->items[i].text);
    for (std::size_t i = 0; i < root->items.size(); i += 2) {
      const std::string& key = root->items[i].text;
      const bool duplicate = keys.count(key) > 1 || repeats_a_key(root->items[i + 1]);
      out.rows.push_back(
          {note, key, duplicate ? PropertyReviewAction::Duplicate : PropertyReviewAction::Retained, {}});
    }
    return out;
  }
  for (std::size_t i = 0; i < root->items.size(); i += 2) {
    const std::string& key = root->items[i].text;
    // The match is exact, case included: "Tags" is retained as an ordinary property.
    if (key != "aliases" && key != "tags") {
      out.rows.push_back({note, key, PropertyReviewAction::Retained, {}});
      continue;
    }
    auto list = text_list(root->items[i + 1]);
    if (!list) {
      out.rows.push_back({note, key, PropertyReviewAction::Unsupported, {}});
      continue;
    }
    // The list is copied into the result first, because the row below then takes it by move.
    const bool aliases = key == "aliases";
    (aliases ? out.aliases : out.tags) = *list;
    out.rows.push_back(
        {note, key, aliases ? PropertyReviewAction::Aliases : PropertyReviewAction::Tags, std::move(*list)});
  }
  return out;
}

}  // namespace sorvel::persistence

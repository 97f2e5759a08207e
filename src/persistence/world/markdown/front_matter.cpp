/*
 * Cuts the YAML block off the top of a note and turns it into JSON, leaving the rest as the body.
 * The block is found by its delimiter lines, then read in two passes: libyaml's events are copied
 * into a flat list while their number, depth and document count are checked, and a recursive
 * reader builds the nested value from that list. The first error ends the reading, so a caller
 * gets a complete split or a message.
 */
#include "src/persistence/world/markdown/front_matter.hpp"

#include <yaml.h>

#include <memory>
#include <vector>

#include "model/story/utf.hpp"

namespace sorvel::persistence {
namespace {

constexpr std::size_t kFrontMatterBytes = 131'072;
// Stream and document events count too: the 4,097th event still passes and the next one is
// refused.
constexpr std::size_t kFrontMatterEvents = 4'097;
// Checked while events are recorded, which also bounds the recursion of front_matter_value.
constexpr int kFrontMatterLevels = 16;
constexpr std::string_view kPlainValuesOnly =
    "Use plain values, lists and fields; YAML aliases, anchors and tags are unsupported.";

struct Event {
  yaml_event_type_t type = YAML_NO_EVENT;
  bool decorated = false;  // an anchor or a tag
  std::string scalar;
};

// Reads one value starting at events[at] and leaves at just past it, so a caller can go on with
// the next value or the closing event.
Result<json::Value> front_matter_value(const std::vector<Event>& events, std::size_t& at) {
  if (at >= events.size()) return make_error("Incomplete front matter");
  const Event& event = events[at++];
  if (event.decorated) return make_error(std::string(kPlainValuesOnly));
  switch (event.type) {
    case YAML_SCALAR_EVENT:
      // No scalar is converted: true and 12 become the texts "true" and "12".
      return json::Value(event.scalar);
    case YAML_SEQUENCE_START_EVENT: {
      json::Array list;
      while (true) {
        if (at >= events.size()) return make_error("Incomplete front matter");
        if (events[at].type == YAML_SEQUENCE_END_EVENT) {
          ++at;
          return json::Value(std::move(list));
        }
        auto item = front_matter_value(events, at);
        if (!item) return std::move(item).take_error();
        list.push_back(std::move(*item));
      }
    }
    case YAML_MAPPING_START_EVENT: {
      json::Object object;
      while (true) {
        if (at >= events.size()) return make_error("Incomplete front matter");
        if (events[at].type == YAML_MAPPING_END_EVENT) {
          ++at;
          return json::Value(std::move(object));
        }
        auto key = front_matter_value(events, at);
        if (!key) return std::move(key).take_error();
        // Keys are read like values, so a list or mapping used as a key parses first and is
        // refused here.
        if (!key->is_string()) return make_error("Property names must be text");
        // Checked before the value is stored, since insert_or_assign would let a later key replace
        // the earlier one.
        if (object.contains(key->as_string())) return make_error("Duplicate property: " + key->as_string());
        auto value = front_matter_value(events, at);
        if (!value) return std::move(value).take_error();
        object.insert_or_assign(key->as_string(), std::move(*value));
      }
    }
    // An alias lands here, as it has an event type of its own and is not marked as decorated.
    default:
      return make_error(std::string(kPlainValuesOnly));
  }
}

Result<json::Value> parse_front_matter(std::string_view yaml) {
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser))
    return make_error("Invalid front matter: the YAML reader could not start");
  // Frees the parser on each return below, including the early ones for errors.
  std::unique_ptr<yaml_parser_t, void (*)(yaml_parser_t*)> owned(&parser, yaml_parser_delete);
  // libyaml keeps a pointer to this input and does not copy it, so yaml must outlive the parser.
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(yaml.data()), yaml.size());
  std::vector<Event> events;
  std::size_t counted = 0;
  int levels = 0;
  bool document_seen = false;
  while (true) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      return make_error(std::string("Invalid front matter: ") +
                        (parser.problem ? parser.problem : "unreadable YAML"));
    }
    // The event is freed at the end of each pass, which is why the scalar's bytes are copied into
    // recorded.
    std::unique_ptr<yaml_event_t, void (*)(yaml_event_t*)> held(&event, yaml_event_delete);
    if (++counted > kFrontMatterEvents) return make_error("Too many front matter values.");
    const yaml_event_type_t type = event.type;
    if (type == YAML_STREAM_END_EVENT) break;
    if (type == YAML_STREAM_START_EVENT || type == YAML_DOCUMENT_END_EVENT) continue;
    if (type == YAML_DOCUMENT_START_EVENT) {
      if (document_seen) return make_error("Use one front matter document.");
      document_seen = true;
      continue;
    }
    Event recorded;
    recorded.type = type;
    if (type == YAML_SCALAR_EVENT) {
      recorded.decorated = event.data.scalar.anchor != nullptr || event.data.scalar.tag != nullptr;
      recorded.scalar.assign(reinterpret_cast<const char*>(event.data.scalar.value),
                             event.data.scalar.length);
    } else if (type == YAML_SEQUENCE_START_EVENT) {
      recorded.decorated =
          event.data.sequence_start.anchor != nullptr || event.data.sequence_start.tag != nullptr;
    } else if (type == YAML_MAPPING_START_EVENT) {
      recorded.decorated =
          event.data.mapping_start.anchor != nullptr || event.data.mapping_start.tag != nullptr;
    }
    if (type == YAML_SEQUENCE_START_EVENT || type == YAML_MAPPING_START_EVENT) {
      // Sixteen open lists or mappings are accepted; opening a seventeenth inside them fails.
      if (++levels > kFrontMatterLevels) return make_error("Front matter exceeds 16 nested levels.");
    }
    if (type == YAML_SEQUENCE_END_EVENT || type == YAML_MAPPING_END_EVENT) --levels;
    events.push_back(std::move(recorded));
  }
  std::size_t at = 0;
  auto value = front_matter_value(events, at);
  if (!value) return value;
  // The root value must use up the whole list of events.
  if (at != events.size()) return make_error("Unexpected front matter content.");
  if (!value->is_object()) return make_error("Front matter must contain named properties.");
  return value;
}

// Drops trailing line ends, so "---" is recognised in files with CRLF line ends too.
std::string_view line_content(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

}  // namespace

Result<NoteSplit> split_note_front_matter(std::string_view text) {
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t feed = text.find('\n');
  const std::string_view first =
      line_content(text.substr(0, feed == std::string_view::npos ? text.size() : feed));
  // Without an opening line of exactly "---" the note has no properties and its whole text is the
  // body.
  if (first != "---") return NoteSplit{{}, std::string(text)};
  if (feed == std::string_view::npos) return make_error("Close front matter with a line containing ---.");
  const std::size_t yaml_start = feed + 1;
  // Start of the line being examined. For "---\nname: A\n---\nText" it goes from 4 to 12, so the
  // YAML is the 8 characters from 4 and the body starts at 16.
  std::size_t at = yaml_start;
  while (true) {
    if (at >= text.size()) return make_error("Close front matter with a line containing ---.");
    // Measured from the top of the text to the start of the current line, so the opening line
    // counts as well.
    if (at > kFrontMatterBytes) return make_error("Front matter exceeds 128 KiB.");
    feed = text.find('\n', at);
    const std::size_t line_end = feed == std::string_view::npos ? text.size() : feed;
    const std::string_view line = line_content(text.substr(at, line_end - at));
    if (line == "---" || line == "...") break;
    if (feed == std::string_view::npos) return make_error("Close front matter with a line containing ---.");
    at = feed + 1;
  }
  const std::string_view yaml = text.substr(yaml_start, at - yaml_start);
  NoteSplit split;
  // A closing line that ends the text without a line feed leaves an empty body.
  split.body = feed == std::string_view::npos ? std::string() : std::string(text.substr(feed + 1));
  // Blank by Unicode white space: a form feed or a no-break space alone holds no properties.
  if (model::utf::is_blank(yaml)) return split;
  auto value = parse_front_matter(yaml);
  if (!value) return std::move(value).take_error();
  // parse_front_matter succeeds only with an object, so as_object holds here.
  split.properties = std::move(value->as_object());
  return split;
}

}  // namespace sorvel::persistence

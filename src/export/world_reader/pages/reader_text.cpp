/*
 * Escapes text for HTML and embedded JSON, and turns World Markdown into the reader's own HTML.
 * Markdown passes through three steps: md4c's callbacks record a flat list of events, a rewriting
 * pass replaces links and pictures with finished markup, and a writer turns the list into HTML.
 * Text events are escaped only in the writer, while finished markup passes through unchanged, so
 * the code that makes it must do its own escaping. The render context carries the shared state:
 * the entries and link settings, the issues raised, a count of drawn pictures and the memo of
 * texts already rendered.
 */
#include "src/export/world_reader/pages/reader_text.hpp"

#include <md4c.h>

#include <utility>
#include <vector>

#include "src/export/world_reader/reader_pictures.hpp"
#include "src/export/world_reader/reader_url.hpp"
#include "src/persistence/world/markdown/markdown_entities.hpp"

namespace sorvel::exporting::world_reader {

// Both kinds of quote are replaced too, so the result fits element text as well as quoted
// attributes. The five characters are ASCII, so the bytes of longer UTF-8 characters pass through
// whole.
void append_escaped(std::string& out, std::string_view text) {
  // Runs without a character to escape are appended whole.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* replacement;
    switch (text[i]) {
      case '&':
        replacement = "&amp;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '"':
        replacement = "&quot;";
        break;
      case '\'':
        replacement = "&#39;";
        break;
      default:
        // This continues the loop, not the switch, so an ordinary character skips the append below
        // and stays part of the pending run.
        continue;
    }
    out.append(text.data() + start, i - start);
    out += replacement;
    start = i + 1;
  }
  // Adds the run after the last replacement, which is the whole text when nothing was replaced.
  // For a<b the loop has written a and the reference, and this adds b.
  out.append(text.data() + start, text.size() - start);
}

std::string html_escape(std::string_view text) {
  std::string out;
  // The spare bytes hold a few replacements before the string has to grow.
  out.reserve(text.size() + 16);
  append_escaped(out, text);
  return out;
}

std::string escape_script_json(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<')
      out += "\\u003c";
    else if (c == '>')
      out += "\\u003e";
    else if (c == '&')
      out += "\\u0026";
    else
      out += c;
  }
  return out;
}

std::string render_entry_link(ReaderRenderContext& context, const std::string& id,
                              const std::optional<std::string>& text) {
  auto found = context.entries.find(id);
  if (found != context.entries.end()) {
    std::string out = "<a href=\"#" + found->second.anchor + "\">";
    // A link without a text of its own shows the entry's current name.
    append_escaped(out, text ? *text : found->second.entry->name);
    return out + "</a>";
  }
  // The issue does not block the export. A text the author gave is still shown, only without a
  // link; the unavailable label appears when there is none.
  context.push_issue("entryUnavailable", id, false);
  return "<span class=\"unavailable\">" + html_escape(text ? *text : context.labels.unavailable) + "</span>";
}

std::string format_day_text(std::string_view label, __int128 day) {
  std::string digits;
  const bool negative = day < 0;
  // Negating the lowest 128-bit value directly would overflow, so one is added before the sign
  // change and again after it, in the unsigned type. For -5 this gives -(-4) + 1, which is 5.
  unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(day + 1)) + 1 : day;
  // The body runs at least once, so day zero gives the digit 0 and not an empty string.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude);
  if (negative) digits.insert(digits.begin(), '-');
  std::string out;
  std::size_t start = 0;
  for (;;) {
    auto at = label.find("{day}", start);
    if (at == std::string_view::npos) break;
    out.append(label.substr(start, at - start));
    out += digits;
    // Five is the length of the placeholder. The search goes on behind it in the label, and the
    // inserted digits are never scanned.
    start = at + 5;
  }
  out.append(label.substr(start));
  return out;
}

std::string render_placed_picture(ReaderRenderContext& context, const std::string& name, double x, double y,
                                  double width, double height, std::string_view fit) {
  // render_reader_text compares this count before and after a rendering to decide whether the
  // result may be kept, so it has to rise with each picture drawn here.
  ++context.pictures_drawn;
  return art::render_placed_picture(context.pictures, name, x, y, width, height, fit);
}

namespace {

std::string attribute_text(const MD_ATTRIBUTE& attribute) {
  std::string out;
  if (!attribute.text) return out;
  // md4c splits an attribute into pieces and stores one offset more than there are pieces, equal
  // to the size; that entry ends the loop and makes the read at i + 1 valid. With offsets 0, 1, 6
  // and 7, a&amp;b is read as a, the reference and b, and becomes a&b.
  for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    std::string_view piece(attribute.text + attribute.substr_offsets[i],
                           attribute.substr_offsets[i + 1] - attribute.substr_offsets[i]);
    if (attribute.substr_types[i] == MD_TEXT_ENTITY)
      persistence::append_character_reference(out, piece);
    else if (attribute.substr_types[i] == MD_TEXT_NULLCHAR)
      out += "\xEF\xBF\xBD";
    else
      out.append(piece);
  }
  return out;
}

using Event = MarkdownEvent;
using EventKind = MarkdownEvent::Kind;

// The parser's callbacks, each recording one event.
struct Recorder {
  // Kept so that record_enter_span can look at the character behind a wiki link's target. It must
  // be the very buffer given to the parser, since pointers into it are compared.
  std::string_view source;
  MarkdownEventStream stream;
  void add(Event event) { stream.events.push_back(std::move(event)); }
};

// The type decides what the detail pointer points to, so each cast is made only after its type is
// tested. Returning zero tells md4c to go on; any other value would stop the parse.
int record_enter_block(MD_BLOCKTYPE type, void* detail, void* userdata) {
  Event event{EventKind::enter_block, static_cast<int>(type), {}};
  if (type == MD_BLOCK_H) event.number = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
  if (type == MD_BLOCK_OL) event.number = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start;
  // Header and data cells share one detail structure. The alignment is stored as a plain number,
  // and write_enter_block turns it back into the enumeration.
  if (type == MD_BLOCK_TH || type == MD_BLOCK_TD)
    event.number = static_cast<unsigned>(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align);
  static_cast<Recorder*>(userdata)->add(std::move(event));
  return 0;
}

int record_leave_block(MD_BLOCKTYPE type, void* detail, void* userdata) {
  Event event{EventKind::leave_block, static_cast<int>(type), {}};
  // The level is recorded again because the writer handles each event alone and needs it for the
  // closing tag.
  if (type == MD_BLOCK_H) event.number = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
  static_cast<Recorder*>(userdata)->add(std::move(event));
  return 0;
}

int record_enter_span(MD_SPANTYPE type, void* detail, void* userdata) {
  auto& recorder = *static_cast<Recorder*>(userdata);
  Event event{EventKind::enter_span, static_cast<int>(type), {}};
  // The destination is copied into the event, because md4c's detail is valid only during the
  // callback.
  if (type == MD_SPAN_A) event.text = attribute_text(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
  if (type == MD_SPAN_IMG) event.text = attribute_text(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src);
  if (type == MD_SPAN_WIKILINK) {
    const MD_ATTRIBUTE& target = static_cast<MD_SPAN_WIKILINK_DETAIL*>(detail)->target;
    event.text = attribute_text(target);
    // The target points into the source: a bar right after it means the link has its own text.
    const char* after = target.text + target.size;
    const std::string_view source = recorder.source;
    // The range is tested before the character is read, so a target that ends the source, or does
    // not lie in it, counts as having no text of its own. In [[a|b]] the character behind the
    // target is the bar; in [[a]] it is a bracket.
    event.own_text = after >= source.data() && after < source.data() + source.size() && *after == '|';
  }
  recorder.add(std::move(event));
  return 0;
}

int record_leave_span(MD_SPANTYPE type, void*, void* userdata) {
  static_cast<Recorder*>(userdata)->add(Event{EventKind::leave_span, static_cast<int>(type), {}});
  return 0;
}

int record_text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* userdata) {
  Event event{EventKind::text, static_cast<int>(type), {}};
  // A character reference is kept as the character it names.
  if (type == MD_TEXT_ENTITY) {
    persistence::append_character_reference(event.text, std::string_view(data, size));
    // As normal text the character is escaped once, by the writer: a reference to the less-than
    // sign is decoded here and comes out as a reference again, not as markup.
    event.type = MD_TEXT_NORMAL;
  } else if (type == MD_TEXT_NULLCHAR) {
    event.text = "\xEF\xBF\xBD";
    event.type = MD_TEXT_NORMAL;
  } else {
    event.text.assign(data, size);
  }
  static_cast<Recorder*>(userdata)->add(std::move(event));
  return 0;
}

// The markup of a link or picture whose text was collected.
std::string link_markup(ReaderRenderContext& context, const Event& opened, const std::string& text) {
  // For a picture the collected text is handed over as its description.
  if (opened.type == MD_SPAN_IMG) return render_reader_image(context, opened.text, text);
  if (opened.type == MD_SPAN_WIKILINK)
    return render_entry_link(context, opened.text,
                             opened.own_text ? std::optional<std::string>(text) : std::nullopt);
  auto url = parse_absolute_url(opened.text);
  // A link is kept only when the selection allows external links, the destination parses as an
  // absolute address and its scheme is one of these three. The address written out is the parsed
  // one, not the author's spelling.
  const bool kept = context.selection.allow_external_links && url &&
                    (url->scheme == "http" || url->scheme == "https" || url->scheme == "mailto");
  if (kept)
    return "<a href=\"" + html_escape(url->href) + "\" rel=\"noreferrer noopener\">" + html_escape(text) +
           "</a>";
  context.push_issue("linkExcluded", opened.text, false);
  // When the text is the destination itself, showing it would reveal the excluded address, so the
  // unavailable label takes its place. Any other text stays as plain words.
  return html_escape(text == opened.text ? context.labels.unavailable : text);
}

// The reader's policy over the parsed stream: raw HTML as plain text, links and pictures as the
// reader's own markup.
std::vector<Event> rewrite_events(ReaderRenderContext& context, MarkdownEventStream& stream) {
  std::vector<Event> out;
  while (stream.next < stream.events.size()) {
    // The cursor moves past the opening event before anything else, because collect_link_text
    // starts reading behind it. Events are moved out, so a stream can be rewritten only once.
    Event event = std::move(stream.events[stream.next++]);
    if (event.kind == EventKind::text && event.type == MD_TEXT_HTML) {
      context.push_issue("rawHtmlAsText", "", false);
      event.type = MD_TEXT_NORMAL;
    } else if (event.kind == EventKind::enter_span &&
               (event.type == MD_SPAN_A || event.type == MD_SPAN_IMG || event.type == MD_SPAN_WIKILINK)) {
      // This consumes everything up to the closing event, so the writer sees neither the link's
      // inner formatting nor its end. The new event is built completely before it replaces the old
      // one, whose destination link_markup still reads.
      const std::string text = collect_link_text(stream, event.type);
      event = Event{EventKind::raw_html, 0, link_markup(context, event, text)};
    }
    out.push_back(std::move(event));
  }
  return out;
}

// Gives a null pointer for types the writers handle in cases of their own. Their default branches
// append the result without a test, so a newly enabled block type needs a name here or a case in
// both writers.
const char* block_tag(int type) {
  switch (type) {
    case MD_BLOCK_QUOTE:
      return "blockquote";
    case MD_BLOCK_UL:
      return "ul";
    case MD_BLOCK_OL:
      return "ol";
    case MD_BLOCK_LI:
      return "li";
    case MD_BLOCK_P:
      return "p";
    case MD_BLOCK_TABLE:
      return "table";
    case MD_BLOCK_THEAD:
      return "thead";
    case MD_BLOCK_TBODY:
      return "tbody";
    case MD_BLOCK_TR:
      return "tr";
    case MD_BLOCK_TH:
      return "th";
    case MD_BLOCK_TD:
      return "td";
    default:
      return nullptr;
  }
}

void write_enter_block(std::string& out, const Event& event) {
  switch (event.type) {
    case MD_BLOCK_DOC:
    // An HTML block gets no tag of its own; its content arrives as text events, already marked as
    // plain text.
    case MD_BLOCK_HTML:
      break;
    case MD_BLOCK_HR:
      out += "<hr>\n";
      break;
    case MD_BLOCK_H:
      out += "<h" + std::to_string(event.number) + ">";
      break;
    case MD_BLOCK_CODE:
      out += "<pre><code>";
      break;
    case MD_BLOCK_OL:
      // The start is written only when it differs from the default: a list that begins at 3 gets a
      // start of 3, and one that begins at 1 gets the bare tag.
      out += event.number == 1 ? "<ol>\n" : "<ol start=\"" + std::to_string(event.number) + "\">\n";
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      out += event.type == MD_BLOCK_TH ? "<th" : "<td";
      switch (static_cast<MD_ALIGN>(event.number)) {
        case MD_ALIGN_LEFT:
          out += " align=\"left\"";
          break;
        case MD_ALIGN_CENTER:
          out += " align=\"center\"";
          break;
        case MD_ALIGN_RIGHT:
          out += " align=\"right\"";
          break;
        default:
          break;
      }
      out += ">";
      break;
    default: {
      out += std::string("<") + block_tag(event.type) + ">";
      const int t = event.type;
      if (t == MD_BLOCK_UL || t == MD_BLOCK_QUOTE || t == MD_BLOCK_TABLE || t == MD_BLOCK_THEAD ||
          t == MD_BLOCK_TBODY || t == MD_BLOCK_TR)
        out += "\n";
    }
  }
}

void write_leave_block(std::string& out, const Event& event) {
  switch (event.type) {
    case MD_BLOCK_DOC:
    // A rule is written completely when it opens and has no closing tag.
    case MD_BLOCK_HR:
    case MD_BLOCK_HTML:
      break;
    case MD_BLOCK_H:
      out += "</h" + std::to_string(event.number) + ">\n";
      break;
    case MD_BLOCK_CODE:
      out += "</code></pre>\n";
      break;
    default:
      out += std::string("</") + block_tag(event.type) + ">\n";
  }
}

// A null pointer means that the span has no tag, and write_events then writes nothing for it while
// its text still appears.
const char* span_tag(int type) {
  switch (type) {
    case MD_SPAN_EM:
      return "em";
    case MD_SPAN_STRONG:
      return "strong";
    case MD_SPAN_CODE:
      return "code";
    case MD_SPAN_DEL:
      return "del";
    default:
      return nullptr;
  }
}

// The HTML writer of the rewritten stream: plain text escaped, raw HTML written unchanged.
std::string write_events(const std::vector<Event>& events) {
  std::string out;
  for (const Event& event : events) {
    switch (event.kind) {
      case EventKind::enter_block:
        write_enter_block(out, event);
        break;
      case EventKind::leave_block:
        write_leave_block(out, event);
        break;
      case EventKind::enter_span:
      case EventKind::leave_span:
        if (const char* tag = span_tag(event.type))
          out += std::string(event.kind == EventKind::enter_span ? "<" : "</") + tag + ">";
        break;
      case EventKind::raw_html:
        // These events come only from rewrite_events, whose markup is already complete; escaping
        // it here would show the tags as text.
        out += event.text;
        break;
      case EventKind::text:
        if (event.type == MD_TEXT_BR)
          out += "<br>\n";
        else if (event.type == MD_TEXT_SOFTBR)
          out += "\n";
        else
          append_escaped(out, event.text);
        break;
    }
  }
  return out;
}

std::string render_markdown(ReaderRenderContext& context, std::string_view source) {
  // The stream needs a name because rewriting advances its cursor and empties its events.
  MarkdownEventStream stream = parse_reader_markdown(source);
  return write_events(rewrite_events(context, stream));
}

}  // namespace

MarkdownEventStream parse_reader_markdown(std::string_view text) {
  Recorder recorder{text, {}};
  MD_PARSER parser{};
  parser.abi_version = 0;
  // Raw HTML stays enabled in the parser, so that it arrives as its own text type and can be
  // reported. The options that turn bare addresses into links are off, so those stay plain text.
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_WIKILINKS;
  parser.enter_block = record_enter_block;
  parser.leave_block = record_leave_block;
  parser.enter_span = record_enter_span;
  parser.leave_span = record_leave_span;
  parser.text = record_text;
  md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &recorder);
  // A member of a local object is not moved on its own at return, so without this the whole event
  // list would be copied.
  return std::move(recorder.stream);
}

std::string collect_link_text(MarkdownEventStream& stream, int kind) {
  std::string text;
  // The opening event was consumed by the caller, so the count starts inside one span.
  int depth = 1;
  while (stream.next < stream.events.size()) {
    const Event& event = stream.events[stream.next++];
    // Pictures can be nested in a picture's description. For ![a ![b](c) d](e) the depth goes from
    // 1 to 2 and back, and the text becomes a b d. A picture inside a link is another kind and
    // only adds its description to the text.
    if (event.kind == EventKind::enter_span && event.type == kind) {
      ++depth;
    } else if (event.kind == EventKind::leave_span && event.type == kind) {
      if (depth == 1) break;
      --depth;
    } else if (event.kind == EventKind::text) {
      // Raw HTML has a type of its own here, since collecting happens before rewriting, so its
      // tags are left out of the link's text.
      if (event.type == MD_TEXT_NORMAL || event.type == MD_TEXT_CODE)
        text += event.text;
      else if (event.type == MD_TEXT_BR || event.type == MD_TEXT_SOFTBR)
        text += ' ';
    }
  }
  return text;
}

std::string render_reader_text(ReaderRenderContext& context, std::string_view source) {
  if (source.empty()) return {};
  // The memo is keyed by the whole source text. A hit raises the stored issues again, so a text
  // used in two places is reported for both.
  if (auto done = context.rendered_texts.find(source); done != context.rendered_texts.end()) {
    for (const auto& issue : done->second.issues)
      context.push_issue(issue.code, issue.reference, issue.blocking);
    return done->second.html;
  }
  std::vector<ReaderIssue> raised;
  // Issues of this text are gathered in a list of their own, to be stored with its HTML. The
  // previous list is remembered in case this call runs inside another rendering.
  std::vector<ReaderIssue>* outer = std::exchange(context.recorded_issues, &raised);
  const std::uint64_t pictures_before = context.pictures_drawn;
  std::string html = render_markdown(context, source);
  // The pointer must be put back before the local list is moved from or destroyed.
  context.recorded_issues = outer;
  // An enclosing rendering needs these issues in its own record as well. They are copied before
  // the list is moved into the memo.
  if (outer) outer->insert(outer->end(), raised.begin(), raised.end());
  // A text that drew a picture is drawn again: its pictures are loaded only after the first pass.
  if (context.pictures_drawn == pictures_before)
    context.rendered_texts.emplace(std::string(source),
                                   ReaderRenderContext::RenderedText{html, std::move(raised)});
  return html;
}

}  // namespace sorvel::exporting::world_reader

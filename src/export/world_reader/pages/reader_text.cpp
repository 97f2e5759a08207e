#include "src/export/world_reader/pages/reader_text.hpp"

#include <md4c.h>

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "src/export/world_reader/reader_pictures.hpp"
#include "src/export/world_reader/reader_url.hpp"
#include "src/persistence/world/markdown/markdown_entities.hpp"

namespace sorvel::exporting::world_reader {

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
        continue;
    }
    out.append(text.data() + start, i - start);
    out += replacement;
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

std::string html_escape(std::string_view text) {
  std::string out;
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
    append_escaped(out, text ? *text : found->second.entry->name);
    return out + "</a>";
  }
  context.push_issue("entryUnavailable", id, false);
  return "<span class=\"unavailable\">" + html_escape(text ? *text : context.labels.unavailable) + "</span>";
}

std::string format_day_text(std::string_view label, __int128 day) {
  std::string digits;
  const bool negative = day < 0;
  unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(day + 1)) + 1 : day;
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
    start = at + 5;
  }
  out.append(label.substr(start));
  return out;
}

std::string reader_number(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0) return "0";
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string render_placed_picture(ReaderRenderContext& context, const std::string& name, double x, double y,
                                  double width, double height, std::string_view fit) {
  ++context.pictures_drawn;
  return art::render_placed_picture(context.pictures, name, x, y, width, height, fit);
}

namespace {

std::string attribute_text(const MD_ATTRIBUTE& attribute) {
  std::string out;
  if (!attribute.text) return out;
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

// A link or picture whose text is being collected: what opened it and what it will become.
struct Collection {
  int kind = 0;  // MD_SPAN_A, MD_SPAN_IMG or MD_SPAN_WIKILINK
  int depth = 1;
  std::string text;
  std::string destination;
  bool own_text = false;  // a wiki link written [[target|text]]
};

struct Writer {
  ReaderRenderContext& context;
  std::string_view source;
  std::string out;
  std::optional<Collection> collecting;

  void finish_collection() {
    Collection done = std::move(*collecting);
    collecting.reset();
    if (done.kind == MD_SPAN_IMG) {
      out += render_reader_image(context, done.destination, done.text);
    } else if (done.kind == MD_SPAN_WIKILINK) {
      out += render_entry_link(context, done.destination,
                               done.own_text ? std::optional<std::string>(done.text) : std::nullopt);
    } else {
      auto url = parse_absolute_url(done.destination);
      const bool kept = context.selection.allow_external_links && url &&
                        (url->scheme == "http" || url->scheme == "https" || url->scheme == "mailto");
      if (kept) {
        out += "<a href=\"" + html_escape(url->href) + "\" rel=\"noreferrer noopener\">" +
               html_escape(done.text) + "</a>";
      } else {
        context.push_issue("linkExcluded", done.destination, false);
        out += html_escape(done.text == done.destination ? context.labels.unavailable : done.text);
      }
    }
  }
};

const char* block_tag(MD_BLOCKTYPE type) {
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

int enter_block(MD_BLOCKTYPE type, void* detail, void* userdata) {
  auto& w = *static_cast<Writer*>(userdata);
  switch (type) {
    case MD_BLOCK_DOC:
    case MD_BLOCK_HTML:
      break;
    case MD_BLOCK_HR:
      w.out += "<hr>\n";
      break;
    case MD_BLOCK_H:
      w.out += "<h" + std::to_string(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level) + ">";
      break;
    case MD_BLOCK_CODE:
      w.out += "<pre><code>";
      break;
    case MD_BLOCK_OL: {
      unsigned start = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start;
      w.out += start == 1 ? "<ol>\n" : "<ol start=\"" + std::to_string(start) + "\">\n";
      break;
    }
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: {
      w.out += type == MD_BLOCK_TH ? "<th" : "<td";
      switch (static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align) {
        case MD_ALIGN_LEFT:
          w.out += " align=\"left\"";
          break;
        case MD_ALIGN_CENTER:
          w.out += " align=\"center\"";
          break;
        case MD_ALIGN_RIGHT:
          w.out += " align=\"right\"";
          break;
        default:
          break;
      }
      w.out += ">";
      break;
    }
    default: {
      const char* tag = block_tag(type);
      w.out += std::string("<") + tag + ">";
      if (type == MD_BLOCK_UL || type == MD_BLOCK_QUOTE || type == MD_BLOCK_TABLE || type == MD_BLOCK_THEAD ||
          type == MD_BLOCK_TBODY || type == MD_BLOCK_TR)
        w.out += "\n";
    }
  }
  return 0;
}

int leave_block(MD_BLOCKTYPE type, void* detail, void* userdata) {
  auto& w = *static_cast<Writer*>(userdata);
  switch (type) {
    case MD_BLOCK_DOC:
    case MD_BLOCK_HR:
    case MD_BLOCK_HTML:
      break;
    case MD_BLOCK_H:
      w.out += "</h" + std::to_string(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level) + ">\n";
      break;
    case MD_BLOCK_CODE:
      w.out += "</code></pre>\n";
      break;
    default:
      w.out += std::string("</") + block_tag(type) + ">\n";
  }
  return 0;
}

int enter_span(MD_SPANTYPE type, void* detail, void* userdata) {
  auto& w = *static_cast<Writer*>(userdata);
  if (w.collecting) {
    if (static_cast<int>(type) == w.collecting->kind) ++w.collecting->depth;
    return 0;
  }
  switch (type) {
    case MD_SPAN_EM:
      w.out += "<em>";
      break;
    case MD_SPAN_STRONG:
      w.out += "<strong>";
      break;
    case MD_SPAN_CODE:
      w.out += "<code>";
      break;
    case MD_SPAN_DEL:
      w.out += "<del>";
      break;
    case MD_SPAN_A:
      w.collecting =
          Collection{MD_SPAN_A, 1, {}, attribute_text(static_cast<MD_SPAN_A_DETAIL*>(detail)->href)};
      break;
    case MD_SPAN_IMG:
      w.collecting =
          Collection{MD_SPAN_IMG, 1, {}, attribute_text(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src)};
      break;
    case MD_SPAN_WIKILINK: {
      const MD_ATTRIBUTE& target = static_cast<MD_SPAN_WIKILINK_DETAIL*>(detail)->target;
      Collection c{MD_SPAN_WIKILINK, 1, {}, attribute_text(target)};
      // The target points into the source: a bar right after it means the link has its own text.
      const char* after = target.text + target.size;
      c.own_text = after >= w.source.data() && after < w.source.data() + w.source.size() && *after == '|';
      w.collecting = std::move(c);
      break;
    }
    default:
      break;
  }
  return 0;
}

int leave_span(MD_SPANTYPE type, void*, void* userdata) {
  auto& w = *static_cast<Writer*>(userdata);
  if (w.collecting) {
    if (static_cast<int>(type) == w.collecting->kind && --w.collecting->depth == 0) w.finish_collection();
    return 0;
  }
  switch (type) {
    case MD_SPAN_EM:
      w.out += "</em>";
      break;
    case MD_SPAN_STRONG:
      w.out += "</strong>";
      break;
    case MD_SPAN_CODE:
      w.out += "</code>";
      break;
    case MD_SPAN_DEL:
      w.out += "</del>";
      break;
    default:
      break;
  }
  return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* userdata) {
  auto& w = *static_cast<Writer*>(userdata);
  std::string_view piece(data, size);
  if (w.collecting) {
    switch (type) {
      case MD_TEXT_NORMAL:
      case MD_TEXT_CODE:
        w.collecting->text.append(piece);
        break;
      case MD_TEXT_ENTITY:
        persistence::append_character_reference(w.collecting->text, piece);
        break;
      case MD_TEXT_NULLCHAR:
        w.collecting->text += "\xEF\xBF\xBD";
        break;
      case MD_TEXT_BR:
      case MD_TEXT_SOFTBR:
        w.collecting->text += ' ';
        break;
      default:
        break;
    }
    return 0;
  }
  switch (type) {
    case MD_TEXT_HTML:
      w.context.push_issue("rawHtmlAsText", "", false);
      append_escaped(w.out, piece);
      break;
    case MD_TEXT_ENTITY: {
      std::string decoded;
      persistence::append_character_reference(decoded, piece);
      append_escaped(w.out, decoded);
      break;
    }
    case MD_TEXT_NULLCHAR:
      w.out += "\xEF\xBF\xBD";
      break;
    case MD_TEXT_BR:
      w.out += "<br>\n";
      break;
    case MD_TEXT_SOFTBR:
      w.out += "\n";
      break;
    default:
      append_escaped(w.out, piece);
  }
  return 0;
}

std::string render_markdown(ReaderRenderContext& context, std::string_view source) {
  Writer writer{context, source, {}, std::nullopt};
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_WIKILINKS;
  parser.enter_block = enter_block;
  parser.leave_block = leave_block;
  parser.enter_span = enter_span;
  parser.leave_span = leave_span;
  parser.text = text;
  md_parse(source.data(), static_cast<MD_SIZE>(source.size()), &parser, &writer);
  if (writer.collecting) writer.finish_collection();
  return std::move(writer.out);
}

}  // namespace

std::string render_reader_text(ReaderRenderContext& context, std::string_view source) {
  if (source.empty()) return {};
  if (auto done = context.rendered_texts.find(source); done != context.rendered_texts.end()) {
    for (const auto& issue : done->second.issues)
      context.push_issue(issue.code, issue.reference, issue.blocking);
    return done->second.html;
  }
  std::vector<ReaderIssue> raised;
  std::vector<ReaderIssue>* outer = std::exchange(context.recorded_issues, &raised);
  const std::uint64_t pictures_before = context.pictures_drawn;
  std::string html = render_markdown(context, source);
  context.recorded_issues = outer;
  if (outer) outer->insert(outer->end(), raised.begin(), raised.end());
  // A text that drew a picture is drawn again: its pictures are loaded only after the first pass.
  if (context.pictures_drawn == pictures_before)
    context.rendered_texts.emplace(std::string(source),
                                   ReaderRenderContext::RenderedText{html, std::move(raised)});
  return html;
}

}  // namespace sorvel::exporting::world_reader

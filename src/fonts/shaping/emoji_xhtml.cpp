#include "src/fonts/shaping/emoji_xhtml.hpp"

#include <png.h>

#include <cstring>
#include <vector>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/markup_entities.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/emoji_image.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {

namespace {

enum class EventKind { Text, StartTag, EndTag, EmptyTag, Other };

struct Event {
  EventKind kind = EventKind::Other;
  std::string_view source;
  std::string name;  // tag name
};

// Where the tag starting at `from` ends (just past its ">"): a ">" inside a quoted attribute value
// belongs to the value. npos when the tag or a quoted value never closes.
std::size_t tag_end(std::string_view doc, std::size_t from) {
  char quote = 0;
  for (std::size_t i = from + 1; i < doc.size(); ++i) {
    char c = doc[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The document as a sequence of events with their exact source text; references are events of
// their own, so text events hold no "&".
Result<std::vector<Event>> read_events(std::string_view doc) {
  std::vector<Event> events;
  std::size_t i = 0;
  auto fail = [&](const std::string& what) {
    return make_error("Emoji XHTML: " + what + " at byte " + std::to_string(i));
  };
  while (i < doc.size()) {
    std::size_t start = i;
    if (doc[i] == '<') {
      std::string_view end_mark = ">";
      EventKind kind = EventKind::Other;
      if (doc.substr(i, 4) == "<!--")
        end_mark = "-->";
      else if (doc.substr(i, 9) == "<![CDATA[")
        end_mark = "]]>";
      else if (doc.substr(i, 2) == "<?")
        end_mark = "?>";
      else if (doc.substr(i, 2) == "<!")
        end_mark = ">";
      else
        kind = doc.substr(i, 2) == "</" ? EventKind::EndTag : EventKind::StartTag;
      std::size_t next = kind == EventKind::Other ? doc.find(end_mark, i + 1) : tag_end(doc, i);
      if (next == std::string_view::npos) return fail("unclosed markup");
      i = kind == EventKind::Other ? next + end_mark.size() : next;
      Event event{kind, doc.substr(start, i - start), {}};
      if (kind != EventKind::Other) {
        if (event.source.size() >= 2 && event.source[event.source.size() - 2] == '/')
          event.kind = EventKind::EmptyTag;
        std::size_t name_start = kind == EventKind::EndTag ? 2 : 1;
        std::size_t name_end = event.source.find_first_of(" \t\r\n/>", name_start);
        event.name = std::string(event.source.substr(name_start, name_end - name_start));
      }
      events.push_back(std::move(event));
    } else if (doc[i] == '&') {
      std::size_t end = doc.find(';', i);
      if (end == std::string_view::npos) return fail("unterminated reference");
      i = end + 1;
      events.push_back({EventKind::Other, doc.substr(start, i - start), {}});
    } else {
      while (i < doc.size() && doc[i] != '<' && doc[i] != '&') ++i;
      events.push_back({EventKind::Text, doc.substr(start, i - start), {}});
    }
  }
  return events;
}

bool is_inline(const std::string& name) {
  static const char* names[] = {"a", "b", "i", "s", "u", "em", "sub", "sup", "code", "span", "strong"};
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

Result<std::string> encode_png(const EmojiPixels& pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = pixels.width;
  image.height = pixels.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.rgba.data(), 0, nullptr))
    return make_error(std::string(image.message));
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.rgba.data(), 0, nullptr))
    return make_error(std::string(image.message));
  out.resize(size);
  return out;
}

Result<std::string> image_element(std::string_view emoji, bool mono, EmojiImageMap& images) {
  auto glyph = emoji_glyph_for_cluster(emoji);
  if (!glyph) return make_error("Unsupported emoji sequence");
  std::string path = "images/emoji/" + std::to_string(glyph->glyph) + (mono ? "-mono" : "-colour") + ".png";
  if (images.find(path) == images.end()) {
    auto pixels = decode_emoji_image(*glyph->png, mono);
    if (!pixels) return make_error(pixels.error());
    auto png = encode_png(*pixels);
    if (!png) return make_error(png.error());
    images.emplace(path, std::move(*png));
  }
  std::string out = "<img class=\"sorvel-emoji\" src=\"" + path + "\" alt=\"";
  domain::append_markup_escaped(out, emoji, true);
  out +=
      "\" style=\"display:inline;width:1.15em;height:1.0823529em;vertical-align:-0.2em;max-width:none;\" />";
  return out;
}

bool may_hold_emoji(std::string_view doc) {
  std::size_t i = 0;
  while (i < doc.size()) {
    char32_t c = model::utf::next(doc, i);
    if (c == '#' || (c >= '0' && c <= '9') || c == 0xA9 || c == 0xAE || c > 0x1FFF) return true;
  }
  return false;
}

// The texts of a run's text events, joined in order; the other events give nothing. `starts`
// gets, per event, where its text begins in the joined text.
std::string join_piece_texts(const std::vector<const Event*>& run, std::vector<std::size_t>& starts) {
  std::string joined;
  for (const Event* e : run) {
    starts.push_back(joined.size());
    if (e->kind == EventKind::Text) joined += e->source;
  }
  return joined;
}

}  // namespace

Result<std::string> emojify_xhtml(std::string_view document, bool mono, EmojiImageMap& images) {
  if (!may_hold_emoji(document)) return std::string(document);
  auto events = read_events(document);
  if (!events) return make_error(events.error());
  // UTF-8 throughout and no character any listed sequence needs, markup included: every text
  // comes out as it went in, so the page does too.
  if (json::is_valid_utf8(document) && !may_hold_listed_emoji(document)) return std::string(document);
  std::string out;
  out.reserve(document.size());
  int skip = 0;
  std::vector<const Event*> run;
  auto flush = [&]() -> Result<void> {
    std::vector<std::size_t> starts;  // where each text event's text begins in `joined`
    const std::string joined = join_piece_texts(run, starts);
    std::vector<ClusterRange> emoji;
    if (may_hold_listed_emoji(joined))
      for (const ClusterRange& c : grapheme_clusters(joined))
        if (emoji_glyph_for_cluster(std::string_view(joined).substr(c.begin, c.end - c.begin)))
          emoji.push_back(c);
    if (emoji.empty()) {
      for (const Event* e : run) out += e->source;
      run.clear();
      return {};
    }
    for (std::size_t k = 0; k < run.size(); ++k) {
      const Event* e = run[k];
      if (e->kind != EventKind::Text) {
        out += e->source;
        continue;
      }
      std::size_t begin = starts[k], end = begin + e->source.size(), at = begin;
      for (const ClusterRange& c : emoji) {
        if (c.end <= at || c.begin >= end) continue;
        if (c.begin >= at) {
          domain::append_markup_escaped(out, std::string_view(joined).substr(at, c.begin - at), true);
          auto img = image_element(std::string_view(joined).substr(c.begin, c.end - c.begin), mono, images);
          if (!img) return make_error(img.error());
          out += *img;
        }
        at = std::min(c.end, end);  // a cluster continued from an earlier event is already shown
      }
      domain::append_markup_escaped(out, std::string_view(joined).substr(at, end - at), true);
    }
    run.clear();
    return {};
  };
  for (const Event& event : *events) {
    bool breaks = true;
    if (event.kind == EventKind::StartTag || event.kind == EventKind::EndTag ||
        event.kind == EventKind::EmptyTag) {
      bool skipped = event.name == "script" || event.name == "style" || event.name == "title";
      if (skipped && event.kind == EventKind::StartTag) ++skip;
      if (skipped && event.kind == EventKind::EndTag && skip > 0) --skip;
      breaks = !is_inline(event.name);
    } else if (event.kind == EventKind::Text) {
      breaks = skip > 0;
      // A text that joins a run is read as UTF-8 (it holds no reference to unescape).
      if (!breaks && !json::is_valid_utf8(event.source))
        return make_error("The text at byte " + std::to_string(event.source.data() - document.data()) +
                          " is not valid UTF-8");
    }
    if (breaks) {
      auto flushed = flush();
      if (!flushed) return make_error(flushed.error());
      out += event.source;
    } else {
      run.push_back(&event);
    }
  }
  auto flushed = flush();
  if (!flushed) return make_error(flushed.error());
  return out;
}

}  // namespace sorvel::fonts

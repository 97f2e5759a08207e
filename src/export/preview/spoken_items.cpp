/*
 * Finds tags by plain text search and gathers the text between them in a buffer, which a tag that
 * starts or ends a spoken block turns into an item of that block's kind. The walker matches
 * closing tags to open elements by stacks, which also tell it the block and the language in force.
 * Order matters: a tag first flushes the text before it, then changes the state. Once the pass is
 * done, links with vague texts get a kind of their own. The accessibility values come from a
 * separate search for property attributes, and both results are written together as JSON.
 */
#include "src/export/preview/spoken_items.hpp"

#include <array>

#include "json/utf8/ascii_case.hpp"
#include "json/text.hpp"
#include "model/story/utf.hpp"

namespace sorvel::exporting {
namespace {

// Goes on after the text it put in, so a replacement is not scanned again. The pattern must not be
// empty, or the search would never end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The length of the Unicode white-space character that starts at `at`, or 0.
std::size_t white_space_length(std::string_view s, std::size_t at) {
  // A byte past the end reads as 0, which no test below accepts, so a sequence cut short by the
  // end of the text is not white space.
  const auto b = [&](std::size_t i) { return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0u; };
  const unsigned c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  if (c == 0xc2 && (b(1) == 0x85 || b(1) == 0xa0)) return 2;
  if (c == 0xe1 && b(1) == 0x9a && b(2) == 0x80) return 3;  // U+1680
  if (c == 0xe2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8a) || b(2) == 0xa8 || b(2) == 0xa9 || b(2) == 0xaf))
    return 3;                                                  // U+2000–200A, 2028, 2029, 202F
  if (c == 0xe2 && b(1) == 0x81 && b(2) == 0x9f) return 3;  // U+205F
  if (c == 0xe3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

struct Attribute {
  std::string name;
  std::string value;
};

struct Tag {
  std::string name;
  bool closing = false;
  bool self_closing = false;
  std::vector<Attribute> attributes;

  // Null means the attribute is absent; one written without a quoted value gives an empty string.
  // The pointer is into this tag's own list.
  const std::string* attribute(std::string_view wanted) const {
    for (const Attribute& a : attributes)
      if (a.name == wanted) return &a.value;  // the first of a name counts
    return nullptr;
  }
  bool attribute_is(std::string_view wanted, std::string_view value) const {
    const std::string* found = attribute(wanted);
    return found && *found == value;
  }
};

// Takes what stands between the angle brackets: /p gives the name p with closing set, and img
// alt='x'/ gives img with self_closing and an alt of x. Names come out in lower case, so lookups
// must use lower case too.
Tag parse_tag(std::string_view text) {
  Tag tag;
  tag.closing = !text.empty() && text.front() == '/';
  tag.self_closing = !text.empty() && text.back() == '/';
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  std::size_t i = 0;
  while (i < text.size() && ascii_space(text[i])) ++i;
  const std::size_t name_start = i;
  while (i < text.size() && !ascii_space(text[i])) ++i;
  tag.name = json::ascii_lower(text.substr(name_start, i - name_start));
  while (i < text.size()) {
    while (i < text.size() && ascii_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !ascii_space(text[i]) && text[i] != '=') ++i;
    if (i == start) {  // a stray "=": skip it
      ++i;
      continue;
    }
    Attribute attribute{json::ascii_lower(text.substr(start, i - start)), {}};
    // Looks ahead past blanks for an equals sign; without one, i stays at the end of the name and
    // the value is empty.
    std::size_t j = i;
    while (j < text.size() && ascii_space(text[j])) ++j;
    if (j < text.size() && text[j] == '=') {
      ++j;
      while (j < text.size() && ascii_space(text[j])) ++j;
      if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
        const char quote = text[j];
        const std::size_t end = text.find(quote, j + 1);
        // A quote that is never closed takes the rest of the tag as its value.
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        attribute.value = decode_basic_entities(text.substr(j + 1, stop - j - 1));
        j = end == std::string_view::npos ? text.size() : end + 1;
      } else {
        while (j < text.size() && !ascii_space(text[j])) ++j;  // unquoted: no value
      }
      i = j;
    }
    tag.attributes.push_back(std::move(attribute));
  }
  return tag;
}

// Compares whole class words: "bubble-text large" counts, "bubble-textual" does not.
bool is_bubble(const Tag& tag) {
  const std::string* classes = tag.attribute("class");
  if (!classes) return false;
  std::string_view rest = *classes;
  while (!rest.empty()) {
    std::size_t start = 0;
    while (start < rest.size() && ascii_space(rest[start])) ++start;
    std::size_t end = start;
    while (end < rest.size() && !ascii_space(rest[end])) ++end;
    const std::string_view word = rest.substr(start, end - start);
    if (word == "bubble-sender" || word == "bubble-text") return true;
    rest.remove_prefix(end);
  }
  return false;
}

struct Block {
  SpokenItemKind kind;
  std::optional<std::uint32_t> level;
};

// Serves one document, since walk moves the items out and does not reset the rest. A paragraph
// "See here now" with a link on "here" gives three items: paragraph "See", link "here", later
// marked unhelpful, and paragraph "now".
class Walker {
 public:
  explicit Walker(std::string_view book_language) : book_language_(json::ascii_lower(book_language)) {}

  std::vector<SpokenItem> walk(std::string_view text) {
    std::size_t pos = 0;
    for (;;) {
      const std::size_t lt = text.find('<', pos);
      const std::size_t gt = lt == std::string_view::npos ? lt : text.find('>', lt);
      // No complete tag is left: an unfinished one is dropped, but the text before it still counts
      // if a block is open.
      if (gt == std::string_view::npos) {
        buffer_ += text.substr(pos, lt == std::string_view::npos ? std::string_view::npos : lt - pos);
        if (current_) flush();
        break;
      }
      buffer_ += text.substr(pos, lt - pos);
      pos = gt + 1;
      on_tag(parse_tag(text.substr(lt + 1, gt - lt - 1)));
    }
    mark_unhelpful_links();
    return std::move(items_);
  }

 private:
  void on_tag(const Tag& tag) {
    if (tag.name == "br") {
      buffer_ += ' ';
      return;
    }
    // Must run before the stacks change, because flush uses the kind and language of the text just
    // gathered. An inline tag such as em inside a block leaves the buffer alone, so its words stay
    // in the sentence. Text outside a block has no kind and is dropped.
    if (is_boundary(tag) || !current_) {
      if (current_) flush();
      buffer_.clear();
    }
    // The head's own tags and those inside it skip the stacks, so its unclosed meta tags cannot
    // unbalance them.
    if (tag.name == "head") {
      in_head_ = !tag.closing;
      return;
    }
    if (in_head_) return;
    if (tag.closing)
      close_element();
    else
      open_element(tag);
  }

  bool is_boundary(const Tag& tag) const {
    // A closing tag is judged by the top of the stacks, not by its name, so this has to run before
    // close_element pops them. The end of a language switch counts too: the text before it must be
    // flushed while that language is in force.
    if (tag.closing)
      return (!blocks_.empty() && blocks_.back()) || (!elements_.empty() && elements_.back().second);
    static constexpr std::array<std::string_view, 8> kBoundaries = {"a",          "p",  "img", "table",
                                                                     "blockquote", "li", "ul",  "ol"};
    for (std::string_view name : kBoundaries)
      if (tag.name == name) return true;
    return heading_level_of_tag(tag.name) || is_bubble(tag) || tag.attribute("lang") || tag.attribute("xml:lang");
  }

  void open_element(const Tag& tag) {
    bool switched = false;
    const std::string* lang = tag.attribute("xml:lang");
    if (!lang) lang = tag.attribute("lang");
    // The book's language is compared without regard to case, the last one entered exactly as
    // written. A "fr" span inside a "fr" quotation is thus announced once.
    if (lang && json::ascii_lower(*lang) != book_language_ &&
        (languages_.empty() || languages_.back() != *lang)) {
      languages_.push_back(*lang);
      switched = true;
      append(SpokenItemKind::language_change, *lang, std::nullopt);
    }
    const bool noteref = tag.attribute_is("epub:type", "noteref");
    const auto level = heading_level_of_tag(tag.name);
    // An img or hr has no closing tag to come; an entry for it would be popped by its parent's
    // closing tag.
    if (!tag.self_closing && tag.name != "hr" && tag.name != "img") {
      elements_.emplace_back(tag.name, switched);
      std::optional<Block> block;
      // This test comes first, since an a element that is a note reference would otherwise become
      // a plain link.
      if (noteref) block = Block{SpokenItemKind::note_reference, std::nullopt};
      else if (is_bubble(tag)) block = Block{SpokenItemKind::paragraph, std::nullopt};
      else if (tag.name == "blockquote") block = Block{SpokenItemKind::quote, std::nullopt};
      else if (tag.name == "li") block = Block{SpokenItemKind::list_item, std::nullopt};
      else if (tag.name == "a") block = Block{SpokenItemKind::link, std::nullopt};
      else if (tag.name == "p") block = Block{SpokenItemKind::paragraph, std::nullopt};
      else if (level) block = Block{SpokenItemKind::heading, level};
      blocks_.push_back(block);
      if (block) current_ = block;
    }
    if (noteref) {
      current_ = Block{SpokenItemKind::note_reference, std::nullopt};
      return;
    }
    if (tag.name == "a") current_ = Block{SpokenItemKind::link, std::nullopt};
    else if (tag.name == "p") current_ = Block{SpokenItemKind::paragraph, std::nullopt};
    else if (tag.name == "li") current_ = Block{SpokenItemKind::list_item, std::nullopt};
    else if (tag.name == "blockquote") current_ = Block{SpokenItemKind::quote, std::nullopt};
    else if (level) current_ = Block{SpokenItemKind::heading, level};
    else if (tag.name == "ul" || tag.name == "ol") append(SpokenItemKind::list_start, "", std::nullopt);
    else if (tag.name == "th") table_has_header_ = true;
    else if (tag.name == "img") append_image(tag);
    else if (tag.name == "table") {
      // An index, not a pointer, because items_ may move as it grows. The kind is settled at the
      // closing tag, when it is known whether a th came.
      table_start_ = items_.size();
      append(SpokenItemKind::table_start, "", std::nullopt);
      table_open_ = true;
      table_has_header_ = false;
    }
  }

  // Falls back to the nearest open element that has a kind, so text after a link is paragraph text
  // again. A surplus closing tag finds the stacks empty and pops nothing.
  void close_element() {
    if (!blocks_.empty()) blocks_.pop_back();
    current_.reset();
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
      if (*it) {
        current_ = *it;
        break;
      }
    if (elements_.empty()) return;
    const auto [name, switched] = elements_.back();
    elements_.pop_back();
    if (name == "table" && !switched && table_open_) {
      if (!table_has_header_) items_[table_start_].kind = SpokenItemKind::table_without_headers;
      table_open_ = false;
    }
    if (switched && !languages_.empty()) languages_.pop_back();
  }

  // A picture hidden from assistive technology is reported as skipped even if it has an alt. A
  // missing alt and a blank one both give an unlabelled image.
  void append_image(const Tag& tag) {
    if (tag.attribute_is("role", "presentation") || tag.attribute_is("aria-hidden", "true")) {
      append(SpokenItemKind::skipped_image, "", std::nullopt);
      return;
    }
    const std::string* alt = tag.attribute("alt");
    std::string text = alt ? normalize_spoken_text(*alt) : std::string();
    const SpokenItemKind kind = text.empty() ? SpokenItemKind::unlabelled_image : SpokenItemKind::image;
    append(kind, std::move(text), std::nullopt);
  }

  // Needs current_ to be set, which the callers check. White space alone gives no item. The buffer
  // is left as it is; on_tag clears it.
  void flush() {
    std::string text = normalize_spoken_text(buffer_);
    if (text.empty()) return;
    append(current_->kind, std::move(text), current_->kind == SpokenItemKind::heading ? current_->level : std::nullopt);
  }

  void append(SpokenItemKind kind, std::string text, std::optional<std::uint32_t> level) {
    std::optional<std::string> lang;
    if (!languages_.empty()) lang = languages_.back();
    items_.push_back({kind, std::move(text), level, std::move(lang)});
  }

  // "Read more!" loses its mark, is put in lower case and matches the list; "Read more about
  // whales" does not. A text of nothing but such marks is vague as well.
  void mark_unhelpful_links() {
    static constexpr std::array<std::string_view, 8> kVague = {"here",      "more",      "link",      "this",
                                                               "see here",  "read more", "this link", "click here"};
    for (SpokenItem& item : items_) {
      if (item.kind != SpokenItemKind::link) continue;
      std::string_view text = trim_ascii(item.text);
      while (!text.empty() && (text.back() == '.' || text.back() == ',' || text.back() == '!' || text.back() == '?'))
        text.remove_suffix(1);
      const std::string lowered = json::ascii_lower(text);
      bool vague = lowered.empty();
      for (std::string_view word : kVague) vague = vague || lowered == word;
      if (vague) item.kind = SpokenItemKind::unhelpful_link;
    }
  }

  std::string book_language_;
  std::vector<SpokenItem> items_;
  std::string buffer_;
  std::optional<Block> current_;
  // Pushed and popped in step with elements_; an element without a kind, such as em, has an empty
  // entry.
  std::vector<std::optional<Block>> blocks_;
  std::vector<std::pair<std::string, bool>> elements_;  // name, switched the language
  // Innermost last; the book's own language is never pushed.
  std::vector<std::string> languages_;
  bool table_open_ = false;
  bool table_has_header_ = false;
  std::size_t table_start_ = 0;
  bool in_head_ = false;
};

std::optional<std::string> last_value(std::string_view package, std::string_view property) {
  auto values = collect_meta_property_values(package, property);
  if (values.empty()) return std::nullopt;
  return std::move(values.back());
}

}  // namespace

// The enum's value is the index, so the words must stand in the order of the enumerators.
std::string_view spoken_item_kind_name(SpokenItemKind kind) {
  return model::sorvel_json_enum(json::Exact<SpokenItemKind>{})->words[static_cast<std::size_t>(kind)];
}

std::string decode_basic_entities(std::string_view text) {
  std::string out(text);
  replace_all(out, "&lt;", "<");
  replace_all(out, "&gt;", ">");
  replace_all(out, "&quot;", "\"");
  replace_all(out, "&#39;", "'");
  replace_all(out, "&apos;", "'");
  replace_all(out, "&amp;", "&");
  return out;
}

// White space is only remembered, and its blank is written once another character follows, so none
// ends up at the end. Copying byte by byte is fine: the lead bytes tested for cannot occur inside
// another UTF-8 character.
std::string normalize_spoken_text(std::string_view text) {
  const std::string decoded = decode_basic_entities(text);
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < decoded.size();) {
    if (const std::size_t n = white_space_length(decoded, i)) {
      gap = true;
      i += n;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out += decoded[i++];
  }
  return out;
}

std::optional<std::uint32_t> heading_level_of_tag(std::string_view name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
    return static_cast<std::uint32_t>(name[1] - '0');
  return std::nullopt;
}

std::vector<SpokenItem> read_spoken_items(std::string_view xhtml, std::string_view book_language) {
  return Walker(book_language).walk(xhtml);
}

std::vector<std::string> collect_meta_property_values(std::string_view package, std::string_view property) {
  // The closing quote belongs to the pattern, so "schema:accessMode" does not also find
  // "schema:accessModeSufficient".
  const std::string pattern = "property=\"" + std::string(property) + "\"";
  std::vector<std::string> values;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t match = package.find(pattern, pos);
    if (match == std::string_view::npos) break;
    const std::size_t gt = package.find('>', match + pattern.size());
    if (gt == std::string_view::npos) break;
    const std::size_t end = package.find("</meta>", gt + 1);
    if (end == std::string_view::npos) break;
    values.emplace_back(model::utf::trim(package.substr(gt + 1, end - gt - 1)));
    pos = end + 7;
  }
  return values;
}

AccessibilityMetadata read_accessibility_metadata(std::string_view package) {
  // Filled by position, so the order must follow the fields of AccessibilityMetadata. The lists
  // keep repeated values; the last two fields take the last one given.
  return {collect_meta_property_values(package, "schema:accessMode"),
          collect_meta_property_values(package, "schema:accessModeSufficient"),
          collect_meta_property_values(package, "schema:accessibilityFeature"),
          collect_meta_property_values(package, "schema:accessibilityHazard"),
          last_value(package, "schema:accessibilitySummary"),
          last_value(package, "dcterms:conformsTo")};
}

std::string screen_reader_script_json(const std::vector<SpokenItem>& items, const AccessibilityMetadata& metadata) {
  // The records hold only texts, lists and small numbers, so writing them cannot fail.
  return model::write_screen_reader_script_json(model::ScreenReaderScript{items, metadata}).value();
}

}  // namespace sorvel::exporting

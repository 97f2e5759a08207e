// Reading a large book by its outline. The text is walked only as far as its shape: the book
// object, its "sections" array, each section's "nodes" and (for volumes) "sections"; the blocks'
// arrays are passed over and replaced by empty ones before the rest is parsed as usual. Whatever
// this walk does not expect sends the book to the ordinary whole parse.
#include "src/commands/projects/book_outline.hpp"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <variant>

#include "json/record.hpp"

namespace sorvel::commands {

namespace {

// A forward walk over JSON text that only finds where values begin and end. It trusts nothing:
// on anything it does not follow it gives up, and the whole parse judges the text.
class Walk {
 public:
  explicit Walk(std::string_view text) : text_(text) {}

  std::size_t at() const { return at_; }

  bool eat(char c) {
    skip_space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // A string's raw text between its quotes (escapes left as written).
  std::optional<std::string_view> string() {
    skip_space();
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    const std::size_t begin = ++at_;
    if (!to_string_end()) return std::nullopt;
    return text_.substr(begin, at_++ - begin);
  }

  // Passes over one value; false when the text ends first. (Blocks' arrays are most of a book's
  // text: the walk over them looks only at quotes, backslashes and brackets.)
  bool skip_value() {
    skip_space();
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '"') return string().has_value();
    if (text_[at_] != '[' && text_[at_] != '{') {
      while (at_ < text_.size() && std::string_view(",]} \t\r\n").find(text_[at_]) == std::string_view::npos) ++at_;
      return true;
    }
    static constexpr auto kBracketOrQuote = [] {
      std::array<bool, 256> t{};
      for (unsigned char c : std::string_view("\"[]{}")) t[c] = true;
      return t;
    }();
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    std::size_t depth = 0;
    while (at_ < size) {
      while (at_ < size && !kBracketOrQuote[static_cast<unsigned char>(data[at_])]) ++at_;
      if (at_ >= size) return false;
      const char c = data[at_++];
      if (c == '"') {
        if (!to_string_end()) return false;
        ++at_;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (--depth == 0) {
        return true;
      }
    }
    return false;
  }

  // From inside a string to its closing quote.
  bool to_string_end() {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    while (at_ < size) {
      const void* quote = std::memchr(data + at_, '"', size - at_);
      if (!quote) return false;
      const std::size_t end = static_cast<const char*>(quote) - data;
      // A quote after an odd run of backslashes is escaped.
      std::size_t slashes = 0;
      while (end - slashes > at_ && data[end - slashes - 1] == '\\') ++slashes;
      at_ = end;
      if (slashes % 2 == 0) return true;
      ++at_;
    }
    return false;
  }

  void skip_space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

using Span = std::pair<std::size_t, std::size_t>;

// Walks an object's members, calling `member(key)` at each value; `member` passes over the
// value itself (or reads it) and answers false to give up.
template <typename Member>
bool each_member(Walk& walk, Member&& member) {
  if (!walk.eat('{')) return false;
  if (walk.eat('}')) return true;
  do {
    auto key = walk.string();
    if (!key || !walk.eat(':') || !member(*key)) return false;
  } while (walk.eat(','));
  return walk.eat('}');
}

// The sections array at the walk: each section's blocks' span in reading order.
bool sections(Walk& walk, std::vector<Span>& spans) {
  if (!walk.eat('[')) return false;
  if (walk.eat(']')) return true;
  do {
    Span nodes{0, 0};
    std::vector<Span> inner;
    bool has_nodes = false, has_inner = false;
    const bool ok = each_member(walk, [&](std::string_view key) {
      if (key == "nodes" && !has_nodes) {
        has_nodes = true;
        walk.skip_space();
        const std::size_t begin = walk.at();
        if (!walk.skip_value()) return false;
        nodes = {begin, walk.at() - begin};
        return true;
      }
      if (key == "sections" && !has_inner) {
        has_inner = true;
        return sections(walk, inner);
      }
      // A repeated key is left to the parse to judge, from the whole text.
      return key != "nodes" && key != "sections" && walk.skip_value();
    });
    if (!ok) return false;
    spans.push_back(nodes);
    spans.insert(spans.end(), inner.begin(), inner.end());
  } while (walk.eat(','));
  return walk.eat(']');
}

// Where the book's sections' blocks are, or nothing when the text is not the shape expected.
std::optional<std::vector<Span>> block_spans(std::string_view text) {
  Walk walk(text);
  std::vector<Span> spans;
  bool seen = false;
  const bool ok = each_member(walk, [&](std::string_view key) {
    if (key != "sections") return walk.skip_value();
    if (seen) return false;
    seen = true;
    return sections(walk, spans);
  });
  walk.skip_space();
  if (!ok || !seen || walk.at() != text.size()) return std::nullopt;
  return spans;
}

}  // namespace

std::vector<model::ContentNode>* nodes_of(model::Section& section) {
  return std::visit([](auto& s) -> std::vector<model::ContentNode>* {
    if constexpr (requires { s.nodes; }) return &s.nodes;
    else return nullptr;
  }, static_cast<std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock, model::Part,
                              model::Volume>&>(section));
}

namespace {
void in_reading_order(std::vector<model::Section>& sections, std::vector<model::Section*>& out) {
  for (auto& section : sections) {
    out.push_back(&section);
    if (auto* volume = std::get_if<model::Volume>(&section)) in_reading_order(volume->sections, out);
  }
}
}  // namespace

std::vector<model::Section*> reading_order(model::Book& book) {
  std::vector<model::Section*> out;
  in_reading_order(book.sections, out);
  return out;
}

std::size_t first_shown_section(std::vector<model::Section*>& order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (std::holds_alternative<model::Chapter>(*order[i])) return i;
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (nodes_of(*order[i])) return i;
  }
  return order.size();
}

Result<model::Book> read_book_outline(std::string& text, BookText& kept) {
  kept = {};
  auto spans = block_spans(text);
  if (!spans) return model::deserialize_book(text);
  // The text with every blocks' array emptied; the spans kept refer to the text as read.
  std::string outline;
  outline.reserve(text.size() / 8);
  std::size_t from = 0;
  for (const auto& [offset, length] : *spans) {
    if (!length) continue;
    outline.append(text, from, offset - from);
    outline += "[]";
    from = offset + length;
  }
  outline.append(text, from, std::string::npos);
  auto book = model::deserialize_book(outline);
  if (!book) return model::deserialize_book(text);  // its own error, from the text as stored
  std::vector<model::Section*> order = reading_order(*book);
  bool follows = order.size() == spans->size();
  for (std::size_t i = 0; follows && i < order.size(); ++i) {
    follows = (*spans)[i].second == 0 || nodes_of(*order[i]) != nullptr;
  }
  if (!follows) return model::deserialize_book(text);
  kept.text = std::make_shared<const std::string>(std::move(text));
  kept.nodes = std::move(*spans);
  // The section shown first has its blocks at once.
  const std::size_t first = first_shown_section(order);
  if (first < order.size() && kept.nodes[first].second) {
    auto nodes = read_kept_nodes(kept, first);
    if (!nodes) {
      std::string whole = *kept.text;  // the error as the whole parse words it
      kept = {};
      return model::deserialize_book(whole);
    }
    *nodes_of(*order[first]) = std::move(*nodes);
    kept.nodes[first] = {0, 0};
  }
  return book;
}

// The blocks are read inside a section of their own, as the whole parse reads them: buffered
// within their section, where a block's `kind` may also be its number.
Result<std::vector<model::ContentNode>> read_kept_nodes(const BookText& kept, std::size_t place) {
  const auto [offset, length] = kept.nodes.at(place);
  std::string section = R"({"kind":"chapter","id":"","title":"","nodes":)";
  section.append(*kept.text, offset, length);
  section += '}';
  auto read = model::read_section(std::string_view(section));
  if (!read) return std::move(read).take_error();
  return std::move(std::get<model::Chapter>(*read).nodes);
}

}  // namespace sorvel::commands

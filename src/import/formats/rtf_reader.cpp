/*
 * Reads RTF in one forward pass over decoded code points and emits blocks for paragraphs, page
 * breaks and pictures. The scanner steps until the input ends; text collects in three parallel
 * buffers of characters, marks and sizes, which a paragraph end turns into a block. Braces save
 * and restore the character formatting, so a mark ends with its group. The body-size function
 * reruns the same reader and counts characters per size, and its answer fits the `body` field that
 * a later read measures runs against. Picture saving works on a block's picture field alone and
 * needs no scanner state.
 */
#include "src/import/formats/rtf_reader.hpp"

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>
#include <utility>

#include "src/import/formats/markdown_images.hpp"
#include "src/import/formats/package_helpers.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::importers {
namespace {

// The no-break space U+00A0 belongs to the set, so a "\~" at a paragraph's end is trimmed like a
// blank unless the read is exact.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
// Answers -1 for anything but a hexadecimal digit, so callers test the sign before they combine
// two digits.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// UTF-8 to code points; a byte that starts no valid sequence becomes U+FFFD.
std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte in first place fits no pattern and gets 0, which marks it invalid.
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    char32_t value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next >> 6) == 2;
      value = value << 6 | (next & 0x3F);
    }
    if (valid) {
      out += value;
      i += length;
    } else {
      out += U'\uFFFD';
      // Just one byte is given up, so a good character right after a broken start survives: the
      // bytes E2 41 give U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

// Picks one to four bytes by the size of the code point, six bits to each continuation byte.
// U+2026 becomes E2 80 A6.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A half-open range into the text. For blank text both ends meet at its size, so loops over the
// range do nothing.
std::pair<std::size_t, std::size_t> trimmed_bounds(const std::u32string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_white_space(text[begin])) ++begin;
  while (end > begin && is_white_space(text[end - 1])) --end;
  return {begin, end};
}

std::string trimmed_utf8(const std::u32string& text) {
  const auto [begin, end] = trimmed_bounds(text);
  std::string out;
  for (std::size_t i = begin; i < end; ++i) append_utf8(out, text[i]);
  return out;
}

// The character marks in force, one bit each.
constexpr std::uint8_t kBold = 1, kItalic = 2, kUnderline = 4;

// The character a "\'hh" escape stands for: a few Windows-1252 punctuation bytes become their
// plain forms, every other byte the Latin-1 character of that code.
char32_t escaped_byte(int byte) {
  switch (byte) {
    case 0x85:
      return U'\u2026';
    case 0x91:
    case 0x92:
      return U'\'';
    case 0x93:
    case 0x94:
      return U'"';
    case 0x96:
    case 0x97:
      return U'-';
    default:
      return static_cast<char32_t>(byte);
  }
}

struct ControlWord {
  std::u32string name;
  std::optional<std::int32_t> parameter;
};

// Holds the state of one read and is meant for a single run, since `run` moves the blocks out.
// `at_` counts code points of the decoded text, not bytes of the source.
class RtfScanner {
 public:
  RtfScanner(std::string_view rtf, RtfSizes sizes) : s_(decode(rtf)), against_(sizes) {}

  std::vector<RtfBlock> run() {
    while (at_ < s_.size()) step();
    flush_pending_surrogate();
    // The last paragraph may have no "\par" behind it. It is kept when it holds more than white
    // space, in an exact read too.
    if (!trimmed_utf8(paragraph_).empty()) push_paragraph(paragraph_text());
    return std::move(blocks_);
  }

 private:
  void step() {
    const char32_t c = s_[at_];
    // Braces still go through open_group and close_group while skipping, so the depth and the
    // saved formats stay in step with the text. A backslash takes the next character with it, so
    // an escaped brace is not counted.
    if (skipping_) {
      if (c == '{') {
        open_group();
        ++at_;
      } else if (c == '}') {
        close_group();
        ++at_;
      } else {
        at_ += c == '\\' ? 2 : 1;
      }
      return;
    }
    if (c == '{') {
      open_group();
      ++at_;
      // An ignorable group is skipped whole, except "\*\shppict", which wraps a picture the reader
      // wants. open_group has already raised the depth, so `skip_depth_` is the depth of the
      // skipped group itself.
      if (follows(U"\\*") && !follows(U"\\*\\shppict")) {
        skipping_ = true;
        skip_depth_ = depth_;
      }
      return;
    }
    if (c == '}') {
      close_group();
      ++at_;
      return;
    }
    if (c == '\n' || c == '\r') {
      // Line breaks of the source are how writers wrap long lines, never text.
      ++at_;
      return;
    }
    if (c != '\\') {
      add_visible(c);
      ++at_;
      return;
    }
    backslash();
  }

  bool follows(std::u32string_view text) const {
    return s_.size() - at_ >= text.size() && std::u32string_view(s_).substr(at_, text.size()) == text;
  }

  // Bold and italic belong to their group, as in every RTF writer: "{\b Bold}\par plain" leaves
  // the second paragraph plain.
  void open_group() {
    // Heading and indents are not saved here because they belong to the paragraph. In "{\s1
    // Title}\par" the heading is still set when "\par" ends the paragraph, after its group has
    // closed.
    fallback_stack_.push_back(fallback_);
    format_stack_.push_back({bold_, italic_, underline_, size_, group_size_});
    ++depth_;
  }

  void close_group() {
    // A closing brace with no partner finds both stacks empty: the fallback count returns to 1 and
    // the formatting stays as it is.
    if (fallback_stack_.empty()) {
      fallback_ = 1;
    } else {
      fallback_ = fallback_stack_.back();
      fallback_stack_.pop_back();
    }
    if (!format_stack_.empty()) {
      std::tie(bold_, italic_, underline_, size_, group_size_) = format_stack_.back();
      format_stack_.pop_back();
    }
    // Compared before the depth drops, because `skip_depth_` was taken inside the skipped group.
    if (skipping_ && depth_ == skip_depth_) skipping_ = false;
    --depth_;
  }

  void add_visible(char32_t c) {
    // A high surrogate still waiting can no longer find its partner, so its U+FFFD must go in
    // ahead of this character.
    flush_pending_surrogate();
    append_visible(c);
  }
  // Every character of a paragraph goes in here, with the marks in force.
  void put(char32_t c) {
    // The three buffers grow together, one entry each per character; paragraph_runs reads them
    // with one shared index.
    paragraph_ += c;
    marks_.push_back(static_cast<std::uint8_t>((bold_ ? kBold : 0) | (italic_ ? kItalic : 0) |
                                               (underline_ ? kUnderline : 0)));
    // For the folder's own copy this is 0 outside sized groups, and paragraph_runs gives no size
    // to a run of 0.
    sizes_.push_back(against_.base == RtfSizes::Base::own_group ? group_size_ : size_);
  }
  void clear_paragraph() {
    paragraph_.clear();
    marks_.clear();
    sizes_.clear();
    bullet_word_ = false;
  }
  void append_visible(char32_t c) {
    put(c);
    // The first character that is not white space fixes the bold and italic reported for the whole
    // block; later changes show in the runs alone.
    if (!visible_ && !is_white_space(c)) mark_visible();
  }
  void mark_visible() {
    if (visible_) return;
    visible_ = true;
    first_bold_ = bold_;
    first_italic_ = italic_;
  }
  // For the no-break space and the two special hyphens. They join the text but do not fix the
  // paragraph's first bold and italic, which wait for a later character.
  void add_invisible(char32_t c) {
    flush_pending_surrogate();
    put(c);
  }

  // Half a surrogate pair is no character, so it becomes one U+FFFD in the place where it stood.
  void flush_pending_surrogate() {
    if (!pending_high_) return;
    pending_high_.reset();
    put(U'\uFFFD');
  }

  std::pair<std::size_t, std::size_t> bounds() const {
    return against_.exact ? std::pair<std::size_t, std::size_t>(0, paragraph_.size())
                          : trimmed_bounds(paragraph_);
  }
  std::string paragraph_text() const {
    const auto [begin, end] = bounds();
    std::string out;
    for (std::size_t i = begin; i < end; ++i) append_utf8(out, paragraph_[i]);
    return out;
  }

  // The runs are read from the buffers, not from the text passed in, so this must be called before
  // clear_paragraph.
  void push_paragraph(std::string text) {
    RtfBlock block;
    block.text = std::move(text);
    block.heading = heading_;
    block.level = heading_ ? level_ : 0;
    // When no visible character was seen, the marks in force at the end of the paragraph stand in.
    block.bold = visible_ ? first_bold_ : bold_;
    block.italic = visible_ ? first_italic_ : italic_;
    block.runs = paragraph_runs();
    block.first_line_indented = first_line_indented_;
    block.left_indented = left_indented_;
    block.bullet_word = bullet_word_;
    blocks_.push_back(std::move(block));
  }

  // The trimmed paragraph as runs of one set of marks each. A size of its own is one that differs
  // from the usual one `against_` names (none for a copy's own groups, whose sizes are kept as set).
  std::vector<model::TextRun> paragraph_runs() const {
    std::vector<model::TextRun> runs;
    const auto [begin, end] = bounds();
    // 0 means no usual size, so every size above 0 is written on its run. That is what the
    // folder's own copy needs, and what `body` set to 0 asks for.
    std::int32_t usual = against_.base == RtfSizes::Base::body ? against_.body : 0;
    if (against_.base == RtfSizes::Base::most_of_paragraph) {
      std::map<std::int32_t, std::size_t> counts;
      for (std::size_t i = begin; i < end; ++i) ++counts[sizes_[i]];
      std::size_t most = 0;
      // The map runs from small to large and a later size must have strictly more characters, so
      // the smaller size wins a tie. With 10 characters at 24 and 3 at 30 the usual size is 24,
      // and the three get 15 points.
      for (const auto& [size, count] : counts)
        if (count > most) std::tie(usual, most) = std::pair(size, count);
    }
    for (std::size_t i = begin; i < end; ++i) {
      // The test for no runs comes first and holds at the first character, so the buffers are not
      // read at the index before it.
      if (runs.empty() || marks_[i] != marks_[i - 1] || sizes_[i] != sizes_[i - 1]) {
        model::TextRun run;
        if (marks_[i] & kBold) run.bold = true;
        if (marks_[i] & kItalic) run.italic = true;
        if (marks_[i] & kUnderline) run.underline = true;
        // Sizes are kept in half-points, so 25 becomes 12.5 points.
        if (sizes_[i] != usual && sizes_[i] > 0) run.size_pt = static_cast<float>(sizes_[i]) / 2;
        runs.push_back(std::move(run));
      }
      append_utf8(runs.back().text, paragraph_[i]);
    }
    return runs;
  }

  static RtfBlock page_break() {
    RtfBlock page;
    page.page_break = true;
    return page;
  }

  // Emits the paragraph and resets what belongs to it alone. Bold, italic, underline, size and
  // indents carry on into the next paragraph until a control word or a closing brace changes them.
  void end_paragraph() {
    flush_pending_surrogate();
    std::string text = paragraph_text();
    // Empty text is dropped in an ordinary read unless a heading style is set; an exact read keeps
    // it as an empty paragraph.
    if (!text.empty() || heading_ || against_.exact) push_paragraph(std::move(text));
    clear_paragraph();
    visible_ = false;
    heading_ = false;
  }

  void backslash() {
    if (at_ + 1 >= s_.size()) {
      ++at_;
      return;
    }
    const char32_t d = s_[at_ + 1];
    // A backslash before a source line break means the same as "\par", and a CR LF pair after it
    // counts as one break.
    if (d == '\n' || d == '\r') {
      end_paragraph();
      at_ += 2;
      if (d == '\r' && at_ < s_.size() && s_[at_] == '\n') ++at_;
    } else if (d == '\'') {
      if (at_ + 3 >= s_.size()) {
        ++at_;
        return;
      }
      const int high = hex_value(s_[at_ + 2]), low = hex_value(s_[at_ + 3]);
      // Two good digits give one character: "\'e9" is 14 * 16 + 9 = 233, an e with an acute
      // accent. With a bad digit nothing is added, yet all four characters are passed over.
      if (high >= 0 && low >= 0) add_visible(escaped_byte(high * 16 + low));
      at_ += 4;
    } else if (d == '~' || d == '-' || d == '_') {
      add_invisible(d == '~' ? U'\u00A0' : d == '-' ? U'\u00AD' : U'-');
      at_ += 2;
    } else if (d == '\\' || d == '{' || d == '}') {
      add_visible(d);
      at_ += 2;
    } else if (d == '*') {
      // Reached where the mark did not start a skipped group, as before "\shppict". The mark alone
      // is dropped and the control word after it is read next.
      at_ += 2;
    } else if (is_ascii_letter(d)) {
      ++at_;
      control_word(read_control_word());
    } else if (d == ' ') {
      at_ += 2;
    } else if (is_digit(d)) {
      ++at_;
      read_control_word();  // digits after a bare backslash: the parameter of an empty word
    } else {
      ++at_;
    }
  }

  // From the first character after the backslash: letters, an optional signed number and one
  // delimiting space.
  ControlWord read_control_word() {
    ControlWord word;
    while (at_ < s_.size() && is_ascii_letter(s_[at_])) word.name += s_[at_++];
    bool negative = false;
    // The hyphen belongs to the number just when a digit follows. In "\par-x" it stays in the
    // input and becomes text.
    if (at_ + 1 < s_.size() && s_[at_] == '-' && is_digit(s_[at_ + 1])) {
      negative = true;
      ++at_;
    }
    if (at_ < s_.size() && is_digit(s_[at_])) {
      std::int64_t value = 0;
      bool fits = true;
      while (at_ < s_.size() && is_digit(s_[at_])) {
        // Adding stops once the value passes INT_MAX + 1, so a long row of digits cannot overflow
        // 64 bits while the rest is still consumed. The one extra step lets -2147483648 through; a
        // number outside 32 bits leaves the word without a parameter.
        if (fits) value = value * 10 + static_cast<std::int64_t>(s_[at_] - '0');
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) fits = false;
        ++at_;
      }
      if (negative) value = -value;
      if (fits && value >= INT_MIN && value <= INT_MAX) word.parameter = static_cast<std::int32_t>(value);
    }
    // Takes a single space as the delimiter. A second one is text, so "\b  x" keeps one blank
    // before the "x".
    if (at_ < s_.size() && s_[at_] == ' ') ++at_;
    return word;
  }

  void control_word(const ControlWord& word) {
    // The exact branches must stay ahead of the general ones: "\line" is a line feed inside the
    // paragraph in an exact read, but ends the paragraph like "\par" otherwise.
    const std::u32string& name = word.name;
    if (name == U"line" && against_.exact) {
      add_visible(U'\n');
    } else if (name == U"tab" && against_.exact) {
      add_visible(U'\t');
    } else if (name == U"bullet" && against_.exact) {
      // The mark counts just when nothing but white space came before it, and a second bullet in
      // the same paragraph does not take it back.
      bullet_word_ = bullet_word_ || trimmed_utf8(paragraph_).empty();
      add_visible(U'\u2022');  // the copy's list mark, as a word processor saves it again
    } else if (name == U"par" || name == U"line") {
      end_paragraph();
    } else if (name == U"page") {
      // In an exact read an empty buffer would become an empty paragraph of its own in front of
      // the break, so end_paragraph is called there just for a buffer with something in it.
      if (!paragraph_.empty() || !against_.exact) end_paragraph();
      blocks_.push_back(page_break());
    } else if (name == U"pagebb") {
      // A word processor's page break: a property of the paragraph after it.
      if (!paragraph_.empty()) end_paragraph();
      blocks_.push_back(page_break());
    } else if (name == U"pard") {
      // Clears the character marks along with the paragraph's own settings, but leaves the size in
      // force.
      bold_ = italic_ = underline_ = heading_ = first_line_indented_ = left_indented_ = false;
      if (against_.exact && trimmed_utf8(paragraph_).empty()) clear_paragraph();
    } else if (name == U"fi") {
      first_line_indented_ = word.parameter && *word.parameter != 0;
    } else if (name == U"li") {
      left_indented_ = word.parameter && *word.parameter != 0;
    } else if (name == U"b") {
      bold_ = !word.parameter || *word.parameter != 0;
    } else if (name == U"i") {
      italic_ = !word.parameter || *word.parameter != 0;
    } else if (name == U"fs") {
      if (word.parameter && *word.parameter > 0) size_ = *word.parameter;
      // The document's own group is the outermost one: a size set inside another is a run's.
      if (word.parameter && *word.parameter > 0 && depth_ > 1) group_size_ = *word.parameter;
    } else if (name == U"plain") {
      bold_ = italic_ = underline_ = false;
      size_ = kDefaultSize;
      group_size_ = 0;
    } else if (name == U"ul") {
      underline_ = !word.parameter || *word.parameter != 0;
    } else if (name == U"ulnone") {
      underline_ = false;
    } else if (name == U"s") {
      // The style number itself is taken as the heading level, with no look at the stylesheet,
      // which is skipped. Other numbers leave the heading state as it was.
      if (word.parameter && *word.parameter >= 1 && *word.parameter <= 3) {
        heading_ = true;
        level_ = static_cast<std::uint8_t>(*word.parameter);
      }
    } else if (name == U"uc") {
      fallback_ = word.parameter ? std::clamp(*word.parameter, 0, 255) : 1;
    } else if (name == U"u") {
      if (word.parameter) unicode_escape(*word.parameter);
    } else if (name == U"fonttbl" || name == U"colortbl" || name == U"stylesheet" || name == U"info" ||
               name == U"nonshppict") {
      // Passing over "\nonshppict" keeps a picture from appearing twice, since that group repeats
      // the one in "\shppict" for older readers.
      skip_rest_of_group();
    } else if (name == U"pict") {
      picture();
    }
  }

  void unicode_escape(std::int32_t parameter) {
    // Writers give code units above 32767 as negative numbers, and the mask brings them back:
    // -10179 becomes 0xD83D.
    const std::uint32_t unit = static_cast<std::uint32_t>(parameter) & 0xFFFF;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (pending_high_ && low) {
      // Joins the halves of a pair: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200, which
      // is U+1F600.
      put(static_cast<char32_t>(0x10000 + ((*pending_high_ - 0xD800) << 10) + (unit - 0xDC00)));
      pending_high_.reset();
    } else {
      flush_pending_surrogate();
      if (high)
        pending_high_ = unit;
      else
        put(low ? U'\uFFFD' : static_cast<char32_t>(unit));
    }
    // Marked even when the unit is a high surrogate still waiting, so the marks in force at the
    // first half count for the character.
    mark_visible();
    // The fallback the writer put there for readers without Unicode.
    for (int units = fallback_; units > 0 && at_ < s_.size(); --units) {
      const char32_t c = s_[at_];
      // A brace ends the substitute early and is left for step, which has to see it to keep the
      // groups balanced. A control word below is left unread for the same reason: it may change
      // the formatting.
      if (c == '{' || c == '}') break;
      if (c == '\\') {
        if (at_ + 1 < s_.size() && is_ascii_letter(s_[at_ + 1])) break;
        at_ = std::min(s_.size(), at_ + (at_ + 1 < s_.size() && s_[at_ + 1] == '\'' ? 4 : 2));
      } else {
        ++at_;
      }
    }
  }

  // Passes over the rest of the current group, which then counts as closed.
  void skip_rest_of_group() {
    for (int count = 1; count > 0 && at_ < s_.size(); ++at_) {
      if (s_[at_] == '{')
        ++count;
      else if (s_[at_] == '}')
        --count;
      else if (s_[at_] == '\\')
        ++at_;
    }
    // A backslash at the very end can carry the position beyond the text, so it is drawn back to
    // the end.
    at_ = std::min(at_, s_.size());
    close_group();
  }

  // Text already gathered becomes a block first, so the picture keeps its place in the order. The
  // heading state is left alone, so text after the picture in the same paragraph has the same
  // level.
  void picture() {
    flush_pending_surrogate();
    if (!trimmed_utf8(paragraph_).empty()) {
      push_paragraph(paragraph_text());
      clear_paragraph();
      visible_ = false;
    }
    RtfBlock block;
    block.picture = read_rtf_picture();
    blocks_.push_back(std::move(block));
    // The closing brace was consumed while reading the picture, so step will not see it and the
    // group has to be closed by hand.
    close_group();
  }

  // From just after "\pict" to the group's closing brace: the format and the hexadecimal data
  // at the group's own level.
  RtfPictureField read_rtf_picture() {
    int count = 1;
    std::optional<RtfPicture> format;
    bool raw = false;
    std::string digits;
    while (at_ < s_.size()) {
      const char32_t c = s_[at_];
      if (c == '{') {
        ++count;
        ++at_;
      } else if (c == '}') {
        --count;
        ++at_;
        if (count < 1) break;
      } else if (c == '\\') {
        ++at_;
        std::u32string name;
        while (at_ < s_.size() && is_ascii_letter(s_[at_])) name += s_[at_++];
        if (at_ < s_.size() && s_[at_] == '-') ++at_;
        std::uint64_t number = 0;
        while (at_ < s_.size() && is_digit(s_[at_])) {
          // Capped at the length of the text, so many digits cannot overflow and a jump by this
          // number stays harmless to the arithmetic.
          number = std::min<std::uint64_t>(number * 10 + (s_[at_] - '0'), s_.size());
          ++at_;
        }
        if (at_ < s_.size() && s_[at_] == ' ') ++at_;
        // Words in nested groups are read past but have no effect; format and data count at the
        // picture's own level.
        if (count != 1) continue;
        if (name == U"pngblip") {
          format = RtfPicture{{}, "image/png", "png"};
        } else if (name == U"jpegblip") {
          format = RtfPicture{{}, "image/jpeg", "jpg"};
        } else if (name == U"bin") {
          raw = true;
          // Jumps over the raw data by its stated length, because bytes in it may look like braces
          // or backslashes. The picture is then reported as unreadable.
          at_ = std::min<std::size_t>(s_.size(), at_ + number);
        }
      } else {
        if (count == 1 && hex_value(c) >= 0) digits += static_cast<char>(c);
        ++at_;
      }
    }
    if (!format || raw) return RtfUnreadablePicture{};
    format->bytes.reserve(digits.size() / 2);
    // Two digits make a byte, so 89 50 4E 47 becomes the opening of a PNG file. An odd digit left
    // at the end is ignored.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
      format->bytes += static_cast<char>(hex_value(static_cast<unsigned char>(digits[i])) * 16 +
                                         hex_value(static_cast<unsigned char>(digits[i + 1])));
    const std::string_view bytes = format->bytes;
    // Both a declared format and a known opening signature are needed; without either the block
    // carries an unreadable picture, which is later counted as skipped.
    const bool png = bytes.size() >= 4 && bytes.substr(0, 4) == "\x89PNG";
    const bool jpeg = bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xD8";
    if (!png && !jpeg) return RtfUnreadablePicture{};
    return std::move(*format);
  }

  std::u32string s_;
  std::size_t at_ = 0;
  std::vector<RtfBlock> blocks_;
  std::u32string paragraph_;
  // The two `first_` marks mean something just while `visible_` is true.
  bool visible_ = false, first_bold_ = false, first_italic_ = false;
  bool bold_ = false, italic_ = false, underline_ = false, heading_ = false;
  bool first_line_indented_ = false;
  bool left_indented_ = false;
  bool bullet_word_ = false;
  static constexpr std::int32_t kDefaultSize = 24;  // half-points, RTF's default
  RtfSizes against_;
  std::int32_t size_ = kDefaultSize;
  std::int32_t group_size_ = 0;  // the size a group inside the document's set; 0 for none
  // Read just while `heading_` is set; it keeps its old value in between.
  std::uint8_t level_ = 0;
  int fallback_ = 1;
  std::vector<int> fallback_stack_;
  std::vector<std::uint8_t> marks_;  // the marks of each character of `paragraph_`
  std::vector<std::int32_t> sizes_;  // and its size
  // Bold, italic, underline and sizes of each open group.
  std::vector<std::tuple<bool, bool, bool, std::int32_t, std::int32_t>> format_stack_;
  // The number of open groups, 1 inside the document's own. "\fs" relies on this to tell a run's
  // size from the document's.
  long depth_ = 0;
  bool skipping_ = false;
  long skip_depth_ = 0;
  // The first half of a surrogate pair, held until the next character shows whether the second
  // half follows.
  std::optional<std::uint32_t> pending_high_;
};

}  // namespace

std::vector<RtfBlock> read_rtf_blocks(std::string_view rtf, RtfSizes sizes) {
  return RtfScanner(rtf, sizes).run();
}

std::int32_t rtf_body_size(std::string_view rtf, std::string_view title) {
  // Measured against a body of no size, every run carries the size it is set in.
  std::map<std::int32_t, std::size_t> characters;
  bool first = true;
  for (const RtfBlock& block : read_rtf_blocks(rtf, {RtfSizes::Base::body, 0})) {
    if (block.text.empty()) continue;
    // `first` stays true over empty blocks, so a page break or picture ahead of the title does not
    // hide it.
    const bool titles = first && !title.empty() && block.text == title;
    first = false;
    if (block.heading || titles) continue;
    for (const model::TextRun& run : block.runs) {
      if (!run.size_pt) continue;
      std::size_t count = 0;
      // Counts characters, not bytes, by leaving out UTF-8 continuation bytes, so accented text
      // weighs the same as plain text.
      for (const char c : run.text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
      characters[static_cast<std::int32_t>(*run.size_pt * 2)] += count;
    }
  }
  std::int32_t body = 24;
  std::size_t most = 0;
  // With no text counted the default of 24 stands; on a tie the smaller size wins, since the map
  // is in ascending order.
  for (const auto& [size, count] : characters)
    if (count > most) std::tie(body, most) = std::pair(size, count);
  return body;
}

std::optional<model::ContentNode> save_rtf_picture(ImportedPictures& pictures, const RtfPictureField& field) {
  if (std::holds_alternative<std::monostate>(field)) return std::nullopt;
  const auto* picture = std::get_if<RtfPicture>(&field);
  if (!picture || !pictures.folder) {
    ++pictures.skipped;
    return std::nullopt;
  }
  std::error_code error;
  // The folder is made when a picture first needs it, so an import without pictures leaves none
  // behind. The error-code form turns a failure into a skipped picture in place of an exception.
  std::filesystem::create_directories(*pictures.folder, error);
  if (error) {
    ++pictures.skipped;
    return std::nullopt;
  }
  auto staged =
      stage_picture(*pictures.folder, "picture." + picture->extension, picture->bytes, picture->media_type);
  auto* asset = std::get_if<model::ImageAsset>(&staged);
  if (!asset) {
    ++pictures.skipped;
    return std::nullopt;
  }
  model::ImageNode image = make_image_node("");
  // The id must be copied into the node before the next line moves the asset away.
  image.asset_id = asset->id;
  pictures.assets.push_back(std::move(*asset));
  return model::ContentNode(std::move(image));
}

}  // namespace sorvel::importers

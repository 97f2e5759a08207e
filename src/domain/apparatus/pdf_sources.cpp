// Reading facts out of PDF bytes without a PDF library: the bytes are the author's file, bounded
// by the caller, and only a few keys and text operators are looked at.
#include "src/domain/apparatus/pdf_sources.hpp"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::apparatus {
namespace {

constexpr std::size_t kDoiScan = 600'000;
// Checked between output chunks, so a stream can end up to one 64 KiB buffer above this limit.
constexpr std::size_t kMaxInflated = 16u << 20;       // per stream
constexpr std::size_t kMaxInflatedTotal = 64u << 20;  // per file: a small file can inflate hugely

bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
// The characters that end a name, number or operator. string_value uses it to refuse longer keys,
// text_placements to cut tokens.
bool is_delimiter(char c) {
  return is_white(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '/' ||
         c == '{' || c == '}' || c == '%';
}

// The bytes of a literal string starting after its "(".
std::string literal_string(std::string_view in, std::size_t& at) {
  std::string out;
  // The caller has already consumed the opening parenthesis, hence depth 1. Balanced inner pairs
  // are kept as text: "a(b)c)" gives "a(b)c" and leaves `at` just behind the last ")". Without a
  // closing one, everything up to the end of the input is returned.
  int depth = 1;
  while (at < in.size()) {
    const char c = in[at++];
    if (c == '\\' && at < in.size()) {
      const char e = in[at++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        // A backslash before a line end joins the two lines and adds nothing to the string; CR LF
        // counts as one line end.
        case '\r':
          if (at < in.size() && in[at] == '\n') ++at;
          break;
        case '\n': break;
        default:
          if (e >= '0' && e <= '7') {
            int value = e - '0';
            // Up to three octal digits in all: "\101" is (1 * 8 + 0) * 8 + 1 = 65, an "A". The
            // mask below keeps the low byte of values above 255.
            for (int k = 0; k < 2 && at < in.size() && in[at] >= '0' && in[at] <= '7'; ++k) value = value * 8 + (in[at++] - '0');
            out += static_cast<char>(value & 0xFF);
          } else {
            out += e;
          }
      }
    } else if (c == '(') {
      ++depth;
      out += c;
    } else if (c == ')') {
      if (--depth == 0) break;
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

// Reads digit pairs after the "<" and steps over the ">"; characters that are no hex digits are
// skipped. If the input ends first, `at` comes out one past its size, so callers must compare it
// with "<" before using it.
std::string hex_string(std::string_view in, std::size_t& at) {
  std::string out;
  int high = -1;
  while (at < in.size() && in[at] != '>') {
    const char c = in[at++];
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) high = v;
    else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  // A last digit without a partner counts as if a 0 followed: "4A5" gives the bytes 0x4A and 0x50.
  if (high >= 0) out += static_cast<char>(high * 16);
  ++at;
  return out;
}

// PDF text strings as UTF-8.
std::string text_string(const std::string& raw) {
  // The byte-order mark FE FF announces big-endian UTF-16; an odd byte at the end is ignored.
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE && static_cast<unsigned char>(raw[1]) == 0xFF) {
    std::u32string chars;
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
      char32_t unit = (static_cast<unsigned char>(raw[i]) << 8) | static_cast<unsigned char>(raw[i + 1]);
      // A high surrogate joins with the low one behind it: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = U+1F600. Without a matching low one it becomes U+FFFD, and the next unit is then
      // decoded on its own.
      if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < raw.size()) {
        const char32_t low = (static_cast<unsigned char>(raw[i + 2]) << 8) | static_cast<unsigned char>(raw[i + 3]);
        if (low >= 0xDC00 && low < 0xE000) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        } else {
          unit = 0xFFFD;
        }
      } else if (unit >= 0xD800 && unit < 0xE000) {
        unit = 0xFFFD;
      }
      chars.push_back(unit);
    }
    return references::encode(chars);
  }
  if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    std::u32string chars = references::decode(raw.substr(3));
    return references::encode(chars);
  }
  std::u32string chars;
  for (unsigned char c : raw) chars.push_back(c);  // PDFDocEncoding agrees with Latin-1 where it matters
  return references::encode(chars);
}

// The string value of the first "/Key" followed by a string.
std::optional<std::string> string_value(std::string_view bytes, std::string_view key) {
  const std::string needle = "/" + std::string(key);
  // An occurrence whose value is something other than a string, such as a reference to another
  // object, is passed over and the search goes on behind it.
  for (std::size_t at = bytes.find(needle); at != std::string_view::npos; at = bytes.find(needle, at + 1)) {
    std::size_t p = at + needle.size();
    if (p < bytes.size() && !is_delimiter(bytes[p])) continue;  // "/TitleX"
    while (p < bytes.size() && is_white(bytes[p])) ++p;
    if (p >= bytes.size()) return std::nullopt;
    if (bytes[p] == '(') {
      ++p;
      return text_string(literal_string(bytes, p));
    }
    // "<<" opens a dictionary, so just a single "<" is read as a hex string.
    if (bytes[p] == '<' && (p + 1 >= bytes.size() || bytes[p + 1] != '<')) {
      ++p;
      return text_string(hex_string(bytes, p));
    }
  }
  return std::nullopt;
}

// Looks for "10.", at least one digit, a slash and a suffix that runs to white space, a bracket or
// a quote. Punctuation at the end is taken as the sentence's: "10.1000/abc.)" gives "10.1000/abc".
std::optional<std::string> doi_in_text(std::string_view text) {
  for (std::size_t at = text.find("10."); at != std::string_view::npos; at = text.find("10.", at + 1)) {
    std::size_t p = at + 3;
    const std::size_t digits = p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
    if (p == digits || p >= text.size() || text[p] != '/') continue;
    ++p;
    const std::size_t suffix = p;
    while (p < text.size() && !is_white(text[p]) && text[p] != '(' && text[p] != ')' && text[p] != '<' &&
           text[p] != '>' && text[p] != '"' && text[p] != '[' && text[p] != ']')
      ++p;
    std::string_view doi = text.substr(at, p - at);
    while (!doi.empty() && (doi.back() == ':' || doi.back() == ';' || doi.back() == ',' || doi.back() == '.'))
      doi.remove_suffix(1);
    // `suffix - at` is the length of the prefix with its slash, so this asks for a suffix that is
    // not empty. "10.1000/;" shrinks to "10.1000/" and is refused, and the search continues.
    if (doi.size() > suffix - at) return std::string(doi);
  }
  return std::nullopt;
}

// Damaged or cut-off data is not an error as long as something came out: the chunks stored before
// the failure are returned. nullopt means that zlib could not start or gave no bytes at all.
std::optional<std::string> inflate_stream(std::string_view data) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[65536];
  int rc = Z_OK;
  while (rc == Z_OK && out.size() <= kMaxInflated) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    out.append(buffer, sizeof buffer - z.avail_out);
    // Z_BUF_ERROR means that no progress was possible. Used-up input with room left in the buffer
    // means that nothing more can come. Both stop the loop for streams that lack their end.
    if (rc == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out != 0)) break;
  }
  inflateEnd(&z);
  if (out.empty()) return std::nullopt;
  return out;
}

// The content of every stream, inflated when it says /FlateDecode, in file order.
std::vector<std::string> stream_contents(std::string_view bytes) {
  std::vector<std::string> streams;
  std::size_t total = 0;
  for (std::size_t at = bytes.find("stream"); at != std::string_view::npos; at = bytes.find("stream", at + 6)) {
    // "endstream" contains the keyword too and must not open a stream.
    if (at >= 3 && bytes.substr(at - 3, 3) == "end") continue;
    std::size_t start = at + 6;
    // The line end after the keyword is not part of the data; left in, it would stand where zlib
    // expects its header.
    if (start < bytes.size() && bytes[start] == '\r') ++start;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
    // The data runs to the next "endstream"; a length given in the dictionary is not consulted. A
    // line break before that keyword stays in the data, where inflate leaves it unread behind the
    // end of the compressed stream.
    const std::size_t end = bytes.find("endstream", start);
    if (end == std::string_view::npos) break;
    const std::size_t dict = bytes.rfind("<<", at);
    const bool flate = dict != std::string_view::npos && bytes.substr(dict, at - dict).find("/FlateDecode") != std::string_view::npos;
    const std::string_view data = bytes.substr(start, end - start);
    if (flate) {
      if (auto inflated = inflate_stream(data)) streams.push_back(std::move(*inflated));
    } else {
      streams.emplace_back(data);
    }
    if (!streams.empty()) total += streams.back().size();
    // Tested after the stream was stored, so the one that crosses the limit is still part of the
    // result.
    if (total > kMaxInflatedTotal) break;
    // The loop goes on six bytes further, which lies inside "endstream" and beyond the start of
    // its "stream".
    at = end;
  }
  return streams;
}

// One shown string: its start and its font size. Coordinates come from the text matrix alone; a
// "cm" transformation around the text is not applied.
struct Line {
  double x = 0, y = 0, size = 0;
};

// Text placements of a content stream: where each shown string starts, with the font size in
// force (the text matrix's scale applied). Enough of the text operators for laid-out books.
std::vector<Line> text_placements(std::string_view content) {
  std::vector<Line> lines;
  // Numbers gather here until an operator arrives, which takes them from the end; the list is
  // emptied after each operator, known or not.
  std::vector<double> operands;
  double tf = 0, leading = 0;
  double a = 1, d = 1, e = 0, f = 0;      // text matrix (scale and translation)
  double la = 1, ld = 1, le = 0, lf = 0;  // line matrix
  bool in_text = false;
  std::size_t at = 0;
  // Moves count from the start of the current line, not from where the last string ended, and are
  // scaled by the line matrix: with a scale of 12, a tx of 2 moves 24. The text matrix then
  // restarts from the new line.
  const auto next_line = [&](double tx, double ty) {
    le += tx * la;
    lf += ty * ld;
    a = la, d = ld, e = le, f = lf;
  };
  while (at < content.size()) {
    const char c = content[at];
    if (is_white(c)) {
      ++at;
      continue;
    }
    if (c == '%') {
      while (at < content.size() && content[at] != '\n' && content[at] != '\r') ++at;
      continue;
    }
    if (c == '(' || c == '<' || c == '[') {
      if (c == '(') {
        ++at;
        (void)literal_string(content, at);
      } else if (c == '<' && at + 1 < content.size() && content[at + 1] == '<') {
        // Just the brackets of a dictionary are skipped; its contents run through the loop as
        // ordinary tokens.
        at += 2;
      } else if (c == '<') {
        ++at;
        (void)hex_string(content, at);
      } else {
        // This first search tells whether there is any "]" at all; if not, the rest of the content
        // is given up. The loop below finds the one that really ends the array. Kerning numbers
        // inside are skipped with it and so never become operands.
        const std::size_t close = content.find(']', at);
        // A TJ array: strings inside may hold "]", so skip strings while looking for the end.
        std::size_t p = at + 1;
        while (p < content.size() && content[p] != ']') {
          if (content[p] == '(') {
            ++p;
            (void)literal_string(content, p);
          } else {
            ++p;
          }
        }
        at = close == std::string_view::npos ? content.size() : p + 1;
      }
      continue;
    }
    std::size_t end = at;
    while (end < content.size() && !is_delimiter(content[end])) ++end;
    // A delimiter that nothing above handled, such as the "/" of a name. The name itself then
    // passes as an unknown operator and empties the operands: in "/F1 12 Tf" the "F1" does so
    // before 12 is read.
    if (end == at) {
      ++at;
      continue;
    }
    const std::string token(content.substr(at, end - at));
    at = end;
    char* stop = nullptr;
    const double number = std::strtod(token.c_str(), &stop);
    // The whole token must be a number. The test of its first character is needed because strtod
    // also accepts words such as "inf" and "nan".
    if (stop && *stop == '\0' && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' ||
                                  token[0] == '.' || token[0] == '+')) {
      operands.push_back(number);
      continue;
    }
    // Counts from the end, 1 being the last operand; a missing one reads as 0.
    const auto arg = [&](std::size_t from_end) { return operands.size() >= from_end ? operands[operands.size() - from_end] : 0.0; };
    if (token == "BT") {
      in_text = true;
      // Each text object starts from identity matrices, while font size and leading carry over
      // from the one before.
      a = d = la = ld = 1;
      e = f = le = lf = 0;
    } else if (token == "ET") {
      in_text = false;
    } else if (token == "Tf") {
      tf = arg(1);
    } else if (token == "TL") {
      leading = arg(1);
    } else if (token == "Tm" && operands.size() >= 6) {
      // The operands are a b c d e f, so the sixth from the end is the horizontal scale and the
      // third the vertical: "1 0 0 1 72 700 Tm" puts the start at 72, 700. The line matrix is set
      // too, because later moves build on it.
      a = la = arg(6), d = ld = arg(3), e = le = arg(2), f = lf = arg(1);
    } else if (token == "Td") {
      next_line(arg(2), arg(1));
    } else if (token == "TD") {
      // TD also sets the leading: "0 -14 TD" makes it 14, so that a following T* moves down
      // another 14.
      leading = -arg(1);
      next_line(arg(2), arg(1));
    } else if (token == "T*") {
      next_line(0, -leading);
    } else if ((token == "Tj" || token == "TJ" || token == "'" || token == "\"") && in_text) {
      // These two operators go to the next line before they show their string, so the move must
      // come before the placement is recorded.
      if (token == "'" || token == "\"") next_line(0, -leading);
      // Files may set size 1 and scale by the matrix: 1 Tf with a vertical scale of 11 gives 11. A
      // mirrored matrix has a negative scale, hence the absolute value; without a font size
      // nothing is recorded.
      const double size = std::abs(tf * d);
      // Showing text does not advance the position here, so strings shown without a move between
      // them share one start.
      if (size > 0) lines.push_back({e, f, size});
    }
    operands.clear();
  }
  return lines;
}

float hundredths(double v) { return static_cast<float>(std::round(v * 100.0) / 100.0); }

// On a tie the smallest key wins, since the map runs upwards and a later key needs a strictly
// higher count. An empty map gives a default key, so callers check for that first.
template <class Key>
Key most_common(const std::map<Key, int>& counts) {
  Key best{};
  int n = -1;
  for (const auto& [k, c] : counts)
    if (c > n) best = k, n = c;
  return best;
}

}  // namespace

model::PdfSourceMetadata read_pdf_metadata(std::string_view bytes) {
  model::PdfSourceMetadata meta;
  // The information dictionary may sit in a compressed object stream.
  std::vector<std::string> streams;
  bool streams_read = false;
  // Looks in the plain bytes first. The streams are inflated at most once, on the first key that
  // is not found there, and are then kept for the keys that follow.
  const auto find = [&](std::string_view key) -> std::optional<std::string> {
    if (auto value = string_value(bytes, key)) return value;
    if (!streams_read) streams = stream_contents(bytes), streams_read = true;
    for (const std::string& stream : streams)
      if (stream.find("/Type/ObjStm") == std::string::npos)
        if (auto value = string_value(stream, key)) return value;
    return std::nullopt;
  };
  meta.title = find("Title");
  meta.author = find("Author");
  meta.subject = find("Subject");
  meta.creation_date = find("CreationDate");
  meta.doi = find("doi");
  if (!meta.doi) meta.doi = find("DOI");
  if (!meta.doi) meta.doi = doi_in_text(bytes.substr(0, std::min(bytes.size(), kDoiScan)));
  return meta;
}

model::PageMeasurement measure_pdf_bytes(std::string_view bytes) {
  model::PageMeasurement m;
  using model::MeasureConfidence;
  std::optional<double> width, height, x0, y0;
  const std::vector<std::string> streams = stream_contents(bytes);
  // Views either the input or one of `streams`, so both must stay unchanged while the box is read.
  std::string_view boxed = bytes;
  if (bytes.find("/MediaBox") == std::string_view::npos) {
    // Page dictionaries may sit in a compressed object stream.
    for (const std::string& stream : streams)
      if (stream.find("/MediaBox") != std::string::npos) {
        boxed = stream;
        break;
      }
  }
  if (const std::size_t box = boxed.find("/MediaBox"); box != std::string_view::npos) {
    const std::size_t open = boxed.find('[', box);
    const std::size_t close = open == std::string_view::npos ? open : boxed.find(']', open);
    // The bracket must open close behind the key. Otherwise a box given as a reference would pick
    // up the numbers of some later array.
    if (close != std::string_view::npos && open - box < 16) {
      // A copy, because strtod needs a terminated string, which a view into the file does not
      // offer.
      std::string inside(boxed.substr(open + 1, close - open - 1));
      double v[4];
      int n = 0;
      for (char* p = inside.data(); n < 4;) {
        char* stop = nullptr;
        v[n] = std::strtod(p, &stop);
        if (stop == p) break;
        p = stop;
        ++n;
      }
      // Four numbers and a positive size are required. "0 0 432 648" gives 432 / 72 = 6 by 648 /
      // 72 = 9 inches. The corner is kept because margins are measured from it, not from zero.
      if (n == 4 && v[2] > v[0] && v[3] > v[1]) {
        x0 = v[0], y0 = v[1], width = v[2] - v[0], height = v[3] - v[1];
        m.trim_width_in = model::MeasuredValue{hundredths(*width / 72.0), MeasureConfidence::Exact};
        m.trim_height_in = model::MeasuredValue{hundredths(*height / 72.0), MeasureConfidence::Exact};
      }
    }
  }
  std::vector<Line> lines;
  // Margins are distances to the page box, so without one no text is measured and all the values
  // end up as not measured.
  if (width) {
    for (const std::string& content : streams) {
      lines = text_placements(content);
      // A stream with fewer than three placements is passed over; the first with three or more is
      // the one measured.
      if (lines.size() >= 3) break;
      lines.clear();
    }
  }
  if (!lines.empty()) {
    std::map<double, int> sizes;
    // Sizes are counted in tenths of a point, so that 10.98 and 11 fall together. The most
    // frequent one is the body size, and placements that differ from it, such as headings or note
    // marks, are left out below.
    for (const Line& l : lines) ++sizes[std::round(l.size * 10) / 10];
    const double body = most_common(sizes);
    std::vector<Line> body_lines;
    for (const Line& l : lines)
      if (std::abs(l.size - body) < 0.05) body_lines.push_back(l);
    // One placement per baseline: the leftmost start.
    std::map<double, double, std::greater<>> starts;  // y -> x, top first
    for (const Line& l : body_lines) {
      // Baselines are compared in tenths of a point too, so tiny differences do not split a line
      // in two.
      const double y = std::round(l.y * 10) / 10;
      auto [it, fresh] = starts.try_emplace(y, l.x);
      if (!fresh) it->second = std::min(it->second, l.x);
    }
    std::map<double, int> gaps, lefts;
    double previous = NAN;
    // Walks down the page: baselines 700, 686 and 672 with a body size of 11 count a gap of 14
    // twice, since 14 is above 0.8 * 11 = 8.8, and the leading becomes 14.
    for (const auto& [y, x] : starts) {
      // Gaps below most of a line are sub- and superscripts, not the leading.
      if (!std::isnan(previous) && previous - y > body * 0.8) ++gaps[std::round((previous - y) * 10) / 10];
      previous = y;
      ++lefts[std::round(x * 10) / 10];
    }
    const double left = lefts.begin()->first;  // the text block's edge: the smallest start
    std::map<double, int> indents;
    // Starts more than half a point but less than six ems right of the edge count as indents, in
    // ems: with the edge at 72 and a body size of 11, a start at 88.5 gives 16.5 / 11 = 1.5.
    for (const auto& [x, n] : lefts)
      if (x - left > 0.5 && x - left < body * 6) indents[std::round((x - left) / body * 100) / 100] += n;
    const double top_baseline = starts.begin()->first;
    const double bottom_baseline = starts.rbegin()->first;
    // The top of the letters is taken as three quarters of the type size above the first baseline:
    // with a page 648 high, size 12 and a baseline at 585, that is 594, and the margin is 54 / 72
    // = 0.75 inches.
    m.margin_top_in = model::MeasuredValue{hundredths((*y0 + *height - (top_baseline + body * 0.75)) / 72.0), MeasureConfidence::Measured};
    m.margin_bottom_in = model::MeasuredValue{hundredths((bottom_baseline - *y0) / 72.0), MeasureConfidence::Measured};
    m.margin_left_in = model::MeasuredValue{hundredths((left - *x0) / 72.0), MeasureConfidence::Measured};
    m.type_size_pt = model::MeasuredValue{hundredths(body), MeasureConfidence::Measured};
    if (!gaps.empty()) m.leading_pt = model::MeasuredValue{hundredths(most_common(gaps)), MeasureConfidence::Measured};
    if (!indents.empty()) m.paragraph_indent_em = model::MeasuredValue{hundredths(most_common(indents)), MeasureConfidence::Measured};
    // The left margin is taken to repeat on the right: a page 432 wide with 54 on the left leaves
    // 324, or 4.5 inches. If nothing is left, both inferred values stay unset.
    const double measure = *width - 2 * (left - *x0);
    if (measure > 0) {
      m.measure_in = model::MeasuredValue{hundredths(measure / 72.0), MeasureConfidence::Inferred};
      m.margin_right_in = model::MeasuredValue{hundredths((left - *x0) / 72.0), MeasureConfidence::Inferred};
    }
  }
  // Names each value that stayed empty. A measured field missing from this table would be absent
  // without being reported.
  const std::pair<const char*, const std::optional<model::MeasuredValue>*> keys[] = {
      {"trimWidthIn", &m.trim_width_in},     {"trimHeightIn", &m.trim_height_in},
      {"marginTopIn", &m.margin_top_in},     {"marginBottomIn", &m.margin_bottom_in},
      {"marginLeftIn", &m.margin_left_in},   {"marginRightIn", &m.margin_right_in},
      {"typeSizePt", &m.type_size_pt},       {"leadingPt", &m.leading_pt},
      {"measureIn", &m.measure_in},          {"paragraphIndentEm", &m.paragraph_indent_em}};
  for (const auto& [key, value] : keys)
    if (!*value) m.could_not_measure.emplace_back(key);
  return m;
}

}  // namespace sorvel::domain::apparatus

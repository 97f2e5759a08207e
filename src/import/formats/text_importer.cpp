/*
 * Turns plain text into a book by walking it line by line, and offers file reading, lossy decoding
 * and title-making that other importers can use. The splitter gathers lines into a pending
 * paragraph, and a blank line, an indent or a recognised heading flushes it into the open chapter.
 * Headings are found by three tests on a single line: a known section name, a numbered division,
 * or a line all in capitals. The file reader accepts valid UTF-8 and nothing else, then builds the
 * book and reports its progress at each stage.
 */
#include "src/import/formats/text_importer.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "json/text.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "src/import/assembly/title_from_filename.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::importers {
namespace {

std::string_view trim_unicode(std::string_view text) {
  auto is_white = [](std::string_view t, std::size_t at, std::size_t& length) {
    UChar32 c = 0;
    int32_t i = static_cast<int32_t>(at);
    // Malformed bytes decode to a negative value, which does not count as white space, so trimming
    // stops at them. The length is set in either case.
    U8_NEXT(reinterpret_cast<const uint8_t*>(t.data()), i, static_cast<int32_t>(t.size()), c);
    length = static_cast<std::size_t>(i) - at;
    return c >= 0 && u_isUWhiteSpace(c);
  };
  std::size_t length = 0;
  while (!text.empty() && is_white(text, 0, length)) text.remove_prefix(length);
  // From the end: step back over continuation bytes to the start of the last character.
  while (!text.empty()) {
    // A no-break space is the bytes C2 A0: the search starts on A0, steps back to C2, and both
    // bytes go together.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_white(text, start, length)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// The whole line has to match after trailing dots and colons are cut, so "Prologue:" is a heading
// and "Prologue to war" is not.
bool is_named_section(std::string_view line) {
  std::string lower = domain::full_lowercase(line);
  while (!lower.empty() && (lower.back() == '.' || lower.back() == ':')) lower.pop_back();
  return lower == "preface" || lower == "prologue" || lower == "epilogue" || lower == "interlude" ||
         lower == "afterword" || lower == "introduction";
}

bool is_numbered_division(std::string_view line) {
  const std::string lower = domain::full_lowercase(line);
  for (std::string_view word : {"chapter", "part"}) {
    // A bare "Chapter" is as long as the word itself and is passed over, since a number has to
    // follow.
    if (lower.size() <= word.size() || lower.rfind(word, 0) != 0) continue;
    // Any Unicode white space may follow the word ("Chapter\u00A012").
    if (persistence::unicode_space_length(lower, word.size()) == 0) continue;
    std::string_view rest = trim_unicode(std::string_view(lower).substr(word.size()));
    std::size_t cut = rest.size();
    // The number ends at the earliest mark: "chapter 12: the storm" leaves "12: the storm", cut at
    // 2, so the token is "12". A mark that is not found gives npos, which the minimum ignores.
    for (std::string_view mark : {"-", ".", ":", "\u2013", "\u2014"}) cut = std::min(cut, rest.find(mark));
    const std::string_view token = trim_unicode(rest.substr(0, cut));
    // Needed because the digit test below holds for an empty token, as in "Chapter - ".
    if (token.empty()) continue;
    const bool digits = std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits || is_roman_numeral(token) || is_number_word(token)) return true;
  }
  return false;
}

bool is_capitals_heading(std::string_view line) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(line.data(), static_cast<int32_t>(line.size())));
  int letters = 0;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    if ((c < 0x80 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) || (c >= 0xAA && u_isUAlphabetic(c)))
      ++letters;
  }
  // Fewer than three letters is too little to judge by, so a line such as "A." or "* * *" is no
  // heading.
  if (letters < 3) return false;
  icu::UnicodeString upper = text;
  // Locale-free: the user's locale must not change which lines are headings.
  upper.toUpper(icu::Locale::getRoot());
  if (upper != text) return false;
  // A line that opens with a quotation mark is taken as speech, however loud, and not as a
  // heading.
  const UChar32 first = text.char32At(0);
  if (first == 0x22 || first == 0x27 || first == 0x2018 || first == 0x2019 || first == 0x201C ||
      first == 0x201D || first == 0x201E)
    return false;
  // Closing quotes and "!" or "?" are peeled off so that the last test sees what stands before
  // them. "WHO IS THERE?" passes, while a line that then ends in a full stop or an ellipsis reads
  // as a sentence and is refused.
  while (text.length() > 0) {
    const UChar32 last = text.char32At(text.length() - 1);
    if (last == 0x22 || last == 0x201D || last == 0x2019 || last == 0x27 || last == '!' || last == '?')
      text.truncate(text.moveIndex32(text.length(), -1));
    else
      break;
  }
  if (text.length() == 0) return true;
  const UChar32 last = text.char32At(text.length() - 1);
  return last != '.' && last != 0x2026;
}

}  // namespace

std::string decode_text_lossy(std::string_view bytes) { return json::replace_invalid_utf8(bytes); }

std::vector<model::Section> split_text_into_chapters(std::string_view text, bool recognise_headings,
                                                     const std::string& default_title) {
  while (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
  std::vector<model::Section> chapters;
  std::optional<model::Chapter> current;
  std::vector<std::string> pending;
  std::uint32_t counter = 0;

  // Joins the pending lines with single spaces, so hard-wrapped text becomes one paragraph. It
  // appends to the open chapter, so it must run before that chapter is finished.
  auto flush_paragraph = [&] {
    std::string joined;
    for (const auto& line : pending) joined += (joined.empty() ? "" : " ") + line;
    pending.clear();
    const std::string_view paragraph = trim_unicode(joined);
    if (!paragraph.empty() && current) current->nodes.push_back(text_paragraph_node(std::string(paragraph)));
  };
  auto finish_chapter = [&] {
    if (current) chapters.emplace_back(std::move(*current));
    // Moving the value out leaves the optional still engaged, so it has to be emptied by hand or
    // the chapter would count as open.
    current.reset();
  };

  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = trim_unicode(raw);
    if (line.empty()) {
      flush_paragraph();
      continue;
    }
    // Looks at the raw line because trimming has removed the indent. A line that is not blank has
    // at least one raw character, so front() is valid here.
    const bool indented = raw.front() == ' ' || raw.front() == '\t';
    // The limit is in bytes, so accented text reaches it sooner. A line in capitals must also
    // start a paragraph, because one in the middle of wrapped text is more likely emphasis; the
    // other two kinds break into a paragraph.
    if (recognise_headings && !indented && line.size() < 60 &&
        (is_named_section(line) || is_numbered_division(line) ||
         (pending.empty() && is_capitals_heading(line)))) {
      flush_paragraph();
      finish_chapter();
      current = new_chapter(std::string(line), ++counter);
      continue;
    }
    // A tab or three spaces start a new paragraph without a blank line. One or two spaces continue
    // the old one, though they still keep the line from being a heading.
    if ((raw.front() == '\t' || raw.rfind("   ", 0) == 0) && current) flush_paragraph();
    if (!current) current = new_chapter(default_title, ++counter);
    pending.emplace_back(line);
  }
  // The last paragraph goes in before its chapter is closed; without this order it would be lost.
  flush_paragraph();
  finish_chapter();
  return chapters;
}

model::Book text_to_book(std::string_view text, std::string title, ChapterSplit split,
                         const std::string& single_title) {
  // Without splitting, all the text goes into one chapter under `single_title`. Otherwise
  // "Untitled" names the chapter for text ahead of the first heading.
  auto sections = split == ChapterSplit::Never ? split_text_into_chapters(text, false, single_title)
                                               : split_text_into_chapters(text, true, "Untitled");
  return new_imported_book(std::move(title), std::move(sections));
}

std::string book_title_from_path(const std::filesystem::path& path) {
  // A name that is not valid UTF-8 gives no title rather than one with broken characters.
  const std::string stem = path.stem().string();
  std::string title = json::is_valid_utf8(stem) ? title_from_filename(stem) : std::string();
  return title.empty() ? "Imported Book" : title;
}

Result<std::string> read_manuscript_bytes(const std::filesystem::path& path) {
  // A folder answers as reading it does ("Is a directory"); FIFOs and devices are still refused
  // unread, since reading one whole could block for ever or never end.
  if (auto seen = persistence::followed_metadata(path); seen && *seen && S_ISDIR((*seen)->st_mode))
    return make_error("Cannot read file: " + persistence::os_error_text(EISDIR));
  // Whole, at any size, as the Markdown reader reads its file.
  auto bytes = persistence::read_whole_file(path, persistence::FileKind::Book, persistence::Links::Follow);
  if (!bytes) return make_error("Cannot read file: " + bytes.error());
  return bytes;
}

Result<model::Book> read_text_manuscript(const std::filesystem::path& path, ChapterSplit split,
                                         const ImportProgress& progress) {
  report(progress, "reading", 0);
  auto bytes = read_manuscript_bytes(path);
  if (!bytes) return std::move(bytes).take_error();
  // Stricter than decode_text_lossy: broken bytes refuse the file here and are not replaced.
  if (!json::is_valid_utf8(*bytes)) return make_error("Cannot read file: stream did not contain valid UTF-8");
  report(progress, "parsing", 1);
  const std::string title = book_title_from_path(path);
  // The title serves twice, as the book's and as the single chapter's when the text is not split.
  model::Book book = text_to_book(*bytes, title, split, title);
  report(progress, "building", 4);
  return book;
}

}  // namespace sorvel::importers

/*
 * Builds the labels, file names and folder names of exported releases from a book's title, its
 * print settings, a format and a date. A title is first cleaned into a file-name stem and then
 * joined with the format's label and the date, while a pack folder is named from a slug of its
 * preset. The code only composes names: it neither creates a file or folder nor looks for an
 * existing one.
 */
#include "src/export/release/release_names.hpp"

#include <vector>

#include "src/export/common/export_numbers.hpp"
#include "src/export/common/folders/export_folders.hpp"
#include "src/export/review/review_copies.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::exporting {
namespace {

std::string trim_size(const model::Book& book) {
  const auto& page = book.export_settings.print.page_settings;
  return shortest_float(static_cast<float>(page.trim_width_in)) + "\u00d7" +
         shortest_float(static_cast<float>(page.trim_height_in));
}

// Windows reserves these names with any extension too, so only the part before the first dot
// counts: "con.notes" is tested as "CON". "COM10" has five characters and passes.
bool is_device_name(std::string_view stem) {
  std::string head(stem.substr(0, stem.find('.')));
  for (auto& c : head)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (head == "CON" || head == "PRN" || head == "AUX" || head == "NUL") return true;
  return head.size() == 4 && (head.starts_with("COM") || head.starts_with("LPT")) && head[3] >= '1' &&
         head[3] <= '9';
}

}  // namespace

std::string safe_title_stem(std::string_view title) {
  std::string cleaned;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // Plain char may be signed; without the cast every byte from 0x80 up would be negative and
    // fall under the control-character test.
    const auto c = static_cast<unsigned char>(title[i]);
    // U+0080 to U+009F are C2 80 … C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(title[i + 1]) <= 0x9F) {
      cleaned += ' ';
      ++i;
    } else if (c < 0x20 || c == 0x7F ||
               std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      cleaned += ' ';
    } else {
      cleaned += static_cast<char>(c);
    }
  }
  // Runs of any Unicode white space become one space.
  std::string joined;
  // Replaced characters merge with the blanks around them here: "One: Two" first becomes "One" and
  // "Two" with two spaces between, then "One Two".
  for (std::string_view word : persistence::split_on_unicode_space(cleaned)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  // Dots and spaces are trimmed at both ends, since Windows drops them at the end of a name and a
  // leading dot hides a file on Unix.
  const auto first = joined.find_first_not_of(" .");
  std::string stem = first == std::string::npos
                         ? std::string()
                         : joined.substr(first, joined.find_last_not_of(" .") - first + 1);
  if (stem.empty()) return "book";
  if (stem.size() > 140) {
    // stem[140] is the first byte to go. If it continues a character, the cut moves back to that
    // character's lead byte: a three-byte character at 139 to 141 gives a cut of 139.
    std::size_t cut = 140;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  // Tested last, on the final stem. The prefix changes the part before the first dot, so "aux.v2"
  // becomes "book-aux.v2".
  if (is_device_name(stem)) stem = "book-" + stem;
  return stem;
}

std::string release_format_label(const model::Book& book, model::ReleaseFormat format) {
  using F = model::ReleaseFormat;
  switch (format) {
    case F::kindle_epub:
      return "Kindle EPUB";
    case F::apple_epub:
      return "Apple Books EPUB";
    case F::kobo_epub:
      return "Kobo EPUB";
    case F::generic_epub:
      return "EPUB";
    case F::arc_epub:
      return "Review EPUB";
    case F::print_pdf:
      // Every binding other than "hardback" is labelled as a paperback.
      return std::string(book.export_settings.print.binding == "hardback" ? "Hardback " : "Paperback ") +
             trim_size(book);
    case F::large_print_pdf:
      return "Large print " + trim_size(book);
  }
  return "EPUB";
}

std::string release_artifact_file_name(const model::Book& book, model::ReleaseFormat format, std::string_view date) {
  const bool pdf =
      format == model::ReleaseFormat::print_pdf || format == model::ReleaseFormat::large_print_pdf;
  return safe_title_stem(book.metadata.title) + " \u2013 " + release_format_label(book, format) + " \u2013 " +
         std::string(date) + (pdf ? ".pdf" : ".epub");
}

std::filesystem::path release_pack_folder_path(const std::filesystem::path& project, std::string_view preset_name) {
  auto slug = slugify(preset_name);
  if (slug.empty()) slug = "release";
  return project / "exports" / (utc_date_text() + "-" + slug);
}

// A fixed identifier that, unlike the label, does not depend on the book; the pointer is to a
// string literal and needs no freeing.
const char* release_format_name(model::ReleaseFormat format) {
  using F = model::ReleaseFormat;
  switch (format) {
    case F::kindle_epub:
      return "kindle_epub";
    case F::apple_epub:
      return "apple_epub";
    case F::kobo_epub:
      return "kobo_epub";
    case F::generic_epub:
      return "generic_epub";
    case F::print_pdf:
      return "print_pdf";
    case F::large_print_pdf:
      return "large_print_pdf";
    case F::arc_epub:
      return "arc_epub";
  }
  return "generic_epub";
}

}  // namespace sorvel::exporting

/*
 * Lays out a structured brief as a PDF in memory and, if asked, saves it to a file. Rendering
 * creates the document with its first page, embeds the regular and bold faces, then draws all text
 * through one cursor that holds the current layer and height. A line is drawn at the cursor before
 * the cursor steps down, and a step below the lowest height opens a new page, so text has to be
 * sent in reading order. The first step that fails ends the work and its message becomes the
 * error.
 */
#include "src/app/version/sorvel_version.hpp"
#include "src/domain/print_checks/brief/brief_pdf.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "pdfwriter/pdfwriter.hpp"
#include "src/fonts/faces/font_file_facts.hpp"
#include "src/fonts/faces/loaded_face.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/pdf/emission.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::domain {
namespace pw = sorvel::pdfwriter;

namespace {

constexpr double kPageWidthMm = 210, kPageHeightMm = 297;
// Heights count upward from the foot of the page, so 277 leaves 20 mm at the head. Plain lines
// stand at 277, 271.6 and so on down to 28.6, which makes 47 to a page when no extra space is
// added.
constexpr float kTopMm = 277, kLowestMm = 25.4f, kLineStepMm = 5.4f, kLeftMm = 20, kNoteLeftMm = 24;

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code
  // points: a two-byte "é" is one, but an "e" followed by a combining accent is two.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The same capitals in every locale: a Turkish one would dot the capital I.
std::string upper_cased(std::string_view text) {
  std::string out;
  // Full case mapping can lengthen the text: "ß" becomes "SS".
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace

Result<void> advance_brief_cursor(BriefCursor& cursor, pw::PdfDocument& document, float mm) {
  // The rest of a step that crosses the limit is dropped. From 26 mm a step of 5.4 gives 20.6, and
  // the next line starts at 277 on the new page, not lower.
  cursor.y -= mm;
  if (cursor.y >= kLowestMm) return {};
  auto page = pw::add_pdf_page(document, pw::mm_to_pt(kPageWidthMm), pw::mm_to_pt(kPageHeightMm), "brief");
  // On failure the cursor keeps the old page's layer with the lowered height, so a caller has to
  // stop drawing here.
  if (!page) return make_error("Could not write the brief: " + page.error().display_text());
  cursor.layer = page->layer;
  cursor.y = kTopMm;
  return {};
}

Result<fonts::FacePtr> embed_brief_font(fonts::DocumentFonts& document, const fonts::FontBytes& bytes) {
  if (!bytes) return make_error("Could not embed the brief font: the Work Sans face is not installed");
  auto font = pw::register_embedded_font(document.document(), *bytes);
  if (!font) return make_error("Could not embed the brief font: " + font.error().display_text());
  fonts::FacePtr face = fonts::read_font_metrics(*bytes);
  if (!face) return make_error("Could not read the brief font's metrics");
  // The lines are drawn through the document's fonts: they take this embedded font for the face.
  document.adopt_font_ref(*face, std::move(font).value());
  return face;
}

// Fills lines greedily. With width 10, "one two three" gives "one two" (7 characters), because
// adding a space and "three" would make 13, and then "three".
std::vector<std::string> wrap_brief_text(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  // Words are separated by any Unicode white space, a no-break space included.
  for (std::string_view word : persistence::split_on_unicode_space(text)) {
    if (line.empty()) {
      // The first word of a line is taken without a width test; this is how an overlong word gets
      // a line of its own.
      line = word;
    } else if (scalar_count(line) + 1 + scalar_count(word) <= width) {
      line += ' ';
      line += word;
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  }
  // The second condition covers text without words: one empty line still comes back, so an empty
  // footer or value takes up its line.
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

Result<std::string> render_brief_pdf(const model::BriefPdfPayload& brief) {
  const std::string producer = "Sorvel " + std::string(app::sorvel_version());
  auto made = pw::new_pdf_document(brief.title, pw::mm_to_pt(kPageWidthMm), pw::mm_to_pt(kPageHeightMm), "brief");
  pw::PdfDocument& document = *made.document;
  pw::set_pdf_creator(document);
  pw::document_info(document).producer = producer;
  pw::document_info(document).author = brief.author_name;
  fonts::DocumentFonts embedded(document);
  auto regular = embed_brief_font(embedded, fonts::builtin_face_bytes("Work Sans", fonts::FaceStyle::Regular));
  if (!regular) return std::move(regular).take_error();
  auto bold = embed_brief_font(embedded, fonts::builtin_face_bytes("Work Sans", fonts::FaceStyle::Bold));
  if (!bold) return std::move(bold).take_error();

  // The document is created with its first page, so the cursor starts on that page's layer without
  // adding one.
  BriefCursor cursor{made.layer, kTopMm};
  auto advance = [&](float mm) { return advance_brief_cursor(cursor, document, mm); };
  auto draw = [&](const fonts::FacePtr& face, std::string_view text, float size, float x) {
    fonts::emit_shaped_text(embedded, cursor.layer, *face, {}, text, size, x, cursor.y);
  };
  // Each line is drawn, then the cursor steps down by the line and any extra space.
  auto line = [&](const fonts::FacePtr& face, std::string_view text, float size, float x, float extra = 0) {
    draw(face, text, size, x);
    if (auto moved = advance(kLineStepMm); !moved) return moved;
    // The extra space is a second step. If the line step has just opened a page, the extra comes
    // off its top: with 1.5 the next line stands at 275.5.
    return extra > 0 ? advance(extra) : Result<void>{};
  };
  // Widths are counts of characters, not measured lengths, so each call pairs a count with its
  // type size and margin: 92 at 10 points, 96 for the indented notes at 8.5 and 100 for the footer
  // at 8.5.
  auto wrapped = [&](std::string_view text, std::size_t width, float size, float x) -> Result<void> {
    for (const auto& part : wrap_brief_text(text, width)) {
      if (auto done = line(*regular, part, size, x); !done) return done;
    }
    return {};
  };

  std::string byline = brief.book_title;
  if (!brief.author_name.empty()) byline += " \u2014 " + brief.author_name;
  if (auto r = line(*bold, brief.title, 16, kLeftMm, 1.5f); !r) return std::move(r).take_error();
  if (auto r = line(*regular, byline, 11, kLeftMm, 3); !r) return std::move(r).take_error();
  for (const auto& section : brief.sections) {
    if (auto r = advance(2); !r) return std::move(r).take_error();
    if (auto r = line(*bold, upper_cased(section.title), 9.5f, kLeftMm, 0.5f); !r) return std::move(r).take_error();
    for (const auto& field : section.fields) {
      // A field marked to be decided shows the marker even when it also holds a value.
      const std::string text = field.label + ": " + (field.decide ? brief.decide_marker : field.value);
      if (auto r = wrapped(text, 92, 10, kLeftMm); !r) return std::move(r).take_error();
      if (!field.note.empty()) {
        if (auto r = wrapped(field.note, 96, 8.5f, kNoteLeftMm); !r) return std::move(r).take_error();
      }
    }
  }
  if (auto r = advance(3); !r) return std::move(r).take_error();
  if (auto r = wrapped(brief.footer, 100, 8.5f, kLeftMm); !r) return std::move(r).take_error();

  auto saved = pw::save_pdf_document(document);
  if (!saved) return make_error("Could not write the brief: " + saved.error().display_text());
  return std::move(*saved);
}

Result<std::string> write_brief_pdf(const std::filesystem::path& output, const model::BriefPdfPayload& brief) {
  // The whole document is rendered before the path is touched, so a layout error writes nothing.
  auto bytes = render_brief_pdf(brief);
  if (!bytes) return std::move(bytes).take_error();
  // A failed write leaves any earlier file at the path whole.
  if (auto written = persistence::write_file_atomically(output, *bytes); !written)
    return make_error("Could not save the brief: " + written.error());
  return output.string();
}

}  // namespace sorvel::domain

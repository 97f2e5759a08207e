/*
 * Builds its books from a fixed word list and a generator with a fixed seed, so the same shape
 * gives the same text on each run. The novel is first assembled in memory, where its pictures are
 * mere asset entries; writing it as a project creates the folder and then a banded PNG for each
 * entry. The temporary project chains these two steps and removes its folder when destroyed. The
 * PNG makers return the encoded file as a string of bytes and touch no disk.
 */
#include "tests/print/book_fixtures.hpp"

#include <png.h>

#include <unistd.h>

#include <cstring>

#include "model/style/export_settings.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"

namespace sorvel::test_support {

namespace {

// Each entry must start with a lowercase ASCII letter, since sentence_text capitalises by
// arithmetic. Adding, removing or reordering words changes the generated sentences and the chapter
// titles, and with them the line and page breaks of the novels.
constexpr const char* kWords[] = {
    "the",
    "harbour",
    "light",
    "keeper",
    "walked",
    "along",
    "a",
    "narrow",
    "path",
    "where",
    "gulls",
    "circled",
    "over",
    "grey",
    "water",
    "and",
    "she",
    "remembered",
    "every",
    "letter",
    "her",
    "brother",
    "had",
    "sent",
    "from",
    "distant",
    "ports",
    "while",
    "lanterns",
    "swayed",
    "in",
    "wind",
    "nobody",
    "answered",
    "quietly",
    "evening",
    "tide",
    "returned",
    "with",
    "salt",
    "stories",
    "of",
    "ships",
    "that",
    "never",
    "came",
    "home",
    "again",
    "under",
    "clouds",
    "children",
    "counted",
    "stars",
    "beside",
    "old",
    "fishermen",
    "mending",
    "nets",
    "whispered",
    "secrets",
    "about",
    "treasure",
    "buried",
    "beneath",
    "cliffs",
    "extraordinarily",
    "uncomfortable",
    "understanding",
    "nevertheless",
    "lighthouse",
};
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Unsigned 64-bit arithmetic wraps by definition, so the sequence is the same on every platform.
// The generator is passed by reference: each draw moves the state on, and an extra draw anywhere
// changes all the text after it.
struct Lcg {
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the top 31 bits, because the low bits of a generator modulo a power of two repeat
    // after short periods and callers take small remainders.
    return static_cast<std::uint32_t>(state >> 33);
  }
};

std::string sentence_text(Lcg& random, std::uint32_t words) {
  std::string text;
  for (std::uint32_t i = 0; i < words; ++i) {
    std::string word = kWords[random.next() % kWordCount];
    if (i == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text + ".";
}

model::TextRun run(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

model::Paragraph paragraph(std::string id, std::vector<model::TextRun> runs) {
  model::Paragraph p;
  p.id = std::move(id);
  p.runs = std::move(runs);
  return p;
}

}  // namespace

std::string banded_png(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* px = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      // Six vertical bands, numbered 0 to 5: at width 1200, x = 199 gives 1194 / 1200 = 0 and x =
      // 200 gives 1. Red climbs to 200 and green falls to 50, so both stay within a byte; blue
      // grows down the page.
      std::uint32_t band = x * 6 / std::max<std::uint32_t>(width, 1);
      px[0] = static_cast<std::uint8_t>(band * 40);
      px[1] = static_cast<std::uint8_t>(200 - band * 30);
      px[2] = static_cast<std::uint8_t>(y * 255 / std::max<std::uint32_t>(height, 1));
    }
  }
  png_image image;
  // libpng's simplified interface needs the struct zeroed and its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer the call only reports the size needed; the second call encodes into a string of
  // that size. The row stride of 0 means tightly packed rows, which is how the pixels are laid
  // out.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::string png_claiming(std::uint32_t width, std::uint32_t height) {
  std::string png = banded_png(2, 2);
  // The IHDR chunk: its type at 12, width at 16, height at 20, its CRC over type and data at 29.
  for (int k = 0; k < 4; ++k) {
    // PNG stores integers with the high byte first: a width of 300 becomes 00 00 01 2c. The shift
    // binds tighter than the mask, so each step picks one byte.
    png[16 + k] = static_cast<char>(width >> (24 - 8 * k) & 0xff);
    png[20 + k] = static_cast<char>(height >> (24 - 8 * k) & 0xff);
  }
  std::uint32_t crc = 0xffffffffu;
  // Covers the 17 bytes from 12 to 28, four of type and thirteen of data, so it must run after the
  // new size is in place. The cast to unsigned keeps a byte above 127 from being sign-extended
  // into the upper bits.
  for (int i = 12; i < 29; ++i) {
    crc ^= static_cast<std::uint8_t>(png[i]);
    // The mask is all ones when the lowest bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<char>(crc >> (24 - 8 * k) & 0xff);
  return png;
}

// Both sizes must be above 0, as libpng treats a zero dimension as an error; png_claiming makes
// such headers instead.
std::string plain_png_streamed(std::uint32_t width, std::uint32_t height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t size) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One row of 8-bit grey serves for the whole height: 20,000 bytes for a picture whose pixels
  // would fill 400 MB.
  std::vector<png_byte> row(width, 255);
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

model::Book generated_novel(const NovelShape& shape) {
  model::Book book;
  book.id = "generated-novel";
  book.metadata.title = "The Harbour Keeper";
  book.metadata.author_name = "Ada Lindqvist";
  book.metadata.language = "en-US";
  book.metadata.publisher = "Sorvel Press";
  book.metadata.isbn = "978-0-00-000000-2";
  book.metadata.edition_isbns = model::EditionIsbns{};
  book.metadata.edition_isbns->paperback = "978-0-00-000000-2";
  book.export_settings.print = model::default_print_export_settings();
  book.export_settings.print.include_running_headers = true;
  if (shape.bleed) book.export_settings.print.bleed = model::BleedSettings{true, 3.175f};

  model::StyleProfile style;
  style.id = "novel";
  style.name = "Novel";
  style.typography.body_font_family = "Gelasio";
  style.typography.heading_font_family = "Gelasio";
  style.typography.base_font_size_pt = 11;
  style.typography.line_height_multiplier = 1.35f;
  style.typography.first_line_indent_em = 1.2f;
  style.typography.drop_first_line_indent_after_heading = true;
  style.typography.body_alignment = model::TextAlignment::justify;
  // Copied from the print settings, so it has to follow any change made to them above.
  style.page_settings = book.export_settings.print.page_settings;
  style.scene_break_glyph = "* * *";
  style.chapter_start_new_page = true;
  style.chapter_opener_sink_lines = 6;  // chapters open a third of the way down, as novels do
  style.drop_cap = model::DropCapSettings{};
  style.drop_cap->enabled = true;
  style.drop_cap->lines = 3;
  style.drop_cap->style = "dropped";
  // The book receives a copy, so a style field set after this line would not reach it.
  book.style_profiles.push_back(style);
  book.active_style_profile_id = style.id;

  model::FrontMatterBlock title;
  title.id = "fm-title";
  title.role = "title_page";
  book.sections.emplace_back(title);
  model::FrontMatterBlock copyright;
  copyright.id = "fm-copyright";
  copyright.role = "copyright";
  copyright.nodes.emplace_back(
      paragraph("c1", {run("Copyright \u00a9 2026 Ada Lindqvist. All rights reserved.")}));
  copyright.nodes.emplace_back(paragraph("c2", {run("This is a work of fiction.")}));
  book.sections.emplace_back(copyright);

  if (shape.pictures) {
    for (int i = 1; i <= 2; ++i) {
      model::ImageAsset asset;
      asset.id = "picture-" + std::to_string(i);
      asset.filename = "picture-" + std::to_string(i) + ".png";
      asset.mime_type = "image/png";
      book.assets.push_back(asset);
    }
  }

  Lcg random;
  // By default 100,000 / 30 = 3333 words a chapter. The lower bound of 1 avoids a division by
  // zero; with no chapters the book holds front matter only.
  const std::uint64_t per_chapter = shape.words / std::max<std::uint32_t>(shape.chapters, 1);
  for (std::uint32_t c = 1; c <= shape.chapters; ++c) {
    // Thirty chapters put the second part before chapter 16. With a single chapter both conditions
    // name chapter 1, and there is just one part.
    if (c == 1 || c == shape.chapters / 2 + 1) {
      model::Part part;
      part.id = "part-" + std::to_string(c);
      part.title = c == 1 ? "The Coast" : "The Open Sea";
      part.part_number = c == 1 ? 1 : 2;
      book.sections.emplace_back(part);
    }
    model::Chapter chapter;
    chapter.id = "chapter-" + std::to_string(c);
    chapter.chapter_number = c;  // as the window's outline numbers an author's chapters
    // Titles are picked by chapter number and draw nothing from the generator: chapter 1 takes
    // words 7 and 18, "narrow" and "every".
    chapter.title = "Chapter of the " + std::string(kWords[(c * 7) % kWordCount]) + " and the " +
                    std::string(kWords[(c * 13 + 5) % kWordCount]);
    std::uint64_t words = 0;
    std::uint32_t p = 0;
    // Paragraphs are added whole, 3 to 8 sentences of 6 to 19 words, so a chapter can pass its
    // share by up to 151 words. The elements below hang on the paragraph number, and a chapter
    // that ends sooner goes without them.
    while (words < per_chapter) {
      ++p;
      std::string id = chapter.id + "-p" + std::to_string(p);
      std::string text;
      std::uint32_t sentences = 3 + random.next() % 6;
      for (std::uint32_t s = 0; s < sentences; ++s) {
        std::uint32_t n = 6 + random.next() % 14;
        if (!text.empty()) text += ' ';
        text += sentence_text(random, n);
        words += n;
      }
      std::vector<model::TextRun> runs{run(text)};
      // The call is a run of its own between two runs of text, tied to the note by id; the note
      // node follows its paragraph directly. The words of both extra sentences are not counted.
      if (p == 3) {
        model::TextRun call = run("1");
        call.footnote_ref = chapter.id + "-note";
        runs.push_back(call);
        runs.push_back(run(" " + sentence_text(random, 8)));
      }
      chapter.nodes.emplace_back(paragraph(id, std::move(runs)));
      if (p == 3) {
        model::FootnoteNode note;
        note.id = chapter.id + "-note";
        note.marker = "1";
        note.content = {run("A note on this page: " + sentence_text(random, 12))};
        chapter.nodes.emplace_back(note);
      }
      if (p % 9 == 0) {
        model::SceneBreak scene;
        scene.id = id + "-break";
        chapter.nodes.emplace_back(scene);
      }
      // No random draw happens here, so the text is the same with and without pictures. The asset
      // ids must match those entered above.
      if (shape.pictures && p == 5 && (c == 3 || c == 12 || c == 24)) {
        model::ImageNode image;
        image.id = id + "-figure";
        image.asset_id = c == 12 ? "picture-2" : "picture-1";
        image.caption = "Figure " + std::to_string(c) + ": the harbour at dusk";
        image.width_pct = 80;
        chapter.nodes.emplace_back(image);
      }
      if (p == 6 && c == 5) {
        model::TableBlock table;
        table.id = "tide-table";
        table.headers = {"Day", "High tide", "Low tide", "Notes"};
        for (int d = 1; d <= 7; ++d) {
          // Day 1 reads 6:11 and 12:41, day 7 reads 12:17 and 18:47. Each row has as many cells as
          // there are headers.
          table.rows.push_back({"Day " + std::to_string(d), std::to_string(5 + d) + ":1" + std::to_string(d),
                                std::to_string(11 + d) + ":4" + std::to_string(d), sentence_text(random, 5)});
        }
        table.caption = "Tides of the first week";
        chapter.nodes.emplace_back(table);
      }
      if (p == 8 && c == 7) {
        model::EndnoteNode endnote;
        endnote.id = "endnote-7";
        endnote.marker = "a";
        endnote.content = "The harbour records of that year were lost in the fire.";
        chapter.nodes.emplace_back(endnote);
      }
    }
    book.sections.emplace_back(chapter);
  }
  return book;
}

// Elements bound to a chapter appear only if the book reaches it: the table needs five chapters,
// the endnote seven.
model::Book short_novel(std::uint32_t chapters, std::uint64_t words) {
  NovelShape shape;
  shape.chapters = chapters;
  shape.words = words;
  shape.pictures = false;
  shape.bleed = false;
  return generated_novel(shape);
}

// `project` is the project's own folder, not its parent. The id serves as file name and asset id
// alike, so it must be unique in the book.
void add_png_asset(model::Book& book, const std::filesystem::path& project, const std::string& id,
                   const std::string& png) {
  (void)persistence::write_file_atomically(project / "assets" / (id + ".png"), png);
  model::ImageAsset asset;
  asset.id = id;
  asset.filename = id + ".png";
  asset.mime_type = "image/png";
  book.assets.push_back(asset);
}

NovelProject::NovelProject(const std::string& tag) {
  NovelShape shape;
  shape.bleed = false;
  book = generated_novel(shape);
  // The process id keeps parallel runs apart; within one process, projects alive together need
  // different tags, or the first destroyed would remove the other's files.
  folder = std::filesystem::temp_directory_path() / ("sorvel-bench-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  project = write_novel_project(folder, book);
}

NovelProject::~NovelProject() {
  std::error_code ignored;
  // The overload with an error code reports failure without throwing, as an exception leaving a
  // destructor would end the program.
  std::filesystem::remove_all(folder, ignored);
}

// Returns an empty path when the folder can't be created. Every asset gets a banded picture, 1200
// × 1600 for "picture-2" and 1200 × 800 otherwise, so a picture of one's own is added afterwards.
std::filesystem::path write_novel_project(const std::filesystem::path& parent, const model::Book& book) {
  auto created = persistence::create_project_folder(parent, book.metadata.title, book, false);
  if (!created) return {};
  for (const auto& asset : book.assets) {
    (void)persistence::write_file_atomically(created->folder / "assets" / asset.filename,
                                             banded_png(1200, asset.id == "picture-2" ? 1600 : 800));
  }
  return created->folder;
}

// Text goes in unescaped, so it must hold no characters special to LaTeX. Notes, tables and
// pictures are left out, but a footnote's call stays as a plain "1" in its paragraph.
std::string novel_plain_text(const model::Book& book) {
  std::string text;
  for (const auto& section : book.sections) {
    const auto* chapter = std::get_if<model::Chapter>(&section);
    if (!chapter) continue;
    text += "\\chapter{" + chapter->title + "}\n";
    for (const auto& node : chapter->nodes) {
      if (const auto* p = std::get_if<model::Paragraph>(&node)) {
        for (const auto& r : p->runs) text += r.text;
        text += "\n\n";
      } else if (std::holds_alternative<model::SceneBreak>(node)) {
        text += "\\begin{center}* * *\\end{center}\n\n";
      }
    }
  }
  return text;
}

}  // namespace sorvel::test_support

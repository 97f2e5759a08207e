#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "src/fonts/coverage/catalogue_details.hpp"
#include "src/fonts/coverage/glyph_coverage.hpp"
#include "src/fonts/faces/builtin_face_data.hpp"
#include "src/fonts/faces/export_faces.hpp"
#include "src/fonts/faces/resources.hpp"
#include "tests/fonts/font_fixtures.hpp"

namespace sorvel::fonts {
namespace {

std::vector<std::string> families(const std::vector<ExportFontFace>& faces) {
  std::vector<std::string> out;
  for (const auto& face : faces) out.push_back(face.family + "/" + face.weight + "/" + face.style);
  return out;
}

model::Book book_titled(const std::string& title) {
  model::Book book;
  book.metadata.title = title;
  return book;
}

TEST(ExportFaces, BuiltInFacesFollowTheBooksScripts) {
  model::StyleProfile style;
  const std::vector<std::string> gelasio = {"Gelasio/normal/normal", "Gelasio/bold/normal",
                                            "Gelasio/normal/italic", "Gelasio/bold/italic"};
  EXPECT_EQ(families(collect_export_font_faces({}, style, book_titled("Plain words"))), gelasio);
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = gelasio;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  EXPECT_EQ(families(collect_export_font_faces({}, style, book_titled("A \u2014 B"))),
            with({"Noto Sans Symbols 2/normal/normal", "Noto Sans Symbols/normal/normal"}));
  EXPECT_EQ(families(collect_export_font_faces({}, style, book_titled("Café"))),
            with({"Noto Sans/normal/normal", "Noto Sans/bold/normal", "Noto Sans/normal/italic",
                  "Noto Sans/bold/italic"}));
  EXPECT_EQ(families(collect_export_font_faces({}, style, book_titled("A note on bengali numerals"))),
            with({"Noto Sans Bengali/normal/normal", "Noto Sans Bengali/bold/normal"}));
  EXPECT_EQ(families(collect_export_font_faces({}, style, book_titled("نص"))),
            with({"Noto Naskh Arabic/normal/normal", "Noto Naskh Arabic/bold/normal"}));
}

// Every built-in face an export can carry is the program's own data, the Noto faces included,
// pinned to the package they came from: none depends on the computer's fonts. A face the table
// names but the program does not carry is an error naming it, not an empty face.
TEST(ExportFaces, TheBuiltInFamiliesAreCarriedWholeInTheProgram) {
  ASSERT_EQ(builtin_face_data().size(), 31u);  // the emoji font among them
  for (const BuiltinFaceData& face : builtin_face_data()) {
    ASSERT_GT(face.bytes().size(), 12u) << face.stem;
    EXPECT_EQ(face.bytes().substr(0, 4), std::string_view("\0\1\0\0", 4)) << face.stem;
    const bool noto = std::string_view(face.stem).starts_with("Noto");
    auto file = read_font_file((noto ? std::string("/usr/share/fonts/truetype/noto/")
                                     : std::string(SORVEL_BINARY_DIR "/resources/fonts/builtin/")) +
                               std::string(face.stem) + ".ttf");
    ASSERT_TRUE(file) << face.stem;
    EXPECT_TRUE(face.bytes() == **file) << face.stem;
  }
  const FontBytes bold = builtin_face_bytes("Source Code Pro", FaceStyle::Bold);
  ASSERT_TRUE(bold);
  EXPECT_EQ(*bold, std::string(builtin_face_data()[10].bytes()));
  const FontBytes bengali = builtin_face_bytes("Noto Sans Bengali", FaceStyle::Bold);
  ASSERT_TRUE(bengali);
  EXPECT_EQ(*bengali, **read_font_file("/usr/share/fonts/truetype/noto/NotoSansBengali-Bold.ttf"));
  EXPECT_FALSE(builtin_face_bytes("Caveat", FaceStyle::Bold));
  const auto missing = read_builtin_face("Noto Sans Symbols 2", FaceStyle::Bold);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Cannot read the bundled font \"NotoSansSymbols2-Bold.ttf\": not found");
  for (const char* title : {"Plain words", "Café", "A note on bengali numerals", "نص"})
    EXPECT_EQ(unreadable_export_font_face(book_titled(title)), std::nullopt) << title;
}

TEST(ExportFaces, ProjectFacesSortByFamilyMatchAndSkipWhatCannotBeEmbedded) {
  auto project_face = [](const std::string& path, const std::string& family) {
    ExportFontFace face;
    face.family = family;
    face.data = *read_font_file(path);
    return face;
  };
  std::vector<ExportFontFace> project = {
      project_face("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "x"),
      project_face(test::kDejaVuSerif, "x"),
      project_face(test::kDejaVuSans, "x"),
      ExportFontFace{"Web", "normal", "normal", "woff2", make_font_bytes("wOF2 a web font"), {}},
      // The very same Gelasio file: the built-in copy is not added again.
      *builtin_export_face("Gelasio", FaceStyle::Regular),
  };
  model::StyleProfile style;
  style.typography.body_font_family = "DejaVu Serif";
  style.typography.heading_font_family = "dejavu sans";
  auto faces = collect_export_font_faces(project, style, book_titled("Plain"));
  EXPECT_EQ(families(faces), (std::vector<std::string>{"DejaVu Serif/normal/normal",
                                                       "DejaVu Sans/normal/normal", "DejaVu Sans/bold/normal",
                                                       "Gelasio/normal/normal", "Gelasio/bold/normal",
                                                       "Gelasio/normal/italic", "Gelasio/bold/italic"}));
}

// Faces equal on family match, family and style are ordered by their font data, shorter first,
// whatever their files are called.
TEST(ExportFaces, EqualFacesSortByTheirFontData) {
  const std::string dejavu = **read_font_file(test::kDejaVuSans);
  struct Named {
    const char* path;
    std::string data;
  };
  std::vector<ExportFontFace> project;
  for (const Named& named : {Named{"/fonts/alpha.ttf", dejavu + '\x02'},
                             Named{"/fonts/mid.ttf", dejavu + '\x01'}, Named{"/fonts/zeta.ttf", dejavu}}) {
    ExportFontFace face;
    face.family = "DejaVu Sans";
    face.data = std::make_shared<const std::string>(named.data);
    face.path = named.path;
    project.push_back(std::move(face));
  }
  model::StyleProfile style;
  style.typography.body_font_family = "DejaVu-Sans";
  std::vector<std::string> paths;
  for (const ExportFontFace& face : collect_export_font_faces(project, style, book_titled("Plain")))
    if (!face.path.empty()) paths.push_back(face.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/fonts/zeta.ttf", "/fonts/mid.ttf", "/fonts/alpha.ttf"}));
  const FaceMatchKey key = font_face_match_key("dejavusans", "gelasio", project[0]);
  EXPECT_EQ(key.family, "dejavusans");
  EXPECT_EQ(key.family_rank, 0u);
  EXPECT_EQ(key.variant_bits, 0);
}

TEST(GlyphCoverage, RowsNameMissingCharactersAndFallbackFamilies) {
  model::Book book;
  std::vector<ExportFontFace> fallbacks = {*builtin_export_face("Gelasio", FaceStyle::Regular),
                                           *builtin_export_face("Noto Sans", FaceStyle::Regular)};
  auto row = [&](const std::string& slot, const std::string& family, std::vector<std::string> texts,
                 const std::vector<ExportFontFace>& with) {
    model::CoverageSlot request;
    request.slot = slot;
    request.family = family;
    request.text = std::move(texts);
    return coverage_row_for_slot(request, book, {}, with);
  };
  // Gelasio has no Cyrillic: Noto Sans shows it.
  auto cyrillic = row("body", "Gelasio", {"Привет, мир"}, fallbacks);
  EXPECT_EQ(cyrillic.face, "Gelasio");
  EXPECT_EQ(cyrillic.missing_count, 0u);
  EXPECT_EQ(cyrillic.fallback_families, (std::vector<std::string>{"Noto Sans"}));
  // E-book slots ignore the fallbacks.
  auto ebook = row("ebook-body", "Gelasio", {"Привет"}, fallbacks);
  EXPECT_EQ(ebook.missing_count, 6u);
  EXPECT_EQ(ebook.missing_chars.front(), "П");
  EXPECT_TRUE(ebook.fallback_families.empty());
  // Twenty missing characters: all counted, the first twelve listed in reading order.
  std::string cjk = "一二三四五六七八九十百千万上下左右中大小";
  auto many = row("body", "Gelasio", {cjk}, fallbacks);
  EXPECT_EQ(many.missing_count, 20u);
  ASSERT_EQ(many.missing_chars.size(), 12u);
  EXPECT_EQ(many.missing_chars[0], "一");
  EXPECT_EQ(many.missing_chars[11], "千");
  // Emoji, spaces, soft hyphens and joiners are never missing; an unknown family reports
  // against the built-in face.
  auto quiet = row("body", "No Such Sans", {"a \u00AD\u200D\U0001F600 b"}, {});
  EXPECT_EQ(quiet.face, "Inter");
  EXPECT_EQ(quiet.missing_count, 0u);
  EXPECT_EQ(row("body", "No Such Serif", {"x"}, {}).face, "Gelasio");
}

// The heading slot holds the chapter word the headings print beside the titles: the book's own
// word, or its language's when the book sets none.
TEST(GlyphCoverage, HeadingsCarryTheChapterWord) {
  const auto missing_in_headings = [](const model::Book& book) {
    model::CoverageSlot request;
    request.slot = "heading";
    request.family = "Gelasio";
    return coverage_row_for_slot(request, book, {}, {}).missing_count;
  };
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.title = "One";
  model::Book book = book_titled("Plain");
  book.sections.push_back(model::Section(chapter));
  EXPECT_EQ(missing_in_headings(book), 0u);
  book.terminology = model::TerminologySettings{};
  book.terminology->chapter_label = "Глава";  // Cyrillic, not in Gelasio
  EXPECT_EQ(missing_in_headings(book), 4u);   // four distinct letters
  book.terminology.reset();
  book.metadata.language = "ko";
  EXPECT_EQ(missing_in_headings(book), 1u);
  // Without a chapter no heading prints the word.
  book.sections.clear();
  EXPECT_EQ(missing_in_headings(book), 0u);
}

// Among the project's faces of a family, the coverage command reads the one the exports would
// take first: the regular face before a bold one whatever their file names, and among equals
// the smaller path.
TEST(GlyphCoverage, TheSlotFaceIsTheFirstProjectCandidate) {
  namespace fs = std::filesystem;
  const fs::path project = fs::temp_directory_path() / ("sorvel-slot-face-" + std::to_string(::getpid()));
  fs::remove_all(project);
  fs::create_directories(project / "fonts");
  const std::string bold_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  fs::copy_file(bold_path, project / "fonts" / "a-plain.ttf");  // a bold face under a plain name
  fs::copy_file(test::kDejaVuSans, project / "fonts" / "b-plain.ttf");
  auto listed = list_project_font_files(project);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].weight, "bold");
  EXPECT_EQ((*listed)[1].weight, "normal");
  const std::string regular = **read_font_file(test::kDejaVuSans);
  EXPECT_EQ(*resolve_slot_face(*listed, "DejaVu Sans").bytes, regular);
  EXPECT_EQ(*resolve_slot_face({(*listed)[0]}, "dejavu-sans").bytes, **read_font_file(bold_path));

  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  std::vector<ProjectFontFile> regulars = {{"m.ttf", "DejaVu Sans", "normal", "normal", mono},
                                           {"s.ttf", "DejaVu Sans", "normal", "normal", test::kDejaVuSans}};
  EXPECT_EQ(*resolve_slot_face(regulars, "DejaVu Sans").bytes, regular);
  fs::remove_all(project);
}

TEST(GlyphCoverage, SimilarityScoresShapeDistance) {
  auto gelasio = builtin_face_bytes("Gelasio", FaceStyle::Regular);
  auto shape = face_shape_metrics(*gelasio);
  ASSERT_TRUE(shape);
  EXPECT_GT(shape->x_height, 0.3f);
  EXPECT_GT(shape->cap_height, shape->x_height);
  auto same = face_similarity(*shape, "Gelasio", "curated", *gelasio);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->closeness, 1.0);
  EXPECT_EQ(same->furthest, "slope");  // every measure ties at 0: the last one is named
  // An x-height 0.1 em off and nothing else: distance 3/7.
  FaceShape taller = *shape;
  taller.x_height += 0.1f;
  auto off = face_similarity(taller, "Gelasio", "curated", *gelasio);
  ASSERT_TRUE(off);
  EXPECT_DOUBLE_EQ(off->closeness, 0.57);
  EXPECT_EQ(off->furthest, "x-height");
  auto italic =
      face_similarity(*shape, "Gelasio", "curated", *builtin_face_bytes("Gelasio", FaceStyle::Italic));
  ASSERT_TRUE(italic);
  EXPECT_LT(italic->closeness, 1.0);
  EXPECT_EQ(italic->furthest, "slope");
  // A face far from the one in use has no score at all.
  FaceShape wide = *shape;
  wide.average_width += 0.6f;
  EXPECT_FALSE(face_similarity(wide, "Gelasio", "curated", *gelasio));
  EXPECT_FALSE(face_similarity(*shape, "Broken", "imported", "not a font"));
}

// Equally close candidates go by family name; one that cannot be measured drops out; only as many
// as asked for are kept, the imported one named as such.
TEST(GlyphCoverage, RankingPutsTheClosestFirstAndBreaksTiesByName) {
  auto gelasio = builtin_face_bytes("Gelasio", FaceStyle::Regular);
  auto shape = face_shape_metrics(*gelasio);
  ASSERT_TRUE(shape);
  const SuggestionCandidate lora{"Lora", gelasio, "lora"}, bitter{"Bitter", gelasio, "bitter"},
      broken{"Broken", make_font_bytes("not a font"), std::nullopt},
      italic{"Slanted", builtin_face_bytes("Gelasio", FaceStyle::Italic), std::nullopt};
  const auto ranked = rank_font_candidates(*shape, {&lora, &broken, &italic, &bitter}, 5);
  ASSERT_EQ(ranked.size(), 3u);
  EXPECT_EQ(ranked[0].score.family, "Bitter");
  EXPECT_EQ(ranked[0].candidate, &bitter);
  EXPECT_EQ(ranked[1].score.family, "Lora");
  EXPECT_EQ(ranked[2].score.family, "Slanted");
  EXPECT_EQ(ranked[2].score.source, "imported");
  const auto first = rank_font_candidates(*shape, {&lora, &bitter}, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].candidate, &bitter);
}

// The reader handed to the coverage answers what the resource read answers, error texts unchanged.
TEST(GlyphCoverage, TheResourceFontReaderPassesTheReadsAnswerOn) {
  const ResourceFontReader read = resource_font_reader();
  for (const char* path :
       {"resources/fonts/curated/Lora-Regular.ttf", "resources/fonts/curated/Nothing-Regular.ttf",
        "../outside/Lora-Regular.ttf", "/etc/passwd"}) {
    const auto expected = read_resource_font_file(path);
    const auto answered = read(path);
    ASSERT_EQ(answered.ok(), expected.ok()) << path;
    if (expected.ok()) {
      EXPECT_EQ(**answered, **expected) << path;
    } else {
      EXPECT_EQ(answered.error(), expected.error()) << path;
    }
  }
  EXPECT_EQ(read("resources/fonts/curated/Nothing-Regular.ttf")
                .error()
                .rfind("Cannot read the bundled font \"resources/fonts/curated/Nothing-Regular.ttf\": ", 0),
            0u);
}

// Suggestions for a slot that misses characters: only candidates that cover every missing
// character are scored, the closest to the face in use wins, and a curated winner carries its id.
// The resource reader decides which curated families can be read at all.
TEST(GlyphCoverage, SuggestsTheClosestReadableCandidateThatCoversTheText) {
  namespace fs = std::filesystem;
  const fs::path project = fs::temp_directory_path() / ("sorvel-suggestions-" + std::to_string(::getpid()));
  fs::create_directories(project);
  model::Book book;
  model::Chapter chapter;
  chapter.id = "c1";
  model::Paragraph paragraph;
  paragraph.id = "p1";
  paragraph.runs.emplace_back();
  paragraph.runs.back().text = "Привет, мир";
  chapter.nodes.emplace_back(paragraph);
  book.sections.emplace_back(chapter);
  model::StyleProfile style;
  model::CoverageSlot slot;
  slot.slot = "ebook-body";  // no fallbacks: Gelasio alone misses the Cyrillic letters
  slot.family = "Gelasio";

  // The program's own reader for the listed files; any other path is one that cannot be read,
  // and its error text is what the coverage sees.
  std::vector<std::string> asked;
  auto only = [&](std::vector<std::string> files) -> ResourceFontReader {
    return [&asked, files](const std::string& file) -> Result<FontBytes> {
      asked.push_back(file);
      if (std::find(files.begin(), files.end(), file) == files.end())
        return resource_font_reader()("resources/fonts/curated/Unreadable-Regular.ttf");
      return resource_font_reader()(file);
    };
  };
  const std::string lora = "resources/fonts/curated/Lora-Regular.ttf";
  const std::string bitter = "resources/fonts/curated/Bitter-Regular.ttf";
  const std::string cinzel = "resources/fonts/curated/Cinzel-Regular.ttf";  // Latin only
  auto rows = glyph_coverage_with_suggestions(book, style, project, {slot}, only({lora, bitter, cinzel}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_GT(rows[0].missing_count, 0u);
  ASSERT_TRUE(rows[0].suggestion);
  EXPECT_EQ(rows[0].suggestion->source, "curated");
  // The winner is the closer of the two that cover Cyrillic, as the similarity score ranks them.
  auto gelasio = builtin_face_bytes("Gelasio", FaceStyle::Regular);
  auto shape = face_shape_metrics(*gelasio);
  ASSERT_TRUE(shape);
  auto score = [&](const std::string& family, const std::string& file) {
    auto bytes = read_resource_font_file(file);
    auto scored = bytes ? face_similarity(*shape, family, "curated", **bytes) : std::nullopt;
    return scored ? scored->closeness : -1.0;
  };
  const bool lora_wins =
      score("Lora", lora) > score("Bitter", bitter);  // a tie goes to Bitter, first by name
  EXPECT_EQ(rows[0].suggestion->family, lora_wins ? "Lora" : "Bitter");
  EXPECT_EQ(rows[0].suggestion_curated_id, std::optional<std::string>(lora_wins ? "lora" : "bitter"));

  // Only a face without the letters can be read: no suggestion.
  rows = glyph_coverage_with_suggestions(book, style, project, {slot}, only({cinzel}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].suggestion);
  EXPECT_FALSE(rows[0].suggestion_curated_id);

  // Nothing missing: no candidate is read at all.
  asked.clear();
  slot.slot = "body";
  slot.family = "Lora";
  book.sections.clear();
  rows = glyph_coverage_with_suggestions(book, style, project, {slot}, only({lora}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].missing_count, 0u);
  EXPECT_TRUE(asked.empty());
  fs::remove_all(project);
}

// Only a suggestion from the curated list gets its family's id from the list, which is read once
// and only when some row needs it; an imported family of a curated name gets none.
TEST(GlyphCoverage, ACuratedSuggestionTakesItsIdFromTheCuratedList) {
  auto row = [](std::optional<std::string> family, const std::string& source) {
    model::SlotCoverageRow r;
    r.slot = "body";
    if (family) r.suggestion = FontSuggestion{*family, source, 0.9, "width"};
    r.suggestion_curated_id = "stale";
    return r;
  };
  int reads = 0;
  const CuratedListReader list = [&reads]() -> Result<std::vector<model::CuratedFamily>> {
    ++reads;
    return std::vector<model::CuratedFamily>{{"lora", "Lora", "Serif", {}},
                                             {"pt-serif", "PT Serif", "Serif", {}}};
  };
  EXPECT_FALSE(font_catalogue_details({row(std::nullopt, ""), row("Lora", "imported")}, list)[1]
                   .suggestion_curated_id);
  EXPECT_EQ(reads, 0);
  const auto rows = font_catalogue_details(
      {row("Lora", "curated"), row("Lora", "imported"), row("Inter", "curated"), row("PT Serif", "curated")},
      list);
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].suggestion_curated_id, std::optional<std::string>("lora"));
  EXPECT_FALSE(rows[1].suggestion_curated_id);
  EXPECT_FALSE(rows[2].suggestion_curated_id);
  EXPECT_EQ(rows[3].suggestion_curated_id, std::optional<std::string>("pt-serif"));
  EXPECT_EQ(rows[3].suggestion->family, "PT Serif");
  const CuratedListReader unreadable = [] {
    return Result<std::vector<model::CuratedFamily>>(make_error("x"));
  };
  EXPECT_FALSE(font_catalogue_details({row("Lora", "curated")}, unreadable)[0].suggestion_curated_id);
}

// A project's own font is a candidate only when it can be embedded and no curated family of the
// same name stands for it; suggested, it is "imported" and carries no curated id.
TEST(GlyphCoverage, ImportedFontsAreSuggestedOnlyWhenUsableAndNotCurated) {
  namespace fs = std::filesystem;
  const fs::path project = fs::temp_directory_path() / ("sorvel-imported-" + std::to_string(::getpid()));
  fs::create_directories(project / "fonts");
  model::Book book;
  model::Chapter chapter;
  chapter.id = "c1";
  model::Paragraph paragraph;
  paragraph.id = "p1";
  paragraph.runs.emplace_back();
  paragraph.runs.back().text = "Привет, мир";
  chapter.nodes.emplace_back(paragraph);
  book.sections.emplace_back(chapter);
  model::CoverageSlot slot;
  slot.slot = "ebook-body";
  slot.family = "Gelasio";
  auto pt_serif = read_resource_font_file("resources/fonts/curated/PTSerif-Regular.ttf");
  ASSERT_TRUE(pt_serif.ok()) << pt_serif.error();
  auto write_project_font = [&](std::string bytes) {
    std::ofstream(project / "fonts" / "Imported.ttf", std::ios::binary) << bytes;
  };
  const ResourceFontReader nothing_curated = [](const std::string& file) -> Result<FontBytes> {
    return make_error("Cannot read the bundled font \"" + file + "\": not found");
  };

  write_project_font(**pt_serif);
  auto rows = glyph_coverage_with_suggestions(book, {}, project, {slot}, nothing_curated);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0].suggestion);
  EXPECT_EQ(rows[0].suggestion->family, "PT Serif");
  EXPECT_EQ(rows[0].suggestion->source, "imported");
  EXPECT_FALSE(rows[0].suggestion_curated_id);

  // With the curated list readable, its PT Serif stands for the project's copy.
  rows = glyph_coverage_with_suggestions(book, {}, project, {slot}, resource_font_reader());
  ASSERT_TRUE(rows[0].suggestion);
  EXPECT_EQ(rows[0].suggestion->source, "curated");
  EXPECT_TRUE(rows[0].suggestion_curated_id);

  // The same face with a restricted licence (OS/2 embedding permission 0x0002) is never suggested.
  std::string restricted = **pt_serif;
  const std::size_t tables =
      (static_cast<unsigned char>(restricted[4]) << 8) | static_cast<unsigned char>(restricted[5]);
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (restricted.compare(record, 4, "OS/2") != 0) continue;
    std::size_t offset = 0;
    for (int k = 0; k < 4; ++k)
      offset = (offset << 8) | static_cast<unsigned char>(restricted[record + 8 + k]);
    restricted[offset + 8] = 0;
    restricted[offset + 9] = 2;
  }
  write_project_font(restricted);
  rows = glyph_coverage_with_suggestions(book, {}, project, {slot}, nothing_curated);
  EXPECT_FALSE(rows[0].suggestion);
  fs::remove_all(project);
}

}  // namespace
}  // namespace sorvel::fonts

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "model/style/font_reports.hpp"
#include "src/fonts/catalogue/curated_fonts.hpp"
#include "src/fonts/catalogue/web_fonts.hpp"
#include "src/fonts/faces/loaded_face.hpp"
#include "src/fonts/faces/resources.hpp"

namespace sorvel::fonts {
namespace {

std::vector<std::string> tokens(const model::CuratedFamily& family) {
  std::vector<std::string> out;
  for (const auto& face : family.faces) out.push_back(face.token);
  return out;
}

TEST(CuratedFonts, LookupByExactId) {
  auto garamond = find_curated_family("eb-garamond");
  ASSERT_TRUE(garamond.ok()) << garamond.error();
  EXPECT_EQ(garamond->family, "EB Garamond");
  EXPECT_EQ(tokens(*garamond), (std::vector<std::string>{"Regular", "Bold", "Italic", "BoldItalic"}));
  EXPECT_EQ(garamond->faces[3].file, "resources/fonts/curated/EBGaramond-BoldItalic.ttf");
  auto wrong_case = find_curated_family("EB-Garamond");
  ASSERT_FALSE(wrong_case.ok());
  EXPECT_EQ(wrong_case.error(), "Unknown curated font: EB-Garamond");
  for (const char* id : {"cinzel", "cinzel-decorative"})
    EXPECT_EQ(tokens(*find_curated_family(id)), (std::vector<std::string>{"Regular", "Bold"}));
  EXPECT_EQ(tokens(*find_curated_family("great-vibes")), (std::vector<std::string>{"Regular"}));
}

TEST(CuratedFonts, EveryListedFaceIsShippedAndLoads) {
  auto families = read_curated_manifest();
  ASSERT_TRUE(families.ok()) << families.error();
  ASSERT_EQ(families->size(), 32u);
  for (const auto& family : *families) {
    for (const auto& face : family.faces) {
      auto bytes = read_resource_font_file(face.file);
      ASSERT_TRUE(bytes.ok()) << bytes.error();
      auto loaded = LoadedFace::from_bytes(*bytes);
      ASSERT_TRUE(loaded.ok()) << face.file;
      EXPECT_EQ((*loaded)->family(), family.family) << face.file;
    }
  }
}

TEST(ShippedFonts, ResourcePathsStayInsideAndNameTheFileWhenMissing) {
  auto missing = read_resource_font_file("resources/fonts/curated/Nothing-Regular.ttf");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind(
                "Cannot read the bundled font \"resources/fonts/curated/Nothing-Regular.ttf\": ", 0),
            0u);
  EXPECT_FALSE(resolve_builtin_font_path("../../etc/passwd").ok());
  EXPECT_FALSE(resolve_builtin_font_path("/etc/passwd").ok());
  for (const char* family : {"Gelasio", "Inter", "Source Code Pro", "Work Sans", "Noto Sans"}) {
    for (FaceStyle style : {FaceStyle::Regular, FaceStyle::Bold, FaceStyle::Italic, FaceStyle::BoldItalic}) {
      FontBytes bytes = builtin_face_bytes(family, style);
      ASSERT_TRUE(bytes) << family;
      EXPECT_EQ(bytes->compare(0, 4, std::string("\0\1\0\0", 4)), 0) << family;  // TrueType outlines
    }
  }
  EXPECT_TRUE(builtin_face_bytes("Caveat", FaceStyle::Regular));
  EXPECT_TRUE(builtin_face_bytes("Noto Sans Symbols 2", FaceStyle::Regular));
  EXPECT_FALSE(builtin_face_bytes("Comic Sans", FaceStyle::Regular));
}

// A copy in the first folder that cannot be read gives way to the build tree's copy; when no
// folder has a readable copy, the message names the path as the manifest gives it.
TEST(ShippedFonts, AnUnreadableInstalledCopyFallsBackToTheNextFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("sorvel-resources-" + std::to_string(::getpid()));
  const std::string relative = "resources/fonts/curated/Gelasio-Regular.ttf";
  const fs::path installed = root / "installed", built = root / "built";
  fs::create_directories((installed / relative).parent_path());
  fs::create_directories((built / relative).parent_path());
  {
    std::ofstream(installed / relative).put('x');
    fs::resize_file(installed / relative, (64ull << 20) + 1);  // beyond what a font file may be
    std::ofstream out(built / relative, std::ios::binary);
    out << *builtin_face_bytes("Gelasio", FaceStyle::Regular);
  }
  auto bytes = read_resource_font_file_in({installed, built}, relative);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(**bytes, *builtin_face_bytes("Gelasio", FaceStyle::Regular));
  auto neither = read_resource_font_file_in({installed}, relative);
  ASSERT_FALSE(neither.ok());
  EXPECT_EQ(neither.error().rfind("Cannot read the bundled font \"" + relative + "\": ", 0), 0u);
  fs::remove_all(root);
}

// The resource folder is the one the application's path resolver names; a file it lacks, or a
// resolver that cannot name a folder, leaves the build tree's copy.
TEST(ShippedFonts, TheResourceFolderComesFromTheApplicationsResolver) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("sorvel-resolver-" + std::to_string(::getpid()));
  const std::string own = "resources/fonts/curated/OnlyHere-Regular.ttf";
  fs::create_directories((root / own).parent_path());
  std::ofstream(root / own, std::ios::binary) << *builtin_face_bytes("Inter", FaceStyle::Regular);
  platform::PathResolver app;
  app.resource_dir = [&]() -> Result<fs::path> { return root; };
  auto bytes = read_resource_font_file(app, own);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(**bytes, *builtin_face_bytes("Inter", FaceStyle::Regular));
  EXPECT_TRUE(resource_font_reader(app)(own).ok());
  EXPECT_FALSE(read_resource_font_file(own).ok());  // not in the desktop's folders

  const std::string shipped = "resources/fonts/curated/Lora-Regular.ttf";
  EXPECT_TRUE(read_resource_font_file(app, shipped).ok());  // the build tree's copy
  app.resource_dir = []() -> Result<fs::path> { return make_error("no folder"); };
  EXPECT_TRUE(read_resource_font_file(app, shipped).ok());
  auto missing = read_resource_font_file(app, own);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("Cannot read the bundled font \"" + own + "\": ", 0), 0u)
      << missing.error();
  fs::remove_all(root);
}

TEST(WebFontCatalogue, LoadsEveryEntryWithEmbeddableStyles) {
  auto entries = load_web_font_catalogue();
  ASSERT_TRUE(entries.ok()) << entries.error();
  EXPECT_GT(entries->size(), 1500u);
  for (const auto& entry : *entries) {
    ASSERT_FALSE(entry.variants.empty()) << entry.family;
    for (const auto& variant : entry.variants)
      EXPECT_TRUE(variant == "regular" || variant == "700" || variant == "italic" || variant == "700italic");
  }
}

TEST(WebFontCatalogue, DisplayOrderOpensWithTheMostUsedFamilies) {
  auto entries = load_web_font_catalogue();
  ASSERT_TRUE(entries.ok()) << entries.error();
  ASSERT_GT(entries->size(), 6u);
  std::vector<std::string> first;
  for (std::size_t i = 0; i < 6; ++i) first.push_back((*entries)[i].family);
  // Google Sans, second after Open Sans in the service's order, is not in the packaged family list.
  EXPECT_EQ(first,
            (std::vector<std::string>{"Roboto", "Open Sans", "Inter", "Montserrat", "Poppins", "Lato"}));
  struct Case {
    const char* family;
    const char* category;
    std::vector<std::string> variants;
  } cases[] = {
      {"Sunflower", "Sans Serif", {"700"}},
      {"UnifrakturCook", "Display", {"700"}},
      {"Molle", "Handwriting", {"italic"}},
      {"Lato", "Sans Serif", {"regular", "700", "italic", "700italic"}},
  };
  for (const Case& c : cases) {
    auto found =
        std::find_if(entries->begin(), entries->end(), [&](const auto& e) { return e.family == c.family; });
    ASSERT_NE(found, entries->end()) << c.family;
    EXPECT_EQ(found->category, c.category) << c.family;
    EXPECT_EQ(found->variants, c.variants) << c.family;
  }
  std::size_t single_style = 0;
  for (const auto& entry : *entries) {
    const std::string& category = entry.category;
    EXPECT_TRUE(category == "Sans Serif" || category == "Serif" || category == "Display" ||
                category == "Handwriting" || category == "Monospace")
        << entry.family;
    if (entry.variants.size() == 1 && entry.variants[0] != "regular") ++single_style;
  }
  EXPECT_EQ(single_style, 3u);
}

TEST(WebFontRequest, StylesSortedOnceAndTheFamilyEncoded) {
  struct Case {
    std::string family;
    std::vector<std::string> variants;
    std::string result;
  } cases[] = {
      {"Open Sans", {"regular", "italic"}, "/css2?family=Open+Sans:ital,wght@0,400;1,400"},
      {"Lora", {"700italic", "regular", "700", "regular"}, "/css2?family=Lora:ital,wght@0,400;0,700;1,700"},
      {" Playfair Display ",
       {"bold", "bolditalic", "400", "400italic"},
       "/css2?family=Playfair+Display:ital,wght@0,400;0,700;1,400;1,700"},
      // Nothing in a family can add to the query or change the path.
      {"A&text=x/../y#z", {"regular"}, "/css2?family=A%26text%3Dx%2F..%2Fy%23z:ital,wght@0,400"},
      {"Lora", {"semibold"}, "Unsupported font style: semibold"},
      {"Lora", {}, "No font styles were selected."},
  };
  for (const Case& c : cases) {
    auto path = web_font_request_path(c.family, c.variants);
    EXPECT_EQ(path.ok() ? *path : path.error(), c.result);
  }
}

TEST(WebFontRequest, StylesOrderByItalicThenWeight) {
  EXPECT_LT((WebFontStyle{0, 700}), (WebFontStyle{1, 400}));
  EXPECT_LT((WebFontStyle{1, 400}), (WebFontStyle{1, 700}));
  EXPECT_EQ((WebFontStyle{0, 400}), WebFontStyle{});
}

TEST(WebFontRequest, CssPropertyValues) {
  EXPECT_EQ(css_property_value("font-weight:  700 ;src:x", "font-weight:"), "700");
  EXPECT_EQ(css_property_value("font-style: italic", "font-style:"), "italic");
  EXPECT_EQ(css_property_value("src: url(x)", "font-weight:"), std::nullopt);
}

// The catalogue records' readers take the keyed form (other keys skipped, a repeated key refused)
// and the positional one; the writers keep the keys in their order.
TEST(FontCatalogueRecords, ReadersTakeBothFormsAndRefuseRepeatedKeys) {
  const model::GoogleFontEntry lato{"Lato", "Sans Serif", {"regular", "700"}};
  struct Case {
    std::string text;
    std::string error;  // empty: reads as `lato`
  } entries[] = {
      {R"([{"family":"Lato","category":"Sans Serif","variants":["regular","700"],"popularity":3}])", ""},
      {R"([["Lato","Sans Serif",["regular","700"]]])", ""},
      {R"([{"family":"Lato","family":"Lato","category":"Sans Serif","variants":[]}])",
       "duplicate field `family`"},
      {R"([{"family":"Lato","category":"Sans Serif"}])", "missing field `variants`"},
      {R"([["Lato","Sans Serif"]])", "struct GoogleFontEntry"},
  };
  for (const Case& c : entries) {
    auto read = model::read_google_font_entries(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << c.text << ": " << read.error();
      EXPECT_EQ(*read, std::vector<model::GoogleFontEntry>{lato}) << c.text;
    } else {
      ASSERT_FALSE(read.ok()) << c.text;
      EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
  }
  std::string written;
  model::write_google_font_entry(lato, written);
  EXPECT_EQ(written, R"({"family":"Lato","category":"Sans Serif","variants":["regular","700"]})");

  const model::CuratedFamily lora{
      "lora", "Lora", "Serif", {{"Regular", "resources/fonts/curated/Lora-Regular.ttf"}}};
  Case families[] = {
      {R"([{"id":"lora","family":"Lora","category":"Serif","license":"OFL-1.1",)"
       R"("faces":[{"token":"Regular","weight":"normal","file":"resources/fonts/curated/Lora-Regular.ttf"}]}])",
       ""},
      {R"([["lora","Lora","Serif",[["Regular","resources/fonts/curated/Lora-Regular.ttf"]]]])", ""},
      {R"([{"id":"lora","family":"Lora","category":"Serif"}])", "missing field `faces`"},
      {R"([{"id":"lora","family":"Lora","category":"Serif","faces":[{"token":"Regular","token":"Bold","file":"x"}]}])",
       "duplicate field `token`"},
      {R"([["lora","Lora","Serif",[["Regular"]]]])", "struct CuratedFace"},
      {R"([7])", "struct CuratedFamily"},
  };
  for (const Case& c : families) {
    auto read = model::read_curated_families(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << c.text << ": " << read.error();
      EXPECT_EQ(*read, std::vector<model::CuratedFamily>{lora}) << c.text;
    } else {
      ASSERT_FALSE(read.ok()) << c.text;
      EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
  }

  written.clear();
  model::write_face_preview({"Lora-Regular", "data:font/ttf;base64,AA=="}, written);
  EXPECT_EQ(written, R"({"stem":"Lora-Regular","dataUrl":"data:font/ttf;base64,AA=="})");

  // A coverage row leaves its suggestion keys out while it has none.
  model::SlotCoverageRow row{"body", "Lora", "Lora", {"ж"}, 1, {}, std::nullopt, std::nullopt};
  written.clear();
  model::write_coverage_row(row, written);
  EXPECT_EQ(written,
            R"({"slot":"body","family":"Lora","face":"Lora","missingChars":["ж"],"missingCount":1})");
  row.suggestion = model::FontSuggestion{"PT Serif", "curated", 0.87, "width"};
  row.suggestion_curated_id = "pt-serif";
  written.clear();
  model::write_coverage_row(row, written);
  EXPECT_EQ(written,
            R"({"slot":"body","family":"Lora","face":"Lora","missingChars":["ж"],"missingCount":1,)"
            R"("suggestion":{"family":"PT Serif","source":"curated","closeness":0.87,"furthest":"width"},)"
            R"("suggestionCuratedId":"pt-serif"})");
}

}  // namespace
}  // namespace sorvel::fonts

// The ebook checks through `sorvel invoke`: the preflight held against epubcheck on broken
// copies of the sample book's EPUB and on EPUBs made by pandoc and LibreOffice, the
// accessibility audit of the saved book, and the shop's reading of an exported EPUB.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "src/archive/zip_reader.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "tests/archive/zip_fixture.hpp"
#include "tests/export/sample_book_fixture.hpp"

namespace sorvel::test_support {
namespace {
namespace fs = std::filesystem;
using archive::testing::FixtureEntry;

// Adds export, preflight and report helpers to the sample book fixture. The base class supplies
// project_, the book's folder, and root_, where the tests put their own files. The tests change
// files under those two paths and then run a command, so a write has to come before the command
// that should see it.
class EpubChecks : public SampleBookTest {
 protected:
  // Exports the project as it is on disk at the time of the call. With a single target the EPUB
  // lands at the given output path itself, which is why that path can be returned. The rich
  // fixture test asks for four targets and finds one file in a folder per target instead.
  fs::path export_sample() {
    const fs::path output = fs::path(project_) / "exports/specimen.epub";
    fs::create_directories(output.parent_path());
    ok("export_epub", "{\"projectPath\":" + json_string(project_) + ",\"outputPath\":" + json_string(output.string()) +
                          ",\"targets\":[\"generic\"]}");
    return output;
  }
  // The path goes through json_string, but the target is pasted between quotes as it is, so it
  // must be a plain word that needs no JSON escaping.
  json::Value preflight(const fs::path& file, const std::string& target = "generic") {
    return ok("preflight_epub", "{\"epubPath\":" + json_string(file.string()) + ",\"target\":\"" + target + "\"}");
  }
  // Keeps only findings of severity "error", so a warning such as an absent cover does not count.
  // The result is a set: a rule reported for three documents appears once, and comparing with an
  // empty set means "no errors at all".
  static std::set<std::string> error_rules(const json::Value& report) {
    std::set<std::string> out;
    for (const auto& f : report["findings"].as_array())
      if (f["severity"].as_string() == "error") out.insert(f["ruleId"].as_string());
    return out;
  }
};

// Each case is held to two judges. epubcheck must refuse the file, which proves that the damage is
// real, and the preflight must report the expected rule among its errors. Further errors are
// allowed, because one break can have several consequences.
TEST_F(EpubChecks, PreflightFindsWhatEpubcheckFindsInBrokenCopies) {
  const fs::path sound = export_sample();
  auto zip = archive::ZipArchive::open_file(sound);
  ASSERT_TRUE(zip) << zip.error();
  std::vector<FixtureEntry> entries;
  // The first entry stays stored and the others are deflated. The EPUB container format wants the
  // mimetype entry first and uncompressed, and the rebuilt archives keep the order of the exported
  // one.
  for (std::size_t i = 0; i < zip->entries().size(); ++i)
    entries.push_back({.name = zip->entries()[i].name, .content = *zip->read(i), .deflate = i != 0});
  // Returns a reference into the vector, so an edit changes the copy being broken; adding or
  // erasing entries would invalidate it. An unknown name throws, so a renamed file in the export
  // stops the test and does not leave a copy unbroken.
  auto entry = [](std::vector<FixtureEntry>& all, const std::string& name) -> FixtureEntry& {
    for (auto& e : all)
      if (e.name == name) return e;
    throw std::runtime_error("no entry " + name);
  };
  // Replaces the first occurrence only, and throws when the text is not there. Without that, a
  // change in the exported markup would yield an undamaged copy, and the later failure would point
  // at the wrong cause.
  auto replace = [](std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no text " + from);
    text.replace(at, from.size(), to);
  };

  // One way to damage the book: apply edits a private copy of the entries, and rule is the
  // preflight rule id expected for it. The text in what serves only to name the case in failure
  // messages.
  struct Break {
    const char* what;
    std::function<void(std::vector<FixtureEntry>&)> apply;
    const char* rule;
  };
  // Each edit aims at a single fault. Swapping the first two entries moves the deflate flags along
  // with them, so the mimetype is still stored and only its place is wrong. Erasing chapter 3
  // leaves the manifest untouched, so the package still promises the file. The lambdas with a
  // reference capture use entry and replace above and must not outlive this test.
  const std::vector<Break> breaks = {
      {"deflated mimetype", [](auto& e) { e[0].deflate = true; }, "mimetype-stored"},
      {"mimetype not first", [](auto& e) { std::swap(e[0], e[1]); }, "mimetype-first"},
      {"chapter left out of the archive",
       [](auto& e) { std::erase_if(e, [](const FixtureEntry& x) { return x.name == "OEBPS/chapter_3.xhtml"; }); },
       "manifest-resource-missing"},
      {"no navigation property",
       [&](auto& e) { replace(entry(e, "OEBPS/content.opf").content, " properties=\"nav\"", ""); }, "nav-missing"},
      {"no language",
       [&](auto& e) { replace(entry(e, "OEBPS/content.opf").content, "<dc:language>en-GB</dc:language>", ""); },
       "metadata-language"},
      {"chapter not well-formed", [&](auto& e) { replace(entry(e, "OEBPS/chapter_1.xhtml").content, "</div>", ""); },
       "xhtml-well-formed"},
      {"link to a missing document",
       [&](auto& e) {
         // The matched start tag is put back in front of the new paragraph, so the page stays
         // well-formed and the link target is the only thing wrong with it.
         replace(entry(e, "OEBPS/chapter_1.xhtml").content, "<div class=\"section-centered\">",
                 "<div class=\"section-centered\"><p><a href=\"chapter_99.xhtml\">x</a></p>");
       },
       "href-target-missing"},
      {"spine names a missing item",
       [&](auto& e) { replace(entry(e, "OEBPS/content.opf").content, "idref=\"ch2\"", "idref=\"ch99\""); },
       "spine-idref-missing"},
  };

  // The sound file: epubcheck and the preflight both pass it. Every broken file is judged by one
  // run of epubcheck.
  std::vector<fs::path> files{sound};
  // The sound file holds index 0, so the copy for breaks[i] is files[i + 1] and its epubcheck
  // result is checks[i + 1]. With i = 2, the erased chapter, the file is broken-2.epub at index 3.
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    // A fresh copy for each case keeps the breaks from piling up.
    auto broken = entries;
    breaks[i].apply(broken);
    files.push_back(root_ / ("broken-" + std::to_string(i) + ".epub"));
    spit(files.back(), archive::testing::make_zip(broken));
  }
  // The results are read by position, in the order of the files passed in.
  const std::vector<ToolRun> checks = epubcheck_each(files);
  EXPECT_EQ(checks[0].status, 0) << checks[0].out;
  EXPECT_TRUE(preflight(sound)["ok"].as_bool());
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    const Break& b = breaks[i];
    const fs::path& file = files[i + 1];
    // If epubcheck accepted the copy, the case would no longer show a fault that the two checkers
    // share, whatever the preflight says.
    EXPECT_NE(checks[i + 1].status, 0) << b.what << ": epubcheck passed it";
    const json::Value report = preflight(file);
    EXPECT_FALSE(report["ok"].as_bool()) << b.what;
    EXPECT_TRUE(error_rules(report).count(b.rule)) << b.what << ": " << json::write_compact(report);
  }
}

// The rich fixture (every kind of block, a cover, notes, parts) as a book of its own: its EPUB
// for every store passes epubcheck without a warning, and the preflight agrees.
TEST_F(EpubChecks, RichFixturePassesEpubcheckAndPreflightForEveryTarget) {
  const fs::path fixture = fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/book";
  const fs::path project(project_);
  auto book = json::parse(slurp(fixture / "book.json"));
  ASSERT_TRUE(book.ok());
  // The fixture is a branch; as a book of its own it has no branch snapshot.
  book->as_object()["metadata"].as_object().erase("experimentalBranch");
  // An export stops on a playlist entry without an artist and on a cue that points nowhere; the
  // fixture holds both (it covers every field, not a finished book), so they are mended here.
  std::function<void(json::Value&)> mend = [&](json::Value& value) {
    // The walk goes through the whole tree and recognises objects by their id alone, so the edits
    // do not depend on where the fixture keeps a block. Arrays are only passed through, and
    // scalars end the recursion at the object check below.
    if (value.is_array()) {
      for (auto& item : value.as_array()) mend(item);
      return;
    }
    if (!value.is_object()) return;
    auto& object = value.as_object();
    const json::Value* id = object.find("id");
    if (id && id->is_string() && id->as_string() == "tr2") object["artist"] = json::Value("Band");
    // A post with a picture (cut to the story frame) and a scene break drawn as a picture.
    if (id && id->is_string() && id->as_string() == "sp1") {
      // The image id has to name an asset of the fixture. The picture made from this post is
      // looked for further down as an images/social-media- entry.
      object["imageAssetId"] = json::Value("img-cover");
      object["variant"] = json::Value("story");
    }
    if (id && id->is_string() && id->as_string() == "sb1") object["ornamentAssetId"] = json::Value("img-map");
    // The style draws its chapter and scene-break ornaments from the built-in set.
    if (id && id->is_string() && id->as_string() == "sp-classic") {
      // The chapter ornament is given a colour and the scene break none. The packed names checked
      // below show both: "#5A3E2B" becomes ornament-fleuron-5a3e2b.png, in lower case and without
      // the hash, while the asterism is expected with 000000.
      object["chapterOrnamentId"] = json::Value("fleuron");
      object["chapterOrnamentColor"] = json::Value("#5A3E2B");
      object["sceneBreakOrnamentId"] = json::Value("asterism");
    }
    // The chapter design sets its headings in a face of its own, which the package embeds.
    if (id && id->is_string() && id->as_string() == "cd1")
      object["style"].as_object()["typography"] = json::Object{{"headingFontFamily", json::Value("DejaVu Sans")}};
    if (id && id->is_string() && id->as_string() == "ch1") {
      // This scene break has no ornamentAssetId, unlike sb1 above, so it is the one that can take
      // the built-in ornament chosen in the style.
      object["nodes"].as_array().push_back(
          json::Object{{"kind", json::Value("scene_break")}, {"id", json::Value("sb-built-in")}});
    }
    // Author text that must be escaped in an attribute and in a label of the plain code block.
    if (id && id->is_string() && id->as_string() == "cb1") object["language"] = json::Value("c++ \"&<x>'");
    // The map as a full-page illustration with its caption, which keeps to the artwork's page.
    if (id && id->is_string() && id->as_string() == "map1") {
      // The map-plate--illustration figure and the caption rule in the style sheet, both checked
      // below, depend on these two fields.
      object["purpose"] = json::Value("illustration");
      object["caption"] = json::Value("The coast road");
    }
    if (id && id->is_string() && id->as_string() == "full-ListeningCue")
      object["ebook"].as_object()["mode"] = json::Value("hidden");
    // The members are visited after the edits to their parent, so values added above are walked as
    // well. None of the added objects has an id that is matched here, so nothing is changed twice.
    for (auto& [key, member] : object) mend(member);
  };
  mend(*book);
  // The export reads the project folder, so the mended book and the files copied below must be on
  // disk before the command runs.
  spit(project / "book.json", json::write_pretty(*book));
  // The project folder already holds a book, and copying onto an existing file is an error unless
  // overwriting is asked for. The recursive flag matters only for the assets folder; copy_file
  // ignores it.
  constexpr auto replace = fs::copy_options::overwrite_existing | fs::copy_options::recursive;
  for (const char* name : {"manifest.json", "styles.json"}) fs::copy_file(fixture / name, project / name, replace);
  fs::copy(fixture / "assets", project / "assets", replace);
  // A print-sized cover, which the package carries reduced.
  domain::RgbaPicture print_cover{2400, 3200, std::vector<std::uint8_t>(std::size_t{2400} * 3200 * 4, 0xff)};
  // Steps from pixel to pixel and sets only the first of its four bytes, so alpha stays 0xff. A
  // row is 2400 × 4 = 9600 bytes, so i / 9600 is the row number, and the cast wraps it at 256: row
  // 255 gets 255 and row 256 gets 0. The cover is thus a repeating vertical gradient and not one
  // flat colour.
  for (std::size_t i = 0; i < print_cover.pixels.size(); i += 4) print_cover.pixels[i] = static_cast<std::uint8_t>(i / 9600);
  // Written after the assets folder has been copied, so that a cover.png from the fixture cannot
  // replace it.
  spit(project / "assets/cover.png", *domain::encode_png(print_cover));

  const fs::path output = project / "exports/rich.epub";
  fs::create_directories(output.parent_path());
  ok("export_epub", "{\"projectPath\":" + json_string(project_) + ",\"outputPath\":" + json_string(output.string()) +
                        ",\"targets\":[\"kindle\",\"apple\",\"kobo\",\"generic\"]}");
  const std::vector<std::string> targets{"kindle", "apple", "kobo", "generic"};
  std::vector<fs::path> files;
  // With several targets the file name of outputPath is kept, but each package goes into a folder
  // named after its target beside it: exports/rich.epub becomes exports/kindle/rich.epub and so
  // on.
  for (const auto& target : targets) files.push_back(project / "exports" / target / "rich.epub");
  const std::vector<ToolRun> checks = epubcheck_each(files);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::string& target = targets[i];
    const fs::path& file = files[i];
    const ToolRun& check = checks[i];
    // Looks for the summary line and not just the exit status, so that a warning fails the test
    // too.
    EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << target << "\n" << check.out;
    // Each package is judged by the rules of the store it was made for, not by the generic
    // default.
    const json::Value report = preflight(file, target);
    EXPECT_TRUE(report["ok"].as_bool()) << target << ": " << json::write_compact(report);
  }
  // The chapter with header art opens with its composed opener picture, packed and referred to.
  const ToolRun listing = run_tool("unzip -l " + shell_quote((project / "exports/generic/rich.epub").string()));
  // The names of opener and post pictures are matched by their prefix only, since the rest of the
  // name is not fixed here. The ornament names are expected in full.
  EXPECT_NE(listing.out.find("OEBPS/images/opener-"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("OEBPS/images/social-media-"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("OEBPS/images/ornament-fleuron-5a3e2b.png"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("OEBPS/images/ornament-asterism-000000.png"), std::string::npos) << listing.out;
  auto packed = archive::ZipArchive::open_file(project / "exports/generic/rich.epub");
  ASSERT_TRUE(packed);
  auto cover = packed->read("OEBPS/images/cover.png");
  ASSERT_TRUE(cover);
  // Both sides shrink by the same factor, 0.64: 2400 becomes 1536 and 3200 becomes 2048, so the
  // cover keeps its 3:4 shape.
  EXPECT_EQ(domain::raster_pixel_size(*cover), (domain::PixelSize{1536, 2048}));
  // The designed chapter carries its own sheet, with the embedded faces' rules, in place of the link.
  bool designed = false;
  // The designed chapter is found by its label, not by a file name, which would shift with the
  // chapter numbering. The flag is needed because the checks inside the loop would pass unnoticed
  // if no document matched.
  for (std::size_t i = 0; i < packed->entries().size(); ++i) {
    const std::string document = *packed->read(i);
    if (document.find("aria-label=\"Letters\"") == std::string::npos) continue;
    designed = true;
    EXPECT_EQ(document.find("styles.css"), std::string::npos);
    EXPECT_EQ(document.find("sorvel-chapter-design-fonts"), std::string::npos);
    // The quotes are looked for in escaped form because an XHTML page is parsed as XML, where the
    // content of a style element is ordinary character data. The reading system turns &#39; back
    // into a quote before it reads the CSS.
    EXPECT_NE(document.find("font-family: &#39;DejaVu Sans&#39;, serif"), std::string::npos);
    EXPECT_NE(document.find("@font-face { font-family: &#39;DejaVu Sans&#39;"), std::string::npos);
  }
  EXPECT_TRUE(designed);
  // Story blocks: the styled ones as sections with their look inline (pictures packed), the plain
  // conversation as bubble rows and the plain note as a quotation.
  std::string documents;
  // Joins all entries, pictures included, into one string. The checks on it therefore prove that a
  // piece of markup is somewhere in the package, not in which document or in what order.
  for (std::size_t i = 0; i < packed->entries().size(); ++i) documents += *packed->read(i);
  for (const char* markup : {"<section class=\"story-document story-document--letter\"",
                             "<section class=\"story-document story-document--conversation\"",
                             "<section class=\"story-document story-document--diary\"",
                             "<section class=\"story-document story-document--news\"",
                             "<section class=\"story-document story-document--timeline\"",
                             "<div class=\"bubble-row bubble-row--", "<blockquote class=\"written-note written-note--",
                             "style=\"display:block;width:3em;", "Harbour \u00b7 May</figcaption>",
                             "<figure class=\"map-plate map-plate--illustration\" style=\"width:100%;\">",
                             "<figure class=\"table-figure\"><table role=\"table\">",
                             "<h2 id=\"the--1-rule-of-caf\u00e9--noir\">"})
    EXPECT_NE(documents.find(markup), std::string::npos) << markup;
  // The plain story blocks in their own markup, which epubcheck passed above.
  for (const char* markup :
       {"<div class=\"epigraph\"><p class=\"epigraph-mark epigraph-mark--open\">", "<div class=\"letter letter--",
        "<div class=\"diary-entry\">", "<div class=\"flashback\">", "<div class=\"dream-sequence\">",
        "<div class=\"excerpt\">", "<div class=\"song\"", "<div class=\"sign sign--", "<div class=\"timeline\">",
        "<p class=\"redacted\">", "<span class=\"redacted-bar\">", "<div class=\"code-block\">",
        "<div class=\"stat-block\">", "<div class=\"recipe\">", "<ul class=\"recipe-ingredients\">",
        "<article class=\"news-article\">", "<code class=\"language-c++ &quot;&amp;&lt;x&gt;&#39;\">"})
    EXPECT_NE(documents.find(markup), std::string::npos) << markup;
  // The opposite check to the lists above: no block may come out under this general class in place
  // of its own markup. It covers the whole package, so one block that falls back is enough to fail
  // it.
  EXPECT_EQ(documents.find("class=\"story-block story-block--"), std::string::npos);
  // The navigation links the sub-heading by its anchor (epubcheck above checks that it exists).
  EXPECT_NE(packed->read("OEBPS/toc.xhtml")->find("#the--1-rule-of-caf\u00e9--noir\">"), std::string::npos);
  const std::string sheet = *packed->read("OEBPS/styles.css");
  // Together with the figure classes checked above, this shows that the rules which style the
  // markup reach the shared sheet.
  EXPECT_NE(sheet.find("  /* Keep the reserved caption space on the same page as the artwork. */"), std::string::npos);
  EXPECT_NE(sheet.find(".table-figure tr {\n  display: inline-table;"), std::string::npos);
  // Every store's package carries the same reworked pictures, byte for byte.
  for (const char* target : {"kindle", "apple", "kobo"}) {
    auto other = archive::ZipArchive::open_file(project / "exports" / target / "rich.epub");
    ASSERT_TRUE(other);
    // The generic package is the yardstick. Pictures are looked up by name, so the order of
    // entries may differ between stores, and a picture that cannot be read fails the check before
    // its bytes are compared.
    for (std::size_t i = 0; i < packed->entries().size(); ++i) {
      const std::string& name = packed->entries()[i].name;
      if (!name.starts_with("OEBPS/images/")) continue;
      auto bytes = other->read(name);
      EXPECT_TRUE(bytes && *bytes == *packed->read(i)) << target << " " << name;
    }
  }
}

// A book marked with its authorship certificate: the copyright page carries the line and the QR
// picture, the package still passes epubcheck without a warning, and zbarimg reads the
// verification address back from the packed picture.
TEST_F(EpubChecks, ProvenanceMarkPassesEpubcheckAndItsQrReadsBack) {
  const fs::path project(project_);
  // The ampersand is there on purpose. In the page it must appear as &amp;, while the QR picture
  // must hold the bare character, so the two checks below catch an address escaped once too often
  // or not at all.
  const std::string url = "https://verify.example/c/4f2a?book=specimen&v=1";
  auto book = json::parse(slurp(project / "book.json"));
  ASSERT_TRUE(book.ok());
  auto copyright =
      json::parse(R"({"kind": "front_matter", "id": "fm-copyright", "role": "copyright", "nodes": [
      {"kind": "paragraph", "id": "cp-1", "runs": [{"text": "Copyright the authors. All rights reserved."}]}]})");
  ASSERT_TRUE(copyright.ok());
  auto& sections = book->as_object()["sections"].as_array();
  sections.insert(sections.begin() + 1, *copyright);
  spit(project / "book.json", json::write_pretty(*book));
  // The address is pasted into the JSON without escaping, so it must not contain a quote or a
  // backslash. The mark belongs to the export, so this file has to be written before export_sample
  // is called.
  spit(project / "provenance.json",
       R"({"version":1,"enabled":true,"markInExports":true,"salt":"","events":[],"head":"","certificate":)"
       R"({"id":"c1","token":"t","issuedAt":"2026-01-01T00:00:00Z","verifyUrl":")" +
           url + R"("}})");

  const fs::path epub = export_sample();
  const ToolRun check = epubcheck(epub);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
  const json::Value report = preflight(epub);
  EXPECT_TRUE(report["ok"].as_bool()) << json::write_compact(report);

  auto zip = archive::ZipArchive::open_file(epub);
  ASSERT_TRUE(zip) << zip.error();
  std::string marked;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) {
    const std::string text = *zip->read(i);
    // Each name is followed by a space, so the position of the first space tells whether more than
    // one page was marked. For "OEBPS/a.xhtml " it is the last character; a second name would
    // leave it further to the left.
    if (text.find("class=\"provenance-mark\"") != std::string::npos) marked += zip->entries()[i].name + " ";
  }
  EXPECT_EQ(marked.find(' '), marked.size() - 1) << "one marked page: " << marked;
  // Cuts off the trailing space to get the entry's name back.
  auto page = zip->read(marked.substr(0, marked.size() - 1));
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("Verify: https://verify.example/c/4f2a?book=specimen&amp;v=1</p>"), std::string::npos)
      << *page;

  const fs::path picture = project / "provenance-qr.png";
  // zbarimg reads picture files, so the QR code is unpacked from the EPUB first. What is scanned
  // is the picture a reader would get.
  spit(picture, *zip->read("OEBPS/images/sorvel-provenance-qr.png"));
  // Only what zbarimg reads; its notices on standard error are left out.
  const ToolRun scan = run_tool("(zbarimg --quiet --raw " + shell_quote(picture.string()) + " 2>/dev/null)");
  EXPECT_EQ(scan.status, 0) << scan.out;
  // In raw mode zbarimg prints the content of each code on a line of its own, so this equality
  // also shows that the picture holds exactly one code.
  EXPECT_EQ(scan.out, url + "\n");
}

// A box set: its own front matter, then each book with its title page and its own sections, then
// its back matter; every copyright page is marked (one picture serves them), and the package
// passes epubcheck.
TEST_F(EpubChecks, ABoxSetReadsBookByBookAndMarksEveryCopyrightPage) {
  const fs::path project(project_);
  auto book = json::parse(slurp(project / "book.json"));
  ASSERT_TRUE(book.ok());
  auto& object = book->as_object();
  json::Array own, first_book;
  for (json::Value& section : object["sections"].as_array()) {
    const std::string kind = section["kind"].as_string();
    (kind == "front_matter" || kind == "back_matter" ? own : first_book).push_back(section);
  }
  // A first book without sections would leave its title page with nothing behind it and make the
  // reading order checks pointless.
  ASSERT_FALSE(first_book.empty());
  auto copyright = json::parse(R"({"kind": "front_matter", "id": "bx-copyright", "role": "copyright", "nodes": [
      {"kind": "paragraph", "id": "bx-cp", "runs": [{"text": "The box set, all rights reserved."}]}]})");
  ASSERT_TRUE(copyright.ok());
  own.insert(own.begin(), *copyright);
  auto second_book = json::parse(R"([
      {"kind": "front_matter", "id": "b2-copyright", "role": "copyright", "nodes": [
        {"kind": "paragraph", "id": "b2-cp", "runs": [{"text": "Second book, all rights reserved."}]}]},
      {"kind": "chapter", "id": "b2-ch", "title": "Harbour Lights", "nodes": [
        {"kind": "paragraph", "id": "b2-p", "runs": [{"text": "The second book begins at the harbour."}]}]}])");
  ASSERT_TRUE(second_book.ok());
  // The two lists are moved into the book here and below and must not be used afterwards.
  object["sections"] = json::Value(std::move(own));
  object["boxSetBooks"] = json::Value(json::Array{
      json::Object{{"id", json::Value("bx1")}, {"title", json::Value("The First Tide")},
                   {"authorName", json::Value("Ann Rowe")}, {"sourceProjectPath", json::Value("/books/one.bookproj")},
                   {"sections", json::Value(std::move(first_book))}},
      json::Object{{"id", json::Value("bx2")}, {"title", json::Value("The Second Tide")},
                   {"sections", *second_book}}});
  spit(project / "book.json", json::write_pretty(*book));
  spit(project / "provenance.json",
       R"({"version":1,"enabled":true,"markInExports":true,"salt":"","events":[],"head":"","certificate":)"
       R"({"id":"c1","token":"t","issuedAt":"2026-01-01T00:00:00Z","verifyUrl":"https://verify.example/c/1"}})");

  const fs::path epub = export_sample();
  const ToolRun check = epubcheck(epub);
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;

  auto zip = archive::ZipArchive::open_file(epub);
  ASSERT_TRUE(zip) << zip.error();
  const std::string opf = *zip->read("OEBPS/content.opf");
  // The documents in spine order, each with its text.
  std::string reading;
  // Follows the spine through the manifest as a reading system would, because neither the order of
  // the archive nor that of the manifest says in which order the pages are read.
  for (std::size_t at = opf.find("<itemref idref=\""); at != std::string::npos;
       at = opf.find("<itemref idref=\"", at + 1)) {
    // 16 is the length of <itemref idref=" so start is the first character of the id. The search
    // relies on idref, and id in the manifest lookup below, being the first attribute of its
    // element.
    const std::size_t start = at + 16;
    const std::string id = opf.substr(start, opf.find('"', start) - start);
    const std::size_t item = opf.find("<item id=\"" + id + "\"");
    const std::size_t href = opf.find("href=\"", item);
    ASSERT_NE(item, std::string::npos) << id;
    // 6 is the length of href=" and the value runs up to the next quote. For href="a.xhtml" the
    // length works out as 7. The result is relative to the package document, hence the OEBPS/
    // prefix when the page is read.
    const std::size_t href_end = opf.find('"', href + 6);
    reading += *zip->read("OEBPS/" + opf.substr(href + 6, href_end - href - 6)) + "\n----\n";
  }
  // The positions are offsets in the joined text, so a larger one means later in the book: first
  // title, its author, second title, then the second book's text.
  const std::size_t first_title = reading.find("<h1 class=\"volume-title\">The First Tide</h1>");
  const std::size_t author = reading.find("<p class=\"volume-author\">Ann Rowe</p>");
  const std::size_t second_title = reading.find("<h1 class=\"volume-title\">The Second Tide</h1>");
  const std::size_t second_text = reading.find("The second book begins at the harbour.");
  ASSERT_NE(first_title, std::string::npos) << reading.substr(0, 2000);
  EXPECT_GT(author, first_title);
  EXPECT_GT(second_title, author);
  EXPECT_GT(second_text, second_title);
  // Counts across all pages of the spine. Two marks are expected because the first book gave its
  // front matter to the box set; the single picture entry checked below serves both.
  std::size_t marks = 0;
  for (std::size_t at = reading.find("class=\"provenance-mark\""); at != std::string::npos;
       at = reading.find("class=\"provenance-mark\"", at + 1))
    ++marks;
  EXPECT_EQ(marks, 2u) << "the box set's copyright page and the second book's";
  EXPECT_TRUE(zip->read("OEBPS/images/sorvel-provenance-qr.png"));
}

// &nbsp; and its kind need a DTD that declares them. The preflight takes a reference that
// nothing declares as no fault of the document, also where epubcheck, stricter, refuses it (an
// EPUB 3 page, whose document type is just <!DOCTYPE html>), and still follows the page's links
// and counts its pictures. A link whose value holds such a reference is not followed at all.
TEST_F(EpubChecks, EntitiesNothingDeclaresAreNoFaultOfTheDocument) {
  const fs::path sound = export_sample();
  auto zip = archive::ZipArchive::open_file(sound);
  ASSERT_TRUE(zip) << zip.error();
  std::vector<FixtureEntry> entries;
  std::string picture;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) {
    const std::string& name = zip->entries()[i].name;
    entries.push_back({.name = name, .content = *zip->read(i), .deflate = i != 0});
    // Drops the six characters of "OEBPS/", because an image source is relative to the chapter,
    // which lies in that folder: OEBPS/images/a.png becomes images/a.png. A real picture is needed
    // so that the only thing to report about the new image is its absent alt text.
    if (picture.empty() && name.starts_with("OEBPS/images/")) picture = name.substr(6);
  }
  ASSERT_FALSE(picture.empty());
  // Edits the first occurrence in the named entry. A failed ASSERT leaves only the lambda and not
  // the test, so a later failure may be a consequence of one reported here.
  auto replace_in = [&](const std::string& name, const std::string& from, const std::string& to) {
    for (auto& e : entries) {
      if (e.name != name) continue;
      const auto at = e.content.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      e.content.replace(at, from.size(), to);
    }
  };
  // The conformance claim is what turns an image without alt text into the a11y-overclaim finding
  // expected below.
  replace_in("OEBPS/content.opf", "</metadata>",
             "<meta property=\"dcterms:conformsTo\">EPUB Accessibility 1.1 - WCAG 2.1 Level AA</meta>"
             "<meta property=\"schema:accessibilitySummary\">Text and pictures.</meta></metadata>");
  // Sets up three probes after the first undeclared reference: a link whose value holds another
  // one, a link to a file that does not exist, and an image without alt text. If the parser gave
  // up at the first reference, the last two would go unreported.
  replace_in("OEBPS/chapter_1.xhtml", "<div class=\"section-centered\">",
             "<div class=\"section-centered\"><p>a&nbsp;b</p><p><a href=\"chapter_99&nbsp;.xhtml\">x</a>"
             "<a href=\"chapter_98.xhtml\">y</a></p><p><img src=\"" + picture + "\"/></p>");
  const fs::path epub3 = root_ / "nbsp-epub3.epub";
  spit(epub3, archive::testing::make_zip(entries));

  // An EPUB 2 whose pages name the XHTML 1.1 DTD, which declares &nbsp;: epubcheck passes it.
  const std::string dtd =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
      "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n";
  // The package document and the NCX must carry the same identifier, so both are built from this
  // one string.
  const std::string uid = "urn:uuid:12345678-1234-4234-9234-123456789abc";
  const fs::path epub2 = root_ / "nbsp-epub2.epub";
  spit(epub2,
       archive::testing::make_zip(
           {{.name = "mimetype", .content = "application/epub+zip", .deflate = false},
            {.name = "META-INF/container.xml",
             .content = "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
                        "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                        "full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
                        "</container>"},
            {.name = "OEBPS/content.opf",
             .content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
                        "version=\"2.0\" unique-identifier=\"id\"><metadata "
                        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Caf&#233;</dc:title>"
                        "<dc:language>en</dc:language><dc:identifier id=\"id\">" + uid +
                        "</dc:identifier></metadata><manifest><item id=\"ncx\" href=\"toc.ncx\" "
                        "media-type=\"application/x-dtbncx+xml\"/><item id=\"c1\" href=\"c1.xhtml\" "
                        "media-type=\"application/xhtml+xml\"/><item id=\"c2\" href=\"c2.xhtml\" "
                        "media-type=\"application/xhtml+xml\"/></manifest><spine toc=\"ncx\"><itemref idref=\"c1\"/>"
                        "<itemref idref=\"c2\"/></spine></package>"},
            {.name = "OEBPS/toc.ncx",
             .content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                        "<head><meta name=\"dtb:uid\" content=\"" + uid +
                        "\"/></head><docTitle><text>Caf&#233;</text></docTitle><navMap><navPoint id=\"p1\" "
                        "playOrder=\"1\"><navLabel><text>One</text></navLabel><content src=\"c1.xhtml\"/></navPoint>"
                        "</navMap></ncx>"},
            {.name = "OEBPS/c1.xhtml",
             .content = dtd + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>One</title></head><body>"
                              "<p>a&nbsp;b &mdash; <a href=\"c2.xhtml#far\">on&hellip;</a></p></body></html>"},
            {.name = "OEBPS/c2.xhtml",
             .content = dtd + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Two</title></head><body>"
                              "<p id=\"far\">&laquo;c&nbsp;d&raquo;</p></body></html>"}}));

  const std::vector<ToolRun> checks = epubcheck_each({epub3, epub2});
  // Holds on to a known difference between the two checkers. If this fails, epubcheck has changed
  // and the reason for the preflight's leniency should be looked at again.
  EXPECT_NE(checks[0].status, 0) << "epubcheck has come to accept &nbsp; in an EPUB 3 page";
  EXPECT_NE(checks[0].out.find("nbsp"), std::string::npos) << checks[0].out;
  EXPECT_EQ(checks[1].status, 0) << checks[1].out;

  // The EPUB 3: the missing link after the reference is found, the one holding it is not
  // followed, and the picture after it is counted (the sample book has no cover, a warning).
  const json::Value three = preflight(epub3);
  // Stops the test when the number differs, because the checks below read the findings by index.
  // Three findings also mean that chapter_99, the link with the reference in its value, was not
  // reported.
  ASSERT_EQ(three["findings"].as_array().size(), 3u) << json::write_compact(three);
  EXPECT_EQ(three["findings"][2]["ruleId"].as_string(), "cover-missing");
  EXPECT_EQ(three["findings"][0]["ruleId"].as_string(), "href-target-missing");
  EXPECT_EQ(three["findings"][0]["message"].as_string(),
            "Link target 'chapter_98.xhtml' does not resolve to a file in the archive");
  EXPECT_EQ(three["findings"][1]["ruleId"].as_string(), "a11y-overclaim");
  EXPECT_EQ(three["findings"][1]["message"].as_string(),
            "The OPF declares EPUB Accessibility conformance (dcterms:conformsTo) but 1 image(s) in this document "
            "have no alt text");
  EXPECT_EQ(three["findings"][1]["location"].as_string(), "OEBPS/chapter_1.xhtml");

  // The EPUB 2: its pages give nothing; what remains is the EPUB 3 navigation rule and the
  // cover a store listing wants.
  const json::Value two = preflight(epub2);
  // Collects the rules of all severities in a vector and not a set, so the comparison also fixes
  // their order and would show a duplicate. The link to c2.xhtml#far adds nothing, although
  // declared references stand on both pages.
  std::vector<std::string> rules;
  for (const auto& f : two["findings"].as_array()) rules.push_back(f["ruleId"].as_string());
  EXPECT_EQ(rules, (std::vector<std::string>{"nav-missing", "cover-missing"})) << json::write_compact(two);
}

TEST_F(EpubChecks, PreflightPassesEpubsMadeByPandocAndLibreOffice) {
  // The header block gives pandoc a title and a language for the package metadata, which an EPUB
  // must have.
  spit(root_ / "book.md", "---\ntitle: Rivers\nlang: en\n---\n\n# One\n\nWater runs.\n\n# Two\n\nMills turn.\n");
  const fs::path pandoc_epub = root_ / "pandoc.epub";
  const ToolRun made = run_tool("pandoc " + shell_quote((root_ / "book.md").string()) + " -o " +
                                shell_quote(pandoc_epub.string()));
  ASSERT_EQ(made.status, 0) << made.out;
  // The sample has to be valid by epubcheck's measure first; only then would an error from the
  // preflight be a false alarm. Warnings, such as the one for an absent cover, are left out by
  // error_rules.
  ASSERT_EQ(epubcheck(pandoc_epub).status, 0);
  EXPECT_EQ(error_rules(preflight(pandoc_epub)), std::set<std::string>{});

  // LibreOffice gets the same text as a Word document, made by pandoc from the Markdown file.
  ASSERT_EQ(run_tool("pandoc " + shell_quote((root_ / "book.md").string()) + " -o " +
                     shell_quote((root_ / "book.docx").string()))
                .status,
            0);
  // HOME points into the test's own folder, so LibreOffice works with a profile of its own and not
  // with the user's. The timeout ends a conversion that hangs after 120 seconds, and its status is
  // then not zero.
  const ToolRun office = run_tool("HOME=" + shell_quote((root_ / "home").string()) +
                                  " timeout 120 soffice --headless --convert-to epub --outdir " +
                                  shell_quote(root_.string()) + " " + shell_quote((root_ / "book.docx").string()));
  ASSERT_EQ(office.status, 0) << office.out;
  // LibreOffice names the result after its input, so book.docx becomes book.epub in the output
  // folder.
  const ToolRun office_check = epubcheck(root_ / "book.epub");
  const json::Value report = preflight(root_ / "book.epub");
  // Where epubcheck passes LibreOffice's file, the preflight raises no error either.
  if (office_check.status == 0) {
    EXPECT_EQ(error_rules(report), std::set<std::string>{}) << json::write_compact(report);
  }
}

TEST_F(EpubChecks, AccessibilityAuditOfTheSavedBook) {
  const std::string args = "{\"projectPath\":" + json_string(project_) + "}";
  // The untouched book has to conform first, so that the findings below can be put down to the
  // edits.
  EXPECT_TRUE(ok("a11y_audit", args)["conformant"].as_bool());

  const fs::path book_file = fs::path(project_) / "book.json";
  std::string book = slurp(book_file);
  // Edits the file as text: it looks for the key, a colon, one space and a quote, so it depends on
  // that layout and changes the first such key in the file. The 5 covers the two quotes of the
  // key, the colon, the space and the opening quote; for language the value starts 8 + 5 = 13
  // characters on. An old value with an escaped quote would be cut short.
  auto set_field = [&](const std::string& key, const std::string& value) {
    const auto at = book.find("\"" + key + "\": \"");
    ASSERT_NE(at, std::string::npos) << key;
    const auto start = at + key.size() + 5, end = book.find('"', start);
    book.replace(start, end - start, value);
  };
  // Two things are tried at once. The message below quotes 'en_GB' without the spaces, so the
  // value is trimmed before it is judged, and the underscore is what makes it fail.
  set_field("language", " en_GB ");
  spit(book_file, book);
  auto report = ok("a11y_audit", args);
  EXPECT_FALSE(report["conformant"].as_bool());
  ASSERT_GE(report["findings"].as_array().size(), 1u);
  // May refer into report, so it is used only before report is assigned again below.
  const auto& language = report["findings"][0];
  EXPECT_EQ(language["ruleId"].as_string(), "metadata-language");
  EXPECT_EQ(language["severity"].as_string(), "blocking");
  EXPECT_EQ(language["message"].as_string(),
            "Book language 'en_GB' does not look like a BCP 47 language tag (e.g. 'en' or 'en-US').");
  // A finding about the book as a whole leaves the key out and does not carry an empty section id.
  EXPECT_FALSE(language.as_object().contains("sectionId"));

  // A title of one space counts as no title. The string in book still holds the earlier edits, and
  // the title's finding is expected ahead of the one for the language.
  set_field("title", " ");
  set_field("language", "");
  spit(book_file, book);
  report = ok("a11y_audit", args);
  EXPECT_EQ(report["findings"][0]["ruleId"].as_string(), "metadata-title");
  EXPECT_EQ(report["findings"][1]["ruleId"].as_string(), "metadata-language");

  EXPECT_EQ(refused("a11y_audit", "{\"projectPath\":" + json_string((root_ / "nowhere").string()) + "}"),
            "Project folder not found: " + (root_ / "nowhere").string());
}

TEST_F(EpubChecks, ShopReadsOnlyEpubsFromTheExportsFolder) {
  auto args = [&](const fs::path& file) {
    return "{\"projectPath\":" + json_string(project_) + ",\"filePath\":" + json_string(file.string()) + "}";
  };
  const fs::path exports = fs::path(project_) / "exports";
  // Starts from a project without an exports folder, which has a message of its own, distinct from
  // that for a file that is not there.
  fs::remove_all(exports);
  EXPECT_EQ(refused("bookshop_read_epub", args(exports / "a.epub")),
            "Export the book first \u2014 this project has no exports folder yet.");
  fs::create_directories(exports);
  // The upper-case extension shows that its case does not matter, and the content shows that the
  // command does not insist on a real archive. The answer is the file in Base64: 8 bytes give 12
  // characters, the last one padding.
  spit(exports / "Book.EPUB", "PK-bytes");
  EXPECT_EQ(ok("bookshop_read_epub", args(exports / "Book.EPUB")).as_string(), "UEstYnl0ZXM=");
  spit(root_ / "outside.epub", "x");
  spit(fs::path(project_) / "beside.epub", "x");
  // The path begins with the exports folder but leads out of it again through "..", so comparing
  // the text of the path would not be enough.
  EXPECT_EQ(refused("bookshop_read_epub", args(exports / ".." / "beside.epub")),
            "Only files inside the project's exports folder can be sold.");
  // Here the link itself lies in the folder and only its target is outside, so links have to be
  // followed before the place is judged.
  fs::create_symlink(root_ / "outside.epub", exports / "link.epub");
  EXPECT_EQ(refused("bookshop_read_epub", args(exports / "link.epub")),
            "Only files inside the project's exports folder can be sold.");
  spit(exports / "notes.txt", "x");
  EXPECT_EQ(refused("bookshop_read_epub", args(exports / "notes.txt")), "A shop needs an EPUB \u2014 readers buy the ebook.");
  EXPECT_EQ(refused("bookshop_read_epub", args(exports / "missing.epub")), "That book file could not be found.");
  // 52,428,800 is 50 × 1024 × 1024, and the limit is inclusive: this size is accepted and one byte
  // more is refused below. Growing the file with resize_file fills it with zeros, so no large
  // content has to be built here.
  fs::resize_file(exports / "Book.EPUB", 52'428'800);
  EXPECT_EQ(invoke("bookshop_read_epub", args(exports / "Book.EPUB")).status, 0);
  fs::resize_file(exports / "Book.EPUB", 52'428'801);
  EXPECT_EQ(refused("bookshop_read_epub", args(exports / "Book.EPUB")), "Book files can be up to 50 MB.");
}

TEST_F(EpubChecks, PreflightCommandErrors) {
  EXPECT_EQ(refused("preflight_epub", "{\"epubPath\":\"/nowhere/x.epub\",\"target\":\"kindle\"}"),
            "EPUB file not found: /nowhere/x.epub");
  // The path exists this time, so the unknown target is the only thing to object to. Position 0
  // means that the message begins with this text; what follows it is left open.
  EXPECT_EQ(refused("preflight_epub", "{\"epubPath\":\"/\",\"target\":\"nook\"}").find("invalid args `target`"), 0u);
  // The answer keeps the report's key order, and a finding without location has no key for it.
  const auto run = invoke("preflight_epub", "{\"epubPath\":" + json_string(root_.string()) + ",\"target\":\"kindle\"}");
  // The raw output is compared because the order of the keys is the point. rfind with position 0
  // tests for a prefix, which leaves out the end of the message, where the reason for the failure
  // follows.
  EXPECT_EQ(run.out.rfind("{\"retailer\":\"kindle\",\"ok\":false,\"findings\":[{\"ruleId\":\"zip-open\",\"severity\":"
                          "\"error\",\"message\":\"Cannot read EPUB file: ",
                          0),
            0u)
      << run.out;
  EXPECT_EQ(run.out.find("location"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::test_support

// The export commands through `sorvel invoke`, with outside tools as judges: epubcheck for the
// EPUB files, pandoc for Markdown and HTML, unrtf for RTF.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <vector>

#include "json/text.hpp"
#include "tests/export/sample_book_fixture.hpp"
#include "tests/fonts/damaged_fonts.hpp"

namespace sorvel::test_support {
namespace {
namespace fs = std::filesystem;

class ExportCommands : public SampleBookTest {
 protected:
  void SetUp() override {
    SampleBookTest::SetUp();
    fs::create_directories(root_ / "exports");
  }
  std::string args(const fs::path& output, const std::string& more = "") {
    return "{\"projectPath\":" + json_string(project_) + ",\"outputPath\":" + json_string(output.string()) +
           more + "}";
  }
  // Replaces the sentence of the sample's third chapter by the given runs (a JSON fragment that
  // opens inside the first run's object and closes inside the last).
  void replace_note_sentence(const std::string& runs) {
    const fs::path book_file = fs::path(project_) / "book.json";
    std::string book = slurp(book_file);
    const std::string plain =
        "\"text\": \"A note at the foot of the page, and another at the back of the book.\"";
    const auto at = book.find(plain);
    ASSERT_NE(at, std::string::npos);
    book.replace(at, plain.size(), runs);
    spit(book_file, book);
  }
  // The sentence calls its footnote and its book-end endnote.
  void add_note_references() {
    replace_note_sentence(
        "\"text\": \"A note at the foot of the page\"}, {\"text\": \"1\", \"footnoteRef\": \"ch3-footnote\"},"
        " {\"text\": \", and another at the back of the book.\"}, {\"text\": \"2\", \"endnoteRef\": "
        "\"ch3-endnote\"");
  }
  // The sentence cites a source and carries an index mark.
  void add_citation_and_index_mark() {
    replace_note_sentence(
        "\"text\": \"Rivers matter \"}, {\"text\": \"[cite]\", \"citationRef\": \"c1\"},"
        " {\"text\": \" to millers.\", \"indexRef\": \"m1\"");
  }
  void write_apparatus(const std::string& json) { spit(fs::path(project_) / "apparatus.json", json); }
  // How many "export" events the book's writing record holds.
  std::size_t export_events() {
    std::size_t count = 0;
    const fs::path segments = fs::path(project_) / "provenance" / "segments";
    if (!fs::exists(segments)) return 0;
    for (const auto& entry : fs::directory_iterator(segments)) {
      auto segment = json::parse(slurp(entry.path()));
      if (!segment || !segment->is_object()) continue;
      for (const auto& event : (*segment)["events"].as_array())
        count += event["kind"].as_string() == "export";
    }
    return count;
  }
  // LibreOffice converts the file; the answer is the converted file's path.
  fs::path libreoffice(const fs::path& file, const std::string& format) {
    const fs::path out = root_ / "libreoffice";
    const ToolRun run = run_tool("HOME=" + shell_quote((root_ / "home").string()) +
                                 " timeout 120 soffice --headless --convert-to " + format + " --outdir " +
                                 shell_quote(out.string()) + " " + shell_quote(file.string()));
    EXPECT_EQ(run.status, 0) << run.out;
    return out / (file.stem().string() + "." + format.substr(0, format.find(':')));
  }
};

TEST_F(ExportCommands, SampleBookEpubPassesEpubcheckForEveryTarget) {
  const fs::path output = root_ / "exports/specimen.epub";
  auto written = ok("export_epub", args(output));
  ASSERT_EQ(written.size(), 4u);
  const char* targets[] = {"kindle", "apple", "kobo", "generic"};
  std::vector<fs::path> files;
  for (const char* target : targets) files.push_back(root_ / "exports" / target / "specimen.epub");
  const std::vector<ToolRun> checks = epubcheck_each(files);
  for (std::size_t i = 0; i < 4; ++i) {
    const fs::path& file = files[i];
    EXPECT_EQ(written[i].as_string(), file.string());
    EXPECT_EQ(slurp(file).substr(30, 28), "mimetypeapplication/epub+zip");
    const ToolRun& check = checks[i];
    EXPECT_EQ(check.status, 0) << targets[i] << "\n" << check.out;
    EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << targets[i] << "\n"
                                                                                   << check.out;
  }
  EXPECT_FALSE(fs::exists(output));

  // The embedded fonts, pruned to the book's characters, pass the OpenType sanitiser and still
  // shape the book's words to the glyphs of the whole face.
  const fs::path fonts = root_ / "fonts";
  const ToolRun unzipped =
      run_tool("unzip -o -q -d " + shell_quote(fonts.string()) + " " +
               shell_quote((root_ / "exports/generic/specimen.epub").string()) + " 'OEBPS/fonts/*'");
  ASSERT_EQ(unzipped.status, 0) << unzipped.out;
  const fs::path caveat = fonts / "OEBPS/fonts/Caveat-Regular.ttf";
  for (const auto& entry : fs::directory_iterator(fonts / "OEBPS/fonts")) {
    const ToolRun sanitised = run_tool("ots-sanitize " + shell_quote(entry.path().string()) + " /dev/null");
    EXPECT_EQ(sanitised.status, 0) << entry.path() << "\n" << sanitised.out;
  }
  const std::string words = "The Specimen Book";
  const ToolRun pruned = run_tool("hb-shape " + shell_quote(caveat.string()) + " " + shell_quote(words));
  const ToolRun whole =
      run_tool("hb-shape " + shell_quote(SORVEL_BINARY_DIR "/resources/fonts/builtin/Caveat-Regular.ttf") +
               " " + shell_quote(words));
  EXPECT_EQ(pruned.out, whole.out);
  EXPECT_LT(fs::file_size(caveat),
            fs::file_size(SORVEL_BINARY_DIR "/resources/fonts/builtin/Caveat-Regular.ttf"));
}

// A book without an author, a title or a language (an imported manuscript has no author) still
// makes a package epubcheck accepts, and one the preflight finds no fault with.
TEST_F(ExportCommands, ABookMissingItsAuthorTitleOrLanguageStillMakesAValidEpub) {
  struct Case {
    const char* what;
    std::vector<const char*> blank;  // metadata members emptied
    bool blank_id = false;           // the book's own id emptied too
  };
  const Case cases[] = {
      {"no author", {"authorName"}},
      {"no title", {"title"}},
      {"no language", {"language"}},
      {"blank author and title", {"authorName", "title"}},
      {"blank description, publisher and ISBN", {"description", "publisher", "isbn"}},
      {"none of the three", {"authorName", "title", "language"}},
      {"no id", {}, true},
  };
  const fs::path book_file = fs::path(project_) / "book.json";
  const std::string original = slurp(book_file);
  std::vector<fs::path> outputs;
  for (const Case& c : cases) {
    auto book = json::parse(original);
    ASSERT_TRUE(book);
    for (const char* member : c.blank)
      book->as_object()["metadata"].as_object()[member] = json::Value(std::string(" "));
    if (c.blank_id) book->as_object()["id"] = json::Value(std::string(""));
    spit(book_file, json::write_pretty(*book));
    const fs::path output = root_ / "exports" / (std::string(c.what) + ".epub");
    ok("export_epub", args(output, ",\"targets\":[\"kindle\"]"));
    outputs.push_back(output);
    const std::string package =
        run_tool("unzip -p " + shell_quote(output.string()) + " OEBPS/content.opf").out;
    EXPECT_EQ(package.find("></dc:"), std::string::npos) << c.what << "\n" << package;

    auto report =
        ok("preflight_epub", "{\"epubPath\":" + json_string(output.string()) + ",\"target\":\"generic\"}");
    EXPECT_TRUE(report["ok"].as_bool()) << c.what << "\n" << json::write_compact(report);
    std::vector<std::string> said;
    for (const auto& finding : report["findings"].as_array())
      if (finding["ruleId"].as_string().rfind("metadata-", 0) == 0)
        said.push_back(finding["ruleId"].as_string());
    EXPECT_EQ(said, std::vector<std::string>{}) << c.what;
  }
  // Every package judged by one run of epubcheck.
  const std::vector<ToolRun> checks = epubcheck_each(outputs);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(checks[i].status, 0) << cases[i].what << "\n" << checks[i].out;
    EXPECT_NE(checks[i].out.find("No errors or warnings detected"), std::string::npos)
        << cases[i].what << "\n"
        << checks[i].out;
  }
}

TEST_F(ExportCommands, TargetsAreDedupedInOrderAndOneTargetWritesThePathItself) {
  const fs::path output = root_ / "exports/book.epub";
  auto two = ok("export_epub", args(output, ",\"targets\":[\"kobo\",\"kindle\",\"kobo\"]"));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].as_string(), (root_ / "exports/kobo/book.epub").string());
  EXPECT_EQ(two[1].as_string(), (root_ / "exports/kindle/book.epub").string());

  auto one = ok("export_epub", args(output, ",\"targets\":[\"apple\"]"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].as_string(), output.string());
  EXPECT_FALSE(fs::exists(root_ / "exports/apple"));

  EXPECT_EQ(refused("export_epub", args(output, ",\"targets\":[\"nook\"]")).find("invalid args `targets`"),
            0u);
  EXPECT_EQ(refused("export_epub", "{\"projectPath\":" + json_string((root_ / "nowhere").string()) +
                                       ",\"outputPath\":" + json_string(output.string()) + "}"),
            "Project folder not found: " + (root_ / "nowhere").string());
}

// The watermark flag of the command reaches the EPUB writer: its stylesheet carries the
// colophon's rules only then, and epubcheck accepts the marked book.
TEST_F(ExportCommands, TheEpubWatermarkFlagReachesTheWriter) {
  auto css_rules = [&](const fs::path& epub) {
    return run_tool("unzip -p " + shell_quote(epub.string()) + " '*.css' | grep -c 'colophon-page'").out;
  };
  const fs::path plain = root_ / "exports/plain.epub", marked = root_ / "exports/marked.epub";
  ok("export_epub", args(plain, ",\"targets\":[\"generic\"]"));
  ok("export_epub", args(marked, ",\"targets\":[\"generic\"],\"watermark\":true"));
  EXPECT_EQ(css_rules(plain), "0\n");
  EXPECT_NE(css_rules(marked), "0\n");
  const ToolRun check = epubcheck_each({marked})[0];
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST_F(ExportCommands, ManuscriptsReadBackByPandocAndUnrtf) {
  const auto book = ok("open_project", "{\"path\":" + json_string(project_) + "}")["book"];
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < book["sections"].size(); ++i) {
    const auto& section = book["sections"][i];
    if (section["kind"].as_string() == "chapter") titles.push_back(section["title"].as_string());
  }
  ASSERT_FALSE(titles.empty());

  const fs::path md = root_ / "exports/book.md", html = root_ / "exports/book.html",
                 rtf = root_ / "exports/book.rtf", txt = root_ / "exports/book.txt";
  EXPECT_EQ(ok("export_markdown", args(md)).as_string(), md.string());
  EXPECT_EQ(ok("export_html", args(html)).as_string(), html.string());
  EXPECT_EQ(ok("export_rtf", args(rtf)).as_string(), rtf.string());
  EXPECT_EQ(ok("export_txt", args(txt)).as_string(), txt.string());

  const ToolRun from_md = run_tool("pandoc -f commonmark -t plain --wrap=none " + shell_quote(md.string()));
  const ToolRun from_html = run_tool("pandoc -f html -t plain --wrap=none " + shell_quote(html.string()));
  const ToolRun from_rtf = run_tool("unrtf --text " + shell_quote(rtf.string()));
  ASSERT_EQ(from_md.status, 0) << from_md.out;
  ASSERT_EQ(from_html.status, 0) << from_html.out;
  ASSERT_EQ(from_rtf.status, 0) << from_rtf.out;
  const std::string text = slurp(txt);
  EXPECT_EQ(text.rfind("The Specimen Book\nby Various Authors\n\n", 0), 0u);
  for (const std::string& title : titles) {
    EXPECT_NE(from_md.out.find(title), std::string::npos) << title;
    EXPECT_NE(from_html.out.find(title), std::string::npos) << title;
  }
  EXPECT_NE(from_rtf.out.find("The Specimen Book"), std::string::npos) << from_rtf.out;
  // The Markdown file's front matter names the book and its author.
  const ToolRun md_meta = run_tool("pandoc -f markdown -s -t html " + shell_quote(md.string()));
  EXPECT_NE(md_meta.out.find("<title>The Specimen Book</title>"), std::string::npos)
      << md_meta.out.substr(0, 600);
  EXPECT_NE(md_meta.out.find("<p class=\"author\">Various Authors</p>"), std::string::npos);
  // Pictures travel inside the HTML file.
  EXPECT_NE(slurp(html).find("src=\"data:image/png;base64,"), std::string::npos);
}

// The HTML file parses as HTML (xmllint's parser knows HTML 4 only, so the HTML5 elements it
// does not know are its only complaints) and carries its fonts and pictures as data addresses.
TEST_F(ExportCommands, HtmlExportParsesAndCarriesItsFontsAndPictures) {
  const fs::path html = root_ / "exports/parsed.html";
  ok("export_html", args(html));
  const ToolRun parse = run_tool("xmllint --html --noout " + shell_quote(html.string()));
  std::regex complaint(":[0-9]+: HTML parser error : (.*)");
  const std::regex html5_tag("Tag (section|main|aside|figure|figcaption|footer|article|template) invalid");
  std::size_t complaints = 0;
  for (std::sregex_iterator it(parse.out.begin(), parse.out.end(), complaint), end; it != end; ++it) {
    ++complaints;
    const std::string what = (*it)[1].str();
    EXPECT_TRUE(std::regex_match(what, html5_tag)) << what;
  }
  EXPECT_GT(complaints, 0u) << "xmllint no longer reports HTML5 elements: the filter above can go";
  const std::string text = slurp(html);
  EXPECT_NE(text.find("@font-face{font-family:\"Gelasio\";font-weight:normal;font-style:normal;src:url(data:"
                      "font/ttf;base64,"),
            std::string::npos);
  EXPECT_NE(text.find("<figure><img src=\"data:image/png;base64,"), std::string::npos);
  EXPECT_EQ(text.find("src=\"images/"), std::string::npos);
}

// A font the author added to the style from the book's assets sets the body in print, EPUB and
// HTML under the name the style gives it.
TEST_F(ExportCommands, ACustomFontOfTheStyleIsEmbeddedInEveryExport) {
  const fs::path book_file = fs::path(project_) / "book.json";
  std::string book = slurp(book_file);
  const auto replace = [&](const std::string& from, const std::string& to) {
    const auto at = book.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    book.replace(at, from.size(), to);
  };
  replace("\"bodyFontFamily\": \"Georgia\"", "\"bodyFontFamily\": \"Quill Serif\"");
  replace("\"isCustom\": true",
          "\"isCustom\": true, \"customFonts\": [{\"name\": \"Quill Serif\", \"assetId\": \"asset-quill\", "
          "\"weight\": \"normal\", \"style\": \"normal\"}]");
  replace("\"assets\": [", "\"assets\": [{\"id\": \"asset-quill\", \"filename\": \"fonts/Quill.TTF\", "
                           "\"mimeType\": \"font/ttf\"},");
  spit(book_file, book);
  fs::create_directories(fs::path(project_) / "assets/fonts");
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", fs::path(project_) / "assets/fonts/Quill.TTF");

  const fs::path pdf = root_ / "exports/quill.pdf";
  ok("export_pdf", args(pdf));
  const ToolRun fonts = run_tool("pdffonts " + shell_quote(pdf.string()));
  ASSERT_EQ(fonts.status, 0) << fonts.out;
  EXPECT_NE(fonts.out.find("+DejaVuSerif "), std::string::npos) << fonts.out;

  const fs::path epub = root_ / "exports/quill.epub";
  ok("export_epub", args(epub, ",\"targets\":[\"generic\"]"));
  const ToolRun check = epubcheck(epub);
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
  const std::string sheet = run_tool("unzip -p " + shell_quote(epub.string()) + " OEBPS/styles.css").out;
  const std::regex face("@font-face \\{ font-family: 'Quill Serif'; font-weight: normal; font-style: normal; "
                        "src: url\\('fonts/(font[0-9]+\\.ttf)'\\)");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(sheet, found, face)) << sheet;
  // The packaged file (subset to the book's characters) is the asset's face.
  const fs::path packaged = root_ / "exports/quill-face.ttf";
  run_tool("unzip -p " + shell_quote(epub.string()) + " OEBPS/fonts/" + found[1].str() + " > " +
           shell_quote(packaged.string()));
  EXPECT_EQ(run_tool("fc-scan --format '%{family}' " + shell_quote(packaged.string())).out, "DejaVu Serif");

  const fs::path html = root_ / "exports/quill.html";
  ok("export_html", args(html));
  EXPECT_NE(slurp(html).find("@font-face{font-family:\"Quill Serif\";font-weight:normal;font-style:normal;"
                             "src:url(data:font/ttf;base64,"),
            std::string::npos);
}

// A body face damaged on disk (a copy of Noto Sans cut to a tenth, or with its outlines cut
// short, left in the book's fonts folder) is never used: the print falls back to the family's
// built-in faces and looks exactly as it does without the file (pdftoppm renders every page), and
// the ebook packages only faces the OpenType sanitiser accepts, never the damaged file; the web
// page carries the face as it is (the browser sets it aside and falls back).
TEST_F(ExportCommands, ADamagedBodyFaceFallsBackInPrintAndStaysOutOfTheEbook) {
  const fs::path book_file = fs::path(project_) / "book.json";
  std::string book = slurp(book_file);
  const std::string georgia = "\"bodyFontFamily\": \"Georgia\"";
  const auto at = book.find(georgia);
  ASSERT_NE(at, std::string::npos);
  book.replace(at, georgia.size(), "\"bodyFontFamily\": \"Noto Sans\"");
  spit(book_file, book);
  const fs::path face = fs::path(project_) / "fonts/NotoSans.ttf";
  fs::create_directories(face.parent_path());
  const std::string sound = slurp("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
  // Every page as a picture, one PNG file's bytes each.
  const auto pages = [&](const std::string& name) {
    const fs::path pdf = root_ / "exports" / (name + ".pdf");
    EXPECT_EQ(ok("export_pdf", args(pdf)).as_string(), pdf.string());
    std::string text = run_tool("pdftotext " + shell_quote(pdf.string()) + " -").out;
    EXPECT_NE(std::regex_replace(text, std::regex("\\s+"), " ").find("A note at the foot of the page"),
              std::string::npos)
        << text;
    const fs::path folder = root_ / "pages" / name;
    fs::create_directories(folder);
    EXPECT_EQ(run_tool("pdftoppm -r 30 -png " + shell_quote(pdf.string()) + " " +
                       shell_quote((folder / "p").string()))
                  .status,
              0);
    std::vector<std::string> pictures;
    std::vector<fs::path> files{fs::directory_iterator(folder), fs::directory_iterator()};
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) pictures.push_back(slurp(file));
    return pictures;
  };
  const std::vector<std::string> printed = pages("without");
  ASSERT_FALSE(printed.empty());

  for (const auto& copy : fonts::test::damaged_copies(sound)) {
    if (copy.name != "Cut-Tenth.ttf" && copy.name != "Glyf-Cut.ttf") continue;
    SCOPED_TRACE(copy.name);
    spit(face, copy.bytes);
    EXPECT_TRUE(pages(fs::path(copy.name).stem().string()) == printed);

    const fs::path epub = root_ / "exports" / (fs::path(copy.name).stem().string() + ".epub");
    ok("export_epub", args(epub, ",\"targets\":[\"generic\"]"));
    const fs::path packaged = root_ / "packaged" / copy.name;
    fs::create_directories(packaged);
    ASSERT_EQ(run_tool("unzip -o -q -d " + shell_quote(packaged.string()) + " " + shell_quote(epub.string()) +
                       " 'OEBPS/fonts/*'")
                  .status,
              0);
    for (const auto& entry : fs::directory_iterator(packaged / "OEBPS/fonts")) {
      EXPECT_TRUE(slurp(entry.path()) != copy.bytes) << entry.path() << " is the damaged file";
      const ToolRun sanitised = run_tool("ots-sanitize " + shell_quote(entry.path().string()) + " /dev/null");
      EXPECT_EQ(sanitised.status, 0) << entry.path() << "\n" << sanitised.out;
    }

    // The web page embeds every face it gathers, the damaged one too.
    const fs::path html = root_ / "exports" / (fs::path(copy.name).stem().string() + ".html");
    ok("export_html", args(html));
    const std::string damaged = run_tool("base64 -w0 " + shell_quote(face.string())).out;
    ASSERT_GT(damaged.size(), 100u);
    EXPECT_NE(slurp(html).find(damaged.substr(0, 4000)), std::string::npos) << "the damaged face is left out";
  }
}

// An installed OpenType face whose file name is in capitals ("Bookman.OTF", found in the home's
// own font folder while the system copies are turned away) is packed and typed as OpenType, as a
// project font of that name is.
TEST_F(ExportCommands, AnInstalledFontNamedInCapitalsIsPackedAsOpenType) {
  const fs::path system_face = "/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf";
  ASSERT_TRUE(fs::exists(system_face));
  fs::create_directories(root_ / "home/.local/share/fonts");
  fs::create_directories(root_ / "home/.config/fontconfig");
  fs::copy_file(system_face, root_ / "home/.local/share/fonts/Bookman.OTF");
  spit(root_ / "home/.config/fontconfig/fonts.conf",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>"
       "<selectfont><rejectfont><glob>/usr/share/fonts/*/urw-base35/URWBookman-*</glob></rejectfont>"
       "</selectfont></fontconfig>\n");
  for (const char* name : {"book.json", "styles.json"}) {
    const fs::path file = fs::path(project_) / name;
    spit(file, std::regex_replace(slurp(file), std::regex("\"bodyFontFamily\": \"Georgia\""),
                                  "\"bodyFontFamily\": \"URW Bookman\""));
  }
  const fs::path epub = root_ / "exports/bookman.epub";
  ok("export_epub", args(epub, ",\"targets\":[\"generic\"]"));
  const ToolRun opf = run_tool("unzip -p " + shell_quote(epub.string()) + " OEBPS/content.opf");
  EXPECT_NE(opf.out.find("<item id=\"font0\" href=\"fonts/font0.otf\" media-type=\"font/otf\"/>"),
            std::string::npos)
      << opf.out;
  const ToolRun css = run_tool("unzip -p " + shell_quote(epub.string()) + " OEBPS/styles.css");
  EXPECT_NE(css.out.find("src: url('fonts/font0.otf') format('opentype');"), std::string::npos) << css.out;
  const ToolRun check = epubcheck(epub);
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
}

TEST_F(ExportCommands, NoteReferencesLinkInEpubAndBecomeWordNotes) {
  add_note_references();
  const fs::path epub = root_ / "exports/notes.epub", docx = root_ / "exports/notes.docx";
  ok("export_epub", args(epub, ",\"targets\":[\"generic\"]"));
  const ToolRun check = epubcheck(epub);
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
  const ToolRun chapter = run_tool("unzip -p " + shell_quote(epub.string()) + " 'OEBPS/*.xhtml'");
  EXPECT_NE(chapter.out.find("href=\"#fn-ch3-footnote\""), std::string::npos);
  EXPECT_NE(chapter.out.find("href=\"endnotes.xhtml#en-ch3-endnote\""), std::string::npos);
  EXPECT_NE(chapter.out.find("<li id=\"en-ch3-endnote\">"), std::string::npos);

  EXPECT_EQ(ok("export_docx", args(docx)).as_string(), docx.string());
  const ToolRun parts = run_tool("unzip -l " + shell_quote(docx.string()));
  EXPECT_NE(parts.out.find("word/footnotes.xml"), std::string::npos);
  EXPECT_NE(parts.out.find("word/endnotes.xml"), std::string::npos);
  const ToolRun native = run_tool("pandoc -f docx -t native " + shell_quote(docx.string()));
  ASSERT_EQ(native.status, 0) << native.out;
  EXPECT_NE(native.out.find("Note"), std::string::npos);
  EXPECT_NE(native.out.find("\"Footnotes\""), std::string::npos);
}

TEST_F(ExportCommands, DocxOpensInLibreOfficeAndReadsBackByPandoc) {
  const auto book = ok("open_project", "{\"path\":" + json_string(project_) + "}")["book"];
  const fs::path docx = root_ / "exports/book.docx", rtf = root_ / "exports/book.rtf";
  EXPECT_EQ(ok("export_docx", args(docx, ",\"sceneOptions\":null")).as_string(), docx.string());
  EXPECT_EQ(ok("export_rtf", args(rtf)).as_string(), rtf.string());
  const ToolRun text = run_tool("pandoc -f docx -t plain --wrap=none " + shell_quote(docx.string()));
  ASSERT_EQ(text.status, 0) << text.out;
  for (std::size_t i = 0; i < book["sections"].size(); ++i) {
    const auto& section = book["sections"][i];
    if (section["kind"].as_string() != "chapter") continue;
    EXPECT_NE(text.out.find(section["title"].as_string()), std::string::npos) << section["title"].as_string();
  }
  const fs::path pdf = libreoffice(docx, "pdf");
  EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-");
  const fs::path from_rtf = libreoffice(rtf, "txt:Text");
  EXPECT_NE(slurp(from_rtf).find("The Specimen Book"), std::string::npos);
  EXPECT_EQ(refused("export_docx", args(docx,
                                        ",\"sceneOptions\":{\"interpretScenePairs\":true,"
                                        "\"includeSceneTitles\":false,\"sceneMarker\":\"#\"}")),
            "Unsupported DOCX scene marker");
}

// The scene options are the command's option record, read in either form; a wrong value is
// named before a missing key.
TEST_F(ExportCommands, DocxSceneOptionsAreReadInBothForms) {
  const fs::path docx = root_ / "exports/scenes.docx";
  EXPECT_EQ(ok("export_docx", args(docx, R"(,"sceneOptions":[true,false,"***"])")).as_string(),
            docx.string());
  const std::string argument_error = "invalid args `sceneOptions` for command `export_docx`: ";
  const struct {
    const char* options;
    const char* error;
  } cases[] = {
      {"{}", "missing field `interpretScenePairs`"},
      {R"({"interpretScenePairs":1,"includeSceneTitles":true,"sceneMarker":""})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"sceneMarker":5})", "invalid type: integer `5`, expected a string"},
      {R"([true,false])", "invalid length 2, expected struct DocxSceneOptions with 3 elements"},
      {R"([true,null,""])", "invalid type: null, expected a boolean"},
      {R"([false,true,"* * *",7])", "invalid length 4, expected fewer elements in array"},
      {"\"***\"", "invalid type: string \"***\", expected struct DocxSceneOptions"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refused("export_docx", args(docx, std::string(R"(,"sceneOptions":)") + c.options)),
              argument_error + c.error)
        << c.options;
  }
}

// A picture whose name climbs out of the assets is no picture of the book: the EPUB leaves it out
// and packs nothing from outside; DOCX and HTML refuse it.
TEST_F(ExportCommands, AnAssetNameThatClimbsOutOfTheProjectIsNeverPacked) {
  fs::path book_file = fs::path(project_) / "book.json";
  std::string book = slurp(book_file);
  ASSERT_NE(book.find("\"specimen-map.png\""), std::string::npos);
  spit(root_ / "secret.png", "not for the book");
  book = std::regex_replace(book, std::regex("\"specimen-map\\.png\""), "\"../../../../secret.png\"");
  spit(book_file, book);
  const fs::path output = root_ / "exports/book.epub";
  spit(output, "the earlier export");
  ok("export_epub", args(output, ",\"targets\":[\"generic\"]"));
  const std::string epub = slurp(output);
  EXPECT_NE(epub, "the earlier export");
  EXPECT_EQ(epub.find("secret"), std::string::npos);
  EXPECT_EQ(epub.find("not for the book"), std::string::npos);
  // The swatch is a picture block, so DOCX embeds it: that name climbs out too.
  book = std::regex_replace(book, std::regex("\"specimen-swatch\\.png\""), "\"../secret.png\"");
  spit(book_file, book);
  EXPECT_EQ(refused("export_docx", args(root_ / "exports/book.docx")), "DOCX image file is missing");
  spit(fs::path(project_) / "secret.png", "beside the assets, not in them");
  EXPECT_EQ(refused("export_docx", args(root_ / "exports/book.docx")),
            "DOCX image file is outside the project assets");
  // The HTML file (whose maps are text) refuses the picture block that names a file of the
  // project outside its assets, with its own sentence, and is not written.
  book = std::regex_replace(book, std::regex("\"\\.\\./secret\\.png\""), "\"../book.json\"");
  spit(book_file, book);
  EXPECT_EQ(refused("export_html", args(root_ / "exports/book.html")),
            "HTML image must be inside the project assets folder");
  EXPECT_FALSE(fs::exists(root_ / "exports/book.html"));
}

// A picture kept in a folder of its own under the assets, or reached there through a link that
// stays inside them, is the project's picture: DOCX embeds it.
TEST_F(ExportCommands, DocxTakesAPictureFromAFolderInsideTheAssets) {
  const fs::path assets = fs::path(project_) / "assets";
  fs::create_directories(assets / "plates");
  fs::copy_file(assets / "specimen-swatch.png", assets / "plates" / "swatch.png");
  fs::create_symlink("plates/swatch.png", assets / "linked.png");
  fs::path book_file = fs::path(project_) / "book.json";
  const std::string original = slurp(book_file);
  for (const char* name : {"plates/swatch.png", "linked.png"}) {
    spit(book_file, std::regex_replace(original, std::regex("\"specimen-swatch\\.png\""),
                                       std::string("\"") + name + "\""));
    const fs::path docx = root_ / "exports/plates.docx";
    EXPECT_EQ(ok("export_docx", args(docx)).as_string(), docx.string()) << name;
  }
}

TEST_F(ExportCommands, ImageFileIsWrittenWholeOrNotAtAll) {
  const fs::path output = root_ / "exports/picture.png";
  spit(output, "old");
  const std::string bad = refused("export_image_file",
                                  "{\"outputPath\":" + json_string(output.string()) + ",\"base64\":\"aGk\"}");
  EXPECT_EQ(bad.rfind("The picture could not be read back: ", 0), 0u) << bad;
  EXPECT_EQ(slurp(output), "old");
  EXPECT_EQ(refused("export_image_file", "{\"outputPath\":" + json_string((root_ / "none/p.png").string()) +
                                             ",\"base64\":\"aGk=\"}"),
            "There is no folder to write " + (root_ / "none/p.png").string() + " into.");
  EXPECT_FALSE(fs::exists(root_ / "none"));
  EXPECT_EQ(
      ok("export_image_file", "{\"outputPath\":" + json_string(output.string()) + ",\"base64\":\"aGk=\"}")
          .as_string(),
      output.string());
  EXPECT_EQ(slurp(output), "hi");
}

constexpr const char* kApparatus = R"({"version":2,"style":"apa",
  "sources":[{"id":"s1","kind":"book","citekey":"hale1999","title":"Riverbank Mills",
              "authors":[{"family":"Hale","given":"Ada"}],"publisher":"Weir Press","issuedYear":1999}],
  "citations":[{"id":"c1","sourceId":"s1","locator":"12"}],
  "indexMarks":[{"id":"m1","entry":"Millers"}]})";

// Every export renders the citation in the text and ends with the bibliography ("References" in
// APA) and the index; the EPUB's index locator reaches the mark's anchor in the chapter.
TEST_F(ExportCommands, ApparatusIsRenderedIntoEveryExport) {
  add_citation_and_index_mark();
  write_apparatus(kApparatus);
  const fs::path epub = root_ / "exports/cited.epub";
  ok("export_epub", args(epub, ",\"targets\":[\"generic\"]"));
  const ToolRun check = epubcheck(epub);
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
  const ToolRun documents = run_tool("unzip -p " + shell_quote(epub.string()) + " 'OEBPS/*.xhtml'");
  EXPECT_NE(documents.out.find("<span id=\"idx-m1\">"), std::string::npos);
  EXPECT_TRUE(std::regex_search(documents.out, std::regex("href=\"[^\"#]+\\.xhtml#idx-m1\"")));
  EXPECT_NE(documents.out.find("<div class=\"apparatus-bibliography\">"), std::string::npos);
  EXPECT_NE(documents.out.find("<div class=\"apparatus-index\">"), std::string::npos);
  const ToolRun styles = run_tool("unzip -p " + shell_quote(epub.string()) + " OEBPS/styles.css");
  EXPECT_NE(styles.out.find(".apparatus-bibliography p, .apparatus-index p {"), std::string::npos)
      << styles.out;

  const struct {
    const char* command;
    const char* file;
    std::string reader;  // turns the file into plain text; empty to read it as it is
  } exports[] = {
      {"export_epub", "cited.epub", "unzip -p {} 'OEBPS/*.xhtml' | pandoc -f html -t plain --wrap=none"},
      {"export_docx", "cited.docx", "pandoc -f docx -t plain --wrap=none {}"},
      {"export_html", "cited.html", "pandoc -f html -t plain --wrap=none {}"},
      {"export_markdown", "cited.md", "pandoc -f commonmark -t plain --wrap=none {}"},
      {"export_rtf", "cited.rtf", "unrtf --text {}"},
      {"export_txt", "cited.txt", ""},
  };
  for (const auto& e : exports) {
    const fs::path file = root_ / "exports" / e.file;
    if (std::string(e.command) != "export_epub") ok(e.command, args(file));
    std::string text = slurp(file);
    if (!e.reader.empty()) {
      std::string command = e.reader;
      command.replace(command.find("{}"), 2, shell_quote(file.string()));
      const ToolRun read = run_tool(command);
      ASSERT_EQ(read.status, 0) << e.command << "\n" << read.out;
      text = read.out;
    }
    EXPECT_NE(text.find("Rivers matter (Hale, 1999"), std::string::npos) << e.command << "\n" << text;
    EXPECT_EQ(text.find("[cite]"), std::string::npos) << e.command;
    // Plain text sets headings in capitals.
    const auto references = std::min(text.find("References"), text.find("REFERENCES"));
    ASSERT_NE(references, std::string::npos) << e.command << "\n" << text;
    EXPECT_NE(text.find("Riverbank Mills", references), std::string::npos) << e.command;
    EXPECT_NE(text.find("Millers, 1", references), std::string::npos) << e.command;
  }
  // The stored book keeps its citation run.
  EXPECT_NE(slurp(fs::path(project_) / "book.json").find("\"[cite]\""), std::string::npos);
}

// The measuring commands read what the print composition set: the folio and page of each index
// mark (so a book with an index is typeset again with them), the contents folios keyed by section
// as the contents prints them, and whether the edition came out as Large Print.
TEST_F(ExportCommands, FolioMapAndPageMetricsReportTheIndexAndLargePrint) {
  const std::string at = "{\"projectPath\":" + json_string(project_) + "}";
  auto plain = ok("pdf_folio_map", at);
  EXPECT_EQ(plain["indexFolios"].as_object().size(), 0u);
  EXPECT_FALSE(ok("pdf_page_metrics", at)["largePrint"].as_bool());

  add_citation_and_index_mark();
  write_apparatus(kApparatus);
  auto map = ok("pdf_folio_map", at);
  const auto* folio = map["indexFolios"].find("m1");
  const auto* page = map["indexPages"].find("m1");
  ASSERT_NE(folio, nullptr) << json::write_compact(map);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(folio->as_string().empty());
  EXPECT_GT(page->as_double(), 0.0);
  // Each contents line's folio is keyed by the section it names, as the section pages are.
  ASSERT_GT(map["sectionPages"].as_object().size(), 0u);
  for (const auto& [id, start] : map["sectionPages"].as_object().raw_members())
    EXPECT_NE(map["contentsFolios"].find(id), nullptr) << id;
  auto metrics = ok("pdf_page_metrics", at);
  EXPECT_EQ(metrics["pageCount"].as_double(), map["pageCount"].as_double());
  // The final run holds the index, which the book without marks did not have.
  EXPECT_GT(map["pageCount"].as_double(), plain["pageCount"].as_double());

  const fs::path book_file = fs::path(project_) / "book.json";
  auto book = json::parse(slurp(book_file));
  ASSERT_TRUE(book.ok());
  json::Value root = *book;
  root.as_object()["exportSettings"].as_object()["print"].as_object()["trimSizeName"] =
      json::Value(std::string("6 x 9 Large Print"));
  spit(book_file, json::write_pretty(root));
  EXPECT_TRUE(ok("pdf_page_metrics", at)["largePrint"].as_bool());
}

// Every text export is made from the book prepared for text exports: a text frame of the
// print layout reads into its chapter, and a frame whose chapter is gone stops the export with
// the frame's own message (the file is not written).
TEST_F(ExportCommands, TextExportsReadTextFramesIntoTheirChapters) {
  const fs::path book_file = fs::path(project_) / "book.json";
  auto add_frame = [&](const std::string& chapter) {
    auto book = json::parse(slurp(book_file));
    ASSERT_TRUE(book.ok());
    auto frames =
        json::parse(R"([{"kind":"text","id":"aside","page":3,"readingSection":")" + chapter +
                    R"(","runs":[{"text":"Marginalia from the harbour wall"}],"sizePt":10,"paddingPt":2,)"
                    R"("wrap":"inline","x":0.25,"y":0.5,"width":0.5,"height":0.25}])");
    ASSERT_TRUE(frames.ok());
    json::Value root = *book;
    root.as_object()["exportSettings"].as_object()["print"].as_object()["pageObjects"] = *frames;
    spit(book_file, json::write_pretty(root));
  };
  const struct {
    const char* command;
    const char* file;
    std::string reader;
  } exports[] = {
      {"export_docx", "framed.docx", "pandoc -f docx -t plain --wrap=none {}"},
      {"export_html", "framed.html", "pandoc -f html -t plain --wrap=none {}"},
      {"export_markdown", "framed.md", "cat {}"},
      {"export_rtf", "framed.rtf", "unrtf --text {}"},
      {"export_txt", "framed.txt", "cat {}"},
  };
  add_frame("ch-prose");
  for (const auto& e : exports) {
    const fs::path file = root_ / "exports" / e.file;
    ok(e.command, args(file));
    std::string command = e.reader;
    command.replace(command.find("{}"), 2, shell_quote(file.string()));
    const ToolRun read = run_tool(command);
    EXPECT_NE(read.out.find("Marginalia from the harbour wall"), std::string::npos) << e.command << "\n"
                                                                                    << read.out;
  }
  add_frame("gone");
  for (const auto& e : exports) {
    const fs::path file = root_ / "exports" / ("refused-" + std::string(e.file));
    EXPECT_EQ(refused(e.command, args(file)), "Choose a reading chapter for the text frame aside before exporting.")
        << e.command;
    EXPECT_FALSE(fs::exists(file)) << e.command;
  }
}

// The EPUB run prepares the book once, before any store's folder is made: a frame whose chapter
// is gone stops a two-store export with nothing on disk, also when the store list is empty.
TEST_F(ExportCommands, AnEpubThatCannotBePreparedMakesNoFolder) {
  const fs::path book_file = fs::path(project_) / "book.json";
  auto book = json::parse(slurp(book_file));
  ASSERT_TRUE(book.ok());
  auto frames = json::parse(R"([{"kind":"text","id":"aside","page":3,"readingSection":"gone",)"
                            R"("runs":[{"text":"Marginalia"}],"sizePt":10,"paddingPt":2,"wrap":"inline",)"
                            R"("x":0.25,"y":0.5,"width":0.5,"height":0.25}])");
  ASSERT_TRUE(frames.ok());
  json::Value root = *book;
  root.as_object()["exportSettings"].as_object()["print"].as_object()["pageObjects"] = *frames;
  spit(book_file, json::write_pretty(root));
  const fs::path output = root_ / "exports/stores/book.epub";
  EXPECT_EQ(refused("export_epub", args(output, ",\"targets\":[\"kindle\",\"generic\"]")),
            "Choose a reading chapter for the text frame aside before exporting.");
  EXPECT_FALSE(fs::exists(output.parent_path()));

  root.as_object()["exportSettings"].as_object()["epub"].as_object()["targets"] = json::Array{};
  spit(book_file, json::write_pretty(root));
  EXPECT_EQ(refused("export_epub", args(output)), "Choose a reading chapter for the text frame aside before exporting.");
}

// A book without sections is refused even when its apparatus would give it a bibliography and
// an index: those are made from the chapters, never in place of them.
TEST_F(ExportCommands, ABookWithoutSectionsIsRefusedWhateverItsApparatusHolds) {
  write_apparatus(kApparatus);
  const fs::path book_file = fs::path(project_) / "book.json";
  auto book = json::parse(slurp(book_file));
  ASSERT_TRUE(book.ok());
  json::Value root = *book;
  root.as_object()["sections"] = json::Array{};
  spit(book_file, json::write_pretty(root));
  const fs::path output = root_ / "exports/empty.epub";
  EXPECT_EQ(refused("export_epub", args(output, ",\"targets\":[\"generic\"]")),
            "This book has no sections. Add at least one chapter before exporting.");
  EXPECT_FALSE(fs::exists(output));
}

// A stamped review copy carries the apparatus like the sold book, and still leaves out the
// publisher that only the edition for sale names.
TEST_F(ExportCommands, ReviewCopyCarriesTheApparatusButNoPublisher) {
  add_citation_and_index_mark();
  write_apparatus(kApparatus);
  auto results = ok("arc_batch_export", "{\"projectPath\":" + json_string(project_) +
                                            ",\"recipients\":[{\"name\":\"Ann Lee\",\"email\":\"ann@x\"}]}");
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]["ok"].as_bool()) << results[0]["pathOrError"].as_string();
  const std::string copy = shell_quote(results[0]["pathOrError"].as_string());
  const ToolRun check = epubcheck(results[0]["pathOrError"].as_string());
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;

  const ToolRun read =
      run_tool("unzip -p " + copy + " 'OEBPS/*.xhtml' | pandoc -f html -t plain --wrap=none");
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_NE(read.out.find("ADVANCE READER COPY"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("Prepared for Ann Lee"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("Rivers matter (Hale, 1999"), std::string::npos) << read.out;
  EXPECT_EQ(read.out.find("[cite]"), std::string::npos);
  const auto references = read.out.find("References");
  ASSERT_NE(references, std::string::npos) << read.out;
  EXPECT_NE(read.out.find("Riverbank Mills", references), std::string::npos);
  EXPECT_NE(read.out.find("Millers, 1", references), std::string::npos);

  const std::string package = run_tool("unzip -p " + copy + " OEBPS/content.opf").out;
  EXPECT_NE(package.find("sorvel-arc-recipient"), std::string::npos) << package;
  EXPECT_EQ(package.find("dc:publisher"), std::string::npos) << package;
}

// Without an apparatus file, or with one that holds nothing, the exports stay as they were.
TEST_F(ExportCommands, ABookWithoutApparatusExportsAsBefore) {
  add_citation_and_index_mark();
  const fs::path txt = root_ / "exports/plain.txt", html = root_ / "exports/plain.html";
  ok("export_txt", args(txt));
  ok("export_html", args(html));
  const std::string before_txt = slurp(txt), before_html = slurp(html);
  EXPECT_NE(before_txt.find("Rivers matter [cite] to millers."), std::string::npos);
  EXPECT_EQ(before_txt.find("References"), std::string::npos);
  EXPECT_EQ(before_txt.find("Bibliography"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::path(project_) / "apparatus.json"));

  write_apparatus(R"({"version":2})");
  ok("export_txt", args(txt));
  ok("export_html", args(html));
  EXPECT_EQ(slurp(txt), before_txt);
  EXPECT_EQ(slurp(html), before_html);

  const fs::path epub = root_ / "exports/plain.epub";
  ok("export_epub", args(epub, ",\"targets\":[\"generic\"]"));
  EXPECT_EQ(run_tool("unzip -p " + shell_quote(epub.string()) + " OEBPS/styles.css").out.find("apparatus"),
            std::string::npos);
}

TEST_F(ExportCommands, EachSuccessfulExportIsOneEventInTheBooksRecord) {
  ok("export_txt", args(root_ / "exports/book.txt"));
  EXPECT_EQ(export_events(), 1u);
  // A failed write records nothing.
  refused("export_txt", args(root_ / "no-such-folder/book.txt"));
  EXPECT_EQ(export_events(), 1u);
  // A review batch whose only recipient fails still counts as one export.
  const auto batch = ok("arc_batch_export", "{\"projectPath\":" + json_string(project_) +
                                                ",\"recipients\":[{\"name\":\"  \",\"email\":\"a@b.c\"}]}");
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0]["pathOrError"].as_string(), "Recipient name is empty.");
  EXPECT_EQ(export_events(), 2u);
  // With recording switched off nothing is appended.
  spit(fs::path(project_) / "provenance.json",
       R"({"version":1,"enabled":false,"markInExports":false,"salt":"",)"
       R"("events":[],"head":"","certificate":null})");
  ok("export_txt", args(root_ / "exports/book.txt"));
  EXPECT_EQ(export_events(), 2u);
}

TEST_F(ExportCommands, PrintPdfRefreshesThePreviewRecordFromTheWrittenFile) {
  const fs::path pdf = root_ / "exports/book.pdf";
  EXPECT_EQ(ok("export_pdf", args(pdf)).as_string(), pdf.string());
  const ToolRun pages = run_tool("qpdf --show-npages " + shell_quote(pdf.string()));
  ASSERT_EQ(pages.status, 0) << pages.out;
  auto record = json::parse(slurp(fs::path(project_) / ".sorvel-preview.json"));
  ASSERT_TRUE(record && record->is_object());
  EXPECT_EQ(std::to_string((*record)["pageCount"].as_uint()) + "\n", pages.out);
  EXPECT_EQ(export_events(), 1u);
}

// A text box too small for its words would print them cut off: the print file is refused,
// naming the first such page, and a file already at the path stays as it was. The same book
// without the boxes prints.
TEST_F(ExportCommands, PrintPdfRefusesATextBoxWhoseTextIsCutOff) {
  const fs::path book_file = fs::path(project_) / "book.json";
  const std::string stored = slurp(book_file);
  auto book = json::parse(stored);
  ASSERT_TRUE(book.ok());
  std::string frames = "[";
  for (const char* page : {"3", "2"})
    frames +=
        std::string(frames.size() > 1 ? "," : "") + R"({"kind":"text","id":"box)" + page + R"(","page":)" +
        page +
        R"(,"readingSection":"ch-prose","runs":[{"text":"A caption far too long for the narrow box it was given on this page"}],)"
        R"("sizePt":10,"paddingPt":2,"wrap":"front","x":0.1,"y":0.1,"width":0.2,"height":0.02})";
  auto parsed = json::parse(frames + "]");
  ASSERT_TRUE(parsed.ok());
  json::Value root = *book;
  root.as_object()["exportSettings"].as_object()["print"].as_object()["pageObjects"] = *parsed;
  spit(book_file, json::write_pretty(root));

  const fs::path pdf = root_ / "exports/boxed.pdf";
  spit(pdf, "earlier file");
  EXPECT_EQ(refused("export_pdf", args(pdf)),
            "Some text in a box on page 2 is cut off. Open Check editions on that page, then make the box "
            "taller or "
            "use smaller text.");
  EXPECT_EQ(slurp(pdf), "earlier file");

  spit(book_file, stored);
  EXPECT_EQ(ok("export_pdf", args(pdf)).as_string(), pdf.string());
  EXPECT_EQ(run_tool("qpdf --check " + shell_quote(pdf.string())).status, 0);
}

}  // namespace
}  // namespace sorvel::test_support

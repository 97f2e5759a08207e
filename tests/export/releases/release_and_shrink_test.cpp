// Release packs, publishing packages and the EPUB file tools through `sorvel invoke`, judged
// by epubcheck and qpdf: a pack of the sample book, a retailer's package, a 45 MB copy of the
// sample EPUB with large pictures made smaller, and the generated 100,000-word novel's EPUB
// for every store.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "src/archive/zip_reader.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "tests/archive/zip_fixture.hpp"
#include "tests/export/sample_book_fixture.hpp"
#include "tests/print/book_fixtures.hpp"

namespace sorvel::test_support {
namespace {
namespace fs = std::filesystem;
using archive::testing::FixtureEntry;

// Picks the progress records out of the error output, which may hold other lines too. A last line
// without a newline is still taken: its end becomes the text's size, and the next start lies
// beyond it and ends the loop.
std::vector<std::string> progress_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < err.size()) {
    auto end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const auto line = err.substr(start, end - start);
    if (line.find("\"export-progress\"") != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

class ReleaseAndShrink : public SampleBookTest {};

TEST_F(ReleaseAndShrink, ReleasePackWritesEveryProductAndReportsEach) {
  seconds_allowed_ = 300;
  const std::string args = "{\"projectPath\":" + json_string(project_) +
                           ",\"preset\":{\"name\":\"Launch Day\",\"formats\":[\"generic_epub\",\"print_pdf\",\"kobo_epub\"]}}";
  const auto run = invoke("export_release_pack", args);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto answer = run.value();
  ASSERT_EQ(answer.as_array().size(), 3u);
  // The three arrays follow the order of the formats in the request, because the answer must keep
  // that order. Adding a format means extending all of them and the loop's count.
  const char* artifacts[] = {"generic_epub", "print_pdf", "kobo_epub"};
  const char* endings[] = {".epub", ".pdf", ".epub"};
  const char* labels[] = {" \u2013 EPUB \u2013 ", " \u2013 Paperback ", " \u2013 Kobo EPUB \u2013 "};
  std::vector<fs::path> epubs;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& item = answer.as_array()[i];
    EXPECT_EQ(item["artifact"].as_string(), artifacts[i]);
    // The field "pathOrError" holds a path on success and a message on failure, so ok has to be
    // settled before it is used as a path.
    ASSERT_TRUE(item["ok"].as_bool()) << item["pathOrError"].as_string();
    const fs::path path = item["pathOrError"].as_string();
    EXPECT_TRUE(fs::is_regular_file(path));
    // The folder's name starts with a date, so just the slug of the preset's name is compared:
    // "Launch Day" gives "launch-day".
    EXPECT_TRUE(path.parent_path().filename().string().ends_with("-launch-day")) << path;
    EXPECT_EQ(path.parent_path().parent_path(), fs::path(project_) / "exports");
    EXPECT_TRUE(path.filename().string().ends_with(endings[i]));
    EXPECT_NE(path.filename().string().find(labels[i]), std::string::npos) << path;
    // Index 1 is the PDF and goes to qpdf at once. The EPUBs are gathered and checked together
    // after the loop.
    if (i != 1)
      epubs.push_back(path);
    else
      EXPECT_EQ(run_tool("qpdf --check " + shell_quote(path.string())).status, 0);
  }
  for (const auto& check : epubcheck_each(epubs))
    EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
  const auto lines = progress_lines(run.err);
  // One record is expected for each product, with an index that counts from 0: the last of three
  // carries index 2 and total 3.
  ASSERT_EQ(lines.size(), 3u) << run.err;
  EXPECT_NE(lines[0].find("{\"artifact\":\"generic_epub\",\"index\":0,\"total\":3,\"ok\":true}"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[2].find("\"index\":2,\"total\":3"), std::string::npos) << lines[2];

  // The same preset again gets a folder of its own; no formats is refused.
  const auto again = ok("export_release_pack", "{\"projectPath\":" + json_string(project_) +
                                                   ",\"preset\":{\"name\":\"Launch Day\",\"formats\":[\"apple_epub\"]}}");
  EXPECT_TRUE(fs::path(again.as_array()[0]["pathOrError"].as_string()).parent_path().filename().string().ends_with(
      "-launch-day-2"));
  EXPECT_EQ(refused("export_release_pack",
                    "{\"projectPath\":" + json_string(project_) + ",\"preset\":{\"name\":\"x\",\"formats\":[]}}"),
            "No formats selected for the release pack.");
}

TEST_F(ReleaseAndShrink, PublishPackageAddsTheSheetAndTheChecklist) {
  // The doubled backslashes leave JSON escapes in the argument, so the command receives a real
  // carriage return, newline and so on. The spaces around the press label are deliberate input for
  // the checklist check below.
  const auto run = invoke("publish_package", "{\"projectPath\":" + json_string(project_) +
                                                 ",\"retailer\":\"d2d\",\"sheetText\":\"Title: Specimen\\r\\n\","
                                                 "\"checklistText\":\"# Upload\\n- [ ] cover\",\"pressLabel\":\" Tern Press \"}");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto answer = run.value();
  const fs::path folder = answer["folder"].as_string();
  EXPECT_TRUE(folder.filename().string().ends_with("-publish-d2d")) << folder;
  const auto& artifacts = answer["artifacts"].as_array();
  // This retailer takes one book format, and the sheet and the checklist follow it as artifacts of
  // their own, which makes three.
  ASSERT_EQ(artifacts.size(), 3u);
  EXPECT_EQ(artifacts[0]["artifact"].as_string(), "generic_epub");
  EXPECT_EQ(artifacts[1]["artifact"].as_string(), "metadata_sheet");
  EXPECT_EQ(artifacts[2]["artifact"].as_string(), "checklist");
  for (const auto& artifact : artifacts) EXPECT_TRUE(artifact["ok"].as_bool()) << artifact["pathOrError"].as_string();
  // The sheet is written as given, with its carriage return kept.
  EXPECT_EQ(slurp(folder / "metadata-sheet.txt"), "Title: Specimen\r\n");
  // The label is trimmed and joined to the existing first heading with a middle dot, while the
  // lines below it stay as they were.
  EXPECT_EQ(slurp(folder / "CHECKLIST.md"), "# Upload \u00b7 Tern Press\n- [ ] cover");
  const auto lines = progress_lines(run.err);
  ASSERT_EQ(lines.size(), 3u) << run.err;
  // The total already counts the two text files when the EPUB, the first product, is reported.
  EXPECT_NE(lines[0].find("\"index\":0,\"total\":3"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("{\"artifact\":\"checklist\",\"index\":2,\"total\":3,\"ok\":true}"), std::string::npos) << lines[2];
  EXPECT_NE(refused("publish_package", "{\"projectPath\":" + json_string(project_) +
                                           ",\"retailer\":\"amazon\",\"sheetText\":\"\",\"checklistText\":\"\"}"),
            "");
}

// Makes an opaque picture that compresses badly, so that the EPUB gets truly large. Every fourth
// byte is alpha and set to 255; the mask leaves a colour channel 16 possible values, or four
// random bits. At 4000 × 2800 pixels that is 16.8 million bytes of noise that no lossless coding
// can remove. The fixed seed repeats the same picture on each run.
std::string noise_png(std::uint32_t width, std::uint32_t height) {
  domain::RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::mt19937 random(11);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random() & 0xF0);
  return *domain::encode_png(picture);
}

// Changes the first match and nothing after it. When the text is not found, ASSERT_NE marks the
// test as failed but returns from this helper alone, so the caller carries on with the text
// unchanged.
void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST_F(ReleaseAndShrink, ALargeEpubComesOutSmallerAndStillValid) {
  seconds_allowed_ = 300;
  const fs::path sound = fs::path(project_) / "exports/specimen.epub";
  fs::create_directories(sound.parent_path());
  ok("export_epub", "{\"projectPath\":" + json_string(project_) + ",\"outputPath\":" + json_string(sound.string()) +
                        ",\"targets\":[\"generic\"]}");
  auto zip = archive::ZipArchive::open_file(sound);
  ASSERT_TRUE(zip) << zip.error();
  std::vector<FixtureEntry> entries;
  // The first entry is stored and the others are deflated, because an EPUB must begin with its
  // mimetype entry uncompressed. The copy keeps the order of the exported file for the same
  // reason.
  for (std::size_t i = 0; i < zip->entries().size(); ++i)
    entries.push_back({.name = zip->entries()[i].name, .content = *zip->read(i), .deflate = i != 0});
  // Both pictures are listed in the manifest, but only big1.png is shown by a chapter. That
  // difference is what lets the test expect one to be made smaller and the other to be dropped.
  for (auto& entry : entries) {
    if (entry.name == "OEBPS/content.opf")
      replace_once(entry.content, "</manifest>",
                   "<item id=\"big1\" href=\"images/big1.png\" media-type=\"image/png\"/>"
                   "<item id=\"big2\" href=\"images/big2.png\" media-type=\"image/png\"/></manifest>");
    if (entry.name == "OEBPS/chapter_1.xhtml")
      replace_once(entry.content, "</body>", "<div><img src=\"images/big1.png\" alt=\"A wide grey field\"/></div></body>");
  }
  entries.push_back({.name = "OEBPS/images/big1.png", .content = noise_png(4000, 2800)});
  entries.push_back({.name = "OEBPS/images/big2.png", .content = noise_png(3000, 2400)});
  const fs::path large = fs::path(project_) / "exports/Large Book.epub";
  spit(large, archive::testing::make_zip(entries));
  // The size is taken now because shrinking replaces the file at the same path.
  const auto was = fs::file_size(large);
  ASSERT_GT(was, 30'000'000u);

  const auto report = ok("epub_weight_report", "{\"path\":" + json_string(large.string()) + "}");
  EXPECT_TRUE(report["canShrink"].as_bool());
  // The larger of the two added pictures heads the report. Its 4000 pixels exceed the 2048 allowed
  // for the longer side, hence the plan "resize".
  EXPECT_EQ(report["entries"].as_array()[0]["path"].as_string(), "OEBPS/images/big1.png");
  EXPECT_EQ(report["entries"].as_array()[0]["plan"].as_string(), "resize");
  EXPECT_EQ(report["entries"].as_array()[0]["width"].as_uint(), 4000u);

  const auto result = ok("shrink_epub_file", "{\"path\":" + json_string(large.string()) + "}");
  EXPECT_EQ(result["wasBytes"].as_uint(), was);
  // A quarter is within reach because big2.png goes entirely and big1.png shrinks to 2048 / 4000 =
  // 0.512 of its width, about 26 percent of its pixels, before the change to JPEG saves more.
  EXPECT_LT(result["nowBytes"].as_uint(), was / 4);
  EXPECT_EQ(result["nowBytes"].as_uint(), fs::file_size(large));
  // The picture gets a new name and type, so the manifest and the chapter must both follow it. A
  // reference left on the old name would be reported here.
  const auto check = epubcheck(large);
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;

  auto shrunk = archive::ZipArchive::open_file(large);
  ASSERT_TRUE(shrunk) << shrunk.error();
  bool found = false;
  for (std::size_t i = 0; i < shrunk->entries().size(); ++i) {
    const auto& name = shrunk->entries()[i].name;
    EXPECT_NE(name, "OEBPS/images/big2.png");
    if (!name.starts_with("OEBPS/images/")) continue;
    // An entry whose size cannot be read as a raster picture gives no value and is exempt from the
    // limit.
    const auto size = domain::raster_pixel_size(*shrunk->read(i));
    if (size) {
      EXPECT_LE(std::max(size->width, size->height), 2048u) << name;
    }
    // The picture is opaque, so it can become a JPEG, which has no alpha channel.
    if (name == "OEBPS/images/big1.jpg") found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(refused("shrink_epub_file", "{\"path\":" + json_string((fs::path(project_) / "none.epub").string()) + "}"),
            "That book file could not be found.");
  // Neither another extension nor a hidden file named only ".epub", which has no extension.
  for (const char* name : {"book.zip", ".epub"}) {
    // The file is really written, so the refusal cannot be the one for a missing file and has to
    // come from the name.
    spit(fs::path(project_) / name, "PK");
    EXPECT_EQ(refused("shrink_epub_file", "{\"path\":" + json_string((fs::path(project_) / name).string()) + "}"),
              "Only an EPUB can be made smaller this way.")
        << name;
  }
}

TEST_F(ReleaseAndShrink, TheNovelsEpubPassesEpubcheckForEveryStore) {
  seconds_allowed_ = 300;
  NovelShape shape;
  shape.bleed = false;
  const auto novel_project = write_novel_project(root_, generated_novel(shape));
  // The output goes to a folder beside the project, which is created first.
  const fs::path output = root_ / "novel-out/novel.epub";
  fs::create_directories(output.parent_path());
  const auto written = ok("export_epub", "{\"projectPath\":" + json_string(novel_project.string()) +
                                             ",\"outputPath\":" + json_string(output.string()) +
                                             ",\"targets\":[\"kindle\",\"apple\",\"kobo\",\"generic\"]}");
  // One output path is given for four targets, so the files to check are taken from the answer and
  // not worked out from that path.
  ASSERT_EQ(written.as_array().size(), 4u);
  std::vector<fs::path> files;
  for (const auto& file : written.as_array()) files.push_back(file.as_string());
  const auto checks = epubcheck_each(files);
  // The checks come back in the order of the files, so the same index names the EPUB whose report
  // is printed on a failure.
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_NE(checks[i].out.find("No errors or warnings detected"), std::string::npos)
        << files[i] << "\n"
        << checks[i].out;
}

}  // namespace
}  // namespace sorvel::test_support

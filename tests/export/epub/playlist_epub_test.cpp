// The sample book's playlist with listening addresses and QR pictures, and cues in other
// chapters, exported through `sorvel invoke`: epubcheck passes every store's file without a
// warning, the cues link to the playlist's page and back, and zbarimg reads each QR picture's
// address. The single HTML file holds the same links within itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "src/archive/zip_reader.hpp"
#include "tests/export/sample_book_fixture.hpp"

namespace sorvel::test_support {
namespace {
namespace fs = std::filesystem;

json::Value destination(const char* id, const char* url) {
  return json::Object{{"id", json::Value(id)}, {"url", json::Value(url)}};
}

class PlaylistEpub : public SampleBookTest {
 protected:
  // Addresses for the playlist and both tracks, the playlist's QR picture on, the chapter's cue
  // with its track's QR picture, and a cue to the whole playlist in a later chapter.
  void give_the_playlist_addresses() {
    const fs::path book_file = fs::path(project_) / "book.json";
    auto book = json::parse(slurp(book_file));
    ASSERT_TRUE(book.ok());
    bool voices = false;
    std::function<void(json::Value&)> edit = [&](json::Value& value) {
      if (value.is_array()) {
        for (auto& item : value.as_array()) edit(item);
        return;
      }
      if (!value.is_object()) return;
      auto& object = value.as_object();
      const json::Value* id = object.find("id");
      const std::string name = id && id->is_string() ? id->as_string() : "";
      if (name == "sample-playlist") {
        object["destinations"] = json::Array{destination("web", "https://Listen.Example.org/specimen")};
        object["ebook"].as_object()["qrDestinationIds"] = json::Array{json::Value("web")};
      }
      if (name == "sample-track-1")
        object["destinations"] = json::Array{destination("t1", "https://listen.example.org/harbour-lights")};
      if (name == "sample-track-2")
        object["destinations"] = json::Array{destination("t2", "https://listen.example.org/paper-boats")};
      if (name == "sample-listening-cue") object["ebook"].as_object()["showQr"] = json::Value(true);
      if (name == "ch-voices") {
        voices = true;
        object["nodes"].as_array().push_back(json::Object{
            {"kind", json::Value("ListeningCue")},
            {"id", json::Value("cue-whole")},
            {"schemaRevision", json::Value(1)},
            {"playlistId", json::Value("sample-playlist")},
            {"print", json::Object{{"mode", json::Value("inline")}, {"showQr", json::Value(false)}}},
            {"ebook", json::Object{{"mode", json::Value("reference")},
                                   {"showQr", json::Value(true)},
                                   {"destinationId", json::Value("web")}}}});
      }
      for (auto& [key, member] : object) edit(member);
    };
    edit(*book);
    ASSERT_TRUE(voices);
    spit(book_file, json::write_pretty(*book));
  }
};

TEST_F(PlaylistEpub, EveryStorePassesEpubcheckWithLinkedCuesAndReadableQrPictures) {
  give_the_playlist_addresses();
  const fs::path output = fs::path(project_) / "exports/music.epub";
  fs::create_directories(output.parent_path());
  ok("export_epub", "{\"projectPath\":" + json_string(project_) +
                        ",\"outputPath\":" + json_string(output.string()) +
                        ",\"targets\":[\"kindle\",\"apple\",\"kobo\",\"generic\"]}");
  const std::vector<std::string> targets{"kindle", "apple", "kobo", "generic"};
  std::vector<fs::path> files;
  for (const auto& target : targets) files.push_back(fs::path(project_) / "exports" / target / "music.epub");
  const std::vector<ToolRun> checks = epubcheck_each(files);
  for (std::size_t i = 0; i < targets.size(); ++i)
    EXPECT_NE(checks[i].out.find("No errors or warnings detected"), std::string::npos)
        << targets[i] << "\n"
        << checks[i].out;

  auto packed = archive::ZipArchive::open_file(fs::path(project_) / "exports/generic/music.epub");
  ASSERT_TRUE(packed) << packed.error();
  std::string playlist_page, playlist_text, cue_texts;
  std::set<std::string> addresses;
  for (std::size_t i = 0; i < packed->entries().size(); ++i) {
    const std::string& name = packed->entries()[i].name;
    const std::string text = *packed->read(i);
    if (name.starts_with("OEBPS/images/playlist-qr-")) {
      const fs::path picture = root_ / fs::path(name).filename();
      spit(picture, text);
      // zbarimg's complaints (no system bus here) stay out of what it read.
      const ToolRun scan =
          run_tool("(zbarimg --quiet --raw " + shell_quote(picture.string()) + " 2>/dev/null)");
      EXPECT_EQ(scan.status, 0) << name << "\n" << scan.out;
      addresses.insert(scan.out.substr(0, scan.out.find('\n')));
    }
    if (!name.ends_with(".xhtml")) continue;
    if (text.find("class=\"playlist playlist--liner_notes\"") != std::string::npos) {
      playlist_page = fs::path(name).filename().string();
      playlist_text = text;
    } else if (text.find("class=\"listening-cue\"") != std::string::npos) {
      cue_texts += text;
    }
  }
  // The playlist's address (shared by the cue to the whole playlist) and the first track's.
  EXPECT_EQ(addresses, (std::set<std::string>{"https://listen.example.org/specimen",
                                              "https://listen.example.org/harbour-lights"}));
  ASSERT_FALSE(playlist_page.empty());
  // Both cues link into the playlist's page: one to the first track, one to the whole playlist.
  EXPECT_NE(cue_texts.find("<a href=\"" + playlist_page + "#playlist-"), std::string::npos) << cue_texts;
  EXPECT_NE(cue_texts.find("From the playlist \u00b7 Songs for Reading</a>"), std::string::npos) << cue_texts;
  EXPECT_EQ(cue_texts.find("playlist-target:"), std::string::npos);
  // The playlist and its first track link back to the passages; the second has no cue.
  std::size_t returns = 0;
  for (std::size_t at = playlist_text.find("class=\"playlist-returns\""); at != std::string::npos;
       at = playlist_text.find("class=\"playlist-returns\"", at + 1))
    ++returns;
  EXPECT_EQ(returns, 2u) << playlist_text;
  EXPECT_NE(playlist_text.find("#listening-cue-"), std::string::npos);
  EXPECT_EQ(playlist_text.find("<!--playlist-returns:"), std::string::npos);
}

// The single HTML file writes the playlist as text, one paragraph per line with its numbered
// tracks, and carries no listening links or QR pictures.
TEST_F(PlaylistEpub, SingleHtmlFileListsThePlaylistAsText) {
  give_the_playlist_addresses();
  const fs::path output = fs::path(project_) / "exports/music.html";
  fs::create_directories(output.parent_path());
  ok("export_html",
     "{\"projectPath\":" + json_string(project_) + ",\"outputPath\":" + json_string(output.string()) + "}");
  const std::string html = slurp(output);
  EXPECT_NE(html.find("<p>Songs for Reading</p>\n<p>Two fictional tracks, to show how a playlist sits in a book.</p>\n"
                      "<p>1. Harbour Lights \u2014 The Imagined Quartet</p>\n"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("listen.example.org"), std::string::npos);
  EXPECT_EQ(html.find("playlist-qr"), std::string::npos);
  EXPECT_EQ(html.find("playlist-target:"), std::string::npos);
}

}  // namespace
}  // namespace sorvel::test_support

// The playlist in the print PDF: every layout sets its tracks (pdftotext finds them), a QR code
// reads back as its address (zbarimg), a hidden playlist prints nothing, an address too long to
// print stops the export; and the small rules the layouts share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "src/export/print/driver/pdf_export.hpp"
#include "src/export/print/playlist/playlist_block.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;
using test_support::run;

model::PlaylistTrack track(std::string id, std::string title, std::string artist) {
  model::PlaylistTrack t;
  t.id = std::move(id);
  t.title = std::move(title);
  t.artist = std::move(artist);
  return t;
}

model::MusicDestination destination(std::string id, std::string url, std::optional<std::string> label = {}) {
  model::MusicDestination d;
  d.id = std::move(id);
  d.url = std::move(url);
  if (label) d.label = *label;
  return d;
}

model::PlaylistBlock playlist(std::string id, model::PlaylistLayout layout) {
  model::PlaylistBlock p;
  p.id = id;
  p.title = "Songs for " + id;
  p.intro = "Play these while reading.";
  p.layout = layout;
  model::PlaylistGroup group;
  group.id = "g";
  group.title = "Side A";
  group.note = "The quiet ones.";
  p.groups = {group};
  p.tracks = {track(id + "-1", "Harbour Lights " + id, "The Gulls"), track(id + "-2", "Low Tide " + id, "Mara Venn"),
              track(id + "-3", "Netmender " + id, "Ottilie")};
  p.tracks[0].group_id = std::string("g");
  p.tracks[1].group_id = std::string("g");
  p.tracks[0].note = "Written on the quay.";
  p.tracks[0].version = "Live";
  p.tracks[2].artwork_asset_id = std::string("no-such-art");
  p.print.show_artwork = true;
  return p;
}

class PlaylistPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-playlist-print-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The playlists in the first chapter of a short novel, exported; the text pdftotext reads.
  Result<PdfExportResult> export_with(const std::vector<model::PlaylistBlock>& playlists, std::string& text) {
    test_support::NovelShape shape;
    shape.chapters = 1;
    shape.words = 150;
    shape.pictures = false;
    auto book = test_support::generated_novel(shape);
    for (auto& section : book.sections) {
      if (auto* chapter = std::get_if<model::Chapter>(&section)) {
        chapter->nodes.insert(chapter->nodes.begin(), playlists.begin(), playlists.end());
        break;
      }
    }
    // The driver refuses a playlist the checks find fault with (the missing artwork, the plain
    // address); composition itself sets what it can of it.
    auto exported = test_support::compose_without_driver_checks(book, root_ / "book");
    if (exported) {
      std::ofstream(root_ / "book.pdf", std::ios::binary) << exported->bytes;
      text = std::regex_replace(run("pdftotext '" + (root_ / "book.pdf").string() + "' -"), std::regex("\\s+"), " ");
    }
    return exported;
  }
  fs::path root_;
};

TEST_F(PlaylistPrint, EveryLayoutSetsItsTracksAndTheQrCodeReadsBack) {
  using L = model::PlaylistLayout;
  std::vector<model::PlaylistBlock> playlists;
  const std::vector<std::pair<std::string, L>> layouts = {
      {"liner", L::liner_notes},    {"classic", L::classic_list},    {"twocol", L::two_columns},
      {"mixtape", L::mixtape},      {"score", L::chapter_score},     {"duet", L::character_duet},
      {"annotated", L::annotated},  {"cards", L::track_cards},       {"sleeve", L::sleeve_gallery},
      {"cinema", L::cinematic},     {"invite", L::listening_invitation}, {"acts", L::act_movements}};
  for (const auto& [id, layout] : layouts) playlists.push_back(playlist(id, layout));
  playlists[0].destinations = {destination("d1", " https://Open.Spotify.com/playlist/harbour "),
                               destination("d2", "http://insecure.example/")};
  playlists[0].print.qr_destination_ids = {"d1"};
  playlists[0].tracks[1].version = "\u3000";  // white space only: no version
  auto hidden = playlist("hidden", L::liner_notes);
  hidden.print.visible = false;
  hidden.destinations = {destination("x", "https://example.com/" + std::string(6000, 'x'))};
  playlists.push_back(hidden);

  std::string text;
  auto risks = domain::begin_print_risk_measurement();
  auto exported = export_with(playlists, text);
  domain::take_print_risk_collector();
  ASSERT_TRUE(exported) << exported.error();
  // The playlists' thin rules are no hairlines the print-risk check is told of: it hears only of
  // pictures' edges and borders and of bubble outlines.
  for (const auto& hairline : risks->hairlines)
    EXPECT_TRUE(hairline.subject == domain::kPhotographEdge || hairline.subject == domain::kBubbleOutline ||
                hairline.subject == domain::kShadowHairline || hairline.subject == domain::kThinBorder)
        << hairline.subject;
  for (const auto& [id, layout] : layouts) {
    EXPECT_NE(text.find("Low Tide " + id), std::string::npos) << id;
    EXPECT_NE(text.find("Netmender " + id), std::string::npos) << id;
  }
  EXPECT_NE(text.find("Harbour Lights liner (Live)"), std::string::npos);
  EXPECT_EQ(text.find("Low Tide liner ("), std::string::npos);
  EXPECT_NE(text.find("Harbour Lights classic (Live) \u2014 The Gulls"), std::string::npos);
  EXPECT_NE(text.find("SIDE A"), std::string::npos) << "mixtape group titles are upper-cased";
  EXPECT_NE(text.find("Spotify https://open.spotify.com/playlist/harbour"), std::string::npos);
  EXPECT_EQ(text.find("insecure.example"), std::string::npos) << "an unusable address is left out";
  EXPECT_EQ(text.find("Songs for hidden"), std::string::npos);
  // The liner-notes playlist comes first, the acts last: the flow keeps the chapter's order.
  EXPECT_LT(text.find("Low Tide liner"), text.find("Low Tide acts"));

  const fs::path pdf = root_ / "book.pdf";
  EXPECT_NE(run("qpdf --check '" + pdf.string() + "'").find("No syntax or stream encoding errors"), std::string::npos);
  run("pdftoppm -r 150 -gray '" + pdf.string() + "' '" + (root_ / "page").string() + "'");
  EXPECT_NE(run("zbarimg -q --raw '" + root_.string() + "'/page*.pgm").find("https://open.spotify.com/playlist/harbour"),
            std::string::npos);
  // The code is a link to the same address.
  EXPECT_NE(run("qpdf --qdf --object-streams=disable '" + pdf.string() + "' - | grep -a -c 'open.spotify.com'"), "0\n");
}

TEST_F(PlaylistPrint, AnAddressTooLongToPrintStopsTheExport) {
  auto p = playlist("long", model::PlaylistLayout::liner_notes);
  p.destinations = {destination("d", "https://example.com/" + std::string(9000, 'a'))};
  std::string text;
  auto exported = export_with({p}, text);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error(),
            "The listening address is too long to print readably. Choose a shorter author-controlled URL.");
}

model::ListeningCueBlock cue(std::string id, model::ListeningCueMode mode, std::optional<std::string> track = {}) {
  model::ListeningCueBlock c;
  c.id = std::move(id);
  c.playlist_id = "liner";
  if (track) c.track_id = *track;
  c.print.mode = mode;
  return c;
}

// Cues print as short italic lines (inline, reference or in the outer margin with its QR code),
// not as cards; a hidden cue, or every cue of a book that leaves them out, prints nothing.
TEST(ListeningCuePrint, CuesSetTheirWordsInlineOrInTheMarginWithTheirCode) {
  using M = model::ListeningCueMode;
  auto list = playlist("liner", model::PlaylistLayout::classic_list);
  list.tracks[1].destinations = {destination("t", "https://music.example.com/low-tide")};
  auto margin = cue("m", M::margin, std::string("liner-2"));
  margin.print.show_qr = true;
  auto narrow = cue("n", M::margin);  // asks for the margin; a narrow one sets it inline
  narrow.caption = "Narrow margin cue";
  auto hidden = cue("h", M::hidden);
  hidden.caption = "Hidden cue";
  auto insecure = cue("i", M::inline_);
  insecure.caption = "No code for this one";
  insecure.print.show_qr = true;
  list.destinations = {destination("p", "http://music.example.com/liner")};
  const std::vector<model::ContentNode> blocks = {list, cue("r", M::reference), cue("c", M::inline_), margin, insecure,
                                                  hidden};
  auto wide_margins = [](model::Book& book) {
    book.export_settings.print.page_settings.margin_outside_in = 1.8f;
  };
  test_support::PrintedBlocks printed("cues", blocks, wide_margins, false);
  ASSERT_TRUE(printed.exported) << printed.exported.error();
  const std::string text = std::regex_replace(run("pdftotext '" + printed.pdf.string() + "' -"), std::regex("\\s+"), " ");
  EXPECT_NE(text.find("From the playlist \u00b7 Songs for liner"), std::string::npos) << text;
  EXPECT_NE(text.find("For this moment \u00b7 Songs for liner"), std::string::npos);
  EXPECT_NE(text.find("No code for this one"), std::string::npos);
  EXPECT_EQ(text.find("Hidden cue"), std::string::npos);

  // The margin cue stands in the outer margin beside the passage: right of the column on a
  // right-hand (odd) page, left of it on a left-hand one.
  const double outer = 1.8 * 72;
  const double page_width =
      std::stod(run("pdfinfo '" + printed.pdf.string() + "' | sed -n 's/^Page size: *\\([0-9.]*\\) x.*/\\1/p'"));
  bool in_margin = false;
  for (int page = 1; page <= static_cast<int>(printed.exported->pages.size()); ++page) {
    for (const auto& [word, box] : test_support::every_word_box(printed.pdf.string(), page)) {
      if (word != "Venn") continue;  // the margin cue names the track's artist
      in_margin = in_margin || (page % 2 == 1 ? box.x_min > page_width - outer : box.x_max < outer);
    }
  }
  EXPECT_TRUE(in_margin) << "the margin cue is set in the outer margin";
  run("pdftoppm -r 150 -gray '" + printed.pdf.string() + "' '" + (printed.root / "page").string() + "'");
  const std::string codes = run("zbarimg -q --raw '" + printed.root.string() + "'/page*.pgm");
  EXPECT_NE(codes.find("https://music.example.com/low-tide"), std::string::npos) << codes;
  EXPECT_EQ(codes.find("http://music.example.com/liner"), std::string::npos) << "only https addresses get a code";

  // An outer margin of 19 mm leaves 11 mm for a note, under the 20 mm a margin cue needs: it is
  // set in the column.
  test_support::PrintedBlocks plain(
      "cues-plain", {list, narrow},
      [](model::Book& book) { book.export_settings.print.page_settings.margin_outside_in = 0.75f; }, false);
  ASSERT_TRUE(plain.exported) << plain.exported.error();
  const int narrow_page = plain.page_with("Narrow margin cue");
  ASSERT_GT(narrow_page, 0);
  double column_left = 1e9, cue_left = -1;
  for (const auto& [word, box] : test_support::every_word_box(plain.pdf.string(), narrow_page)) {
    column_left = std::min(column_left, box.x_min);
    if (word == "Narrow" && cue_left < 0) cue_left = box.x_min;
  }
  EXPECT_NEAR(cue_left, column_left, 0.5) << "flush left in the text column";

  // A book that leaves cues out of print.
  test_support::PrintedBlocks left_out(
      "cues-off", {list, narrow},
      [](model::Book& book) { book.export_settings.include_listening_cues_in_print = false; }, false);
  ASSERT_TRUE(left_out.exported);
  EXPECT_EQ(left_out.page_with("Narrow margin cue"), 0);
}

TEST(PlaylistPrintRules, NumbersSidesAndLabels) {
  EXPECT_EQ(playlist_track_number(0), "01");
  EXPECT_EQ(playlist_track_number(9), "10");
  EXPECT_EQ(playlist_track_number(99), "100");
  EXPECT_FLOAT_EQ(playlist_qr_side(25), 27.0f);
  EXPECT_FLOAT_EQ(playlist_qr_side(61), 27.6f);

  auto t = track("t", "Harbour", "  ");
  t.version = "Demo";
  EXPECT_EQ(playlist_track_label(t), "Harbour (Demo)");
  t.artist = "The Gulls";
  t.version = " ";
  EXPECT_EQ(playlist_track_label(t), "Harbour \u2014 The Gulls");
  // Blank is blank in every script's white space: the ideographic space, a no-break space.
  t.version = "\u3000";
  t.artist = "\u00a0";
  EXPECT_EQ(playlist_track_label(t), "Harbour");

  EXPECT_EQ(music_destination_label(destination("a", "https://music.apple.com/x")), "Apple Music");
  EXPECT_EQ(music_destination_label(destination("b", "https://Listen.Example.org:8443/x")), "listen.example.org");
  EXPECT_EQ(music_destination_label(destination("c", "https://open.spotify.com/x", "  My list ")), "  My list ");
  EXPECT_EQ(music_destination_label(destination("d", "not a url")), "");
}

}  // namespace
}  // namespace sorvel::print

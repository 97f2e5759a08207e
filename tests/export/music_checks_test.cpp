// The playlist and listening-cue check an edition runs before it is written, and the listening
// links it accepts.
#include "src/export/checks/music_checks.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "src/export/checks/listening_url.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;
using export_risk::PrintRiskFinding;

model::MusicDestination link(std::string id, std::string url) {
  model::MusicDestination d;
  d.id = std::move(id);
  d.url = std::move(url);
  return d;
}

// The artist has a default so that a test can pass a blank title and know that the title alone
// makes the track incomplete.
model::PlaylistTrack track(std::string id, std::string title, std::string artist = "Artist") {
  model::PlaylistTrack t;
  t.id = std::move(id);
  t.title = std::move(title);
  t.artist = std::move(artist);
  return t;
}

// The nodes end up as the chapter's own copies. Changing a playlist variable after it has been put
// in a chapter does not reach the book, so the tests below build the chapter again after such a
// change.
model::Chapter chapter(std::string id, std::vector<model::ContentNode> nodes) {
  model::Chapter c;
  c.id = std::move(id);
  c.title = "Chapter";
  c.nodes = std::move(nodes);
  return c;
}

// Without a track id the field keeps its default and the cue points at the playlist as a whole.
model::ListeningCueBlock cue(std::string id, std::string playlist, std::optional<std::string> track_id = {}) {
  model::ListeningCueBlock c;
  c.id = std::move(id);
  c.playlist_id = std::move(playlist);
  if (track_id) c.track_id = *track_id;
  return c;
}

// Flattens findings into one comparable string, keeping their order: code, then "(w)" if the
// finding is no error, then "@", the target id and a blank. One warning on pl gives
// "playlist-chapter-missing(w)@pl ". The blank follows the last entry too, so expected strings
// must end with one.
std::string codes(const std::vector<PrintRiskFinding>& findings) {
  std::string out;
  for (const PrintRiskFinding& f : findings)
    out += f.code + (export_risk::is_error(f) ? "" : "(w)") + "@" + f.target_id + " ";
  return out;
}

TEST(PushPrintRiskFinding, AppendsTheFindingAsGiven) {
  std::vector<PrintRiskFinding> findings;
  // The argument order differs from the struct's: the target id comes first here but third in
  // PrintRiskFinding, after code and message. The last number decides is_error: 1 is a warning, 2
  // an error.
  export_risk::push_print_risk_finding(findings, "pl-1", "playlist-track-id", "Give it an id.", 1);
  export_risk::push_print_risk_finding(findings, "cue-2", "listening-cue-qr-missing", "No QR.", 2);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0], (PrintRiskFinding{"playlist-track-id", "Give it an id.", "pl-1", 1}));
  EXPECT_FALSE(export_risk::is_error(findings[0]));
  EXPECT_TRUE(export_risk::is_error(findings[1]));
}

TEST(SafeMusicUrl, AcceptsOnlyHttpsWithAHostAndNoCredentials) {
  // An absent value means the link is refused. The default port 443 is dropped while 8443 stays,
  // and 99999 is beyond the largest port, 65535. An empty user part before "@" is tolerated and
  // removed, but a password without a user name is refused. The literal with the umlaut is split
  // after \xBC because a hex escape takes in every hex digit that follows, and the "c" of "cher"
  // is one.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"  https://Music.Example.COM  ", "https://music.example.com/"},
      {"\u00a0https://example.com/list\u2003", "https://example.com/list"},
      {"https://example.com:443/a b?x=1#t", "https://example.com/a%20b?x=1#t"},
      {"https://example.com:8443/list", "https://example.com:8443/list"},
      {"HTTPS://example.com/p", "https://example.com/p"},
      {"https://@example.com/", "https://example.com/"},
      {"https://b\xC3\xBC"
       "cher.example/",
       "https://xn--bcher-kva.example/"},
      {"http://example.com/", std::nullopt},
      {"https://user@example.com/", std::nullopt},
      {"https://:secret@example.com/", std::nullopt},
      {"example.com/track", std::nullopt},
      {"https://", std::nullopt},
      {"https://exa mple.com/", std::nullopt},
      {"https://example.com:99999/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(valid_listening_url(text), expected) << text;
}

// The URL Standard's own normalisation: the href and the QR image name come from this text.
TEST(SafeMusicUrl, AnswersTheUrlStandardSerialisation) {
  // Numeric hosts are read as IPv4. In 0x7f.1 the hex part is 127 and the last part fills the
  // remaining three bytes, giving 127.0.0.1. 3232235777 is 192·2^24 + 168·2^16 + 1·2^8 + 1, giving
  // 192.168.1.1. Encoded dots count as dots, so %2e%2E climbs one folder. Tabs and line breaks
  // vanish even inside the host, whereas a blank in the host is refused in the test above.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://x.com/a/./b/../c", "https://x.com/a/c"},
      {"https://x.com/a/%2e%2E/b", "https://x.com/b"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://3232235777/p", "https://192.168.1.1/p"},
      {"https://x.com/a\tb\nc", "https://x.com/abc"},
      {"https://exa\tmple.com/\r\n", "https://example.com/"},
      {"https:\\\\x.com\\a", "https://x.com/a"},
      {"https://[0:0::1]/", "https://[::1]/"},
      {"https://x.com/a?b c#d e", "https://x.com/a?b%20c#d%20e"},
      {"https://256.256.256.256/", std::nullopt},
      {"https:/x.com", "https://x.com/"},
      {"x.com/a", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(valid_listening_url(text), expected) << text;
}

// Gives each test a project folder on disk whose assets folder holds one file, cover.png. The
// process id in the name keeps test processes running side by side apart; tests within one process
// share the path, so each must start from an emptied folder.
class MusicChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = fs::temp_directory_path() / ("sorvel-music-" + std::to_string(::getpid()));
    // Clearing comes first because a run that ended before TearDown may have left files under the
    // same process id.
    fs::remove_all(project_);
    fs::create_directories(project_ / "assets");
    // Three letters of text are enough, as the tests here depend on the file being there and not
    // on its being a picture. The temporary stream closes the file at the end of the statement.
    std::ofstream(project_ / "assets" / "cover.png") << "png";
  }
  void TearDown() override { fs::remove_all(project_); }
  fs::path project_;
};

TEST_F(MusicChecks, ReportsEachTrackProblemAndJudgesTheEditionsPresentation) {
  model::PlaylistBlock playlist;
  playlist.id = "pl";
  model::PlaylistGroup group;
  group.id = "g1";
  playlist.groups = {group};
  playlist.tracks = {track("t1", "Harbour Lights"), track("t1", "Second"), track("", "No id"),
                     track("t4", "   "), track("t5", "Grouped")};
  // The only group is g1, so this track belongs to none that exists.
  playlist.tracks[4].group_id = std::string("gone");
  playlist.tracks[0].chapter_id = std::string("deleted-chapter");
  playlist.tracks[1].chapter_id = std::string("c1");
  playlist.tracks[0].artwork_asset_id = std::string("missing-art");
  playlist.tracks[1].artwork_asset_id = std::string("art");
  playlist.tracks[1].destinations = {link("d1", "http://plain.example/")};
  playlist.destinations = {link("p1", "https://list.example/"), link("p2", "ftp://x")};
  playlist.print.show_artwork = true;
  // p1 is usable, p2 exists but has an ftp address, and "gone" names no destination. The last two
  // each give a playlist-qr-destination-missing.
  playlist.print.qr_destination_ids = {"p1", "p2", "gone"};
  // Only the ebook presentation is hidden. The print run must still report everything, and the
  // kobo run further down nothing.
  playlist.ebook.visible = false;

  model::Book book;
  // Both assets are listed in the book, but deleted.png is not on disk. The artwork finding for
  // the first track therefore comes from the absent file and not from an unknown asset id.
  for (const auto& [id, file] : {std::pair{"art", "cover.png"}, std::pair{"missing-art", "deleted.png"}}) {
    model::ImageAsset asset;
    asset.id = id;
    asset.filename = file;
    book.assets.push_back(asset);
  }
  // This is the chapter the second track names, so that track gets no chapter finding while the
  // first, naming deleted-chapter, does.
  book.sections.push_back(chapter("c1", {playlist}));

  // The order is by track, then the playlist's own links, then its QR choices. Track one gives the
  // chapter warning and the missing artwork; track two the repeated id t1 and its http link; track
  // three the empty id; track four the blank title; track five the unknown group. Then p2 is an
  // invalid link, and p2 and "gone" fail as QR choices.
  const auto findings = playlist_and_cue_findings(book, project_, "print");
  EXPECT_EQ(
      codes(findings),
      "playlist-chapter-missing(w)@pl playlist-artwork-missing@pl playlist-track-id@pl "
      "playlist-link-invalid@pl playlist-track-id@pl playlist-track-incomplete@pl playlist-group-missing@pl "
      "playlist-link-invalid@pl playlist-qr-destination-missing@pl playlist-qr-destination-missing@pl ");
  EXPECT_EQ(
      findings[0].message,
      "The chapter assigned to \u2018Harbour Lights\u2019 was removed. Reassign it or clear the chapter "
      "association.");
  // All these findings carry the playlist's id as target, so the message has to name the track by
  // its title.
  EXPECT_EQ(findings[3].message, "Use a complete HTTPS listening URL for \u2018Second\u2019.");

  // A title or an artist of only Unicode white space is as empty as one of blanks.
  for (const char* blank : {"\u00a0", "\u3000\u2003", "\f\v"}) {
    // Replacing the tracks and clearing the links and QR choices removes the other causes of
    // findings, which leaves one blank title and one blank artist to report.
    auto spaced = playlist;
    spaced.tracks = {track("t1", "Harbour Lights"), track("t2", "Deep Water")};
    spaced.tracks[0].title = blank;
    spaced.tracks[1].artist = blank;
    spaced.print.qr_destination_ids.clear();
    spaced.destinations.clear();
    model::Book spaced_book = book;
    spaced_book.sections = {chapter("c1", {spaced})};
    EXPECT_EQ(codes(playlist_and_cue_findings(spaced_book, project_, "print")),
              "playlist-track-incomplete@pl playlist-track-incomplete@pl ")
        << blank;
  }

  // The ebook presentation hides the playlist: the EPUB edition is not held up by it.
  EXPECT_EQ(playlist_and_cue_findings(book, project_, "kobo").size(), 0u);
  EXPECT_EQ(check_playlist_and_cue_references(book, project_, "kobo"), std::nullopt);

  // Artwork is only needed where the edition shows it.
  book.sections[0] = chapter("c1", {[&] {
                               // The change is made on a copy, so the playlist keeps its artwork
                               // setting and only the copy inside the chapter loses it.
                               auto p = playlist;
                               p.print.show_artwork = false;
                               return p;
                             }()});
  EXPECT_EQ(codes(playlist_and_cue_findings(book, project_, "print")).find("artwork"), std::string::npos);
}

// A track's artwork counts only as a regular file named flat in the assets folder, as the
// exporters load it: a file in a subfolder, a link or a folder is reported missing.
TEST_F(MusicChecks, ArtworkIsAFlatRegularFileOfTheAssetsFolder) {
  // Except for the empty one, each refused name below leads to something that exists on disk, so a
  // missing-artwork finding there is due to the kind of path and not to absence.
  fs::create_directories(project_ / "assets" / "music");
  std::ofstream(project_ / "assets" / "music" / "cover.png") << "png";
  fs::create_directories(project_ / "assets" / "folder.png");
  // The relative target is resolved from the link's own folder, so linked.png does reach the real
  // cover.png and is still refused for being a link.
  fs::create_symlink("cover.png", project_ / "assets" / "linked.png");
  const std::pair<const char*, bool> cases[] = {
      {"cover.png", true}, {"music/cover.png", false}, {"linked.png", false},
      {"folder.png", false}, {"../assets/cover.png", false}, {"", false}};
  for (const auto& [file, found] : cases) {
    model::PlaylistBlock playlist;
    playlist.id = "pl";
    playlist.tracks = {track("t1", "Harbour Lights")};
    playlist.tracks[0].artwork_asset_id = std::string("art");
    // Without this the artwork is not judged at all and the refused names would give no finding.
    playlist.print.show_artwork = true;
    model::Book book;
    model::ImageAsset asset;
    asset.id = "art";
    asset.filename = file;
    book.assets = {asset};
    book.sections = {chapter("c1", {playlist})};
    EXPECT_EQ(codes(playlist_and_cue_findings(book, project_, "print")), found ? "" : "playlist-artwork-missing@pl ")
        << file;
  }
}

TEST_F(MusicChecks, ACueResolvesAcrossTheBookAndNeedsAUsableQrLink) {
  model::PlaylistBlock playlist;
  playlist.id = "pl";
  playlist.tracks = {track("t1", "One")};
  playlist.tracks[0].destinations = {link("td", "https://track.example/1")};
  // The playlist's only address is plain http, so a QR cue that has to rely on the playlist has
  // nothing usable.
  playlist.destinations = {link("pd", "http://insecure.example/")};

  auto qr_cue = [](std::string id, std::optional<std::string> track_id,
                   std::optional<std::string> destination) {
    auto c = cue(std::move(id), "pl", std::move(track_id));
    c.print.show_qr = true;
    if (destination) c.print.destination_id = *destination;
    return c;
  };
  // It names a playlist that does not exist, yet must give no finding, because a cue hidden in
  // print is not checked.
  auto hidden = cue("hidden", "nowhere");
  hidden.print.mode = model::ListeningCueMode::hidden;

  // The playlist sits in a chapter left out of print; the cues still find it.
  model::Chapter ebook_only = chapter("c-ebook", {playlist});
  ebook_only.included_in_platforms = std::vector<std::string>{"epub"};
  model::Book book;
  book.sections.push_back(ebook_only);
  // The cue qr-track chooses no destination and gets the track's td. qr-none has no track, so only
  // the http pd is left and it fails. qr-chosen names td and passes. qr-chosen-bad names pd and
  // fails although td would work, because a named destination is not replaced by another.
  book.sections.push_back(chapter("c2", {cue("ok", "pl", std::string("t1")), cue("no-playlist", "gone"),
                                         cue("no-track", "pl", std::string("t9")), hidden,
                                         qr_cue("qr-track", std::string("t1"), std::nullopt),
                                         qr_cue("qr-none", std::nullopt, std::nullopt),
                                         qr_cue("qr-chosen", std::string("t1"), std::string("td")),
                                         qr_cue("qr-chosen-bad", std::string("t1"), std::string("pd"))}));

  EXPECT_EQ(codes(playlist_and_cue_findings(book, project_, "print")),
            "listening-cue-reference-missing@no-playlist listening-cue-reference-missing@no-track "
            "listening-cue-qr-missing@qr-none listening-cue-qr-missing@qr-chosen-bad ");

  // Cues switched off for print are not looked at.
  book.export_settings.include_listening_cues_in_print = false;
  // The same book gave four findings a moment ago; the book-wide setting alone silences them.
  EXPECT_EQ(check_playlist_and_cue_references(book, project_, "print"), std::nullopt);
}

TEST_F(MusicChecks, TheMessageListsTheFirstFiveErrorsAndWarningsNeverStopAnExport) {
  model::PlaylistBlock playlist;
  playlist.id = "pl";
  // Seven blank titles give seven errors, two more than the message has room for.
  for (int i = 0; i < 7; ++i) playlist.tracks.push_back(track("t" + std::to_string(i), ""));
  model::BoxSetBook member;
  member.sections.push_back(chapter("c1", {playlist}));
  model::Book book;
  // The book has no sections of its own, so the errors can only come from walking the box set's
  // books.
  book.box_set_books = std::vector<model::BoxSetBook>{member};

  const auto text = check_playlist_and_cue_references(book, project_, "print");
  ASSERT_TRUE(text);
  std::string expected = "Check your playlist before exporting:";
  for (int i = 0; i < 5; ++i)
    expected += "\nComplete each track's title and artist, or remove the empty track before exporting.";
  EXPECT_EQ(*text, expected);
  // A cue set before the playlist is judged after it: the five shown are still the tracks'.
  book.box_set_books->front().sections = {chapter("c0", {cue("early", "gone")}), chapter("c1", {playlist})};
  EXPECT_EQ(check_playlist_and_cue_references(book, project_, "print"), expected);

  model::PlaylistBlock warned;
  warned.id = "pl";
  warned.tracks = {track("t1", "One")};
  // A missing chapter is a warning, so the check that stops an export answers with nothing.
  warned.tracks[0].chapter_id = std::string("gone");
  book.box_set_books->front().sections = {chapter("c1", {warned})};
  EXPECT_EQ(check_playlist_and_cue_references(book, project_, "print"), std::nullopt);

  // A revision this high replaces the usual list with a single message. The box set holds its own
  // copy of the playlist, so the chapter has to be set again for the change to count.
  warned.schema_revision = 2;
  book.box_set_books->front().sections = {chapter("c1", {warned})};
  EXPECT_EQ(check_playlist_and_cue_references(book, project_, "print"),
            "This music block needs a newer Sorvel version. Your project has not been changed.");
}

}  // namespace
}  // namespace sorvel::exporting

// The World media player: player addresses built from stored links, the session label, the
// labels, the window's size by service, where the player page may go, and the two commands
// through the dispatcher with a double of the shell's player windows.
#include "src/domain/world_media/media_player.hpp"

#include <gtest/gtest.h>

#include <set>

#include "model/world/entries/media_link.hpp"
#include "src/commands/world_media/media_player_commands.hpp"
#include "tests/app/shell_fixture.hpp"

namespace sorvel::testing {
namespace {

using domain::PlayerNavigation;

// The refused Spotify forms, the session labels and most links below are built from these four
// values, so changing a length or a letter case here changes what the cases prove.
const std::string kVideo = "dQw4w9WgXcQ";            // 11 characters
const std::string kList = "PLx0sYbCqOb8TBPRdmBHs5";  // 22 characters
// 22 letters and digits; the id checks below shorten it by one character or swap one for a hyphen.
const std::string kSpotifyId = "4uLU6hMCjMI75M1A2tKUQC";
const std::string kToken = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Folds both outcomes into one text, so a table row can expect either a player address or a
// refusal, the latter marked by "error: ".
std::string embed(const std::string& link) {
  auto url = domain::media_embed_url(link);
  return url ? url->text() : "error: " + url.error();
}

TEST(MediaPlayerAddress, StoredLinksBecomeTheServicesPlayerPages) {
  // Each pair is a stored link and the text embed() gives for it. The parameters come out in a
  // fixed order: playsinline, then list, then start, so "t=90s" ends up as "start=90". The refused
  // rows are close to accepted ones: a playlist with an index, a watch link with list before v,
  // plain http, and a Spotify link with a query.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://www.youtube.com/watch?v=" + kVideo + "&list=" + kList + "&t=90s",
       "https://www.youtube.com/embed/" + kVideo + "?playsinline=1&list=" + kList + "&start=90"},
      {"https://www.youtube.com/watch?v=" + kVideo + "&t=120s",
       "https://www.youtube.com/embed/" + kVideo + "?playsinline=1&start=120"},
      {"https://www.youtube.com/playlist?list=" + kList,
       "https://www.youtube.com/embed/videoseries?playsinline=1&list=" + kList + "&listType=playlist"},
      {"https://open.spotify.com/episode/" + kSpotifyId,
       "https://open.spotify.com/embed/episode/" + kSpotifyId},
      {"https://music.apple.com/us/album/123?i=456", "https://embed.music.apple.com/us/album/123?i=456"},
      {"https://music.apple.com/gb/playlist/pl.u-abcdefgh",
       "https://embed.music.apple.com/gb/playlist/pl.u-abcdefgh"},
      {"https://www.youtube.com/playlist?list=" + kList + "&index=3",
       "error: Open indexed playlists with the provider for now."},
      {"https://www.youtube.com/watch?list=" + kList + "&v=" + kVideo, "error: Invalid World media source."},
      {"http://open.spotify.com/track/" + kSpotifyId, "error: Invalid World media source."},
      {"https://open.spotify.com/track/" + kSpotifyId + "?si=x", "error: Invalid World media source."},
  };
  for (const auto& [link, player] : cases) EXPECT_EQ(embed(link), player) << link;
  EXPECT_TRUE(model::is_spotify_item_id(kSpotifyId));
  // 21 characters are too few; the next id has the full 22 but holds a hyphen, so length alone
  // does not pass.
  EXPECT_FALSE(model::is_spotify_item_id(kSpotifyId.substr(1)));
  EXPECT_FALSE(model::is_spotify_item_id("4uLU6hMCjMI75M1A2tKU-C"));
}

TEST(MediaPlayerAddress, QueriesReadAsForms) {
  // Five pieces stand between the ampersands, one of them empty. The empty one gives no pair,
  // which leaves the four counted below.
  auto url = domain::parse_media_url("https://x.org/p?a=1&&b=x+y%21&a=2&c");
  ASSERT_TRUE(url);
  const auto pairs = domain::query_pairs(*url);
  ASSERT_EQ(pairs.size(), 4u);
  // The key occurs twice, as 1 and later as 2; the earlier value wins.
  EXPECT_EQ(domain::first_query_value(pairs, "a"), "1");
  // A plus reads as a space and %21 as an exclamation mark.
  EXPECT_EQ(domain::first_query_value(pairs, "b"), "x y!");
  // A key without an equals sign is present with an empty value, unlike the missing key on the
  // next line, which gives no value at all. Keys also compare by case, so "A" does not find "a".
  EXPECT_EQ(domain::first_query_value(pairs, "c"), "");
  EXPECT_FALSE(domain::first_query_value(pairs, "A"));
  // Encoding works on UTF-8 bytes: the one letter é becomes the two escapes %C3%A9. A space
  // becomes a plus, and the separators inside a value are escaped so they cannot split it.
  EXPECT_EQ(domain::form_encode({{"k y", "a&b=c/é"}}), "k+y=a%26b%3Dc%2F%C3%A9");
}

TEST(MediaPlayerSession, TokensLabelsAndTitles) {
  EXPECT_EQ(domain::media_player_label(kToken).value(), "world-media-" + kToken);
  // Other spellings of a UUID are refused, not normalised: upper case, braces, no hyphens, a urn
  // prefix. The token goes into the label unchanged, so one session keeps one label.
  for (const std::string& bad :
       {std::string("0F8FAD5B-D9CB-469F-A165-70867728950E"), "{" + kToken + "}",
        std::string("0f8fad5bd9cb469fa16570867728950e"), "urn:uuid:" + kToken, std::string()})
    EXPECT_EQ(domain::media_player_label(bad).error(), "Invalid media session.") << bad;

  // The defaults have to pass the same check as labels sent by a caller.
  EXPECT_TRUE(domain::validate_player_labels(domain::default_player_labels()));
  EXPECT_EQ(domain::default_player_labels().open_source, "Open with provider");
  // The second label is 500 characters but 501 bytes, since ü takes two bytes in UTF-8. It passes,
  // so the limit counts characters.
  EXPECT_TRUE(domain::validate_player_labels({std::string(500, 'x'), "ü" + std::string(499, 'y')}));
  // Either label can fail the pair: one character too long, only spaces, or empty.
  for (const model::PlayerLabels& bad :
       std::vector<model::PlayerLabels>{{std::string(501, 'x'), "ok"}, {"ok", "   "}, {"", "ok"}})
    EXPECT_EQ(domain::validate_player_labels(bad).error(), "Invalid player labels.");

  EXPECT_EQ(domain::player_window_title("  Ballad  ").value(), "Ballad \u2014 Sorvel");
  // 198 letters and two spaces make exactly 200 characters. With 199 letters the next title is 201
  // and fails, although trimming would bring it under 200: the length is judged before the trim.
  EXPECT_TRUE(domain::player_window_title(" " + std::string(198, 'a') + " "));
  EXPECT_EQ(domain::player_window_title(" " + std::string(199, 'a') + " ").error(), "Invalid media title.");
  EXPECT_EQ(domain::player_window_title(" \t ").error(), "Invalid media title.");
}

TEST(MediaPlayerWindow, SizeByService) {
  // Gives the size as "WxH min WxH", or the refusal as text. The address is dereferenced
  // unchecked, so pass only links that media_embed_url accepts.
  auto size = [](const std::string& link) {
    auto player = domain::media_embed_url(link);
    auto s = domain::player_window_size(*player);
    return s ? std::to_string(s->width) + "x" + std::to_string(s->height) + " min " +
                   std::to_string(s->min_width) + "x" + std::to_string(s->min_height)
             : s.error();
  };
  EXPECT_EQ(size("https://open.spotify.com/track/" + kSpotifyId), "760x512 min 352x512");
  // An album link with an "i" parameter gets the low window of a single song, 360 high; the same
  // album without it gets 600.
  EXPECT_EQ(size("https://music.apple.com/us/album/123?i=456"), "760x360 min 352x360");
  EXPECT_EQ(size("https://music.apple.com/us/song/123"), "760x360 min 352x360");
  EXPECT_EQ(size("https://music.apple.com/us/album/123"), "760x600 min 352x600");
  // The embed address is built without trouble; it is the window size that is refused for this
  // service.
  EXPECT_EQ(size("https://www.youtube.com/watch?v=" + kVideo),
            "YouTube native playback is not yet supported on this device. Use the provider link.");
}

TEST(MediaPlayerWindow, WhereThePlayerPageMayGo) {
  // These stay in named variables because Case holds a reference to its player; a temporary would
  // be gone before the loop reads it.
  const auto spotify = *domain::media_embed_url("https://open.spotify.com/track/" + kSpotifyId);
  const auto apple = *domain::media_embed_url("https://music.apple.com/us/album/123");
  const auto youtube = *domain::media_embed_url("https://www.youtube.com/watch?v=" + kVideo);
  const std::string home = "https://app.sorvel.desktop/";
  struct Case {
    const domain::MediaUrl& player;
    std::string target;
    PlayerNavigation verdict;
  };
  // The player may load a blank page, the app's home and its own embed page, whatever query or
  // fragment follows. The service's public https pages go to the browser. The rest is dropped,
  // including addresses that merely resemble the service: another port, a user name before the
  // host, a backslash before the @, and even the default port 443 when it is written out.
  const std::vector<Case> cases = {
      {spotify, "about:blank", PlayerNavigation::Allow},
      {spotify, home, PlayerNavigation::Allow},
      {spotify, "https://open.spotify.com/embed/track/" + kSpotifyId, PlayerNavigation::Allow},
      {spotify, "https://open.spotify.com/embed/track/" + kSpotifyId + "?utm=1#t", PlayerNavigation::Allow},
      {spotify, "https://open.spotify.com/album/" + kSpotifyId, PlayerNavigation::OpenInBrowser},
      {spotify, "https://example.org/", PlayerNavigation::Drop},
      {spotify, "https://open.spotify.com:8443/album/x", PlayerNavigation::Drop},
      {spotify, "https://user@open.spotify.com/album/x", PlayerNavigation::Drop},
      {spotify, "https://open.spotify.com@example.org/", PlayerNavigation::Drop},
      {spotify, "https://open.spotify.com\\@example.org/", PlayerNavigation::Drop},
      {apple, "https://music.apple.com/us/album/999", PlayerNavigation::OpenInBrowser},
      {apple, "https://embed.music.apple.com/us/album/999", PlayerNavigation::Drop},
      {apple, "http://music.apple.com/us/album/999", PlayerNavigation::Drop},
      {youtube, "https://youtube.com/watch?v=x", PlayerNavigation::OpenInBrowser},
      {youtube, "https://accounts.google.com/signin", PlayerNavigation::OpenInBrowser},
      {youtube, "https://m.youtube.com/watch?v=x", PlayerNavigation::Drop},
      {youtube, "http://www.youtube.com/watch?v=x", PlayerNavigation::Drop},
      {youtube, "https://www.youtube.com:443/watch?v=x", PlayerNavigation::Drop},
      {youtube, "file:///etc/passwd", PlayerNavigation::Drop},
      {youtube, "javascript:alert(1)", PlayerNavigation::Drop},
  };
  for (const Case& c : cases)
    EXPECT_EQ(domain::player_navigation(c.target, c.player, home), c.verdict) << c.target;
  // A new window is never made: the player's own page is not one of the service's pages either.
  EXPECT_EQ(domain::player_new_window("https://open.spotify.com/album/x", spotify),
            PlayerNavigation::OpenInBrowser);
  EXPECT_EQ(domain::player_new_window("https://music.apple.com/us/album/1", apple),
            PlayerNavigation::OpenInBrowser);
  // A blank page is allowed inside the player but dropped as a new window.
  EXPECT_EQ(domain::player_new_window("about:blank", spotify), PlayerNavigation::Drop);
  EXPECT_EQ(domain::player_new_window("https://example.org/", spotify), PlayerNavigation::Drop);
}

// The shell's player windows as the commands see them.
class FakePlayers final : public commands::MediaPlayerHost {
 public:
  // Mixed case on purpose for the tests: the home address expected below is in lower case, so the
  // command has to convert it.
  std::string app_identifier() const override { return "App.Sorvel.Desktop"; }
  bool window_exists(std::string_view label) const override { return open.count(std::string(label)) > 0; }
  // The refusal is checked first, so a refused window is neither recorded in built nor counted as
  // open.
  Result<void> open_player(const commands::MediaPlayerWindow& window) override {
    if (!refuse.empty()) return make_error(refuse);
    built.push_back(window);
    open.insert(window.label);
    return {};
  }
  // Counts each call that arrives, even for a label that is not open.
  Result<void> close_window(std::string_view label) override {
    open.erase(std::string(label));
    ++closes;
    return {};
  }
  std::set<std::string> open;
  // Keeps its entries after a close, so a test can still read what was asked for.
  std::vector<commands::MediaPlayerWindow> built;
  // While this is not empty, open_player fails with it as the error.
  std::string refuse;
  int closes = 0;
};

class MediaPlayerCommands : public app::testing::ShellTest {
 protected:
  // Members are constructed before this body runs, so players already exists when its address is
  // handed over.
  MediaPlayerCommands() { commands::install_media_player_host(&players); }
  // Withdraws the pointer while players is still alive, as members are destroyed after this body.
  ~MediaPlayerCommands() override { commands::install_media_player_host(nullptr); }
  // The second argument is the label of the calling window, which the commands check; "main" is
  // accepted.
  app::Answer open(const std::string& args, const std::string& from = "main") {
    return call("world_open_media_player", args, std::make_shared<app::testing::FakeWindow>(from));
  }
  app::Answer close(const std::string& token, const std::string& from = "main") {
    return call("world_close_media_player", R"({"token":")" + token + R"("})",
                std::make_shared<app::testing::FakeWindow>(from));
  }
  // Pastes the values into the JSON without escaping, so they must not hold quotes or backslashes.
  // The labels are raw JSON; an empty text leaves the key out, while "null" sends an explicit
  // null.
  static std::string args(const std::string& token, const std::string& url, const std::string& title,
                          const std::string& labels = "") {
    return R"({"token":")" + token + R"(","url":")" + url + R"(","title":")" + title + "\"" +
           (labels.empty() ? "" : R"(,"labels":)" + labels) + "}";
  }
  FakePlayers players;
};

TEST_F(MediaPlayerCommands, OpenBuildsOneWindowPerSession) {
  const std::string album = "https://music.apple.com/us/album/123?i=456";
  ASSERT_EQ(open(args(kToken, album, " Night Song ")).value(), "null");
  ASSERT_EQ(players.built.size(), 1u);
  const auto& built = players.built[0];
  EXPECT_EQ(built.label, "world-media-" + kToken);
  EXPECT_EQ(built.title, "Night Song \u2014 Sorvel");
  EXPECT_EQ(built.player.text(), "https://embed.music.apple.com/us/album/123?i=456");
  EXPECT_EQ(built.size.width, 760);
  EXPECT_EQ(built.size.height, 360);
  EXPECT_EQ(built.app_home, "https://app.sorvel.desktop/");
  EXPECT_EQ(open(args(kToken, album, "Again")).error(), "This media session is already open.");
  // Closed (by the command or by the author), the token may be used again; closing twice is fine.
  EXPECT_EQ(close(kToken).value(), "null");
  EXPECT_EQ(close(kToken).value(), "null");
  // The second close answered null without reaching the host, so the count stays at one.
  EXPECT_EQ(players.closes, 1);
  EXPECT_EQ(open(args(kToken, album, "Again")).value(), "null");
}

TEST_F(MediaPlayerCommands, RefusalsInTheirOrderLeaveNoWindow) {
  const std::string track = "https://open.spotify.com/track/" + kSpotifyId;
  const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  struct Case {
    std::string args;
    std::string from;
    std::string error;
  };
  // The early rows carry several faults at once, and the error shows which check comes first:
  // calling window, session token, title, source, then labels. The fifth row, for example, has a
  // bad link and blank labels and is refused for the link. Labels may come as a list of two or as
  // an object with two keys.
  const std::vector<Case> cases = {
      {args(upper, "bad", ""), "world-media-" + kToken, "Open media from the World workspace."},
      {args(upper, "bad", ""), "main", "Invalid media session."},
      {args(kToken, "bad", "  "), "main", "Invalid media title."},
      {args(kToken, "bad", std::string(201, 't')), "main", "Invalid media title."},
      {args(kToken, "https://open.spotify.com/track/x", "T", R"(["", ""])"), "main",
       "Invalid World media source."},
      {args(kToken, track, "T", R"(["Open", " "])"), "main", "Invalid player labels."},
      {args(kToken, track, "T", R"({"openSource":"Open","fallback":")" + std::string(501, 'f') + "\"}"),
       "main", "Invalid player labels."},
      {args(kToken, "https://www.youtube.com/watch?v=" + kVideo, "T"), "main",
       "YouTube native playback is not yet supported on this device. Use the provider link."},
  };
  for (const Case& c : cases) EXPECT_EQ(open(c.args, c.from).error(), c.error) << c.args;
  EXPECT_TRUE(players.built.empty());
  // Labels that are not two texts, or that give a key twice, are refused by the reader of the
  // arguments.
  for (const std::string& labels :
       {std::string(R"(["Open"])"), std::string(R"({"openSource":"O"})"),
        std::string(R"({"openSource":"O","fallback":"F","more":"M"})"),
        std::string(R"({"openSource":"O","openSource":"P","fallback":"F"})"), std::string("42")}) {
    auto answer = open(args(kToken, track, "T", labels));
    // Stops here if the call succeeded, since the next check reads the error.
    ASSERT_FALSE(answer) << labels;
    EXPECT_NE(answer.error().find("invalid args `labels` for command `world_open_media_player`"),
              std::string::npos)
        << answer.error();
  }
  EXPECT_TRUE(players.built.empty());
  // The window system's own failure is the answer.
  players.refuse = "Cannot open a display.";
  // Null labels pass the reader and the label check, as the call gets as far as the host's
  // refusal.
  EXPECT_EQ(open(args(kToken, track, "T", "null")).error(), "Cannot open a display.");
  players.refuse.clear();
  // The same token opens now, so the failed attempt left no session behind.
  EXPECT_EQ(
      open(args(kToken, track, "T", R"({"openSource":"Öffnen","fallback":"Im Browser öffnen."})")).value(),
      "null");
  // The session is open at this point; the refusal comes from the caller being the player's own
  // window.
  EXPECT_EQ(close(kToken, "world-media-" + kToken).error(), "Close media from the World workspace.");
  EXPECT_EQ(close("nope").error(), "Invalid media session.");
}

}  // namespace
}  // namespace sorvel::testing

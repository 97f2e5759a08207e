// Downloads from a loopback HTTPS server standing in for the web-font service.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "src/fonts/catalogue/web_fonts.hpp"
#include "tests/updates/https_test_server.hpp"
#include "tests/updates/test_support.hpp"

namespace sorvel::fonts {
namespace {

using updates::test::HttpsTestServer;

// The length of 4 is given because the literal starts with a zero byte; read as a plain C string
// it would come out empty. With the 14 characters after it, the whole face is 18 bytes.
const std::string kTrueType = std::string("\0\1\0\0", 4) + "rest of a face";

// Gives each test its own folder, HTTPS server and service settings. A test registers the routes
// it needs and adjusts `service`, then calls `download_web_font_faces`, which takes host,
// certificates and limits from there.
class WebFontDownload : public ::testing::Test {
 protected:
  // The server has to exist first, since both the host and the certificate file are read from it.
  void SetUp() override {
    server = std::make_unique<HttpsTestServer>(folder.path());
    // Trailing slashes are taken off because the routes begin with one, as in "/css2?family=...".
    service.host = server->url("");
    while (!service.host.empty() && service.host.back() == '/') service.host.pop_back();
    // Makes the client accept this server's certificate; the untrusted-host test swaps in another
    // server's file.
    service.ca_file = server->certificate_file().string();
  }
  // `query` is the path and query together, and has to match what the downloader asks for
  // character by character.
  void style_sheet(const std::string& query, const std::string& css, int status = 200) {
    server->route(query, {status, css});
  }
  // `source` goes between the brackets of `url()` as it stands, so a caller wanting a quoted
  // address passes the quotes too.
  std::string face_rule(const std::string& style, const std::string& weight, const std::string& source) {
    return "@font-face {\n  font-family: 'X';\n  font-style: " + style + ";\n  font-weight: " + weight +
           ";\n  src: url(" + source + ") format('truetype');\n}\n";
  }
  // Declared before the server, so it is destroyed after it and the server's folder outlives the
  // server.
  updates::test::TempFolder folder;
  std::unique_ptr<HttpsTestServer> server;
  WebFontService service;
};

TEST_F(WebFontDownload, FacesInStyleSheetOrderWithTheirNames) {
  // The address inside the CSS comment must not count as a face. The rules cover an address bare,
  // in single quotes and in double quotes, and weights on both sides of the bold boundary: 599 is
  // still Regular, 600 is Bold.
  std::string css = "/* url(https://elsewhere/) */\n" + face_rule("normal", "400", server->url("/r.ttf")) +
                    face_rule("italic", "700", "'" + server->url("/bi.ttf") + "'") +
                    face_rule("normal", "600", "\"" + server->url("/b.ttf") + "\"") +
                    face_rule("normal", "599", server->url("/r.ttf"));
  // The family is trimmed and its inner space becomes a plus. The variants turn into pairs of
  // italic flag and weight: regular is 0,400, 700 is 0,700 and 700italic is 1,700.
  style_sheet("/css2?family=Open+Sans:ital,wght@0,400;0,700;1,700", css);
  server->route("/r.ttf", {200, kTrueType});
  // A face that starts with the letters "true" is accepted as well as one that starts like
  // `kTrueType`.
  server->route("/bi.ttf", {200, "true and the rest"});
  server->route("/b.ttf", {200, kTrueType});
  auto faces = download_web_font_faces(" Open Sans ", {"regular", "700", "700italic"}, service);
  ASSERT_TRUE(faces.ok()) << faces.error();
  std::vector<std::string> names;
  for (const auto& face : *faces) names.push_back(face.name);
  // Names follow the order of the rules, not of the variants asked for. The fourth face shares its
  // name and address with the first and is still kept.
  EXPECT_EQ(names, (std::vector<std::string>{"OpenSans-Regular", "OpenSans-BoldItalic", "OpenSans-Bold",
                                             "OpenSans-Regular"}));
  EXPECT_EQ((*faces)[0].data, kTrueType);
  auto requests = server->requests();
  ASSERT_FALSE(requests.empty());
  // The first request is the style sheet's. Changing the length of the User-Agent text fails here.
  EXPECT_EQ(requests[0].headers["user-agent"].size(), 145u);
}

// The style sheet and every face go through one client, so a host that keeps its connections
// open serves the whole call on one.
TEST_F(WebFontDownload, OneClientServesTheStyleSheetAndEveryFace) {
  server->keep_connections_alive(true);
  style_sheet(
      "/css2?family=Lora:ital,wght@0,400;1,400",
      face_rule("normal", "400", server->url("/r.ttf")) + face_rule("italic", "400", server->url("/i.ttf")));
  server->route("/r.ttf", {200, kTrueType});
  server->route("/i.ttf", {200, kTrueType});
  auto faces = download_web_font_faces("Lora", {"regular", "italic"}, service);
  ASSERT_TRUE(faces.ok()) << faces.error();
  EXPECT_EQ(faces->size(), 2u);
  // One request for the style sheet and two for the faces.
  EXPECT_EQ(server->requests().size(), 3u);
  EXPECT_EQ(server->connections(), 1u);
}

TEST_F(WebFontDownload, FailuresAreSentencesForTheAuthor) {
  style_sheet("/css2?family=Gone:ital,wght@0,400", "", 404);
  style_sheet("/css2?family=Broken:ital,wght@0,400", "", 500);
  // The rule still declares truetype, so the refusal can't come from the declared format.
  style_sheet("/css2?family=Woff:ital,wght@0,400", face_rule("normal", "400", server->url("/w.woff2")));
  // A `url()` outside a font-face rule is not a face.
  style_sheet("/css2?family=Empty:ital,wght@0,400", "body { background: url(x.png) }");
  style_sheet("/css2?family=Plain:ital,wght@0,400", face_rule("normal", "400", "http://127.0.0.1:1/x.ttf"));
  style_sheet("/css2?family=Huge:ital,wght@0,400", face_rule("normal", "400", server->url("/huge.ttf")));
  // Answers that break off after their head: the style sheet's, and a face's.
  HttpsTestServer::Route cut_sheet{200, face_rule("normal", "400", server->url("/r.ttf"))};
  // Twenty bytes end inside the first rule, just after "font-". The answer must be reported as
  // unreadable, not as a sheet without faces.
  cut_sheet.send_bytes = 20;
  server->route("/css2?family=Cut:ital,wght@0,400", cut_sheet);
  style_sheet("/css2?family=CutFace:ital,wght@0,400", face_rule("normal", "400", server->url("/cut.ttf")));
  HttpsTestServer::Route cut_face{200, kTrueType + std::string(4096, 'x')};
  cut_face.send_bytes = 100;
  server->route("/cut.ttf", cut_face);
  // Error answers are judged by their status, however long or cut off their page.
  style_sheet("/css2?family=GoneFace:ital,wght@0,400", face_rule("normal", "400", server->url("/gone.ttf")));
  // This page is longer than the `face_limit` set below, yet the 404 decides the message.
  server->route("/gone.ttf", {404, std::string(4096, 'x')});
  HttpsTestServer::Route cut_gone{404, std::string(4096, 'x')};
  cut_gone.send_bytes = 10;
  HttpsTestServer::Route gone_empty{404, std::string(4096, 'x')};
  gone_empty.send_bytes = 0;  // the head whole, then the connection closes
  server->route("/css2?family=GoneEmpty:ital,wght@0,400", gone_empty);
  server->route("/css2?family=CutGone:ital,wght@0,400", cut_gone);
  server->route("/w.woff2", {200, "wOF2 data"});
  // 18 + 4096 = 4114 bytes, well over the limit of 1024.
  server->route("/huge.ttf", {200, kTrueType + std::string(4096, 'x')});
  service.face_limit = 1024;
  struct Case {
    const char* family;
    std::string message;
  } cases[] = {
      {"Gone", "\"Gone\" is not available on Google Fonts."},
      {"Broken", "Could not reach Google Fonts. Please try again."},
      {"Woff", "Google served \"Woff\" in a format Sorvel can't embed in print. Try a different font."},
      {"Empty", "Could not find any downloadable TrueType faces for \"Empty\"."},
      // A face address that is not https is never fetched.
      {"Plain", "Could not find any downloadable TrueType faces for \"Plain\"."},
      {"Huge", "Could not download \"Huge\"."},
      {"Cut", "Could not read the Google Fonts response."},
      {"CutFace", "Could not download \"CutFace\"."},
      {"GoneFace", "\"GoneFace\" is not available on Google Fonts."},
      {"CutGone", "\"CutGone\" is not available on Google Fonts."},
      {"GoneEmpty", "\"GoneEmpty\" is not available on Google Fonts."},
  };
  for (const Case& c : cases) {
    auto faces = download_web_font_faces(c.family, {"regular"}, service);
    // Stops at a success, because there would be no error to compare on the next line.
    ASSERT_FALSE(faces.ok()) << c.family;
    EXPECT_EQ(faces.error(), c.message);
  }
}

// A host whose certificate is not trusted (a network's sign-in page in its place) gives no
// connection.
TEST_F(WebFontDownload, AnUntrustedHostIsNoConnection) {
  // The sheet is served properly, so a missing page can't be what fails the call.
  style_sheet("/css2?family=Lora:ital,wght@0,400", face_rule("normal", "400", server->url("/r.ttf")));
  updates::test::TempFolder other_folder;
  // Used just for its certificate; the service's host still points at the fixture's server.
  HttpsTestServer other(other_folder.path());
  service.ca_file = other.certificate_file().string();
  auto faces = download_web_font_faces("Lora", {"regular"}, service);
  ASSERT_FALSE(faces.ok());
  EXPECT_EQ(faces.error(), "Could not reach Google Fonts. Adding a font needs an internet connection.");
}

TEST_F(WebFontDownload, AClientThatCannotBeSetUpSaysSo) {
  style_sheet("/css2?family=Lora:ital,wght@0,400", face_rule("normal", "400", server->url("/r.ttf")));
  service.ca_file = (folder.path() / "no-such-certificates.pem").string();
  auto faces = download_web_font_faces("Lora", {"regular"}, service);
  ASSERT_FALSE(faces.ok());
  EXPECT_TRUE(faces.error().starts_with("Could not start the download: ")) << faces.error();
  // The wording of the reason is left open, but there must be one after the prefix.
  EXPECT_GT(faces.error().size(), std::string("Could not start the download: ").size());
}

// A server that keeps sending a byte now and then is cut off once the answer has taken longer
// than its limit to begin, or its body longer than its limit to arrive: the style sheet's and
// each face's alike. (A limit on silence alone would never end these.)
TEST_F(WebFontDownload, ASlowAnswerIsCutOffAtItsLimit) {
  using namespace std::chrono_literals;
  service.response_limit = 600ms;
  service.body_limit = 600ms;
  // At one byte every 100ms the 40 spaces alone take about 4 seconds, far beyond the 600ms body
  // limit.
  HttpsTestServer::Route trickle{200, std::string(40, ' ')};
  trickle.chunk_size = 1;
  trickle.between_chunks = 100ms;
  HttpsTestServer::Route trickled_face{200, kTrueType + std::string(40, 'x')};
  trickled_face.chunk_size = 1;
  trickled_face.between_chunks = 100ms;
  HttpsTestServer::Route late{200, face_rule("normal", "400", server->url("/r.ttf"))};
  // The head comes after 1500ms, past the 600ms response limit, and the body is not slowed, so
  // this case tests the wait for an answer to begin.
  late.before_head = [] { std::this_thread::sleep_for(1500ms); };
  // With a real rule in front of the spaces, and its face served below, the download would succeed
  // if nothing cut it off.
  trickle.body = face_rule("normal", "400", server->url("/r.ttf")) + trickle.body;
  server->route("/css2?family=Drip:ital,wght@0,400", trickle);
  server->route("/css2?family=Face:ital,wght@0,400",
                {200, face_rule("normal", "400", server->url("/slow.ttf"))});
  server->route("/slow.ttf", trickled_face);
  server->route("/css2?family=Late:ital,wght@0,400", late);
  server->route("/r.ttf", {200, kTrueType});
  for (const char* family : {"Drip", "Face", "Late"}) {
    auto faces = download_web_font_faces(family, {"regular"}, service);
    ASSERT_FALSE(faces.ok()) << family;
    EXPECT_EQ(faces.error(), "Could not reach Google Fonts. Adding a font needs an internet connection.")
        << family;
  }
}

// Uses no fixture, so no test server is started; the host is a loopback port where nothing is
// expected to listen.
TEST(WebFontDownloadOffline, NoServiceMeansNoConnection) {
  WebFontService service;
  service.host = "https://127.0.0.1:1";
  auto faces = download_web_font_faces("Lora", {"regular"}, service);
  ASSERT_FALSE(faces.ok());
  EXPECT_EQ(faces.error(), "Could not reach Google Fonts. Adding a font needs an internet connection.");
}

}  // namespace
}  // namespace sorvel::fonts

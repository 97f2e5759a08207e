/*
 * Checks the embedded front-end table from the hash up to the finished response. The helpers build
 * expected values independently: OpenSSL computes the reference SipHash and SHA-256, and
 * `fixture_file` supplies the plain bytes that a lookup must give back. The tests then climb in
 * layers: the hash function, the perfect hash built on it, key lookup with decompression, and last
 * `serve_app_request` with its fallbacks, content types and policy header. The fixture table is
 * shared and const, so the test that needs broken streams works on a changed copy.
 */
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <span>
#include <vector>

#include "src/appconfig/app_protocol.hpp"
#include "src/appconfig/perfect_hash.hpp"
#include "src/appconfig/siphash.hpp"
#include "tests/shell/fixture.hpp"

using namespace sorvel::appconfig;

namespace {

// Writes h1 and then h2, low byte first, which is the byte order SipHash output is published in.
// This lets a `Hash128` be compared with OpenSSL's raw 16 bytes whatever the byte order of the
// host.
std::string bytes_of(const Hash128& h) {
  std::string out;
  for (std::uint64_t half : {h.h1, h.h2})
    for (int i = 0; i < 8; ++i) out += static_cast<char>((half >> (8 * i)) & 0xff);
  return out;
}

// OpenSSL's SipHash with the round counts as parameters, as the judge of ours.
std::string openssl_siphash(int c, int d, const std::string& key, const std::string& message) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  // The params array keeps pointers to `size`, `c_rounds` and `d_rounds`, so these locals must
  // stay alive until `EVP_MAC_init` has read them. The size is set to 16 to ask for the 128-bit
  // variant.
  size_t size = 16;
  unsigned int c_rounds = c, d_rounds = d;
  OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
                         OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
                         OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds),
                         OSSL_PARAM_construct_end()};
  std::string out(16, '\0');
  size_t written = 0;
  const bool ok =
      EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params) &&
      EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(message.data()), message.size()) &&
      EVP_MAC_final(ctx, reinterpret_cast<unsigned char*>(out.data()), &written, out.size());
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  // Any failed step yields a 14-character text, which can't equal a 16-byte hash, so an OpenSSL
  // failure shows up as a mismatch in the calling test.
  return ok && written == 16 ? out : std::string("openssl failed");
}

// Builds a policy source expression, quotes included. The 32 digest bytes become 44 base64
// characters and a terminating NUL, 45 in all, so the 64-byte buffer has room and can be read as a
// C string.
std::string sha256_source(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

// The window size code a Brotli stream's first byte announces (RFC 7932, 9.1); 0 for none.
int window_bits(std::span<const unsigned char> stream) {
  // The code has a variable length, so the order of the tests matters: a clear low bit means 16,
  // then a nonzero three-bit field gives 18 to 24, and only when that field is zero do the next
  // three bits decide. For a first byte of 0x0B the low bit is set and the field is 5, giving 17 +
  // 5 = 22.
  if (stream.empty()) return 0;
  const unsigned b = stream[0];
  if ((b & 1) == 0) return 16;
  if (const unsigned n = (b >> 1) & 7; n != 0) return static_cast<int>(17 + n);
  const unsigned m = (b >> 4) & 7;
  return m == 0 ? 17 : m == 1 ? 0 : static_cast<int>(8 + m);
}

// Names are matched exactly, case included, and the first match wins. The marker for a missing
// header keeps it distinct from one that is present but empty.
std::string header(const AppResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return "<absent>";
}

// The policy has to be set here because default options send no policy header, which the policy
// test also checks.
ServeOptions options() {
  ServeOptions o;
  o.policy = release_policy();
  return o;
}

std::string url(std::string_view path) { return std::string(kAppOrigin) + std::string(path); }

}  // namespace

TEST(SipHash, MatchesReferenceVectorsAndOpenSsl) {
  // The reference 2-4 vectors (key 00..0f, message 00..len-1) check the core of the function.
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  EXPECT_EQ(bytes_of(siphash128(2, 4, k0, k1, "", 0)),
            std::string("\xa3\x81\x7f\x04\xba\x25\xa8\xe6\x6d\xf6\x72\x14\xc7\x55\x02\x93", 16));
  // The message is a single zero byte, so its length must be passed explicitly; the result must
  // differ from that of the empty message.
  const char one[1] = {0};
  EXPECT_EQ(bytes_of(siphash128(2, 4, k0, k1, one, 1)),
            std::string("\xda\x87\xc1\xd8\x6b\x99\xaf\x44\x34\x76\x59\x11\x9b\x22\xfc\x45", 16));
  EXPECT_EQ(siphash64(2, 4, k0, k1, "", 0), 0x726fdb47dd0e0e31ULL);
  // Fifteen bytes make one full 8-byte block and the longest possible tail, 7 bytes.
  const char fifteen[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  EXPECT_EQ(siphash64(2, 4, k0, k1, fifteen, 15), 0xa129ca6149be45e5ULL);
  // The table uses 1-3 with the key (0, hash key): every tail length against OpenSSL.
  const std::uint64_t hash_key = 0x536f7276656c0001ULL;
  // Eight zero bytes stand for k0 = 0, then the hash key follows low byte first as k1, matching
  // the `(0, hash_key)` passed to our function.
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key += static_cast<char>((hash_key >> (8 * i)) & 0xff);
  std::string message;
  // The message grows after the comparison, so its size equals `len` inside the check. Lengths 0
  // to 40 meet each tail length from 0 to 7 with at least five different block counts.
  for (int len = 0; len <= 40; ++len) {
    EXPECT_EQ(bytes_of(siphash13_128(0, hash_key, message)), openssl_siphash(1, 3, key, message)) << len;
    message += static_cast<char>('a' + len % 26);
  }
}

TEST(AssetTable, EveryFileIsFoundWithItsBytesAndNothingElse) {
  const FrontEndAssets& assets = fixture_front_end();
  const auto listed = assets.list_files();
  ASSERT_EQ(listed.size(), 12u);
  for (const auto& [key, stored] : listed) {
    EXPECT_EQ(assets.get_file(key), fixture_file(std::string(key))) << key;
    // Every file, the empty one too, is one stream with a 4 MiB window.
    EXPECT_EQ(window_bits(stored), 22) << key;
    EXPECT_EQ(assets.files.find(key)->key, key);
  }
  // The incompressible file sits in uncompressed meta-blocks: stored a little larger.
  const auto* noise = assets.files.find("/emoji/colour-0.bin");
  ASSERT_NE(noise, nullptr);
  EXPECT_GE(noise->size, fixture_file("/emoji/colour-0.bin").size());
  EXPECT_LT(noise->size, fixture_file("/emoji/colour-0.bin").size() + 64);
  // `get_file` takes exact keys: no case folding, added slash or index fallback. A perfect hash
  // can also give a slot to a name outside its key set, so a lookup must still reject such names.
  for (const char* missing : {"/Index.html", "index.html", "/index.htm", "/index.html/", "", "/"})
    EXPECT_FALSE(assets.get_file(missing)) << missing;
}

TEST(AssetTable, PerfectHashPlacesEveryKeyOfALargeTableInItsOwnSlot) {
  // As many keys as a full front-end build, of the same shapes.
  std::vector<std::string> keys;
  // The product i * 7919 differs for each i, so the keys are distinct, as a perfect hash requires.
  for (int i = 0; i < 927; ++i)
    keys.push_back("/assets/frame-" + std::to_string(i % 14) + "-" + std::to_string(i * 7919) + ".png");
  const PerfectHashBuild ph = build_perfect_hash(keys, 1);
  // One displacement pair serves up to five keys, rounded up: 927 / 5 gives 186, and the seven
  // keys below give 2.
  EXPECT_EQ(ph.displacements.size(), 186u);
  std::vector<bool> used(keys.size(), false);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto slot = perfect_hash_slot(ph.hash_key, ph.displacements, keys.size(), keys[i]);
    ASSERT_TRUE(slot);
    EXPECT_EQ(*slot, ph.slot_of[i]);
    // With as many slots as keys, 927 placements without a repeat fill the table completely.
    EXPECT_FALSE(used[*slot]) << keys[i];
    used[*slot] = true;
  }
  EXPECT_EQ(
      build_perfect_hash({"/a.html", "/b.html", "/c.html", "/d.html", "/e.html", "/f.html", "/g.html"}, 2)
          .displacements.size(),
      2u);
  EXPECT_TRUE(build_perfect_hash({}, 3).displacements.empty());
}

TEST(AssetTable, MapWithoutDisplacementPairsFindsNothing) {
  const FrontEndAssets empty{};
  EXPECT_FALSE(empty.get_file("/index.html"));
  const AppResponse r = serve_app_request(empty, url("/"), options());
  EXPECT_EQ(r.status, 500);
  // The root path is reported as `index.html`, without the leading slash that table keys carry.
  // The origin header is expected on the error as well.
  EXPECT_EQ(r.body, "asset not found: index.html");
  EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), kAppOrigin);
}

TEST(AppProtocol, RequestsMapToFilesWithFallbacksAndTypes) {
  struct Case {
    std::string request;
    std::string final_key;
    std::string type;
  };
  const std::string origin(kAppOrigin);
  const std::vector<Case> cases = {
      {origin, "/index.html", "text/html"},
      {origin + "/", "/index.html", "text/html"},
      {origin + "/index.html/", "/index.html", "text/html"},
      {origin + "/assets/app-DqOKZ00M.js?v=2#top", "/assets/app-DqOKZ00M.js", "text/javascript"},
      {origin + "/assets/Worker-B1.mjs", "/assets/Worker-B1.mjs", "text/javascript"},
      {origin + "/assets/app-BwxbUM7O.css", "/assets/app-BwxbUM7O.css", "text/css"},
      {origin + "/writing-practice", "/writing-practice.html", "text/html"},
      {origin + "/src/world-v2-runtime/settlements", "/src/world-v2-runtime/settlements/index.html",
       "text/html"},
      {origin + "/src/world-v2-runtime/settlements/", "/src/world-v2-runtime/settlements/index.html",
       "text/html"},
      {origin + "/library/shelf", "/index.html", "text/html"},           // a route of the page
      {origin + "/Assets/app-DqOKZ00M.js", "/index.html", "text/html"},  // case matters
      {origin + "/assets\\app-DqOKZ00M.js", "/assets/app-DqOKZ00M.js", "text/javascript"},
      {origin + "//assets/app-DqOKZ00M.js", "/assets/app-DqOKZ00M.js", "text/javascript"},
      {origin + "/assets/./app%2DDqOKZ00M.js", "/assets/app-DqOKZ00M.js", "text/javascript"},
      {origin + "/assets/../index.html", "/index.html", "text/html"},        // not simplified: falls back
      {origin + "/emoji/colour-0.bin", "/emoji/colour-0.bin", "image/png"},  // leading bytes win
      {origin + "/brands/music/README.md", "/brands/music/README.md", "text/html"},
      {origin + "/brands/music/apple-music.svg", "/brands/music/apple-music.svg", "image/svg+xml"},
      {origin + "/world-atmospheres/manifest.json", "/world-atmospheres/manifest.json", "application/json"},
      {origin + "/assets/notes-C0.txt", "/assets/notes-C0.txt", "text/plain"},
      {"https://example.com/assets/app-DqOKZ00M.js", "/index.html", "text/html"},  // another origin
  };
  const FrontEndAssets& assets = fixture_front_end();
  // Unknown routes and foreign origins are expected to answer 200 with the index page, so the
  // status alone can't reveal a fallback; the final key and the body do.
  for (const Case& c : cases) {
    const AppResponse r = serve_app_request(assets, c.request, options());
    EXPECT_EQ(r.status, 200) << c.request;
    EXPECT_EQ(r.final_key, c.final_key) << c.request;
    EXPECT_EQ(r.content_type, c.type) << c.request;
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), kAppOrigin) << c.request;
    EXPECT_EQ(r.body, fixture_file(c.final_key)) << c.request;
  }
  // The dots stay in the key, so it matches no file, which is why the same path in the cases above
  // ends at the index page.
  EXPECT_EQ(asset_key("assets/../index.html"), "/assets/../index.html");
  // One replacement character for each ill-formed sequence, not one for each of its bytes.
  const std::string bad = "\xEF\xBF\xBD";
  // In the surrogate case, ED may be followed only by 80 to 9F, so A0 ends the sequence at once;
  // ED, A0 and 80 are then replaced one by one, giving three characters. With E2 82 41 the first
  // two bytes are a valid start and share one replacement, and 41 survives as "A".
  const std::pair<std::string, std::string> decoded[] = {
      {"/%FF%41", bad + "A"},
      {"/%E2%82%41", bad + "A"},        // a three-byte sequence cut short
      {"/%F0%9F%98", bad},              // a four-byte sequence cut short at the end
      {"/%C0%AF", bad + bad},           // an overlong lead byte starts no sequence
      {"/%ED%A0%80", bad + bad + bad},  // a surrogate: the second byte is out of range
      {"/%E2%82%AC%F0%9F%98%80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
  };
  // The expected texts have no leading slash because `request_path` drops it.
  for (const auto& [path, want] : decoded) EXPECT_EQ(request_path(url(path)), want) << path;
}

TEST(AppProtocol, OnlyPagesCarryThePolicyWithTheScriptDigests) {
  const FrontEndAssets& assets = fixture_front_end();
  // Script digests are ordered by key without regard to case.
  const std::string digests = " " + sha256_source(fixture_file("/assets/app-DqOKZ00M.js")) + " " +
                              sha256_source(fixture_file("/assets/Worker-B1.mjs"));
  std::string expected(release_policy());
  // The digests must land inside the script directive, so the search for the semicolon starts at
  // `script-src`. The inserted text opens with a space to separate it from the last source there.
  const std::size_t script_end = expected.find(';', expected.find("script-src"));
  expected.insert(script_end, digests);

  for (const char* page : {"/", "/no/such/route", "/src/world-v2-runtime/settlements/"})
    EXPECT_EQ(header(serve_app_request(assets, url(page), options()), "Content-Security-Policy"), expected)
        << page;
  // A page with code written inside it adds that code's digest (line ends as the HTML parser
  // gives them); its script loaded by `src` adds none of its own.
  const std::string inline_code = "\ndocument.documentElement.dataset.practice = \"1\";\n";
  std::string practice = expected;
  // Inserting before the same semicolon puts the inline digest after the two file digests. The
  // hash covers the exact text between the tags, including its first and last newline.
  practice.insert(practice.find(';', practice.find("script-src")), " " + sha256_source(inline_code));
  EXPECT_EQ(header(serve_app_request(assets, url("/writing-practice"), options()), "Content-Security-Policy"),
            practice);
  EXPECT_EQ(assets.digests_for_page("/writing-practice.html").size(), 3u);
  for (const char* file : {"/assets/app-DqOKZ00M.js", "/assets/app-BwxbUM7O.css", "/emoji/colour-0.bin"})
    EXPECT_EQ(header(serve_app_request(assets, url(file), options()), "Content-Security-Policy"), "<absent>")
        << file;
  EXPECT_EQ(header(serve_app_request(assets, url("/"), ServeOptions{}), "Content-Security-Policy"),
            "<absent>");

  const auto page = assets.digests_for_page("/index.html");
  EXPECT_EQ(page.size(), 2u);
  // A script's key gets the two file digests as well, so it is `serve_app_request`, not this
  // method, that keeps the policy off files that aren't pages.
  EXPECT_EQ(assets.digests_for_page("/assets/app-DqOKZ00M.js").size(), 2u);
}

TEST(AppProtocol, DamagedStreamsFallBackThenFailWithStatus500) {
  const FrontEndAssets& good = fixture_front_end();
  std::vector<AssetSlot> slots(good.files.slots.begin(), good.files.slots.end());
  const auto damage = [&](std::string_view key) {
    for (AssetSlot& s : slots)
      if (s.key == key) s.size /= 2;  // a truncated stream
  };
  FrontEndAssets damaged = good;
  // The `damage` calls come after this assignment and must still show in `damaged`, so its slots
  // have to view the local vector rather than copy it. The vector must therefore outlive `damaged`
  // and not be resized.
  damaged.files.slots = slots;

  damage("/writing-practice.html");
  EXPECT_FALSE(damaged.get_file("/writing-practice.html"));
  AppResponse r = serve_app_request(damaged, url("/writing-practice"), options());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.final_key, "/index.html");

  damage("/index.html");
  // Both the page and the index fallback are now truncated, so nothing is left to serve. The
  // message names the requested path, without its trailing slash and query, rather than the last
  // fallback tried.
  r = serve_app_request(damaged, url("/writing-practice/?x=1"), options());
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "asset not found: writing-practice");
  EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), kAppOrigin);
  EXPECT_EQ(header(r, "Content-Security-Policy"), "<absent>");
}

/*
 * Checks the content security policy at two levels: the fixed release and development texts, and
 * the header made from such a text for one page. A small parser turns a policy into an ordered
 * list of directives, so the tests can compare sources by name and position instead of by
 * searching text. Making a header can also rewrite the page, since each nonce placeholder replaced
 * there has to reappear as a source in the header, so the two are checked together. The last test
 * compares raw text, because the parser here would hide differences in blanks.
 */
#include "src/appconfig/csp.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "tests/shell/fixture.hpp"

using namespace sorvel::appconfig;

namespace {

using Directives = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Keeps directives in the order written, which a map would lose, and keeps repeated ones. Runs of
// blanks are skipped, so "img-src  'self' data:" gives img-src with the two sources 'self' and
// data:.
Directives parse(std::string_view policy) {
  Directives out;
  // The braces matter: with round brackets the line would declare a function instead of a stream.
  std::stringstream in{std::string(policy)};
  std::string piece;
  while (std::getline(in, piece, ';')) {
    std::stringstream words(piece);
    std::string name, source;
    words >> name;
    std::vector<std::string> sources;
    while (words >> source) sources.push_back(source);
    out.emplace_back(name, sources);
  }
  return out;
}

// The fixed hash of the World reader's search script (checked against the script itself by the
// World reader's tests).
const std::string kReaderSearchHash = "'sha256-5LDrAW6/u0SxADsI2FdgByg7HGzqXS3IM9ARcVt13Lo='";

// Returns the first directive of that name. The marker for an absent one keeps it apart from a
// directive without sources, and gives callers that take the first or last source something to
// read.
std::vector<std::string> sources_of(const Directives& d, std::string_view name) {
  for (const auto& [k, v] : d)
    if (k == name) return v;
  return {"<missing>"};
}

}  // namespace

TEST(ContentSecurityPolicy, ReleasePolicyHasTwelveDirectivesAndNoDevelopmentServer) {
  const std::string_view policy = release_policy();
  // No empty directive in the middle, and no semicolon left at the end.
  EXPECT_EQ(policy.find(";;"), std::string_view::npos);
  EXPECT_NE(policy.back(), ';');
  const Directives d = parse(policy);
  std::vector<std::string> names;
  for (const auto& [k, v] : d) names.push_back(k);
  EXPECT_EQ(sources_of(d, "style-src")[1], "'unsafe-inline'");
  EXPECT_EQ(sources_of(d, "script-src"), (std::vector<std::string>{"'self'", kReaderSearchHash}));
  // Compared as a list, so the order of the directives is fixed as well as their number.
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "base-uri", "object-src", "worker-src",
                                             "frame-ancestors", "form-action", "connect-src", "img-src",
                                             "script-src", "style-src", "font-src", "media-src"}));
  for (const auto& [name, sources] : d)
    for (const auto& s : sources) {
      // Inline code is allowed for styles alone; in any other directive this source fails the
      // test.
      if (name != "style-src") {
        EXPECT_NE(s, "'unsafe-inline'") << name;
      }
      EXPECT_NE(s, "'unsafe-eval'") << name;
      // Searched with its colon, so localhost followed by a port is caught while a host name that
      // merely ends in localhost is not.
      EXPECT_EQ(s.find("localhost:"), std::string::npos) << name << " " << s;
      // media-src is the one directive in which the loopback address may stand in a release.
      if (name != "media-src") {
        EXPECT_EQ(s.find("127.0.0.1"), std::string::npos) << name;
      }
    }
}

TEST(ContentSecurityPolicy, DevelopmentPolicyOnlyAddsTheLoopbackServers) {
  const Directives release = parse(release_policy());
  const Directives dev = parse(development_policy());
  // Equal lengths are needed before the loop, which uses one index for both lists.
  ASSERT_EQ(release.size(), dev.size());
  const std::set<std::string> loopback = {"http://localhost:8000", "http://127.0.0.1:8000",
                                          "ws://localhost:1420", "ws://127.0.0.1:1420"};
  std::map<std::string, int> added;
  for (std::size_t i = 0; i < dev.size(); ++i) {
    ASSERT_EQ(dev[i].first, release[i].first);
    std::vector<std::string> kept;
    for (const auto& s : dev[i].second) {
      // Splits each directive in two: loopback servers are counted, everything else is kept in
      // order. What is kept must equal the release sources exactly, so a source dropped, moved or
      // added beyond the four servers is found.
      if (loopback.count(s))
        ++added[dev[i].first];
      else
        kept.push_back(s);
    }
    EXPECT_EQ(kept, release[i].second) << dev[i].first;
  }
  // The map holds only directives that gained something, so a server added to script-src, for
  // example, would appear as an extra key and fail.
  EXPECT_EQ(added,
            (std::map<std::string, int>{
                {"base-uri", 2}, {"connect-src", 4}, {"font-src", 2}, {"img-src", 2}, {"style-src", 2}}));
  EXPECT_EQ(sources_of(dev, "connect-src")[1], "http://localhost:8000");
  // The added servers stand before the web-font hosts, and the policy is one fixed text of the
  // program, not one made while it runs.
  EXPECT_EQ(sources_of(dev, "style-src").back(), sources_of(release, "style-src").back());
  EXPECT_EQ(sources_of(dev, "font-src").back(), sources_of(release, "font-src").back());
  // Both calls must point at the same memory, which a text put together at each call would not do.
  EXPECT_EQ(development_policy().data(), development_policy().data());
}

TEST(ContentSecurityPolicy, NoncesAreDrawnPerPlaceholderAndPlacedBeforeTheDigests) {
  const FrontEndAssets& assets = fixture_front_end();
  const std::string placeholder(kScriptNoncePlaceholder);
  std::string page =
      "<script nonce=\"" + placeholder + "\"></script><script nonce=\"" + placeholder + "\"></script>";
  // The page is changed in place while the header is returned; the empty braces leave the
  // modification at its default, which extends the directives.
  const auto header = page_policy_header("/index.html", page, release_policy(), {}, assets);
  ASSERT_TRUE(header);
  EXPECT_EQ(page.find(placeholder), std::string::npos);
  const auto script = sources_of(parse(*header), "script-src");
  ASSERT_EQ(script.size(), 6u);  // 'self', the fixed hash, two nonces, two digests
  EXPECT_EQ(script[0], "'self'");
  EXPECT_EQ(script[1], kReaderSearchHash);
  EXPECT_EQ(script[2].rfind("'nonce-", 0), 0u);
  EXPECT_EQ(script[3].rfind("'nonce-", 0), 0u);
  // Two placeholders in one page get different values, so one nonce is not shared between scripts.
  EXPECT_NE(script[2], script[3]);
  EXPECT_EQ(script[4].rfind("'sha256-", 0), 0u);
  // Cuts the bare value out of the source: 'nonce- is 7 characters and the closing quote one more,
  // so 'nonce-abc' with its 11 characters gives 3 from position 7, abc. That value must stand in
  // the page's own attribute.
  const std::string n1 = script[2].substr(7, script[2].size() - 8);
  EXPECT_NE(page.find("nonce=\"" + n1 + "\""), std::string::npos);
  // The page has no style placeholder, so style-src stays as configured.
  EXPECT_EQ(sources_of(parse(*header), "style-src"), sources_of(parse(release_policy()), "style-src"));

  std::string untouched = page;
  const auto fixed =
      page_policy_header("/index.html", untouched, release_policy(), PolicyModification{false}, assets);
  // With modification switched off the configured policy comes out unchanged, without nonces or
  // digests.
  EXPECT_EQ(*fixed, release_policy());
  // Without a policy there is no header at all, rather than an empty one.
  EXPECT_FALSE(page_policy_header("/index.html", untouched, std::nullopt, {}, assets));
}

// The setting may instead name the directives that stay untouched: those keep their placeholders
// and sources, the others are extended.
TEST(ContentSecurityPolicy, DirectivesNamedAsUntouchedAreNotExtended) {
  const FrontEndAssets& assets = fixture_front_end();
  const std::string script(kScriptNoncePlaceholder), style(kStyleNoncePlaceholder);
  std::string page = "<script nonce=\"" + script + "\"></script><style nonce=\"" + style + "\"></style>";
  // A list instead of a switch: the directives named here are the ones left alone.
  const PolicyModification keep_scripts{std::vector<std::string>{"script-src"}};
  const auto header = page_policy_header("/index.html", page, release_policy(), keep_scripts, assets);
  ASSERT_TRUE(header);
  const Directives configured = parse(release_policy()), served = parse(*header);
  EXPECT_EQ(sources_of(served, "script-src"), sources_of(configured, "script-src"));
  // The script placeholder must stay in the page, since no nonce for it was added to the header.
  EXPECT_NE(page.find(script), std::string::npos);
  EXPECT_EQ(page.find(style), std::string::npos);
  const auto styles = sources_of(served, "style-src");
  // One more than configured: the nonce of the page's single style placeholder.
  ASSERT_EQ(styles.size(), sources_of(configured, "style-src").size() + 1);
  EXPECT_EQ(styles.back().rfind("'nonce-", 0), 0u);
}

// The policy is read piece by piece between semicolons: each piece trimmed of Unicode white
// space, then split at single blanks, so a doubled blank stays an empty source.
TEST(ContentSecurityPolicy, PiecesAreTrimmedOfUnicodeWhiteSpaceAndSplitAtSingleBlanks) {
  std::string page = "<p></p>";
  // Modification is off, yet the text is still taken apart and joined again. The no-break space,
  // the em space and the line end at the edges of pieces go, each join becomes a semicolon and one
  // blank, and the doubled blank inside img-src stays.
  const auto header = page_policy_header(
      "/index.html", page, "default-src 'self';\u00A0img-src  'self' data:\u2003; media-src 'self'\n",
      PolicyModification{false}, fixture_front_end());
  ASSERT_TRUE(header);
  EXPECT_EQ(*header, "default-src 'self'; img-src  'self' data:; media-src 'self'");
  // A directive without sources is still written as its name and one blank.
  EXPECT_EQ(*page_policy_header("/index.html", page, "upgrade-insecure-requests; default-src 'self'",
                                PolicyModification{false}, fixture_front_end()),
            "upgrade-insecure-requests ; default-src 'self'");
}

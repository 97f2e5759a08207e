// The package URL parser on well-known cases of the URL standard's own test data, for the
// forms a reference in an EPUB can take (special and opaque schemes, relative references,
// dot segments, percent-encoding, credentials, ports, IPv4, IPv6 and international hosts).
// "!" marks an input the standard rejects.
#include <gtest/gtest.h>

#include "src/export/shrink/package_url.hpp"

namespace sorvel::exporting::shrink {
namespace {

struct UrlCase {
  const char* input;
  const char* href;  // "!" for a failure
};

std::string parsed(std::string_view input, const PackageUrl& base) {
  auto url = parse_url_reference(input, base);
  return url ? url->text() : "!";
}

PackageUrl absolute(std::string_view text) {
  auto url = parse_url_reference(text, *package_url("x"));
  EXPECT_TRUE(url) << text;
  return url ? *url : PackageUrl{};
}

TEST(UrlStandardCases, RelativeToAnHttpBase) {
  const PackageUrl base = absolute("http://example.org/foo/bar");
  const UrlCase cases[] = {
      {"", "http://example.org/foo/bar"},
      {"  \t", "http://example.org/foo/bar"},
      {":foo.com/", "http://example.org/foo/:foo.com/"},
      {":foo.com\\", "http://example.org/foo/:foo.com/"},
      {":", "http://example.org/foo/:"},
      {":#", "http://example.org/foo/:#"},
      {"#", "http://example.org/foo/bar#"},
      {"#/", "http://example.org/foo/bar#/"},
      {"#\\", "http://example.org/foo/bar#\\"},
      {"#;?", "http://example.org/foo/bar#;?"},
      {"?", "http://example.org/foo/bar?"},
      {"/", "http://example.org/"},
      {":23", "http://example.org/foo/:23"},
      {"/:23", "http://example.org/:23"},
      {"\\x", "http://example.org/x"},
      {"\\\\x\\hello", "http://x/hello"},
      {"::", "http://example.org/foo/::"},
      {"::23", "http://example.org/foo/::23"},
      {"foo://", "foo://"},
      {"http::@c:29", "http://example.org/foo/:@c:29"},
      {"http:foo.com", "http://example.org/foo/foo.com"},
      {"\t   :foo.com   \n", "http://example.org/foo/:foo.com"},
      {" foo.com  ", "http://example.org/foo/foo.com"},
      {"a:\t foo.com", "a: foo.com"},
      {"http://f:21/ b ? d # e ", "http://f:21/%20b%20?%20d%20#%20e"},
      {"lolscheme:x x#x x", "lolscheme:x x#x%20x"},
      {"http://f:/c", "http://f/c"},
      {"http://f:0/c", "http://f:0/c"},
      {"http://f:00000000000000/c", "http://f:0/c"},
      {"http://f:00000000000000000000080/c", "http://f/c"},
      {"http://f:b/c", "!"},
      {"http://f: /c", "!"},
      {"http://f:fifty-two/c", "!"},
      {"http://f:999999/c", "!"},
      {"http://f: 21 / b ? d # e ", "!"},
      {"/a/b/c", "http://example.org/a/b/c"},
      {"/a/ /c", "http://example.org/a/%20/c"},
      {"/a%2fc", "http://example.org/a%2fc"},
      {"/a/%2f/c", "http://example.org/a/%2f/c"},
      {"#β", "http://example.org/foo/bar#%CE%B2"},
      {"data:text/html,test#test", "data:text/html,test#test"},
      {"tel:1234567890", "tel:1234567890"},
      {"http:/example.com/", "http://example.org/example.com/"},
      {"ftp:/example.com/", "ftp://example.com/"},
      {"https:/example.com/", "https://example.com/"},
      {"madeupscheme:/example.com/", "madeupscheme:/example.com/"},
      {"http:example.com/", "http://example.org/foo/example.com/"},
      {"ftp:example.com/", "ftp://example.com/"},
      {"http://user:pass@foo:21/bar;par?b#c", "http://user:pass@foo:21/bar;par?b#c"},
      {"http://&a:foo(b]c@d:2/", "http://&a:foo(b%5Dc@d:2/"},
      {"http://::@c@d:2", "http://:%3A%40c@d:2/"},
      {"http://foo.com:b@d/", "http://foo.com:b@d/"},
      {"http://@www.example.com", "http://www.example.com/"},
      {"http://a:b@/www.example.com", "!"},
      {"http:\\\\www.google.com\\foo", "http://www.google.com/foo"},
      {"http://www.google.com/foo?bar=baz# »", "http://www.google.com/foo?bar=baz#%20%C2%BB"},
      {"http://host/?'", "http://host/?%27"},
      {"notspecial://host/?'", "notspecial://host/?'"},
      {"http://example.com/#`", "http://example.com/#%60"},
  };
  for (const UrlCase& c : cases) EXPECT_EQ(parsed(c.input, base), c.href) << c.input;
}

TEST(UrlStandardCases, PathsAndTheirEscapes) {
  const PackageUrl base = absolute("about:blank");
  const UrlCase cases[] = {
      {"http://example.com/././foo", "http://example.com/foo"},
      {"http://example.com/./.foo", "http://example.com/.foo"},
      {"http://example.com/foo/.", "http://example.com/foo/"},
      {"http://example.com/foo/./", "http://example.com/foo/"},
      {"http://example.com/foo/bar/..", "http://example.com/foo/"},
      {"http://example.com/foo/bar/../", "http://example.com/foo/"},
      {"http://example.com/foo/..bar", "http://example.com/foo/..bar"},
      {"http://example.com/foo/bar/../ton/../../a", "http://example.com/a"},
      {"http://example.com/foo/../../..", "http://example.com/"},
      {"http://example.com/foo/../../../ton", "http://example.com/ton"},
      {"http://example.com/foo/%2e", "http://example.com/foo/"},
      {"http://example.com/foo/%2e%2", "http://example.com/foo/%2e%2"},
      {"http://example.com/foo/%2e./%2e%2e/.%2e/%2e.bar", "http://example.com/%2e.bar"},
      {"http://example.com////../..", "http://example.com//"},
      {"http://example.com/foo/bar//../..", "http://example.com/foo/"},
      {"http://example.com/foo/bar//..", "http://example.com/foo/bar/"},
      {"http://example.com/%20foo", "http://example.com/%20foo"},
      {"http://example.com/foo%", "http://example.com/foo%"},
      {"http://example.com/foo%2zbar", "http://example.com/foo%2zbar"},
      {"http://example.com/foo%2Â©zbar", "http://example.com/foo%2%C3%82%C2%A9zbar"},
      {"http://example.com/foo%41%7a", "http://example.com/foo%41%7a"},
      {"http://example.com/foo\t\u0091%91", "http://example.com/foo%C2%91%91"},
      {"http://example.com/foo%00%51", "http://example.com/foo%00%51"},
      {"http://example.com/(%28:%3A%29)", "http://example.com/(%28:%3A%29)"},
      {"http://example.com/%3A%3a%3C%3c", "http://example.com/%3A%3a%3C%3c"},
      {"http://example.com/foo\tbar", "http://example.com/foobar"},
      {"http://example.com\\\\foo\\\\bar", "http://example.com//foo//bar"},
      {"http://example.com/@asdf%40", "http://example.com/@asdf%40"},
      {"http://example.com/你好你好", "http://example.com/%E4%BD%A0%E5%A5%BD%E4%BD%A0%E5%A5%BD"},
      {"http://example.com/‥/foo", "http://example.com/%E2%80%A5/foo"},
      {"http://example.com/\ufeff/foo", "http://example.com/%EF%BB%BF/foo"},
      {"http://example.com/\u202e/foo/\u202d/bar", "http://example.com/%E2%80%AE/foo/%E2%80%AD/bar"},
      {"http://www/foo%2Ehtml", "http://www/foo%2Ehtml"},
      {"mailto:a@b.org?subject=hi there", "mailto:a@b.org?subject=hi%20there"},
  };
  for (const UrlCase& c : cases) EXPECT_EQ(parsed(c.input, base), c.href) << c.input;
}

TEST(UrlStandardCases, Hosts) {
  const PackageUrl base = absolute("about:blank");
  const UrlCase cases[] = {
      {"http://ExAmPlE.CoM", "http://example.com/"},
      {"http://example\t.\norg", "http://example.org/"},
      {"http://GOO 　goo.com", "!"},
      {"http://Ｇｏ.com", "http://go.com/"},
      {"http://%41.com", "http://a.com/"},
      {"http://%ef%bc%85%ef%bc%94%ef%bc%91.com", "!"},
      {"http://你好你好", "http://xn--6qqa088eba/"},
      {"https://faß.ExAmPlE/", "https://xn--fa-hia.example/"},
      {"http://a-.example/", "http://a-.example/"},
      {"http://192.0x00A80001", "http://192.168.0.1/"},
      {"http://%30%78%63%30%2e%30%32%35%30.01", "http://192.168.0.1/"},
      {"http://4294967295", "http://255.255.255.255/"},
      {"http://4294967296", "!"},
      {"http://0xffffffff1", "!"},
      {"http://256.256.256.256", "!"},
      {"http://10000000000", "!"},
      {"http://1.2.3.08", "!"},
      {"http://foo.09", "!"},
      {"http://0x100.2.3.4", "!"},
      {"http://1.2.3.4.5", "!"},
      {"http://0x.0x.0", "http://0.0.0.0/"},
      {"http://[1:0::]", "http://[1::]/"},
      {"http://[0:0:0:0:0:0:13.1.68.3]", "http://[::d01:4403]/"},
      {"http://[::127.0.0.1]", "http://[::7f00:1]/"},
      {"http://[1:2:0:0:5:0:0:0]/", "http://[1:2:0:0:5::]/"},
      {"http://[2001:db8::1]:8080/x", "http://[2001:db8::1]:8080/x"},
      {"http://[::1.2.3.]", "!"},
      {"http://[::1.2.3.4x]", "!"},
      {"http://[1:2:3:4:5:6:7:8:9]", "!"},
      {"http://[::1", "!"},
      {"http://[www.google.com]/", "!"},
      {"https://example.com:443/", "https://example.com/"},
      {"https://example.com:80/", "https://example.com:80/"},
  };
  for (const UrlCase& c : cases) EXPECT_EQ(parsed(c.input, base), c.href) << c.input;
}

// An "https" address on the package host is inside the package, whatever its port or
// credentials; another scheme on that host is not.
TEST(UrlStandardCases, ThePackageIsItsHostOverHttps) {
  for (const char* reference : {"https://package.invalid:443/a.png", "https://u:p@package.invalid/a.png",
                                "https://package.invalid:8443/a.png"}) {
    auto resolved = resolve_package_reference("c.xhtml", reference);
    ASSERT_TRUE(resolved && *resolved) << reference;
    EXPECT_EQ((*resolved)->path, "a.png");
  }
  auto elsewhere = resolve_package_reference("c.xhtml", "http://package.invalid/a.png");
  ASSERT_TRUE(elsewhere);
  EXPECT_FALSE(*elsewhere);
}

}  // namespace
}  // namespace sorvel::exporting::shrink

// A room's ambience address judged by the WHATWG URL rules as node's own `URL` applies them: an
// absolute "https" URL with a host and neither user name nor password (and at most 2048 bytes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/world/boards/room_parts.hpp"

namespace sorvel::model {
namespace {

const std::vector<std::string> kAddresses = {
    "https://sounds.example.org/rain.ogg", "HTTPS://Sounds.Example.ORG:0443/rain.ogg?x=1#t",
    "http://sounds.example.org/rain.ogg", "ftp://sounds.example.org/", "javascript:alert(1)", "rain.ogg", "",
    "https:", "https://", "https:///rain.ogg", "https:sounds.example.org", "https:\\\\sounds.example.org\\a",
    "  https://sounds.example.org/  ", "https://sou\tnds.example.org/", "https://sounds.exa\nmple.org/",
    // user names and passwords
    "https://me@sounds.example.org/", "https://:secret@sounds.example.org/", "https://me:secret@example.org/",
    "https://@sounds.example.org/", "https://:@sounds.example.org/", "https://:::@sounds.example.org/",
    "https://a@b@sounds.example.org/", "https://%40@sounds.example.org/", "https://me@/",
    // ports
    "https://example.org:443/", "https://example.org:/", "https://example.org:65535/",
    "https://example.org:65536/", "https://example.org:99999/", "https://example.org:12a/",
    // hosts
    "https://sounds example.org/", "https://exa<mple.org/", "https://exa^mple.org/", "https://ex|ample.org/",
    "https://ex*ample.org/", "https://ex'ample.org/", "https://%41.org/", "https://%zz.org/",
    "https://ex%2Fa.org/", "https://exa%20mple.org/", "https://example.org%",
    "https://b\xC3\xBC"
    "cher.de/",
    "https://xn--bcher-kva.de/", "https://xn--a.org/", "https://a..b/", "https://.org/",
    "https://example.org./", "https://-a-.org/", "https://a_b.org/",
    "https://ex\x7F"
    "ample.org/",
    "https://\xC2\xAD.org/", "https://\xFF.org/", "https://\xE2\x80\x8D.org/",
    // addresses
    "https://1.2.3.4/", "https://1.2.3.999/", "https://1.2.3.4.5/", "https://0x7f.1/", "https://0x7f000001/",
    "https://017700000001/", "https://999999999999/", "https://4294967295/", "https://4294967296/",
    "https://foo.09/", "https://foo.0x4/", "https://foo.0x/", "https://09.foo/", "https://[::1]/a",
    "https://[::1/", "https://[]/", "https://[::1]x/", "https://[::1]:8443/", "https://[1:2:3:4:5:6:7:8:9]/",
    "https://[::ffff:1.2.3.4]/", "https://[fe80::1%25eth0]/"};

bool allowed_by_node(const std::string& list_file, std::vector<int>& out) {
  const std::string script =
      "const a=JSON.parse(require('fs').readFileSync(process.argv[1],'utf8'));"
      "const ok=s=>{if(Buffer.byteLength(s)>2048)return 0;let u;try{u=new URL(s)}catch{return 0}"
      "return u.protocol==='https:'&&u.host!==''&&u.username===''&&u.password===''?1:0};"
      "process.stdout.write(JSON.stringify(a.map(ok)))";
  const std::string command = std::string(SORVEL_NODE) + " -e \"" + script + "\" '" + list_file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  if (pclose(pipe) != 0) return false;
  auto read = json::read_text<std::vector<int>>(text);
  if (!read) return false;
  out = std::move(read).value();
  return true;
}

TEST(AmbienceUrlOracle, TheWhatwgRulesAsNodeAppliesThem) {
  std::vector<std::string> addresses = kAddresses;
  addresses.push_back("https://a.org/" + std::string(2048 - 14, 'a'));
  addresses.push_back("https://a.org/" + std::string(2049 - 14, 'a'));
  const std::filesystem::path list =
      std::filesystem::temp_directory_path() / ("sorvel-ambience-" + std::to_string(getpid()) + ".json");
  std::ofstream(list, std::ios::binary) << json::write_compact(addresses);
  std::vector<int> judged;
  const bool ran = allowed_by_node(list.string(), judged);
  std::filesystem::remove(list);
  ASSERT_TRUE(ran);
  ASSERT_EQ(judged.size(), addresses.size());
  int accepted = 0;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    EXPECT_EQ(is_allowed_ambience_url(addresses[i]), judged[i] == 1) << json::write_compact(addresses[i]);
    accepted += judged[i];
  }
  // The table holds both verdicts in number.
  EXPECT_GT(accepted, 20);
  EXPECT_GT(static_cast<int>(addresses.size()) - accepted, 20);
}

}  // namespace
}  // namespace sorvel::model

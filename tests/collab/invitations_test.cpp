/*
 * Checks the text an invitation is made of and the relay address a session may use. A code comes
 * from the author or is generated, then goes escaped into a link, with a host and port for the
 * local network or alone for the relay, and the record is written as JSON. On the local network
 * the probed addresses are filtered and ordered first, and the leading one goes into the link. The
 * relay's address comes from an environment variable or a built-in default, and a separate check
 * covers its form and whether it may go unencrypted.
 */
#include "src/collab/server/invitations.hpp"

#include <gtest/gtest.h>

#include "src/collab/relay/relay_address.hpp"

namespace sorvel::collab {
namespace {

TEST(Invitations, GeneratedCodesUseTheAlphabetAndTheSeventhComesFromItsFirstHalf) {
  for (int i = 0; i < 500; ++i) {
    std::string code = generate_invite_code();
    ASSERT_EQ(code.size(), 8u);
    EXPECT_EQ(code.find_first_not_of(kInviteAlphabet), std::string::npos) << code;
    // Index 6 is the seventh character. Repeating the draw matters, since one code could meet this
    // by chance.
    EXPECT_NE(std::string_view("ABCDEFGHJKLMNPQR").find(code[6]), std::string_view::npos) << code;
  }
}

TEST(Invitations, TheAuthorsOwnCodeIsOnlyTrimmedAndUpperCased) {
  // Upper-casing touches ASCII letters alone, so the two bytes of the u-umlaut pass unchanged. The
  // literals are split after \xbc because a hex escape would otherwise take in the following b1 as
  // more digits.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  bookclub7 ", "BOOKCLUB7"}, {"ab12", "AB12"}, {"book club", "BOOK CLUB"},
      {"bookcl\xc3\xbc" "b1", "BOOKCL\xc3\xbc" "B1"}, {"\tbook&club=1\n", "BOOK&CLUB=1"}, {"7", "7"}};
  for (const auto& [given, used] : cases) EXPECT_EQ(author_code_or_generated(given), used) << given;
  for (const char* blank : {"", "   ", "\t\n"}) {
    std::string made = author_code_or_generated(blank);
    EXPECT_EQ(made.size(), 8u);
    EXPECT_EQ(made.find_first_not_of(kInviteAlphabet), std::string::npos) << made;
  }
}

TEST(Invitations, LinksEscapeTheirValues) {
  EXPECT_EQ(lan_invitation_link("10.0.0.5", 5123, "ABCD2345"),
            "sorvel://session/join?h=10.0.0.5&p=5123&c=ABCD2345");
  // Left unescaped, the & would end the code at "A" and the # would start a fragment.
  EXPECT_EQ(relay_invitation_link("A&c=B#x"), "sorvel://session/join?c=A%26c%3DB%23x");
}

TEST(Invitations, RecordsWriteTheirMembersInOrder) {
  // An empty address list is written as [], while an absent one leaves its member out. The port
  // comes before the addresses, unlike in the initialiser.
  EXPECT_EQ(write_collab_invitation({"C", "L", "lan", std::vector<std::string>{}, 9}),
            R"({"code":"C","link":"L","transport":"lan","port":9,"ips":[]})");
  EXPECT_EQ(write_collab_invitation({"C", "L", "relay", std::nullopt, std::nullopt}),
            R"({"code":"C","link":"L","transport":"relay"})");
  EXPECT_EQ(write_collab_status({"host", {{"host", "Hana", "host"}}}),
            R"({"role":"host","participants":[{"id":"host","name":"Hana","role":"host"}]})");
  EXPECT_EQ(write_collab_status({"idle", {}}), R"({"role":"idle","participants":[]})");
}

TEST(Invitations, HostAddressesPutPrivateOnesFirstEachOnce) {
  EXPECT_EQ(order_host_addresses({"192.168.1.5", "192.168.1.5", "127.0.0.1", "0.0.0.0", "81.2.3.4",
                                  "172.20.0.1", "172.32.0.1", "fe80::1"}),
            (std::vector<std::string>{"192.168.1.5", "172.20.0.1", "81.2.3.4", "172.32.0.1"}));
  EXPECT_TRUE(order_host_addresses({}).empty());
}

// The token and every frame of the session travel over the relay connection, so plain ws://
// is taken only towards this machine.
TEST(RelayAddress, PlainWsIsTakenOnlyTowardsThisMachine) {
  auto ok = check_relay_address("wss://relay.example.org/ws");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->host, "relay.example.org");
  EXPECT_EQ(ok->port, "443");
  EXPECT_EQ(ok->path, "/ws");
  // Names that merely begin with 127. can resolve to any machine, so matching a prefix of the text
  // would let them through.
  for (const char* remote : {"ws://relay.example.org/ws", "ws://127.example.org/ws", "ws://127.0.0.1.example.org/",
                             "ws://10.0.0.1:9000/ws", "ws://[::2]:9000/ws"})
    EXPECT_FALSE(check_relay_address(remote).ok()) << remote;
  for (const char* local : {"ws://127.0.0.1:9000/ws", "ws://127.8.9.10:9000/ws", "ws://[::1]:9000/ws",
                            "ws://localhost:9000/ws"}) {
    auto loop = check_relay_address(local);
    ASSERT_TRUE(loop.ok()) << local;
    EXPECT_FALSE(loop->secure);
    EXPECT_EQ(loop->port, "9000");
  }
  for (const char* bad : {"https://relay.example.org/ws", "wss://", "wss://u@h/ws", "wss://h:0/",
                          "wss://h:99999/", "wss://h x/", "relay.example.org"})
    EXPECT_FALSE(check_relay_address(bad).ok()) << bad;
}

// Trimming does not judge the address: the inner space in "a b" stays. \xff cannot occur in UTF-8,
// and \xc3 needs a continuation byte where a letter follows.
TEST(RelayAddress, TheSettingIsTrimmedOfUnicodeWhiteSpaceAndMustBeUtf8) {
  const struct {
    const char* set;
    std::optional<std::string> used;
  } cases[] = {
      {" \t wss://r.example/ws \r\n", "wss://r.example/ws"},
      {"\u00a0\u3000wss://r.example/ws\u2028\u0085", "wss://r.example/ws"},
      {"\f\vwss://r.example/a b\u202f", "wss://r.example/a b"},
      {" \u00a0\u2003 ", std::nullopt},
      {"", std::nullopt},
      {"wss://r.example/ws\xff", std::nullopt},
      {" \xc3wss://r.example/ws", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(usable_relay_url(c.set), c.used) << c.set;
  // The variable is read again at each call, so a change shows at once. An unusable value gives
  // the built-in address, just as an unset one does.
  setenv("SORVEL_RELAY_URL", "\u3000wss://r.example/ws\u00a0", 1);
  EXPECT_EQ(relay_url(), "wss://r.example/ws");
  setenv("SORVEL_RELAY_URL", "wss://r.example/\xfe", 1);
  EXPECT_EQ(relay_url(), kBuiltInRelayUrl);
  setenv("SORVEL_RELAY_URL", "\u2029", 1);
  EXPECT_EQ(relay_url(), kBuiltInRelayUrl);
  unsetenv("SORVEL_RELAY_URL");
  EXPECT_EQ(relay_url(), kBuiltInRelayUrl);
}

}  // namespace
}  // namespace sorvel::collab

#include "src/collab/server/host_addresses.hpp"

namespace sorvel::collab {
namespace {

TEST(LanInvitation, NamesTheFirstAddressOrLoopbackWhenThereIsNone) {
  auto inv = lan_invitation("ABCD2345", 5123, {"10.1.2.3", "10.1.2.3", "10.1.2.3"});
  EXPECT_EQ(inv.link, "sorvel://session/join?h=10.1.2.3&p=5123&c=ABCD2345");
  EXPECT_EQ(*inv.ips, std::vector<std::string>{"10.1.2.3"});
  // Loopback is filtered from the list, yet the link still needs a host and falls back to it.
  auto none = lan_invitation("ABCD2345", 5123, {"127.0.0.1"});
  EXPECT_EQ(none.link, "sorvel://session/join?h=127.0.0.1&p=5123&c=ABCD2345");
  EXPECT_EQ(
      write_collab_invitation(none),
      R"({"code":"ABCD2345","link":"sorvel://session/join?h=127.0.0.1&p=5123&c=ABCD2345","transport":"lan",)"
      R"("port":5123,"ips":[]})");
}

TEST(LanInvitation, AProbeTowardsLoopbackGivesLoopbackAndBadProbesAreSkipped) {
  EXPECT_EQ(probe_local_addresses({"127.0.0.1:9", "not-an-address:9", "nonsense"}),
            std::vector<std::string>{"127.0.0.1"});
  EXPECT_TRUE(order_host_addresses(probe_local_addresses({"127.0.0.1:9"})).empty());
}

}  // namespace
}  // namespace sorvel::collab

// Starting a session on the local network: the code, the invitation and a listener that fails.
#include "src/collab/net/lan_host.hpp"

#include <gtest/gtest.h>

namespace sorvel::collab {
namespace {

// Binding to loopback keeps the listener off the network. The port is left at its default, so
// tests read the real one from the invitation.
HostServerOptions loopback_options() {
  HostServerOptions options;
  options.bind_address = "127.0.0.1";
  return options;
}

TEST(LanHost, TheCodeIsNormalisedOrMadeAndTheInvitationNamesTheListener) {
  NetRuntime runtime{1};
  struct Case {
    std::optional<std::string_view> given;
    std::optional<std::string> code;  // none: a generated one
  };
  // Trimming and upper-casing keep the hyphen and the length of six. A blank code counts as none
  // given.
  const Case cases[] = {{"  ab1c-x\t", "AB1C-X"}, {"   ", std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    // The probe list is passed in so that the machine's own network addresses cannot change the
    // expected link.
    auto started =
        start_lan_host(runtime, {}, "Hana", "The Book", c.given, loopback_options(), {"127.0.0.1:9"});
    ASSERT_TRUE(std::holds_alternative<LanHost>(started));
    auto& lan = std::get<LanHost>(started);
    const std::string& code = lan.invitation.code;
    if (c.code) {
      EXPECT_EQ(code, *c.code);
    } else {
      ASSERT_EQ(code.size(), 8u);
      EXPECT_EQ(code.find_first_not_of(kInviteAlphabet), std::string::npos) << code;
    }
    EXPECT_EQ(lan.session->code(), code);
    EXPECT_EQ(lan.session->host_name(), "Hana");
    EXPECT_EQ(lan.invitation.transport, "lan");
    ASSERT_TRUE(lan.invitation.port.has_value());
    // A zero here would mean the invitation was written before the listener had its real port.
    EXPECT_NE(*lan.invitation.port, 0);
    EXPECT_EQ(*lan.invitation.port, lan.server->port());
    // Only the loopback address answered the probes: the link names 127.0.0.1, the list is empty.
    EXPECT_EQ(lan.invitation.ips, std::vector<std::string>{});
    EXPECT_EQ(lan.invitation.link, "sorvel://session/join?h=127.0.0.1&p=" +
                                       std::to_string(*lan.invitation.port) + "&c=" + percent_escape(code));
    // The session ends before its server shuts down, and both happen in each round, ahead of the
    // next listener.
    stop_host_session(*lan.session);
    lan.server->shut_down();
  }
}

TEST(LanHost, AListenerThatCannotBeOpenedFailsToStart) {
  NetRuntime runtime{1};
  auto first = std::get<LanHost>(start_lan_host(runtime, {}, "Hana", "The Book", "ONE", loopback_options()));
  HostServerOptions taken = loopback_options();
  // The first host is still listening on this port, so the second cannot bind to it. It has to
  // stay up until the second start has returned its error.
  taken.port = *first.invitation.port;
  auto second = start_lan_host(runtime, {}, "Hana", "The Book", "TWO", taken);
  ASSERT_TRUE(std::holds_alternative<CollabError>(second));
  const auto& error = std::get<CollabError>(second);
  EXPECT_EQ(error.kind, CollabErrorKind::StartFailed);
  EXPECT_EQ(collab_error_message(error), "The session could not be started: " + error.text);
  EXPECT_FALSE(error.text.empty());
  stop_host_session(*first.session);
  first.server->shut_down();
}

}  // namespace
}  // namespace sorvel::collab

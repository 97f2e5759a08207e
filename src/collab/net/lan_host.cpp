/*
 * Opens the listener first, so a failure returns before any session exists, then builds the
 * invitation, the session and the server around it and starts accepting last.
 */
#include "src/collab/net/lan_host.hpp"

namespace sorvel::collab {

CollabResult<LanHost> start_lan_host(NetRuntime& runtime, EventEmitter events, std::string host_name,
                                     std::string book_title, std::optional<std::string_view> code,
                                     HostServerOptions options, const std::vector<std::string>& probes) {
  const std::string chosen = author_code_or_generated(code.value_or(""));
  auto listener = open_lan_listener(runtime, options);
  if (auto* e = std::get_if<CollabError>(&listener)) return *e;
  auto acceptor = std::move(std::get<boost::asio::ip::tcp::acceptor>(listener));
  boost::system::error_code ec;
  // Taken from the acceptor, since options.port may be 0, and before the acceptor is moved into
  // the server.
  const std::uint16_t port = acceptor.local_endpoint(ec).port();
  CollabInvitation invitation = lan_invitation(chosen, port, probe_local_addresses(probes));
  // The clock is passed on here, before options is moved into the server below.
  auto session = new_host_session(chosen, std::move(host_name), std::move(book_title), std::move(events),
                                  options.connection.clock);
  auto server = std::make_shared<HostServer>(runtime, session, std::move(options), std::move(acceptor));
  server->start_accepting();
  return LanHost{std::move(invitation), std::move(session), std::move(server)};
}

}  // namespace sorvel::collab

/*
 * Finds this machine's IPv4 addresses by asking the system which local address it would use
 * towards each probe, and builds a local network invitation from a list of addresses. The sockets
 * are used synchronously, so the io_context is never run.
 */
#include "src/collab/server/host_addresses.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

namespace sorvel::collab {

std::vector<std::string> default_address_probes() {
  return {"192.168.1.1:9", "10.0.0.1:9", "172.16.0.1:9", "1.1.1.1:9", "8.8.8.8:9"};
}

std::vector<std::string> probe_local_addresses(const std::vector<std::string>& probes) {
  namespace ip = boost::asio::ip;
  boost::asio::io_context io;
  std::vector<std::string> out;
  // Two probes that leave by the same route give the same address twice; repeats are not removed
  // here.
  for (const auto& probe : probes) {
    auto colon = probe.rfind(':');
    if (colon == std::string::npos) continue;
    boost::system::error_code ec;
    auto address = ip::make_address_v4(probe.substr(0, colon), ec);
    if (ec) continue;
    unsigned long port = std::strtoul(probe.c_str() + colon + 1, nullptr, 10);
    ip::udp::socket socket(io);
    socket.open(ip::udp::v4(), ec);
    if (ec) continue;
    socket.bind(ip::udp::endpoint(ip::address_v4::any(), 0), ec);
    if (ec) continue;
    socket.connect(ip::udp::endpoint(address, static_cast<unsigned short>(port)), ec);
    if (ec) continue;
    // The socket was bound to the wildcard address; only after the connect does its local end show
    // the address the route uses.
    auto local = socket.local_endpoint(ec);
    if (ec || !local.address().is_v4()) continue;
    out.push_back(local.address().to_string());
  }
  return out;
}

CollabInvitation lan_invitation(const std::string& code, std::uint16_t port,
                                std::vector<std::string> addresses) {
  std::vector<std::string> ordered = order_host_addresses(addresses);
  // A copy, so the link can still use it although the list is moved into the same invitation.
  std::string host = ordered.empty() ? std::string("127.0.0.1") : ordered.front();
  return CollabInvitation{code, lan_invitation_link(host, port, code), "lan", std::move(ordered), port};
}

}  // namespace sorvel::collab

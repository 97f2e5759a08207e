// Linked only into the test builds of the program: their cloud commands trust the stand-in's
// certificate (SORVEL_CLOUD_CA_FILE) in place of the system's, and reach it on loopback under an
// approved name (SORVEL_CLOUD_CONNECT_TO, a "host:443:address:port" rule). The approved-host rule
// still applies.
#include <cstdlib>

#include "src/cloud/program_transport.hpp"

namespace {

void from_environment(sorvel::cloud_sync::CloudTransport& transport) {
  if (const char* ca = std::getenv("SORVEL_CLOUD_CA_FILE")) transport.ca_file = ca;
  if (const char* rule = std::getenv("SORVEL_CLOUD_CONNECT_TO")) transport.connect_to = rule;
}

[[maybe_unused]] const bool installed =
    (sorvel::cloud_sync::install_cloud_transport_seam(&from_environment), true);

}  // namespace

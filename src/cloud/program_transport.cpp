/*
 * Builds a fresh default transport on each call and lets the installed seam, if there is one,
 * alter it before it is returned.
 */
#include "src/cloud/program_transport.hpp"

#include <atomic>

namespace sorvel::cloud_sync {
namespace {

std::atomic<CloudTransportSeam> installed_seam{nullptr};

}  // namespace

void install_cloud_transport_seam(CloudTransportSeam seam) { installed_seam.store(seam); }

CloudTransport program_cloud_transport() {
  CloudTransport transport;
  if (const CloudTransportSeam seam = installed_seam.load()) seam(transport);
  return transport;
}

}  // namespace sorvel::cloud_sync

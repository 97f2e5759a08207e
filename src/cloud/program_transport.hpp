// The transport of the program's cloud commands: the approved hosts built in, the system's trust
// store and each host's own address. A test program installs a seam before its first command to
// reach its loopback stand-in of the service; the shipped program installs none, so nothing
// outside it (a file, the environment) can send the author's token anywhere else.
#pragma once

#include "src/cloud/cloud_transport.hpp"

namespace sorvel::cloud_sync {

using CloudTransportSeam = void (*)(CloudTransport&);
void install_cloud_transport_seam(CloudTransportSeam seam);

CloudTransport program_cloud_transport();

}  // namespace sorvel::cloud_sync

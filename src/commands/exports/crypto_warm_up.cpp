#include "src/commands/exports/crypto_warm_up.hpp"

#include <system_error>

#include "src/persistence/files/uuid.hpp"

namespace sorvel::commands {

std::future<void> warm_up_crypto_beside() {
  try {
    // A name drawn from OpenSSL's generator sets up all an export's later uses need.
    return std::async(std::launch::async, [] { (void)persistence::new_uuid_v4(); });
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace sorvel::commands

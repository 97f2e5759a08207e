// Secrets of the author's (a certificate's token, a cloud account's token) kept out of every
// file of ours: in the desktop's Secret Service (the system keyring) under a service and an
// account name. When no keyring can be reached, a secret is kept in memory for this run only and
// the caller is told so in words; it is never written anywhere in the clear.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::platform {

inline constexpr std::string_view kKeyringUnavailable =
    "The system keyring is not available, so this secret is kept only until Sorvel closes.";

// Where secrets are kept. A backend's failure to reach its keyring is `unavailable`; any other
// failure is an error text.
class SecretBackend {
 public:
  struct Outcome {
    bool unavailable = false;
    std::string error;  // empty on success
  };
  virtual ~SecretBackend() = default;
  virtual Outcome store(std::string_view service, std::string_view account, std::string_view secret) = 0;
  virtual Outcome lookup(std::string_view service, std::string_view account,
                         std::optional<std::string>& found) = 0;
  virtual Outcome erase(std::string_view service, std::string_view account) = 0;
};

// The freedesktop Secret Service through libsecret, on the session bus.
std::unique_ptr<SecretBackend> make_system_keyring_backend();
// A keyring of this process alone, for tests of the callers.
std::unique_ptr<SecretBackend> make_memory_keyring_backend();

// Where a stored secret went.
enum class SecretPlace { system_keyring, this_session_only };

// The process-wide store: the system keyring, with the session's memory behind it.
Result<SecretPlace> store_secret(std::string_view service, std::string_view account, std::string_view secret);
Result<std::optional<std::string>> lookup_secret(std::string_view service, std::string_view account);
Result<void> erase_secret(std::string_view service, std::string_view account);

// Replaces the system keyring behind the store (tests); the session's memory is emptied.
void use_secret_backend(std::unique_ptr<SecretBackend> backend);

}  // namespace sorvel::platform

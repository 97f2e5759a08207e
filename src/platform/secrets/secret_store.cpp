/*
 * Keeps secrets in one process-wide store that puts a keyring backend first and a map in memory
 * behind it. Callers go through store_secret, lookup_secret and erase_secret, which take the
 * store's mutex and hold it through the backend call, so one slow keyring delays the other
 * callers. A secret sits in the session map only after a store that found the keyring unavailable,
 * and the next store that reaches the keyring removes it.
 */
#include "src/platform/secrets/secret_store.hpp"

#include <map>
#include <mutex>

namespace sorvel::platform {
namespace {

using Key = std::pair<std::string, std::string>;

// Has a lock of its own because it also serves alone as a backend, outside Store and its mutex.
class MemoryKeyring final : public SecretBackend {
 public:
  Outcome store(std::string_view service, std::string_view account, std::string_view secret) override {
    std::lock_guard lock(mutex_);
    secrets_[{std::string(service), std::string(account)}] = std::string(secret);
    return {};
  }
  Outcome lookup(std::string_view service, std::string_view account,
                 std::optional<std::string>& found) override {
    std::lock_guard lock(mutex_);
    auto at = secrets_.find({std::string(service), std::string(account)});
    found = at == secrets_.end() ? std::nullopt : std::optional(at->second);
    return {};
  }
  Outcome erase(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mutex_);
    secrets_.erase({std::string(service), std::string(account)});
    return {};
  }

  void clear() {
    std::lock_guard lock(mutex_);
    secrets_.clear();
  }

 private:
  std::mutex mutex_;
  std::map<Key, std::string> secrets_;
};

struct Store {
  std::mutex mutex;
  std::unique_ptr<SecretBackend> keyring;  // made on first use
  MemoryKeyring session;
};

// The function's static is initialised once even when several threads arrive together.
Store& store() {
  static Store* made = new Store;  // outlives every caller, also at exit
  return *made;
}

// Call with s.mutex held, since the test and the assignment are not atomic. A null backend given
// to use_secret_backend therefore brings the system keyring back on the next call.
SecretBackend& keyring(Store& s) {
  if (!s.keyring) s.keyring = make_system_keyring_backend();
  return *s.keyring;
}

}  // namespace

std::unique_ptr<SecretBackend> make_memory_keyring_backend() { return std::make_unique<MemoryKeyring>(); }

Result<SecretPlace> store_secret(std::string_view service, std::string_view account,
                                 std::string_view secret) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  const auto outcome = keyring(s).store(service, account, secret);
  if (outcome.unavailable) {
    (void)s.session.store(service, account, secret);
    return SecretPlace::this_session_only;
  }
  if (!outcome.error.empty()) return make_error(outcome.error);
  (void)s.session.erase(service, account);
  return SecretPlace::system_keyring;
}

Result<std::optional<std::string>> lookup_secret(std::string_view service, std::string_view account) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  std::optional<std::string> found;
  (void)s.session.lookup(service, account, found);
  // The session copy must win: it is newer than whatever the keyring held when it could not be
  // reached.
  if (found) return found;
  const auto outcome = keyring(s).lookup(service, account, found);
  // An unreachable keyring answers like one without the secret: an empty optional and no error.
  if (outcome.unavailable) return std::optional<std::string>();
  if (!outcome.error.empty()) return make_error(outcome.error);
  return found;
}

Result<void> erase_secret(std::string_view service, std::string_view account) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  (void)s.session.erase(service, account);
  const auto outcome = keyring(s).erase(service, account);
  if (!outcome.unavailable && !outcome.error.empty()) return make_error(outcome.error);
  return {};
}

void use_secret_backend(std::unique_ptr<SecretBackend> backend) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.keyring = std::move(backend);
  // Lookups ask the session first, so entries left here would hide what the new backend holds.
  s.session.clear();
}

}  // namespace sorvel::platform

// The system keyring: the freedesktop Secret Service (GNOME Keyring, KeePassXC, KWallet's
// bridge) reached through libsecret on the session bus. A keyring that cannot be reached, is
// locked and cannot be unlocked, or does not answer within a few seconds counts as unavailable:
// a prompt nobody can see must not hold a command forever. libsecret (and GIO beneath it) is
// opened on the first use of the keyring, so that a headless start does not load it.
#include <libsecret/secret.h>

#include <chrono>
#include <future>
#include <thread>

#include "src/platform/secrets/secret_store.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kAnswerWithin = 8s;

const SecretSchema* sorvel_schema() {
  static const SecretSchema schema = {"app.sorvel.Secret",
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

struct Libsecret {
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_lookup_sync) lookup = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_free) free_password = nullptr;
  decltype(&g_error_free) error_free = nullptr;
};

Result<void> load_libsecret(Libsecret& l) {
  // The library's own dependencies answer the GLib name.
  if (load_functions({"libsecret-1.so.0"},
                     {function_slot("secret_password_store_sync", l.store),
                      function_slot("secret_password_lookup_sync", l.lookup),
                      function_slot("secret_password_clear_sync", l.clear),
                      function_slot("secret_password_free", l.free_password),
                      function_slot("g_error_free", l.error_free)}))
    return make_error("libsecret could not be loaded");
  return {};
}

constinit LazyLibrary<Libsecret> libsecret{load_libsecret};

struct Answer {
  bool ok = false;
  std::optional<std::string> found;
};

// Runs one call of libsecret on a thread of its own and waits for it a bounded time; a call that
// is still waiting (on a prompt, on a bus that never answers) is left to finish by itself.
template <class Call>
std::optional<Answer> within_time(Call call) {
  auto task = std::make_shared<std::packaged_task<Answer()>>(std::move(call));
  auto answer = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (answer.wait_for(kAnswerWithin) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

class SystemKeyring final : public SecretBackend {
 public:
  Outcome store(std::string_view service, std::string_view account, std::string_view secret) override {
    const Libsecret* l = libsecret.functions();
    if (!l) return outcome(std::nullopt);
    auto answer = within_time([l, s = std::string(service), a = std::string(account), v = std::string(secret)] {
      GError* error = nullptr;
      const std::string label = s + " (" + a + ")";
      const gboolean stored =
          l->store(sorvel_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), nullptr, &error,
                   "service", s.c_str(), "account", a.c_str(), nullptr);
      if (error) l->error_free(error);
      return Answer{stored == TRUE && error == nullptr, {}};
    });
    return outcome(answer);
  }

  Outcome lookup(std::string_view service, std::string_view account,
                 std::optional<std::string>& found) override {
    const Libsecret* l = libsecret.functions();
    if (!l) return outcome(std::nullopt);
    auto answer = within_time([l, s = std::string(service), a = std::string(account)] {
      GError* error = nullptr;
      gchar* secret =
          l->lookup(sorvel_schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
      Answer out{error == nullptr, {}};
      if (secret) {
        out.found = std::string(secret);
        l->free_password(secret);
      }
      if (error) l->error_free(error);
      return out;
    });
    if (answer && answer->ok) found = answer->found;
    return outcome(answer);
  }

  Outcome erase(std::string_view service, std::string_view account) override {
    const Libsecret* l = libsecret.functions();
    if (!l) return outcome(std::nullopt);
    auto answer = within_time([l, s = std::string(service), a = std::string(account)] {
      GError* error = nullptr;
      (void)l->clear(sorvel_schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
      const bool ok = error == nullptr;
      if (error) l->error_free(error);
      return Answer{ok, {}};
    });
    return outcome(answer);
  }

 private:
  static Outcome outcome(const std::optional<Answer>& answer) {
    Outcome out;
    out.unavailable = !answer || !answer->ok;
    return out;
  }
};

}  // namespace

std::unique_ptr<SecretBackend> make_system_keyring_backend() { return std::make_unique<SystemKeyring>(); }

}  // namespace sorvel::platform

// The system keyring: the freedesktop Secret Service (GNOME Keyring, KeePassXC, KWallet's
// bridge) reached through libsecret on the session bus. A keyring that cannot be reached, is
// locked and cannot be unlocked, or does not answer within a few seconds counts as unavailable:
// a prompt nobody can see must not hold a command forever.
#include <libsecret/secret.h>

#include <chrono>
#include <future>
#include <thread>

#include "src/platform/secrets/secret_store.hpp"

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
    auto answer = within_time([s = std::string(service), a = std::string(account), v = std::string(secret)] {
      GError* error = nullptr;
      const std::string label = s + " (" + a + ")";
      const gboolean stored =
          secret_password_store_sync(sorvel_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(),
                                     nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
      if (error) g_error_free(error);
      return Answer{stored == TRUE && error == nullptr, {}};
    });
    return outcome(answer);
  }

  Outcome lookup(std::string_view service, std::string_view account,
                 std::optional<std::string>& found) override {
    auto answer = within_time([s = std::string(service), a = std::string(account)] {
      GError* error = nullptr;
      gchar* secret = secret_password_lookup_sync(sorvel_schema(), nullptr, &error, "service", s.c_str(),
                                                  "account", a.c_str(), nullptr);
      Answer out{error == nullptr, {}};
      if (secret) {
        out.found = std::string(secret);
        secret_password_free(secret);
      }
      if (error) g_error_free(error);
      return out;
    });
    if (answer && answer->ok) found = answer->found;
    return outcome(answer);
  }

  Outcome erase(std::string_view service, std::string_view account) override {
    auto answer = within_time([s = std::string(service), a = std::string(account)] {
      GError* error = nullptr;
      (void)secret_password_clear_sync(sorvel_schema(), nullptr, &error, "service", s.c_str(), "account",
                                       a.c_str(), nullptr);
      const bool ok = error == nullptr;
      if (error) g_error_free(error);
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

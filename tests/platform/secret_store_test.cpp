// The secret store against a real Secret Service (a private bus and keyring, see
// with_private_keyring.sh), and without any: then secrets live for this run only.
#include "src/platform/secrets/secret_store.hpp"

#include <gtest/gtest.h>

namespace sorvel::platform {
namespace {

TEST(SystemKeyring, StoresLooksUpAndErasesByServiceAndAccount) {
  auto kept = store_secret("Sorvel test", "book-1", "first secret");
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_EQ(*kept, SecretPlace::system_keyring);
  ASSERT_TRUE(store_secret("Sorvel test", "book-2", "second secret"));
  ASSERT_TRUE(store_secret("Sorvel other", "book-1", "other service"));
  // A second store replaces the first.
  ASSERT_TRUE(store_secret("Sorvel test", "book-1", "first secret, again"));
  // A fresh backend reads what the keyring holds, not what this process remembers.
  use_secret_backend(make_system_keyring_backend());
  EXPECT_EQ(*lookup_secret("Sorvel test", "book-1"), "first secret, again");
  EXPECT_EQ(*lookup_secret("Sorvel test", "book-2"), "second secret");
  EXPECT_EQ(*lookup_secret("Sorvel other", "book-1"), "other service");
  EXPECT_EQ(*lookup_secret("Sorvel test", "book-3"), std::nullopt);
  ASSERT_TRUE(erase_secret("Sorvel test", "book-1"));
  EXPECT_EQ(*lookup_secret("Sorvel test", "book-1"), std::nullopt);
  EXPECT_EQ(*lookup_secret("Sorvel test", "book-2"), "second secret");
  ASSERT_TRUE(erase_secret("Sorvel test", "never-stored"));
}

TEST(NoKeyring, SecretsAreKeptForThisRunOnly) {
  auto kept = store_secret("Sorvel test", "book-1", "secret");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, SecretPlace::this_session_only);
  EXPECT_EQ(*lookup_secret("Sorvel test", "book-1"), "secret");
  ASSERT_TRUE(erase_secret("Sorvel test", "book-1"));
  EXPECT_EQ(*lookup_secret("Sorvel test", "book-1"), std::nullopt);
}

}  // namespace
}  // namespace sorvel::platform

// The shipped program's cloud commands send the author's token only to the hosts built into it:
// a settings file or the environment that earlier builds or the test builds read changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/projects/invoke_fixture.hpp"

namespace sorvel::test_support {
namespace {

class CloudProgram : public InvokeTest {
 protected:
  void SetUp() override {
    InvokeTest::SetUp();
    setenv("SORVEL_CLOUD_CA_FILE", (root_ / "elsewhere.pem").c_str(), 1);
    setenv("SORVEL_CLOUD_CONNECT_TO", "evil.test:443:127.0.0.1:9", 1);
  }
  void TearDown() override {
    unsetenv("SORVEL_CLOUD_CA_FILE");
    unsetenv("SORVEL_CLOUD_CONNECT_TO");
    InvokeTest::TearDown();
  }
};

TEST_F(CloudProgram, ASettingsFileNamingAnotherHostIsIgnored) {
  const std::filesystem::path folder = root_ / "home/.config/sorvel";
  std::filesystem::create_directories(folder);
  spit(folder / "cloud_settings.json",
       R"({"backendUrl":"https://evil.test/","backendHost":"evil.test","webHost":"www.evil.test",)"
       R"("bareHost":"evil.test"})");
  // The address is refused before anything else is looked at (the book id is no UUID either).
  const std::string refusal =
      R"({"code":"local_cloud_error","detail":"Cloud sync requires an approved secure )"
      R"(Sorvel server."})";
  EXPECT_EQ(
      refused("cloud_upload_snapshot",
              R"({"input":{"projectPath":")" + root_.string() +
                  R"(","backendUrl":"https://evil.test/","token":"t","cloudBookId":"x","baseRevision":0,)"
                  R"("operationId":"x","accountId":"a"}})"),
      refusal);
  EXPECT_EQ(refused("cloud_restore_snapshot",
                    R"({"input":{"backendUrl":"https://www.evil.test/","token":"t","cloudBookId":"x",)"
                    R"("revision":1,"accountId":"a","parentDir":null}})"),
            refusal);
}

}  // namespace
}  // namespace sorvel::test_support

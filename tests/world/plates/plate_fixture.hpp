// A book with its own World, as an author has one after "Create a World" in the window, and the
// arguments the window sends to make plates, pictures and design files from it.
#pragma once

#include <zlib.h>

#include <filesystem>
#include <string>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {

// A real PNG of `width` × `height` pixels.
inline std::string png_of(std::uint32_t width, std::uint32_t height) {
  domain::RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 180)};
  return *domain::encode_png(picture);
}

// A small PNG whose header (checksum corrected) claims another size: only the header is read.
inline std::string png_claiming(std::uint32_t width, std::uint32_t height) {
  std::string png = png_of(2, 2);
  for (int k = 0; k < 4; ++k) {
    png[16 + k] = static_cast<char>(width >> (24 - 8 * k) & 0xff);
    png[20 + k] = static_cast<char>(height >> (24 - 8 * k) & 0xff);
  }
  const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
  for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<char>(crc >> (24 - 8 * k) & 0xff);
  return png;
}

// The names in a folder, sorted; none when it is not there.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string b64(const std::string& bytes) { return exporting::base64_encode(bytes); }

class PlateTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    book_ = book("Tide", "Tide");
    world_ = ok(
        call("world_create_for_book", R"({"projectPath":)" + quoted(book_.string()) + R"(,"name":"Tide"})"));
  }
  const fs::path& project() const { return book_; }
  fs::path world_file() const { return book_ / "world.json"; }
  fs::path images() const { return book_ / "world"; }
  const json::Value& world() const { return world_; }

  std::string saved_book() {
    auto loaded = persistence::load_project(book_);
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error_text());
    return loaded ? json::write_compact(loaded->book) : "null";
  }
  // The four arguments both plate commands take, as an object's members.
  std::string plate_members(const json::Value& world) {
    return R"("worldFile":)" + quoted(world_file().string()) + R"(,"expectedWorld":)" +
           json::write_compact(world) + R"(,"projectPath":)" + quoted(book_.string()) +
           R"(,"expectedBook":)" + saved_book();
  }
  app::Answer prepare_plate() { return call("world_prepare_plate", "{" + plate_members(world_) + "}"); }
  app::Answer write_plate(const std::string& png, bool derived, const std::string& label = "null") {
    return call("world_write_plate", "{" + plate_members(world_) + R"(,"expectedLabel":)" + label +
                                         R"(,"base64":)" + quoted(b64(png)) + R"(,"derived":)" +
                                         (derived ? "true" : "false") + "}");
  }
  app::Answer export_picture(const fs::path& path, const std::string& bytes,
                             const json::Value* world = nullptr) {
    return call("world_export_picture", R"({"worldFile":)" + quoted(world_file().string()) +
                                            R"(,"expected":)" + json::write_compact(world ? *world : world_) +
                                            R"(,"expectedLabel":null,"path":)" + quoted(path.string()) +
                                            R"(,"base64":)" + quoted(b64(bytes)) + "}");
  }
  app::Answer export_design(const fs::path& path, const std::string& bytes,
                            const std::string& name = "null") {
    return call("world_export_design_file",
                R"({"worldFile":)" + quoted(world_file().string()) + R"(,"expectedWorld":)" +
                    json::write_compact(world_) + R"(,"outputPath":)" + quoted(path.string()) +
                    R"(,"base64":)" + quoted(b64(bytes)) + R"(,"name":)" + name + "}");
  }

 private:
  fs::path book_;
  json::Value world_;
};

}  // namespace sorvel::commands::testing

#include "src/appconfig/app_configuration.hpp"

#include <charconv>

#include "src/appconfig/open_target.hpp"

namespace sorvel::appconfig {
namespace {

// The icon: a rounded square in ink blue with a paper-coloured page, anti-aliased corners and a
// faint shadow in the corners outside the square, only each corner's outermost 2 x 2 pixels left
// clear: 932 pixels fully opaque, 16 fully transparent, the rest partly so.
constexpr std::array<std::uint8_t, 32 * 32 * 4> make_icon() {
  std::array<std::uint8_t, 32 * 32 * 4> px{};
  constexpr int size = 32;
  constexpr double radius = 8.6;
  constexpr std::uint8_t kShadow = 0x30;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Coverage of the rounded square, sampled 4 x 4 inside the pixel.
      int covered = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double fx = x + (sx + 0.5) / 4, fy = y + (sy + 0.5) / 4;
          const double cx = fx < radius ? radius : fx > size - radius ? size - radius : fx;
          const double cy = fy < radius ? radius : fy > size - radius ? size - radius : fy;
          const double dx = fx - cx, dy = fy - cy;
          covered += dx * dx + dy * dy <= radius * radius ? 1 : 0;
        }
      const bool page = x >= 9 && x <= 22 && y >= 7 && y <= 24;
      const bool line = page && x >= 11 && x <= 20 && (y == 11 || y == 14 || y == 17 || y == 20);
      const int from_side_x = x < size - 1 - x ? x : size - 1 - x;
      const int from_side_y = y < size - 1 - y ? y : size - 1 - y;
      const bool clear = from_side_x <= 1 && from_side_y <= 1;
      std::uint8_t r = 0x1f, g = 0x3a, b = 0x5f;
      if (page) r = 0xf6, g = 0xf0, b = 0xe1;
      if (line) r = 0x8a, g = 0x7f, b = 0x6a;
      std::uint8_t alpha = static_cast<std::uint8_t>(covered * 255 / 16);
      if (covered == 0) {
        r = g = b = 0;
        alpha = clear ? 0 : kShadow;
      }
      const int i = (y * size + x) * 4;
      px[i] = r;
      px[i + 1] = g;
      px[i + 2] = b;
      px[i + 3] = alpha;
    }
  }
  return px;
}

constexpr auto kIcon = make_icon();

bool parse_number(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  std::string_view core = text;
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
  }
  const auto dot1 = core.find('.');
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : core.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || !parse_number(core.substr(0, dot1), v.major) ||
      !parse_number(core.substr(dot1 + 1, dot2 - dot1 - 1), v.minor) ||
      !parse_number(core.substr(dot2 + 1), v.patch)) {
    std::string message = "\"";  // built piecewise: GCC 12 misreads `literal + string` here (-Wrestrict)
    message.append(text).append("\" is not a semantic version.");
    return make_error(std::move(message));
  }
  return v;
}

AppConfiguration build_configuration() {
  AppConfiguration c;
  c.product_name = "Sorvel";
  c.version = SORVEL_VERSION;  // the project version, set once in CMakeLists.txt
  c.identifier = "app.sorvel.desktop";

  WindowConfig main;
  main.label = "main";
  main.create = true;
  main.url = "index.html";
  main.title = "Sorvel";
  main.width = 1280.0;
  main.height = 800.0;
  main.center = true;
  c.windows.push_back(std::move(main));

  c.security.csp = std::string(release_policy());
  c.security.dev_csp = std::string(development_policy());

  c.build.dev_url = "http://localhost:1420/";
  c.build.frontend_dist = "../dist";
  c.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico",    "icons/icon.png"};

  using json::Object;
  using json::Value;
  c.plugins["deep-link"] =
      Value(Object{{"desktop", Value(Object{{"schemes", Value(json::Array{Value("sorvel")})}})}});
  c.plugins["shell"] = Value(Object{{"open", Value(kOpenPattern)}});
  c.plugins["updater"] = Value(Object{{"allowDowngrades", Value(false)},
                                      {"endpoints", Value(json::Array{Value(kUpdateEndpoint)})},
                                      {"pubkey", Value(kUpdatePublicKey)},
                                      {"requireSignedVersion", Value(true)},
                                      {"windows", Value(Object{{"installMode", Value("passive")}})}});
  return c;
}

RgbaImage default_window_icon() { return RgbaImage{kIcon, 32, 32}; }

}  // namespace sorvel::appconfig

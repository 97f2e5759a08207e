/*
 * Builds the application's fixed configuration, draws its window icon at compile time, and parses
 * and orders semantic versions. Parsing splits a text into three numbers, a pre-release part and a
 * build part; comparison takes them in that same order and stops at the first difference. The
 * pre-release part is compared identifier by identifier between dots. The configuration and the
 * icon take no input, so each call gives the same content.
 */
#include "src/appconfig/app_configuration.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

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
          // Samples sit at the centres of a 4 x 4 grid, at offsets 0.125, 0.375, 0.625 and 0.875
          // within the pixel.
          const double fx = x + (sx + 0.5) / 4, fy = y + (sy + 0.5) / 4;
          // Clamping to the inner square from 8.6 to 23.4 makes the distance count only near the
          // border, which rounds just the corners. At (0.125, 16) dx is -8.475 and dy is 0; 71.8
          // is within 73.96, so the sample is covered.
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
      // Computed as int before narrowing: 16 samples give 255, 8 give 127.
      std::uint8_t alpha = static_cast<std::uint8_t>(covered * 255 / 16);
      // Only pixels wholly outside the square turn black; partly covered ones keep their colour
      // and fade through alpha alone.
      if (covered == 0) {
        r = g = b = 0;
        alpha = clear ? 0 : kShadow;
      }
      // Rows run from the top, four bytes a pixel: x = 1, y = 1 starts at byte 132.
      const int i = (y * size + x) * 4;
      px[i] = r;
      px[i + 1] = g;
      px[i + 2] = b;
      px[i + 3] = alpha;
    }
  }
  return px;
}

// Being constexpr, the picture is computed by the compiler and costs nothing at start-up.
constexpr auto kIcon = make_icon();

// Accepts "0" but not "01", an empty text, a sign or trailing characters. A number too large for
// 64 bits fails too, since from_chars reports it as out of range.
bool parse_number(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numeric identifiers rank below textual ones. Two numeric ones are compared by length first, so
// "9" comes before "10" and no digit run can overflow; equal lengths compare as text.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool numeric_a = all_digits(a), numeric_b = all_digits(b);
  if (numeric_a && numeric_b) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros in a valid identifier
    return a.compare(b) <=> 0;
  }
  if (numeric_a != numeric_b) return numeric_a ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_pre_release(std::string_view a, std::string_view b) {
  // A release (no pre-release part) ranks above every pre-release of the same numbers.
  if (a.empty() || b.empty()) return a.empty() <=> b.empty();
  // Each round compares one identifier from both sides and drops it with its dot. "alpha.1"
  // against "alpha.beta" ties on the first round, then 1 ranks lower than beta.
  for (;;) {
    const auto dot_a = a.find('.'), dot_b = b.find('.');
    if (auto c = compare_identifier(a.substr(0, dot_a), b.substr(0, dot_b)); c != 0) return c;
    // With everything so far equal, the side that has identifiers left ranks higher: "alpha" comes
    // before "alpha.1".
    if (dot_a == std::string_view::npos || dot_b == std::string_view::npos)
      return (dot_a != std::string_view::npos) <=> (dot_b != std::string_view::npos);
    a.remove_prefix(dot_a + 1);
    b.remove_prefix(dot_b + 1);
  }
}

}  // namespace

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto c = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); c != 0) return c;
  if (auto c = compare_pre_release(pre, other.pre); c != 0) return c;
  // The build part breaks the last tie as plain text, so versions that differ only there are
  // ordered rather than equivalent.
  return build.compare(other.build) <=> 0;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  std::string_view core = text;
  // The build part must be cut off before looking for the dash, as it may hold dashes itself:
  // "1.2.3+a-b" has build "a-b" and no pre-release part.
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

  // The release and development policies are kept side by side as owned strings; nothing here
  // chooses between them.
  c.security.csp = std::string(release_policy());
  c.security.dev_csp = std::string(development_policy());

  c.build.dev_url = "http://localhost:1420/";
  c.build.frontend_dist = "../dist";
  c.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico",    "icons/icon.png"};

  using json::Object;
  using json::Value;
  // Each plug-in's settings are stored as a JSON object under the name the plug-in is registered
  // with at start-up.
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

// The width and height must match the array make_icon fills: 32 x 32 pixels of four bytes are 4096
// bytes.
RgbaImage default_window_icon() { return RgbaImage{kIcon, 32, 32}; }

}  // namespace sorvel::appconfig

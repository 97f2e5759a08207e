/*
 * Supplies the reader's styling as fixed CSS strings, a style block built from a World's theme,
 * and the markup of the search section. The sheets work together through custom properties: the
 * base sheet declares them on the root, the theme block declares the same seven again, and the
 * other rules read them. Both use the same selector, so the theme block takes effect only when it
 * comes after the base sheet in the page. The theme builder filters colours, asks for the
 * atmosphere's picture name and looks that name up among the loaded pictures, so loading must come
 * first. A missing part shortens the result and raises no error.
 */
#include "src/export/world_reader/pages/reader_styles.hpp"

#include <array>
#include <cmath>

#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"

namespace sorvel::exporting::world_reader {

// The view points at a string literal, so it stays valid for the whole run and nobody owns it. The
// seven literal colours and fonts on the root are what a page without a theme shows. The five
// colours are repeated as fallbacks in render_reader_theme_css, so a change here has to be made
// there too.
std::string_view reader_base_css() {
  // Sizes in clamp follow the window between two limits: with a 16px root font and a window 1000px
  // wide, the body padding is 4vw, or 40px, between 16px and 48px. The hidden rule needs its
  // important mark, because a class that sets display would otherwise override the browser's own
  // hiding of such elements.
  return ":root{--background:#f5efe3;--surface:#fbf7ee;--text:#211a12;--muted:#574d40;--accent:#923226;"
         "--body:Georgia,serif;--heading:Georgia,serif;color-scheme:light}"
         "*{box-sizing:border-box}"
         "body{max-width:76rem;margin:0 auto;padding:clamp(1rem,4vw,3rem);background:var(--background);"
         "color:var(--text);font:1.15rem/1.65 var(--body);overflow-wrap:anywhere}"
         "h1,h2,h3,h4,h5,h6{font-family:var(--heading);line-height:1.25}"
         "a{color:var(--accent);text-underline-offset:.2em}"
         "a:focus-visible,[tabindex]:focus-visible,button:focus-visible,input:focus-visible"
         "{outline:3px solid var(--accent);outline-offset:4px}"
         ".skip{position:fixed;left:.5rem;top:.5rem;padding:.6rem;background:var(--surface);"
         "transform:translateY(-200%)}.skip:focus{transform:none}"
         "article{margin:2rem 0;padding:clamp(1rem,3vw,2rem);background:var(--surface);"
         "border:1px solid var(--muted);scroll-margin-top:1rem}"
         "article>header>p:first-child,.unavailable{color:var(--muted)}"
         "img,.reader-image{display:block;max-width:100%;max-height:70vh;object-fit:contain;margin:1rem 0;"
         "height:auto}"
         "nav ul{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,16rem),1fr));gap:.6rem "
         "2rem;"
         "padding-left:1.2rem}"
         "dt{font-weight:bold}dd{margin:0 0 .6rem 1.2rem}"
         "table{display:block;overflow-x:auto;border-collapse:collapse}th,td{border:1px solid var(--muted);"
         "padding:.5rem}pre{white-space:pre-wrap}blockquote{margin-left:0;padding-left:1rem;"
         "border-left:3px solid var(--muted)}"
         "@media print{article{break-before:page}.skip{display:none}}"
         ".reader-timeline{padding-left:1.6rem}.reader-timeline>li{margin:.6rem 0}"
         ".reader-date{font-variant-numeric:tabular-nums;color:var(--muted)}"
         ".reader-lineage{padding-left:1.4rem}.reader-lineage>li{margin:.3rem 0}"
         ".reader-map,.reader-canvas{margin:1rem 0}.reader-map svg,.reader-canvas "
         "svg{display:block;width:100%;"
         "height:auto;max-height:80vh}.reader-map-features>li{margin:.3rem 0}"
         "[hidden]{display:none!important}"
         "#reader-search{margin:1rem 0;padding:1rem;background:var(--surface);border:1px solid var(--muted)}"
         "#reader-search input{width:100%;max-width:30rem;font:inherit}#reader-search button{font:inherit}"
         "#reader-search label{display:block;font-weight:bold}"
         "@media print{#reader-search{display:none}}"
         "#reader-assets{position:absolute;width:0;height:0;overflow:hidden;pointer-events:none}";
}

// The column minimum is the smaller of the full width and 19rem, so on a narrow screen a column
// shrinks with its container and does not overflow it. The border colour has its own fallback for
// pages where the property is not set.
std::string_view reader_media_css() {
  return "/* Sources selected for this edition; no embedded provider requests. */"
         ".reader-media{display:block;margin:2rem 0}.reader-media ul{display:grid;"
         "grid-template-columns:repeat(auto-fit,minmax(min(100%,19rem),1fr));gap:.8rem;list-style:none;"
         "padding:0}"
         ".reader-media li{padding:1.1rem;border:1px solid var(--reader-border,#b8b4aa);border-radius:1rem;"
         "background:linear-gradient(120deg,rgba(255,255,255,.35),rgba(255,255,255,0));break-inside:avoid}"
         ".reader-media-provider{font:600 .72rem system-ui,sans-serif;text-transform:uppercase;"
         "letter-spacing:.08em}.reader-media-source{font-size:.85rem;overflow-wrap:anywhere}";
}

// Palette and frame classes only set custom properties, and the stat card rule reads them. The
// classes can therefore be combined freely and stand on the card or on an element around it. A
// card without them falls back to the surface and text colours of the page.
std::string_view reader_cards_css() {
  // The rule that stops the shimmer needs its important mark: its selector is weaker than the
  // hover and focus rules that start the animation, so without it reduced motion would have no
  // effect.
  return "/* Shared materials. Fixed classes only: authored CSS and URLs are never accepted. */"
         ".card-palette-verdant{--card-dark:#1f3a2c;--card-light:#e4efe2;--card-metal:#b49a5a}"
         ".card-palette-obsidian{--card-dark:#17161b;--card-light:#e9e6ef;--card-metal:#9b96a8}"
         ".card-palette-frost{--card-dark:#1d3447;--card-light:#eef5fa;--card-metal:#9fb7c9}"
         ".card-palette-ember{--card-dark:#43170f;--card-light:#f8e9dc;--card-metal:#c8783c}"
         ".card-frame-gilded{--card-frame:linear-gradient(140deg,#f4d98b,#a87a2a,#f7e3a6);--card-edge:#"
         "7a5618}"
         ".card-frame-silver{--card-frame:linear-gradient(140deg,#f2f4f7,#9aa3ad,#e6e9ee);--card-edge:#"
         "626b75}"
         ".card-frame-ink{--card-frame:linear-gradient(140deg,#3a3a3a,#0c0c0c,#444);--card-edge:#000}"
         "@keyframes world-card-shimmer{from{background-position:-200% 0}to{background-position:200% 0}}"
         ".card-finish-shimmer:hover,.card-finish-shimmer:focus-within{animation:world-card-shimmer 1.4s}"
         "@media "
         "(prefers-reduced-motion:reduce),(forced-colors:active){.card-finish-shimmer{animation:none!"
         "important}}"
         "main .world-stat-card{max-width:350px;margin:1rem auto;padding:7px;border-radius:28px 28px 18px "
         "18px;"
         "background:var(--card-frame,var(--surface));color:var(--card-dark,var(--text))}"
         ".entry-card-portrait{display:block;width:100%}.entry-card-category{font-size:.8rem;"
         "text-transform:uppercase}.entry-card-name{margin:.2rem 0}.entry-card-details{padding:.6rem}"
         ".entry-card-stats{display:grid;grid-template-columns:1fr 1fr;gap:.4rem}"
         ".entry-card-stats dd{font:26px Georgia,serif;margin:0}";
}

// The padded paper ground is for the maps of the articles; a map on the front page keeps only its
// frame's border.
std::string_view reader_map_frames_css() {
  // The attribute selector matches every class that begins a frame name, so a new frame gets the
  // padding without a rule of its own. The narrow-screen rule has the same selector and must stay
  // after it to win. In a shadow list the first entry is painted on top: for the engraved frame,
  // 4px of paper colour over 5px of dark leaves a 1px line set 4px inside the border.
  return "main figure.reader-map[class*=\"map-frame-\"]{padding:14px;background:var(--reader-paper,#f8f3e8);"
         "color:var(--reader-ink,#282e2b)}"
         ".map-frame-fine{border:1px solid #8d8068}"
         ".map-frame-double{border:4px double #8d8068}"
         ".map-frame-engraved{border:2px solid #38413b;box-shadow:inset 0 0 0 4px #f8f3e8,inset 0 0 0 5px "
         "#38413b}"
         ".map-frame-corners{border:1px solid #9a794b;box-shadow:inset 0 0 0 6px #f8f3e8,inset 0 0 0 7px "
         "#9a794b}"
         ".map-frame-nautical{border:3px solid #516b77;box-shadow:0 0 0 3px #f8f3e8,0 0 0 5px #516b77}"
         ".map-frame-ornamental{border:6px ridge #9a794b}"
         ".map-frame-folio{border:1px solid #8d8068;box-shadow:0 8px 24px rgba(56,65,59,.25)}"
         ".map-frame-gallery{border:10px solid #38413b;box-shadow:0 0 0 1px #8d8068}"
         "figure.reader-map figcaption{display:grid;justify-items:center;gap:.2rem;text-align:center}"
         "figure.reader-map figcaption strong{font-family:Georgia,serif}"
         "@media (max-width:500px){main figure.reader-map[class*=\"map-frame-\"]{padding:8px}}";
}

// The print colours are set on the root with the same weight as those of the base sheet and the
// theme, so this sheet must come after both, or paper would get the screen colours.
std::string_view reader_print_css() {
  return "/* Reader V2 print palette. Screen themes and authored artwork are unchanged. */"
         "@media "
         "print{:root{--background:#fff;--surface:#fff;--text:#182326;--muted:#43504e;--accent:#234e42;"
         "--reader-line:#a1aaa7;color-scheme:light}body>header,article{background:#fff;box-shadow:none}"
         "article{break-before:page}article>header{break-after:avoid}p,li{orphans:3;widows:3}"
         "#reader-search,.reader-directory__controls,.reader-directory__more,.skip{display:none!important}}";
}

bool is_six_digit_colour(std::string_view colour) {
  // The length is tested first, so an empty view is never indexed. Short and long CSS forms are
  // both refused: a value of 4 characters such as #fff fails, and so does one of 9 with alpha
  // digits. The veil in render_reader_theme_css relies on this when it appends two digits of its
  // own.
  if (colour.size() != 7 || colour[0] != '#') return false;
  for (char c : colour.substr(1)) {
    // The ranges are spelled out so that the answer does not depend on the locale, and a byte
    // outside ASCII simply fails.
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::optional<std::string> atmosphere_picture_name(const model::World& world) {
  // Each test guards the access that follows it, so the order matters. A theme left out of the
  // export gives no picture even when its atmosphere names one.
  if (!world.theme || !world.theme->include_in_reader_export || !world.theme->atmosphere) return std::nullopt;
  const auto& atmosphere = *world.theme->atmosphere;
  if (atmosphere.mode == "off") return std::nullopt;
  if (atmosphere.source == "image" && atmosphere.image && !atmosphere.image->empty())
    return *atmosphere.image;
  // The two sources do not stand in for each other: with the source set to image and an empty
  // name, the cover is not used and the result is empty.
  if (atmosphere.source == "cover" && !world.cover_image.empty()) return world.cover_image;
  return std::nullopt;
}

namespace {

// The choice only selects between two constants and never reaches the CSS itself; an unknown or
// empty value gives the sans-serif stack.
std::string font_stack(const std::string& choice) {
  return choice == "serif" ? "Georgia,serif" : "system-ui,sans-serif";
}

// Every colour passes the six-digit check here, whichever road brought the theme; one that does
// not falls back to the base sheet's colour. The text is escaped as well, so that even a check
// mended wrongly later could not close the style element.
std::string safe_colour(const std::string& colour, std::string_view fallback) {
  // A refused value is replaced as a whole and not repaired: the word red given for the surface
  // becomes #fbf7ee. Escaping leaves a valid colour unchanged, since none of its characters is
  // replaced.
  return html_escape(is_six_digit_colour(colour) ? std::string_view(colour) : fallback);
}

}  // namespace

// Builds the block in stages and returns what is finished as soon as a stage has nothing to add:
// first colours and fonts, then the picture layer and the grain. The layer's settings come from
// the theme argument but the picture name from the context's World, so the two agree only when the
// pointer is that World's own theme.
std::string render_reader_theme_css(const model::WorldTheme* theme, const ReaderRenderContext& context) {
  if (!theme) return {};
  const auto& c = theme->colors;
  // Kept in a variable because the veil below is built from the same checked colour.
  const std::string background = safe_colour(c.background, "#f5efe3");
  std::string out =
      ":root{--background:" + background + ";--surface:" + safe_colour(c.surface, "#fbf7ee") +
      ";--text:" + safe_colour(c.text, "#211a12") + ";--muted:" + safe_colour(c.muted, "#574d40") +
      ";--accent:" + safe_colour(c.accent, "#923226") + ";--body:" + font_stack(theme->body_font) +
      ";--heading:" + font_stack(theme->heading_font) + "}";
  if (!theme->atmosphere || theme->atmosphere->mode == "off") return out;
  const auto& atmosphere = *theme->atmosphere;
  // Built-in scene pictures are not carried by this build: a bundled atmosphere draws no layer.
  auto name = atmosphere_picture_name(context.world);
  if (!name) return out;
  // This only reads what was loaded before. A name without a loaded picture leaves the colours and
  // fonts in force and draws no layer.
  auto picture = context.pictures.loaded.find(*name);
  if (picture == context.pictures.loaded.end()) return out;
  // Quiet mode scales the strength down: an intensity of 0.8 becomes an opacity of 0.28.
  const double opacity = atmosphere.intensity * (atmosphere.mode == "quiet" ? 0.35 : 1.0);
  // The overlay fraction becomes an alpha byte: 0.5 gives 127.5, which rounds to 128.
  double veil_value = std::round(atmosphere.overlay * 255);
  // The negated comparison also catches a value that is not a number, for which every ordering
  // test is false; converting that to int would be undefined.
  if (!(veil_value >= 0)) veil_value = 0;
  // With this limit both halves of the byte stay within 0 to 15, the valid indexes of the digit
  // table.
  if (veil_value > 255) veil_value = 255;
  static constexpr char digits[] = "0123456789abcdef";
  const int v = static_cast<int>(veil_value);
  // The high half comes first, so 128 gives the digits 8 and 0, and the background #f5efe3 becomes
  // the veil #f5efe380.
  const std::string veil = background + digits[v >> 4] + digits[v & 15];
  // The gradient uses the veil colour at both ends, which makes it a flat tint, and it is listed
  // first because the first background image lies on top. The layer reaches 30px past the window
  // to push the faded rim of a blur out of sight. The html element needs its own background, or
  // the body's would be spread over the whole canvas. As it is, the body stays opaque above the
  // layer and the picture shows around the text column.
  out +=
      "html{isolation:isolate;background:var(--background)}html::before{content:'';position:fixed;inset:-"
      "30px;"
      "z-index:-1;pointer-events:none;background-image:linear-gradient(" +
      veil + "," + veil + "),url('" + picture->second.data_url +
      "');background-size:cover;background-position:" + art::number(atmosphere.focal_x) + "% " +
      art::number(atmosphere.focal_y) + "%;filter:blur(" + art::number(atmosphere.blur) +
      "px);opacity:" + art::number(opacity) + "}body{background:var(--background)}";
  // The grain has the same depth as the picture but comes later in the tree, so it is painted over
  // it. It is a small noise tile whose edges are stitched to repeat without seams. The number sign
  // inside the address must stay percent-encoded, because a bare one would start a fragment and
  // cut the image off.
  out += "html::after{content:'';position:fixed;inset:0;z-index:-1;pointer-events:none;opacity:" +
         art::number(atmosphere.grain) +
         ";background-image:url(\"data:image/svg+xml,%3Csvg viewBox='0 0 180 180' "
         "xmlns='http://www.w3.org/2000/svg'%3E%3Cfilter id='g'%3E%3CfeTurbulence type='fractalNoise' "
         "baseFrequency='.75' numOctaves='3' stitchTiles='stitch'/%3E%3C/filter%3E%3Cpath fill='%23fff' "
         "filter='url(%23g)' opacity='.55' d='M0 0h180v180H0z'/%3E%3C/svg%3E\")}@media print, "
         "(forced-colors:active){html::before,html::after{display:none}}";
  return out;
}

// The section starts hidden, with an empty status line and result list, so nothing of it shows
// until a script lifts the attribute. The result and empty messages travel in data attributes,
// which keeps translated wording out of the script. The ids are also used by the base and print
// sheets, so renaming one means changing them there.
std::string render_reader_search_section(const Labels& labels) {
  return "<section id=\"reader-search\" hidden aria-label=\"" + html_escape(labels.search) +
         "\" data-results=\"" + html_escape(labels.search_results) + "\" data-empty=\"" +
         html_escape(labels.search_empty) + "\"><label for=\"reader-query\">" + html_escape(labels.search) +
         "</label><p id=\"reader-search-hint\">" + html_escape(labels.search_hint) +
         "</p><input id=\"reader-query\" type=\"search\" maxlength=\"256\" "
         "aria-describedby=\"reader-search-hint\" "
         "autocomplete=\"off\"><button type=\"button\" data-clear>" +
         html_escape(labels.search_clear) + "</button><p role=\"status\" aria-live=\"polite\"></p><ol></ol>" +
         "<button type=\"button\" data-more hidden>" + html_escape(labels.search_more) +
         "</button></section>";
}

}  // namespace sorvel::exporting::world_reader

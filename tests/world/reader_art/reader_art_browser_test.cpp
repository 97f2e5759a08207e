// A board with junctions and routed connectors and a GLB model, written by the reader's fragments
// into a small standalone page under the reader's content security policy, opened by headless
// Chromium with no network: no console message, no policy violation, the viewer reports the model
// ready and the screenshot shows it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/world_reader/canvas/reader_canvases.hpp"
#include "src/export/world_reader/models/reader_models.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/support/files.hpp"
#include "tests/world/reader_art/board_fixtures.hpp"
#include "tests/world/reader_art/glb_fixture.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

namespace fs = std::filesystem;
using namespace sorvel::testing;

// The same string names the file written under world/, the entity's reference model and the
// selection's model reference. The three must stay equal, or the renderer is asked for a model
// that is not on disk.
constexpr const char* kAsset = "model-0b7c3a52-2a4f-4c1e-9d7e-3f1b2c4d5e6f.glb";

// Expects photo.png to be in the loaded pictures already, since an unloaded picture is reported as
// an issue and here any issue fails the test. The nodes are changed by position afterwards, 5
// being the photo and 3 the swatch, so a card inserted before them shifts both edits.
std::string board_fragment(ReaderPictures& pictures) {
  model::World world;
  world.entities = {entity("e1", "Ada"), entity("e2", "Bryn"), entity("e3", "Cato")};
  model::WorldBoard board;
  board.id = "plot";
  board.name = "Plot";
  board.nodes = {entry_card("a", "e1", 0, 0),
                 entry_card("b", "e2", 600, 0),
                 entry_card("c", "e3", 300, 400),
                 node("wall", WorldBoardNodeKind::swatch, 300, -60, 104, 240),
                 node("j", WorldBoardNodeKind::junction, 450, 300),
                 node("photo", WorldBoardNodeKind::image, 700, 300)};
  board.nodes[5].image = "photo.png";
  board.nodes[5].frame = "polaroid";
  board.nodes[3].palette = {"#336699", "#993366"};
  // The three links take one route each: elbow, straight and curved. Junction j gets a link in
  // from b and a link out to c, which keeps it from being dropped as dangling.
  model::WorldBoardEdge through = edge("a", "b");
  through.route = model::WorldBoardEdgeRoute::elbow;
  through.appearance = model::WorldBoardEdgeAppearance{model::EdgeArrows::end, model::EdgePattern::solid,
                                                       model::EdgeTone::teal, model::EdgeWeight::bold};
  model::WorldBoardEdge to_junction = edge("b", "j");
  to_junction.route = model::WorldBoardEdgeRoute::straight;
  model::WorldBoardEdge from_junction = edge("j", "c");
  from_junction.route = model::WorldBoardEdgeRoute::curved;
  board.edges = {through, to_junction, from_junction};
  board.groups = {model::WorldBoardGroup{"g", "Family", 0, 0, {"a", "c"}, {}, false, ""}};
  world.boards = {board};
  // All three entities are admitted, because a card bound to an entity outside this set is left
  // out along with its links.
  const EntrySet entries{"e1", "e2", "e3"};
  const std::vector<std::string> names{"photo.png"};
  std::vector<ReaderCanvasSummary> summaries;
  // ADD_FAILURE records the failure and carries on, so it can be used in a callback on the way to
  // a function that returns a string, where a fatal assertion would not compile.
  ReaderImageScope images{names, pictures, "Unavailable",
                          [](std::string_view code, std::string_view ref, bool) {
                            ADD_FAILURE() << "issue " << code << " " << ref;
                          }};
  CanvasScope scope{world,
                    entries,
                    std::nullopt,
                    false,
                    {"Unavailable", "Empty", "Cards", "Groups", "Picture", "Swatch", "Back"},
                    images,
                    summaries,
                    [](std::string_view id, std::string_view text) {
                      return "<a href=\"#" + std::string(id) + "\">" + std::string(text) + "</a>";
                    }};
  model::WikiPageBlock block;
  block.kind = "canvas";
  block.source_id = "plot";
  return render_reader_canvases(scope, block);
}

// A policy hash is the base64 of the raw digest bytes, while the hash function returns hex text,
// so the text is turned back into bytes first: "4a6f" gives 0x4a and 0x6f, the two characters
// "Jo". An odd last digit is ignored, and std::stoi throws on a pair that does not start with a
// hex digit.
std::string hex_bytes(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// Returns only what the command writes to standard output; standard error goes wherever the
// command redirects it. The exit status is dropped and a pipe that cannot be opened gives an empty
// string, so callers must check for text that proves success. pclose waits for the command, so two
// runs never overlap in the shared browser profile.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(ReaderArtInBrowser, BoardAndModelOpenCleanlyAndTheModelIsShown) {
  const fs::path root = fs::path(SORVEL_BINARY_DIR) / "test-output" / "reader-art-browser";
  // Clears the previous run's screenshot, logs and browser profile, so that an old picture cannot
  // satisfy the pixel counts below.
  fs::remove_all(root);
  fs::create_directories(root / "world");
  // Each file is written through a temporary stream, which is flushed and closed at the end of its
  // own statement, so the contents are complete before anything reads them.
  std::ofstream(root / "world.json") << "{}";
  std::ofstream(root / "world" / kAsset, std::ios::binary) << cube_glb();

  model::World world;
  model::WorldEntity tower = entity("e1", "Tower");
  tower.reference_model = model::WorldReferenceModel{kAsset, "Tower", std::nullopt};
  world.entities = {tower};
  model::world_reader::Selection selection;
  selection.entry_ids = {"e1"};
  selection.model_references = {{"e1", kAsset}};
  ModelLabels labels;
  // Every label is its own key, which is why a failed viewer would show the literal word "error"
  // that the status check below looks for.
  for (const char* key : {"open", "close", "loading", "hint", "controls", "expand", "collapse", "fit",
                          "zoomIn", "zoomOut", "rotate", "animation", "play", "pause", "error"})
    labels[key] = key;
  AssetDigests digests;
  auto models = render_reader_models(root / "world.json", world, selection, labels, digests,
                                     [](const model::WorldEntity&) { return true; });
  ASSERT_TRUE(models) << models.error();
  auto script = render_reader_model_script(*models);
  ASSERT_TRUE(script);

  // A green picture, loaded as the driver loads one, defined once in the sprite.
  ReaderPictures pictures;
  // The buffer holds 48 * 32 * 4 = 6144 zero bytes; setting bytes 1 and 3 of each pixel leaves red
  // and blue at 0 and makes it opaque pure green.
  domain::RgbaPicture green{48, 32, std::vector<std::uint8_t>(48 * 32 * 4, 0)};
  for (std::size_t i = 0; i < green.pixels.size(); i += 4) green.pixels[i + 1] = green.pixels[i + 3] = 255;
  pictures.loaded["photo.png"] = {"data:image/png;base64," + base64_encode(*domain::encode_png(green)), 48,
                                  32};
  // Rendered into its own string first because rendering records the pictures used in the object
  // that the sprite is then written from. Inside the long concatenation below, the order of the
  // two calls would not be guaranteed.
  const std::string board = board_fragment(pictures);
  // The page's own small script presses the start button, as a reader would.
  const std::string press =
      "document.addEventListener('DOMContentLoaded',()=>document.querySelector('.reader-model-start').click()"
      ")";
  // The policy admits an inline script only by the digest of its exact text, so this is computed
  // from the very string placed between the script tags; one changed character would block it.
  const std::string press_digest = base64_encode(hex_bytes(persistence::content_hash_hex(press)));
  const std::string page =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta "
      "http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; script-src 'sha256-" +
      reader_model_viewer_digest() + "' 'sha256-" + press_digest +
      "'; script-src-attr 'none'; style-src 'unsafe-inline'; img-src data: blob:; font-src 'none'; "
      "connect-src "
      "blob:; object-src 'none'; base-uri 'none'; form-action 'none'\"><title>Board and model</title><style>"
      "body{margin:0;background:#fff}.reader-model{width:640px;margin:0}" +
      std::string(reader_model_styles()) + "</style></head><body>" + render_reader_asset_sprite(pictures) +
      "<main>" + render_reader_model_figure("e1", "Tower", selection, labels) + board + "</main>" + *script +
      "<script>" + press + "</script></body></html>";
  std::ofstream(root / "page.html") << page;

  // No network: every host name resolves to nothing and no proxy is asked.
  const std::string chromium =
      "timeout 120 chromium --headless --no-sandbox --no-first-run --no-proxy-server "
      "--host-resolver-rules=\"MAP * ~NOTFOUND\" --use-angle=swiftshader --enable-unsafe-swiftshader "
      "--window-size=1280,1700 --virtual-time-budget=10000 --enable-logging=stderr --v=0 --user-data-dir=" +
      (root / "profile").string() + " ";
  const std::string url = "file://" + (root / "page.html").string();
  // The document is dumped after the scripts have run, with up to ten seconds of virtual time for
  // the model to load.
  const std::string dom = run(chromium + "--dump-dom " + url + " 2>" + (root / "dom.log").string());
  // This check also guards the ones that look for absent text: if the browser never started, the
  // dump is empty and they would pass on their own.
  EXPECT_NE(dom.find("data-model-ready=\"true\""), std::string::npos)
      << "the viewer did not report the model";
  EXPECT_EQ(dom.find("<p class=\"reader-model-status\" role=\"status\">error</p>"), std::string::npos);
  run(chromium + "--screenshot=" + (root / "screenshot.png").string() + " " + url + " 2>" +
      (root / "shot.log").string());
  // Logging to standard error puts page console messages, policy violations among them, into these
  // files on lines marked CONSOLE.
  for (const char* log : {"dom.log", "shot.log"}) {
    const std::string text = test_support::slurp(root / log);
    EXPECT_EQ(text.find("CONSOLE"), std::string::npos) << log << ":\n" << text;
  }

  // The model viewer fills the top-left of the page: its red cube must be there.
  const auto shot = domain::decode_raster_rgba(test_support::slurp(root / "screenshot.png"));
  ASSERT_TRUE(shot) << "no screenshot";
  std::size_t red = 0;
  // The region is 640 wide like the figure's style, and is clamped to the real picture so the
  // pixel index stays inside the buffer. For x = 2, y = 1 in a 1280 wide shot the offset is (1280
  // + 2) * 4 = 5128.
  for (std::uint32_t y = 0; y < std::min<std::uint32_t>(shot->height, 700); ++y) {
    for (std::uint32_t x = 0; x < std::min<std::uint32_t>(shot->width, 640); ++x) {
      const std::uint8_t* p = &shot->pixels[(std::size_t{y} * shot->width + x) * 4];
      // The bounds are loose because shading changes the red of each face; the white background
      // fails on its green and blue.
      if (p[0] > 120 && p[1] < 80 && p[2] < 80) ++red;
    }
  }
  EXPECT_GT(red, 2000u) << "the model is not visible in " << (root / "screenshot.png");
  // Below it, the board's picture card shows its picture through the sprite.
  std::size_t green_pixels = 0;
  // The whole page is searched. The source has only 48 * 32 = 1536 pixels, so more than 10,000
  // green ones means it was enlarged to fill its card.
  for (std::size_t i = 0; i + 3 < shot->pixels.size(); i += 4)
    if (shot->pixels[i] < 40 && shot->pixels[i + 1] > 200 && shot->pixels[i + 2] < 40) ++green_pixels;
  EXPECT_GT(green_pixels, 10'000u) << "the picture card is empty";

  // Printing an expanded model: the page prints with the figure in its place, then the expanded
  // view and the focus come back.
  const std::string print =
      "document.addEventListener('DOMContentLoaded',()=>{"
      "document.querySelector('.reader-model-start').click();"
      "const wait=setInterval(()=>{"
      "const figure=document.querySelector('.reader-model');"
      "if(figure.dataset.modelReady!=='true')return;clearInterval(wait);"
      "figure.querySelector('.reader-model-expand').click();"
      "const rotate=figure.querySelector('.reader-model-rotate');rotate.focus();"
      "dispatchEvent(new Event('beforeprint'));"
      "const printed=!document.querySelector('dialog.reader-model-dialog');"
      "dispatchEvent(new Event('afterprint'));"
      "const dialog=document.querySelector('dialog.reader-model-dialog');"
      "document.body.dataset.printRestored=String(printed&&!!dialog&&dialog.open&&"
      "document.activeElement===rotate);"
      "},50)})";
  const std::string print_digest = base64_encode(hex_bytes(persistence::content_hash_hex(print)));
  std::string print_page = page;
  // The digest and the script must be swapped together, or the policy would block the new script.
  // The 17 extra characters in the second replacement are the 8 of the opening tag and the 9 of
  // the closing one.
  print_page.replace(print_page.find(press_digest), press_digest.size(), print_digest);
  print_page.replace(print_page.find("<script>" + press + "</script>"), press.size() + 17,
                     "<script>" + print + "</script>");
  std::ofstream(root / "print.html") << print_page;
  const std::string printed = run(chromium + "--dump-dom file://" + (root / "print.html").string() + " 2>" +
                                  (root / "print.log").string());
  // The script sets the attribute only once the model is ready, so a missing attribute means it
  // never got that far, while "false" means the dialog or the focus was not restored.
  EXPECT_NE(printed.find("data-print-restored=\"true\""), std::string::npos)
      << printed.substr(0, std::min<std::size_t>(printed.size(), 400));
  const std::string print_log = test_support::slurp(root / "print.log");
  EXPECT_EQ(print_log.find("CONSOLE"), std::string::npos) << print_log;
}

}  // namespace
}  // namespace sorvel::exporting::world_reader::art

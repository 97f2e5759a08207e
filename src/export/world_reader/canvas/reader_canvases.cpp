/*
 * Turns one canvas block into HTML: an SVG picture of the board, then lists that carry its words.
 * render_reader_canvases finds the board, has prepare_reader_canvas pick what is kept, and works
 * out group frames, connector routes and the view box before it writes any SVG, since the box
 * depends on the others. The small helpers return a markup fragment, a colour or a card's words.
 * Issues and pictures go through scope.images, and each prepared board adds one summary to
 * scope.summaries, whose length also numbers the gradient ids.
 */
#include "src/export/world_reader/canvas/reader_canvases.hpp"

#include <algorithm>
#include <map>

#include "src/domain/world/operations/ordering.hpp"
#include "src/export/world_reader/canvas/board_geometry.hpp"
#include "src/export/world_reader/canvas/canvas_connectors.hpp"
#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

using art::number;

// A missing ground counts as plain and takes the last colour. Tint, colour and image grounds use
// their own colour when it is a valid hex one and otherwise fall back to that same last colour, so
// connectors have a hex colour to be contrasted against.
std::string paper_colour(const std::optional<model::WorldBoardGround>& ground) {
  const std::string kind = ground ? ground->kind : "plain";
  if (kind == "cork") return "#C4A06A";
  if (kind == "grid") return "#1D2530";
  if (kind == "linen") return "#E8E3D6";
  if (kind == "kraft") return "#C9A882";
  if (kind == "slate") return "#2E3338";
  if (kind == "parchment") return "#EDE2C8";
  // The empty test is needed because is_canvas_hex_color accepts an empty string, which would
  // leave the board without a paper colour.
  if ((kind == "tint" || kind == "colour" || kind == "image") && !ground->color.empty() &&
      is_canvas_hex_color(ground->color))
    return ground->color;
  return "#F4F2ED";
}

std::string rect(double x, double y, double w, double h, std::string_view fill) {
  return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) + "\" height=\"" +
         number(h) + "\" fill=\"" + html_escape(fill) + "\"/>";
}

std::string stroke_path(const CanvasStroke& stroke) {
  std::string d;
  for (std::size_t k = 0; k < stroke.points.size(); ++k) {
    if (k) d += ' ';
    d += (k == 0 ? "M" : "L") + number(stroke.points[k][0]) + " " + number(stroke.points[k][1]);
  }
  // A path with only a move draws nothing, so a single point gets a line to itself and the round
  // caps show it as a dot. A lone point at 5, 8 becomes a move to 5 8 and a line to 5 8.
  if (stroke.points.size() == 1) d += " L" + number(stroke.points[0][0]) + " " + number(stroke.points[0][1]);
  return "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + html_escape(stroke.color) + "\" stroke-width=\"" +
         number(stroke.width) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
}

std::string card_body(const CanvasCard& card, const ReaderPictures& pictures) {
  if (card.kind == WorldBoardNodeKind::image) {
    // The picture sits inside the frame, whose lower edge can differ from the other three. With an
    // inset of 10 and a bottom inset of 30, a 260 by 200 card leaves 240 by 160. The clamp to 0
    // keeps a small card from giving a negative size. An unframed picture is fitted whole (meet),
    // a framed one fills its opening and is cropped (slice).
    const FrameStyle frame = image_frame_style(card.frame);
    std::string out;
    if (frame.paper)
      out += "<rect x=\"" + number(card.x) + "\" y=\"" + number(card.y) + "\" width=\"" + number(card.w) +
             "\" height=\"" + number(card.h) + "\" fill=\"" + std::string(*frame.paper) +
             "\" stroke=\"#d8d2c6\"/>";
    out += render_placed_picture(pictures, card.image, card.x + frame.inset, card.y + frame.inset,
                                 std::max(card.w - 2 * frame.inset, 0.0),
                                 std::max(card.h - frame.inset - frame.bottom_inset, 0.0),
                                 card.frame.empty() ? "meet" : "slice");
    return out;
  }
  if (card.kind == WorldBoardNodeKind::swatch) {
    std::vector<std::string> colours;
    if (!card.color.empty()) colours.push_back(card.color);
    for (const std::string& c : card.palette)
      if (!c.empty()) colours.push_back(c);
    // With no colour set, one grey strip is drawn, which also keeps the division below from
    // dividing by zero. Four colours on a 104 wide card give strips of 26.
    if (colours.empty()) colours.push_back("#888888");
    const double width = card.w / static_cast<double>(colours.size());
    std::string out;
    for (std::size_t i = 0; i < colours.size(); ++i)
      out += rect(card.x + static_cast<double>(i) * width, card.y, width, card.h, colours[i]);
    return out;
  }
  return board_node_shape_svg(card);
}

// A card's words in the lists: its label, else the word for its kind.
std::string_view card_text(const CanvasCard& card, const CanvasLabels& labels) {
  // The view points into the card or the labels, so both must outlive its use. A kind without a
  // word of its own, such as an unlabelled junction at the end of a link, gets canvas_cards.
  if (!card.label.empty()) return card.label;
  return card.kind == WorldBoardNodeKind::swatch  ? labels.canvas_swatch
         : card.kind == WorldBoardNodeKind::image ? labels.canvas_image
                                                  : labels.canvas_cards;
}

}  // namespace

// Each refusal pushes an issue and returns the unavailable paragraph alone, dropping markup built
// so far. The summary is pushed as soon as the board is prepared, so a canvas later refused for
// its pictures still has one.
std::string render_reader_canvases(CanvasScope& scope, const model::WikiPageBlock& block) {
  const CanvasLabels& labels = scope.labels;
  const std::string unavailable = "<p class=\"unavailable\">" + html_escape(labels.unavailable) + "</p>";
  const std::string& source = block.source_id;
  const model::WorldBoard* board = nullptr;
  std::size_t found = 0;
  // The loop runs on after a match so that a duplicate id is noticed: with found at 2 the board is
  // refused instead of one of the two being picked.
  for (const model::WorldBoard& b : scope.world.boards) {
    if (b.id == source) {
      board = &b;
      ++found;
    }
  }
  if (source.empty() || source.starts_with("__") || found != 1) {
    scope.images.push_issue("canvasUnavailable", source, true);
    return unavailable;
  }
  auto prepared =
      prepare_reader_canvas(scope.world, *board, scope.entries, scope.horizon, scope.include_drawings);
  if (!prepared) {
    scope.images.push_issue("canvasGeometry", source, true);
    return unavailable;
  }
  const PreparedCanvas& canvas = *prepared;
  // These cards had a binding that did not resolve. They are reported one by one, but the rest of
  // the canvas is still drawn.
  for (const std::string& id : canvas.excluded) scope.images.push_issue("canvasUnavailable", id, false);

  const std::string title = block.title.empty() ? board->name : block.title;
  ReaderCanvasSummary summary;
  summary.title = title;
  summary.cards = static_cast<std::uint64_t>(
      std::count_if(canvas.cards.begin(), canvas.cards.end(),
                    [](const CanvasCard& c) { return c.kind != WorldBoardNodeKind::junction; }));
  summary.groups = canvas.groups.size();
  summary.connections = canvas.connectors.size();
  summary.drawings = canvas.strokes.size();
  summary.excluded_cards = canvas.excluded_cards;
  summary.excluded_connections = canvas.excluded_connections;
  summary.excluded_drawings = canvas.excluded_drawings;
  scope.summaries.push_back(std::move(summary));

  std::string out;
  if (block.title.empty()) out += "<h2>" + html_escape(board->name) + "</h2>";
  // Connectors need no test here: each has both ends among the kept cards, so a canvas without
  // cards has none.
  if (canvas.cards.empty() && canvas.groups.empty() && canvas.strokes.empty())
    return out + "<p>" + html_escape(labels.canvas_empty) + "</p>";

  const std::optional<model::WorldBoardGround>& ground = board->ground;
  std::set<std::string, std::less<>> names = canvas_picture_names(canvas.cards);
  const bool ground_picture = ground && ground->kind == "image" && !ground->image.empty();
  if (ground_picture) names.insert(ground->image);
  // The returned markup is thrown away; what matters is pictures.loaded, which the next loop
  // tests. All names are tried first, and then a single one that is not loaded refuses the whole
  // canvas.
  for (const std::string& name : names) render_reader_image(scope.images, name, "");
  for (const std::string& name : names) {
    if (!scope.images.pictures.loaded.contains(name)) {
      scope.images.push_issue("canvasImagesRequired", source, true);
      return unavailable;
    }
  }

  const auto rects = canvas_group_rects(canvas);
  const std::vector<Polyline> routes = route_canvas_edges(canvas);
  const ViewBox view = board_view_bounds(canvas.cards, rects, routes, canvas.strokes);
  const std::string paper = paper_colour(ground);

  out += "<figure class=\"reader-canvas\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         number(view.width) + "\" height=\"" + number(view.height) + "\" viewBox=\"" + number(view.x) + " " +
         number(view.y) + " " + number(view.width) + " " + number(view.height) +
         "\" role=\"img\" aria-label=\"" + html_escape(title) + "\">";
  // The fill may become a gradient reference below, while paper stays a plain colour because
  // draw_canvas_edge needs one to contrast against. On a gradient that is the top colour.
  std::string fill = paper;
  if (ground && ground->kind == "tint" && !ground->color2.empty() && is_canvas_hex_color(ground->color2)) {
    // This board's summary is already in the list, so the count differs from canvas to canvas and
    // the ids stay distinct. Starting from an empty list, the first canvas gets canvas-ground-1.
    const std::string id = "canvas-ground-" + std::to_string(scope.summaries.size());
    out += "<defs><linearGradient id=\"" + id +
           "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" + html_escape(paper) +
           "\"/><stop offset=\"1\" stop-color=\"" + html_escape(ground->color2) +
           "\"/></linearGradient></defs>";
    fill = "url(#" + id + ")";
  }
  // SVG paints in document order, so the sequence from here on sets the layers: ground, ground
  // picture, drawings, group frames, connectors, cards. Cards therefore cover the connectors that
  // run beneath them.
  out += rect(view.x, view.y, view.width, view.height, fill);
  if (ground_picture)
    out += render_placed_picture(scope.images.pictures, ground->image, view.x, view.y, view.width,
                                 view.height, "slice");
  for (const CanvasStroke& stroke : canvas.strokes) out += stroke_path(stroke);

  std::vector<std::pair<std::size_t, const CanvasGroup*>> ordered;
  // The number is fixed before sorting, so the G label in the picture matches the group list
  // further down, which walks canvas.groups in its own order.
  for (std::size_t k = 0; k < canvas.groups.size(); ++k) ordered.emplace_back(k + 1, &canvas.groups[k]);
  std::map<std::string, domain::GroupBox> boxes;
  for (const auto& [id, r] : rects) boxes.emplace(id, domain::GroupBox{r.x, r.y, r.width, r.height});
  // Larger frames are painted first so that a smaller one nested inside stays on top. The stable
  // sort leaves groups that compare equal in board order.
  std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
    return domain::larger_group_first(boxes, a.second->id, b.second->id);
  });
  for (const auto& [k, group] : ordered) {
    const persistence::BoardRect& r = rects.at(group->id);
    out +=
        "<rect x=\"" + number(r.x) + "\" y=\"" + number(r.y) + "\" width=\"" + number(r.width) +
        "\" height=\"" + number(r.height) +
        "\" rx=\"10\" fill=\"#d7be94\" fill-opacity=\".1\" stroke=\"#777\" stroke-width=\"2\"/><text x=\"" +
        number(r.x + 12) + "\" y=\"" + number(r.y + 26) +
        "\" font-size=\"14\" font-family=\"sans-serif\" fill=\"#fff\" stroke=\"#111\" stroke-width=\"2\" "
        "paint-order=\"stroke\">G" +
        std::to_string(k) + "</text>";
  }
  for (std::size_t i = 0; i < routes.size() && i < canvas.connectors.size(); ++i)
    out += draw_canvas_edge(canvas.connectors[i], paper, routes[i]);

  // Junctions are drawn but take no number. The ordered list below skips them too, which keeps its
  // numbering in step with the picture: card, junction, card gives 1 and 2 in both places.
  std::size_t counter = 0;
  for (const CanvasCard& card : canvas.cards) {
    if (card.kind == WorldBoardNodeKind::junction) {
      out += board_node_shape_svg(card);
      continue;
    }
    ++counter;
    // The card turns about its own centre, and its number is in the same group, so it turns with
    // it.
    out += "<g transform=\"rotate(" + number(card.rotation) + " " + number(card.x + card.w / 2) + " " +
           number(card.y + card.h / 2) + ")\">";
    out += card_body(card, scope.images.pictures);
    // A shaped card has its number near the centre, as an ellipse or diamond leaves its corners
    // empty; others have it at the top left. On a 216 by 112 card at 0, 0 that is 102, 63 against
    // 12, 28.
    const double nx = card.shape ? card.x + card.w / 2 - 6 : card.x + 12;
    const double ny = card.shape ? card.y + card.h / 2 + 7 : card.y + 28;
    out += "<text x=\"" + number(nx) + "\" y=\"" + number(ny) +
           "\" font-family=\"sans-serif\" font-size=\"20\" fill=\"#fff\" stroke=\"#111\" stroke-width=\"3\" "
           "paint-order=\"stroke\">" +
           std::to_string(counter) + "</text></g>";
  }
  out += "</svg></figure>";

  if (!canvas.cards.empty()) {
    out += "<h3>" + html_escape(labels.canvas_cards) + "</h3><ol>";
    for (const CanvasCard& card : canvas.cards) {
      if (card.kind == WorldBoardNodeKind::junction) continue;
      const std::string_view text = card_text(card, labels);
      // A card becomes a link only if it has an entry id and the caller supplied entry_link; an
      // empty function tests false. The plain text is escaped here, whereas entry_link receives
      // the words as they are.
      out += "<li>" +
             (card.link && scope.entry_link ? scope.entry_link(*card.link, text) : html_escape(text)) +
             "</li>";
    }
    out += "</ol>";
  }
  if (!canvas.groups.empty()) {
    out += "<h3>" + html_escape(labels.canvas_groups) + "</h3><ul>";
    for (std::size_t k = 0; k < canvas.groups.size(); ++k)
      out += "<li>G" + std::to_string(k + 1) + " \u2014 " + html_escape(canvas.groups[k].name) + "</li>";
    out += "</ul>";
  }
  // A link's words are given here, never inside the picture, where they would be cut off at its
  // edges and read by no screen reader.
  std::string links;
  for (const CanvasConnector& connector : canvas.connectors) {
    if (connector.label.empty()) continue;
    const auto from = std::find_if(canvas.cards.begin(), canvas.cards.end(),
                                   [&](const CanvasCard& card) { return card.id == connector.from; });
    const auto to = std::find_if(canvas.cards.begin(), canvas.cards.end(),
                                 [&](const CanvasCard& card) { return card.id == connector.to; });
    // Both iterators are dereferenced below, so a connector with an end that is not among the
    // cards is passed over.
    if (from == canvas.cards.end() || to == canvas.cards.end()) continue;
    links += "<li>" + html_escape(card_text(*from, labels)) + " \u2014 " + html_escape(connector.label) +
             " \u2014 " + html_escape(card_text(*to, labels)) + "</li>";
  }
  // The items are gathered first so that the heading appears only if at least one connector has a
  // label.
  if (!links.empty()) out += "<h3>" + html_escape(labels.canvas_links) + "</h3><ul>" + links + "</ul>";
  out += "<p><a href=\"#contents\">" + html_escape(labels.back_to_contents) + "</a></p>";
  return out;
}

}  // namespace sorvel::exporting::world_reader::art

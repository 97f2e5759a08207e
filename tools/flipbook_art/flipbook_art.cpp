// Draws the frames of the print edition's flip-book animations: for each preset, 14 pictures
// "<folder>/<preset>/<nn>.png" (nn from 00), dark shapes on a transparent ground, that move a
// little from one frame to the next so that the figure seems to move as the leaves are flicked.
// The typesetter places one frame per leaf in the outer margin and flattens it onto the paper.
//
// Usage: sorvel_flipbook_art FOLDER
#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
// write_frame divides by this to get t, and typewriter_keys multiplies by it to get the frame
// number back, so both must keep using the same constant.
constexpr int frames_per_preset = 14;
constexpr int side = 192;  // pixels; the typesetter sets a frame 12 mm wide

// t runs from 0 to just below 1 over the 14 frames; wave(t) from -1 to 1 and back once.
double wave(double t) { return std::sin(2 * pi * t); }

// Adds a circle to the current path and leaves the fill or stroke to the caller, so several can
// share one fill. The new sub-path matters because cairo_arc would otherwise draw a straight line
// from the current point to the start of the arc.
void circle(cairo_t* cr, double x, double y, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * pi);
}

// Adds an ellipse to the path by scaling a unit circle. A zero scale would put the cairo context
// into an error state, so an ellipse with no width or height adds nothing. The path survives
// cairo_restore but the scale does not, so a later stroke has an even width all round.
void ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
  cairo_restore(cr);
}

void rect(cairo_t* cr, double x, double y, double w, double h) { cairo_rectangle(cr, x, y, w, h); }

// Adds a closed outline to the path without painting it. The order of the points matters when
// shapes share one fill: under cairo's default winding rule, overlapping outlines that run in
// opposite directions cancel and leave a hole.
void polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
    first = false;
  }
  cairo_close_path(cr);
}

// Strokes at once, unlike the shape helpers above. cairo_stroke paints and clears the whole
// current path, so shapes that are still pending must be filled before this is called. The width
// and the round cap stay set on the context afterwards.
void line(cairo_t* cr, double x0, double y0, double x1, double y1, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

void ink(cairo_t* cr, double grey) { cairo_set_source_rgba(cr, grey, grey, grey, 1); }

void butterfly(cairo_t* cr, double t) {
  const double open = 0.25 + 0.75 * std::fabs(std::cos(pi * t));  // the wings beat twice
  ink(cr, 0.15);
  // Offset and radius shrink by the same factor, so the inner edge of each wing stays at 96 -/+ 2
  // * open, behind the body, which is 7 wide on each side. With open = 1 the upper left wing spans
  // 22 to 94; with open = 0.25 it spans 77.5 to 95.5.
  ellipse(cr, 96 - 38 * open, 76, 36 * open, 30);
  ellipse(cr, 96 + 38 * open, 76, 36 * open, 30);
  ellipse(cr, 96 - 26 * open, 122, 24 * open, 22);
  ellipse(cr, 96 + 26 * open, 122, 24 * open, 22);
  cairo_fill(cr);
  ink(cr, 0);
  ellipse(cr, 96, 100, 7, 44);
  cairo_fill(cr);
  line(cr, 94, 58, 80, 30, 3);
  line(cr, 98, 58, 112, 30, 3);
}

void racing_car(cairo_t* cr, double t) {
  // At frame 0 the nose, x + 60, only touches the left edge, so that frame is blank. At frame 13 x
  // is about 219 and the tail, x - 50, is still inside the square.
  const double x = -60 + 300 * t;
  ink(cr, 0.1);
  polygon(cr, {{x - 50, 120},
               {x - 46, 96},
               {x - 14, 92},
               {x, 74},
               {x + 30, 74},
               {x + 46, 94},
               {x + 60, 100},
               {x + 60, 120}});
  cairo_fill(cr);
  ink(cr, 0);
  circle(cr, x - 30, 122, 13);
  circle(cr, x + 36, 122, 13);
  cairo_fill(cr);
  for (int i = 0; i < 3; ++i) line(cr, x - 90 - 8 * i, 90 + 12 * i, x - 60 - 8 * i, 90 + 12 * i, 3);
}

void sailing_ship(cairo_t* cr, double t) {
  const double roll = 0.12 * wave(t), x = 96 + 10 * wave(t);
  ink(cr, 0.3);
  rect(cr, 0, 150, side, 42);
  cairo_fill(cr);
  cairo_save(cr);
  // Moves the origin to the foot of the mast before turning, so hull, mast and sails roll together
  // around that point, by at most 0.12 radian or about 7 degrees. The sea is painted earlier and
  // stays level.
  cairo_translate(cr, x, 140);
  cairo_rotate(cr, roll);
  ink(cr, 0.05);
  polygon(cr, {{-60, 0}, {60, 0}, {44, 22}, {-44, 22}});
  cairo_fill(cr);
  line(cr, 0, 0, 0, -110, 4);
  ink(cr, 0.2);
  polygon(cr, {{4, -104}, {52, -14}, {4, -14}});
  polygon(cr, {{-4, -90}, {-46, -14}, {-4, -14}});
  cairo_fill(cr);
  cairo_restore(cr);
}

void howling_wolf(cairo_t* cr, double t) {
  const double lift = 10 * (0.5 + 0.5 * wave(t));
  ink(cr, 0.25);
  circle(cr, 150, 40, 22);
  cairo_fill(cr);
  ink(cr, 0.05);
  // Only the points of the head and neck carry lift. The feet, back and chest stay fixed, so the
  // neck stretches by up to 10 pixels while the body stands still.
  polygon(cr, {{40, 170},
               {60, 110},
               {88, 96 - lift},
               {104, 56 - lift},
               {114, 44 - lift},
               {118, 62 - lift},
               {108, 96},
               {132, 170}});
  cairo_fill(cr);
  polygon(cr, {{96, 70 - lift}, {100, 52 - lift}, {108, 66 - lift}});
  cairo_fill(cr);
}

void flying_dragon(cairo_t* cr, double t) {
  const double flap = wave(t), y = 100 + 8 * flap;
  ink(cr, 0.1);
  ellipse(cr, 96, y, 46, 14);
  // The body is filled before the wing is added to the path. The wing triangle reverses its
  // direction when flap changes sign, and in one shared path its overlap with the body would then
  // cancel to a hole. haunted_raven fills in the same order.
  cairo_fill(cr);
  polygon(cr, {{76, y - 6}, {96, y - 70 * flap}, {120, y - 8}});
  cairo_fill(cr);
  polygon(cr, {{140, y - 4}, {168, y - 18}, {160, y + 2}});
  cairo_fill(cr);
  line(cr, 50, y, 16, y + 20 * flap, 6);
  ink(cr, 0.5);
  circle(cr, 160, y - 12, 3);
  cairo_fill(cr);
}

void rising_rocket(cairo_t* cr, double t) {
  // y runs from 170 to about -6, so the nose leaves through the top while the fins and flame are
  // still in view at frame 13.
  const double y = 170 - 190 * t;
  ink(cr, 0.1);
  polygon(cr, {{96, y - 60}, {112, y - 30}, {112, y + 20}, {80, y + 20}, {80, y - 30}});
  polygon(cr, {{80, y}, {64, y + 26}, {80, y + 20}});
  polygon(cr, {{112, y}, {128, y + 26}, {112, y + 20}});
  cairo_fill(cr);
  ink(cr, 0.45);
  polygon(cr, {{86, y + 22}, {96, y + 50 + 8 * std::fabs(wave(3 * t))}, {106, y + 22}});
  cairo_fill(cr);
}

void haunted_raven(cairo_t* cr, double t) {
  const double flap = wave(t), x = 40 + 110 * t;
  ink(cr, 0.02);
  ellipse(cr, x, 100, 30, 12);
  cairo_fill(cr);
  polygon(cr, {{x - 10, 98}, {x + 6, 98 - 50 * flap}, {x + 16, 98}});
  cairo_fill(cr);
  polygon(cr, {{x + 28, 96}, {x + 44, 100}, {x + 28, 104}});
  cairo_fill(cr);
}

void quill_writing(cairo_t* cr, double t) {
  const double x = 40 + 100 * t, y = 130 + 6 * wave(3 * t);
  ink(cr, 0.35);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 30, 140);
  // Redraws the whole written line from its beginning in each frame, since no frame keeps anything
  // from the one before. At t = 0 the loop runs once and leaves a stroke 10 pixels long.
  for (double s = 0; s <= t; s += 0.02) cairo_line_to(cr, 40 + 100 * s, 140 + 6 * wave(3 * s));
  cairo_stroke(cr);
  ink(cr, 0.05);
  polygon(cr, {{x, y}, {x + 60, y - 100}, {x + 74, y - 96}, {x + 8, y - 6}});
  cairo_fill(cr);
}

void brewing_teacup(cairo_t* cr, double t) {
  ink(cr, 0.1);
  polygon(cr, {{50, 100}, {142, 100}, {130, 150}, {62, 150}});
  cairo_fill(cr);
  cairo_set_line_width(cr, 8);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 146, 118, 14, -pi / 2, pi / 2);
  cairo_stroke(cr);
  ink(cr, 0.5);
  for (int i = 0; i < 3; ++i) {
    // The three wisps run a third of a cycle apart, and fmod sends each one back to the rim when
    // it reaches the top. At frame 0 their lower ends are at y = 92, 72 and 52.
    const double x = 76 + 20 * i, rise = std::fmod(t + i / 3.0, 1.0);
    line(cr, x + 6 * wave(rise + i * 0.3), 92 - 60 * rise, x, 84 - 60 * rise, 4);
  }
}

void spinning_globe(cairo_t* cr, double t) {
  ink(cr, 0.1);
  cairo_set_line_width(cr, 5);
  circle(cr, 96, 96, 64);
  cairo_stroke(cr);
  for (int i = 0; i < 3; ++i) {
    const double phase = std::fmod(t + i / 3.0, 1.0), rx = 64 * std::fabs(std::cos(pi * phase));
    cairo_set_line_width(cr, 3);
    // At frame 7 the first meridian is seen edge-on and its radius is practically zero. The
    // minimum of 1 keeps it visible as a thin upright line.
    ellipse(cr, 96, 96, std::max(rx, 1.0), 64);
    cairo_stroke(cr);
  }
  line(cr, 32, 96, 160, 96, 3);
}

void rising_phoenix(cairo_t* cr, double t) {
  const double flap = wave(t), y = 140 - 60 * t;
  ink(cr, 0.3);
  polygon(cr, {{96, y}, {40, y - 50 * flap - 20}, {70, y + 4}});
  polygon(cr, {{96, y}, {152, y - 50 * flap - 20}, {122, y + 4}});
  cairo_fill(cr);
  ink(cr, 0.05);
  ellipse(cr, 96, y, 10, 26);
  polygon(cr, {{90, y + 20}, {96, y + 60}, {102, y + 20}});
  cairo_fill(cr);
}

void paper_airplane(cairo_t* cr, double t) {
  const double x = 20 + 150 * t, y = 120 - 40 * t + 10 * wave(t);
  ink(cr, 0.15);
  polygon(cr, {{x, y}, {x - 50, y - 26}, {x - 34, y}});
  cairo_fill(cr);
  ink(cr, 0.05);
  polygon(cr, {{x, y}, {x - 50, y + 10}, {x - 34, y}});
  cairo_fill(cr);
}

void baseball_swing(cairo_t* cr, double t) {
  // y grows downwards, so negative angles point up. The bat starts at -162 degrees, to the left
  // and slightly raised, passes overhead a third of the way through and ends at about 39 degrees,
  // low on the right.
  const double angle = -pi * 0.9 + pi * 1.2 * t;
  ink(cr, 0.05);
  circle(cr, 80, 52, 14);
  cairo_fill(cr);
  line(cr, 80, 66, 80, 122, 12);
  line(cr, 80, 122, 64, 170, 8);
  line(cr, 80, 122, 98, 170, 8);
  line(cr, 84, 90, 84 + 80 * std::cos(angle), 90 + 80 * std::sin(angle), 8);
  ink(cr, 0.4);
  circle(cr, 170 - 60 * t, 80, 6);
  cairo_fill(cr);
}

void swinging_swords(cairo_t* cr, double t) {
  // The swing of 0.6 is less than pi / 4, so each blade's angle stays between 0 and pi / 2. The
  // blades therefore stay on their own sides and above the hilt.
  const double a = 0.6 * wave(t);
  ink(cr, 0.1);
  line(cr, 96 - 70 * std::cos(pi / 4 + a), 150 - 110 * std::sin(pi / 4 + a), 96, 150, 6);
  line(cr, 96 + 70 * std::cos(pi / 4 + a), 150 - 110 * std::sin(pi / 4 + a), 96, 150, 6);
  ink(cr, 0.4);
  circle(cr, 96, 150, 10);
  cairo_fill(cr);
}

void blooming_flower(cairo_t* cr, double t) {
  const double open = 6 + 30 * t;
  ink(cr, 0.2);
  line(cr, 96, 100, 96, 180, 5);
  // Neighbouring petal centres are open apart and their radii add up to open + 16, so the petals
  // overlap by 16 pixels at each stage and the ring stays closed. They all run in the same
  // direction, so one fill merges them.
  for (int i = 0; i < 6; ++i) {
    const double a = i * pi / 3;
    ellipse(cr, 96 + open * std::cos(a), 80 + open * std::sin(a), 8 + open * 0.5, 8 + open * 0.5);
  }
  cairo_fill(cr);
  ink(cr, 0.02);
  circle(cr, 96, 80, 10);
  cairo_fill(cr);
}

void galloping_horse(cairo_t* cr, double t) {
  // The body is highest when the legs are spread widest, whichever way they point, hence the
  // absolute value.
  const double stride = wave(t), y = 100 - 6 * std::fabs(stride);
  ink(cr, 0.08);
  ellipse(cr, 96, y, 44, 18);
  cairo_fill(cr);
  polygon(cr, {{126, y - 8}, {150, y - 40}, {166, y - 34}, {140, y}});
  cairo_fill(cr);
  line(cr, 66, y + 10, 66 - 20 * stride, y + 60, 6);
  line(cr, 80, y + 10, 80 + 14 * stride, y + 60, 6);
  line(cr, 114, y + 10, 114 + 20 * stride, y + 60, 6);
  line(cr, 126, y + 10, 126 - 14 * stride, y + 60, 6);
  line(cr, 52, y - 4, 30, y + 10 + 10 * stride, 5);
}

void orbiting_planet(cairo_t* cr, double t) {
  const double a = 2 * pi * t;
  ink(cr, 0.35);
  circle(cr, 96, 96, 28);
  cairo_fill(cr);
  cairo_set_line_width(cr, 2);
  ellipse(cr, 96, 96, 76, 30);
  cairo_stroke(cr);
  ink(cr, 0.05);
  circle(cr, 96 + 76 * std::cos(a), 96 + 30 * std::sin(a), 10);
  cairo_fill(cr);
}

void typewriter_keys(cairo_t* cr, double t) {
  // Turns t back into the frame number, so one key after another goes down: 0 to 4, again 0 to 4,
  // then 0 to 3. Frame 7, for example, presses key 2.
  const int pressed = static_cast<int>(t * frames_per_preset) % 5;
  ink(cr, 0.15);
  rect(cr, 30, 60, 132, 30);
  cairo_fill(cr);
  for (int i = 0; i < 5; ++i) {
    ink(cr, i == pressed ? 0.5 : 0.05);
    circle(cr, 40 + 28 * i, i == pressed ? 146 : 138, 11);
    cairo_fill(cr);
  }
  ink(cr, 0.3);
  line(cr, 40 + 28 * pressed, 130, 96, 92, 3);
}

void breaching_whale(cairo_t* cr, double t) {
  // The whale starts with its head, on the right, tilted up. It is level at the peak of 60 pixels
  // in frame 7 and then tips head down as it sinks.
  const double lift = 60 * std::sin(pi * t), tilt = -0.5 + t;
  ink(cr, 0.35);
  rect(cr, 0, 150, side, 42);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 96, 160 - lift);
  cairo_rotate(cr, tilt);
  ink(cr, 0.05);
  ellipse(cr, 0, 0, 56, 22);
  cairo_fill(cr);
  polygon(cr, {{-50, 0}, {-80, -20}, {-74, 0}, {-80, 20}});
  cairo_fill(cr);
  cairo_restore(cr);
}

void hot_air_balloon(cairo_t* cr, double t) {
  const double y = 150 - 110 * t, x = 96 + 14 * wave(t);
  ink(cr, 0.2);
  ellipse(cr, x, y - 50, 36, 42);
  cairo_fill(cr);
  ink(cr, 0.05);
  line(cr, x - 24, y - 20, x - 10, y + 6, 2);
  line(cr, x + 24, y - 20, x + 10, y + 6, 2);
  // Added only after both ropes are drawn, because line would stroke the basket's outline and
  // clear it from the path before the fill.
  rect(cr, x - 12, y + 6, 24, 16);
  cairo_fill(cr);
}

void orbiting_shuttle(cairo_t* cr, double t) {
  const double a = 2 * pi * t;
  ink(cr, 0.4);
  circle(cr, 96, 96, 36);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 96 + 72 * std::cos(a), 96 + 72 * std::sin(a));
  cairo_rotate(cr, a + pi / 2);
  ink(cr, 0.05);
  polygon(cr, {{0, -18}, {8, 10}, {16, 16}, {-16, 16}, {-8, 10}});
  cairo_fill(cr);
  cairo_restore(cr);
}

void detective_lantern(cairo_t* cr, double t) {
  const double swing = 0.4 * wave(t);
  cairo_save(cr);
  // The origin moves to the hook before the turn, so the cord and the lantern below it swing from
  // that point as one piece.
  cairo_translate(cr, 96, 30);
  cairo_rotate(cr, swing);
  ink(cr, 0.05);
  line(cr, 0, 0, 0, 50, 3);
  rect(cr, -20, 50, 40, 54);
  cairo_fill(cr);
  ink(cr, 0.55);
  rect(cr, -12, 58, 24, 38);
  cairo_fill(cr);
  cairo_restore(cr);
}

void dancing_ballerina(cairo_t* cr, double t) {
  const double spin = std::cos(2 * pi * t);
  ink(cr, 0.05);
  circle(cr, 96, 40, 12);
  cairo_fill(cr);
  line(cr, 96, 52, 96, 110, 8);
  // When spin changes sign the two arms swap sides, which reads as a turn of the body. The skirt
  // takes the absolute value because ellipse draws nothing for a negative radius.
  line(cr, 96, 62, 96 - 40 * spin, 40, 5);
  line(cr, 96, 62, 96 + 40 * spin, 40, 5);
  ink(cr, 0.35);
  ellipse(cr, 96, 110, 10 + 36 * std::fabs(spin), 10);
  cairo_fill(cr);
  ink(cr, 0.05);
  line(cr, 96, 112, 96, 176, 5);
  line(cr, 96, 140, 96 + 40 * spin, 130, 5);
}

void bubbling_cauldron(cairo_t* cr, double t) {
  ink(cr, 0.05);
  ellipse(cr, 96, 140, 56, 36);
  cairo_fill(cr);
  rect(cr, 40, 100, 112, 8);
  cairo_fill(cr);
  ink(cr, 0.45);
  for (int i = 0; i < 4; ++i) {
    const double rise = std::fmod(t + i / 4.0, 1.0);
    // Bubbles grow as they rise and start again at the rim. At frame 0 the four have radii 4, 6, 8
    // and 10 at heights 96, 78.5, 61 and 43.5.
    circle(cr, 70 + 18 * i, 96 - 70 * rise, 4 + 8 * rise);
  }
  cairo_fill(cr);
}

void opening_spellbook(cairo_t* cr, double t) {
  const double open = pi * 0.9 * t;
  ink(cr, 0.1);
  polygon(cr, {{96, 150}, {30, 150}, {30, 80}, {96, 80}});
  cairo_fill(cr);
  ink(cr, 0.3);
  // cos(pi - open) equals -cos(open), so the edge of the turning page starts at x = 162 and ends
  // near 39, over the left page. The lift is largest when the page stands upright, and it is zero
  // at t = 0.
  const double x = 96 - 66 * std::cos(pi - open), lift = 40 * std::sin(open);
  polygon(cr, {{96, 150}, {x, 150 - lift * 0.3}, {x, 80 - lift * 0.3}, {96, 80}});
  cairo_fill(cr);
  ink(cr, 0.55);
  for (int i = 0; i < 3; ++i) circle(cr, 96 + 30 * std::cos(2 * pi * (t + i / 3.0)), 50 - 20 * t, 4);
  cairo_fill(cr);
}

void hatching_dinosaur(cairo_t* cr, double t) {
  // The head is fully out at t = 0.5, so frames 7 to 13 are identical.
  const double out = std::min(1.0, 2 * t);
  ink(cr, 0.1);
  ellipse(cr, 96, 70 + 40 * (1 - out), 22, 24);
  cairo_fill(cr);
  ink(cr, 0.45);
  circle(cr, 104, 64 + 40 * (1 - out), 4);
  cairo_fill(cr);
  // The shell is painted last so that it covers the part of the head that is still inside.
  ink(cr, 0.3);
  polygon(
      cr,
      {{52, 110}, {66, 96}, {80, 110}, {96, 94}, {112, 110}, {126, 96}, {140, 110}, {136, 170}, {56, 170}});
  cairo_fill(cr);
}

// The name is also the folder name below the output folder. The draw function receives a fresh
// context and a t of at least 0 and below 1.
struct Preset {
  const char* name;
  std::function<void(cairo_t*, double)> draw;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A drawing function produces no files until it is listed here.
const std::vector<Preset>& presets() {
  static const std::vector<Preset> all = {
      {"butterfly", butterfly},
      {"racing-car", racing_car},
      {"sailing-ship", sailing_ship},
      {"howling-wolf", howling_wolf},
      {"flying-dragon", flying_dragon},
      {"rising-rocket", rising_rocket},
      {"haunted-raven", haunted_raven},
      {"quill-writing", quill_writing},
      {"brewing-teacup", brewing_teacup},
      {"spinning-globe", spinning_globe},
      {"rising-phoenix", rising_phoenix},
      {"paper-airplane", paper_airplane},
      {"baseball-swing", baseball_swing},
      {"swinging-swords", swinging_swords},
      {"blooming-flower", blooming_flower},
      {"galloping-horse", galloping_horse},
      {"orbiting-planet", orbiting_planet},
      {"typewriter-keys", typewriter_keys},
      {"breaching-whale", breaching_whale},
      {"hot-air-balloon", hot_air_balloon},
      {"orbiting-shuttle", orbiting_shuttle},
      {"detective-lantern", detective_lantern},
      {"dancing-ballerina", dancing_ballerina},
      {"bubbling-cauldron", bubbling_cauldron},
      {"opening-spellbook", opening_spellbook},
      {"hatching-dinosaur", hatching_dinosaur},
  };
  return all;
}

// Each frame gets its own surface, which cairo creates fully transparent, and its own context, so
// line widths, colours and transforms cannot carry over from one frame to the next.
bool write_frame(const Preset& preset, int frame, const std::string& folder) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(surface);
  // Everything outside the square is cut, so a figure may run off its edge.
  rect(cr, 0, 0, side, side);
  // Clipping also clears the path. Otherwise the square would still be pending and the first fill
  // would paint it.
  cairo_clip(cr);
  // Dividing by the number of frames, not by one less, makes the last t 13/14. Frame 0 can then
  // follow frame 13 without a repeated picture in the motions that are periodic.
  preset.draw(cr, static_cast<double>(frame) / frames_per_preset);
  cairo_destroy(cr);
  char name[8];
  std::snprintf(name, sizeof name, "%02d.png", frame);
  const std::string path = folder + "/" + name;
  // If the surface could not be created, cairo returned an error object instead of null, and that
  // failure is reported here as well.
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written) std::fprintf(stderr, "sorvel_flipbook_art: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sorvel_flipbook_art FOLDER\n");
    return 2;
  }
  for (const auto& preset : presets()) {
    // mkdir creates only this last level, so FOLDER itself must exist. Its result is ignored
    // because the folder may be there from an earlier run; if it could not be created, the first
    // write_frame fails.
    const std::string folder = std::string(argv[1]) + "/" + preset.name;
    ::mkdir(folder.c_str(), 0755);
    // The first failed frame ends the run with status 1, and pictures already written stay on
    // disk.
    for (int frame = 0; frame < frames_per_preset; ++frame)
      if (!write_frame(preset, frame, folder)) return 1;
  }
  return 0;
}

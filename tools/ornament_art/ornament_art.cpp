// Draws the program's built-in ornaments as black shapes on a transparent ground and writes each
// to "<folder>/<id>.png". The ornaments are used as alpha masks: the typesetter tints every pixel
// in the style's ink and keeps only the alpha drawn here, so only the shapes matter, not colour.
//
// Usage: sorvel_ornament_art FOLDER
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Ornament {
  const char* id;
  int width;
  int height;
  std::function<void(cairo_t*)> draw;
};

// A six-armed asterisk: round-capped strokes from the centre.
void asterisk(cairo_t* cr, double cx, double cy, double radius) {
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, radius * 0.3);
  for (int arm = 0; arm < 6; ++arm) {
    double angle = -pi / 2 + arm * pi / 3;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A pointed leaf of the given length from the current origin along the x axis.
void leaf(cairo_t* cr, double x, double y, double angle, double length) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  cairo_move_to(cr, 0, 0);
  cairo_curve_to(cr, length * 0.3, -length * 0.38, length * 0.75, -length * 0.32, length, 0);
  cairo_curve_to(cr, length * 0.75, length * 0.32, length * 0.3, length * 0.38, 0, 0);
  cairo_fill(cr);
  cairo_restore(cr);
}

void dot(cairo_t* cr, double x, double y, double radius) {
  cairo_arc(cr, x, y, radius, 0, 2 * pi);
  cairo_fill(cr);
}

void diamond(cairo_t* cr, double cx, double cy, double half_width, double half_height) {
  cairo_move_to(cr, cx - half_width, cy);
  cairo_line_to(cr, cx, cy - half_height);
  cairo_line_to(cr, cx + half_width, cy);
  cairo_line_to(cr, cx, cy + half_height);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Erases what the next fill or stroke covers.
void with_eraser(cairo_t* cr, const std::function<void()>& paint) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  paint();
  cairo_restore(cr);
}

// An ivy leaf pointing right with a curled stem and an erased vein.
void draw_fleuron(cairo_t* cr) {
  cairo_move_to(cr, 300, 120);
  cairo_curve_to(cr, 260, 60, 200, 18, 152, 32);
  cairo_curve_to(cr, 110, 44, 112, 100, 136, 120);
  cairo_curve_to(cr, 112, 140, 110, 196, 152, 208);
  cairo_curve_to(cr, 200, 222, 260, 180, 300, 120);
  cairo_close_path(cr);
  cairo_fill(cr);
  with_eraser(cr, [&] {
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 150, 120);
    cairo_curve_to(cr, 200, 116, 240, 118, 272, 120);
    cairo_stroke(cr);
  });
  cairo_set_line_width(cr, 11);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 140, 120);
  cairo_curve_to(cr, 96, 118, 66, 150, 44, 134);
  cairo_curve_to(cr, 22, 116, 40, 86, 62, 100);
  cairo_stroke(cr);
}

// Three asterisks in a triangle.
void draw_asterism(cairo_t* cr) {
  asterisk(cr, 150, 66, 46);
  asterisk(cr, 78, 192, 46);
  asterisk(cr, 222, 192, 46);
}

// Three asterisks in a row.
void draw_dinkus(cairo_t* cr) {
  for (double x : {80.0, 240.0, 400.0}) asterisk(cr, x, 60, 38);
}

// One half of the flourish, from the centre to the right; drawn again mirrored.
void flourish_half(cairo_t* cr) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 8);
  cairo_move_to(cr, 336, 80);
  cairo_curve_to(cr, 400, 18, 470, 18, 500, 68);
  cairo_curve_to(cr, 526, 110, 580, 122, 602, 86);
  cairo_curve_to(cr, 616, 60, 592, 40, 572, 54);
  cairo_stroke(cr);
  dot(cr, 574, 58, 9);
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, 336, 80);
  cairo_curve_to(cr, 388, 132, 440, 126, 452, 104);
  cairo_stroke(cr);
  dot(cr, 450, 100, 6);
}

// A symmetric double scroll around a small diamond.
void draw_flourish(cairo_t* cr) {
  flourish_half(cr);
  cairo_save(cr);
  cairo_translate(cr, 640, 0);
  cairo_scale(cr, -1, 1);
  flourish_half(cr);
  cairo_restore(cr);
  diamond(cr, 320, 80, 18, 18);
}

// Two tapering rules meeting at an open diamond.
void draw_diamond_rule(cairo_t* cr) {
  cairo_move_to(cr, 16, 40);
  cairo_line_to(cr, 284, 36);
  cairo_line_to(cr, 284, 44);
  cairo_close_path(cr);
  cairo_move_to(cr, 624, 40);
  cairo_line_to(cr, 356, 36);
  cairo_line_to(cr, 356, 44);
  cairo_close_path(cr);
  cairo_fill(cr);
  diamond(cr, 320, 40, 36, 24);
  with_eraser(cr, [&] { diamond(cr, 320, 40, 20, 12); });
  diamond(cr, 320, 40, 8, 5);
}

// Eight petals around an open centre.
void draw_rosette(cairo_t* cr) {
  for (int petal = 0; petal < 8; ++petal) {
    cairo_save(cr);
    cairo_translate(cr, 120, 120);
    cairo_rotate(cr, petal * pi / 4);
    cairo_translate(cr, 0, -60);
    cairo_scale(cr, 20, 46);
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_restore(cr);
    cairo_fill(cr);
  }
  with_eraser(cr, [&] { dot(cr, 120, 120, 28); });
  dot(cr, 120, 120, 16);
}

// A swelled rule: thick in the middle, fine at both ends.
void draw_swelled_rule(cairo_t* cr) {
  cairo_move_to(cr, 16, 24);
  cairo_curve_to(cr, 200, 24, 260, 9, 320, 9);
  cairo_curve_to(cr, 380, 9, 440, 24, 624, 24);
  cairo_curve_to(cr, 440, 24, 380, 39, 320, 39);
  cairo_curve_to(cr, 260, 39, 200, 24, 16, 24);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A waving stem with a leaf at every crest.
void draw_vine(cairo_t* cr) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 6);
  constexpr double start = 40, step = 80, middle = 90, swing = 44;
  cairo_move_to(cr, start, middle);
  for (int half = 0; half < 7; ++half) {
    double x = start + half * step;
    double crest = half % 2 == 0 ? middle - swing : middle + swing;
    cairo_curve_to(cr, x + step * 0.3, crest, x + step * 0.7, crest, x + step, middle);
  }
  cairo_stroke(cr);
  for (int half = 0; half < 7; ++half) {
    double x = start + half * step + step / 2;
    bool up = half % 2 == 0;
    double y = up ? middle - swing * 0.75 : middle + swing * 0.75;
    leaf(cr, x, y, up ? -pi / 4 : pi / 4, 48);
  }
  dot(cr, start, middle, 7);
  dot(cr, start + 7 * step, middle, 7);
}

const std::vector<Ornament>& ornaments() {
  static const std::vector<Ornament> all = {
      {"fleuron", 320, 240, draw_fleuron},         {"asterism", 300, 260, draw_asterism},
      {"dinkus", 480, 120, draw_dinkus},           {"flourish", 640, 160, draw_flourish},
      {"diamond-rule", 640, 80, draw_diamond_rule}, {"rosette", 240, 240, draw_rosette},
      {"swelled-rule", 640, 48, draw_swelled_rule}, {"vine", 640, 180, draw_vine},
  };
  return all;
}

bool write_ornament(const Ornament& ornament, const std::string& folder) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ornament.width, ornament.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  ornament.draw(cr);
  cairo_destroy(cr);
  std::string path = folder + "/" + ornament.id + ".png";
  bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written) std::fprintf(stderr, "sorvel_ornament_art: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sorvel_ornament_art FOLDER\n");
    return 2;
  }
  for (const auto& ornament : ornaments())
    if (!write_ornament(ornament, argv[1])) return 1;
  return 0;
}

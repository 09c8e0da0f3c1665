/*
 * Draws 32 by 32 mouse pointers with cairo from a set of named shapes and emblems, and turns the
 * TOML descriptions under textures/pointers into TGA pictures. One table gives each shape its
 * drawing function, its kind of hot spot and its emblem's place; the name list, the hot spot
 * lookup and the drawing all read it. DKBuildPointerArt fills a DKPointer from each entry,
 * DKDrawPointer checks and rasterises it, and the pixels are then encoded. A DKArtFault thrown on
 * the way becomes the error text, and the caller's files stay as they were.
 */
#include "tools/datakit/DKPointerArt.h"

#include "tools/datakit/DKArtSources.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <cairo.h>
#include <toml++/toml.h>

#include "corvane/graphics/GEImageFile.h"

namespace fs = std::filesystem;

namespace {

// Angles are in radians and y grows downwards, so a growing angle turns clockwise on the picture:
// 0 is right, pi / 2 is down, pi is left and 1.5 pi is up.
constexpr double kPointerPi = 3.14159265358979323846;

constexpr uint32_t kPointerWood = 0x9A6A34u;
constexpr uint32_t kPointerRefused = 0xE02820u;

// Drawing in pixels over the 32 by 32 picture; every filled outline gets
// the pointer's trim round it, so that it reads on any ground.
class PointerPen {
public:
    // The pen borrows the context and never destroys it, so it must not outlive the cairo_t it was
    // given.
    PointerPen(cairo_t* cr, uint32_t trim) : mCr(cr), mTrim(trim) {}

    void Colour(uint32_t rgb)
    {
        // Cairo wants channels from 0 to 1: 0xE02820 gives 224 / 255, 40 / 255 and 32 / 255, about
        // 0.88, 0.16 and 0.13. Bits above the low 24 are ignored.
        cairo_set_source_rgb(mCr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    }
    // The current path filled in the colour, then outlined in the trim.
    void Fill(uint32_t rgb, double outline = 1.6)
    {
        Colour(rgb);
        // An outline of zero or less means no trim at all, as for the small dark pupils of the
        // fish and the eye.
        if (outline <= 0.0) {
            cairo_fill(mCr);
            return;
        }
        // The path has to survive the fill, because the stroke below follows the same path and
        // only then clears it. The stroke is centred on the edge, so an outline of 1.6 covers 0.8
        // of the fill and reaches 0.8 beyond it.
        cairo_fill_preserve(mCr);
        Colour(mTrim);
        cairo_set_line_width(mCr, outline);
        cairo_set_line_join(mCr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(mCr);
    }
    void Polygon(std::initializer_list<std::pair<double, double>> points, uint32_t rgb, double outline = 1.6)
    {
        bool first = true;
        for (const auto& [x, y] : points) {
            if (first) cairo_move_to(mCr, x, y);
            else cairo_line_to(mCr, x, y);
            first = false;
        }
        // A fill closes the outline by itself but a stroke does not; without this the edge from
        // the last point to the first would have no trim.
        cairo_close_path(mCr);
        Fill(rgb, outline);
    }
    void Disc(double x, double y, double r, uint32_t rgb, double outline = 1.6)
    {
        // If the context has a current point, cairo_arc first draws a line from it to the arc's
        // start; a new sub-path prevents that.
        cairo_new_sub_path(mCr);
        cairo_arc(mCr, x, y, r, 0.0, 2.0 * kPointerPi);
        Fill(rgb, outline);
    }
    void Box(double x, double y, double w, double h, uint32_t rgb, double outline = 1.6)
    {
        cairo_rectangle(mCr, x, y, w, h);
        Fill(rgb, outline);
    }
    // A line in the colour over a line of the trim a little wider.
    void Line(double x0, double y0, double x1, double y1, uint32_t rgb, double width)
    {
        // The trim goes down first and the colour over it, so the order of the passes matters. A
        // width of 3 gets a trim of 5, which shows 1 pixel on each side and, with the round caps,
        // 1 pixel past both ends. The path is built again in each pass because a stroke clears it.
        for (int pass = 0; pass < 2; ++pass) {
            cairo_move_to(mCr, x0, y0);
            cairo_line_to(mCr, x1, y1);
            Colour(pass == 0 ? mTrim : rgb);
            cairo_set_line_width(mCr, pass == 0 ? width + 2.0 : width);
            cairo_set_line_cap(mCr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(mCr);
        }
    }
    // An arc stroked in the colour over the trim.
    void Ring(double x, double y, double r, double from, double to, uint32_t rgb, double width)
    {
        for (int pass = 0; pass < 2; ++pass) {
            cairo_new_sub_path(mCr);
            cairo_arc(mCr, x, y, r, from, to);
            Colour(pass == 0 ? mTrim : rgb);
            cairo_set_line_width(mCr, pass == 0 ? width + 2.0 : width);
            // Butt caps stop the trim and the colour at the same angle, so the open ends of a
            // partial arc have no trim across them. Shapes often hide such an end under a part
            // drawn later.
            cairo_set_line_cap(mCr, CAIRO_LINE_CAP_BUTT);
            cairo_stroke(mCr);
        }
    }
    // For outlines the pen has no method for: a shape builds its path here and hands it to Fill,
    // which colours and trims it like the others.
    cairo_t* Context() const { return mCr; }

private:
    cairo_t* mCr;
    uint32_t mTrim;
};

// The small arrow whose tip the tool pointers point with, at (1.5, 1.5).
void TipArrow(PointerPen& p, uint32_t rgb)
{
    // (1.5, 1.5) is the middle of pixel (1, 1), the hot spot DKPointerShapeHotSpot gives to shapes
    // with a tip.
    p.Polygon({{1.5, 1.5}, {1.5, 13}, {4.5, 10}, {7, 15}, {9, 14}, {6.8, 9.2}, {11, 9.2}}, rgb);
}

// A shape: how it draws (the pen's origin is the picture's, shifted by the
// hot spot's distance from the shape's own), its own hot spot and the
// middle of the corner where its emblem goes.
struct PointerShape {
    std::function<void(PointerPen&, const DKPointer&)> draw;
    // True puts the shape's own hot spot at pixel (1, 1), false at pixel (15, 15); the drawing has
    // to agree with it.
    bool tip = true;
    // The default is the lower right corner; shapes that fill that corner name another place.
    double emblemX = 25.5, emblemY = 25.5;
};

// The table is made once, on the first call, and not changed afterwards, so references and
// iterators into it stay valid for the rest of the run.
const std::map<std::string, PointerShape>& PointerShapes()
{
    using P = PointerPen;
    using D = DKPointer;
    static const std::map<std::string, PointerShape> shapes = {
        // The plain arrow, and the movie's pointer, which shows nothing.
        {"arrow",
         {[](P& p, const D& d) {
              p.Polygon({{1.5, 1.5}, {1.5, 22}, {6.5, 17.2}, {10.2, 25.5}, {13.6, 24}, {10, 15.8}, {16.5, 15.8}},
                        d.mBody);
          },
          true}},
        {"blank", {[](P&, const D&) {}, true}},
        // The tool pointers: the small arrow and the tool beside it.
        {"hammer",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              // The handle comes before the head, which then covers its upper end.
              p.Line(13, 29, 24, 15, kPointerWood, 3.0);
              p.Polygon({{18.5, 13.5}, {24.5, 7.5}, {30.5, 13.5}, {24.5, 19.5}}, d.mBody);
          },
          true, 25.5, 26.0}},
        {"basket",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              // From pi to 2 pi is the upper half of the circle. Both ends of this handle lie at y
              // 20, on the rim of the basket drawn next, which covers them.
              p.Ring(21.5, 20, 7, kPointerPi, 2.0 * kPointerPi, d.mBody, 1.6);
              p.Polygon({{12.5, 20}, {30.5, 20}, {27.5, 30.5}, {15.5, 30.5}}, d.mBody);
              p.Line(15, 24.5, 28, 24.5, 0x6A4420u, 0.8);
          },
          true, 25.5, 6.5}},
        {"berries",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              p.Line(21, 12, 21, 17, 0x3A7A2Au, 1.2);
              for (const auto& [x, y] : {std::pair{17.0, 20.0}, {25.0, 20.0}, {21.0, 26.5}, {14.5, 27.0}, {27.5, 27.0}})
                  p.Disc(x, y, 3.6, d.mBody, 1.4);
          },
          true, 25.5, 6.5}},
        {"sickle",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              p.Line(14, 29.5, 19, 24.5, kPointerWood, 3.0);
              // The blade starts near (17.3, 22.7), close to the handle's upper end, and turns
              // clockwise over the left and the top to just past the right side.
              p.Ring(23, 17, 8, kPointerPi * 0.75, kPointerPi * 2.05, d.mBody, 3.0);
          },
          true, 27.0, 27.0}},
        {"pick",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              p.Line(13.5, 29.5, 23.5, 13.5, kPointerWood, 3.0);
              p.Ring(19, 22, 11, -kPointerPi * 0.62, -kPointerPi * 0.1, d.mBody, 3.0);
          },
          true, 26.0, 27.0}},
        {"axe",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              p.Line(13.5, 29.5, 25.5, 13.5, kPointerWood, 3.0);
              p.Polygon({{21.5, 14}, {25, 9}, {31, 13.5}, {29.5, 20.5}, {26.5, 17.5}}, d.mBody);
          },
          true, 26.0, 27.0}},
        {"fish",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              // The tail is drawn before the body, whose left end at x 17 overlaps the tail's
              // point at x 18.
              p.Polygon({{13, 16.5}, {13, 27.5}, {18, 22}}, d.mBody, 1.4);
              cairo_t* cr = p.Context();
              // The ellipse is a unit circle under a scale. Restoring drops the scale but keeps
              // the path, so Fill strokes with an even pen; with the scale still set, an outline
              // of 1.4 would be 9.8 wide one way and about 5.9 the other.
              cairo_save(cr);
              cairo_translate(cr, 24, 22);
              cairo_scale(cr, 7.0, 4.2);
              cairo_new_sub_path(cr);
              cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * kPointerPi);
              cairo_restore(cr);
              p.Fill(d.mBody, 1.4);
              p.Disc(27.5, 21, 0.9, 0x141210u, 0.0);
          },
          true, 25.5, 6.5}},
        {"hand",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              // Four fingers, the middle two the longer.
              for (int f = 0; f < 4; ++f)
                  p.Box(14.5 + 3.6 * f, 12.5 + (f == 1 || f == 2 ? 0 : 1.5), 3, 9, d.mBody, 1.2);
              p.Polygon({{10.5, 21}, {13.5, 18.5}, {15.5, 23}}, d.mBody, 1.2);
              // The palm starts at y 19.5 and is drawn last, so it hides the lower ends of the
              // fingers, which reach 21.5 or 23.
              p.Box(13.5, 19.5, 15, 10.5, d.mBody, 1.4);
          },
          true, 26.0, 6.0}},
        {"door",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              p.Box(13.5, 13.5, 16, 17, d.mBody);
              // Three battlements, at x 13.5, 19 and 24.5; the next would be 30, past the limit.
              for (double x = 13.5; x < 29; x += 5.5) p.Box(x, 10.5, 3.5, 3.5, d.mBody, 1.2);
              cairo_t* cr = p.Context();
              cairo_move_to(cr, 18.5, 30.5);
              cairo_line_to(cr, 18.5, 23.5);
              // The arc begins exactly at the current point (18.5, 23.5) and passes over the top
              // to (24.5, 23.5), so no stray line joins it to the sides.
              cairo_arc(cr, 21.5, 23.5, 3.0, kPointerPi, 2.0 * kPointerPi);
              cairo_line_to(cr, 24.5, 30.5);
              cairo_close_path(cr);
              p.Fill(0x2A2018u, 1.0);
          },
          true, 26.0, 5.5}},
        {"star",
         {[](P& p, const D& d) {
              TipArrow(p, 0xF4F0E0u);
              cairo_t* cr = p.Context();
              for (int i = 0; i < 10; ++i) {
                  // Ten corners, 36 degrees apart, alternate between the outer radius 9 and the
                  // inner 3.8. The first angle points straight up, so the star starts at (21.5,
                  // 12.5).
                  const double a = -kPointerPi / 2 + i * kPointerPi / 5, r = i % 2 == 0 ? 9.0 : 3.8;
                  const double x = 21.5 + r * std::cos(a), y = 21.5 + r * std::sin(a);
                  if (i == 0) cairo_move_to(cr, x, y);
                  else cairo_line_to(cr, x, y);
              }
              cairo_close_path(cr);
              p.Fill(d.mBody);
          },
          true, 26.5, 6.0}},
        // The aimed pointers: their middle, pixel (15, 15), is the point.
        {"crosshair",
         {[](P& p, const D& d) {
              p.Ring(15.5, 15.5, 9, 0.0, 2.0 * kPointerPi, d.mBody, 2.0);
              p.Line(15.5, 1.5, 15.5, 9, d.mBody, 2.0);
              p.Line(15.5, 22, 15.5, 29.5, d.mBody, 2.0);
              p.Line(1.5, 15.5, 9, 15.5, d.mBody, 2.0);
              p.Line(22, 15.5, 29.5, 15.5, d.mBody, 2.0);
              // The arms stop short of the middle, so this dot is what puts colour on the hot
              // spot, which DKDrawPointer insists on.
              p.Disc(15.5, 15.5, 1.6, d.mBody, 1.2);
          },
          false}},
        {"target",
         {[](P& p, const D& d) {
              p.Ring(15.5, 15.5, 12, 0.0, 2.0 * kPointerPi, d.mBody, 2.0);
              p.Ring(15.5, 15.5, 6.5, 0.0, 2.0 * kPointerPi, d.mBody, 2.0);
              p.Disc(15.5, 15.5, 2.0, d.mBody, 1.2);
          },
          false, 27.0, 27.0}},
        {"sword",
         {[](P& p, const D& d) {
              // The second pass mirrors the first about x 15.5: with s at 1 the blade runs from x
              // 4 to 22, with s at -1 from 27 to 9. They cross close to the hot spot, the second
              // lying on top.
              for (const double s : {1.0, -1.0}) {
                  // A blade from the top corner down across the middle.
                  const double x0 = 15.5 - s * 11.5, x1 = 15.5 + s * 6.5;
                  p.Polygon({{x0, 3.5}, {x0 + s * 2.5, 3.5}, {x1 + s * 1.2, 20.8}, {x1 - s * 1.2, 22.2}}, d.mBody,
                            1.4);
                  p.Line(x1 - s * 3.5, 24.5, x1 + s * 3.5, 18.5, 0xC8A040u, 1.6);
                  p.Line(x1 + s * 1.0, 23.0, x1 + s * 5.0, 27.5, kPointerWood, 2.0);
              }
          },
          false}},
        {"shield",
         {[](P& p, const D& d) {
              cairo_t* cr = p.Context();
              cairo_move_to(cr, 6.5, 5.5);
              cairo_line_to(cr, 24.5, 5.5);
              // The two curves are mirror images about x 15.5 and meet in the point at (15.5,
              // 28.5); a change to one needs the same change in the other.
              cairo_curve_to(cr, 24.5, 17.5, 21.5, 24.5, 15.5, 28.5);
              cairo_curve_to(cr, 9.5, 24.5, 6.5, 17.5, 6.5, 5.5);
              cairo_close_path(cr);
              p.Fill(d.mBody);
              p.Line(15.5, 8.5, 15.5, 24, 0xF0E0A0u, 1.4);
              p.Line(9.5, 13.5, 21.5, 13.5, 0xF0E0A0u, 1.4);
          },
          false}},
        {"flag",
         {[](P& p, const D& d) {
              // The hot spot lies on the pole, below the cloth, which ends at y 12.5.
              p.Line(15.5, 3.5, 15.5, 27.5, kPointerWood, 1.8);
              p.Polygon({{16.5, 3.5}, {28.5, 7.5}, {16.5, 12.5}}, d.mBody);
              p.Box(11.5, 27, 8, 2.5, kPointerWood, 1.2);
          },
          false}},
        {"compass",
         {[](P& p, const D& d) {
              for (int i = 0; i < 4; ++i) {
                  const double a = i * kPointerPi / 2, c = std::cos(a), s = std::sin(a);
                  // Turns a distance along the arm and one across it into picture coordinates. For
                  // i = 0 the arm's tip is at (29, 15.5), for i = 1 at (15.5, 29), so one triangle
                  // serves all four arms.
                  const auto at = [&](double along, double across) {
                      return std::pair{15.5 + c * along - s * across, 15.5 + s * along + c * across};
                  };
                  const auto [ax, ay] = at(13.5, 0.0);
                  const auto [bx, by] = at(6.5, 5.0);
                  const auto [cx, cy] = at(6.5, -5.0);
                  p.Polygon({{ax, ay}, {bx, by}, {cx, cy}}, d.mBody, 1.4);
              }
              p.Disc(15.5, 15.5, 2.4, d.mBody, 1.2);
          },
          false}},
        {"flare",
         {[](P& p, const D& d) {
              for (int i = 0; i < 8; ++i) {
                  // Even rays lie on the axes and reach 13 from the middle, odd ones on the
                  // diagonals and reach 9. They start at 5, clear of the disc of radius 3.5.
                  const double a = i * kPointerPi / 4, r = i % 2 == 0 ? 13.0 : 9.0;
                  p.Line(15.5 + 5 * std::cos(a), 15.5 + 5 * std::sin(a), 15.5 + r * std::cos(a),
                         15.5 + r * std::sin(a), d.mBody, 1.6);
              }
              p.Disc(15.5, 15.5, 3.5, d.mBody, 1.2);
          },
          false}},
        {"patrol",
         {[](P& p, const D& d) {
              // The upper arc, then the lower one, each the other turned half way round. Each
              // arrow head sits at the clockwise end of its arc.
              p.Ring(15.5, 15.5, 9.5, kPointerPi * 1.1, kPointerPi * 1.85, d.mBody, 2.4);
              p.Ring(15.5, 15.5, 9.5, kPointerPi * 0.1, kPointerPi * 0.85, d.mBody, 2.4);
              p.Polygon({{22.5, 4.5}, {28.5, 10.5}, {20.5, 11.5}}, d.mBody, 1.2);
              p.Polygon({{8.5, 26.5}, {2.5, 20.5}, {10.5, 19.5}}, d.mBody, 1.2);
              p.Disc(15.5, 15.5, 1.8, d.mBody, 1.2);
          },
          false}},
        {"heal",
         {[](P& p, const D& d) {
              p.Polygon({{12.5, 5.5}, {18.5, 5.5}, {18.5, 12.5}, {25.5, 12.5}, {25.5, 18.5}, {18.5, 18.5},
                         {18.5, 25.5}, {12.5, 25.5}, {12.5, 18.5}, {5.5, 18.5}, {5.5, 12.5}, {12.5, 12.5}},
                        d.mBody);
          },
          false}},
        {"drop",
         {[](P& p, const D& d) {
              p.Polygon({{13, 3.5}, {18, 3.5}, {18, 15.5}, {23.5, 15.5}, {15.5, 23.5}, {7.5, 15.5}, {13, 15.5}},
                        d.mBody);
              p.Box(5.5, 25.5, 20, 3, d.mBody, 1.2);
          },
          false}},
        {"bolt",
         {[](P& p, const D& d) {
              p.Polygon({{19.5, 1.5}, {8.5, 17.5}, {15, 17.5}, {11.5, 29.5}, {23.5, 12.5}, {17, 12.5}}, d.mBody);
          },
          false}},
        {"bomb",
         {[](P& p, const D& d) {
              p.Polygon({{11.5, 2.5}, {19.5, 2.5}, {17.5, 7.5}, {13.5, 7.5}}, d.mBody, 1.2);
              cairo_t* cr = p.Context();
              cairo_move_to(cr, 15.5, 24.5);
              cairo_curve_to(cr, 10.5, 20.5, 11.0, 9.5, 15.5, 6.5);
              cairo_curve_to(cr, 20.0, 9.5, 20.5, 20.5, 15.5, 24.5);
              cairo_close_path(cr);
              p.Fill(d.mBody);
              // From 0.2 pi to 0.8 pi is an arc below the bomb, lowest at y 28.5.
              p.Ring(15.5, 15.5, 13, kPointerPi * 0.2, kPointerPi * 0.8, d.mBody, 1.4);
          },
          false}},
    };
    return shapes;
}

// The emblem over the shape, centred at (x, y).
void PointerEmblem(PointerPen& p, const std::string& emblem, double x, double y)
{
    // Each name tested here also stands in DKPointerEmblems. A name added to that list without a
    // branch here would pass the check in DKDrawPointer and draw nothing.
    if (emblem == "none") return;
    if (emblem == "no") {
        p.Ring(x, y, 4.6, 0.0, 2.0 * kPointerPi, kPointerRefused, 1.8);
        // The bar's ends lie about 4.5 from the middle, so they meet the ring of radius 4.6.
        p.Line(x - 3.2, y + 3.2, x + 3.2, y - 3.2, kPointerRefused, 1.8);
    } else if (emblem == "plus") {
        p.Polygon({{x - 1.5, y - 5}, {x + 1.5, y - 5}, {x + 1.5, y - 1.5}, {x + 5, y - 1.5}, {x + 5, y + 1.5},
                   {x + 1.5, y + 1.5}, {x + 1.5, y + 5}, {x - 1.5, y + 5}, {x - 1.5, y + 1.5}, {x - 5, y + 1.5},
                   {x - 5, y - 1.5}, {x - 1.5, y - 1.5}},
                  0x40C040u, 1.2);
    } else if (emblem == "clock") {
        p.Disc(x, y, 5, 0xF4F0E0u, 1.4);
        // The hands stand at three o'clock.
        p.Line(x, y, x, y - 3.4, 0x141210u, 0.8);
        p.Line(x, y, x + 2.6, y, 0x141210u, 0.8);
    } else if (emblem == "two") {
        p.Disc(x - 3, y, 2.4, 0xF0D040u, 1.2);
        // The centres are 6 apart and each disc reaches 2.4 plus 0.6 of trim, so the two just
        // touch.
        p.Disc(x + 3, y, 2.4, 0xF0D040u, 1.2);
    } else if (emblem == "bar") {
        p.Box(x - 5, y - 2.5, 10, 5, kPointerRefused, 1.2);
    } else if (emblem == "up") {
        p.Polygon({{x, y - 5.5}, {x + 5, y}, {x + 2, y}, {x + 2, y + 5}, {x - 2, y + 5}, {x - 2, y}, {x - 5, y}},
                  0x40C040u, 1.2);
    } else if (emblem == "eye") {
        cairo_t* cr = p.Context();
        cairo_move_to(cr, x - 5.5, y);
        // The lids are mirrored curves between the same two corners; their control points are 4.5
        // off the middle line, but the curves themselves reach only about 3.4.
        cairo_curve_to(cr, x - 2.5, y - 4.5, x + 2.5, y - 4.5, x + 5.5, y);
        cairo_curve_to(cr, x + 2.5, y + 4.5, x - 2.5, y + 4.5, x - 5.5, y);
        cairo_close_path(cr);
        p.Fill(0xF4F0E0u, 1.2);
        p.Disc(x, y, 1.6, 0x141210u, 0.0);
        p.Line(x - 4.5, y + 4.5, x + 4.5, y - 4.5, kPointerRefused, 1.4);
    }
}

} // namespace

const std::vector<std::string>& DKPointerShapes()
{
    // Collected from the shape table, so a new shape is listed without a change here. The map
    // keeps its keys sorted, so the names come out in alphabetical order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, shape] : PointerShapes()) out.push_back(name);
        return out;
    }();
    return names;
}

const std::vector<std::string>& DKPointerEmblems()
{
    static const std::vector<std::string> names = {"none", "no", "plus", "clock", "two", "bar", "up", "eye"};
    return names;
}

void DKPointerShapeHotSpot(const std::string& shape, int64_t& x, int64_t& y)
{
    // An unknown shape is not a fault here: it gets (1, 1), and DKDrawPointer refuses the name
    // later.
    const auto found = PointerShapes().find(shape);
    const bool tip = found == PointerShapes().end() || found->second.tip;
    x = y = tip ? 1 : 15;
}

// Fills pixels with 0xAARRGGBB words, row by row from the top, each either clear (0) or fully
// opaque. The name and hot spot checks leave pixels alone, but a later failure may already have
// replaced them, so use them only when this returns true.
bool DKDrawPointer(const DKPointer& pointer, std::vector<uint32_t>& pixels, std::string& error)
{
    const auto shape = PointerShapes().find(pointer.mShape);
    if (shape == PointerShapes().end()) {
        error = "the shape \"" + pointer.mShape + "\" is not one the kit draws";
        return false;
    }
    const std::vector<std::string>& emblems = DKPointerEmblems();
    if (std::find(emblems.begin(), emblems.end(), pointer.mEmblem) == emblems.end()) {
        error = "the emblem \"" + pointer.mEmblem + "\" is not one the kit draws";
        return false;
    }
    constexpr int64_t n = kDKPointerSize;
    if (pointer.mHotSpotX < 0 || pointer.mHotSpotY < 0 || pointer.mHotSpotX >= n || pointer.mHotSpotY >= n) {
        error = "the hot spot (" + std::to_string(pointer.mHotSpotX) + ", " + std::to_string(pointer.mHotSpotY) +
                ") lies outside the " + std::to_string(n) + " by " + std::to_string(n) + " picture";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(n), int(n));
    cairo_t* cr = cairo_create(surface);
    // Cairo reports failure through a status, not a null pointer, and a context made on a failed
    // surface carries that surface's error. One test therefore covers both calls, and both objects
    // are still destroyed.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        error = "cairo could not make a picture";
        return false;
    }
    // The shape is drawn for its own hot spot; it moves with the one asked.
    int64_t ownX = 0, ownY = 0;
    DKPointerShapeHotSpot(pointer.mShape, ownX, ownY);
    // A crosshair, whose own spot is (15, 15), asked for at (10, 12) moves by (-5, -3). The emblem
    // moves along with it, and whatever crosses the picture's edge is cut off.
    cairo_translate(cr, double(pointer.mHotSpotX - ownX), double(pointer.mHotSpotY - ownY));
    PointerPen pen(cr, pointer.mTrim);
    shape->second.draw(pen, pointer);
    PointerEmblem(pen, pointer.mEmblem, shape->second.emblemX, shape->second.emblemY);
    // Cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);
    // An error sticks to the context, so one look after the drawing catches a failure in any step.
    // It is read now because the context is destroyed before the result is reported.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    // Cairo's words are premultiplied: a pixel at least half covered becomes
    // whole in its own colour, the rest clear.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are a stride apart in bytes, which need not be the width times four.
    const int stride = cairo_image_surface_get_stride(surface);
    pixels.assign(size_t(n) * size_t(n), 0u);
    // After a failed drawing the loop does not run, so the surface's data is not touched.
    for (int64_t y = 0; drawn && y < n; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int64_t x = 0; x < n; ++x) {
            const uint32_t p = row[x], a = p >> 24;
            // Alpha 128 is kept and 127 dropped. This also keeps the division below away from
            // zero.
            if (a < 128) continue;
            const auto un = [&](int shift) {
                // Divides the alpha back out, rounding to the nearest: with alpha 128 a stored
                // channel of 64 gives (64 * 255 + 64) / 128 = 128. The cap keeps a channel from
                // spilling into its neighbour when it is shifted back.
                return std::min(255u, (((p >> shift) & 0xFFu) * 255u + a / 2) / a) << shift;
            };
            pixels[size_t(y) * size_t(n) + size_t(x)] = 0xFF000000u | un(16) | un(8) | un(0);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (!drawn) {
        error = "cairo could not draw the picture";
        return false;
    }
    // A pointer with nothing at its point would mislead the player, so one drawn pixel is required
    // among the hot spot and its eight neighbours; those outside the picture are skipped. Emblem
    // pixels count too. The blank shape is exempt because it draws nothing.
    if (pointer.mShape != "blank") {
        bool near = false;
        for (int64_t y = pointer.mHotSpotY - 1; y <= pointer.mHotSpotY + 1; ++y)
            for (int64_t x = pointer.mHotSpotX - 1; x <= pointer.mHotSpotX + 1; ++x)
                if (x >= 0 && y >= 0 && x < n && y < n && pixels[size_t(y) * size_t(n) + size_t(x)] != 0) near = true;
        if (!near) {
            error = "nothing of the shape is drawn on or beside the hot spot (" + std::to_string(pointer.mHotSpotX) +
                    ", " + std::to_string(pointer.mHotSpotY) + ")";
            return false;
        }
    }
    return true;
}

bool DKBuildPointerArt(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const fs::path folder = fs::path(sourceFolder) / "textures" / "pointers";
    std::set<std::string> drawn;
    // Pictures wait here until every description has been handled, so a fault in the last one
    // leaves files unchanged.
    DKFiles made;
    try {
        for (const fs::path& source : DKArtDescriptionsIn(folder)) {
            const std::string where = "textures/pointers/" + source.filename().string();
            toml::table t;
            try {
                t = toml::parse_file(source.string());
            } catch (const toml::parse_error& e) {
                // The parser's error is turned into the kit's own fault, which the outer handler
                // catches and reports with the source's name.
                throw DKArtFault{where + ": " + std::string(e.description())};
            }
            DKArtCheckKeys(t, {"pointer"}, where, "a pointer description");
            const toml::array* list = t["pointer"].as_array();
            // A missing key, a value that is not an array and an empty array all end here.
            if (list == nullptr || list->empty()) throw DKArtFault{where + ": needs [[pointer]] entries"};
            size_t index = 0;
            for (const toml::node& node : *list) {
                const std::string at = where + ": pointer " + std::to_string(++index);
                const toml::table* p = node.as_table();
                if (p == nullptr) throw DKArtFault{at + " is a table"};
                DKArtCheckKeys(*p, {"name", "shape", "body", "trim", "emblem", "hot_spot"}, at,
                               "a pointer description");
                DKPointer pointer;
                pointer.mName = DKArtName(*p, "name", at);
                // From here on, messages carry both the entry's number, counted from 1, and its
                // name.
                const std::string named = at + " (\"" + pointer.mName + "\")";
                pointer.mShape = DKArtName(*p, "shape", named);
                pointer.mBody = DKArtColour(*p, "body", pointer.mBody, named);
                pointer.mTrim = DKArtColour(*p, "trim", pointer.mTrim, named);
                if (p->contains("emblem")) pointer.mEmblem = DKArtName(*p, "emblem", named);
                // The shape's own hot spot is set first, so it stands when the entry has no
                // hot_spot key.
                DKPointerShapeHotSpot(pointer.mShape, pointer.mHotSpotX, pointer.mHotSpotY);
                if (const toml::node* hot = p->get("hot_spot")) {
                    const toml::array* xy = hot->as_array();
                    // A value that is no array, has the wrong count or holds something other than
                    // an integer (3.0, say) leaves x or y empty, so one test below refuses them
                    // all. The range is checked in DKDrawPointer.
                    const std::optional<int64_t> x = xy != nullptr && xy->size() == 2 ? (*xy)[0].value_exact<int64_t>()
                                                                                      : std::nullopt;
                    const std::optional<int64_t> y = xy != nullptr && xy->size() == 2 ? (*xy)[1].value_exact<int64_t>()
                                                                                      : std::nullopt;
                    if (!x || !y) throw DKArtFault{named + ": hot_spot is [x, y], whole numbers"};
                    pointer.mHotSpotX = *x;
                    pointer.mHotSpotY = *y;
                }
                const std::string output = "textures\\" + pointer.mName + ".tga";
                // The set catches a name repeated within this run, even across source files, since
                // those pictures are not yet in files; the count catches a picture that was in
                // files before the call.
                if (!drawn.insert(pointer.mName).second || files.count(output) != 0)
                    throw DKArtFault{named + ": the picture \"" + pointer.mName + "\" is drawn twice"};
                GEImage image(kDKPointerSize, kDKPointerSize, true);
                std::string why;
                if (!DKDrawPointer(pointer, image.pixels, why)) throw DKArtFault{named + ": " + why};
                std::vector<uint8_t> bytes;
                // EncodeTGA returns 0 on success.
                if (GEImageFile::EncodeTGA(image, bytes) != 0)
                    throw DKArtFault{named + ": the picture cannot be encoded"};
                made[output] = std::move(bytes);
            }
        }
    } catch (const DKArtFault& fault) {
        error = fault.text;
        return false;
    }
    // Nothing is added unless every pointer is drawn.
    for (auto& [name, bytes] : made) files[name] = std::move(bytes);
    return true;
}

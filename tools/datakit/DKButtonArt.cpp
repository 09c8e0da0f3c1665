/*
 * Draws game pictures with cairo from TOML descriptions and stores them as TGA files in a DKFiles
 * map. A table of named drawers paints simple silhouettes in a body and a trim colour on a 64-unit
 * square through Pen, a thin layer over a cairo context. DKDrawArt paints ground, silhouette and
 * emblem in that order into a pixel array, and DKBuildButtonArt calls it for each picture listed
 * in textures/art. DKBuildPanelSheets uses the same drawers, scaled into the cells of larger
 * sheets described in textures/sheets. Both builders throw DKArtFault internally and turn it into
 * an error text and a false result, so the first fault ends the run.
 */
#include "tools/datakit/DKButtonArt.h"

#include "tools/datakit/DKArtSources.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include <cairo.h>
#include <toml++/toml.h>

#include "corvane/graphics/GEImageFile.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Drawing over a 64-unit square whatever the picture's size.
class Pen {
public:
    // The context is borrowed: Pen neither references nor destroys it, so its maker must keep it
    // alive for as long as the Pen is used. Pen sets no scale of its own either. DKDrawArt scales
    // the context before drawing, while Frame uses a Pen in plain sheet pixels.
    explicit Pen(cairo_t* cr) : mCr(cr) {}

    // Takes 0xRRGGBB and hands cairo its channels as fractions of 1: 0x8A5A2A becomes 138/255,
    // 90/255 and 42/255. The top byte of the word is ignored; opacity comes only from alpha. The
    // colour stays the context's source until the next call that sets one.
    void Colour(uint32_t rgb, double alpha = 1.0)
    {
        cairo_set_source_rgba(mCr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                              alpha);
    }
    // The current path filled in the colour, then outlined in dark.
    void Fill(uint32_t rgb, double outline = 1.4)
    {
        Colour(rgb);
        // An outline of zero or less means no edge at all. Plain fills such as water, eyes and
        // emblem parts use this so that they blend with what lies beside them.
        if (outline <= 0.0) {
            cairo_fill(mCr);
            return;
        }
        // The preserving fill keeps the path for the stroke that follows; an ordinary fill would
        // clear it and the outline would have nothing to follow. Half of the outline falls outside
        // the shape, so a default outline of 1.4 makes a box 0.7 units larger on every side.
        cairo_fill_preserve(mCr);
        Colour(0x141210u, 0.85);
        cairo_set_line_width(mCr, outline);
        cairo_set_line_join(mCr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(mCr);
    }
    // Strokes the current path and clears it. A shape that needs two strokes, such as a dark edge
    // under a colour, must therefore lay its path again before the second one.
    void Stroke(uint32_t rgb, double width, bool roundCaps = true)
    {
        Colour(rgb);
        cairo_set_line_width(mCr, width);
        cairo_set_line_cap(mCr, roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(mCr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(mCr);
    }
    // A line drawn with a dark edge under it, so that it reads on any ground.
    void Line(double x0, double y0, double x1, double y1, uint32_t rgb, double width)
    {
        // The first pass lays the dark edge, the second the colour on top. The edge is 1.6 wider,
        // so a line of width 3 lies on one of 4.6 and shows 0.8 units of dark on either side. The
        // path is rebuilt in each pass because the stroke of the first has cleared it.
        for (int pass = 0; pass < 2; ++pass) {
            cairo_move_to(mCr, x0, y0);
            cairo_line_to(mCr, x1, y1);
            if (pass == 0) {
                Colour(0x141210u, 0.85);
                cairo_set_line_width(mCr, width + 1.6);
                cairo_set_line_cap(mCr, CAIRO_LINE_CAP_ROUND);
                cairo_stroke(mCr);
            } else {
                Stroke(rgb, width);
            }
        }
    }
    void Box(double x, double y, double w, double h, uint32_t rgb, double outline = 1.4)
    {
        cairo_rectangle(mCr, x, y, w, h);
        Fill(rgb, outline);
    }
    void Disc(double x, double y, double r, uint32_t rgb, double outline = 1.4)
    {
        // Starting a new sub-path stops cairo from joining the arc to an earlier current point
        // with a straight line.
        cairo_new_sub_path(mCr);
        cairo_arc(mCr, x, y, r, 0.0, 2.0 * kPi);
        Fill(rgb, outline);
    }
    void Ellipse(double x, double y, double rx, double ry, uint32_t rgb, double outline = 1.4)
    {
        // A unit circle is stretched into the ellipse by a temporary scale. The path is not part
        // of the state that cairo_restore brings back, so it survives in its stretched form while
        // the scale is gone before Fill. Stroked under the scale, an outline of 1.4 on an ellipse
        // with a radius of 25 would come out about 35 units thick.
        cairo_save(mCr);
        cairo_translate(mCr, x, y);
        cairo_scale(mCr, rx, ry);
        cairo_new_sub_path(mCr);
        cairo_arc(mCr, 0.0, 0.0, 1.0, 0.0, 2.0 * kPi);
        cairo_restore(mCr);
        Fill(rgb, outline);
    }
    void Polygon(std::initializer_list<std::pair<double, double>> points, uint32_t rgb, double outline = 1.4)
    {
        // The points are joined in the order given and the last is tied back to the first, so a
        // list must go round the shape's edge. The first point has to be a move, or it would be
        // linked to whatever point the context last held.
        bool first = true;
        for (const auto& [x, y] : points) {
            if (first) cairo_move_to(mCr, x, y);
            else cairo_line_to(mCr, x, y);
            first = false;
        }
        cairo_close_path(mCr);
        Fill(rgb, outline);
    }
    // Angles are in radians from the right-hand side and, as y grows downwards, run clockwise on
    // the picture. From kPi to 2 * kPi is thus the upper half of a circle: with its centre at (30,
    // 15) and a radius of 7 it passes through (30, 8), which is how helmets and hoods sit on
    // heads.
    void Arc(double x, double y, double r, double from, double to, uint32_t rgb, double width)
    {
        cairo_new_sub_path(mCr);
        cairo_arc(mCr, x, y, r, from, to);
        Stroke(rgb, width);
    }
    cairo_t* Context() const { return mCr; }

private:
    cairo_t* mCr;
};

// Colours as 0xRRGGBB for parts that do not follow the description's body and trim. Changing one
// changes every silhouette that uses it, in buttons and sheets alike.
constexpr uint32_t kSkin = 0xE0B890u;
constexpr uint32_t kDark = 0x2A2018u;
constexpr uint32_t kWood = 0x8A5A2Au;
constexpr uint32_t kSteel = 0xD4D6DEu;
constexpr uint32_t kWater = 0x2A5A8Au;
constexpr uint32_t kFoam = 0x8CC0E0u;

// Multiplies each channel by f, rounds it and holds it within 0 to 255 so that a bright channel
// cannot spill into its neighbour. With f = 1.25, 0xE0 (224) gives 280 and is held at 255; with f
// = 0.5, 0x80 gives 0x40. The top byte of the result is zero. Factors above 1 lighten, those below
// 1 darken.
uint32_t Shade(uint32_t rgb, double f)
{
    const auto c = [&](int shift) {
        return uint32_t(std::clamp(std::lround(((rgb >> shift) & 0xFF) * f), 0L, 255L)) << shift;
    };
    return c(16) | c(8) | c(0);
}

// A standing figure at x: head, tunic in the body colour, legs.
void Figure(Pen& p, double x, uint32_t body)
{
    // The legs start at y = 42 and the tunic ends at 44, so the tunic, drawn after them, hides
    // their upper ends. Drawers depend on this order throughout: what is painted later covers what
    // was painted before.
    p.Box(x - 7.5, 42, 6, 14, kDark);
    p.Box(x + 1.5, 42, 6, 14, kDark);
    cairo_t* cr = p.Context();
    cairo_move_to(cr, x - 9, 44);
    cairo_line_to(cr, x - 7, 22);
    cairo_line_to(cr, x + 7, 22);
    cairo_line_to(cr, x + 9, 44);
    cairo_close_path(cr);
    p.Fill(body);
    p.Disc(x, 15, 6.5, kSkin);
}

// A robed figure at x: a long robe to the ground and a hood in the trim.
void Robed(Pen& p, double x, uint32_t body, uint32_t trim)
{
    // The robe reaches y = 57 and leaves no legs to draw. The hood is an arc with a slightly
    // larger radius than the head, 7.5 against 6.5, and comes last so that it lies over the head's
    // upper edge.
    p.Polygon({{x - 13, 57}, {x + 13, 57}, {x + 6, 22}, {x - 6, 22}}, body);
    p.Line(x - 4, 30, x - 4, 56, trim, 2.2);
    p.Disc(x, 16, 6.5, kSkin);
    p.Arc(x, 16, 7.5, kPi, 2.0 * kPi, trim, 3.0);
}

// Fills the square from top down to its lower edge, without an outline, and sets a row of wave
// crests 9 units below the surface. The arcs are centred at x = 8, 22, 36, 50 and 64, the last one
// cut by the picture's edge. It covers the full width, so a drawer calls it before anything that
// should float on it.
void Water(Pen& p, double top)
{
    p.Box(0, top, 64, 64 - top, kWater, 0.0);
    for (double x = 4; x < 64; x += 14) p.Arc(x + 4, top + 9, 4, kPi * 1.1, kPi * 1.9, kFoam, 1.4);
}

// A trapezoid whose bottom edge is drawn in by 6 units on the left and 8 on the right, which makes
// the right end look like the bow. The width must be over 14 units, or the two bottom corners
// would pass each other; the narrowest one drawn here is 46.
void Hull(Pen& p, double left, double right, double deck, double keel, uint32_t body)
{
    p.Polygon({{left, deck}, {right, deck}, {right - 8, keel}, {left + 6, keel}}, body);
}

// A four-legged animal seen from the side, facing right: its legs, its
// body and its neck; the head and what marks the kind are the caller's.
void Beast(Pen& p, uint32_t body, double cx, double cy, double rx, double ry, double legWidth, double legBottom)
{
    // The far legs are darker, moved 3 units to the right and drawn first; the near legs follow,
    // and the body comes last to cover the tops of all four. For the deer, with cx = 30 and rx =
    // 15, the far legs stand at 24.75 and 41.25 and the near ones at 19.5 and 36.
    const uint32_t far = Shade(body, 0.7);
    for (const double x : {cx - rx * 0.55, cx + rx * 0.55}) p.Line(x + 3, cy, x + 3, legBottom, far, legWidth);
    for (const double x : {cx - rx * 0.7, cx + rx * 0.4}) p.Line(x, cy, x, legBottom, body, legWidth);
    p.Ellipse(cx, cy, rx, ry, body);
}

// A small fish at (x, y) facing right (or left), its stripe in the trim.
void Fish(Pen& p, double x, double y, double size, bool right, uint32_t body, uint32_t trim)
{
    // The sign d mirrors every horizontal offset, so one set of numbers serves both directions.
    // For a fish of size 7 at x = 16 facing right, the body spans 9 to 23, the tail runs from 10.4
    // back to 5.5 and the eye is at 20.2. The tail's tip lies inside the body, which leaves no gap
    // between them.
    const double d = right ? 1.0 : -1.0;
    p.Polygon({{x - d * size * 0.8, y}, {x - d * size * 1.5, y - size * 0.6}, {x - d * size * 1.5, y + size * 0.6}},
              body, 1.0);
    p.Ellipse(x, y, size, size * 0.45, body, 1.0);
    p.Line(x - d * size * 0.5, y, x + d * size * 0.5, y, trim, 1.0);
    p.Disc(x + d * size * 0.6, y - size * 0.1, 0.9, kDark, 0.0);
}

using Drawer = std::function<void(Pen&, const DKArtSubject&)>;

// The table from a silhouette's name, as descriptions spell it, to the function that paints it.
// DKDrawArt, DKArtSilhouettes and DKBuildPanelSheets all read it, so an entry added here is known
// to each of them. A drawer gets a Pen whose context is already scaled to the 64-unit square, and
// must end with its path filled or stroked: a path left behind would become part of the next
// shape.
const std::map<std::string, Drawer>& Drawers()
{
    // Built on the first call and kept until the program ends, so iterators and references into it
    // stay valid. Names must be unique: a map keeps one entry per key and would drop a second one
    // without any message.
    static const std::map<std::string, Drawer> drawers = {
        // People.
        {"villager",
         [](Pen& p, const DKArtSubject& s) {
             p.Line(44, 10, 24, 56, s.mTrim, 3.0); // the hoe's handle
             p.Polygon({{42, 8}, {52, 10}, {50, 18}}, kSteel);
             Figure(p, 26, s.mBody);
             p.Ellipse(26, 10, 11, 3.2, 0xD8C070u); // straw hat
             p.Line(20, 26, 36, 30, kSkin, 3.0);
         }},
        {"soldier",
         [](Pen& p, const DKArtSubject& s) {
             p.Line(46, 14, 46, 60, kWood, 2.6);
             p.Polygon({{46, 2}, {50, 14}, {42, 14}}, kSteel);
             Figure(p, 30, s.mBody);
             p.Arc(30, 15, 7, kPi, 2.0 * kPi, s.mTrim, 4.0); // helmet
             p.Line(34, 30, 46, 30, kSkin, 3.0);
             p.Disc(19, 33, 9.5, s.mTrim); // shield
             p.Disc(19, 33, 2.5, kSteel, 1.0);
         }},
        {"archer",
         [](Pen& p, const DKArtSubject& s) {
             Figure(p, 26, s.mBody);
             p.Arc(30, 32, 18, -kPi * 0.42, kPi * 0.42, s.mTrim, 3.2); // bow
             cairo_t* cr = p.Context();
             // The string joins the two ends of the bow, worked out from the same centre (30, 32),
             // radius 18 and angles of 0.42 * kPi as the arc above: about (34.5, 14.6) and (34.5,
             // 49.4). Moving or bending the bow means changing these numbers with it.
             cairo_move_to(cr, 30 + 18 * std::cos(-kPi * 0.42), 32 + 18 * std::sin(-kPi * 0.42));
             cairo_line_to(cr, 30 + 18 * std::cos(kPi * 0.42), 32 + 18 * std::sin(kPi * 0.42));
             p.Stroke(0xF0F0E0u, 1.0);
             p.Line(22, 31, 52, 31, kWood, 1.8); // arrow
             p.Polygon({{56, 31}, {50, 28}, {50, 34}}, kSteel, 0.8);
             p.Line(26, 28, 48, 30, kSkin, 2.6);
         }},
        {"horseman",
         [](Pen& p, const DKArtSubject& s) {
             for (const double x : {18.0, 24.0, 38.0, 44.0}) p.Line(x, 42, x, 58, Shade(s.mBody, 0.7), 3.0);
             p.Ellipse(31, 40, 16, 8, s.mBody);
             p.Polygon({{40, 36}, {48, 20}, {56, 22}, {58, 28}, {50, 30}, {46, 40}}, s.mBody);
             p.Line(15, 36, 9, 48, Shade(s.mBody, 0.6), 3.0); // tail
             p.Polygon({{26, 34}, {23, 16}, {35, 16}, {34, 34}}, s.mTrim); // the rider
             p.Disc(29, 11, 5.5, kSkin);
             p.Line(20, 6, 40, 30, kWood, 2.0);
         }},
        {"robed",
         [](Pen& p, const DKArtSubject& s) {
             p.Line(44, 12, 44, 58, kWood, 2.6);
             p.Disc(44, 10, 4.5, s.mTrim);
             Robed(p, 28, s.mBody, s.mTrim);
             p.Line(32, 30, 44, 32, kSkin, 3.0);
         }},
        {"scout",
         [](Pen& p, const DKArtSubject& s) {
             p.Line(42, 6, 42, 58, kWood, 2.4);
             p.Polygon({{42, 6}, {58, 10}, {42, 16}}, s.mTrim);
             Figure(p, 26, s.mBody);
             p.Polygon({{18, 11}, {34, 11}, {30, 5}, {22, 5}}, s.mTrim); // cap
             p.Line(30, 28, 42, 26, kSkin, 3.0);
         }},
        // Boats.
        {"boat",
         [](Pen& p, const DKArtSubject& s) {
             // The water goes first and the hull last, so the hull covers both the waves and the
             // foot of the mast.
             Water(p, 46);
             p.Line(32, 40, 32, 12, kWood, 2.2);
             p.Polygon({{33, 14}, {33, 36}, {48, 36}}, s.mTrim);
             p.Line(46, 40, 58, 24, kWood, 1.6);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 58, 24);
             cairo_line_to(cr, 58, 50);
             p.Stroke(0xF0F0E0u, 0.8);
             Hull(p, 8, 54, 40, 51, s.mBody);
         }},
        {"ship",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 48);
             p.Line(32, 38, 32, 6, kWood, 2.4);
             p.Box(18, 10, 28, 20, s.mTrim);
             p.Line(18, 20, 46, 20, Shade(s.mTrim, 0.7), 1.0);
             p.Box(12, 32, 8, 7, 0xB08850u, 1.0); // cargo
             p.Box(44, 32, 8, 7, 0xB08850u, 1.0);
             Hull(p, 4, 60, 38, 53, s.mBody);
         }},
        {"galley",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 46);
             for (double x = 14; x <= 46; x += 8) p.Line(x, 46, x - 6, 58, kWood, 1.8);
             p.Line(30, 42, 30, 8, kWood, 2.2);
             p.Polygon({{31, 8}, {31, 36}, {50, 36}}, s.mTrim);
             p.Polygon({{2, 42}, {62, 40}, {54, 49}, {10, 49}}, s.mBody);
             p.Polygon({{62, 40}, {62, 46}, {56, 46}}, kSteel, 0.8); // the ram
         }},
        {"catapult",
         [](Pen& p, const DKArtSubject& s) {
             p.Line(20, 40, 50, 12, s.mBody, 4.0);
             p.Disc(50, 11, 5, s.mTrim);
             p.Polygon({{24, 40}, {30, 24}, {36, 40}}, s.mBody);
             p.Box(8, 38, 44, 8, s.mBody);
             p.Disc(16, 50, 7, s.mTrim);
             p.Disc(44, 50, 7, s.mTrim);
             p.Disc(16, 50, 2, kDark, 0.0);
             p.Disc(44, 50, 2, kDark, 0.0);
         }},
        {"amphibian",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 44);
             Hull(p, 8, 56, 30, 46, s.mBody);
             p.Box(22, 18, 16, 12, s.mTrim); // the cab
             p.Disc(18, 46, 7, kDark);
             p.Disc(46, 46, 7, kDark);
             p.Disc(18, 46, 2.5, s.mTrim, 0.0);
             p.Disc(46, 46, 2.5, s.mTrim, 0.0);
         }},
        // Aircraft, seen from above, nose up.
        {"aircraft",
         [](Pen& p, const DKArtSubject& s) {
             p.Polygon({{4, 24}, {60, 24}, {60, 34}, {4, 34}}, s.mTrim);     // the wings
             p.Polygon({{20, 50}, {44, 50}, {44, 55}, {20, 55}}, s.mTrim);   // the tail plane
             p.Polygon({{29, 8}, {35, 8}, {34, 58}, {30, 58}}, s.mBody);    // the body
             p.Line(22, 6, 42, 6, kDark, 2.0);                               // the propeller
         }},
        // Buildings.
        {"airfield",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(24, 2, 16, 60, Shade(s.mBody, 0.8));
             for (double y = 6; y < 60; y += 10) p.Line(32, y, 32, y + 5, 0xF0F0E0u, 1.4);
             p.Box(4, 20, 16, 20, s.mBody);
             p.Arc(12, 20, 8, kPi, 2.0 * kPi, s.mTrim, 3.0);
             p.Line(52, 58, 52, 14, kWood, 1.8);
             p.Polygon({{52, 14}, {62, 16}, {62, 20}, {52, 22}}, s.mTrim);
         }},
        {"house",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(15, 30, 32, 26, s.mBody);
             p.Polygon({{10, 32}, {31, 10}, {52, 32}}, s.mTrim);
             p.Box(26, 40, 9, 16, kDark);
             p.Box(38, 36, 6, 6, 0xF0D890u, 1.0);
         }},
        {"barracks",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(4, 30, 46, 26, s.mBody);
             p.Polygon({{2, 32}, {12, 20}, {42, 20}, {52, 32}}, s.mTrim);
             cairo_t* cr = p.Context();
             // The doorway goes up the left side, over the arch and down the right side. The arc
             // begins exactly where the first line ends, at (27 - 7, 44) = (20, 44), and ends at
             // (34, 44) above the second foot. If the radius or centre changes, both uprights must
             // move too, or cairo adds a slanted line to bridge the gap.
             cairo_move_to(cr, 20, 56);
             cairo_line_to(cr, 20, 44);
             cairo_arc(cr, 27, 44, 7, kPi, 2.0 * kPi);
             cairo_line_to(cr, 34, 56);
             cairo_close_path(cr);
             p.Fill(kDark);
             p.Line(56, 6, 56, 56, kWood, 2.2);
             p.Polygon({{56, 6}, {44, 10}, {56, 15}}, 0xC03020u);
             p.Line(10, 36, 14, 48, kSteel, 1.8); // crossed swords on the wall
             p.Line(14, 36, 10, 48, kSteel, 1.8);
         }},
        {"town_centre",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(4, 34, 56, 22, s.mBody);
             p.Polygon({{2, 36}, {10, 28}, {54, 28}, {62, 36}}, s.mTrim);
             p.Box(22, 16, 20, 20, s.mBody);
             p.Polygon({{19, 18}, {32, 3}, {45, 18}}, s.mTrim);
             p.Box(27, 42, 10, 14, kDark);
             p.Box(10, 40, 6, 6, 0xF0D890u, 1.0);
             p.Box(48, 40, 6, 6, 0xF0D890u, 1.0);
         }},
        {"tower",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(21, 16, 22, 42, s.mBody);
             for (double x = 19; x < 44; x += 9) p.Box(x, 8, 6, 9, s.mBody);
             p.Box(19, 16, 26, 4, s.mTrim);
             p.Box(30, 26, 4, 10, kDark, 0.0);
             p.Box(27, 46, 10, 12, kDark);
         }},
        {"wall",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(4, 26, 56, 30, s.mBody);
             // Five battlements, at x = 4, 16, 28, 40 and 52, with gaps of 5 units. They reach 1
             // unit into the wall so that no ground shows between the two.
             for (double x = 4; x < 60; x += 12) p.Box(x, 18, 7, 9, s.mBody);
             for (double y = 33; y < 56; y += 7) p.Line(5, y, 59, y, Shade(s.mTrim, 0.9), 1.0);
             // The upright joints of the stones. Each course is 7 units high, and every second one
             // starts 6 units further on, half of the 12-unit spacing: courses 0 and 2 have joints
             // at 10, 22, 34 and 46, courses 1 and 3 at 16, 28, 40 and 52. The row counter is a
             // double only because it shares its declaration with y, hence the cast before the
             // remainder.
             for (double y = 26, row = 0; y < 50; y += 7, ++row)
                 for (double x = 10 + (int(row) % 2) * 6; x < 58; x += 12) p.Line(x, y + 1, x, y + 6, s.mTrim, 1.0);
         }},
        {"gate",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(4, 22, 56, 34, s.mBody);
             for (double x = 4; x < 60; x += 12) p.Box(x, 14, 7, 9, s.mBody);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 22, 56);
             cairo_line_to(cr, 22, 40);
             // The same arch as the other doorways: the arc runs from (22, 40) to (42, 40), the
             // tops of the two uprights. The bars are drawn after the dark fill, or it would hide
             // them.
             cairo_arc(cr, 32, 40, 10, kPi, 2.0 * kPi);
             cairo_line_to(cr, 42, 56);
             cairo_close_path(cr);
             p.Fill(kDark);
             for (double x = 25; x < 42; x += 4) p.Line(x, 34, x, 55, s.mTrim, 1.2); // portcullis
             p.Line(23, 44, 41, 44, s.mTrim, 1.2);
         }},
        {"dock",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 40);
             for (double x = 10; x < 56; x += 12) p.Box(x, 38, 4, 20, s.mTrim);
             p.Box(2, 32, 58, 7, s.mBody);
             for (double x = 8; x < 60; x += 8) p.Line(x, 33, x, 38, Shade(s.mBody, 0.6), 1.0);
             p.Box(8, 18, 18, 14, s.mBody);
             p.Polygon({{6, 19}, {17, 10}, {28, 19}}, s.mTrim);
             p.Line(44, 32, 44, 8, kWood, 2.0); // a crane
             p.Line(44, 8, 58, 12, kWood, 2.0);
         }},
        {"shrine",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(8, 50, 48, 7, s.mTrim);
             for (double x = 13; x < 52; x += 11) p.Box(x, 26, 6, 24, s.mBody);
             p.Box(10, 22, 44, 5, s.mTrim);
             p.Polygon({{8, 23}, {32, 8}, {56, 23}}, s.mTrim);
             p.Disc(32, 17, 3, 0xF0D070u, 1.0);
         }},
        {"farm",
         [](Pen& p, const DKArtSubject& s) {
             p.Polygon({{2, 58}, {62, 58}, {52, 22}, {12, 22}}, s.mBody);
             for (int i = 1; i < 6; ++i) {
                 // The furrows follow the slanted sides of the field. At t = 0 the field spans x
                 // from 12 to 52 at y = 22, at t = 1 from 2 to 62 at y = 58, and each furrow stops
                 // 3 units short of either side. For i = 3, t is 0.5 and the line goes from 10 to
                 // 54 at y = 40.
                 const double t = i / 6.0;
                 p.Line(12 - 10 * t + 3, 22 + 36 * t, 52 + 10 * t - 3, 22 + 36 * t, s.mTrim, 1.6);
             }
             for (double x = 18; x < 50; x += 8) p.Line(x, 20, x, 12, 0x70B040u, 2.0); // shoots on the far edge
         }},
        // Nature: trees, animals and resources.
        {"broadleaf",
         [](Pen& p, const DKArtSubject& s) {
             p.Polygon({{27, 58}, {37, 58}, {35, 32}, {29, 32}}, s.mTrim);
             p.Line(33, 40, 42, 30, s.mTrim, 3.0);
             p.Disc(20, 30, 11, Shade(s.mBody, 0.85));
             p.Disc(44, 30, 11, Shade(s.mBody, 0.85));
             p.Disc(32, 22, 16, s.mBody);
             p.Disc(27, 16, 5, Shade(s.mBody, 1.25), 0.0);
         }},
        {"conifer",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(29, 48, 6, 10, s.mTrim);
             p.Polygon({{32, 24}, {54, 52}, {10, 52}}, Shade(s.mBody, 0.8));
             p.Polygon({{32, 13}, {49, 38}, {15, 38}}, Shade(s.mBody, 0.9));
             p.Polygon({{32, 3}, {44, 24}, {20, 24}}, s.mBody);
         }},
        {"palm",
         [](Pen& p, const DKArtSubject& s) {
             cairo_t* cr = p.Context();
             // The trunk is a curve, which Pen::Line cannot draw, so its dark edge is made by
             // hand: the same curve is stroked 7 wide in dark and then 5 wide in the trim, leaving
             // 1 unit on each side. Both copies of the curve must stay equal.
             cairo_move_to(cr, 26, 58);
             cairo_curve_to(cr, 30, 44, 30, 30, 36, 18);
             p.Stroke(0x141210u, 7.0);
             cairo_move_to(cr, 26, 58);
             cairo_curve_to(cr, 30, 44, 30, 30, 36, 18);
             p.Stroke(s.mTrim, 5.0);
             // Four rings, at y = 50, 43, 36 and 29. Each is moved to the right by a fifth of its
             // height above y = 50, up to 4.2 units, to go along with the lean of the trunk.
             for (double y = 50; y > 22; y -= 7) p.Line(27 + (50 - y) * 0.2, y, 33 + (50 - y) * 0.2, y - 1, Shade(s.mTrim, 0.7), 1.0);
             // Every frond is a four-cornered leaf from the crown at (36, 17) to its tip,
             // thickened at the middle by 4 units above and 3 below. For the tip (8, 24) the
             // middle is (22, 20.5), which gives corners at y = 16.5 and 23.5.
             for (const auto& [tx, ty] : {std::pair{8.0, 24.0}, {18.0, 8.0}, {40.0, 4.0}, {58.0, 14.0}, {60.0, 30.0}})
                 p.Polygon({{36, 17}, {(36 + tx) * 0.5, (17 + ty) * 0.5 - 4}, {tx, ty}, {(36 + tx) * 0.5, (17 + ty) * 0.5 + 3}},
                           s.mBody, 1.0);
             p.Disc(33, 21, 3, 0x5A3A1Au, 1.0);
             p.Disc(39, 21, 3, 0x5A3A1Au, 1.0);
         }},
        {"bush",
         [](Pen& p, const DKArtSubject& s) {
             p.Ellipse(32, 44, 25, 13, Shade(s.mBody, 0.85));
             p.Disc(20, 36, 11, s.mBody);
             p.Disc(44, 37, 11, s.mBody);
             p.Disc(32, 28, 12, s.mBody);
             for (const auto& [x, y] : {std::pair{18.0, 34.0}, {24.0, 44.0}, {30.0, 26.0}, {36.0, 38.0}, {44.0, 32.0},
                                       {48.0, 44.0}, {38.0, 48.0}, {14.0, 44.0}})
                 p.Disc(x, y, 2.6, s.mTrim, 0.8);
         }},
        {"mine",
         [](Pen& p, const DKArtSubject& s) {
             p.Polygon({{2, 58}, {8, 34}, {22, 18}, {42, 16}, {56, 30}, {62, 58}}, s.mBody);
             p.Line(14, 30, 22, 24, Shade(s.mBody, 1.25), 1.4);
             p.Line(44, 24, 52, 32, Shade(s.mBody, 0.7), 1.4);
             p.Box(24, 38, 16, 20, kDark);
             p.Line(24, 58, 24, 37, kWood, 3.0);
             p.Line(40, 58, 40, 37, kWood, 3.0);
             p.Line(21, 37, 43, 37, kWood, 3.0);
             for (const auto& [x, y, r] : {std::tuple{13.0, 46.0, 3.5}, {51.0, 45.0, 4.0}, {46.0, 27.0, 2.8},
                                          {18.0, 33.0, 2.8}, {32.0, 26.0, 3.0}})
                 p.Disc(x, y, r, s.mTrim, 1.0);
         }},
        {"quarry",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(4, 42, 26, 16, s.mBody);
             p.Box(32, 42, 28, 16, Shade(s.mBody, 0.9));
             p.Box(14, 26, 28, 16, Shade(s.mBody, 1.1));
             p.Box(22, 12, 16, 14, s.mBody);
             for (const auto& [x0, y0, x1, y1] : {std::tuple{8.0, 50.0, 18.0, 52.0}, {40.0, 48.0, 52.0, 50.0},
                                                 {20.0, 32.0, 30.0, 34.0}})
                 p.Line(x0, y0, x1, y1, s.mTrim, 1.2);
             p.Line(50, 38, 60, 10, kWood, 2.6); // a pick against the stones
             p.Polygon({{52, 8}, {64, 14}, {62, 16}, {56, 12}, {50, 12}}, kSteel, 1.0);
         }},
        {"seam",
         [](Pen& p, const DKArtSubject& s) {
             p.Polygon({{0, 58}, {4, 20}, {18, 8}, {40, 6}, {58, 16}, {64, 40}, {64, 58}}, s.mBody);
             cairo_t* cr = p.Context();
             const std::pair<double, double> veins[][4] = {{{6, 30}, {18, 26}, {26, 34}, {38, 28}},
                                                         {{12, 48}, {24, 42}, {36, 50}, {56, 40}},
                                                         {{30, 14}, {40, 20}, {48, 16}, {58, 26}}};
             for (const auto& vein : veins) {
                 // As with the palm's trunk, a bent line gets its edge from two strokes over the
                 // same points: 5 wide in dark, then 3.2 in the trim. Stroking the vein as one
                 // path lets the round joins close its corners in both passes.
                 for (int pass = 0; pass < 2; ++pass) {
                     cairo_move_to(cr, vein[0].first, vein[0].second);
                     for (int i = 1; i < 4; ++i) cairo_line_to(cr, vein[i].first, vein[i].second);
                     if (pass == 0) p.Stroke(0x141210u, 5.0);
                     else p.Stroke(s.mTrim, 3.2);
                 }
             }
             p.Polygon({{40, 52}, {48, 50}, {50, 58}, {38, 58}}, Shade(s.mTrim, 0.8), 1.0);
         }},
        {"deer",
         [](Pen& p, const DKArtSubject& s) {
             // Beast paints legs and body only. The neck, head, tail and antlers come after it,
             // and the neck's lower end overlaps the body so that the two read as one shape.
             Beast(p, s.mBody, 30, 36, 15, 7, 2.6, 58);
             p.Polygon({{40, 34}, {44, 20}, {50, 20}, {48, 36}}, s.mBody);
             p.Ellipse(52, 19, 6.5, 4, s.mBody);
             p.Disc(53, 18, 1.0, kDark, 0.0);
             p.Polygon({{16, 32}, {12, 30}, {15, 36}}, 0xF0E8D8u, 0.8); // the white tail
             p.Line(47, 15, 42, 3, s.mTrim, 2.0);
             p.Line(44, 8, 38, 6, s.mTrim, 1.6);
             p.Line(51, 15, 56, 3, s.mTrim, 2.0);
             p.Line(54, 8, 61, 7, s.mTrim, 1.6);
         }},
        {"boar",
         [](Pen& p, const DKArtSubject& s) {
             Beast(p, s.mBody, 30, 38, 18, 11, 4.5, 57);
             p.Polygon({{44, 30}, {58, 36}, {60, 44}, {46, 48}}, s.mBody);
             p.Ellipse(59, 41, 2.5, 3.5, Shade(s.mBody, 1.3), 1.0); // the snout
             p.Polygon({{52, 44}, {56, 36}, {55, 45}}, s.mTrim, 1.0); // a tusk
             p.Polygon({{44, 31}, {46, 22}, {50, 32}}, Shade(s.mBody, 0.8), 1.0);
             p.Disc(51, 36, 1.2, kDark, 0.0);
             for (double x = 16; x < 42; x += 4) p.Line(x, 28 + std::abs(x - 30) * 0.1, x + 2, 24, Shade(s.mBody, 0.6), 1.4);
         }},
        {"goat",
         [](Pen& p, const DKArtSubject& s) {
             Beast(p, s.mBody, 30, 38, 14, 8, 3.2, 58);
             p.Polygon({{38, 36}, {42, 24}, {48, 24}, {46, 38}}, s.mBody);
             p.Ellipse(48, 24, 5, 6, s.mBody);
             p.Polygon({{48, 29}, {52, 36}, {46, 32}}, Shade(s.mBody, 0.8), 0.8); // the beard
             p.Disc(49, 22, 1.0, kDark, 0.0);
             p.Arc(41, 20, 7, kPi * 1.2, kPi * 1.95, s.mTrim, 3.0);
             p.Polygon({{18, 32}, {14, 28}, {17, 35}}, s.mBody, 0.8);
         }},
        {"wolf",
         [](Pen& p, const DKArtSubject& s) {
             // The tail is drawn before the body, which then covers its root.
             p.Line(17, 34, 5, 46, s.mBody, 4.5); // the tail
             Beast(p, s.mBody, 30, 36, 15, 7, 3.0, 58);
             p.Polygon({{40, 36}, {44, 26}, {50, 22}, {62, 28}, {52, 34}, {48, 40}}, s.mBody);
             p.Polygon({{47, 24}, {49, 13}, {53, 23}}, s.mBody, 1.0);
             p.Line(52, 31, 61, 29, Shade(s.mBody, 0.6), 1.0);
             p.Disc(51, 26, 1.3, s.mTrim, 0.0);
         }},
        {"creature",
         [](Pen& p, const DKArtSubject& s) {
             p.Ellipse(28, 44, 15, 10, s.mBody);
             p.Box(34, 50, 8, 6, Shade(s.mBody, 0.8), 1.0);
             p.Box(16, 50, 8, 6, Shade(s.mBody, 0.8), 1.0);
             p.Disc(14, 40, 4, 0xF0E8D8u, 1.0);
             p.Ellipse(40, 14, 2.5, 9, s.mTrim, 1.0); // long ears
             p.Ellipse(46, 16, 2.5, 9, s.mTrim, 1.0);
             p.Disc(44, 30, 8, s.mBody);
             p.Disc(47, 28, 1.4, kDark, 0.0);
         }},
        {"whale",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 38);
             p.Line(44, 32, 38, 14, 0xE8F0F8u, 2.0); // the spout
             p.Line(44, 32, 50, 14, 0xE8F0F8u, 2.0);
             p.Line(44, 32, 44, 12, 0xE8F0F8u, 2.0);
             p.Polygon({{4, 30}, {14, 40}, {2, 44}}, s.mBody);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 12, 42);
             cairo_curve_to(cr, 20, 30, 50, 28, 60, 40);
             cairo_curve_to(cr, 58, 50, 24, 54, 12, 42);
             cairo_close_path(cr);
             p.Fill(s.mBody);
             p.Line(30, 48, 56, 45, s.mTrim, 1.6);
             p.Disc(52, 39, 1.4, kDark, 0.0);
         }},
        {"dolphin",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 44);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 10, 46);
             cairo_curve_to(cr, 18, 20, 44, 12, 58, 32);
             cairo_curve_to(cr, 44, 24, 24, 30, 16, 48);
             cairo_close_path(cr);
             p.Fill(s.mBody);
             p.Polygon({{30, 22}, {32, 12}, {38, 20}}, s.mBody, 1.0);
             p.Polygon({{12, 44}, {4, 44}, {10, 52}, {16, 48}}, s.mBody, 1.0);
             p.Line(22, 36, 48, 24, s.mTrim, 1.4);
             p.Disc(52, 26, 1.2, kDark, 0.0);
         }},
        {"shark",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 36);
             // The body seen through the water is a darker shade of the water colour without an
             // outline, so it stays faint beside the fin. The fin is drawn afterwards in the body
             // colour and crosses the surface at y = 36.
             p.Ellipse(32, 50, 24, 6, Shade(kWater, 0.7), 0.0); // its body under the water
             p.Polygon({{6, 50}, {2, 44}, {2, 56}}, Shade(kWater, 0.7), 0.0);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 20, 37);
             cairo_curve_to(cr, 28, 30, 32, 18, 34, 6);
             cairo_curve_to(cr, 38, 18, 42, 30, 46, 37);
             cairo_close_path(cr);
             p.Fill(s.mBody);
             p.Line(24, 34, 42, 34, s.mTrim, 1.4);
         }},
        {"shoal",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 10);
             for (const auto& [x, y, right] : {std::tuple{16.0, 26.0, true}, {40.0, 22.0, true}, {28.0, 38.0, true},
                                              {50.0, 40.0, false}, {18.0, 52.0, true}, {42.0, 54.0, false}})
                 Fish(p, x, y, 7.0, right, s.mBody, s.mTrim);
         }},
        {"bird",
         [](Pen& p, const DKArtSubject& s) {
             p.Polygon({{2, 28}, {18, 18}, {32, 28}, {46, 18}, {62, 28}, {46, 26}, {32, 36}, {18, 26}}, s.mBody);
             p.Line(4, 28, 12, 23, s.mTrim, 2.0); // dark wing tips
             p.Line(60, 28, 52, 23, s.mTrim, 2.0);
             p.Ellipse(32, 34, 7, 4, s.mBody);
             p.Disc(38, 31, 3.5, s.mBody, 1.0);
             p.Polygon({{41, 31}, {47, 32}, {41, 33}}, 0xE8B030u, 0.6);
             p.Polygon({{25, 34}, {18, 32}, {20, 38}}, s.mBody, 1.0);
         }},
        // Commands and researches.
        {"arrow",
         [](Pen& p, const DKArtSubject& s) {
             p.Polygon({{8, 26}, {34, 26}, {34, 14}, {56, 32}, {34, 50}, {34, 38}, {8, 38}}, s.mBody);
             p.Line(12, 32, 30, 32, s.mTrim, 2.0);
         }},
        {"stop",
         [](Pen& p, const DKArtSubject& s) {
             cairo_t* cr = p.Context();
             for (int i = 0; i < 8; ++i) {
                 // Eight corners on a circle of radius 24, an eighth of a turn apart. The start at
                 // an eighth of kPi, 22.5 degrees, turns the shape so that flat sides face up,
                 // down, left and right; starting at 0 would stand it on a corner. The first
                 // corner is about (54.2, 41.2).
                 const double a = kPi / 8.0 + i * kPi / 4.0;
                 if (i == 0) cairo_move_to(cr, 32 + 24 * std::cos(a), 32 + 24 * std::sin(a));
                 else cairo_line_to(cr, 32 + 24 * std::cos(a), 32 + 24 * std::sin(a));
             }
             cairo_close_path(cr);
             p.Fill(s.mBody);
             p.Box(16, 28, 32, 8, s.mTrim, 1.0);
         }},
        {"patrol",
         [](Pen& p, const DKArtSubject& s) {
             // The upper arc takes the body colour and the lower one the trim. Each stops a tenth
             // of kPi short of the horizontal, which leaves a gap of 36 degrees on either side for
             // an arrowhead.
             p.Arc(32, 32, 18, kPi * 1.1, kPi * 1.9, s.mBody, 5.0);
             p.Arc(32, 32, 18, kPi * 0.1, kPi * 0.9, s.mTrim, 5.0);
             p.Polygon({{50, 26}, {56, 38}, {44, 36}}, s.mBody, 1.0);
             p.Polygon({{14, 38}, {8, 26}, {20, 28}}, s.mTrim, 1.0);
         }},
        {"shield",
         [](Pen& p, const DKArtSubject& s) {
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 12, 10);
             cairo_line_to(cr, 52, 10);
             cairo_curve_to(cr, 52, 36, 44, 50, 32, 58);
             cairo_curve_to(cr, 20, 50, 12, 36, 12, 10);
             cairo_close_path(cr);
             p.Fill(s.mBody);
             p.Polygon({{18, 20}, {32, 32}, {46, 20}, {46, 28}, {32, 40}, {18, 28}}, s.mTrim, 1.0);
         }},
        {"formation",
         [](Pen& p, const DKArtSubject& s) {
             for (int row = 0; row < 3; ++row)
                 for (int col = 0; col < 3; ++col) {
                     const double x = 14 + col * 18, y = 14 + row * 18;
                     p.Box(x - 4, y, 8, 8, s.mBody, 1.0);
                     p.Disc(x, y - 2, 3.5, s.mTrim, 1.0);
                 }
         }},
        {"bell",
         [](Pen& p, const DKArtSubject& s) {
             p.Line(32, 6, 32, 12, kWood, 3.0);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 12, 48);
             cairo_curve_to(cr, 18, 44, 18, 12, 32, 12);
             cairo_curve_to(cr, 46, 12, 46, 44, 52, 48);
             cairo_close_path(cr);
             p.Fill(s.mBody);
             p.Disc(32, 52, 5, s.mTrim);
         }},
        {"spearhead",
         [](Pen& p, const DKArtSubject& s) {
             p.Line(14, 58, 34, 26, s.mTrim, 4.0);
             p.Polygon({{50, 4}, {44, 32}, {36, 36}, {30, 28}}, s.mBody);
             p.Line(28, 30, 38, 38, kDark, 2.0);
         }},
        {"fletching",
         [](Pen& p, const DKArtSubject& s) {
             p.Line(12, 52, 50, 14, kWood, 3.0);
             p.Polygon({{56, 8}, {52, 20}, {44, 12}}, kSteel);
             p.Polygon({{12, 52}, {6, 42}, {18, 38}, {22, 42}}, s.mBody);
             p.Polygon({{12, 52}, {22, 58}, {26, 46}, {22, 42}}, s.mTrim);
         }},
        {"boot",
         [](Pen& p, const DKArtSubject& s) {
             p.Polygon({{18, 6}, {34, 6}, {34, 38}, {54, 44}, {56, 54}, {16, 54}}, s.mBody);
             p.Box(14, 52, 44, 6, s.mTrim);
             p.Line(20, 14, 32, 14, s.mTrim, 2.0);
         }},
        {"tunic",
         [](Pen& p, const DKArtSubject& s) {
             p.Polygon({{22, 8}, {42, 8}, {56, 20}, {50, 28}, {44, 24}, {46, 58}, {18, 58}, {20, 24}, {14, 28}, {8, 20}},
                       s.mBody);
             for (double y = 30; y < 58; y += 8) p.Line(20, y, 44, y, s.mTrim, 1.4);
             p.Line(32, 12, 32, 56, s.mTrim, 1.4);
         }},
        {"hull",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 44);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 6, 16);
             cairo_line_to(cr, 58, 16);
             cairo_curve_to(cr, 58, 44, 44, 54, 32, 56);
             cairo_curve_to(cr, 20, 54, 6, 44, 6, 16);
             cairo_close_path(cr);
             p.Fill(s.mBody);
             for (double y = 24; y < 52; y += 8) p.Line(10, y, 54, y, s.mTrim, 1.4);
         }},
        {"basket",
         [](Pen& p, const DKArtSubject& s) {
             // The fruits come before the basket, whose front hides their lower parts.
             p.Disc(24, 24, 6, 0xC02030u);
             p.Disc(36, 22, 6, 0xE0C040u);
             p.Disc(30, 18, 6, 0x70B040u);
             p.Polygon({{10, 28}, {54, 28}, {46, 56}, {18, 56}}, s.mBody);
             for (double y = 34; y < 56; y += 6) p.Line(14, y, 50, y, s.mTrim, 1.4);
         }},
        {"sun",
         [](Pen& p, const DKArtSubject& s) {
             // Twelve rays, 30 degrees apart, from radius 16 to 26. The disc drawn after them has
             // a radius of 14, so a narrow ring of ground stays between it and the rays.
             for (int i = 0; i < 12; ++i) {
                 const double a = i * kPi / 6.0;
                 p.Line(32 + 16 * std::cos(a), 32 + 16 * std::sin(a), 32 + 26 * std::cos(a), 32 + 26 * std::sin(a),
                        s.mTrim, 3.0);
             }
             p.Disc(32, 32, 14, s.mBody);
         }},
        // A hammer laid over a cracked wall stone: repair.
        {"hammer",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(6, 38, 52, 20, s.mTrim);
             p.Line(20, 40, 26, 48, Shade(s.mTrim, 0.5), 1.2);
             p.Line(26, 48, 22, 56, Shade(s.mTrim, 0.5), 1.2);
             p.Line(18, 46, 52, 12, kWood, 4.0);
             p.Polygon({{40, 4}, {60, 20}, {54, 26}, {34, 10}}, s.mBody);
         }},
        // A doorway with an arrow going in: garrison.
        {"enter",
         [](Pen& p, const DKArtSubject& s) {
             p.Box(30, 6, 30, 52, s.mTrim);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 36, 58);
             cairo_line_to(cr, 36, 30);
             cairo_arc(cr, 45, 30, 9, kPi, 2.0 * kPi);
             cairo_line_to(cr, 54, 58);
             cairo_close_path(cr);
             p.Fill(kDark);
             p.Polygon({{4, 28}, {26, 28}, {26, 20}, {44, 34}, {26, 48}, {26, 40}, {4, 40}}, s.mBody);
         }},
        // A hull with an arrow leaving it for the shore: unload.
        {"unload",
         [](Pen& p, const DKArtSubject& s) {
             Water(p, 46);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 4, 40);
             cairo_line_to(cr, 38, 40);
             cairo_curve_to(cr, 36, 52, 28, 56, 20, 56);
             cairo_curve_to(cr, 12, 56, 6, 50, 4, 40);
             cairo_close_path(cr);
             p.Fill(s.mTrim);
             p.Polygon({{14, 30}, {38, 30}, {38, 20}, {58, 34}, {38, 48}, {38, 38}, {14, 38}}, s.mBody);
         }},
        // A banner on its pole: rally point.
        {"flag",
         [](Pen& p, const DKArtSubject& s) {
             p.Ellipse(20, 56, 12, 4, Shade(s.mTrim, 0.6));
             p.Line(20, 56, 20, 6, kWood, 3.5);
             cairo_t* cr = p.Context();
             cairo_move_to(cr, 22, 8);
             cairo_curve_to(cr, 34, 4, 44, 14, 58, 10);
             cairo_line_to(cr, 58, 32);
             cairo_curve_to(cr, 44, 36, 34, 26, 22, 30);
             cairo_close_path(cr);
             p.Fill(s.mBody);
             p.Disc(40, 20, 4, s.mTrim, 1.0);
         }},
        // A cross on a round ground: heal.
        {"cross",
         [](Pen& p, const DKArtSubject& s) {
             p.Disc(32, 32, 26, s.mTrim);
             p.Box(25, 12, 14, 40, s.mBody);
             p.Box(12, 25, 40, 14, s.mBody);
             // Where the two bars cross, the outline of the second one runs over the first. This
             // slightly smaller box without an outline paints over those lines in the body colour,
             // so that the bars look like a single cross. It stays 1.5 units inside the upright
             // bar and leaves that bar's own outline alone.
             p.Box(26.5, 13.5, 11, 37, s.mBody, 0.0);
         }},
        // A shepherd's crook with rays from its hook: convert.
        {"crook",
         [](Pen& p, const DKArtSubject& s) {
             for (int i = 0; i < 7; ++i) {
                 // Seven rays over the upper half circle around the hook's centre (38, 22).
                 // Dividing by 6 makes the first angle kPi and the last 2 * kPi, with 30 degrees
                 // between neighbours.
                 const double a = kPi * (1.0 + i / 6.0);
                 p.Line(38 + 16 * std::cos(a), 22 + 16 * std::sin(a), 38 + 24 * std::cos(a), 22 + 24 * std::sin(a),
                        s.mTrim, 2.0);
             }
             cairo_t* cr = p.Context();
             // The staff, the hook and its short end form one path, stroked 7 wide in dark and
             // again 4.5 wide in the body colour for an edge of 1.25 units. The path has to be
             // repeated because the first stroke clears it, and a change to one copy belongs in
             // the other as well.
             cairo_move_to(cr, 28, 60);
             cairo_line_to(cr, 28, 22);
             cairo_arc(cr, 38, 22, 10, kPi, 2.0 * kPi);
             cairo_line_to(cr, 48, 30);
             p.Stroke(0x141210u, 7.0);
             cairo_move_to(cr, 28, 60);
             cairo_line_to(cr, 28, 22);
             cairo_arc(cr, 38, 22, 10, kPi, 2.0 * kPi);
             cairo_line_to(cr, 48, 30);
             p.Stroke(s.mBody, 4.5);
         }},
    };
    return drawers;
}

// The emblem in the picture's top right corner, over a dark disc.
void Emblem(Pen& p, const DKArtPicture& picture)
{
    // The name must already have been checked against DKArtEmblems, as DKDrawArt does. A name
    // without a branch here would leave only the bare dark disc in the corner, so a new emblem
    // needs both an entry in that list and a branch here.
    const std::string& e = picture.mEmblem;
    const uint32_t c = picture.mEmblemColour;
    if (e == "none") return;
    // The slash crosses the whole picture from corner to corner and therefore returns before the
    // dark disc is drawn.
    if (e == "slash") {
        p.Line(6, 58, 58, 6, c, 5.0);
        return;
    }
    if (e == "pips") {
        // The pips go from right to left along the lower edge, 9 units apart: three of them stand
        // at x = 56, 47 and 38. DKBuildButtonArt keeps the count within 1 to 5, and the fifth
        // stands at x = 20, still inside the square.
        for (uint32_t i = 0; i < picture.mCount; ++i) p.Disc(56 - 9.0 * i, 56, 3.5, c, 1.2);
        return;
    }
    p.Disc(53, 11, 9.5, 0x141210u, 0.0);
    if (e == "plus") {
        p.Box(51, 4.5, 4, 13, c, 0.0);
        p.Box(46.5, 9, 13, 4, c, 0.0);
    } else if (e == "hammer") {
        p.Line(48, 17, 56, 7, kWood, 2.2);
        p.Polygon({{52, 3}, {60, 9}, {57, 12}, {49, 6}}, c, 0.0);
    } else if (e == "up") {
        p.Polygon({{53, 3}, {60, 11}, {56, 11}, {56, 18}, {50, 18}, {50, 11}, {46, 11}}, c, 0.0);
    } else if (e == "cross") {
        p.Box(51, 4, 4, 14, c, 0.0);
        p.Box(46, 9, 14, 4, c, 0.0);
        p.Disc(53, 11, 9.5, 0x141210u, 0.0);
        p.Box(51.5, 5, 3, 12, c, 0.0);
        p.Box(47, 9.5, 12, 3, c, 0.0);
    }
}

} // namespace

// The names come out of the drawer table itself, so this list cannot drift from what can be drawn.
// They are in the map's sorted order, not the order in which the drawers are written, and the list
// is made once, on the first call.
const std::vector<std::string>& DKArtSilhouettes()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, drawer] : Drawers()) out.push_back(name);
        return out;
    }();
    return names;
}

// The emblem names that DKDrawArt accepts. The list is kept by hand and has to match the branches
// of Emblem.
const std::vector<std::string>& DKArtEmblems()
{
    static const std::vector<std::string> names = {"none", "plus", "hammer", "up", "cross", "slash", "pips"};
    return names;
}

// Paints one square picture and returns its pixels row by row from the top, as opaque 0xAARRGGBB
// words. On refused input it sets error, returns false and leaves pixels as they were; if cairo
// fails while drawing, pixels hold size * size zeros. The names are checked before any cairo
// object is made, so those early returns have nothing to release.
bool DKDrawArt(const DKArtSubject& subject, const DKArtPicture& picture, uint32_t size, std::vector<uint32_t>& pixels,
               std::string& error)
{
    const auto drawer = Drawers().find(subject.mSilhouette);
    if (drawer == Drawers().end()) {
        error = "the silhouette \"" + subject.mSilhouette + "\" is not one the kit draws";
        return false;
    }
    const std::vector<std::string>& emblems = DKArtEmblems();
    if (std::find(emblems.begin(), emblems.end(), picture.mEmblem) == emblems.end()) {
        error = "the emblem \"" + picture.mEmblem + "\" is not one the kit draws";
        return false;
    }
    if (size < 8 || size > 512) {
        error = "a picture's size is from 8 to 512";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size), int(size));
    cairo_t* cr = cairo_create(surface);
    // Cairo hands back an error object instead of a null pointer when it cannot make a surface or
    // a context, and a context made on a failed surface carries that error. One look at the
    // context therefore covers both calls, and both objects can still be destroyed.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        error = "cairo could not make a picture";
        return false;
    }
    // From here on a coordinate of 64 is the picture's far edge at any size: at size 32 the scale
    // is 0.5, and an outline of 1.4 units comes out 0.7 pixels wide.
    cairo_scale(cr, size / 64.0, size / 64.0);
    Pen pen(cr);
    // The ground: its colour, lighter at the top, darker at the bottom.
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, 0, 64);
    const auto stop = [ground](double at, uint32_t rgb) {
        cairo_pattern_add_color_stop_rgb(ground, at, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                         (rgb & 0xFF) / 255.0);
    };
    stop(0.0, Shade(picture.mGround, 1.25));
    stop(1.0, Shade(picture.mGround, 0.7));
    cairo_set_source(cr, ground);
    cairo_paint(cr);
    // The context holds its own reference to the pattern it was given as a source, so this only
    // gives up the local one.
    cairo_pattern_destroy(ground);
    // The order is part of the picture: the ground was painted over everything, the silhouette
    // lies on it, and the emblem comes last so that the silhouette cannot hide it.
    drawer->second(pen, subject);
    Emblem(pen, picture);
    // Cairo may hold back drawing until a flush, so this must come before the pixels are read. An
    // error in any earlier call stays in the context, which is why a single status check after the
    // drawing is enough.
    cairo_surface_flush(surface);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    // Cairo's pixels are premultiplied words of the same layout; the
    // ground is opaque, so every one of them is whole.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may be larger than size * 4, so rows are found through it,
    // whereas pixels is packed without gaps. The words can be read as whole 32-bit values because
    // this cairo format stores them in the machine's own byte order.
    const int stride = cairo_image_surface_get_stride(surface);
    pixels.assign(size_t(size) * size, 0u);
    for (uint32_t y = 0; drawn && y < size; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (uint32_t x = 0; x < size; ++x) pixels[size_t(y) * size + x] = row[x] | 0xFF000000u;
    }
    // The surface owns the memory that data points to, so it may go only after the copy above.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (!drawn) {
        error = "cairo could not draw the picture";
        return false;
    }
    return true;
}

// Reads each description in textures/art, which names one silhouette with its colours and a list
// of pictures, and adds a 64 by 64 TGA to files for each picture. A missing folder gives no
// descriptions and thus success with nothing added. On failure, files keeps the pictures added
// before the fault, so a caller must go by the result and not by what the map holds.
bool DKBuildButtonArt(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const fs::path folder = fs::path(sourceFolder) / "textures" / "art";
    const std::vector<fs::path> sources = DKArtDescriptionsIn(folder);
    std::set<std::string> drawn;
    try {
        for (const fs::path& source : sources) {
            const std::string where = "textures/art/" + source.filename().string();
            toml::table t;
            try {
                t = toml::parse_file(source.string());
            } catch (const toml::parse_error& e) {
                // The parser's own exception is turned into a DKArtFault here so that it gets the
                // file's name and reaches the one handler at the end.
                throw DKArtFault{where + ": " + std::string(e.description())};
            }
            DKArtCheckKeys(t, {"silhouette", "body", "trim", "picture"}, where, "a picture description");
            DKArtSubject subject;
            subject.mSilhouette = DKArtName(t, "silhouette", where);
            // The member's current value is passed as the fallback, so a colour left out of the
            // description keeps the default that DKArtSubject gives it. The picture's colours
            // below work the same way.
            subject.mBody = DKArtColour(t, "body", subject.mBody, where);
            subject.mTrim = DKArtColour(t, "trim", subject.mTrim, where);
            const toml::array* list = t["picture"].as_array();
            // The pointer is null when the field is absent and also when it is not an array, for
            // example a single [picture] table in place of [[picture]].
            if (list == nullptr || list->empty()) throw DKArtFault{where + ": needs [[picture]] entries"};
            size_t index = 0;
            for (const toml::node& node : *list) {
                // Entries are counted from 1 in messages, so the first [[picture]] of a file is
                // reported as "picture 1".
                const std::string at = where + ": picture " + std::to_string(++index);
                const toml::table* p = node.as_table();
                if (p == nullptr) throw DKArtFault{at + " is a table"};
                DKArtCheckKeys(*p, {"name", "ground", "emblem", "emblem_colour", "count"}, at, "a picture description");
                DKArtPicture picture;
                picture.mName = DKArtName(*p, "name", at);
                picture.mGround = DKArtColour(*p, "ground", picture.mGround, at);
                picture.mEmblemColour = DKArtColour(*p, "emblem_colour", picture.mEmblemColour, at);
                if (p->contains("emblem")) picture.mEmblem = DKArtName(*p, "emblem", at);
                const int64_t count = (*p)["count"].value_or(int64_t(1));
                // The range is checked on the 64-bit value before it is narrowed. Afterwards it
                // would be too late: 4294967297 would turn into 1 and pass.
                if (count < 1 || count > 5) throw DKArtFault{at + ": count is from 1 to 5"};
                picture.mCount = uint32_t(count);
                const std::string output = "textures\\" + picture.mName + ".tga";
                // A name may be used once over all descriptions, and it must not be in files
                // already, for instance from DKBuildPanelSheets, which writes under the same
                // "textures\" keys. Such a clash is refused instead of replacing the earlier
                // picture.
                if (!drawn.insert(picture.mName).second || files.count(output) != 0)
                    throw DKArtFault{at + ": the picture \"" + picture.mName + "\" is drawn twice"};
                GEImage image;
                // The width and height must agree with the size given to DKDrawArt below, which
                // sizes the pixel array to 64 * 64.
                image.width = image.height = 64;
                image.hasAlpha = true;
                std::string why;
                if (!DKDrawArt(subject, picture, 64, image.pixels, why)) throw DKArtFault{at + ": " + why};
                std::vector<uint8_t> bytes;
                if (GEImageFile::EncodeTGA(image, bytes) != 0) throw DKArtFault{at + ": the picture cannot be encoded"};
                files[output] = std::move(bytes);
            }
        }
    } catch (const DKArtFault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}

namespace {

// A rectangle of a sheet: at = [left, top, width, height] inside the sheet.
struct SheetPart {
    // Sheet pixels, counted from the top left corner, not units of the 64-unit square.
    int64_t left = 0, top = 0, width = 0, height = 0;
};

// Reads and checks the "at" field of a panel or a cell. A part may touch the sheet's edge: left 56
// with width 8 fits a sheet 64 wide, while left 57 does not. The least size of 8 also matters to
// the cells, whose silhouettes get the shorter side less 4 pixels, so at least 4 remain.
SheetPart Part(const toml::table& t, uint32_t sheetWidth, uint32_t sheetHeight, const std::string& where)
{
    const toml::array* at = t["at"].as_array();
    if (at == nullptr || at->size() != 4) throw DKArtFault{where + ": at is [left, top, width, height]"};
    int64_t v[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        // The exact read accepts integers only. A value such as 8.0 is refused and not rounded, so
        // a part keeps whole-pixel edges.
        const std::optional<int64_t> n = (*at)[i].value_exact<int64_t>();
        if (!n) throw DKArtFault{where + ": at is [left, top, width, height], whole numbers"};
        v[i] = *n;
    }
    const SheetPart part{v[0], v[1], v[2], v[3]};
    if (part.left < 0 || part.top < 0 || part.width < 8 || part.height < 8 ||
        part.left + part.width > int64_t(sheetWidth) || part.top + part.height > int64_t(sheetHeight))
        throw DKArtFault{where + ": the part lies inside the sheet and is at least 8 by 8"};
    return part;
}

// Parts cover their left and top edges but not their right and bottom ones, so neighbours may
// touch. With a at left 0 and width 32 and b at left 32, b.left < 32 is false and they do not
// overlap; with b at left 31 and a shared row they do.
bool Overlap(const SheetPart& a, const SheetPart& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

// A vertical blend from the top colour to the bottom one over the part.
void Blend(cairo_t* cr, const SheetPart& p, uint32_t top, uint32_t bottom)
{
    // The blend's line runs from this part's top to its bottom in sheet pixels, so each part shows
    // the full range of colours wherever it stands. This needs the context unscaled, as it is
    // outside the save and restore around a cell's silhouette.
    cairo_pattern_t* blend = cairo_pattern_create_linear(0, double(p.top), 0, double(p.top + p.height));
    for (const auto& [at, rgb] : {std::pair<double, uint32_t>{0.0, top}, {1.0, bottom}})
        cairo_pattern_add_color_stop_rgb(blend, at, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                         (rgb & 0xFF) / 255.0);
    cairo_rectangle(cr, double(p.left), double(p.top), double(p.width), double(p.height));
    cairo_set_source(cr, blend);
    cairo_fill(cr);
    cairo_pattern_destroy(blend);
}

// A frame of the given width just inside the part.
void Frame(Pen& pen, const SheetPart& p, uint32_t rgb, double width)
{
    cairo_t* cr = pen.Context();
    // A stroke lies half on each side of its path, so the path is moved in by half the width. For
    // a part from 0 to 100 and a width of 2, it runs from 1 to 99 and the stroke covers 0 to 2 and
    // 98 to 100, which keeps it off the neighbouring parts.
    cairo_rectangle(cr, double(p.left) + width / 2, double(p.top) + width / 2, double(p.width) - width,
                    double(p.height) - width);
    pen.Stroke(rgb, width, false);
}

} // namespace

// Each description in textures/sheets gives one sheet: an optional panel and at least one cell, on
// a clear ground. As in DKBuildButtonArt, the first fault stops the work with its text in error,
// and sheets finished before it stay in files.
bool DKBuildPanelSheets(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const fs::path folder = fs::path(sourceFolder) / "textures" / "sheets";
    const std::vector<fs::path> sources = DKArtDescriptionsIn(folder);
    try {
        for (const fs::path& source : sources) {
            const std::string where = "textures/sheets/" + source.filename().string();
            toml::table t;
            try {
                t = toml::parse_file(source.string());
            } catch (const toml::parse_error& e) {
                throw DKArtFault{where + ": " + std::string(e.description())};
            }
            DKArtCheckKeys(t, {"name", "width", "height", "panel", "frame", "cell"}, where, "a picture description");
            const std::string name = DKArtName(t, "name", where);
            const std::string output = "textures\\" + name + ".tga";
            if (files.count(output) != 0) throw DKArtFault{where + ": the picture \"" + name + "\" is drawn twice"};
            // A missing width or height reads as 0 and is then refused by the range check, which
            // makes both fields required without a test of their own.
            const int64_t width = t["width"].value_or(int64_t(0)), height = t["height"].value_or(int64_t(0));
            if (width < 8 || width > 2048 || height < 8 || height > 2048)
                throw DKArtFault{where + ": width and height are from 8 to 2048"};
            const auto W = uint32_t(width), H = uint32_t(height);
            // One colour for the panel's frame and the cells' frames. It is read before the cairo
            // objects are made, so a fault in it leaves nothing to release.
            const uint32_t frame = DKArtColour(t, "frame", 0xC8B88Au, where);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(W), int(H));
            cairo_t* cr = cairo_create(surface);
            // Cairo's objects go however the drawing ends.
            struct Release {
                // The checks below can throw at many points, and the destructor then releases both
                // objects on the way to the handler. It must stand before the first of those
                // throws.
                cairo_t* cr;
                cairo_surface_t* surface;
                ~Release()
                {
                    cairo_destroy(cr);
                    cairo_surface_destroy(surface);
                }
            } release{cr, surface};
            if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw DKArtFault{where + ": cairo could not make the sheet"};
            Pen pen(cr);
            std::vector<SheetPart> parts;
            // The panel: a blend inside a frame.
            if (const toml::table* panel = t["panel"].as_table()) {
                const std::string at = where + ": panel";
                DKArtCheckKeys(*panel, {"at", "top", "bottom", "border"}, at, "a picture description");
                const SheetPart p = Part(*panel, W, H, at);
                const int64_t border = (*panel)["border"].value_or(int64_t(2));
                if (border < 0 || border > 8) throw DKArtFault{at + ": border is from 0 to 8"};
                Blend(cr, p, DKArtColour(*panel, "top", 0x483E2Eu, at), DKArtColour(*panel, "bottom", 0x28211Au, at));
                // A border of 0 means a panel without a frame, so nothing is stroked.
                if (border > 0) Frame(pen, p, frame, double(border));
                // The panel joins the list that cells are tested against, so a cell cannot lie on
                // the panel and has to stand beside it.
                parts.push_back(p);
            } else if (t.contains("panel")) {
                throw DKArtFault{where + ": panel is a table"};
            }
            // The cells: a button's face (the pressed face when pressed), a
            // subject of the button art in its middle, the frame round it.
            const toml::array* cells = t["cell"].as_array();
            if (cells == nullptr || cells->empty()) throw DKArtFault{where + ": needs [[cell]] entries"};
            size_t index = 0;
            for (const toml::node& node : *cells) {
                const std::string at = where + ": cell " + std::to_string(++index);
                const toml::table* c = node.as_table();
                if (c == nullptr) throw DKArtFault{at + " is a table"};
                DKArtCheckKeys(*c, {"at", "silhouette", "body", "trim", "face", "pressed"}, at,
                               "a picture description");
                const SheetPart p = Part(*c, W, H, at);
                // The cell is compared with the parts before it and only then added; added first,
                // it would overlap itself. Since every new part is checked against all earlier
                // ones, no two parts of a finished sheet share a pixel.
                for (const SheetPart& other : parts)
                    if (Overlap(p, other)) throw DKArtFault{at + ": overlaps another part of the sheet"};
                parts.push_back(p);
                DKArtSubject subject;
                subject.mSilhouette = DKArtName(*c, "silhouette", at);
                subject.mBody = DKArtColour(*c, "body", subject.mBody, at);
                subject.mTrim = DKArtColour(*c, "trim", subject.mTrim, at);
                // The table is searched directly because the silhouette is painted straight into
                // the sheet and does not pass through DKDrawArt, which would otherwise make this
                // check.
                const auto drawer = Drawers().find(subject.mSilhouette);
                if (drawer == Drawers().end())
                    throw DKArtFault{at + ": the silhouette \"" + subject.mSilhouette + "\" is not one the kit draws"};
                const bool pressed = (*c)["pressed"].value_or(false);
                // The pressed state only picks the fallback colour. A face given in the
                // description is used as it is, pressed or not.
                const uint32_t face = DKArtColour(*c, "face", pressed ? 0x22401Eu : 0x4A3F2Eu, at);
                Blend(cr, p, Shade(face, 1.25), Shade(face, 0.7));
                // The subject's 64-unit square, in the cell's middle, inside
                // its frame; a pressed button's subject sits a pixel lower
                // and to the right.
                const double side = double(std::min(p.width, p.height)) - 4.0, shift = pressed ? 1.0 : 0.0;
                // The clip, the move and the scale belong to this silhouette alone, and the
                // restore below takes back all three; without it the next blend and frame would be
                // shrunk and cut off. The clip is set before the move and scale, so its numbers
                // are still sheet pixels. The Pen needs no change, as it draws through the same
                // context.
                cairo_save(cr);
                cairo_rectangle(cr, double(p.left) + 2, double(p.top) + 2, double(p.width) - 4, double(p.height) - 4);
                cairo_clip(cr);
                cairo_translate(cr, double(p.left) + (double(p.width) - side) / 2 + shift,
                                double(p.top) + (double(p.height) - side) / 2 + shift);
                cairo_scale(cr, side / 64.0, side / 64.0);
                drawer->second(pen, subject);
                cairo_restore(cr);
                // The frame comes after the silhouette, so its inner edge stays clean, and after
                // the restore, so its width of 2 is in sheet pixels. A pressed cell gets a darker
                // frame.
                Frame(pen, p, pressed ? Shade(frame, 0.7) : frame, 2.0);
            }
            cairo_surface_flush(surface);
            if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw DKArtFault{where + ": cairo could not draw the sheet"};
            // Cairo's words are premultiplied: the parts are opaque, the rest
            // of the sheet clear.
            GEImage image(W, H, true);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            for (uint32_t y = 0; y < H; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
                for (uint32_t x = 0; x < W; ++x) {
                    const uint32_t p = row[x], a = p >> 24;
                    // Clear and opaque pixels need no conversion, and taking them out here also
                    // keeps a zero alpha away from the division below.
                    if (a == 0 || a == 255) {
                        image.At(x, y) = a == 0 ? 0u : p;
                        continue;
                    }
                    // Cairo stores each channel already multiplied by its alpha, and the division
                    // undoes that: with an alpha of 128, a stored 64 becomes 64 * 255 / 128 = 127.
                    // The limit of 255 keeps a channel from running over into the one above it.
                    const auto un = [&](int shift) { return std::min(255u, ((p >> shift) & 0xFFu) * 255u / a) << shift; };
                    image.At(x, y) = (a << 24) | un(16) | un(8) | un(0);
                }
            }
            std::vector<uint8_t> bytes;
            if (GEImageFile::EncodeTGA(image, bytes) != 0) throw DKArtFault{where + ": the sheet cannot be encoded"};
            files[output] = std::move(bytes);
        }
    } catch (const DKArtFault& fault) {
        error = fault.text;
        return false;
    }
    return true;
}

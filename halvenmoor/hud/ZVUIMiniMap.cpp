/*
 * Draws the minimap control from the hooks in a shared source object and turns mouse input into
 * camera moves, unit orders, flares and power casts. CopyData reads the source once per frame and
 * stores screen-space squares, flare images and outline lines; DrawPolygons then paints from that
 * stored state. Mouse handlers go the other way, from screen point to reference pixels to world
 * tile, and end in a queued action or a sent message. A left press captures the mouse, and the
 * move and release handlers depend on that capture. Source reads that need consistency sit inside
 * a SourceLock.
 */
#include "halvenmoor/hud/ZVUIMiniMap.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/uishell/ZVAMiniMap.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

// Halves go towards positive infinity, so 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
float RoundHalfUp(float v) { return std::floor(v + 0.5f); }

// The source's section for the life of the object.
class SourceLock {
public:
    SourceLock()
    {
        // The hook may be unset, in which case holding this object does nothing.
        if (ZVGetMiniMapSource().lock) ZVGetMiniMapSource().lock(true);
    }
    ~SourceLock()
    {
        if (ZVGetMiniMapSource().lock) ZVGetMiniMapSource().lock(false);
    }
    // A copy would unlock the section a second time when it was destroyed.
    SourceLock(const SourceLock&) = delete;
    SourceLock& operator=(const SourceLock&) = delete;
};

uint32_t CurrentPointer()
{
    const ZVUIMiniMapSource& s = ZVGetMiniMapSource();
    // Pointer 0 stands in when no hook is set, so the comparisons with kzvFlarePointer fail and no
    // flare is sent.
    return s.currentPointer ? s.currentPointer() : 0;
}

// Leaves targeting once an order, flare or cast has gone out. Clicks that miss the map skip this
// call, so the mode stays on and the player can click again.
void EndTargeting(ZVUIFMainGame& form)
{
    form.SetMode(kzvModeNormal);
    form.SetMousePointer(0);
}

} // namespace

ZVUIMiniMapSource& ZVGetMiniMapSource()
{
    // Built on first use, so code that installs hooks during start-up does not depend on the order
    // in which statics are initialised.
    static ZVUIMiniMapSource source;
    return source;
}

namespace {

GETexture*& FlareTexture()
{
    static GETexture* texture = nullptr;
    return texture;
}

} // namespace

void ZVLoadMiniMapFlareTexture(GETextureManager* manager)
{
    // The old reference goes first, so loading again does not leak it, and a failed load leaves no
    // texture instead of the previous one.
    ZVFreeMiniMapFlareTexture();
    if (manager == nullptr) manager = gTextureManager;
    if (manager == nullptr) return;
    GETextureDescription description;
    description.mUseMIPMaps = false;
    GETexture* texture = manager->LoadTexture("textures\\Flare", description, true);
    // A texture without pixels counts as not loaded. Its reference is given back here because
    // nothing else will hold it.
    if (texture != nullptr && (texture->GetWidth() == 0 || texture->GetHeight() == 0)) {
        texture->Dereference();
        texture = nullptr;
    }
    FlareTexture() = texture;
}

void ZVFreeMiniMapFlareTexture()
{
    if (FlareTexture() != nullptr) FlareTexture()->Dereference();
    // Clearing the pointer makes a second call harmless.
    FlareTexture() = nullptr;
}

GETexture* ZVMiniMapFlareTexture() { return FlareTexture(); }

GERectangle& ZVGetMiniMapScrollLimits()
{
    static GERectangle limits(0, 0, 0, 0);
    return limits;
}

void ZVLayOutMiniMap(float mapWidth, float y1, float y2)
{
    const ZVUIMiniMapSource& s = ZVGetMiniMapSource();
    // Without the conversion hook the limits keep their previous values.
    if (!s.toMinimap) return;
    const GE2DPoint a = s.toMinimap(2.0f, y1);
    const GE2DPoint b = s.toMinimap(mapWidth - 3.0f, y2);
    ZVGetMiniMapScrollLimits() =
        GERectangle(RoundHalfUp(a.GetX()), RoundHalfUp(a.GetY()), RoundHalfUp(b.GetX()), RoundHalfUp(b.GetY()));
}

ZVUIMiniMap::ZVUIMiniMap(UIForm* form, const GERectangle& rectangle, unsigned long id, unsigned long index,
                         unsigned long borderWidth)
    : UIControl(1001, id, rectangle, form, index, borderWidth, borderWidth), mBorder(borderWidth)
{
    // The origin is the top left pixel of the image inside the border. It is cached here and again
    // in SetLocation, and conversions between screen and reference pixels start from it.
    mOriginX = rectangle.GetLeft() + static_cast<float>(borderWidth);
    mOriginY = rectangle.GetTop() + static_cast<float>(borderWidth);
    mAction = new ZVAMiniMap;
    // The hook runs once, at construction, so it has to be installed before the control is created
    // for the action to be configured.
    if (ZVGetMiniMapSource().configureAction) ZVGetMiniMapSource().configureAction(*mAction);
    mTerrainBitmap = new GEBitmap;
    mUnitBitmap = new GEBitmap;
    for (GEBitmap*& flare : mFlareBitmaps) {
        flare = new GEBitmap;
        flare->SetColor(GEColor(1.0f, 0.0f, 0.0f));
    }
}

ZVUIMiniMap::~ZVUIMiniMap()
{
    // These objects are reference counted, so the control drops its own reference instead of
    // deleting them.
    if (mAction != nullptr) mAction->Dereference();
    mTerrainBitmap->Dereference();
    mUnitBitmap->Dereference();
    for (GEBitmap* flare : mFlareBitmaps) flare->Dereference();
}

// Shortens the segment in place and leaves both points untouched when it returns false. With a
// rectangle from 0 to 10 on both axes, (-5, 5) to (15, 5) has dx = 20; the left edge gives t0 =
// 5/20 = 0.25, the right edge t1 = 15/20 = 0.75, and the result is (0, 5) to (10, 5).
bool ZVClipSegment(const GERectangle& r, GE2DPoint& a, GE2DPoint& b)
{
    // Liang-Barsky: the parameter range of a + t (b - a) inside each slab.
    const float dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY();
    float t0 = 0.0f, t1 = 1.0f;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.GetX() - r.GetLeft(), r.GetRight() - a.GetX(), a.GetY() - r.GetTop(), r.GetBottom() - a.GetY()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so dividing would be by zero. It is either
        // wholly on the outer side, which rejects it, or this edge sets no limit.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        // A negative p means the segment enters across this edge and raises the start; a positive
        // p means it leaves and lowers the end.
        if (p[i] < 0.0f) t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both ends are worked out before either is stored, since the second still needs the old value
    // of a.
    const GE2DPoint start(a.GetX() + t0 * dx, a.GetY() + t0 * dy);
    const GE2DPoint end(a.GetX() + t1 * dx, a.GetY() + t1 * dy);
    a = start;
    b = end;
    return true;
}

GERectangle ZVUIMiniMap::GetOutlineClip() const
{
    const GERectangle& r = GetCopiedDrawRectangle();
    const auto w = static_cast<float>(mWidthBorderThickness), h = static_cast<float>(mHeightBorderThickness);
    // The right and bottom edges land one past the last image pixel. For a control from 0 to 99
    // with a border of 2, the image covers 2 to 97 and the clip runs from 2 to 98.
    return GERectangle(r.GetLeft() + w, r.GetTop() + h, r.GetRight() - (w - 1.0f), r.GetBottom() - (h - 1.0f));
}

// The image stretched over the control inside its border, from the origin.
// The world image holds one pixel per screen pixel from its corner (its
// texture is the next larger square), so only that part is stretched; the
// terrain image is stretched whole.
void ZVUIMiniMap::PlaceImage(GEBitmap& bitmap, GETexture* texture, bool onePixelPerPixel)
{
    bitmap.SetTexture(texture);
    const GERectangle& r = GetRectangle();
    // Rectangle edges are inclusive, hence the added 1: a control from 0 to 99 with a border of 2
    // has an image 100 - 4 = 96 pixels wide.
    const float width = r.GetRight() - r.GetLeft() + 1.0f - 2.0f * static_cast<float>(mBorder);
    const float height = r.GetBottom() - r.GetTop() + 1.0f - 2.0f * static_cast<float>(mBorder);
    const GESurface* surface = texture != nullptr ? texture->GetSurface() : nullptr;
    // The stretched path needs a surface to measure and an image of at most 256 pixels each way.
    // Larger controls are scaled in the branch below.
    if (surface != nullptr && width <= 256.0f && height <= 256.0f && width > 0.0f && height > 0.0f) {
        const auto textureWidth = static_cast<float>(surface->GetWidth());
        const auto textureHeight = static_cast<float>(surface->GetHeight());
        const GERectangle image(mOriginX, mOriginY, mOriginX + width - 1.0f, mOriginY + height - 1.0f);
        // For a control 150 pixels wide and a texture 256 wide, the unit image takes columns 0 to
        // 150 and the terrain image 0 to 256. The minimum keeps the source inside a texture
        // smaller than the control.
        const GERectangle source(0.0f, 0.0f, onePixelPerPixel ? std::min(width, textureWidth) : textureWidth,
                                 onePixelPerPixel ? std::min(height, textureHeight) : textureHeight);
        bitmap.ComputeStretchedCoordsAndScale(image, image, source);
    } else if (bitmap.GetBaseWidth() > 0.0f && bitmap.GetBaseHeight() > 0.0f) {
        // The whole texture over the control, as a bitmap never stretched
        // has it: a part cut out for a smaller control before a mode change
        // would otherwise stay, the picture enlarged past the control.
        bitmap.SetTextureCoordinates(GETextureCoordinate(0.0f, 0.0f), GETextureCoordinate(1.0f, 0.0f),
                                     GETextureCoordinate(0.0f, 1.0f), GETextureCoordinate(1.0f, 1.0f));
        bitmap.SetXYScale(width / bitmap.GetBaseWidth(), height / bitmap.GetBaseHeight());
    }
    bitmap.SetLocation(GE2DPoint(mOriginX, mOriginY));
    bitmap.ComputeRotation();
}

long ZVUIMiniMap::DrawPolygons()
{
    long result = UIControl::DrawPolygons();
    UIForm* form = GetForm();
    if (form == nullptr) return result;
    // Held until the method returns, because the images being drawn come from the world minimap.
    SourceLock lock;
    if (mTerrainBitmap->GetTexture() != nullptr) result = form->Draw(*mTerrainBitmap, !mIsNotAffectedByTransition);
    if (mUnitBitmap->GetTexture() != nullptr) result = form->Draw(*mUnitBitmap, !mIsNotAffectedByTransition);
    const GEColor markerColour(1.0f, 0.85f, 0.2f);
    for (const GERectangle& square : mMarkers)
        form->DrawFilledRectangle(square, markerColour, 1.0f, !mIsNotAffectedByTransition);
    const GEColor battleColour = IsBattleMarkRed() ? GEColor(1.0f, 0.0f, 0.0f) : GEColor(1.0f, 1.0f, 1.0f);
    for (const GERectangle& square : mBattleMarks)
        form->DrawFilledRectangle(square, battleColour, 1.0f, !mIsNotAffectedByTransition);
    for (uint32_t i = 0; i < kzvMiniMapFlareSlots; ++i) {
        if (mFlareShown[i] == 0) continue;
        const FlareImage& flare = mFlares[i];
        const GEColor colour = flare.mRed ? GEColor(1.0f, 0.0f, 0.0f) : GEColor(1.0f, 1.0f, 1.0f);
        GEBitmap& bitmap = *mFlareBitmaps[i];
        if (bitmap.GetTexture() != nullptr) {
            // The bitmaps keep no flare state of their own between frames; colour, scale and place
            // are copied from the slot just before drawing.
            bitmap.SetColor(colour);
            bitmap.SetXYScale(flare.mScaleX, flare.mScaleY);
            bitmap.SetLocation(flare.mLocation);
            bitmap.ComputeRotation();
            form->Draw(bitmap, !mIsNotAffectedByTransition);
        } else {
            const GE2DPoint& at = flare.mLocation;
            // Without a texture the square covers the area the texture would: 32 * 0.75 = 24
            // pixels a side at 800 x 600.
            form->DrawFilledRectangle(GERectangle(at.GetX(), at.GetY(), at.GetX() + kzvFlareTextureSize * flare.mScaleX,
                                                  at.GetY() + kzvFlareTextureSize * flare.mScaleY),
                                      colour, 1.0f, !mIsNotAffectedByTransition);
        }
    }
    const GERectangle clip = GetOutlineClip();
    const GEColor white(1.0f, 1.0f, 1.0f);
    for (size_t i = 0; i < mLines.size(); ++i) {
        if (mLineShown[i] == 0) continue;
        // Clipping works on copies, so mLines and GetOutline keep the full outline even where it
        // runs off the image.
        GE2DPoint a = mLines[i][0], b = mLines[i][1];
        if (!ZVClipSegment(clip, a, b)) continue;
        GELine line(a, b, white, white, 1.0f);
        form->Draw(line, !mIsNotAffectedByTransition);
    }
    return result;
}

float ZVUIMiniMap::ScaleX() const
{
    const UIManager* manager = GetManager();
    // Without a manager or a window size the 800 pixel reference is used, which gives a scale of
    // 1. A window 1600 wide gives 2.
    const unsigned long w = manager != nullptr && manager->GetWindowWidth() > 0 ? manager->GetWindowWidth() : 800;
    return static_cast<float>(w) * 0.00125f;
}

float ZVUIMiniMap::ScaleY() const
{
    const UIManager* manager = GetManager();
    const unsigned long h = manager != nullptr && manager->GetWindowHeight() > 0 ? manager->GetWindowHeight() : 600;
    return static_cast<float>(h) * 0.0016666667f;
}

// Null when the control sits on another kind of form, so callers test it before using game modes.
ZVUIFMainGame* ZVUIMiniMap::Game() const { return dynamic_cast<ZVUIFMainGame*>(GetForm()); }

GE2DPoint ZVUIMiniMap::ToReference(const GE2DPoint& p) const
{
    // With the origin at 10 and a window 1600 wide, screen x 110 gives (110 - 10) / 2 = 50
    // reference pixels.
    return GE2DPoint((p.GetX() - mOriginX) / ScaleX(), (p.GetY() - mOriginY) / ScaleY());
}

GE2DPoint ZVUIMiniMap::ToReferenceFromCorner(const GE2DPoint& p) const
{
    const GERectangle& r = GetRectangle();
    // Differs from ToReference by the border alone; with a border of zero the two agree.
    return GE2DPoint((p.GetX() - r.GetLeft()) / ScaleX(), (p.GetY() - r.GetTop()) / ScaleY());
}

// Takes no lock itself; the mouse handlers call it with the source locked. The outputs may already
// be written when it returns false, so they count only on true.
bool ZVUIMiniMap::TileAt(const GE2DPoint& reference, float& x, float& y, int32_t& tileX, int32_t& tileY) const
{
    const ZVUIMiniMapSource& s = ZVGetMiniMapSource();
    if (!s.toWorld) return false;
    s.toWorld(reference, x, y);
    // Converting NaN, infinity or any value out of range to an integer is undefined, so non-finite
    // results stop here.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    // Tiles are centred on whole coordinates: 4.6 belongs to tile 5 and 4.4 to tile 4.
    tileX = static_cast<int32_t>(std::floor(x + 0.5f));
    tileY = static_cast<int32_t>(std::floor(y + 0.5f));
    return s.hasTile && s.hasTile(tileX, tileY);
}

void ZVUIMiniMap::SetLocation(const GE2DPoint& location)
{
    UIControl::SetLocation(location);
    // The cached origin has to follow the rectangle, or drawing and picking would still use the
    // old place.
    mOriginX = GetRectangle().GetLeft() + static_cast<float>(mBorder);
    mOriginY = GetRectangle().GetTop() + static_cast<float>(mBorder);
}

bool ZVUIMiniMap::OutsideEdgeBand(const FlareImage& flare) const
{
    // Dividing out the flare scale leaves the full texture size in screen pixels, 32 at a window
    // width of 800. The result is true for a location outside the control's rectangle shrunk by
    // that much on each side, so also for one beyond the control.
    const float r = flare.mScaleX * kzvFlareTextureSize / kzvMiniMapFlareScale;
    const GERectangle& c = GetRectangle();
    const GERectangle inner(c.GetLeft() + r, c.GetTop() + r, c.GetRight() - r, c.GetBottom() - r);
    return !inner.Contains(flare.mLocation);
}

void ZVUIMiniMap::PlaceSquares(const std::vector<std::array<int32_t, 2>>& tiles, float side,
                               std::vector<GERectangle>& out) const
{
    // Emptied before the hook is tested, so squares from an earlier frame do not linger when there
    // is nothing to convert with.
    out.clear();
    const ZVUIMiniMapSource& s = ZVGetMiniMapSource();
    if (!s.toMinimap) return;
    const GERectangle& bounds = GetRectangle();
    // At 1600 x 1200 a side of 3 gives a half of 3 * 2 * 0.5 = 3, so the square is 6 screen pixels
    // wide.
    const float halfX = side * ScaleX() * 0.5f, halfY = side * ScaleY() * 0.5f;
    for (const std::array<int32_t, 2>& tile : tiles) {
        const GE2DPoint at = s.toMinimap(static_cast<float>(tile[0]), static_cast<float>(tile[1]));
        const float x = at.GetX() * ScaleX() + mOriginX, y = at.GetY() * ScaleY() + mOriginY;
        const GERectangle square(x - halfX, y - halfY, x + halfX, y + halfY);
        // A square that crosses the edge is dropped whole, not trimmed; one that just touches it
        // stays.
        if (square.GetLeft() < bounds.GetLeft() || square.GetTop() < bounds.GetTop() ||
            square.GetRight() > bounds.GetRight() || square.GetBottom() > bounds.GetBottom())
            continue;
        out.push_back(square);
    }
}

long ZVUIMiniMap::CopyData()
{
    const ZVUIMiniMapSource& s = ZVGetMiniMapSource();
    bool changed = false;
    {
        // The inner block ends the lock before RedrawAll and the base class run.
        SourceLock lock;
        // The outline is recomputed before its corners are read, otherwise the frame would show
        // the camera's previous position.
        if (s.updateOutline) s.updateOutline();
        std::array<GE2DPoint, 4> corners{};
        if (s.outline) corners = s.outline();
        for (GE2DPoint& p : corners)
            p = GE2DPoint(p.GetX() * ScaleX() + mOriginX, p.GetY() * ScaleY() + mOriginY);
        mLineShown.fill(1);
        const std::vector<ZVUIMiniMapFlare> flares = s.flares ? s.flares() : std::vector<ZVUIMiniMapFlare>();
        const bool suppressed = s.flaresSuppressed && s.flaresSuppressed();
        for (uint32_t i = 0; i < kzvMiniMapFlareSlots; ++i) {
            FlareImage& image = mFlares[i];
            // Slots go by position in the list: entry 3 uses slot 3, and entries past the eighth
            // are ignored. A dead or suppressed flare takes the branch that hides its slot.
            if (i < flares.size() && !suppressed && flares[i].mLive && s.toMinimap) {
                const GE2DPoint at = s.toMinimap(flares[i].mX, flares[i].mY);
                image.mRed = !image.mRed; // blinks every frame
                mFlareShown[i] = 1;
                // The location is the image's top left corner, so half the drawn size is taken off
                // to centre it: 12 pixels at 800 x 600.
                const GE2DPoint moved(
                    at.GetX() * ScaleX() + mOriginX - kzvFlareTextureSize * ScaleX() * kzvMiniMapFlareScale * 0.5f,
                    at.GetY() * ScaleY() + mOriginY - kzvFlareTextureSize * ScaleY() * kzvMiniMapFlareScale * 0.5f);
                if (moved == image.mLocation && OutsideEdgeBand(image)) changed = true;
                image.mLocation = moved;
                image.mScaleX = ScaleX() * kzvMiniMapFlareScale;
                image.mScaleY = ScaleY() * kzvMiniMapFlareScale;
            } else {
                // Tests the shown flag before it is cleared below, so a flare that goes out near
                // or past the edge asks for one full redraw, not one per frame.
                if (mFlareShown[i] != 0 && OutsideEdgeBand(image)) changed = true;
                // The live branch flips the colour before it is drawn, so a flare that starts
                // after this is white in its first frame.
                image.mRed = true;
                mFlareShown[i] = 0;
            }
        }
        // The order markers and the battle marks, centred on their tiles;
        // those off the control are not drawn. The battle marks blink from
        // red when they appear.
        PlaceSquares(s.markers ? s.markers() : std::vector<std::array<int32_t, 2>>(), kzvMiniMapMarkerSize, mMarkers);
        // Has to be read before PlaceSquares overwrites the list, since it tells marks that just
        // appeared from marks that continue.
        const bool hadBattleMarks = !mBattleMarks.empty();
        PlaceSquares(s.battleMarks ? s.battleMarks() : std::vector<std::array<int32_t, 2>>(), kzvMiniMapBattleMarkSize,
                     mBattleMarks);
        // Frames 0 to 7 are red, 8 to 15 white, 16 red again. Only marks placed inside the control
        // count, so the blink restarts if they all leave it and one comes back.
        mBattleFrame = mBattleMarks.empty() || !hadBattleMarks ? 0 : mBattleFrame + 1;
        // The world minimap's two images over the control, the flares'
        // texture on each flare.
        PlaceImage(*mTerrainBitmap, s.terrainTexture ? s.terrainTexture() : nullptr, false);
        PlaceImage(*mUnitBitmap, s.unitTexture ? s.unitTexture() : nullptr, true);
        GETexture* flareTexture = s.flareTexture ? s.flareTexture() : nullptr;
        // Null is passed on as well, which makes DrawPolygons fall back to squares.
        for (GEBitmap* flare : mFlareBitmaps) flare->SetTexture(flareTexture);
        // A-C, C-D, D-B, B-A.
        mLines = {{{corners[0], corners[2]}, {corners[2], corners[3]}, {corners[3], corners[1]},
                   {corners[1], corners[0]}}};
    }
    if (changed) {
        if (UIManager* manager = GetManager()) manager->RedrawAll();
    }
    return UIControl::CopyData();
}

long ZVUIMiniMap::MouseLButtonDown()
{
    // Nothing is acted on yet: dragging is handled in MouseMove and the click itself in
    // MouseLButtonUp, both of which look for this capture.
    CaptureMouse();
    return 0;
}

void ZVUIMiniMap::Queue(const GE2DPoint& reference, uint32_t mode, uint32_t modifiers)
{
    // One action object serves every request, so its fields must be filled in before it is added.
    // Mode 0 comes from Scroll and mode 1 from a right click that gives an order.
    mAction->mPoint = reference;
    mAction->mMode = mode;
    mAction->mModifiers = modifiers;
    ZVActionQueue::Add(mAction);
}

void ZVUIMiniMap::Scroll()
{
    const UIForm* form = GetForm();
    if (form == nullptr) return;
    GE2DPoint p = ToReference(form->GetMouseLocation());
    const GERectangle& limits = ZVGetMiniMapScrollLimits();
    // A drag past the limits still scrolls, pinned to the nearest edge: with limits 10 to 140, x =
    // 150 becomes 140. std::clamp requires the upper bound not to be below the lower, which the
    // std::max calls ensure. Before the layout has run the limits are zero and the point becomes
    // (0, 0).
    if (!limits.Contains(p))
        p = GE2DPoint(std::clamp(p.GetX(), limits.GetLeft(), std::max(limits.GetLeft(), limits.GetRight())),
                      std::clamp(p.GetY(), limits.GetTop(), std::max(limits.GetTop(), limits.GetBottom())));
    Queue(p, 0, 0);
}

bool ZVUIMiniMap::CastTargetAt(const GE2DPoint& mouse, int32_t& tileX, int32_t& tileY) const
{
    const ZVUIFMainGame* form = Game();
    // IsValidTarget below relies on the action pointer being tested here, and outside the casting
    // mode no lock is taken.
    if (form == nullptr || form->GetMode() != kzvModeCalamity || form->GetCalamityAction() == nullptr) return false;
    float x = 0, y = 0;
    bool valid = false;
    {
        // World read first, source lock second; the click handlers use the same order. Taking them
        // the other way round in one place could deadlock if other threads hold both.
        ZVHUDWorldRead world;
        SourceLock lock;
        valid = GetRectangle().Contains(mouse) && TileAt(ToReferenceFromCorner(mouse), x, y, tileX, tileY);
    }
    // Negative tiles are refused before the conversion, which would turn -1 into 4294967295. The
    // action is asked after both locks have been released.
    return valid && tileX >= 0 && tileY >= 0 &&
           form->GetCalamityAction()->IsValidTarget(static_cast<uint32_t>(tileX), static_cast<uint32_t>(tileY));
}

long ZVUIMiniMap::MouseMove(const GE2DPoint&)
{
    ZVUIFMainGame* form = Game();
    if (form == nullptr) return 0;
    // A power's target tile follows the mouse over the minimap.
    int32_t castX = 0, castY = 0;
    // Runs before the capture test, so the target follows the mouse with no button held.
    const bool castTarget = CastTargetAt(form->GetMouseLocation(), castX, castY);
    if (castTarget) {
        form->GetCalamityAction()->mTileX = static_cast<uint32_t>(castX);
        form->GetCalamityAction()->mTileY = static_cast<uint32_t>(castY);
    }
    if (!GetHasMouseCapture() || castTarget) return 0;
    // A right press captures the mouse too, so capture alone does not prove a left drag.
    const UIInputEntity* left = UIManager::GetLMouseButton();
    if (left == nullptr || left->GetValue() == 0) return 0;
    const int32_t mode = form->GetMode();
    // In these modes the left button picks a point on release, so dragging must not move the
    // camera away first.
    if (CurrentPointer() == kzvFlarePointer || mode == kzvModeAttackMove || mode == kzvModeMove) return 0;
    Scroll();
    SetDirty(true);
    return 0;
}

long ZVUIMiniMap::MouseLButtonUp()
{
    // A release without capture belongs to a press that began elsewhere.
    if (!GetHasMouseCapture()) return 0;
    ZVUIFMainGame* form = Game();
    if (form == nullptr) {
        ReleaseCapturedMouse();
        return 0;
    }
    // A power cast at the tile.
    int32_t castX = 0, castY = 0;
    // Comes before the other cases. A tile the power refuses falls through, and with an ordinary
    // pointer the click then scrolls the camera while the casting mode stays on.
    if (CastTargetAt(form->GetMouseLocation(), castX, castY)) {
        form->GetCalamityAction()->CastAtTile(static_cast<uint32_t>(castX), static_cast<uint32_t>(castY), 0);
        EndTargeting(*form);
        form->mPointerFixed = false;
        ReleaseCapturedMouse();
        return 0;
    }
    float x = 0, y = 0;
    int32_t tileX = 0, tileY = 0;
    bool valid = false;
    {
        ZVHUDWorldRead world;
        SourceLock lock;
        // Capture delivers releases from outside the control as well, so the rectangle is tested
        // before the tile.
        valid = GetRectangle().Contains(form->GetMouseLocation()) &&
                TileAt(ToReferenceFromCorner(form->GetMouseLocation()), x, y, tileX, tileY);
    }
    const int32_t mode = form->GetMode();
    // The flare pointer takes precedence over the form's mode: while it is shown, a release sends
    // a flare even in a move mode.
    if (CurrentPointer() != kzvFlarePointer) {
        if (mode == kzvModeAttackMove || mode == kzvModeMove) {
            if (!valid) {
                ReleaseCapturedMouse();
                return 0;
            }
            // 1 asks for a plain move, 0 for an attack-move.
            const uint8_t flag = mode == kzvModeMove ? 1 : 0;
            ZVHUDSend(new ZVMPathTo(x, y, flag, 0, 0.0f, 0, 0, 0, flag));
            EndTargeting(*form);
        } else {
            Scroll();
            ReleaseCapturedMouse();
            return 0;
        }
    } else {
        if (!valid) {
            ReleaseCapturedMouse();
            return 0;
        }
        // A flare is sent by whole tile, while the path order above carries the exact world point.
        ZVHUDSend(new ZVMSendFlare(tileX, tileY));
        EndTargeting(*form);
    }
    form->mPointerFixed = false;
    ReleaseCapturedMouse();
    return 0;
}

long ZVUIMiniMap::MouseRButtonDown()
{
    UIForm* base = GetForm();
    if (base == nullptr) return 0;
    const GE2DPoint mouse = base->GetMouseLocation();
    GE2DPoint p = ToReference(mouse);
    const GERectangle& limits = ZVGetMiniMapScrollLimits();
    // The point is limited for the order queued at the end. The move modes below start again from
    // the unclamped mouse position.
    p = GE2DPoint(std::clamp(p.GetX(), limits.GetLeft(), std::max(limits.GetLeft(), limits.GetRight())),
                  std::clamp(p.GetY(), limits.GetTop(), std::max(limits.GetTop(), limits.GetBottom())));
    const uint32_t modifiers = ZVUIModifierState();
    ZVUIFMainGame* form = Game();
    const int32_t mode = form != nullptr ? form->GetMode() : 0;
    // In these modes a right click still gives an order, just as in the normal mode.
    const bool orderMode = mode == kzvModeRallyPoint || (mode >= 8 && mode <= 10) || (mode >= 12 && mode <= 15);
    if (form != nullptr && mode != kzvModeNormal && !orderMode) {
        if (mode == kzvModeAttackMove || mode == kzvModeMove) {
            float x = 0, y = 0;
            int32_t tileX = 0, tileY = 0;
            bool valid = false;
            {
                ZVHUDWorldRead world;
                SourceLock lock;
                valid = TileAt(ToReference(mouse), x, y, tileX, tileY);
            }
            // A point off the map sends nothing and leaves the targeting mode on.
            if (valid) {
                ZVHUDSend(new ZVMPathTo(x, y, 0, 0, 0.0f, 0, 0, 0, mode == kzvModeMove ? 1 : 0));
                EndTargeting(*form);
            }
        } else {
            // Any other mode treats the right click as a camera move and keeps its targeting.
            Scroll();
            SetDirty(true);
        }
        CaptureMouse();
        return 0;
    }
    // Also reached when the form is not the main game form, since mode then has no say.
    Queue(p, 1, modifiers);
    CaptureMouse();
    return 0;
}

void ZVEnterMiniMapKind()
{
    // The last argument is a border of zero, so controls made from the catalogue have their image
    // origin at the control's own corner.
    ZVEnterControlKind(1001, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        return new ZVUIMiniMap(form, ZVRowRectangle(manager, row), static_cast<unsigned long>(row.GetID()),
                               static_cast<unsigned long>(row.GetFormIndex()), 0);
    });
}

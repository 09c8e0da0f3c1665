/*
 * Maintains a textured rectangle as four vertices that follow its location, scale, rotation and
 * texture size. Setters for those values store them and then call ComputeRotation, which rewrites
 * the x and y of the corners. Colour, opacity, z and texture coordinates live only in the vertex
 * array, so moving or turning the bitmap leaves them alone. Corners run top left, top right,
 * bottom left, bottom right in the per-vertex methods.
 */
#include "corvane/graphics/GEBitmap.h"

#include <cmath>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEVertexArray.h"

GEBitmap::GEBitmap() : mVertices(new GEVertexArray(4))
{
    const GETextureCoordinate uv[4] = {GETextureCoordinate(0.0f, 0.0f), GETextureCoordinate(1.0f, 0.0f),
                                       GETextureCoordinate(0.0f, 1.0f), GETextureCoordinate(1.0f, 1.0f)};
    for (unsigned long i = 0; i < 4; ++i)
        mVertices->SetVertex(GEColor(1.0f, 1.0f, 1.0f), GE3DPoint(0.0f, 0.0f, 0.0f), GEVector(0.0f, 0.0f, -1.0f), uv[i],
                             1.0f, i);
    ComputeRotation();
}

GEBitmap::GEBitmap(const GEBitmap& other)
    : UReferenceCounter(), mLocation(other.mLocation), mVertices(new GEVertexArray(4)), mTexture(other.mTexture),
      mBaseHeight(other.mBaseHeight), mBaseWidth(other.mBaseWidth), mRotation(other.mRotation),
      mXScale(other.mXScale), mYScale(other.mYScale)
{
    // The copy gets its own vertices but shares the texture. ComputeRotation is not called here,
    // so the corners depend on CopyFrom bringing them over.
    mVertices->CopyFrom(*other.mVertices);
    // The pointer was already set in the initialiser list, so SetTexture would see no change and
    // take no reference; it is counted here instead.
    if (mTexture != nullptr) mTexture->Reference();
}

GEBitmap::~GEBitmap()
{
    // The vertex array belongs to this bitmap alone, while the texture may have other holders and
    // is only released.
    delete mVertices;
    if (mTexture != nullptr) mTexture->Dereference();
}

GEBitmap& GEBitmap::operator=(const GEBitmap& other)
{
    if (this == &other) return *this;
    // Takes over the placement and the texture. Vertex colours, z and texture coordinates stay
    // this bitmap's own, unlike in the copy constructor.
    mLocation = other.mLocation;
    SetTexture(other.mTexture);
    mRotation = other.mRotation;
    mXScale = other.mXScale;
    mYScale = other.mYScale;
    // The location, rotation and scales may differ even when the texture is
    // the same: the corners always follow what was copied.
    ComputeRotation();
    return *this;
}

void GEBitmap::SetLocation(const GE2DPoint& p)
{
    mLocation = p;
    ComputeRotation();
}

void GEBitmap::SetTexture(GETexture* texture)
{
    // Setting the same texture again does nothing, so the base size is not read again from its
    // surface.
    if (texture == mTexture) return;
    if (texture != nullptr) texture->Reference();
    if (mTexture != nullptr) mTexture->Dereference();
    mTexture = texture;
    // Without a texture or a surface the previous base size stays, and the rectangle keeps its
    // extent.
    if (texture != nullptr && texture->GetSurface() != nullptr) {
        mBaseHeight = static_cast<float>(texture->GetSurface()->GetHeight());
        mBaseWidth = static_cast<float>(texture->GetSurface()->GetWidth());
    }
    ComputeRotation();
}

void GEBitmap::SetRotation(float angle)
{
    mRotation = angle;
    ComputeRotation();
}

void GEBitmap::SetXYScale(float x, float y)
{
    mXScale = x;
    mYScale = y;
    ComputeRotation();
}

void GEBitmap::ComputeRotation()
{
    // The corners sit half a unit up and left of the location. Location (10, 20) with a 64 by 32
    // texture at scale 1 gives left 9.5, top 19.5, right 73.5 and bottom 51.5.
    const float left = mLocation.GetX() - 0.5f;
    const float top = mLocation.GetY() - 0.5f;
    const float right = left + mXScale * mBaseWidth;
    const float bottom = top + mYScale * mBaseHeight;
    GE2DPoint corners[4] = {GE2DPoint(left, top), GE2DPoint(right, top), GE2DPoint(left, bottom),
                            GE2DPoint(right, bottom)};
    if (mRotation != 0.0f) {
        // Turns about the middle of the scaled rectangle, so rotation does not shift its center.
        const GE2DPoint center((left + right) / 2.0f, (top + bottom) / 2.0f);
        for (GE2DPoint& c : corners) c.RotatePoint(mRotation, center);
    }
    GEVAVertexData* v = mVertices->GetData();
    for (unsigned long i = 0; i < 4; ++i) {
        v[i].x = corners[i].GetX();
        v[i].y = corners[i].GetY();
    }
}

void GEBitmap::SetColor(const GEColor& c)
{
    for (unsigned long i = 0; i < 4; ++i) mVertices->SetColor(c, i);
}

void GEBitmap::SetColorPerVertex(const GEColor& c0, const GEColor& c1, const GEColor& c2, const GEColor& c3)
{
    mVertices->SetColor(c0, 0);
    mVertices->SetColor(c1, 1);
    mVertices->SetColor(c2, 2);
    mVertices->SetColor(c3, 3);
}

void GEBitmap::GetColorPerVertex(GEColor& c0, GEColor& c1, GEColor& c2, GEColor& c3) const
{
    mVertices->GetColor(c0, 0);
    mVertices->GetColor(c1, 1);
    mVertices->GetColor(c2, 2);
    mVertices->GetColor(c3, 3);
}

void GEBitmap::SetOpacityPerVertex(float o0, float o1, float o2, float o3)
{
    mVertices->SetOpacity(o0, 0);
    mVertices->SetOpacity(o1, 1);
    mVertices->SetOpacity(o2, 2);
    mVertices->SetOpacity(o3, 3);
}

void GEBitmap::GetOpacityPerVertex(float& o0, float& o1, float& o2, float& o3) const
{
    o0 = mVertices->GetOpacity(0);
    o1 = mVertices->GetOpacity(1);
    o2 = mVertices->GetOpacity(2);
    o3 = mVertices->GetOpacity(3);
}

void GEBitmap::SetZPerVertex(float z0, float z1, float z2, float z3)
{
    // Written straight into the vertices; ComputeRotation touches only x and y, so these depths
    // survive later moves.
    GEVAVertexData* v = mVertices->GetData();
    v[0].z = z0;
    v[1].z = z1;
    v[2].z = z2;
    v[3].z = z3;
}

void GEBitmap::GetZPerVertex(float& z0, float& z1, float& z2, float& z3) const
{
    const GEVAVertexData* v = mVertices->GetData();
    z0 = v[0].z;
    z1 = v[1].z;
    z2 = v[2].z;
    z3 = v[3].z;
}

void GEBitmap::SetTextureCoordinates(const GETextureCoordinate& t0, const GETextureCoordinate& t1,
                                     const GETextureCoordinate& t2, const GETextureCoordinate& t3)
{
    mVertices->SetTextureCoordinate(t0, 0);
    mVertices->SetTextureCoordinate(t1, 1);
    mVertices->SetTextureCoordinate(t2, 2);
    mVertices->SetTextureCoordinate(t3, 3);
}

void GEBitmap::GetTextureCoordinatesPerVertex(GETextureCoordinate& t0, GETextureCoordinate& t1,
                                              GETextureCoordinate& t2, GETextureCoordinate& t3) const
{
    mVertices->GetTextureCoordinate(t0, 0);
    mVertices->GetTextureCoordinate(t1, 1);
    mVertices->GetTextureCoordinate(t2, 2);
    mVertices->GetTextureCoordinate(t3, 3);
}

void GEBitmap::GetLocationPerVertex(GE2DPoint& p0, GE2DPoint& p1, GE2DPoint& p2, GE2DPoint& p3) const
{
    // These are the final corners, with the half-unit shift, scale and rotation already applied.
    const GEVAVertexData* v = mVertices->GetData();
    p0 = GE2DPoint(v[0].x, v[0].y);
    p1 = GE2DPoint(v[1].x, v[1].y);
    p2 = GE2DPoint(v[2].x, v[2].y);
    p3 = GE2DPoint(v[3].x, v[3].y);
}

void GEBitmap::FlipHorizontally()
{
    // Sets fixed full-texture coordinates instead of swapping the current ones: a second call
    // changes nothing, any cut-out is lost, and a later FlipVertically replaces this flip.
    SetTextureCoordinates(GETextureCoordinate(1.0f, 0.0f), GETextureCoordinate(0.0f, 0.0f),
                          GETextureCoordinate(1.0f, 1.0f), GETextureCoordinate(0.0f, 1.0f));
}

void GEBitmap::FlipVertically()
{
    SetTextureCoordinates(GETextureCoordinate(0.0f, 1.0f), GETextureCoordinate(1.0f, 1.0f),
                          GETextureCoordinate(0.0f, 0.0f), GETextureCoordinate(1.0f, 0.0f));
}

void GEBitmap::ComputeTextureRectangle(GERectangle& r) const
{
    // Opposite corners 0 and 3 are enough for an upright cut-out. After FlipHorizontally on a
    // texture 64 wide, left is 64 and right is 0.
    const GEVAVertexData* v = mVertices->GetData();
    r.SetLeft(v[0].u * mBaseWidth);
    r.SetTop(v[0].v * mBaseHeight);
    r.SetRight(v[3].u * mBaseWidth);
    r.SetBottom(v[3].v * mBaseHeight);
}

void GEBitmap::ComputeStretchedCoordsAndScale(const GERectangle& outer, const GERectangle& inner,
                                              const GERectangle& textureArea)
{
    // Shows the part of textureArea that inner covers within outer. The right and bottom edges of
    // inner and outer are inclusive, hence the + 1 in their sizes, while those of textureArea are
    // exclusive. The location is left for the caller to set.
    GESurface* surface = mTexture != nullptr ? mTexture->GetSurface() : nullptr;
    const float W = surface != nullptr ? static_cast<float>(surface->GetWidth()) : mBaseWidth;
    const float H = surface != nullptr ? static_cast<float>(surface->GetHeight()) : mBaseHeight;
    // No texture size to divide by: nothing to cut out.
    if (W <= 0.0f || H <= 0.0f) return;
    // With one mip level dropped the surface has half the full size, but textureArea is given in
    // full-size texels. A surface 128 wide then makes W0 256, and an area from 64 to 192 becomes
    // 32 to 96.
    const bool dropped = mTexture != nullptr && mTexture->GetNumMipLevelsToDrop() == 1;
    const float W0 = dropped ? 2.0f * W : W;
    const float H0 = dropped ? 2.0f * H : H;
    GERectangle area = textureArea;
    if (W0 != W) {
        area.SetLeft(area.GetLeft() * W / W0);
        area.SetRight(area.GetRight() * W / W0);
    }
    if (H0 != H) {
        area.SetTop(area.GetTop() * H / H0);
        area.SetBottom(area.GetBottom() * H / H0);
    }
    // Rounding comes after the halving, which can leave fractions such as 33 becoming 16.5.
    area.RoundToNearest();
    const float w = outer.GetRight() - outer.GetLeft() + 1.0f;
    const float h = outer.GetBottom() - outer.GetTop() + 1.0f;
    const float aw = area.GetRight() - area.GetLeft();
    const float ah = area.GetBottom() - area.GetTop();
    // Inner's edges become fractions of outer, then texels of the area, then texture coordinates.
    // With outer 0 to 99, inner 50 to 99, area 0 to 64 and W = 128, uLeft is 0.5 * 64 / 128 = 0.25
    // and uRight is 0.5.
    const float uLeft = (area.GetLeft() + (inner.GetLeft() - outer.GetLeft()) / w * aw) / W;
    const float uRight = (area.GetLeft() + (inner.GetRight() + 1.0f - outer.GetLeft()) / w * aw) / W;
    const float vTop = (area.GetTop() + (inner.GetTop() - outer.GetTop()) / h * ah) / H;
    const float vBottom = (area.GetTop() + (inner.GetBottom() + 1.0f - outer.GetTop()) / h * ah) / H;
    SetTextureCoordinates(GETextureCoordinate(uLeft, vTop), GETextureCoordinate(uRight, vTop),
                          GETextureCoordinate(uLeft, vBottom), GETextureCoordinate(uRight, vBottom));
    // ComputeRotation multiplies the scale by the base size, so while that equals W and H the
    // rectangle gets inner's size: 50 / 128 * 128 = 50 in the same example.
    mXScale = (inner.GetRight() - inner.GetLeft() + 1.0f) / W;
    mYScale = (inner.GetBottom() - inner.GetTop() + 1.0f) / H;
    ComputeRotation();
}

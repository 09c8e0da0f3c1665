#pragma once
// A screen-space textured quadrilateral: placed, scaled, rotated, tinted,
// faded, flipped and cut out of a texture. Shared by counted references.
// Vertices in order: top-left, top-right, bottom-left, bottom-right.

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/util/UReferenceCounter.h"

class GEColor;
class GERectangle;
class GETexture;
class GETextureCoordinate;
class GEVertexArray;

class GEBitmap : public UReferenceCounter {
public:
    // Location (0, 0), no texture, scales 1, no rotation; every vertex at z 0,
    // normal (0, 0, -1), opaque white, texture coordinates (0, 0), (1, 0),
    // (0, 1), (1, 1).
    GEBitmap();
    // A bitmap of its own: its own vertex array (a copy of the other's
    // vertices) and its own reference on the other's texture; count 1.
    GEBitmap(const GEBitmap& other);
    ~GEBitmap() override;
    // Copies the location, the texture (through SetTexture), the rotation and
    // both scales, then computes the positions anew; the colours, opacities
    // and texture coordinates stay this bitmap's.
    GEBitmap& operator=(const GEBitmap& other);

    const GE2DPoint& GetLocation() const { return mLocation; }
    void SetLocation(const GE2DPoint& p);
    GEVertexArray* GetVertexArray() const { return mVertices; }
    GETexture* GetTexture() const { return mTexture; }
    // A different texture: the old one released, the new one referenced, the
    // base size taken from its surface and the positions computed anew. The
    // texture already held changes nothing.
    void SetTexture(GETexture* texture);
    float GetRotation() const { return mRotation; }
    void SetRotation(float angle);
    float GetXScale() const { return mXScale; }
    float GetYScale() const { return mYScale; }
    void SetScale(float s) { SetXYScale(s, s); }
    void SetXYScale(float x, float y);
    float GetBaseWidth() const { return mBaseWidth; }
    float GetBaseHeight() const { return mBaseHeight; }
    float GetWidth() const { return mXScale * mBaseWidth; }
    float GetHeight() const { return mYScale * mBaseHeight; }

    void SetColor(const GEColor& c);
    void SetColorPerVertex(const GEColor& c0, const GEColor& c1, const GEColor& c2, const GEColor& c3);
    void GetColorPerVertex(GEColor& c0, GEColor& c1, GEColor& c2, GEColor& c3) const;
    void SetOpacity(float o) { SetOpacityPerVertex(o, o, o, o); }
    void SetOpacityPerVertex(float o0, float o1, float o2, float o3);
    void GetOpacityPerVertex(float& o0, float& o1, float& o2, float& o3) const;
    void SetZ(float z) { SetZPerVertex(z, z, z, z); }
    void SetZPerVertex(float z0, float z1, float z2, float z3);
    void GetZPerVertex(float& z0, float& z1, float& z2, float& z3) const;
    void SetTextureCoordinates(const GETextureCoordinate& t0, const GETextureCoordinate& t1,
                               const GETextureCoordinate& t2, const GETextureCoordinate& t3);
    void GetTextureCoordinatesPerVertex(GETextureCoordinate& t0, GETextureCoordinate& t1, GETextureCoordinate& t2,
                                        GETextureCoordinate& t3) const;
    void GetLocationPerVertex(GE2DPoint& p0, GE2DPoint& p1, GE2DPoint& p2, GE2DPoint& p3) const;

    // Both set the coordinates outright, forgetting earlier flips and cut-outs.
    void FlipHorizontally();
    void FlipVertically();
    // The texel rectangle between vertex 0's and vertex 3's coordinates.
    void ComputeTextureRectangle(GERectangle& r) const;
    // Shows the part `inner` of the on-screen rectangle `outer`, which shows
    // the texel rectangle `area` of the source image: texture coordinates
    // and scales set, positions computed anew.
    void ComputeStretchedCoordsAndScale(const GERectangle& outer, const GERectangle& inner, const GERectangle& area);

    // The corners from the location, the scales and the base size, turned by
    // the rotation about their centre; each vertex keeps its z.
    void ComputeRotation();

private:
    GE2DPoint mLocation;
    GEVertexArray* mVertices;
    GETexture* mTexture = nullptr;
    float mBaseHeight = 0.0f;
    float mBaseWidth = 0.0f;
    float mRotation = 0.0f;
    float mXScale = 1.0f;
    float mYScale = 1.0f;
};

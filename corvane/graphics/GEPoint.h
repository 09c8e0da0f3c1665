#pragma once
// A single screen vertex, optionally textured, drawn by the rasterizer's
// point drawing.

#include "corvane/graphics/GE2DPoint.h"

class GEColor;
class GETexture;
class GETextureCoordinate;
class GEVertexArray;

class GEPoint {
public:
    // (0, 0, 0), opaque white, texture coordinate (0, 0).
    GEPoint();
    GEPoint(const GE2DPoint& p, const GEColor& c, float opacity);
    ~GEPoint();
    // Not copied: a copy would share the vertex array and the texture reference.
    GEPoint(const GEPoint&) = delete;
    GEPoint& operator=(const GEPoint&) = delete;

    GE2DPoint GetPoint() const;
    // Sets x and y; z becomes 0.
    void SetPoint(const GE2DPoint& p);
    void GetColor(GEColor& c) const;
    void SetColor(const GEColor& c);
    float GetOpacity() const;
    void SetOpacity(float o);
    void GetTextureCoordinate(GETextureCoordinate& t) const;
    void SetTextureCoordinate(const GETextureCoordinate& t);
    GETexture* GetTexture() const { return mTexture; }
    // Releases the held texture and references the new one (null: none).
    void SetTexture(GETexture* texture);
    GEVertexArray* GetVertexArray() const { return mVertices; }

private:
    GEVertexArray* mVertices;
    GETexture* mTexture = nullptr;
};

#pragma once
// A screen-space line of two vertices (0 the start, 1 the end), each with its
// own colour and opacity, optionally textured.

#include "corvane/graphics/GE2DPoint.h"

class GEColor;
class GETexture;
class GETextureCoordinate;
class GEVertexArray;

class GELine {
public:
    // Both ends at (0, 0, 0), opaque white, texture coordinates (0, 0) and
    // (1, 1); no texture.
    GELine();
    GELine(const GE2DPoint& start, const GE2DPoint& end, const GEColor& startColor, const GEColor& endColor,
           float opacity);
    // A line of its own: a copy of the vertices and its own texture reference.
    GELine(const GELine& other);
    GELine& operator=(const GELine& other);
    ~GELine();

    GEVertexArray* GetVertexArray() const { return mVertices; }
    GETexture* GetTexture() const { return mTexture; }
    // Releases the held texture and references the new one (null: none).
    void SetTexture(GETexture* texture);

    void SetStartPoint(const GE2DPoint& p);
    void SetEndPoint(const GE2DPoint& p);
    GE2DPoint GetStartPoint() const;
    GE2DPoint GetEndPoint() const;
    void SetColor(const GEColor& c) { SetColorPerVertex(c, c); }
    void SetColorPerVertex(const GEColor& c0, const GEColor& c1);
    void GetColorPerVertex(GEColor& c0, GEColor& c1) const;
    void SetOpacity(float o) { SetOpacityPerVertex(o, o); }
    void SetOpacityPerVertex(float o0, float o1);
    void GetOpacityPerVertex(float& o0, float& o1) const;
    void SetTextureCoordinates(const GETextureCoordinate& t0, const GETextureCoordinate& t1);
    void GetTextureCoordinatesPerVertex(GETextureCoordinate& t0, GETextureCoordinate& t1) const;

private:
    GEVertexArray* mVertices;
    GETexture* mTexture = nullptr;
};

#pragma once
// A screen-space quadrilateral: a rectangle turned about its centre, drawn
// untextured as the triangles (0, 1, 2) and (2, 1, 3). Vertices in order:
// top-left, top-right, bottom-left, bottom-right.

#include "corvane/graphics/GERectangle.h"

class GEColor;
class GEVertexArray;

class GERhombus {
public:
    GERhombus();
    ~GERhombus();
    GERhombus(const GERhombus&) = delete;
    // Copies the vertices, the rectangle and the rotation.
    GERhombus& operator=(const GERhombus& other);

    const GERectangle& GetRectangle() const { return mRectangle; }
    void SetRectangle(const GERectangle& r);
    float GetRotation() const { return mRotation; }
    void SetRotation(float radians);
    GEVertexArray* GetVertexArray() const { return mVertices; }

    void SetColor(const GEColor& c);
    void SetColorPerVertex(const GEColor& c0, const GEColor& c1, const GEColor& c2, const GEColor& c3);
    void GetColorPerVertex(GEColor& c0, GEColor& c1, GEColor& c2, GEColor& c3) const;
    void SetOpacity(float o);
    void SetOpacityPerVertex(float o0, float o1, float o2, float o3);
    void GetOpacityPerVertex(float& o0, float& o1, float& o2, float& o3) const;
    void SetZ(float z) { SetZPerVertex(z, z, z, z); }
    void SetZPerVertex(float z0, float z1, float z2, float z3);
    void GetZPerVertex(float& z0, float& z1, float& z2, float& z3) const;
    void GetLocationPerVertex(GE2DPoint& p0, GE2DPoint& p1, GE2DPoint& p2, GE2DPoint& p3) const;

private:
    void ComputeRotation();

    GEVertexArray* mVertices;
    GERectangle mRectangle;
    float mRotation = 0.0f;
};

/*
 * Keeps the four vertices of an owned vertex array in step with a rectangle and an angle.
 * SetRectangle and SetRotation store their value and rebuild the positions from the unrotated
 * rectangle, so repeated turns do not accumulate error. Colour, opacity and z have no copy in the
 * class: they are written to and read from the vertices directly, and a rebuild carries z over.
 */
#include "corvane/graphics/GERhombus.h"

#include <algorithm>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEVertexArray.h"

// Starts as four white vertices at the origin with z 0; nothing has an area until SetRectangle is
// called.
GERhombus::GERhombus() : mVertices(new GEVertexArray(4))
{
    mRectangle.Clear();
    for (unsigned long i = 0; i < 4; ++i) {
        mVertices->SetPoint(GE3DPoint(0.0f, 0.0f, 0.0f), i);
        mVertices->SetNormal(GEVector(0.0f, 0.0f, -1.0f), i);
        mVertices->SetTextureCoordinate(GETextureCoordinate(0.0f, 0.0f), i);
        mVertices->SetPackedColor(0xFFFFFFFFu, i);
    }
}

GERhombus::~GERhombus() { delete mVertices; }

GERhombus& GERhombus::operator=(const GERhombus& other)
{
    if (this != &other) {
        // Copies into the existing array instead of replacing it, so a pointer obtained from
        // GetVertexArray stays valid. The copied positions are already turned, so no
        // ComputeRotation is needed.
        mVertices->CopyFrom(*other.mVertices);
        mRectangle = other.mRectangle;
        mRotation = other.mRotation;
    }
    return *this;
}

void GERhombus::SetRectangle(const GERectangle& r)
{
    mRectangle = r;
    ComputeRotation();
}

void GERhombus::SetRotation(float radians)
{
    mRotation = radians;
    ComputeRotation();
}

void GERhombus::ComputeRotation()
{
    // Must come before the SetPoint calls below: z lives only in the vertices, and they are about
    // to be overwritten.
    float z[4];
    GetZPerVertex(z[0], z[1], z[2], z[3]);
    GE2DPoint corners[4] = {GE2DPoint(mRectangle.GetLeft(), mRectangle.GetTop()),
                            GE2DPoint(mRectangle.GetRight(), mRectangle.GetTop()),
                            GE2DPoint(mRectangle.GetLeft(), mRectangle.GetBottom()),
                            GE2DPoint(mRectangle.GetRight(), mRectangle.GetBottom())};
    // An angle of 0 skips the turn, so the corners equal the rectangle's edges exactly.
    if (mRotation != 0.0f) {
        // Taken before the loop, which turns the corners in place. Left 0 and right 9 give a
        // centre x of 4.5.
        const GE2DPoint center((corners[0].GetX() + corners[1].GetX()) / 2.0f,
                               (corners[0].GetY() + corners[2].GetY()) / 2.0f);
        for (GE2DPoint& c : corners) c.RotatePoint(mRotation, center);
    }
    for (unsigned long i = 0; i < 4; ++i) mVertices->SetPoint(GE3DPoint(corners[i].GetX(), corners[i].GetY(), z[i]), i);
}

void GERhombus::SetColor(const GEColor& c)
{
    for (unsigned long i = 0; i < 4; ++i) mVertices->SetColor(c, i);
}

void GERhombus::SetColorPerVertex(const GEColor& c0, const GEColor& c1, const GEColor& c2, const GEColor& c3)
{
    mVertices->SetColor(c0, 0);
    mVertices->SetColor(c1, 1);
    mVertices->SetColor(c2, 2);
    mVertices->SetColor(c3, 3);
}

void GERhombus::GetColorPerVertex(GEColor& c0, GEColor& c1, GEColor& c2, GEColor& c3) const
{
    mVertices->GetColor(c0, 0);
    mVertices->GetColor(c1, 1);
    mVertices->GetColor(c2, 2);
    mVertices->GetColor(c3, 3);
}

void GERhombus::SetOpacity(float o) { SetOpacityPerVertex(o, o, o, o); }

void GERhombus::SetOpacityPerVertex(float o0, float o1, float o2, float o3)
{
    mVertices->SetOpacity(o0, 0);
    mVertices->SetOpacity(o1, 1);
    mVertices->SetOpacity(o2, 2);
    mVertices->SetOpacity(o3, 3);
}

void GERhombus::GetOpacityPerVertex(float& o0, float& o1, float& o2, float& o3) const
{
    o0 = mVertices->GetOpacity(0);
    o1 = mVertices->GetOpacity(1);
    o2 = mVertices->GetOpacity(2);
    o3 = mVertices->GetOpacity(3);
}

// Reads each point back and replaces z alone, so the turned x and y survive without a rebuild.
void GERhombus::SetZPerVertex(float z0, float z1, float z2, float z3)
{
    const float z[4] = {z0, z1, z2, z3};
    for (unsigned long i = 0; i < 4; ++i) {
        GE3DPoint p;
        mVertices->GetPoint(p, i);
        p.SetZ(z[i]);
        mVertices->SetPoint(p, i);
    }
}

void GERhombus::GetZPerVertex(float& z0, float& z1, float& z2, float& z3) const
{
    const GEVAVertexData* v = mVertices->GetData();
    z0 = v[0].z;
    z1 = v[1].z;
    z2 = v[2].z;
    z3 = v[3].z;
}

// Gives the corners after the turn, whereas GetRectangle gives the rectangle before it.
void GERhombus::GetLocationPerVertex(GE2DPoint& p0, GE2DPoint& p1, GE2DPoint& p2, GE2DPoint& p3) const
{
    const GEVAVertexData* v = mVertices->GetData();
    p0 = GE2DPoint(v[0].x, v[0].y);
    p1 = GE2DPoint(v[1].x, v[1].y);
    p2 = GE2DPoint(v[2].x, v[2].y);
    p3 = GE2DPoint(v[3].x, v[3].y);
}

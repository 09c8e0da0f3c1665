/*
 * Stores a line as a two-element vertex array that each line allocates and deletes itself; the
 * endpoint, colour, opacity and texture coordinate accessors forward to its elements 0 and 1. The
 * texture is shared by reference count: both copy paths go through SetTexture, and the destructor
 * gives the held reference back.
 */
#include "corvane/graphics/GELine.h"

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEVertexArray.h"

GELine::GELine() : GELine(GE2DPoint(0.0f, 0.0f), GE2DPoint(0.0f, 0.0f), GEColor(1.0f, 1.0f, 1.0f),
                          GEColor(1.0f, 1.0f, 1.0f), 1.0f)
{
}

GELine::GELine(const GE2DPoint& start, const GE2DPoint& end, const GEColor& startColor, const GEColor& endColor,
               float opacity)
    : mVertices(new GEVertexArray(2))
{
    // Both vertices lie at z 0 with a normal along -z. Texture coordinates run from (0, 0) to (1,
    // 1), so a texture is sampled along its diagonal.
    mVertices->SetVertex(startColor, GE3DPoint(start.GetX(), start.GetY(), 0.0f), GEVector(0.0f, 0.0f, -1.0f),
                         GETextureCoordinate(0.0f, 0.0f), opacity, 0);
    mVertices->SetVertex(endColor, GE3DPoint(end.GetX(), end.GetY(), 0.0f), GEVector(0.0f, 0.0f, -1.0f),
                         GETextureCoordinate(1.0f, 1.0f), opacity, 1);
}

GELine::GELine(const GELine& other) : mVertices(new GEVertexArray(2))
{
    mVertices->CopyFrom(*other.mVertices);
    // mTexture is still null here from its default initializer, so this adds a reference and
    // releases nothing.
    SetTexture(other.mTexture);
}

GELine& GELine::operator=(const GELine& other)
{
    if (this == &other) return *this;
    // The array object is kept and only its contents change, so a pointer obtained from
    // GetVertexArray still belongs to this line after an assignment.
    mVertices->CopyFrom(*other.mVertices);
    SetTexture(other.mTexture);
    return *this;
}

GELine::~GELine()
{
    delete mVertices;
    if (mTexture != nullptr) mTexture->Dereference();
}

void GELine::SetTexture(GETexture* texture)
{
    if (texture == mTexture) return;
    // The new reference is taken before the old one is dropped, so the new texture survives even
    // if releasing the old one gives up another hold on it.
    if (texture != nullptr) texture->Reference();
    if (mTexture != nullptr) mTexture->Dereference();
    mTexture = texture;
}

void GELine::SetStartPoint(const GE2DPoint& p) { mVertices->SetPoint(GE3DPoint(p.GetX(), p.GetY(), 0.0f), 0); }
void GELine::SetEndPoint(const GE2DPoint& p) { mVertices->SetPoint(GE3DPoint(p.GetX(), p.GetY(), 0.0f), 1); }

GE2DPoint GELine::GetStartPoint() const
{
    const GEVAVertexData& v = mVertices->GetData()[0];
    return GE2DPoint(v.x, v.y);
}

GE2DPoint GELine::GetEndPoint() const
{
    const GEVAVertexData& v = mVertices->GetData()[1];
    return GE2DPoint(v.x, v.y);
}

void GELine::SetColorPerVertex(const GEColor& c0, const GEColor& c1)
{
    mVertices->SetColor(c0, 0);
    mVertices->SetColor(c1, 1);
}

void GELine::GetColorPerVertex(GEColor& c0, GEColor& c1) const
{
    mVertices->GetColor(c0, 0);
    mVertices->GetColor(c1, 1);
}

void GELine::SetOpacityPerVertex(float o0, float o1)
{
    mVertices->SetOpacity(o0, 0);
    mVertices->SetOpacity(o1, 1);
}

void GELine::GetOpacityPerVertex(float& o0, float& o1) const
{
    o0 = mVertices->GetOpacity(0);
    o1 = mVertices->GetOpacity(1);
}

void GELine::SetTextureCoordinates(const GETextureCoordinate& t0, const GETextureCoordinate& t1)
{
    mVertices->SetTextureCoordinate(t0, 0);
    mVertices->SetTextureCoordinate(t1, 1);
}

void GELine::GetTextureCoordinatesPerVertex(GETextureCoordinate& t0, GETextureCoordinate& t1) const
{
    mVertices->GetTextureCoordinate(t0, 0);
    mVertices->GetTextureCoordinate(t1, 1);
}

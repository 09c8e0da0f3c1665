/*
 * Keeps one coloured, textured point as a vertex array of length one, so the accessors work on
 * vertex 0 and the position has no second copy. The object owns that array from construction to
 * destruction. The texture is shared instead: SetTexture takes a reference, which a later
 * SetTexture or the destructor gives back.
 */
#include "corvane/graphics/GEPoint.h"

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GEVertexArray.h"

GEPoint::GEPoint() : mVertices(new GEVertexArray(1))
{
    mVertices->SetVertex(GEColor(1.0f, 1.0f, 1.0f), GE3DPoint(0.0f, 0.0f, 0.0f), GEVector(0.0f, 0.0f, -1.0f),
                         GETextureCoordinate(0.0f, 0.0f), 1.0f, 0);
}

GEPoint::GEPoint(const GE2DPoint& p, const GEColor& c, float opacity) : mVertices(new GEVertexArray(1))
{
    mVertices->SetVertex(c, GE3DPoint(p.GetX(), p.GetY(), 0.0f), GEVector(0.0f, 0.0f, -1.0f),
                         GETextureCoordinate(0.0f, 0.0f), opacity, 0);
}

GEPoint::~GEPoint()
{
    delete mVertices;
    if (mTexture != nullptr) mTexture->Dereference();
}

GE2DPoint GEPoint::GetPoint() const
{
    const GEVAVertexData& v = mVertices->GetData()[0];
    return GE2DPoint(v.x, v.y);
}

void GEPoint::SetPoint(const GE2DPoint& p) { mVertices->SetPoint(GE3DPoint(p.GetX(), p.GetY(), 0.0f), 0); }
void GEPoint::GetColor(GEColor& c) const { mVertices->GetColor(c, 0); }
void GEPoint::SetColor(const GEColor& c) { mVertices->SetColor(c, 0); }
float GEPoint::GetOpacity() const { return mVertices->GetOpacity(0); }
void GEPoint::SetOpacity(float o) { mVertices->SetOpacity(o, 0); }
void GEPoint::GetTextureCoordinate(GETextureCoordinate& t) const { mVertices->GetTextureCoordinate(t, 0); }
void GEPoint::SetTextureCoordinate(const GETextureCoordinate& t) { mVertices->SetTextureCoordinate(t, 0); }

void GEPoint::SetTexture(GETexture* texture)
{
    if (texture == mTexture) return;
    // The new texture is referenced before the old one is released, so it survives even if the old
    // one was keeping it alive.
    if (texture != nullptr) texture->Reference();
    if (mTexture != nullptr) mTexture->Dereference();
    mTexture = texture;
}

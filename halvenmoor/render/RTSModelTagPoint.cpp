/*
 * Computes where a tag point of a model part lies for a given frame, in model or world space. The
 * point is read from the part, optionally moved by a local transformation, carried through the
 * part and its parents, and finally through the world transformation. Interpolated variants blend
 * the point between two frames first and scale the world transformation. Each object holds a model
 * reference from construction to destruction.
 */
#include "halvenmoor/render/RTSModelTagPoint.h"

#include "corvane/graphics/GEModel.h"

namespace {

// A part's internal transformation for the frame (identity without frames).
const GETransformation& Internal(const GEModel* part, unsigned long frame)
{
    static const GETransformation kIdentity;
    if (part->GetFrameCount() == 0) return kIdentity;
    // A frame beyond the part's own count falls back to frame 0, since parts of one chain may have
    // different counts: frame 12 on a part with 10 frames reads frame 0.
    return part->GetInternalTransform(frame < part->GetFrameCount() ? frame : 0);
}

// Returns a fresh point, so callers can assign the result to the variable they passed in without
// overwriting coordinates still being read.
GE3DPoint Apply(const GETransformation& t, const GE3DPoint& p)
{
    GE3DPoint out;
    t.Apply(p, out);
    return out;
}

} // namespace

RTSModelTagPoint::RTSModelTagPoint(GEModel* model, uint32_t tagIndex) : mModel(model), mTagIndex(tagIndex)
{
    if (mModel != nullptr) mModel->Reference();
}

RTSModelTagPoint::~RTSModelTagPoint()
{
    if (mModel != nullptr) mModel->Dereference();
}

GE3DPoint RTSModelTagPoint::Tag(unsigned long frame) const
{
    // Without a model, a valid tag index or any frame the tag lies at the part's origin, and the
    // callers still apply their transformations to it.
    if (mModel == nullptr || mTagIndex >= mModel->GetTagPointCount() || mModel->GetFrameCount() == 0)
        return GE3DPoint(0.0f, 0.0f, 0.0f);
    return mModel->GetTagPoint(mTagIndex, frame < mModel->GetFrameCount() ? frame : 0);
}

GE3DPoint RTSModelTagPoint::Interpolated(unsigned long frame, unsigned long next, float t) const
{
    GE3DPoint p = Tag(frame);
    // With t at 0 the second frame is never read. Otherwise x values of 2 and 6 at t = 0.25 give
    // 0.75 * 2 + 0.25 * 6 = 3.
    if (t != 0.0f) {
        const GE3DPoint q = Tag(next);
        p = GE3DPoint((1.0f - t) * p.GetX() + t * q.GetX(), (1.0f - t) * p.GetY() + t * q.GetY(),
                      (1.0f - t) * p.GetZ() + t * q.GetZ());
    }
    return p;
}

void RTSModelTagPoint::ThroughChain(unsigned long frame, GE3DPoint& p) const
{
    // Goes from the part up to the root. The order matters, because each result is expressed in
    // the space that the next parent transforms.
    for (const GEModel* part = mModel; part != nullptr; part = part->GetParentModel()) p = Apply(Internal(part, frame), p);
}

void RTSModelTagPoint::RTSGetTagPointLocation(unsigned long frame, GE3DPoint& out) const
{
    out = Tag(frame);
    ThroughChain(frame, out);
}

void RTSModelTagPoint::RTSGetTagPointLocalLocation(unsigned long frame, const GETransformation& local,
                                                   GE3DPoint& out) const
{
    // The local transformation acts in the part's own space, so it must come before the chain.
    out = Apply(local, Tag(frame));
    ThroughChain(frame, out);
}

void RTSModelTagPoint::RTSGetTagPointWorldLocation(unsigned long frame, const GETransformation& world,
                                                   GE3DPoint& out) const
{
    RTSGetTagPointLocation(frame, out);
    out = Apply(world, out);
}

void RTSModelTagPoint::RTSGetTagPointWorldLocalLocation(unsigned long frame, const GETransformation& world,
                                                        const GETransformation& local, GE3DPoint& out) const
{
    RTSGetTagPointLocalLocation(frame, local, out);
    out = Apply(world, out);
}

void RTSModelTagPoint::RTSGetTagPointTransformation(unsigned long frame, const GETransformation& world,
                                                    const GETransformation& local, GETransformation& out) const
{
    // Row vectors: the leftmost factor acts first.
    GETransformation m = local;
    for (const GEModel* part = mModel; part != nullptr; part = part->GetParentModel()) {
        // Gathers the same steps as the point functions into one matrix. The product goes to a
        // separate object because m is still an input while it is computed.
        GETransformation next;
        Internal(part, frame).Apply(m, next); // m, then the part
        m = next;
    }
    world.Apply(m, out);
}

GETransformation RTSScaledWorld(const GETransformation& world, float scale)
{
    GETransformation scaled = world;
    float* e = scaled.GetData();
    // Only the upper 3 by 3 block is scaled. The translation in row 3 stays, so the model grows
    // about its own origin: with no rotation, scale 2 and an origin at x = 100, a point at x = 3
    // lands at 106.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) e[4 * r + c] *= scale;
    return scaled;
}

void RTSModelTagPoint::RTSGetInterpolatedTagPointWorldLocation(unsigned long frame, unsigned long next,
                                                               float fraction, float scale,
                                                               const GETransformation& world, GE3DPoint& out) const
{
    out = Interpolated(frame, next, fraction);
    // Only the tag point is blended between the frames; the chain uses the transformations of the
    // first one.
    ThroughChain(frame, out);
    out = Apply(RTSScaledWorld(world, scale), out);
}

void RTSModelTagPoint::RTSGetInterpolatedTagPointWorldLocalLocation(unsigned long frame, unsigned long next,
                                                                    float fraction, float scale,
                                                                    const GETransformation& local,
                                                                    const GETransformation& world,
                                                                    GE3DPoint& out) const
{
    out = Apply(local, Interpolated(frame, next, fraction));
    ThroughChain(frame, out);
    out = Apply(RTSScaledWorld(world, scale), out);
}

void RTSDestroyModelTagPoints(std::vector<RTSModelTagPoint*>& points)
{
    // Taken by reference so that the vector's own entry becomes null once its record is deleted.
    for (RTSModelTagPoint*& p : points) {
        delete p;
        p = nullptr;
    }
    points.clear();
    points.shrink_to_fit();
}

#pragma once
// A model placed in the world for geometric queries: whether a line (a
// picking ray or a movement segment) hits it, whether two placed models
// touch, whether a viewport can see it, and its world bounding box. Every
// test walks the model and its sub-models and grows more exact by level:
// 0 bounding spheres, 1 bounding boxes, 2 triangles.
//
// The simulation asks these questions (projectile hits, collisions, view
// tests): they read only the model's data and plain float arithmetic, so the
// same placement gives the same answer on every machine.

#include <cstdint>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GETransformation.h"

class GEModel;
class GEViewport;

class GEPhysicalModel {
public:
    GEPhysicalModel() = default;
    GEPhysicalModel(GEModel* model, const GETransformation& location, float scale);
    GEPhysicalModel(const GEPhysicalModel& other);
    GEPhysicalModel& operator=(const GEPhysicalModel& other);
    ~GEPhysicalModel();

    const GETransformation& GetLocation() const { return mLocation; }
    GEModel* GetModel() const { return mModel; }
    float GetScale() const { return mScale; }
    unsigned long GetPhysicsFrame() const { return mPhysicsFrame; }

    void SetModel(GEModel* model);
    void SetLocation(const GETransformation& location) { mLocation = location; }
    void SetLocationAndScale(const GETransformation& location, float scale)
    {
        mLocation = location;
        mScale = scale;
    }
    void SetLocationXY(float x, float y)
    {
        mLocation.SetX(x);
        mLocation.SetY(y);
    }
    void SetLocationXYZ(const GE3DPoint& p) { mLocation.SetPosition(p); }
    void SetScale(float scale) { mScale = scale; }
    void SetPhysicsFrame(unsigned long frame) { mPhysicsFrame = static_cast<std::uint32_t>(frame); }

    // The current frame's box in the world; false without a model or with a
    // scale that counts as zero.
    bool ComputeBoundingBox(GEBoundingBox& box) const;
    // The world box against a line: t, t2 the entry and exit. With clipToBase
    // the box starts at the base point's height; with segment only hits at
    // 0 <= t <= 1 count.
    bool IntersectsBoundingBox(const GE3DLine& line, float& t, float& t2, bool segment, bool clipToBase) const;
    // Whether the viewport can see the model or one of its sub-models.
    bool Intersects(const GEViewport& viewport) const;
    // The line test to the given level.
    bool Intersects(const GE3DLine& line, unsigned long level, float& t, bool segment, bool clipToBase) const;
    // Whether another placed model touches this one (scaled per axis by its
    // scale times fx, fy, fz); with tryPath, else whether it meets the path.
    bool Intersects(const GEPhysicalModel* other, const GE3DLine& path, bool tryPath, unsigned long level, float fx,
                    float fy, float fz) const;
    bool Intersects(const GETransformation& location, const GEModel* model, unsigned long frame, float scale,
                    const GE3DLine& path, bool tryPath, unsigned long level, float fx, float fy, float fz) const;

    // The level of detail the model-pair test compares on.
    static unsigned long GetCollisionLOD(const GEModel* model);

private:
    bool IntersectsLine(const GETransformation& parent, const GEModel* model, unsigned long frame,
                        const GE3DLine& line, unsigned long level, float& t, bool segment, bool clipToBase) const;
    bool IntersectsPlaced(const GETransformation& placement, const GEModel* other, unsigned long frame,
                          const GE3DLine& path, bool tryPath, unsigned long level, float sx, float sy, float sz) const;
    bool IntersectsPair(const GETransformation& parentA, const GEModel* a, const GETransformation& worldB,
                        const GETransformation& inverseB, float scaleB, const GEModel* b, unsigned long frameB,
                        unsigned long level) const;
    bool IntersectsViewport(const GETransformation& parent, const GEModel* model, GEViewport& viewport) const;
    void WorldTransform(const GEModel* model, const GETransformation& parent, GETransformation& out) const;

    GETransformation mLocation;
    GEModel* mModel = nullptr;
    float mScale = 1.0f;
    std::uint32_t mPhysicsFrame = 0;
};

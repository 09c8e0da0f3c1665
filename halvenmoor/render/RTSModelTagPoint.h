#pragma once
// A named tag point of a model part (a muzzle, a smoke source, a carried
// object's place) turned into a location in model or world space for a
// frame, optionally between two frames. A part's chain runs from the part up
// through its parents; each supplies its internal transformation for the
// frame.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETransformation.h"

class GEModel;

class RTSModelTagPoint {
public:
    // Holds one reference on the model.
    RTSModelTagPoint(GEModel* model, uint32_t tagIndex);
    RTSModelTagPoint(const RTSModelTagPoint&) = delete;
    RTSModelTagPoint& operator=(const RTSModelTagPoint&) = delete;
    ~RTSModelTagPoint();

    void RTSGetTagPointLocation(unsigned long frame, GE3DPoint& out) const;
    void RTSGetTagPointLocalLocation(unsigned long frame, const GETransformation& local, GE3DPoint& out) const;
    void RTSGetTagPointWorldLocation(unsigned long frame, const GETransformation& world, GE3DPoint& out) const;
    void RTSGetTagPointWorldLocalLocation(unsigned long frame, const GETransformation& world,
                                          const GETransformation& local, GE3DPoint& out) const;
    void RTSGetTagPointTransformation(unsigned long frame, const GETransformation& world,
                                      const GETransformation& local, GETransformation& out) const;
    void RTSGetInterpolatedTagPointWorldLocation(unsigned long frame, unsigned long next, float fraction, float scale,
                                                 const GETransformation& world, GE3DPoint& out) const;
    void RTSGetInterpolatedTagPointWorldLocalLocation(unsigned long frame, unsigned long next, float fraction,
                                                      float scale, const GETransformation& local,
                                                      const GETransformation& world, GE3DPoint& out) const;

    GEModel* GetModel() const { return mModel; }
    uint32_t GetTagIndex() const { return mTagIndex; }

private:
    GE3DPoint Tag(unsigned long frame) const;
    GE3DPoint Interpolated(unsigned long frame, unsigned long next, float fraction) const;
    void ThroughChain(unsigned long frame, GE3DPoint& p) const;

    GEModel* mModel;
    uint32_t mTagIndex;
};

// Releases and deletes every record (null ones are skipped), then empties
// the vector and frees its storage.
void RTSDestroyModelTagPoints(std::vector<RTSModelTagPoint*>& points);
// A copy of world whose rotation and scale are multiplied by scale.
GETransformation RTSScaledWorld(const GETransformation& world, float scale);

#pragma once
// Where a unit descriptor's effects sit on its models. Loading a model tree
// walks it once: the tag points of each of the eleven tag kinds (by name
// prefix) with the position of the last one met, and the parts kept from
// burning ("noburn" names). The effect attachments are then placed: each
// takes, per animation, the first tag point of its tag name found depth
// first in that animation's lowest-detail model, with the moving part that
// carries it; the location queries turn such a placement into a point in
// the world for a frame.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/render/RTSModelTagPoint.h"

class GEModel;
class RTSUnitDescriptor;
struct RTSModelParts;

inline constexpr size_t kzvTagKindCount = 11;
// The name prefix of a tag kind ("attack" for kinds 0 and 5); null past
// the last kind.
const char* ZVTagKindPrefix(size_t kind);

// One model tree's tag points and no-burn parts.
struct ZVModelTagWalk {
    ZVModelTagWalk() = default;
    ZVModelTagWalk(const ZVModelTagWalk&) = delete;
    ZVModelTagWalk& operator=(const ZVModelTagWalk&) = delete;
    ~ZVModelTagWalk() { Clear(); }

    // Walks the tree from its top at the frame (the first frame of the
    // animation that uses it): every part placed by its frame's internal
    // transformation and its parents'.
    void Walk(GEModel& top, unsigned long frame);
    void Clear();

    // Per kind: the point of the last matching tag met (the top's origin
    // when none matched), whether any matched, and the matches sorted by
    // tag name (equal names by tag index), each holding its model.
    std::array<GE3DPoint, kzvTagKindCount> mPositions{};
    std::array<bool, kzvTagKindCount> mHasList{};
    std::array<std::vector<RTSModelTagPoint*>, kzvTagKindCount> mLists;
    // Parts whose names end in "noburn" (any case), in walk order.
    std::vector<GEModel*> mNoBurnModels;

private:
    struct Match {
        GEModel* mModel;
        uint32_t mTag;
    };
    void Visit(GEModel& model, unsigned long frame, const GETransformation& parent,
               std::array<std::vector<Match>, kzvTagKindCount>& found, int depth);
};

// The effect attachments of one descriptor placed on its models.
class ZVAttachmentPlacements {
public:
    // Moving-part kinds of a placement.
    enum PartKind : uint32_t { kNoPart = 0, kOrbital = 1, kTurret = 2, kWheel = 3 };
    struct Placement {
        std::unique_ptr<RTSModelTagPoint> mTag;
        uint32_t mPartKind = kNoPart;
        uint32_t mPartIndex = 0;
    };

    // Places every effect attachment of the descriptor anew: models[a] is
    // animation a's lowest-detail model (null: none), parts the moving parts
    // of that slot. An animation after 0 whose model is animation 0's is
    // skipped.
    void Place(const RTSUnitDescriptor& descriptor, const std::array<GEModel*, 34>& models, const RTSModelParts* parts);
    void Clear() { mPlacements.clear(); }

    // The attachment's point in the world for the animation's frame (blended
    // towards the next frame by the fraction, scaled): the placement of that
    // animation, else the attachment's first one; without any, the
    // transformation's translation.
    GE3DPoint GetAttachmentLocation(uint32_t attachment, uint32_t animation, unsigned long frame, unsigned long next,
                                    float fraction, float scale, const GETransformation& world) const;
    // The same with the tag point first moved by a local transformation in
    // the model's own space.
    GE3DPoint GetTransformedAttachmentLocation(uint32_t attachment, uint32_t animation, unsigned long frame,
                                               unsigned long next, float fraction, float scale,
                                               const GETransformation& local, const GETransformation& world) const;
    // The moving part that carries the attachment's chosen placement (kind
    // and index); 0 and 0 without a placement.
    void GetAttachmentPart(uint32_t animation, uint32_t attachment, uint32_t& kind, uint32_t& index) const;
    size_t GetPlacementCount(uint32_t attachment) const
    {
        return attachment < mPlacements.size() ? mPlacements[attachment].size() : 0;
    }

private:
    const Placement* Choose(uint32_t attachment, uint32_t animation) const;
    // Per attachment number: the placements by animation.
    std::vector<std::map<uint32_t, Placement>> mPlacements;
};

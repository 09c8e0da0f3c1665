#pragma once
// How an attack sub-group arranges its units at a destination. Building
// sorts the sub-group's members into five categories (siege, fast, melee,
// ranged, rear) and lays the categories out as formation nodes, each a set
// of members arranged by one engine formation shape around the destination:
// the rear ring innermost, the ranged ring around it, the fighters
// outermost. Applying gives every member a move order to its place.
//
// Only whether the last application allowed mirroring is kept between
// builds; it is saved with the sub-group that owns the formation.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"

class ZVArchive;
class ZVCPAttackSubGroup;
class ZVCPAttackSubGroupUnit;
class ZVFormation;

// The members of a sub-group by category, each keyed by class id but the
// ranged ones (by attack range, ascending).
struct ZVCPAttackFormationUnitAnalysis {
    ZVCPAttackFormationUnitAnalysis() = default;
    ZVCPAttackFormationUnitAnalysis(const ZVCPAttackFormationUnitAnalysis&) = delete;
    ZVCPAttackFormationUnitAnalysis& operator=(const ZVCPAttackFormationUnitAnalysis&) = delete;
    virtual ~ZVCPAttackFormationUnitAnalysis() = default;

    std::multimap<uint32_t, ZVCPAttackSubGroupUnit*> mSiege;
    std::multimap<uint32_t, ZVCPAttackSubGroupUnit*> mFast;
    std::multimap<uint32_t, ZVCPAttackSubGroupUnit*> mMelee;
    std::multimap<float, ZVCPAttackSubGroupUnit*> mRanged;
    std::multimap<uint32_t, ZVCPAttackSubGroupUnit*> mRear;
};

// Node flags.
inline constexpr uint32_t kzvcpFormationNodeNoParent = 1u << 0;
inline constexpr uint32_t kzvcpFormationNodePaired = 1u << 2;
inline constexpr uint32_t kzvcpFormationNodeMirrored = 1u << 3;

// One set of members arranged by one engine formation.
struct ZVCPAttackFormationNode {
    ZVCPAttackFormationNode() = default;
    ZVCPAttackFormationNode(const ZVCPAttackFormationNode&) = delete;
    ZVCPAttackFormationNode& operator=(const ZVCPAttackFormationNode&) = delete;
    virtual ~ZVCPAttackFormationNode();
    // Lets go of the engine formation.
    void ReleaseFormation();

    std::vector<ZVCPAttackSubGroupUnit*> mUnits; // not owned
    ZVFormation* mFormation = nullptr;           // one reference
    // Largest y, smallest x, largest x, smallest y of the places given.
    float mTop = 0.0f, mLeft = 0.0f, mRight = 0.0f, mBottom = 0.0f;
    GE3DPoint mDestination{0.0f, 0.0f, 0.0f};
    std::array<float, 9> mSpare{};
    uint32_t mShape = 0;
    ZVCPAttackFormationNode* mParent = nullptr; // not owned
    uint32_t mValue = 0;
    uint32_t mFlags = 0;
    uint32_t mIndex = 0;
    float mOffset = 1.0f;
    std::array<float, 2> mSpareB{};
    float mRadius = 0.0f;
    bool mApplied = false;
};

class ZVCPAttackFormation {
public:
    using Analysis = ZVCPAttackFormationUnitAnalysis;
    using Node = ZVCPAttackFormationNode;
    using ByClass = std::multimap<uint32_t, ZVCPAttackSubGroupUnit*>;
    using ByRange = std::multimap<float, ZVCPAttackSubGroupUnit*>;

    // The engine formation kinds the rings use.
    static constexpr uint32_t kRingShape = 7;
    static constexpr uint32_t kRingValue = 4;

    explicit ZVCPAttackFormation(ZVCPAttackSubGroup* subGroup);
    ZVCPAttackFormation(const ZVCPAttackFormation&) = delete;
    ZVCPAttackFormation& operator=(const ZVCPAttackFormation&) = delete;
    virtual ~ZVCPAttackFormation();

    virtual void AnalyzeUnits(Analysis& analysis);
    // A fresh analysis of the sub-group's members, laid out anew.
    virtual void Build();
    // Every node at the destination, in order; a node's members are given
    // their move orders.
    virtual void Apply(const GE3DPoint& destination, float angle, bool mirrorAllowed);
    virtual void ClearNodes();
    virtual void PositionNode(Node&, float) {}
    // The column layouts are never chosen: they have no behaviour.
    virtual int32_t GetUnitsPerNode(int32_t) { return 0; }
    virtual void Layout(Analysis& analysis) { LayoutRings(analysis); }
    virtual void LayoutColumnsA(Analysis&) {}
    virtual void LayoutColumnsB(Analysis&) {}
    virtual void LayoutColumnsC(Analysis&) {}
    virtual void LayoutRings(Analysis& analysis);
    virtual Node* PlaceColumnsByClass(const ByRange&, Node*) { return nullptr; }
    virtual Node* PlaceColumns(const ByClass&, Node*) { return nullptr; }
    // A range-keyed category re-keyed by class id, then placed as a ring.
    virtual Node* PlaceRingByClass(const ByRange& category, Node* parent, uint32_t flags, uint32_t value,
                                   uint32_t shape, uint32_t spare, float offset, bool paired, bool mirrored);
    // One node of the category (none for an empty one): its members sorted
    // by attack range (longest first, then fewest hit points) and taken from
    // the end, so they run from the shortest range up.
    virtual Node* PlaceRing(const ByClass& category, Node* parent, uint32_t flags, uint32_t value, uint32_t shape,
                            uint32_t spare, float offset, bool paired, bool mirrored);

    // The member's mark that sends it to the rear when hurt.
    static bool HasRearMark(const ZVCPAttackSubGroupUnit& member);

    // The changing field (with the sub-group's record).
    void Visit(ZVArchive& a);

    const std::vector<std::unique_ptr<Node>>& GetNodes() const { return mNodes; }
    ZVCPAttackSubGroup* GetSubGroup() const { return mSubGroup; }

    // Set by the sub-group before each application; its negation is every
    // move order's forced-move flag.
    bool mGoalFlag = false;
    bool mMirrorAllowed = false;
    // The sub-group's ordering flag: each unit's formation quarter follows
    // its place.
    bool mSetsFormationOrder = false;

private:
    void ApplyNode(Node& node);

    std::vector<std::unique_ptr<Node>> mNodes;
    ZVCPAttackSubGroup* mSubGroup; // one reference
};

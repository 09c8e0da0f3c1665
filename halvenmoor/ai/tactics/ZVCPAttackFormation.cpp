/*
 * Turns a sub-group's members into concentric rings and sends each ring's units to places around a
 * destination. Build sorts the members into categories and stores one node per non-empty ring;
 * Apply then has the engine formation compute places and hands the resulting moves to the
 * sub-group. Apply works on whatever nodes the last Build left, so Build has to come first. Nodes
 * point at members without owning them, so a layout must not be applied after those members are
 * gone. The mirror permission runs the other way: Apply stores it and the next Build reads it.
 */
#include "halvenmoor/ai/tactics/ZVCPAttackFormation.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVFormation.h"

namespace {

constexpr uint32_t kFamilySiege = 6, kFamilyNoFastLane = 24, kFamilyRear = 27;
constexpr uint32_t kFastAttribute = 3;
constexpr float kRearHitPointShare = 0.45f;
// The state a move to a formation place runs in.
constexpr int32_t kStateFormationMove = 8000;

// An index beyond the class's flag set counts as not set, so the bit test never reads past the
// end.
bool HasFlag(const ZVUnitClass& c, uint32_t flag) { return flag < c.mClassFlags.GetBitCount() && c.mClassFlags.Test(flag); }

} // namespace

ZVCPAttackFormationNode::~ZVCPAttackFormationNode() { ReleaseFormation(); }

void ZVCPAttackFormationNode::ReleaseFormation()
{
    // Clearing the pointer makes repeated calls harmless: a node is released before each new
    // arrangement and again on destruction.
    if (mFormation != nullptr) mFormation->Dereference();
    mFormation = nullptr;
}

ZVCPAttackFormation::ZVCPAttackFormation(ZVCPAttackSubGroup* subGroup) : mSubGroup(subGroup)
{
    if (mSubGroup != nullptr) mSubGroup->Reference();
}

ZVCPAttackFormation::~ZVCPAttackFormation()
{
    // The nodes go first because they point at members of the sub-group whose reference is given
    // up next.
    ClearNodes();
    if (mSubGroup != nullptr) mSubGroup->Dereference();
}

void ZVCPAttackFormation::ClearNodes() { mNodes.clear(); }

bool ZVCPAttackFormation::HasRearMark(const ZVCPAttackSubGroupUnit& member) { return member.mSpareFlag != 0; }

// The first matching test decides, so the order matters: a fast priest still goes to the rear, and
// a fast unit with long range counts as fast, not ranged. Members without a unit or class are left
// out and get no place.
void ZVCPAttackFormation::AnalyzeUnits(Analysis& analysis)
{
    if (mSubGroup == nullptr) return;
    for (ZVCPAttackSubGroupUnit* member : mSubGroup->GetMembers()) {
        ZVComplexUnit* unit = member != nullptr ? member->GetUnit() : nullptr;
        const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
        if (c == nullptr) continue;
        const uint32_t id = uint32_t(c->mId);
        const uint32_t family = ZVCPIClassFacts::AIFamily(*c);
        // With 100 maximum hit points, 44 counts as hurt and 46 does not. Being hurt matters only
        // for a member carrying the rear mark.
        const bool hurt = float(unit->mHitPoints) < kRearHitPointShare * float(unit->GetMaxHitPoints());
        if (c->mIsPriestKind != 0 || family == kFamilyRear || (HasRearMark(*member) && hurt)) {
            analysis.mRear.emplace(id, member);
        } else if (HasFlag(*c, kFastAttribute) && unit->GetMaxVelocity() > 1.0f && family != kFamilyNoFastLane) {
            analysis.mFast.emplace(id, member);
        } else if (const float range = unit->GetRange(); range > 1.0f) {
            if (family == kFamilySiege)
                analysis.mSiege.emplace(id, member);
            else
                analysis.mRanged.emplace(range, member);
        } else {
            analysis.mMelee.emplace(id, member);
        }
    }
    // A lone fast unit fights with the melee units, a lone siege unit stands
    // with the ranged ones.
    if (analysis.mFast.size() == 1) {
        // Copy before clearing, since the iterator refers to the entry in the category being
        // emptied.
        analysis.mMelee.insert(*analysis.mFast.begin());
        analysis.mFast.clear();
    }
    if (analysis.mSiege.size() == 1) {
        ZVCPAttackSubGroupUnit* lone = analysis.mSiege.begin()->second;
        // The ranged category is keyed by attack range, so the entry can't be copied over with its
        // class id key.
        analysis.mRanged.emplace(lone->GetUnit()->GetRange(), lone);
        analysis.mSiege.clear();
    }
}

void ZVCPAttackFormation::Build()
{
    Analysis analysis;
    ClearNodes();
    AnalyzeUnits(analysis);
    Layout(analysis);
}

void ZVCPAttackFormation::LayoutRings(Analysis& analysis)
{
    // One draw serves the whole layout, so all rings are mirrored or none is. No random number is
    // used when mirroring is not allowed.
    const bool mirrored = mMirrorAllowed && ZVGetComputerPlayerServices().RandomBetween(0, 1) != 0;
    float offset = 0.0f;
    Node* parent = nullptr;
    if (!analysis.mRear.empty()) {
        parent = PlaceRing(analysis.mRear, parent, 0, kRingValue, kRingShape, 0, offset, false, mirrored);
        // PlaceRing returns null only for an empty category, so the check above makes this
        // dereference valid. A fresh ring has radius 1, which gives 2.5 here.
        offset = parent->mRadius + 1.5f;
    }
    if (!analysis.mRanged.empty()) {
        parent = PlaceRingByClass(analysis.mRanged, parent, 0, kRingValue, kRingShape, 0, offset, false, mirrored);
        offset = parent->mRadius + 1.0f;
    }
    ByClass fighters;
    for (const ByClass* part : {&analysis.mSiege, &analysis.mMelee, &analysis.mFast})
        for (const auto& entry : *part) fighters.insert(entry);
    if (!fighters.empty()) PlaceRing(fighters, parent, 0, kRingValue, kRingShape, 0, offset, false, mirrored);
}

ZVCPAttackFormation::Node* ZVCPAttackFormation::PlaceRingByClass(const ByRange& category, Node* parent, uint32_t flags,
                                                                 uint32_t value, uint32_t shape, uint32_t spare,
                                                                 float offset, bool paired, bool mirrored)
{
    ByClass byClass;
    // PlaceRing sorts by range again, so the new key only affects members with equal range and hit
    // points.
    for (const auto& [range, member] : category) byClass.emplace(uint32_t(member->GetUnit()->GetClass()->mId), member);
    return PlaceRing(byClass, parent, flags, value, shape, spare, offset, paired, mirrored);
}

ZVCPAttackFormation::Node* ZVCPAttackFormation::PlaceRing(const ByClass& category, Node* parent, uint32_t flags,
                                                          uint32_t value, uint32_t shape, uint32_t, float offset,
                                                          bool paired, bool mirrored)
{
    std::vector<ZVCPAttackSubGroupUnit*> list;
    for (const auto& entry : category) list.push_back(entry.second);
    if (list.empty()) return nullptr;
    std::stable_sort(list.begin(), list.end(), [](const ZVCPAttackSubGroupUnit* a, const ZVCPAttackSubGroupUnit* b) {
        const float ra = a->GetUnit()->GetRange(), rb = b->GetUnit()->GetRange();
        if (ra != rb) return ra > rb;
        return a->GetUnit()->mHitPoints < b->GetUnit()->mHitPoints;
    });
    auto node = std::make_unique<Node>();
    node->mShape = shape;
    node->mParent = parent;
    node->mFlags = flags | (paired ? kzvcpFormationNodePaired : 0u) | (mirrored ? kzvcpFormationNodeMirrored : 0u);
    node->mValue = value;
    node->mOffset = offset;
    node->mIndex = 0;
    node->mRadius = 1.0f;
    // Members with ranges 12, 1 and 1 and hit points 80, 100 and 150 sort in that order; read
    // backwards, the 150 point melee unit comes first and the range 12 unit last.
    for (auto it = list.rbegin(); it != list.rend(); ++it) node->mUnits.push_back(*it);
    // Each node is allocated separately, so the parent pointers and the returned pointer stay
    // valid when the vector grows.
    mNodes.push_back(std::move(node));
    return mNodes.back().get();
}

void ZVCPAttackFormation::Apply(const GE3DPoint& destination, float angle, bool mirrorAllowed)
{
    mMirrorAllowed = mirrorAllowed;
    for (const auto& node : mNodes) {
        node->mDestination = GE3DPoint(destination.GetX(), destination.GetY(), 0.0f);
        // The hook runs between setting the destination and giving orders, so an override can
        // still shift the node.
        PositionNode(*node, angle);
        ApplyNode(*node);
        node->mApplied = true;
    }
}

void ZVCPAttackFormation::ApplyNode(Node& node)
{
    if (node.mUnits.empty()) return;
    node.ReleaseFormation();
    node.mFormation = ZVFormation::Create(node.mShape);
    if (node.mFormation == nullptr) return;
    if (node.mShape == 6 || node.mShape == 7)
        if (auto* circle = dynamic_cast<ZVFCircle*>(node.mFormation)) {
            if ((node.mFlags & kzvcpFormationNodeMirrored) != 0) circle->mHalfTurn = 1.5707964f;
            circle->mMinimumRadius = node.mRadius;
        }
    const float x = node.mDestination.GetX(), y = node.mDestination.GetY();
    // The bounds start at the destination, so the box contains it even when no place is given.
    node.mTop = node.mBottom = y;
    node.mLeft = node.mRight = x;
    std::vector<ZVFormationUnit> units;
    for (ZVCPAttackSubGroupUnit* member : node.mUnits)
        if (member != nullptr && member->GetUnit() != nullptr) units.push_back(ZVMakeFormationUnit(*member->GetUnit()));
    node.mFormation->mPosition = node.mDestination;
    std::vector<ZVFormationEndPoint> places;
    node.mFormation->Arrange(units, places, false);
    ZVCPAttackGroup* group = mSubGroup != nullptr ? mSubGroup->GetGroup() : nullptr;
    // Every place is charged to the commander's count up front, including those whose move is
    // refused below.
    if (group != nullptr) group->GetCommander().mPathRequestsThisUpdate += int32_t(places.size());
    const size_t n = places.size();
    for (size_t i = 0; i < n; ++i) {
        // The unit is taken from the place itself, not by index into the members, because members
        // without a unit were skipped.
        auto* unit = dynamic_cast<ZVComplexUnit*>(places[i].mUnit);
        if (unit == nullptr || mSubGroup == nullptr) continue;
        // Integer division keeps the quarter within 0 to 3: with six places the quarters are 0, 0,
        // 1, 2, 2, 3.
        if (mSetsFormationOrder) unit->mFormationQuarter = uint32_t(4 * i / n);
        const GE3DPoint& at = places[i].mPosition;
        auto* move = new ZVUGLocation(at, true, !mGoalFlag, true, places[i].mFacing, false, 0, false, false, false);
        // A refused goal stays with the caller and is deleted here; an accepted one belongs to the
        // sub-group's side.
        if (!mSubGroup->GiveGoal(unit, move, 0, kStateFormationMove)) delete move;
        node.mTop = std::max(node.mTop, at.GetY());
        node.mBottom = std::min(node.mBottom, at.GetY());
        node.mLeft = std::min(node.mLeft, at.GetX());
        node.mRight = std::max(node.mRight, at.GetX());
    }
    node.mApplied = true;
}

void ZVCPAttackFormation::Visit(ZVArchive& a)
{
    uint8_t mirror = mMirrorAllowed ? 1 : 0;
    a.Bool("mMirrorAllowed", mirror);
    // The value passes through a temporary so that a failed read leaves the current setting alone.
    if (a.IsReading() && !a.Failed()) mMirrorAllowed = mirror != 0;
}

/*
 * Finds the unit under a pixel, or the units inside a screen rectangle, from a list of candidates
 * gathered since the last reset. Each candidate holds a reference to its unit and a model placed
 * as it was submitted. A pixel query casts a ray, ranks the hits by a scheme's priorities and
 * caches a plain and a resource-biased result for a short time; a rectangle query tests models
 * against the side planes of the rectangle's frustum. Queries hold mLock and call one another
 * while holding it, so the lock has to be re-entrant.
 */
#include "halvenmoor/render/ZVUnitPicker.h"

#include <algorithm>
#include <cmath>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

// These hooks are optional and tested before each call. Without them the facts keep their
// defaults, footprint picking is passed over, and the first collected building stands in for the
// nearest one.
std::function<void(ZVUPGameFacts&)> ZVUnitPicker::sGameFacts;
std::function<bool(const ZVUnit&, const GE2DPoint&, bool&)> ZVUnitPicker::sFootprintPick;
std::function<size_t(const std::vector<ZVUnit*>&, const GE2DPoint&)> ZVUnitPicker::sNearestOnScreen;

namespace {

constexpr int32_t kAmbientKind = 0;
constexpr int32_t kLandCitizenKind = 6;
constexpr int32_t kNavalCitizenKind = 22;
constexpr int32_t kMiningBuildingKind = 24;
constexpr int32_t kAirAnimalKind = 28;
constexpr uint32_t kGroupedTypeA = 32;
constexpr uint32_t kGroupedTypeB = 480;
constexpr uint32_t kAlwaysBoxPickedType = 315;
constexpr float kMinimumPickOpacity = 0.35f;
constexpr float kTreeScale = 0.9f;
// Compared with a model's pixel size divided by the reference width: at a width of 800 the limit
// lies at 112 pixels.
constexpr float kLargeUnitFraction = 0.14f;

bool HasClassFlag(const ZVUnitClass* c, uint32_t bit) { return c != nullptr && c->mClassFlags.Test(bit); }
bool Flies(const ZVUnitClass* c) { return c != nullptr && (c->GetMovementDomainMask() & kzvDomainAir) != 0; }
bool IsProjectileClass(const ZVUnitClass* c) { return c != nullptr && c->mIsProjectileKind != 0; }
// A unit without a class yields -1, which matches none of the kinds above.
int32_t KindOf(const ZVUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mKind : -1; }
uint32_t TypeOf(const ZVUnit& u) { return u.GetClass() != nullptr ? uint32_t(u.GetClass()->mUnitType) : 0; }
bool IsNatureOwned(const ZVUnit& u) { return u.GetOwner() != nullptr && u.GetOwner()->GetPlayerNumber() == 0; }
// Types 32 and 480 count as one type, in either order; otherwise only equal numbers match.
bool SameType(uint32_t a, uint32_t b)
{
    if (a == b) return true;
    return (a == kGroupedTypeA && b == kGroupedTypeB) || (a == kGroupedTypeB && b == kGroupedTypeA);
}

// One candidate touched by the ray. mIndex points into mCandidates, so a hit is only meaningful
// while the list stays unchanged under the lock. mDistance is the ray parameter for an exact hit,
// the distance from the box centre to the ray for a box hit, and 0 for a footprint hit, which is
// why exact and inexact hits are never compared by distance with each other.
struct Hit {
    float mDistance;
    uint32_t mPriority;
    uint32_t mIndex;
    bool mExact;
    bool mDiscarded;
    bool mClassHit;
};

// The priorities a scheme gives a live unit: flag 26, mining building, other
// building, anything else; each for a foreign and an own or allied owner.
struct LiveTable {
    uint32_t mFlag26[2];
    uint32_t mMining[2];
    uint32_t mBuilding[2];
    uint32_t mOther[2];
};

// Returns the rank of a unit, where the higher number wins; a unit that is neither live nor a
// recognised resource gets 0 unless the preference applies. The live test comes first, so a live
// unit that also carries a resource type keeps its live rank at this stage.
uint32_t Prioritise(const ZVUnit& u, bool resourcePreference, const LiveTable& live, uint32_t tree,
                    uint32_t resource, uint32_t preferred)
{
    const ZVUnitClass* c = u.GetClass();
    uint32_t p = 0;
    if (ZVUnitPicker::IsLive(u)) {
        const int f = ZVUnitPicker::IsForeign(u) ? 0 : 1;
        if (HasClassFlag(c, 26)) p = live.mFlag26[f];
        else if (c != nullptr && c->IsBuilding()) p = c->mKind == kMiningBuildingKind ? live.mMining[f] : live.mBuilding[f];
        else p = live.mOther[f];
    } else if (u.mResourceType == 3) {
        p = tree;
    } else if (u.mResourceType == 4 || u.mResourceType == 5 || u.mResourceType == 6 ||
               (IsNatureOwned(u) && u.mResourceType == 2 && u.mResourceAmount > 0)) {
        p = resource;
    }
    // The preference overrides whatever rank was found above. In the mouse-over scheme a tree with
    // resources left rises from 2 to 6 and so beats a live unit at 5, while an exhausted one stays
    // at 2. Kinds 6 and 22 and foreign units with class flag 53 keep their normal rank.
    if (resourcePreference && KindOf(u) != kLandCitizenKind && KindOf(u) != kNavalCitizenKind &&
        !(HasClassFlag(c, 53) && ZVUnitPicker::IsForeign(u)) && u.mResourceType >= 2 && u.mResourceType <= 6 &&
        u.mResourceAmount > 0)
        p = preferred;
    return p;
}

} // namespace

// ------------------------------------------------------------ the schemes

uint32_t ZVUPCPSMouseOver::GetPriority(const ZVUnit& u, bool resourcePreference) const
{
    static constexpr LiveTable kLive{{1, 1}, {4, 4}, {1, 1}, {5, 5}};
    return Prioritise(u, resourcePreference, kLive, 2, 3, 6);
}

uint32_t ZVUPCPSTarget::GetPriority(const ZVUnit& u, bool resourcePreference) const
{
    // Foreign units at 7 or 8 outrank even a preferred resource at 6, while own and allied ones,
    // at 5 or less, fall behind it.
    static constexpr LiveTable kLive{{7, 1}, {7, 4}, {7, 1}, {8, 5}};
    return Prioritise(u, resourcePreference, kLive, 2, 3, 6);
}

// PickUnitAt asks this about the last unit of a link chain, not about the candidate itself. A unit
// without a class is refused.
bool ZVUPCPSTargetable::Takes(const ZVUnit& u) const { return u.GetClass() != nullptr && u.GetClass()->IsTargetable(); }

uint32_t ZVUPCPSLocal::GetPriority(const ZVUnit& u, bool resourcePreference) const
{
    // Own and allied units rank at or above foreign ones in each row, and a preferred resource at
    // 8 beats them all.
    static constexpr LiveTable kLive{{1, 2}, {5, 5}, {1, 2}, {6, 7}};
    return Prioritise(u, resourcePreference, kLive, 3, 4, 8);
}

// ------------------------------------------------------------- the picker

ZVUnitPicker::ZVUnitPicker(uint32_t capacity) : mCandidateCapacity(capacity)
{
    if (TSScheduler::CreateCriticalSection(mLock) != keseOK)
        ESVerify("Zorva Engine/Graphics Thread/ZVUnitPicker", __LINE__,
                 "TSScheduler::CreateCriticalSection(this->mLock) == keseOK");
    // The array never grows; once it is full, AddCandidate ignores further units.
    mCandidates = new Candidate[capacity];
}

// The two release calls take mLock and read mCandidates, so they must run before the array is
// deleted and the critical section destroyed.
ZVUnitPicker::~ZVUnitPicker()
{
    ClearCandidates();
    ReleaseCachedPicks();
    delete[] mCandidates;
    TSScheduler::DestroyCriticalSection(mLock);
}

ZVUPGameFacts ZVUnitPicker::Facts() const
{
    ZVUPGameFacts facts;
    if (sGameFacts) sGameFacts(facts);
    return facts;
}

// A unit with no owner, or owned by player number 0, is not live even with hit points left.
bool ZVUnitPicker::IsLive(const ZVUnit& u)
{
    return u.GetComplexUnit() != nullptr && u.mHitPoints > 0 && u.GetOwner() != nullptr && !IsNatureOwned(u);
}

// An unowned unit and one of the local player are not foreign. When the local player is absent or
// not a ZVPlayer, no stance can be asked and any other owner counts as foreign. Being static, the
// method queries the hook itself instead of going through Facts.
bool ZVUnitPicker::IsForeign(const ZVUnit& u)
{
    ZVUPGameFacts facts;
    if (sGameFacts) sGameFacts(facts);
    RTSPlayer* owner = u.GetOwner();
    if (owner == nullptr || owner == facts.mLocalPlayer) return false;
    const auto* local = dynamic_cast<const ZVPlayer*>(facts.mLocalPlayer);
    if (local == nullptr) return true;
    return local->GetStance(owner->GetPlayerNumber()) != 0;
}

void ZVUnitPicker::SetStatusBits(ZVUnit& unit, uint8_t mask, bool on)
{
    if (((unit.mFlags & mask) != 0) == on) return;
    unit.mFlags = on ? uint8_t(unit.mFlags | mask) : uint8_t(unit.mFlags & ~mask);
}

// Walks from a unit to the last linked child. The step limit ends the walk even if the links form
// a loop. The result is null only for a null argument, and no reference is added, so a caller that
// keeps the unit must take its own.
ZVUnit* ZVUnitPicker::FollowLinks(ZVUnit* unit)
{
    for (uint32_t step = 0; unit != nullptr && step < kMaxLinks; ++step) {
        ZVComplexUnit* full = unit->GetComplexUnit();
        if (full == nullptr || full->mLinkedChild.Get() == nullptr) break;
        unit = full->mLinkedChild.Get();
    }
    return unit;
}

// Takes over the reference that the caller holds on unit and drops the one held by the slot. When
// both are the same unit, there are two references for one slot, so the surplus one is released.
// Passing null empties the slot.
void ZVUnitPicker::Replace(ZVUnit*& slot, ZVUnit* unit)
{
    if (slot == unit) {
        if (unit != nullptr) unit->ReleaseReference(); // the slot already holds one
        return;
    }
    if (slot != nullptr) slot->ReleaseReference();
    slot = unit;
}

void ZVUnitPicker::Reset(const GEViewport& viewport)
{
    // One hold spans both steps, so a query cannot combine the old candidates with the new
    // viewport.
    TSSectionHold hold(mLock);
    ClearCandidates();
    mViewport = viewport;
}

void ZVUnitPicker::Reset() { Reset(gMainViewport); }

// Undoes AddCandidate for each record and leaves the array allocated for reuse.
void ZVUnitPicker::ClearCandidates()
{
    TSSectionHold hold(mLock);
    for (uint32_t i = mCandidateCount; i-- > 0;) {
        Candidate& c = mCandidates[i];
        c.mModel.SetModel(nullptr);
        if (c.mUnit != nullptr) {
            // The status bit has to be cleared before the release, since the release may give up
            // the last reference to the unit.
            SetStatusBits(*c.mUnit, kCandidateStatusBit, false);
            c.mUnit->ReleaseReference();
            c.mUnit = nullptr;
        }
    }
    mCandidateCount = 0;
}

// Gives back the reference that came with a result of PickUnitAt or GetPickedUnit; null is
// accepted.
void ZVUnitPicker::ReleasePick(ZVUnit* unit)
{
    TSSectionHold hold(mLock);
    if (unit != nullptr) unit->ReleaseReference();
}

// Each slot is set to null after its release, so a second call, or a later Replace, does not
// release the same reference again.
void ZVUnitPicker::ReleaseCachedPicks()
{
    TSSectionHold hold(mLock);
    if (mPlainPick != nullptr) mPlainPick->ReleaseReference();
    mPlainPick = nullptr;
    if (mResourceBiasedPick != nullptr) mResourceBiasedPick->ReleaseReference();
    mResourceBiasedPick = nullptr;
}

// Records a unit together with the placement it is drawn at, so later picks test that placement. A
// null unit or a full list is ignored without notice.
void ZVUnitPicker::AddCandidate(ZVUnit* unit, const GETransformation& location, float opacity, float groundHeight,
                                GEModel* drawnModel)
{
    if (unit == nullptr || mCandidateCount == mCandidateCapacity) return;
    // Opacity 0.35 is still accepted; the negated comparison also turns away NaN.
    if (!(opacity >= kMinimumPickOpacity)) return;
    const ZVUnitClass* c = unit->GetClass();
    // Units of kind 0 and projectiles can be picked only in the scenario editor.
    if (!Facts().mScenarioEditor && (KindOf(*unit) == kAmbientKind || IsProjectileClass(c))) return;

    // This reference keeps the unit valid until ClearCandidates releases it.
    unit->Reference();
    Candidate& record = mCandidates[mCandidateCount];
    record.mUnit = unit;
    SetStatusBits(*unit, kCandidateStatusBit, true);
    if (ZVComplexUnit* full = unit->GetComplexUnit()) {
        // The unit's own model takes precedence; drawnModel fills in only when it has none.
        record.mModel.SetModel(full->mModel != nullptr ? full->mModel : drawnModel);
        record.mModel.SetScale(full->mModelScale);
        record.mModel.SetPhysicsFrame(full->mPhysicsFrame);
        record.mModel.SetLocation(location);
        // An unfinished unit that is not disguised is tested at ground height: x and y stay as
        // given and only z is replaced.
        if (full->mConstructionComplete == 0 && !full->IsDisguised()) {
            GETransformation grounded = location;
            GE3DPoint p = grounded.GetPosition();
            grounded.SetPosition(p.GetX(), p.GetY(), groundHeight);
            record.mModel.SetLocation(grounded);
        }
    } else {
        // A unit without a complex part has no frame or scale of its own, so frame 0 is used with
        // the scale from its stats, or 1 without stats.
        record.mModel.SetPhysicsFrame(0);
        record.mModel.SetModel(drawnModel);
        record.mModel.SetLocation(location);
        record.mModel.SetScale(unit->GetStats() != nullptr ? unit->GetStats()->mUnitScale : 1.0f);
    }
    ++mCandidateCount;
}

// Works in three passes: collect candidates whose footprint or bounding box is hit, refine these
// against the model itself, then choose the best. Returns the last unit of the winner's link chain
// with a reference the caller must release, or null when nothing is hit, the list is empty or the
// picker is inactive.
ZVUnit* ZVUnitPicker::PickUnitAt(const GE2DPoint& pixel, bool resourcePreference, const ZVUPSelectCandidate& scheme)
{
    TSSectionHold hold(mLock);
    const ZVUPGameFacts facts = Facts();
    const float referenceWidth = facts.mScenarioEditor ? 800.0f : facts.mDisplayWidth;
    const float sizeScale = 1.0f / referenceWidth;
    if (mCandidateCount == 0 || mIsInactive.load()) return nullptr;

    // The pixel is unprojected at the front and rear clipping distances, and the ray runs from the
    // near to the far point, so a smaller ray parameter means closer to the viewer.
    GE3DPoint n;
    mViewport.ConvertPixelToNormalizedXY(pixel, n);
    GE3DPoint nearPoint, farPoint;
    mViewport.ConvertNormalizedToWorld(GE3DPoint(n.GetX(), n.GetY(), 0.0f), mViewport.GetFrontClippingDistance(),
                                       nearPoint);
    mViewport.ConvertNormalizedToWorld(GE3DPoint(n.GetX(), n.GetY(), 1.0f), mViewport.GetRearClippingDistance(),
                                       farPoint);
    const GE3DLine ray(nearPoint, farPoint);

    std::vector<Hit> hits;
    // Hits are stored from the last candidate to the first and the later passes walk them
    // backwards, so these see candidates in the order they were added.
    for (uint32_t i = mCandidateCount; i-- > 0;) {
        Candidate& record = mCandidates[i];
        const ZVUnit& unit = *record.mUnit;
        const float s = record.mModel.GetScale();
        const uint32_t p = scheme.GetPriority(unit, resourcePreference);
        // Trees are tested at nine tenths of their size, for instance 1.8 instead of 2. The scale
        // is saved first and put back at the end of the pass, because the record is used again by
        // later queries.
        if (scheme.IsTreePriority(p)) record.mModel.SetScale(kTreeScale * s);
        const ZVUnitClass* c = unit.GetClass();
        // The placeholder tile, units queued for removal and player 0's flyers other than kind 28
        // are passed over. The scheme judges the end of the link chain, as that is the unit which
        // would be returned.
        const bool skip = unit.GetIsQueuedForRemoval() || unit.GetTileX() == -10000 ||
                          (IsNatureOwned(unit) && Flies(c) && KindOf(unit) != kAirAnimalKind) ||
                          !scheme.Takes(*FollowLinks(record.mUnit));
        if (!skip) {
            bool accepts = false;
            // Only a hook that returns true and also sets accepts produces a footprint hit; in all
            // other cases the bounding box decides.
            if (sFootprintPick && sFootprintPick(unit, pixel, accepts) && accepts) {
                hits.push_back({0.0f, p, i, false, false, true});
            } else if (record.mModel.GetModel() != nullptr) {
                float tEnter = 0.0f, tExit = 0.0f;
                // The box test is a cheap filter that keeps the costlier model test to the few
                // candidates near the ray.
                if (record.mModel.IntersectsBoundingBox(ray, tEnter, tExit, false, true)) {
                    GEBoundingBox box;
                    record.mModel.ComputeBoundingBox(box);
                    GE3DPoint centre;
                    box.GetCenterPoint(centre);
                    GE3DPoint p0, p1;
                    ray.GetPointAt(tEnter, p0);
                    ray.GetPointAt(tExit, p1);
                    // Measures how far the ray's stretch through the box passes from the box
                    // centre. If entry and exit coincide there is no line to measure against, so
                    // the distance to that single point is used.
                    const float distance = p0.DistanceToSquared(p1) > 0.0f ? centre.ComputeClosestDistanceToLine(p0, p1)
                                                                           : p0.DistanceTo(centre);
                    hits.push_back({distance, p, i, false, false, false});
                }
            }
        }
        record.mModel.SetScale(s);
    }

    for (size_t h = hits.size(); h-- > 0;) {
        Hit& hit = hits[h];
        Candidate& record = mCandidates[hit.mIndex];
        const float s = record.mModel.GetScale();
        const bool tree = scheme.IsTreePriority(hit.mPriority);
        if (tree) record.mModel.SetScale(s * kTreeScale);
        float t = 0.0f;
        // An exact hit replaces the provisional distance with the ray parameter, and this holds
        // for footprint hits too.
        if (record.mModel.GetModel() != nullptr && record.mModel.Intersects(ray, 2, t, false, true)) {
            hit.mExact = true;
            hit.mDistance = t;
        } else if (hit.mClassHit) {
            // A footprint hit stands even where the ray misses the model.
            hit.mDiscarded = false;
        } else {
            const float size = record.mModel.GetModel() != nullptr
                                   ? GERasterizer::GetPixelSize(record.mModel, mViewport) * sizeScale
                                   : 0.0f;
            // A hit on the box alone is kept for small models, which would otherwise be hard to
            // point at. At a width of 800, a model of 80 pixels gives 0.1 and stays, one of 120
            // gives 0.15 and is dropped. Type 315 is exempt from the size limit, and trees are
            // dropped at any size.
            if (size > kLargeUnitFraction && TypeOf(*record.mUnit) != kAlwaysBoxPickedType) hit.mDiscarded = true;
            else hit.mDiscarded = tree;
        }
        record.mModel.SetScale(s);
    }

    // Within each group the higher priority wins, then the smaller distance. The comparison is
    // strict, so on a full tie the candidate added first stays. The pointers refer into hits,
    // which must not grow from here on.
    const Hit* bestExact = nullptr;
    const Hit* bestInexact = nullptr;
    for (size_t h = hits.size(); h-- > 0;) {
        const Hit& hit = hits[h];
        if (hit.mDiscarded) continue;
        const Hit*& best = hit.mExact ? bestExact : bestInexact;
        if (best == nullptr || hit.mPriority > best->mPriority ||
            (hit.mPriority == best->mPriority && hit.mDistance - best->mDistance < 0.0f))
            best = &hit;
    }
    const Hit* winner = nullptr;
    // A box or footprint hit beats an exact one only with a strictly higher priority: 5 against 4
    // wins, 5 against 5 loses.
    if (bestExact != nullptr && bestInexact != nullptr)
        winner = bestInexact->mPriority > bestExact->mPriority ? bestInexact : bestExact;
    else
        winner = bestExact != nullptr ? bestExact : bestInexact;
    if (winner == nullptr) return nullptr;

    ZVUnit* result = FollowLinks(mCandidates[winner->mIndex].mUnit);
    result->Reference();
    return result;
}

// Fills both cached slots from one pixel. While the picker is inactive the old picks and their
// expiry time stay as they are.
void ZVUnitPicker::RefreshPicks(const GE2DPoint& pixel, const ZVUPSelectCandidate& scheme)
{
    TSSectionHold hold(mLock);
    if (mIsInactive.load()) return;
    ZVUnit* plain = PickUnitAt(pixel, false, scheme);
    ZVUnit* resource = nullptr;
    // A disguised mining building is used for both slots, so the resource-biased search cannot
    // return something else at that spot. The second slot owns a reference too, hence the extra
    // one taken here.
    if (plain != nullptr && KindOf(*plain) == kMiningBuildingKind && plain->GetComplexUnit() != nullptr &&
        plain->GetComplexUnit()->IsDisguised()) {
        plain->Reference();
        resource = plain;
    } else {
        resource = PickUnitAt(pixel, true, scheme);
    }
    // Replace consumes the references taken above, so nothing is released here.
    Replace(mPlainPick, plain);
    Replace(mResourceBiasedPick, resource);
    // Picks made at frame time 1000 are reused up to and including 1200 and renewed from 1201 on.
    mPickExpiryTime = Facts().mFrameStartTime + 200;
}

// Returns one of the two cached picks with a new reference for the caller, to be given back
// through ReleasePick. The pixel and the scheme only matter when the cache is renewed; until it
// expires, a different pixel gets the same answer unless force is set.
ZVUnit* ZVUnitPicker::GetPickedUnit(const GE2DPoint& pixel, bool, bool resourcePreference,
                                    const ZVUPSelectCandidate& scheme, bool force)
{
    TSSectionHold hold(mLock);
    if (mIsInactive.load()) return nullptr;
    if (mPickExpiryTime < Facts().mFrameStartTime || force) RefreshPicks(pixel, scheme);
    ZVUnit* unit = resourcePreference ? mResourceBiasedPick : mPlainPick;
    if (unit != nullptr) unit->Reference();
    return unit;
}

// ------------------------------------------------------------- rectangles

bool ZVUnitPicker::IsCandidateInFrustum(const Candidate& candidate, const std::vector<GE3DPlane>& planes) const
{
    // Decides in two stages: a bounding sphere settles the clear cases, and only a sphere that
    // straddles a plane leads to the costly test of the model's points. Planes 2 to 5 are used, so
    // at least six must be supplied.
    const GEModel* model = candidate.mModel.GetModel();
    if (model == nullptr || planes.size() < 6) return false;
    const unsigned long frame = candidate.mModel.GetPhysicsFrame();
    const float scale = candidate.mModel.GetScale();
    // The frame's matrix first, then the placement (row vectors).
    GETransformation m = candidate.mModel.GetLocation();
    if (frame < model->GetFrameCount()) candidate.mModel.GetLocation().Apply(model->GetInternalTransform(frame), m);
    if (scale != 1.0f) {
        m.Scale(scale, scale, scale);
        // The position is set again after scaling, so that the scale changes the model's size and
        // not the place where it stands.
        m.SetPosition(candidate.mModel.GetLocation().GetPosition());
    }
    GE3DPoint c;
    m.Apply(model->GetCenterPoint(), c);
    // The stored radius is unscaled and has to grow with the model. Without a valid frame it is 0.
    const float r = (frame < model->GetFrameCount() ? model->GetBoundingRadius(frame) : 0.0f) * scale;
    bool anyOutside = false;
    bool reachesAll = true;
    for (size_t k = 2; k <= 5; ++k) {
        if (!planes[k].IsPointBelowPlane(c)) continue;
        anyOutside = true;
        const GE3DPoint& q = planes[k].GetPoint();
        const GEVector& nrm = planes[k].GetNormal();
        // Signed distance of the centre from the plane, which takes the normal to be of unit
        // length.
        const float d = (c.GetX() - q.GetX()) * nrm.GetX() + (c.GetY() - q.GetY()) * nrm.GetY() +
                        (c.GetZ() - q.GetZ()) * nrm.GetZ();
        // With radius 5, a centre 3 below a plane still reaches it, while one 7 below puts the
        // whole sphere outside.
        if (!(std::fabs(d) <= r)) reachesAll = false;
    }
    // A centre on the inner side of all four planes is accepted at once, without looking at the
    // points.
    if (!anyOutside) return true;
    if (!reachesAll) return false;
    return IsModelInFrustum(model, m, frame, planes);
}

// Corners of the model's points, placed by the frame's matrix and m, against
// the side planes; then each sub-model in turn.
bool ZVUnitPicker::IsModelInFrustum(const GEModel* model, const GETransformation& m, unsigned long frame,
                                    const std::vector<GE3DPlane>& planes) const
{
    if (model == nullptr || planes.size() < 6) return false;
    GETransformation f = m;
    if (frame < model->GetFrameCount()) m.Apply(model->GetInternalTransform(frame), f);
    const float h = m.GetPosition().GetZ();
    for (unsigned long i = 0; i < model->GetPointCount(); ++i) {
        GE3DPoint p;
        f.Apply(model->GetPoint(i), p);
        // Points lower than the origin of the passed placement are ignored, so parts of a model
        // beneath that height cannot cause a match.
        if (p.GetZ() < h) continue;
        bool inside = true;
        for (size_t k = 2; k <= 5 && inside; ++k) inside = planes[k].IsPointOnOrAbovePlane(p);
        // A single point inside all four planes is enough.
        if (inside) return true;
    }
    // Sub-models are placed relative to this model's matrix f, with the same frame number, and the
    // search ends at the first match.
    for (unsigned long s = 0; s < model->GetSubModelCount(); ++s)
        if (IsModelInFrustum(model->GetSubModel(s), f, frame, planes)) return true;
    return false;
}

// Lists units of any owner, without regard to hit points. While the picker is inactive ids is left
// as it was passed in.
void ZVUnitPicker::GetUnitsInRectangle(const GERectangle& rectangle, uint32_t unitType, std::vector<uint32_t>& ids,
                                       bool airOnly)
{
    TSSectionHold hold(mLock);
    if (mIsInactive.load()) return;
    ids.clear();
    if (mCandidateCount == 0) return;
    std::vector<GE3DPlane> planes;
    GE3DPoint centre;
    mViewport.GetFrustrumWorldPlanes(rectangle, planes, centre);
    const bool editor = Facts().mScenarioEditor;
    for (uint32_t i = mCandidateCount; i-- > 0;) {
        const Candidate& record = mCandidates[i];
        const ZVUnit& u = *record.mUnit;
        const ZVUnitClass* c = u.GetClass();
        // Type 0 asks for any type, and types 32 and 480 stand for each other.
        if (c == nullptr || !c->CanBeSelectedInRectangle(editor) || IsProjectileClass(c) ||
            u.GetIsQueuedForRemoval() || (airOnly && !Flies(c)) ||
            (Flies(c) && IsNatureOwned(u) && c->mKind != kAirAnimalKind) ||
            (unitType != 0 && !SameType(uint32_t(c->mUnitType), unitType)))
            continue;
        // The candidate's model is tested, but the id reported is that of the last unit in its
        // link chain.
        if (IsCandidateInFrustum(record, planes)) ids.push_back(FollowLinks(record.mUnit)->GetID());
    }
}

// Clears ids and then lets CollectUnitsInRectangle append to it; for types 32 and 480 both are
// collected in turn, so asking for either covers the two.
void ZVUnitPicker::SelectUnitsInRectangle(const GERectangle& rectangle, const GE2DPoint& point, RTSPlayer* owner,
                                          uint32_t unitType, std::vector<uint32_t>& ids, bool airOnly)
{
    TSSectionHold hold(mLock);
    ids.clear();
    if (mIsInactive.load()) return;
    if (unitType == kGroupedTypeA || unitType == kGroupedTypeB) {
        CollectUnitsInRectangle(rectangle, point, owner, kGroupedTypeA, ids, airOnly);
        CollectUnitsInRectangle(rectangle, point, owner, kGroupedTypeB, ids, airOnly);
    } else {
        CollectUnitsInRectangle(rectangle, point, owner, unitType, ids, airOnly);
    }
}

// Appends to ids without clearing, which the two calls for the paired types rely on. A null owner
// accepts units of any player.
void ZVUnitPicker::CollectUnitsInRectangle(const GERectangle& rectangle, const GE2DPoint& point, RTSPlayer* owner,
                                           uint32_t unitType, std::vector<uint32_t>& ids, bool airOnly)
{
    TSSectionHold hold(mLock);
    std::vector<ZVUnit*> buildings;
    std::vector<ZVUnit*> mobiles;
    const bool editor = Facts().mScenarioEditor;
    bool grouped = false;
    if (mCandidateCount != 0) {
        std::vector<GE3DPlane> planes;
        GE3DPoint centre;
        mViewport.GetFrustrumWorldPlanes(rectangle, planes, centre);
        // The asked type's class is grouped when one candidate of that type
        // carries flag 53 (the class table is not the picker's to read).
        for (uint32_t i = 0; i < mCandidateCount && unitType != 0; ++i) {
            const ZVUnitClass* c = mCandidates[i].mUnit->GetClass();
            if (c != nullptr && uint32_t(c->mUnitType) == unitType && HasClassFlag(c, 53)) grouped = true;
        }
        for (uint32_t i = mCandidateCount; i-- > 0;) {
            const Candidate& record = mCandidates[i];
            ZVUnit& u = *record.mUnit;
            const ZVUnitClass* c = u.GetClass();
            if (c == nullptr || !c->CanBeSelectedInRectangle(editor) || u.mHitPoints <= 0 || (airOnly && !Flies(c)))
                continue;
            // These four kinds are left out whatever type was asked for.
            if (c->mKind == 9 || c->mKind == 11 || c->mKind == 12 || c->mKind == 20) continue;
            if (owner != nullptr && u.GetOwner() != owner) continue;
            // For a grouped type, any class with flag 53 passes as well, not just the type asked
            // for.
            if (unitType != 0 && uint32_t(c->mUnitType) != unitType && !(grouped && HasClassFlag(c, 53))) continue;
            if (!IsCandidateInFrustum(record, planes)) continue;
            // Sorting into buildings and mobiles goes by the last linked unit, since its id is the
            // one reported.
            ZVUnit* last = FollowLinks(&u);
            if (last->GetClass() != nullptr && last->GetClass()->IsBuilding()) buildings.push_back(last);
            else mobiles.push_back(last);
        }
    }
    // Without a type, mobile units take precedence: three of them and two buildings give three
    // ids. Buildings count only when no mobile unit was found, and then just those of one class,
    // that of the building nearest to the point.
    if (unitType == 0) {
        if (!mobiles.empty()) {
            for (ZVUnit* u : mobiles) ids.push_back(u->GetID());
        } else if (!buildings.empty()) {
            const size_t nearest = sNearestOnScreen ? sNearestOnScreen(buildings, point) : 0;
            // An index outside the list falls back to the first building; the list is not empty
            // here.
            const ZVUnitClass* chosen = buildings[nearest < buildings.size() ? nearest : 0]->GetClass();
            for (ZVUnit* u : buildings)
                if (u->GetClass() == chosen) ids.push_back(u->GetID());
        }
    } else {
        // With a type given, mobiles and buildings are both reported, mobiles first.
        for (ZVUnit* u : mobiles) ids.push_back(u->GetID());
        for (ZVUnit* u : buildings) ids.push_back(u->GetID());
    }
}

// Tries the local player's units first and, if there are none, settles for a single unit of any
// owner. player names whose units ids holds and is set to the local player before any early
// return, so it is valid with an empty result too.
void ZVPickUnits(const ZVWorld& world, const GERectangle& rectangle, const GE2DPoint& point, uint32_t mode,
                 std::vector<uint32_t>& ids, uint32_t& player, uint32_t flags)
{
    ids.clear();
    RTSPlayer* local = world.GetPlayer(world.mLocalPlayer);
    player = local != nullptr ? local->GetPlayerIndex() : world.mLocalPlayer;
    if (gUnitPicker == nullptr || local == nullptr) return;
    const bool flyingOnly = (flags & kzvPickFlyingOnly) != 0;
    gUnitPicker->SelectUnitsInRectangle(rectangle, point, local, mode, ids, flyingOnly);
    if (!ids.empty()) {
        // Sorting makes the result independent of the order in which candidates were added.
        std::sort(ids.begin(), ids.end());
        return;
    }
    std::vector<uint32_t> candidates;
    // This query has no owner filter, so foreign and unowned units can be found here.
    gUnitPicker->GetUnitsInRectangle(rectangle, mode, candidates, flyingOnly);
    RTSUnit* taken = nullptr;
    if (candidates.size() == 1) {
        taken = world.GetUnit(candidates.front());
    } else if (candidates.size() > 1) {
        taken = world.FindNearestUnitOnScreen(point, candidates);
    }
    // The cast of a null pointer yields null, so an empty candidate list and a failed lookup both
    // end here, as does a unit without hit points.
    const auto* unit = dynamic_cast<const ZVUnit*>(taken);
    if (unit == nullptr || unit->mHitPoints <= 0) return;
    ids.push_back(unit->GetID());
    // An unowned unit leaves player at the local player.
    if (unit->GetOwner() != nullptr) player = unit->GetOwner()->GetPlayerIndex();
}

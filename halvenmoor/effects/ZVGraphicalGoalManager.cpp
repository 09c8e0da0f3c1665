/*
 * Matches ground markers to the goals of the selected units, tick by tick. Update asks the source
 * for the selection, skips goals already shown, and for the rest moves an instance from the
 * current table or creates one, filing its id in the spare table. Ids left in the current table
 * are then removed and the two tables swap roles. The tables hold plain class pointers; the
 * references are held by the animation clocks and the default marker.
 */
#include "halvenmoor/effects/ZVGraphicalGoalManager.h"

#include <mutex>

#include "corvane/graphics/GEModel.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "corvane/graphics/GEModelManager.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/tables/ZVMediaManagers.h"

namespace {

// Frame count times frame time of the first part, depth first, that plays
// model frames; 0 when none does.
uint32_t AnimationPeriod(const RTSEffect* effect, uint32_t depth = 0)
{
    // The depth limit also ends the descent if the children form a loop.
    if (effect == nullptr || depth > 32) return 0;
    if (effect->mDrawModel && effect->mAnimateModel && effect->mModel != nullptr) {
        const int frames = effect->mModel->GetFrameCount();
        // With 20 frames of 50 ms the period is 1000.
        if (frames > 0) return uint32_t(frames) * effect->mFrameTime;
    }
    for (const RTSEffect* child : effect->mChildren)
        if (const uint32_t period = AnimationPeriod(child, depth + 1); period != 0) return period;
    return 0;
}

} // namespace

ZVGraphicalGoalManager::~ZVGraphicalGoalManager()
{
    // Marker instances are not removed here, as no effect manager is at hand; RemoveAllMarkers
    // does that when given one.
    ReleaseClocks();
    DropDefaultMarker();
}

void ZVGraphicalGoalManager::LoadDefaultMarker(RTSEffectManager* cache, const UWideString& name)
{
    // Fetched before the old marker is dropped, so loading the same class again keeps a reference
    // on it throughout.
    RTSEffect* marker = cache != nullptr && name.GetLength() != 0 ? cache->GetEffect(name) : nullptr;
    DropDefaultMarker();
    mDefaultMarker = marker; // the cache handed out the caller's reference
    if (marker != nullptr && gModelManager != nullptr) {
        marker->LoadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager, false);
        mDefaultMediaLoaded = true;
    }
}

void ZVGraphicalGoalManager::SetDefaultMarker(RTSEffect* marker)
{
    // Taken before the drop, since the class passed in may be the one already held.
    if (marker != nullptr) marker->AddReference();
    DropDefaultMarker();
    mDefaultMarker = marker;
}

void ZVGraphicalGoalManager::DropDefaultMarker()
{
    if (mDefaultMarker == nullptr) return;
    // Only media loaded by LoadDefaultMarker is unloaded, and before Release, which may end the
    // object.
    if (mDefaultMediaLoaded)
        mDefaultMarker->UnloadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager);
    mDefaultMediaLoaded = false;
    mDefaultMarker->Release();
    mDefaultMarker = nullptr;
}

void ZVGraphicalGoalManager::ReleaseClocks()
{
    for (auto& [effect, clock] : mAnimation) effect->Release();
    mAnimation.clear();
}

void ZVGraphicalGoalManager::RemoveAllMarkers(ZVFXManager* effects)
{
    // The tables are emptied before the clocks give up their references, so no table is left with
    // a pointer to a released class. Without an effect manager the ids are just forgotten.
    for (Table* table : {&mTableA, &mTableB}) {
        if (effects != nullptr)
            for (const auto& [effect, ids] : *table)
                for (uint32_t id : ids) effects->RemoveEffectInstance(id);
        table->clear();
    }
    ReleaseClocks();
    DropDefaultMarker();
}

size_t ZVGraphicalGoalManager::GetMarkerCount() const
{
    size_t n = 0;
    for (const auto& [effect, ids] : *mCurrent) n += ids.size();
    return n;
}

std::pair<uint32_t, uint32_t> ZVGraphicalGoalManager::GetAnimationClock(RTSEffect* effect) const
{
    auto it = mAnimation.find(effect);
    return it != mAnimation.end() ? it->second : std::pair<uint32_t, uint32_t>(0, 0);
}

uint32_t ZVGraphicalGoalManager::MakeMarker(ZVFXManager& effects, RTSEffect* effect, const GE3DPoint& at,
                                            uint32_t unitID)
{
    ZVEffectAttachment owner;
    owner.mPrimaryUnitID = unitID;
    const uint32_t id = effects.CreateEffect(effect, at, 1.0f, 1.0f, owner);
    if (id == ZVFXManager::kNoEffectID) return id;
    std::lock_guard<std::recursive_mutex> lock(effects.GetLock());
    effects.AddPendingEffectInstances();
    // Markers follow the selection of this machine: never saved.
    if (RTSEffectInstancePackage* package = effects.FindEffectInstance(id, true))
        for (RTSEffectInstance* part : package->mEffectInstances) part->mPersistent = 0;
    return id;
}

bool ZVGraphicalGoalManager::MoveMarker(ZVFXManager& effects, uint32_t id, const GE3DPoint& at, uint32_t counter)
{
    std::lock_guard<std::recursive_mutex> lock(effects.GetLock());
    RTSEffectInstancePackage* package = effects.FindEffectInstance(id, true);
    // False makes Update create a new marker for the goal.
    if (package == nullptr || package->mEffectInstances.empty()) return false;
    for (size_t i = 0; i < package->mEffectInstances.size(); ++i) {
        RTSEffectInstance* part = package->mEffectInstances[i];
        const RTSEffect* effect = part->GetEffect();
        // The marker itself and the parts its class places with it move.
        if (i == 0 || (effect != nullptr && effect->mSetMarker)) part->mLocalPosition = at;
        // Every part takes the counter of the class clock, which keeps markers of one class on the
        // same frame whenever they were made.
        part->mFrameClock = counter;
        part->mAdvancing = 1;
    }
    return true;
}

void ZVGraphicalGoalManager::Update(ZVFXManager& effects, ZVGoalMarkerSource& source, uint32_t tickMs)
{
    // The counter wraps at the period: 990 plus a tick of 50 with period 1000 gives 40. A period
    // of 0 is tested first, as the remainder would divide by zero.
    for (auto& [effect, clock] : mAnimation) clock.first = clock.second != 0 ? (clock.first + tickMs) % clock.second : 0;

    std::vector<ZVGoalMarkerUnit> units;
    source.CollectSelection(units);
    // The pointers lead into units, which must not change once the first goal is placed.
    struct Placed {
        const ZVGoalMarkerUnit* mUnit;
        const ZVGoalMarkerGoal* mGoal;
        uint32_t mKind;
    };
    std::vector<Placed> placed;
    for (const ZVGoalMarkerUnit& unit : units) {
        for (const ZVGoalMarkerKind& kind : unit.mKinds) {
            RTSEffect* effect = kind.mClass != nullptr ? kind.mClass : mDefaultMarker;
            if (effect == nullptr) continue;
            auto clock = mAnimation.find(effect);
            if (clock == mAnimation.end()) {
                effect->AddReference();
                clock = mAnimation.emplace(effect, std::pair<uint32_t, uint32_t>(0, AnimationPeriod(effect))).first;
            }
            // A map reference stays valid while other classes are added, so fresh can be used
            // through the whole goal loop.
            std::vector<uint32_t>& fresh = (*mSpare)[effect];
            auto oldEntry = mCurrent->find(effect);
            const size_t oldSize = oldEntry != mCurrent->end() ? oldEntry->second.size() : 0;
            // New markers are made first and old ones reused after: with 3 distinct goals and 1
            // old marker, needed is 2, so the first two goals get new markers and the third takes
            // the old one.
            size_t needed = kind.mGoals.size() > oldSize ? kind.mGoals.size() - oldSize : 0;
            size_t made = 0;
            auto make = [&](const GE3DPoint& at) {
                const uint32_t id = MakeMarker(effects, effect, at, unit.mID);
                if (id != ZVFXManager::kNoEffectID) fresh.push_back(id);
                ++made;
            };
            for (const ZVGoalMarkerGoal& goal : kind.mGoals) {
                bool shown = false;
                // Goals placed for earlier units count too, so several units under the same order
                // share one marker, owned by the first of them.
                for (size_t p = placed.size(); p-- > 0 && !shown;) {
                    const Placed& other = placed[p];
                    shown = other.mKind == kind.mKind && other.mGoal->mType == goal.mType &&
                            source.IsSameGoal(unit, goal, *other.mUnit, *other.mGoal);
                }
                if (shown) continue;
                placed.push_back({&unit, &goal, kind.mKind});
                GE3DPoint at = goal.mPosition;
                source.LiftOntoTerrain(at);
                // Looked up again for each goal, because the erase below invalidates the iterator
                // once the last id is taken.
                oldEntry = mCurrent->find(effect);
                if (needed > made || oldEntry == mCurrent->end()) {
                    make(at);
                    continue;
                }
                // The list cannot be empty here: an entry is erased as soon as its last id goes,
                // and empty lists never stay in the spare table.
                const uint32_t id = oldEntry->second.back();
                oldEntry->second.pop_back();
                if (oldEntry->second.empty()) mCurrent->erase(oldEntry);
                if (MoveMarker(effects, id, at, clock->second.first)) {
                    fresh.push_back(id);
                } else {
                    // Raised together with made, so a vanished marker does not use up the count of
                    // new ones: 2 and 2 become 3 and 3, and the next goal again tries an old
                    // marker.
                    ++needed;
                    make(at);
                }
            }
            if (fresh.empty()) mSpare->erase(effect);
        }
    }
    // Markers no goal asked for again.
    for (const auto& [effect, ids] : *mCurrent)
        for (uint32_t id : ids) effects.RemoveEffectInstance(id);
    // Emptied before the swap, so the next update starts with an empty spare table.
    mCurrent->clear();
    std::swap(mCurrent, mSpare);
}

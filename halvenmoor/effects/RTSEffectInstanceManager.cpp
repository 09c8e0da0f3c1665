/*
 * Takes new effect instances through a queue, files them into reference-counted packages and walks
 * those packages to advance, expire, remove, save and draw them. An instance enters with
 * QueueEffectInstance, gets its package and list in AddPendingEffectInstances, and leaves in the
 * tick or through one of the removal methods. A list, a queue entry and a finished entry each own
 * one reference, so code that takes a pointer out must also release it. The draw pass removes
 * nothing itself: it hands finished lazy instances to the next UpdateEffectInstances. After Load,
 * ResolveEffectInstancesAfterLoad has to run before the queue is filed, because filing drops
 * instances without an effect.
 */
#include "halvenmoor/effects/RTSEffectInstanceManager.h"

#include <algorithm>
#include <cmath>

#include "corvane/file/FSFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

// ---------------------------------------------------------------- package

RTSEffectInstancePackage::RTSEffectInstancePackage() { SetReferenceCountToZeroWithoutDeleting(); }

RTSEffectInstancePackage::~RTSEffectInstancePackage() = default;

// The package takes a reference of its own, so the caller still holds the one it came with;
// AddPendingEffectInstances releases that one right after this call.
void RTSEffectInstancePackage::AddEffectInstance(RTSEffectInstance* instance)
{
    instance->Reference();
    mEffectInstances.push_back(instance);
    instance->SetPackage(this);
    // The hook runs last, when the instance is already listed and its package pointer set.
    instance->OnAddedToPackage();
}

// Fills the gap with the last instance instead of shifting, so order is lost and loops that remove
// must run from last to first. With 4 instances, removing index 1 moves index 3 into its place,
// and such a loop has already visited index 3. An index past the end is ignored.
void RTSEffectInstancePackage::RemoveEffectInstanceAt(uint32_t index)
{
    if (index >= mEffectInstances.size()) return;
    RTSEffectInstance* instance = mEffectInstances[index];
    mEffectInstances[index] = mEffectInstances.back();
    mEffectInstances.pop_back();
    // The hook runs before DropPackage, while the instance is out of the vector but not yet cut
    // off from its package.
    instance->OnRemovedFromPackage();
    // The package may go with the instance's reference: keep it until the
    // instance is released.
    Reference();
    instance->DropPackage();
    RTSEffectInstance::ReleaseInstance(instance);
    Dereference();
}

// Returns true only when the instance was really in this package; UpdateEffectInstances lowers its
// instance counter on that answer, so a null or absent instance must not count.
bool RTSEffectInstancePackage::RemoveEffectInstance(RTSEffectInstance* instance, bool unordered)
{
    if (instance == nullptr) return false;
    auto it = std::find(mEffectInstances.begin(), mEffectInstances.end(), instance);
    if (it == mEffectInstances.end()) return false;
    if (unordered) {
        *it = mEffectInstances.back();
        mEffectInstances.pop_back();
    } else {
        // Shifts the later instances down and so keeps their order, at the cost of moving them.
        mEffectInstances.erase(it);
    }
    instance->OnRemovedFromPackage();
    Reference();
    instance->DropPackage();
    RTSEffectInstance::ReleaseInstance(instance);
    Dereference();
    return true;
}

// Empties the package but never frees it, whatever its count was on entry. An unheld package goes
// from 0 to 1 here and is set back to 0 at the end, since an ordinary Dereference could delete it
// under the caller.
void RTSEffectInstancePackage::Clear()
{
    Reference(); // the instances' releases must not free the package here
    while (!mEffectInstances.empty()) {
        RTSEffectInstance* instance = mEffectInstances.back();
        // Taken off before the hook and the release, so code they call no longer meets this
        // instance in the package.
        mEffectInstances.pop_back();
        instance->OnRemovedFromPackage();
        instance->DropPackage();
        RTSEffectInstance::ReleaseInstance(instance);
    }
    mID = kNoID;
    mExpiryTime = kNoID;
    if (GetReferenceCount() > 1)
        Dereference();
    else
        SetReferenceCountToZeroWithoutDeleting(); // no holder left: the caller frees it
}

// Looks at the count before dropping it: at 2 or more only the count falls, at 1 or 0 the package
// is emptied and deleted. Null is accepted. Afterwards the pointer is good only for a caller that
// holds another reference.
void RTSEffectInstancePackage::ReleasePackage(RTSEffectInstancePackage* package)
{
    if (package == nullptr) return;
    if (package->GetReferenceCount() > 1) {
        package->Dereference();
        return;
    }
    package->Clear();
    delete package;
}

// ---------------------------------------------------------------- manager

RTSEffectInstanceManager::RTSEffectInstanceManager() = default;

RTSEffectInstanceManager::~RTSEffectInstanceManager()
{
    // The guard ends with the destructor's body, before the mutex member itself is destroyed.
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // Queued entries are released unfiled. With the queue empty, the filing step inside
    // RemoveAllEffectInstances has nothing left to put into packages.
    for (RTSEINewEffectInstanceInformation& entry : mNewEffectInstances) {
        RTSEffectInstance::ReleaseInstance(entry.mEffectInstance);
        RTSEffectInstancePackage::ReleasePackage(entry.mPackage);
    }
    mNewEffectInstances.clear();
    RemoveAllEffectInstances();
}

// Only stores the entry; limit, package and list are decided later in AddPendingEffectInstances.
// The instance is not referenced here because the caller's reference passes to the queue, so the
// caller must not release it.
void RTSEffectInstanceManager::QueueEffectInstance(RTSEffectInstance* instance, uint32_t id,
                                                   RTSEffectInstancePackage* package, bool joinByID)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (package != nullptr) package->Reference();
    mNewEffectInstances.push_back({instance, package, id, uint8_t(joinByID ? 1 : 0)});
}

// Gives the package to the list that fits the effect's update kind, with one reference for that
// list. The package must not sit in a list already, or it would be walked and retired twice.
void RTSEffectInstanceManager::FilePackage(RTSEffectInstancePackage* package, const RTSEffect& effect,
                                           const RTSEffectInstance& instance)
{
    package->Reference();
    if (effect.mUpdateKind == 1) {
        package->mExpiryTime = instance.mExpiryTime;
        // Packages with the same base lifetime share a queue, and a newly filed one goes to the
        // back, because the tick looks for expired packages only at the front.
        mTimedPackages[effect.mLifetime.mBase].push_back(package);
        return;
    }
    package->mExpiryTime = RTSEffectInstancePackage::kNoID;
    // An update kind the lists do not know counts as every tick.
    if (effect.mUpdateKind == 2)
        mLazyPackages.push_back(package);
    else
        mEveryTickPackages.push_back(package);
}

// Leaves the reference count alone: the queue's reference passes to the caller, who must file the
// package again or release it. A package found in no queue changes nothing.
void RTSEffectInstanceManager::TakeOutOfTimedQueues(RTSEffectInstancePackage* package)
{
    for (auto it = mTimedPackages.begin(); it != mTimedPackages.end(); ++it) {
        auto found = std::find(it->second.begin(), it->second.end(), package);
        if (found == it->second.end()) continue;
        it->second.erase(found);
        // Erasing the map entry invalidates the iterator, so the search has to end here.
        if (it->second.empty()) mTimedPackages.erase(it);
        return;
    }
}

// Turns queued entries into filed instances. Each entry is either dropped, added to an existing
// package or given a new one, and in all three cases the queue's references are released.
void RTSEffectInstanceManager::AddPendingEffectInstances()
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    std::vector<RTSEINewEffectInstanceInformation> queue;
    // The queue is swapped out because hooks called while filing may queue more. That would grow
    // the member vector and break the entry reference held in the loop.
    queue.swap(mNewEffectInstances);
    // The newest entry is filed first; Load relies on this direction when it reverses what it
    // queued.
    for (size_t i = queue.size(); i-- > 0;) {
        RTSEINewEffectInstanceInformation& entry = queue[i];
        RTSEffectInstance* instance = entry.mEffectInstance;
        const RTSEffect* effect = instance != nullptr ? instance->GetEffect() : nullptr;
        // An instance without an effect cannot be filed, since the effect decides its list. At the
        // limit only priority 4 still gets in: with a limit of 100 and 100 instances counted, an
        // entry of another priority is dropped.
        if (effect == nullptr ||
            (mLimitEnabled && mInstanceCount >= mInstanceLimit && effect->mPriority != 4)) {
            RTSEffectInstance::ReleaseInstance(instance);
            RTSEffectInstancePackage::ReleasePackage(entry.mPackage);
            continue;
        }
        ++mInstanceCount;
        RTSEffectInstancePackage* target = entry.mPackage;
        // A package given with the entry wins; the id is looked up only when none was given and
        // joining was asked for.
        if (target == nullptr && entry.mJoinByID) target = FindEffectInstance(entry.mID, true);
        const bool timed = effect->mUpdateKind == 1;
        RTSEffectInstancePackage* made = nullptr;
        // An empty target has not been filed yet, so it gets its list now, chosen by its first
        // instance.
        if (target != nullptr && target->mEffectInstances.empty()) {
            FilePackage(target, *effect, *instance);
        } else if (target != nullptr) {
            // A timed instance joining a timed package prolongs the whole package: it takes the
            // newcomer's expiry and moves to the back of the queue, as the front must stay the
            // first to expire.
            if (timed && target->mUpdateKind == effect->mUpdateKind) {
                target->mExpiryTime = instance->mExpiryTime;
                target->Reference();
                TakeOutOfTimedQueues(target);
                mTimedPackages[effect->mLifetime.mBase].push_back(target);
                target->Dereference();
            } else if (timed) {
                // A timed instance does not join a package of another kind, which would not retire
                // at its expiry time; it gets a package of its own under the same id.
                target = nullptr;
            }
        }
        if (target == nullptr) {
            made = new RTSEffectInstancePackage();
            made->mID = entry.mID;
            made->mUpdateKind = effect->mUpdateKind;
            made->Reference(); // held while it is filled
            // The new package now counts 2, one for the list and one for this function. The
            // release at the end of the loop brings it to 1, the list's.
            FilePackage(made, *effect, *instance);
            target = made;
        }
        target->AddEffectInstance(instance);
        RTSEffectInstance::ReleaseInstance(instance);
        RTSEffectInstancePackage::ReleasePackage(entry.mPackage);
        RTSEffectInstancePackage::ReleasePackage(made);
    }
    // Anything queued meanwhile (by an instance's own filing) stays queued.
}

// The caller must take the package out of its list first, because the list's reference is given up
// here and the package may be freed.
void RTSEffectInstanceManager::RetirePackage(RTSEffectInstancePackage* package)
{
    // Read before Clear empties the package, and capped so that the unsigned counter cannot wrap:
    // 3 counted and 5 in the package gives 0.
    mInstanceCount -= std::min<uint32_t>(mInstanceCount, uint32_t(package->mEffectInstances.size()));
    package->Clear();
    RTSEffectInstancePackage::ReleasePackage(package); // the list's
}

// Files the queue at the start, so that waiting instances take part in this tick, and again before
// each return, so that those queued during the tick are in their lists before drawing.
long RTSEffectInstanceManager::UpdateEffectInstances(float elapsed, uint32_t now)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // A new stamp allows each lazy instance one more update by the draw pass, however many frames
    // are drawn before the next tick.
    ++mClock.mUpdateStamp;
    mClock.mCurrentTime = now;
    AddPendingEffectInstances();
    for (size_t p = mEveryTickPackages.size(); p-- > 0;) {
        RTSEffectInstancePackage* package = mEveryTickPackages[p];
        package->Reference();
        for (size_t i = package->mEffectInstances.size(); i-- > 0;) {
            // An Update may itself have taken instances out of this package, so the index is
            // checked again on each step.
            if (i >= package->mEffectInstances.size()) continue;
            if (package->mEffectInstances[i]->Update(elapsed) == RTSEffectInstance::kFinished) {
                if (mInstanceCount > 0) --mInstanceCount;
                package->RemoveEffectInstanceAt(uint32_t(i));
            }
        }
        if (package->mEffectInstances.empty()) {
            // The last package fills the gap. It was already handled, because the walk runs from
            // last to first.
            mEveryTickPackages[p] = mEveryTickPackages.back();
            mEveryTickPackages.pop_back();
            RTSEffectInstancePackage::ReleasePackage(package); // the list's
        }
        RTSEffectInstancePackage::ReleasePackage(package);
    }
    for (auto it = mTimedPackages.begin(); it != mTimedPackages.end();) {
        auto& queue = it->second;
        // Stops at the first package that is not due, which works only while a queue runs in order
        // of expiry. A package whose expiry equals the current time is retired.
        while (!queue.empty() && queue.front()->mExpiryTime <= now) {
            RTSEffectInstancePackage* package = queue.front();
            queue.pop_front();
            // The package has left its queue before this call, as RetirePackage requires.
            RetirePackage(package);
        }
        it = queue.empty() ? mTimedPackages.erase(it) : std::next(it);
    }
    if (!mFinishedEffectInstances.empty()) {
        std::vector<RTSEffectInstance*> finished;
        // Swapped out so that instances reported as finished during the releases wait for the next
        // tick instead of changing the vector being walked.
        finished.swap(mFinishedEffectInstances);
        for (size_t i = finished.size(); i-- > 0;) {
            RTSEffectInstance* instance = finished[i];
            // An instance removed since it was queued may have no package any more; then only the
            // finished entry's reference remains to be released.
            if (RTSEffectInstancePackage* package = instance->GetPackage()) {
                package->Reference();
                if (package->RemoveEffectInstance(instance, true) && mInstanceCount > 0) --mInstanceCount;
                if (package->mEffectInstances.empty()) {
                    // An emptied package also leaves the lazy list. The list's reference goes
                    // here, the temporary one just after the block.
                    auto found = std::find(mLazyPackages.begin(), mLazyPackages.end(), package);
                    if (found != mLazyPackages.end()) {
                        *found = mLazyPackages.back();
                        mLazyPackages.pop_back();
                        RTSEffectInstancePackage::ReleasePackage(package);
                    }
                }
                RTSEffectInstancePackage::ReleasePackage(package);
            }
            // Gives back the reference QueueFinished took.
            RTSEffectInstance::ReleaseInstance(instance);
        }
    }
    // The sweep below runs only when its time has come. The start value of 0 makes it run on the
    // first tick; at a time of 5000 the next one is then due at 25000.
    if (mNextLazySweepTime > now) {
        AddPendingEffectInstances();
        return 0;
    }
    for (size_t p = mLazyPackages.size(); p-- > 0;) {
        RTSEffectInstancePackage* package = mLazyPackages[p];
        package->Reference();
        for (size_t i = package->mEffectInstances.size(); i-- > 0;) {
            RTSEffectInstance* instance = package->mEffectInstances[i];
            const RTSEffect* effect = instance->GetEffect();
            // An age equal to the duration still counts as running, and an endless effect is never
            // swept.
            if (effect != nullptr && !effect->mEndless && instance->mAge > instance->mDuration) {
                if (mInstanceCount > 0) --mInstanceCount;
                package->RemoveEffectInstanceAt(uint32_t(i));
            }
        }
        if (package->mEffectInstances.empty()) {
            mLazyPackages[p] = mLazyPackages.back();
            mLazyPackages.pop_back();
            RTSEffectInstancePackage::ReleasePackage(package);
        }
        RTSEffectInstancePackage::ReleasePackage(package);
    }
    mNextLazySweepTime = now + kLazySweepInterval;
    AddPendingEffectInstances();
    return 0;
}

// Returns the first match and adds no reference. The order matters where one id has several
// packages: every-tick packages come first, then timed ones if asked for, then lazy ones. Queued
// entries are not seen.
RTSEffectInstancePackage* RTSEffectInstanceManager::FindEffectInstance(uint32_t id, bool includeTimed)
{
    for (RTSEffectInstancePackage* p : mEveryTickPackages)
        if (p->mID == id) return p;
    if (includeTimed)
        for (auto& [key, queue] : mTimedPackages)
            for (RTSEffectInstancePackage* p : queue)
                if (p->mID == id) return p;
    for (RTSEffectInstancePackage* p : mLazyPackages)
        if (p->mID == id) return p;
    return nullptr;
}

void RTSEffectInstanceManager::InvalidateGeometryInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Uses the search as a plain walk: the test does its work on each instance and answers false,
    // so nothing is collected and the output vector stays empty. Lock and filing come from
    // FindEffectInstances.
    struct Invalidator : RTSEIMFindEffectInstanceFOBase {
        bool TestInstance(RTSEffectInstance* instance) override
        {
            instance->InvalidateGeometryInRect(x0, y0, x1, y1);
            return false;
        }
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    } invalidator;
    invalidator.x0 = x0;
    invalidator.y0 = y0;
    invalidator.x1 = x1;
    invalidator.y1 = y1;
    std::vector<RTSEffectInstance*> none;
    FindEffectInstances(invalidator, none);
}

void RTSEffectInstanceManager::FindEffectInstances(RTSEIMFindEffectInstanceFOBase& finder,
                                                   std::vector<RTSEffectInstance*>& out)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    AddPendingEffectInstances();
    // The vectors are walked without extra references, so a finder's test must not add or remove
    // instances or packages.
    auto search = [&](RTSEffectInstancePackage* package) {
        const auto& instances = package->mEffectInstances;
        for (size_t i = instances.size(); i-- > 0;)
            if (finder.TestInstance(instances[i])) out.push_back(instances[i]);
    };
    if (finder.mEveryTick)
        for (size_t p = mEveryTickPackages.size(); p-- > 0;) search(mEveryTickPackages[p]);
    if (finder.mLazy)
        for (size_t p = mLazyPackages.size(); p-- > 0;) search(mLazyPackages[p]);
    if (finder.mTimed)
        for (auto it = mTimedPackages.rbegin(); it != mTimedPackages.rend(); ++it)
            for (size_t p = it->second.size(); p-- > 0;) search(it->second[p]);
}

void RTSEffectInstanceManager::FindPendingEffectInstances(uint32_t id,
                                                          std::vector<RTSEINewEffectInstanceInformation>& out) const
{
    for (const RTSEINewEffectInstanceInformation& entry : mNewEffectInstances)
        if (entry.mID == id) out.push_back(entry);
}

// Files the queue first, so an effect created a moment ago can be found too. Retires the first
// package with that id, in the order every-tick, timed, lazy, and does nothing when there is none.
void RTSEffectInstanceManager::RemoveEffectInstance(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    AddPendingEffectInstances();
    for (auto* list : {&mEveryTickPackages}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if ((*it)->mID != id) continue;
            RTSEffectInstancePackage* package = *it;
            // Out of the list before it is retired, so calls made from the instances' hooks no
            // longer find it.
            list->erase(it);
            RetirePackage(package);
            return;
        }
    }
    for (auto it = mTimedPackages.begin(); it != mTimedPackages.end(); ++it) {
        auto found = std::find_if(it->second.begin(), it->second.end(),
                                  [id](RTSEffectInstancePackage* p) { return p->mID == id; });
        if (found == it->second.end()) continue;
        // Copied out first, because the two erasures below end the iterator and perhaps the whole
        // queue.
        RTSEffectInstancePackage* package = *found;
        it->second.erase(found);
        if (it->second.empty()) mTimedPackages.erase(it);
        RetirePackage(package);
        return;
    }
    for (auto it = mLazyPackages.begin(); it != mLazyPackages.end(); ++it) {
        if ((*it)->mID != id) continue;
        RTSEffectInstancePackage* package = *it;
        mLazyPackages.erase(it);
        RetirePackage(package);
        return;
    }
}

// Takes only emitters out of the first matching package and leaves its other instances running.
// Timed packages are not searched; they go when their time is up.
void RTSEffectInstanceManager::RemoveEffectInstanceByID(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    AddPendingEffectInstances();
    for (auto* list : {&mEveryTickPackages, &mLazyPackages}) {
        for (size_t p = 0; p < list->size(); ++p) {
            RTSEffectInstancePackage* package = (*list)[p];
            if (package->mID != id) continue;
            package->Reference();
            for (size_t i = package->mEffectInstances.size(); i-- > 0;) {
                const RTSEffect* effect = package->mEffectInstances[i]->GetEffect();
                if (effect != nullptr && effect->mEmitter) {
                    if (mInstanceCount > 0) --mInstanceCount;
                    package->RemoveEffectInstanceAt(uint32_t(i));
                }
            }
            // A package that held nothing but emitters is now empty and leaves its list; otherwise
            // it stays for the instances that remain.
            if (package->mEffectInstances.empty()) {
                list->erase(list->begin() + long(p));
                RTSEffectInstancePackage::ReleasePackage(package);
            }
            RTSEffectInstancePackage::ReleasePackage(package);
            return;
        }
    }
}

void RTSEffectInstanceManager::RemoveAllEffectInstances()
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // The draw batches are emptied before the instances filed in them are released.
    ClearDrawSets();
    AddPendingEffectInstances();
    for (auto* list : {&mEveryTickPackages, &mLazyPackages}) {
        std::vector<RTSEffectInstancePackage*> packages;
        // Swapping the list out first means that a call coming back from a hook finds it empty,
        // not half retired.
        packages.swap(*list);
        for (RTSEffectInstancePackage* package : packages) RetirePackage(package);
    }
    auto timed = std::move(mTimedPackages);
    // A moved-from map is valid but its content is unspecified, so it is cleared explicitly.
    mTimedPackages.clear();
    for (auto& [key, queue] : timed)
        for (RTSEffectInstancePackage* package : queue) RetirePackage(package);
    mTimedPackages.clear();
    for (RTSEffectInstance* instance : mFinishedEffectInstances) RTSEffectInstance::ReleaseInstance(instance);
    mFinishedEffectInstances.clear();
    mInstanceCount = 0;
}

// The screen is asked about the whole package first, and about single instances only if it
// declines. Returns the number of instances removed either way.
uint32_t RTSEffectInstanceManager::RemoveEffectInstances(RTSEIMRemoveEffectsScreenBase& screen)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    AddPendingEffectInstances();
    uint32_t removed = 0;
    auto sweep = [&](RTSEffectInstancePackage* package) {
        // True when the package is to leave its list.
        if (screen.TestPackage(package)) {
            // Only the result is raised here; RetirePackage lowers the instance counter for a
            // whole package. Single removals lower it themselves, and the emptied package then
            // subtracts 0.
            removed += uint32_t(package->mEffectInstances.size());
            return true;
        }
        for (size_t i = package->mEffectInstances.size(); i-- > 0;) {
            if (!screen.TestInstance(package->mEffectInstances[i])) continue;
            ++removed;
            if (mInstanceCount > 0) --mInstanceCount;
            package->RemoveEffectInstanceAt(uint32_t(i));
        }
        return package->mEffectInstances.empty();
    };
    auto sweepList = [&](std::vector<RTSEffectInstancePackage*>& list) {
        for (size_t p = list.size(); p-- > 0;) {
            RTSEffectInstancePackage* package = list[p];
            if (!sweep(package)) continue;
            list[p] = list.back();
            list.pop_back();
            RetirePackage(package);
        }
    };
    if (screen.mEveryTick) sweepList(mEveryTickPackages);
    if (screen.mTimed) {
        for (auto it = mTimedPackages.begin(); it != mTimedPackages.end();) {
            auto& queue = it->second;
            for (size_t p = queue.size(); p-- > 0;) {
                RTSEffectInstancePackage* package = queue[p];
                if (!sweep(package)) continue;
                // Erased in place rather than filled from the back, since a timed queue must keep
                // its order of expiry.
                queue.erase(queue.begin() + long(p));
                RetirePackage(package);
            }
            it = queue.empty() ? mTimedPackages.erase(it) : std::next(it);
        }
    }
    if (screen.mLazy) sweepList(mLazyPackages);
    return removed;
}

// Sets the limit only; it takes effect in filing while the limit is enabled. Instances already
// filed stay even when the new limit is below their number.
void RTSEffectInstanceManager::SetInstanceLimitFromFrameRate(float framesPerSecond, uint32_t graphicsQuality)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // A rate that is not finite counts as the lowest, 10.
    const float f = std::clamp(std::isfinite(framesPerSecond) ? framesPerSecond : 10.0f, 10.0f, 40.0f);
    const float q = float(std::min<uint32_t>(graphicsQuality, 100));
    // Runs from 1.0 at a quality of 0 down to 0.25 at 100.
    const float factor = (100.0f - q) * 0.01f * (1.0f - 0.25f) + 0.25f;
    // Linear from 100 at 10 frames per second to 20000 at 40, then scaled. At 25 frames and
    // quality 100 this is 10050 * 0.25 = 2512.5, rounded to 2513.
    mInstanceLimit = uint32_t(std::lround(((f - 10.0f) / 30.0f * (20000.0f - 100.0f) + 100.0f) * factor));
    // Both bounds are inclusive: 12 frames give 0, 22 give 1100, anything above has no cap.
    mLowPriorityCap = f <= 12.0f ? 0 : f <= 22.0f ? 1100 : kNoLimit;
}

// Counts what the packages really hold, without queued instances, whereas GetInstanceCount returns
// the running counter.
uint32_t RTSEffectInstanceManager::GetEffectInstanceCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    size_t n = 0;
    for (const RTSEffectInstancePackage* p : mEveryTickPackages) n += p->mEffectInstances.size();
    for (const RTSEffectInstancePackage* p : mLazyPackages) n += p->mEffectInstances.size();
    for (const auto& [key, queue] : mTimedPackages)
        for (const RTSEffectInstancePackage* p : queue) n += p->mEffectInstances.size();
    return uint32_t(n);
}

// The draw pass calls this while it walks the lists, so the instance is only noted here and
// removed in the next tick. The flag stops a second entry, and the reference keeps the instance
// alive until then.
void RTSEffectInstanceManager::QueueFinished(RTSEffectInstance* instance)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (instance->mFinishQueued) return;
    instance->mFinishQueued = 1;
    instance->Reference();
    mFinishedEffectInstances.push_back(instance);
}

uint32_t RTSEffectInstanceManager::GetInstanceCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    return mInstanceCount;
}

size_t RTSEffectInstanceManager::GetPendingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    return mNewEffectInstances.size();
}

size_t RTSEffectInstanceManager::GetPackageCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    size_t n = mEveryTickPackages.size() + mLazyPackages.size();
    for (const auto& [key, queue] : mTimedPackages) n += queue.size();
    return n;
}

// ------------------------------------------------------------ saved form

namespace {

// The smallest saved instance (an old-format record with an empty name).
constexpr uint64_t kSmallestInstance = 201;

} // namespace

// Load reads the same fields in the same order, so both must change together. The first failed
// write is kept as the result and stops all later ones.
long RTSEffectInstanceManager::Save(FSFile& file)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    AddPendingEffectInstances();
    long result = 0;
    auto u32 = [&](uint32_t v) {
        if (result == 0) result = file.Write(static_cast<unsigned int>(v));
    };
    auto package = [&](const RTSEffectInstancePackage* p) {
        u32(p->mID);
        // The number of persistent instances must stand before their records, hence two passes. A
        // package without any is still written, as its id and a 0.
        uint32_t persistent = 0;
        for (const RTSEffectInstance* i : p->mEffectInstances) persistent += i->mPersistent != 0;
        u32(persistent);
        for (const RTSEffectInstance* i : p->mEffectInstances)
            if (result == 0 && i->mPersistent) result = i->Save(file);
    };
    u32(mEffectIDCounter);
    u32(uint32_t(mEveryTickPackages.size()));
    for (const RTSEffectInstancePackage* p : mEveryTickPackages) package(p);
    u32(mClock.mCurrentTime);
    uint32_t timed = 0;
    for (const auto& [key, queue] : mTimedPackages) timed += uint32_t(queue.size());
    u32(timed);
    for (const auto& [key, queue] : mTimedPackages)
        for (const RTSEffectInstancePackage* p : queue) package(p);
    u32(mClock.mUpdateStamp);
    u32(mNextLazySweepTime);
    u32(uint32_t(mLazyPackages.size()));
    for (const RTSEffectInstancePackage* p : mLazyPackages) package(p);
    return result;
}

// Reads into locals and the queue, and sets the counters and clock only when everything succeeded,
// so a failed load leaves them as they were. Which list a record came from is not kept; filing
// decides again from the effect.
long RTSEffectInstanceManager::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    const size_t queuedBefore = mNewEffectInstances.size();
    long result = 0;
    auto u32 = [&](uint32_t& v) {
        if (result != 0) return;
        unsigned int x = 0;
        result = file.Read(x);
        if (result == 0) v = x;
    };
    // A count the rest of the file cannot hold refuses the save.
    auto bounded = [&](uint32_t count, uint64_t smallest) {
        // Multiplied in 64 bits so that a huge count cannot wrap to a small size. 10 packages of
        // at least 8 bytes need 80 bytes; with 79 left the load fails before any is read.
        if (result == 0 && uint64_t(count) * smallest > ZVBytesLeft(file)) result = kzvRecordOutOfRange;
        return result == 0;
    };
    auto packages = [&] {
        uint32_t count = 0;
        u32(count);
        if (!bounded(count, 8)) return;
        for (uint32_t p = 0; p < count && result == 0; ++p) {
            uint32_t id = 0, instances = 0;
            u32(id);
            u32(instances);
            if (!bounded(instances, kSmallestInstance)) return;
            for (uint32_t i = 0; i < instances && result == 0; ++i) {
                // The base class returns null here, so loading any instance needs a derived
                // manager that creates them.
                RTSEffectInstance* instance = CreateEffectInstance();
                if (instance == nullptr) {
                    result = 9;
                    return;
                }
                result = instance->Load(major, minor, file);
                if (result != 0) {
                    RTSEffectInstance::ReleaseInstance(instance);
                    return;
                }
                // Joining by id rebuilds the packages: the first instance filed under an id makes
                // the package and the later ones find it.
                mNewEffectInstances.push_back({instance, nullptr, id, 1});
            }
        }
    };
    uint32_t counter = mEffectIDCounter;
    u32(counter);
    packages();
    uint32_t now = mClock.mCurrentTime;
    u32(now);
    packages();
    // Filing runs from the back, so the every-tick and timed records are reversed to be filed in
    // saved order, which keeps prolonged packages in line. Saved as 1, 2, 3 they are queued as 3,
    // 2, 1. Lazy records follow unreversed, and entries queued before the load keep their place.
    if (result == 0) std::reverse(mNewEffectInstances.begin() + long(queuedBefore), mNewEffectInstances.end());
    uint32_t stamp = mClock.mUpdateStamp, sweep = mNextLazySweepTime;
    u32(stamp);
    u32(sweep);
    packages();
    if (result != 0) {
        // Nothing half-loaded stays queued.
        for (size_t i = queuedBefore; i < mNewEffectInstances.size(); ++i)
            RTSEffectInstance::ReleaseInstance(mNewEffectInstances[i].mEffectInstance);
        mNewEffectInstances.resize(queuedBefore);
        return result;
    }
    mEffectIDCounter = counter;
    mClock.mCurrentTime = now;
    mClock.mUpdateStamp = stamp;
    mNextLazySweepTime = sweep;
    return 0;
}

long RTSEffectInstanceManager::ResolveEffectInstancesAfterLoad(RTSEffectManager* cache)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    long remembered = 0;
    // Backwards, so that erasing an entry does not shift those still to be visited.
    for (size_t i = mNewEffectInstances.size(); i-- > 0;) {
        RTSEINewEffectInstanceInformation& entry = mNewEffectInstances[i];
        if (entry.mEffectInstance->GetEffect() != nullptr) continue; // queued by creation, not by the load
        const long result = entry.mEffectInstance->ResolveAfterLoad(cache);
        if (result == RTSEffectInstance::kFinished) {
            RTSEffectInstance::ReleaseInstance(entry.mEffectInstance);
            RTSEffectInstancePackage::ReleasePackage(entry.mPackage);
            mNewEffectInstances.erase(mNewEffectInstances.begin() + long(i));
        } else if (result != 0) {
            // The entry stays in the queue, where filing drops it if it still has no effect. With
            // several failures the one met last is returned.
            remembered = result;
        }
    }
    AddPendingEffectInstances();
    // The tick does not update timed or lazy instances, so they get one update with no time passed
    // here. The loops hold plain iterators, so these updates must not change the lists.
    for (auto& [key, queue] : mTimedPackages)
        for (RTSEffectInstancePackage* p : queue)
            for (RTSEffectInstance* instance : p->mEffectInstances) instance->Update(0.0f);
    for (RTSEffectInstancePackage* p : mLazyPackages)
        for (RTSEffectInstance* instance : p->mEffectInstances) instance->Update(0.0f);
    return remembered;
}

// ---------------------------------------------------------------- batches

void RTSEffectInstanceManager::ClearDrawSets()
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mBatches.Clear();
    mDrawnCount = 0;
}

// The new stamp makes every instance unfiled again, without touching the instances. The caller
// holds the lock.
void RTSEffectInstanceManager::BeginDrawBuild()
{
    ++mDrawStamp;
    mBatches.Clear();
    mDrawnCount = 0;
}

// True means the instance may go on to FileForDrawing, also when it needed no update: another
// update kind, already updated in this tick, or already queued as finished.
bool RTSEffectInstanceManager::UpdateLazyForDrawing(RTSEffectInstance* instance)
{
    const RTSEffect* effect = instance->GetEffect();
    if (effect == nullptr || effect->mUpdateKind != 2 || instance->mLastUpdateStamp == mClock.mUpdateStamp ||
        instance->mFinishQueued)
        return true;
    // The time since this instance's own last update, not the length of a tick: last updated at
    // 5000 and now at 5200, it advances by 200.
    const float since = float(mClock.mCurrentTime - instance->mLastUpdateTime);
    // The age is tested first, so an instance already past its duration is not updated once more.
    if ((instance->mAge > instance->mDuration && !effect->mEndless) ||
        instance->Update(since) == RTSEffectInstance::kFinished) {
        QueueFinished(instance);
        // Marked as handled in this round, so FileForDrawing refuses it if it is offered again.
        instance->mLastDrawStamp = mDrawStamp;
        return false;
    }
    instance->mLastUpdateStamp = mClock.mUpdateStamp;
    instance->mLastUpdateTime = mClock.mCurrentTime;
    return true;
}

bool RTSEffectInstanceManager::FileForDrawing(RTSEffectInstance* instance)
{
    if (instance->mLastDrawStamp == mDrawStamp) return false;
    // Stamped before the visibility test, so a hidden or refused instance is not tried twice in a
    // round.
    instance->mLastDrawStamp = mDrawStamp;
    if (instance->IsVisible() && mBatches.Add(*instance, mSortedContainers) == 0) {
        ++mDrawnCount;
        return true;
    }
    return false;
}

// Works on filed instances only and leaves the queue alone. Lazy instances are updated on the way,
// while the other two kinds are filed as they stand.
long RTSEffectInstanceManager::BuildDrawSets()
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    BeginDrawBuild();
    for (size_t p = mEveryTickPackages.size(); p-- > 0;)
        for (size_t i = mEveryTickPackages[p]->mEffectInstances.size(); i-- > 0;)
            FileForDrawing(mEveryTickPackages[p]->mEffectInstances[i]);
    for (size_t p = mLazyPackages.size(); p-- > 0;) {
        RTSEffectInstancePackage* package = mLazyPackages[p];
        for (size_t i = package->mEffectInstances.size(); i-- > 0;) {
            RTSEffectInstance* instance = package->mEffectInstances[i];
            // A finished instance stays in its package during this walk, so the indices remain
            // valid.
            if (UpdateLazyForDrawing(instance)) FileForDrawing(instance);
        }
    }
    for (auto& [key, queue] : mTimedPackages)
        for (RTSEffectInstancePackage* package : queue)
            for (size_t i = package->mEffectInstances.size(); i-- > 0;) FileForDrawing(package->mEffectInstances[i]);
    return 0;
}

void RTSEffectInstanceManager::DrawLayer(uint32_t layer, RTSEffectLayerDrawer& drawer)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mBatches.Draw(layer, drawer);
}

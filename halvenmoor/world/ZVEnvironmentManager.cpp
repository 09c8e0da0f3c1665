/*
 * Keeps the weather's storms, its effect switch and a drifting value, and moves them to and from
 * saved data. The manager owns its storms: Load creates them, RepairPointers then lets each one
 * settle its restored state, and ClearStorms deletes them. While the weather is on, Update moves
 * the drift one step and sets the time of the next update. Saving and loading share the
 * VisitFields and VisitTiming templates, so the two directions cannot differ in the order of those
 * fields.
 */
#include "halvenmoor/world/ZVEnvironmentManager.h"

#include <cmath>

#include "corvane/file/FSFieldArchive.h"
#include "corvane/file/FSFile.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UReferenceCounter.h"
#include "halvenmoor/tables/ZVMedia.h"

ZVEMStorm::ZVEMStorm(uint32_t type, ZVEnvironmentManager* owner)
    : mStormName(GetTypeName(type)), mStormOwner(owner), mStormType(type),
      mStormSevere(type == kHurricane || type == kBlizzard ? 1 : 0)
{
}

ZVEMStorm::~ZVEMStorm() { ReleaseRoute(); }

const char* ZVEMStorm::GetTypeName(uint32_t type)
{
    static const char* const kNames[] = {"Unknown",      "Rain",         "Snow",         "Hurricane",   "Blizzard",
                                         "PlaceHolder1", "PlaceHolder2", "PlaceHolder3", "PlaceHolder4"};
    // The table covers types 0 to 8; a type from 9 up, as damaged data may hold, gets the fallback
    // text instead of reading past the end.
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "Type Not defined";
}

void ZVEMStorm::SetRoute(UReferenceCounter* route)
{
    ReleaseRoute();
    mStormRoute = route;
    if (route != nullptr) route->Reference();
}

void ZVEMStorm::ReleaseRoute()
{
    // The path manager forgets the request with the route's last reference.
    if (mStormRoute != nullptr) mStormRoute->Dereference();
    mStormRoute = nullptr;
}

template <typename Archive>
void ZVEMStorm::VisitFields(Archive& a)
{
    uint32_t reserved = 0; // written as 0, ignored when read
    a(mStormBounds.mLeft)(mStormBounds.mTop)(mStormBounds.mRight)(mStormBounds.mBottom);
    a(mStormStart.mX)(mStormStart.mY)(mStormTarget.mX)(mStormTarget.mY);
    // The bounds take up two places in the saved layout. When reading, this second copy overwrites
    // the first.
    a(mStormBounds.mLeft)(mStormBounds.mTop)(mStormBounds.mRight)(mStormBounds.mBottom);
    a(reserved);
    a(mValueA)(mValueB)(mValueC)(mStormType)(mStormState)(mValueD)(mStormSevere)(mValueE);
}

long ZVEMStorm::Load(uint32_t, uint32_t, FSFile& file)
{
    FSFieldReader reader(file);
    uint32_t count = 0;
    reader(count);
    if (reader.GetResult() == 0 && count > kMaximumAreaPoints) reader.Fail(9);
    // Point by point: a damaged count costs no more than the file holds.
    for (uint32_t i = 0; i < count && reader.GetResult() == 0; ++i) {
        ZVStormPoint p;
        reader(p.mX)(p.mY);
        // A point cut off halfway is not added to the area.
        if (reader.GetResult() == 0) mStormArea.push_back(p);
    }
    VisitFields(reader);
    return reader.GetResult();
}

long ZVEMStorm::Save(uint32_t, uint32_t, FSFile& file) const
{
    FSFieldWriter writer(file);
    writer(static_cast<uint32_t>(mStormArea.size()));
    for (const ZVStormPoint& p : mStormArea) writer(p.mX)(p.mY);
    const_cast<ZVEMStorm*>(this)->VisitFields(writer);
    return writer.GetResult();
}

long ZVEMStorm::AfterLoad()
{
    mStormName = GetTypeName(mStormType);
    // The route pointer is not among the saved fields, so a storm saved as routed comes back
    // without its route and must not go on claiming one.
    if (mStormState == kStateRouted) mStormState = kStateRestored;
    return 0;
}

ZVEnvironmentManager::ZVEnvironmentManager() : FSPersistent(kPersistentTag) {}

ZVEnvironmentManager::~ZVEnvironmentManager()
{
    ClearStorms();
    if (mWeatherEnabled != 0) {
        ZVGraphicEffectUses::Unload(kWeatherEffectA);
        ZVGraphicEffectUses::Unload(kWeatherEffectB);
    }
}

void ZVEnvironmentManager::SetWeatherEnabled(bool on)
{
    // Setting the same value twice does nothing, which keeps the effect loads and unloads paired;
    // the destructor unloads only if the switch is still on.
    if ((mWeatherEnabled != 0) == on) return;
    mWeatherEnabled = on ? 1 : 0;
    if (on) {
        ZVGraphicEffectUses::Load(kWeatherEffectA, false);
        ZVGraphicEffectUses::Load(kWeatherEffectB, false);
    } else {
        ClearStorms();
        ZVGraphicEffectUses::Unload(kWeatherEffectA);
        ZVGraphicEffectUses::Unload(kWeatherEffectB);
    }
}

void ZVEnvironmentManager::ClearStorms()
{
    for (size_t i = mStorms.size(); i-- > 0;) {
        mStorms[i]->ReleaseRoute();
        delete mStorms[i];
    }
    mStorms.clear();
}

void ZVEnvironmentManager::Update(uint32_t now, float gameSpeed, URandom& random)
{
    UpdateDrift(random);
    if (mWeatherState == 2) mWeatherState = 0;
    // Rounds to the nearest millisecond: an interval of 5000 at speed 1.5 puts the next update
    // 7500 ms after now.
    mNextUpdateTime = now + uint32_t(std::floor(std::fabs(float(mUpdateInterval) * gameSpeed) + 0.5f));
}

void ZVEnvironmentManager::UpdateDrift(URandom& random)
{
    // The exact comparison works because both branches below stop at the target instead of
    // stepping past it. A random number is drawn only once the target has been reached.
    if (mDriftValue != mDriftTarget) {
        if (mDriftValue < mDriftTarget) {
            mDriftValue += mDriftStep;
            if (mDriftValue > mDriftTarget) mDriftValue = mDriftTarget;
        } else {
            mDriftValue -= mDriftStep;
            if (mDriftValue < mDriftTarget) mDriftValue = mDriftTarget;
        }
        return;
    }
    const float low = 1.0f / 800000.0f, high = 1.0f / 700000.0f;
    // The value jumps and the target stays, so the following updates drift back towards the same
    // target.
    mDriftValue = low + float(random.Generate()) * (high - low);
    if (mDriftValue != mDriftTarget) {
        // Aims at about 15 updates for the way back, within limits on the step. From 1.42e-6 to
        // 1.25e-6 the step is about 1.13e-8; a distance of 5e-8 would give 3.3e-9, is raised to
        // 1e-8 and takes about 5 updates.
        float step = std::fabs(mDriftTarget - mDriftValue) / 15.0f;
        if (step < 1e-8f) step = 1e-8f;
        if (step > 1.0f / 750000.0f) step = 1.0f / 750000.0f;
        mDriftStep = step;
    }
}

template <typename Archive>
void ZVEnvironmentManager::VisitTiming(Archive& a)
{
    a(mWeatherState)(mDriftValue)(mDriftTarget)(mDriftStep)(mNextUpdateTime)(mUpdateInterval);
}

long ZVEnvironmentManager::Save(uint32_t version, uint32_t subversion, FSFile& file)
{
    FSFieldWriter writer(file);
    writer(static_cast<uint32_t>(mStorms.size()));
    // Each storm writes itself straight to the same file, between the count and the timing fields,
    // so Load must read in exactly this order. After the first failure no further storm is
    // written.
    for (const ZVEMStorm* storm : mStorms)
        if (writer.GetResult() == 0) writer.Fail(storm->Save(version, subversion, file));
    VisitTiming(writer);
    if (writer.GetResult() == 0) writer.Fail(mWeatherColorB.Save(file));
    if (writer.GetResult() == 0) writer.Fail(mWeatherColorA.Save(file));
    writer(mWeatherExtra);
    return writer.GetResult();
}

long ZVEnvironmentManager::Load(uint32_t version, uint32_t subversion, FSFile& file)
{
    FSFieldReader reader(file);
    uint32_t count = 0;
    reader(count);
    for (uint32_t i = 0; i < count && reader.GetResult() == 0; ++i) {
        // Type 0 is a placeholder: Load replaces the type, and the name follows only in AfterLoad.
        auto* storm = new ZVEMStorm(0, this);
        const long result = storm->Load(version, subversion, file);
        // Only a storm read whole joins the list.
        if (result != 0) {
            delete storm;
            reader.Fail(result);
            break;
        }
        mStorms.push_back(storm);
    }
    VisitTiming(reader);
    if (reader.GetResult() == 0) reader.Fail(mWeatherColorB.Load(file));
    if (reader.GetResult() == 0) reader.Fail(mWeatherColorA.Load(file));
    reader(mWeatherExtra);
    return reader.GetResult();
}

long ZVEnvironmentManager::RepairPointers(uint32_t, uint32_t)
{
    // Runs from the back so that erasing an entry does not shift those still to be visited.
    for (size_t i = mStorms.size(); i-- > 0;) {
        if (mStorms[i]->AfterLoad() == 0) continue;
        delete mStorms[i];
        mStorms.erase(mStorms.begin() + long(i));
    }
    return 0;
}

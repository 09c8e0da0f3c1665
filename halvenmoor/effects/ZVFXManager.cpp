#include <cmath>

#include "corvane/file/FSFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/ZVEffectInstance.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/render/ZVEffectTileCounts.h"
#include "halvenmoor/shell/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"

ZVFXManager::ZVFXManager()
{
    mSettings.mShowBlood = gRegistrySettings.mShowBlood;
    mSettings.mGraphicsQuality = gRegistrySettings.mGraphicsQuality;
    mSettings.mMovieMode = gRegistrySettings.mMovieMode;
    SetLimitEnabledFromSettings();
}

ZVFXManager::~ZVFXManager()
{
    RemoveAllEffectInstances();
    mRegionTable.reset();
}

void ZVFXManager::SetMap(uint32_t tilesAcross)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    // Instances filed in the old table keep their cells only until they move.
    RemoveAllEffectInstances();
    mRegionTable.reset();
    gEffectTileCounts.Free();
    if (tilesAcross != 0) {
        mRegionTable = std::make_unique<ZVFXRegions>(tilesAcross, 5);
        gEffectTileCounts.Allocate(tilesAcross);
    }
}

void ZVFXManager::PlaceInstance(RTSEffectInstance* instance, int32_t& column, int32_t& row)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (!mRegionTable) return;
    int32_t c = 0, r = 0;
    mRegionTable->GetCell(instance->mWorldPosition.GetX(), instance->mWorldPosition.GetY(), c, r);
    mRegionTable->Move(instance, column, row, c, r);
}

void ZVFXManager::RemoveFromRegions(RTSEffectInstance* instance, int32_t column, int32_t row)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (mRegionTable) mRegionTable->Remove(instance, column, row);
}

uint32_t ZVFXManager::GetDetailLevel(int32_t graphicsQuality)
{
    return graphicsQuality < 5 ? 0 : graphicsQuality < 75 ? 1 : 2;
}

void ZVFXManager::SetVisibleArea(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mHasVisibleArea = true;
    mVisibleX0 = x0;
    mVisibleY0 = y0;
    mVisibleX1 = x1;
    mVisibleY1 = y1;
}

void ZVFXManager::ClearVisibleArea()
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mHasVisibleArea = false;
}

bool ZVFXManager::IsTileInView(float x, float y) const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (!mHasVisibleArea) return false;
    if (mVisibleX0 == mVisibleX1 && mVisibleY0 == mVisibleY1) return true; // an empty rectangle tests nothing
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const double tx = std::floor(double(x) + 0.5), ty = std::floor(double(y) + 0.5);
    return tx >= mVisibleX0 && tx <= mVisibleX1 && ty >= mVisibleY0 && ty <= mVisibleY1;
}

void ZVFXManager::SetSettings(const Settings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mSettings = settings;
}

ZVFXManager::Settings ZVFXManager::GetSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    return mSettings;
}

void ZVFXManager::SetLimitEnabledFromSettings() { SetLimitEnabled(!GetSettings().mMovieMode); }

uint32_t ZVFXManager::GetNextEffectID() const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    return mEffectIDCounter;
}

void ZVFXManager::SetNextEffectID(uint32_t next)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    mEffectIDCounter = next;
}

bool ZVFXManager::CanPlaceEffect(const RTSEffect* effect, const GE3DPoint& position) const
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (effect == nullptr || !mHasVisibleArea) return false;
    if (GetDetailLevel(mSettings.mGraphicsQuality) > effect->mDetailLevel) return false;
    if (!effect->mIgnoreView && !IsTileInView(position.GetX(), position.GetY())) return false;
    if (effect->mTileLimit != 0 && mRegionTable) {
        const double x = std::floor(double(position.GetX()) + 0.5), y = std::floor(double(position.GetY()) + 0.5);
        if (std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1.0e9 && std::fabs(y) < 1.0e9 &&
            gEffectTileCounts.Get(int32_t(x), int32_t(y)) >= effect->mTileLimit)
            return false;
    }
    if (effect->mPriority < 2 && GetActiveCount() >= GetLowPriorityCap()) return false;
    if (GetLimitEnabled() && GetInstanceCount() >= GetInstanceLimit() && effect->mPriority != 4) return false;
    return true;
}

RTSEffectInstance* ZVFXManager::CreateEffectInstance() { return new ZVEffectInstance(*this); }

uint32_t ZVFXManager::CreateEffect(RTSEffect* effect, const GE3DPoint& position, float scale, float timeScale)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (effect == nullptr) return kNoEffectID;
    if (!mSettings.mShowBlood && effect->mOptional) return kNoEffectID;
    const uint32_t id = mEffectIDCounter++;
    if (mEffectIDCounter == kNoEffectID) mEffectIDCounter = 1;
    const bool tested = position.GetX() != 0.0f;
    if (tested && !CanPlaceEffect(effect, position)) return id;
    RTSEffectInstance* instance = CreateEffectInstance();
    instance->Initialize(id, effect, position, GEVector(0.0f, 0.0f, 0.0f), scale, timeScale);
    if (!tested && !CanPlaceEffect(effect, instance->mWorldPosition)) {
        RTSEffectInstance::ReleaseInstance(instance);
        return id;
    }
    QueueEffectInstance(instance, id, nullptr, false);
    return id;
}

void ZVFXManager::CreateChildEffect(RTSEffectInstancePackage* package, uint32_t id, RTSEffect* effect,
                                    const GE3DPoint& position, const GEVector& velocity, float scale,
                                    float timeScale)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    if (effect == nullptr) return;
    if (!mSettings.mShowBlood && effect->mOptional) return;
    const bool tested = position.GetX() != 0.0f;
    if (tested && !CanPlaceEffect(effect, position)) return;
    RTSEffectInstance* instance = CreateEffectInstance();
    instance->Initialize(id, effect, position, velocity, scale, timeScale);
    if (!tested && !CanPlaceEffect(effect, instance->mWorldPosition)) {
        RTSEffectInstance::ReleaseInstance(instance);
        return;
    }
    QueueEffectInstance(instance, id, package, true);
}

long ZVFXManager::Save(FSFile& file)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    long result = RTSEffectInstanceManager::Save(file);
    if (result == 0) result = file.Write(static_cast<unsigned int>(mCursorEffectID));
    return result;
}

long ZVFXManager::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    std::lock_guard<std::recursive_mutex> lock(mCriticalSection);
    long result = RTSEffectInstanceManager::Load(major, minor, file);
    unsigned int cursor = kNoEffectID;
    if (result == 0) result = file.Read(cursor);
    if (result == 0) mCursorEffectID = cursor;
    return result;
}

// ------------------------------------------------------ saved effect state

long ZVEffectManager::CreateGraphicEffectAtPoint(const GE3DPoint&, int32_t, uint32_t* id)
{
    if (id != nullptr) *id = 0;
    return 0;
}

long ZVEffectManager::Save(uint32_t, uint32_t, FSFile& file)
{
    long result = file.Write(static_cast<unsigned int>(mKeptWord));
    if (result == 0) result = file.Write(static_cast<unsigned int>(0));
    if (result == 0) result = file.Write(static_cast<unsigned int>(0));
    return result;
}

long ZVEffectManager::Load(uint32_t, uint32_t, FSFile& file)
{
    // Games saved before the chunk had a body wrote it empty: nothing kept.
    if (ZVBytesLeft(file) == 0) {
        mKeptWord = 0;
        return 0;
    }
    unsigned int word = 0;
    long result = file.Read(word);
    if (result != 0) return result;
    mKeptWord = word;
    // Two lists whose entries are read and dropped; a count the file cannot
    // hold refuses the chunk.
    for (int list = 0; list < 2; ++list) {
        int count = 0;
        if ((result = file.Read(count)) != 0) return result;
        if (count <= 0) continue;
        if (uint64_t(count) * 4 > ZVBytesLeft(file)) return kzvRecordOutOfRange;
        for (int i = 0; i < count; ++i) {
            unsigned int dropped = 0;
            if ((result = file.Read(dropped)) != 0) return result;
        }
    }
    return 0;
}

#pragma once
// The weather state of a game: the weather switch (which holds the weather's
// graphic effects while on), a slowly drifting value with its periodic
// update, two colours and the storms restored from saved data.

#include <cstdint>
#include <vector>

#include "corvane/file/FSPersistent.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/util/UWideString.h"

class URandom;
class UReferenceCounter;
class ZVEnvironmentManager;

struct ZVStormPoint {
    int32_t mX = 0;
    int32_t mY = 0;
};

struct ZVStormRectangle {
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
};

class ZVEMStorm {
public:
    // Storm types.
    static constexpr uint32_t kHurricane = 3;
    static constexpr uint32_t kBlizzard = 4;
    // States: made, routed, restored after being routed.
    static constexpr uint32_t kStateNew = 1;
    static constexpr uint32_t kStateRouted = 2;
    static constexpr uint32_t kStateRestored = 8;
    // No map has more tiles than this; a saved area listing more is damaged.
    static constexpr uint32_t kMaximumAreaPoints = 1024u * 1024u;

    ZVEMStorm(uint32_t type, ZVEnvironmentManager* owner);
    ZVEMStorm(const ZVEMStorm&) = delete;
    ZVEMStorm& operator=(const ZVEMStorm&) = delete;
    virtual ~ZVEMStorm();

    virtual long Load(uint32_t version, uint32_t subversion, FSFile& file);
    // The name follows the type again; a routed storm becomes restored.
    virtual long AfterLoad();
    virtual long Save(uint32_t version, uint32_t subversion, FSFile& file) const;

    static const char* GetTypeName(uint32_t type);
    // Lets go of the storm's path request.
    void ReleaseRoute();
    void SetRoute(UReferenceCounter* route);

    const UWideString& GetName() const { return mStormName; }
    uint32_t GetType() const { return mStormType; }
    uint32_t GetState() const { return mStormState; }
    bool GetSevere() const { return mStormSevere != 0; }
    const std::vector<ZVStormPoint>& GetArea() const { return mStormArea; }
    const ZVStormRectangle& GetBounds() const { return mStormBounds; }
    const ZVStormPoint& GetStart() const { return mStormStart; }
    const ZVStormPoint& GetTarget() const { return mStormTarget; }

private:
    // The fixed fields after the area, in saved order (bounds twice).
    template <typename Archive>
    void VisitFields(Archive& a);

    UWideString mStormName;
    std::vector<ZVStormPoint> mStormArea;
    ZVStormRectangle mStormBounds;
    ZVStormPoint mStormStart;
    ZVStormPoint mStormTarget;
    UReferenceCounter* mStormRoute = nullptr;
    ZVEnvironmentManager* mStormOwner;
    float mValueA = 1.0f;
    float mValueB = 1.0f;
    float mValueC = 0.02f;
    uint32_t mStormType;
    uint32_t mStormState = kStateNew;
    float mValueD = 0.0f;
    int32_t mValueE = -1;
    uint8_t mStormSevere;
};

class ZVEnvironmentManager : public FSPersistent {
public:
    static constexpr int32_t kPersistentTag = 12;
    // The graphic effects the weather shows.
    static constexpr uint32_t kWeatherEffectA = 84;
    static constexpr uint32_t kWeatherEffectB = 172;

    ZVEnvironmentManager();
    ZVEnvironmentManager(const ZVEnvironmentManager&) = delete;
    ZVEnvironmentManager& operator=(const ZVEnvironmentManager&) = delete;
    ~ZVEnvironmentManager() override;

    long Load(uint32_t version, uint32_t subversion, FSFile& file) override;
    long RepairPointers(uint32_t version, uint32_t subversion) override;
    long Save(uint32_t version, uint32_t subversion, FSFile& file) override;
    FSPersistent* CreateDefault() override { return new ZVEnvironmentManager(); }

    void SetWeatherEnabled(bool on);
    bool GetWeatherEnabled() const { return mWeatherEnabled != 0; }
    void ClearStorms();
    // True when the tick should call Update (enabled and the time has come).
    bool IsUpdateDue(uint32_t now) const { return mWeatherEnabled != 0 && now >= mNextUpdateTime; }
    // One periodic update at simulation time now (ms); gameSpeed scales the
    // interval; random is the simulation's generator.
    void Update(uint32_t now, float gameSpeed, URandom& random);
    void UpdateDrift(URandom& random);

    uint32_t GetWeatherState() const { return mWeatherState; }
    float GetDriftValue() const { return mDriftValue; }
    float GetDriftTarget() const { return mDriftTarget; }
    float GetDriftStep() const { return mDriftStep; }
    uint32_t GetNextUpdateTime() const { return mNextUpdateTime; }
    uint32_t GetUpdateInterval() const { return mUpdateInterval; }
    const GEColor& GetWeatherColorA() const { return mWeatherColorA; }
    const GEColor& GetWeatherColorB() const { return mWeatherColorB; }
    uint32_t GetWeatherExtra() const { return mWeatherExtra; }
    const std::vector<ZVEMStorm*>& GetStorms() const { return mStorms; }

    // For scenario effects and tests.
    void SetWeatherState(uint32_t state) { mWeatherState = state; }
    void SetDrift(float value, float target, float step)
    {
        mDriftValue = value;
        mDriftTarget = target;
        mDriftStep = step;
    }

private:
    template <typename Archive>
    void VisitTiming(Archive& a);

    std::vector<ZVEMStorm*> mStorms;
    GEColor mWeatherColorA{1.0f, 1.0f, 1.0f};
    GEColor mWeatherColorB{1.0f, 1.0f, 1.0f};
    uint32_t mWeatherState = 0;
    float mDriftValue = 1.0f / 800000.0f;
    float mDriftTarget = 1.0f / 800000.0f;
    float mDriftStep = 1.0f / 750000.0f;
    float mUnsavedA = 0.25f;
    float mUnsavedB = 0.75f;
    uint32_t mUnsavedC = 3;
    uint32_t mNextUpdateTime = 0;
    uint32_t mWeatherExtra = 0;
    uint32_t mUpdateInterval = 5000;
    uint8_t mWeatherEnabled = 0;
};

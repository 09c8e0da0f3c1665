#pragma once
// The display choices the rendering layer asks for, in place of reading the
// settings itself. RTSPreferences answers as a program without settings
// would; ZVGraphicsPreferences answers from the game's settings and keeps
// the graphics quality it noted when it was made (or last refreshed).

#include <cstdint>
#include <functional>

class RTSPreferences {
public:
    virtual ~RTSPreferences() = default;
    virtual int32_t GetGraphicsQualityLevel() const { return 0; }
    virtual int32_t GetGraphicsQuality() const { return 0; }
    virtual bool GetScenarioSequenceFlag() const { return false; }
    virtual int32_t GetModelDetail() const { return 0; }
    virtual bool GetMovieMode() const { return true; }
    virtual int32_t GetEffectQuality() const { return 0; }
    virtual int32_t RefreshGraphicsQuality() { return 0; }
};

class ZVGraphicsPreferences : public RTSPreferences {
public:
    explicit ZVGraphicsPreferences(int32_t graphicsQuality) : mGraphicsQuality(graphicsQuality) {}

    int32_t GetGraphicsQualityLevel() const override;
    int32_t GetGraphicsQuality() const override;
    bool GetScenarioSequenceFlag() const override;
    int32_t GetModelDetail() const override;
    bool GetMovieMode() const override;
    // The quality noted when the object was made or last refreshed.
    int32_t GetEffectQuality() const override { return mGraphicsQuality; }
    // Notes the current "Graphics Quality" setting and returns it.
    int32_t RefreshGraphicsQuality() override;

    int32_t GetNotedGraphicsQuality() const { return mGraphicsQuality; }

    // True while the scenario manager runs the sequence that ends a scenario
    // game (the scenario manager installs it; without one: false).
    static std::function<bool()> sScenarioSequenceRunning;

private:
    int32_t mGraphicsQuality;
};

extern RTSPreferences* gGraphicsPreferences;

// Made with the game threads, holding the "Graphics Quality" setting; the
// thread shutdown deletes it and nulls the global.
void ZVCreateGraphicsPreferences();
void ZVDeleteGraphicsPreferences();

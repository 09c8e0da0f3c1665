/*
 * Answers the rendering layer's display questions from the game's settings as they stand at each
 * call. The effect quality is the exception: it is the noted copy, which only construction and a
 * refresh set.
 */
#include "halvenmoor/render/ZVGraphicsPreferences.h"

#include "halvenmoor/tables/ZVRegistrySettings.h"

RTSPreferences* gGraphicsPreferences = nullptr;
std::function<bool()> ZVGraphicsPreferences::sScenarioSequenceRunning;

int32_t ZVGraphicsPreferences::GetGraphicsQualityLevel() const { return gRegistrySettings.mGraphicsQualityLevel; }

int32_t ZVGraphicsPreferences::GetGraphicsQuality() const { return gRegistrySettings.mGraphicsQuality; }

bool ZVGraphicsPreferences::GetScenarioSequenceFlag() const
{
    // Calling an empty std::function throws, so the hook is tested before it is asked.
    return sScenarioSequenceRunning && sScenarioSequenceRunning();
}

int32_t ZVGraphicsPreferences::GetModelDetail() const { return gRegistrySettings.mModelDetail; }

bool ZVGraphicsPreferences::GetMovieMode() const { return gRegistrySettings.mMovieMode; }

int32_t ZVGraphicsPreferences::RefreshGraphicsQuality()
{
    mGraphicsQuality = GetGraphicsQuality();
    return mGraphicsQuality;
}

void ZVCreateGraphicsPreferences()
{
    // A repeated call keeps the existing object and its noted quality.
    if (gGraphicsPreferences == nullptr) gGraphicsPreferences = new ZVGraphicsPreferences(gRegistrySettings.mGraphicsQuality);
}

void ZVDeleteGraphicsPreferences()
{
    delete gGraphicsPreferences;
    gGraphicsPreferences = nullptr;
}

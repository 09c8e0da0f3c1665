/*
 * Fakes for tests of code that renders on another thread. Overridden calls turn into short strings
 * in one shared FrameLog, so the order of entries shows how rasterizer and layer calls interleave.
 * The rasterizer and the layers hold the log by reference, so it must outlive them. A test usually
 * waits for a condition, then takes or counts the entries.
 */
#pragma once
// A rasterizer that writes down the frame calls the graphics thread makes
// (from the graphics thread, read by the test thread), layers that write
// their own calls into the same log, and a wait for a condition.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/render/RTSRenderObject.h"

class FrameLog {
public:
    void Add(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mCalls.push_back(text);
    }
    // Swapping under the lock empties the log in the same step, so a call added meanwhile lands
    // either in this result or in the next one, never in both.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        std::vector<std::string> out;
        out.swap(mCalls);
        return out;
    }
    // Matches whole entries and leaves them in place: "Quad 5" does not count "Quad 50".
    size_t Count(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        size_t n = 0;
        for (const std::string& c : mCalls) n += c == text ? 1 : 0;
        return n;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mCalls;
};

class FrameRasterizer : public GEStubRasterizer {
public:
    explicit FrameRasterizer(FrameLog& log) : mLog(log)
    {
        mScreen.SetTextureManager(&mTextures);
        AddValidScreen(&mScreen);
    }
    // Deactivates here, while mScreen and mTextures still exist; members are destroyed before the
    // base class destructor runs.
    ~FrameRasterizer() override { Deactivate(); }

    GEStubScreen mScreen;
    GETextureManager mTextures;

    // Atomic so that a test can change a result while another thread is drawing. BeginScene logs
    // its call whatever it returns.
    std::atomic<long> beginResult{0};
    std::atomic<long> lostResult{0};

    long BeginScene(unsigned long) override
    {
        mLog.Add("Begin");
        return beginResult.load();
    }
    long EndScene(unsigned long) override
    {
        mLog.Add("End");
        return 0;
    }
    long ShowScene(unsigned long) override
    {
        mLog.Add("Show");
        return 0;
    }
    using GEStubRasterizer::ShowScene;
    long Clear(const GEColor&, const GERectangle*, unsigned long) override
    {
        mLog.Add("Clear");
        return 0;
    }
    // Not logged, so repeated polling adds no entries.
    long TestIfScreenIsLost(unsigned long) override { return lostResult.load(); }
    long DrawScreenQuad(const GEColor&, float opacity, unsigned long) override
    {
        // Opacity is logged as a rounded percentage; the added half keeps a product just under 29
        // from being cut to 28.
        mLog.Add("Quad " + std::to_string(int(opacity * 100.0f + 0.5f)));
        return 0;
    }
    long ReloadPixelAndVertexShaders(unsigned long quality, unsigned long) override
    {
        mLog.Add("Reload " + std::to_string(quality));
        return 0;
    }
    void SetTexture(GETexture* t, unsigned long) override { mLog.Add(t == nullptr ? "Texture none" : "Texture"); }
    void SetAlphaTestingRefValue(float v, unsigned long s) override
    {
        // The entry drops the fraction, so 0.5 reads "AlphaRef 0", while the base class gets the
        // full value.
        mLog.Add("AlphaRef " + std::to_string(int(v)));
        GEStubRasterizer::SetAlphaTestingRefValue(v, s);
    }

private:
    FrameLog& mLog;
};

class LoggingLayer : public RTSRenderObject {
public:
    // The name prefixes each entry, as in "sky.Render", which tells layers sharing a log apart.
    LoggingLayer(FrameLog& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void Initialize() override { mLog.Add(mName + ".Initialize"); }
    void CopyData() override { mLog.Add(mName + ".CopyData"); }
    void Uninitialize() override { mLog.Add(mName + ".Uninitialize"); }
    void PrepareFrame() override { mLog.Add(mName + ".PrepareFrame"); }
    void Render() override { mLog.Add(mName + ".Render"); }
    void RenderSecondPass() override { mLog.Add(mName + ".RenderSecondPass"); }

private:
    FrameLog& mLog;
    std::string mName;
};

// True once the condition holds; false after two seconds.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last check after the deadline, for a condition that came true during the final sleep.
    return condition();
}

/*
 * Lets scene code run without game files or a renderer. A test fills the maps and sets of the
 * services struct first; the read and load calls then look names up there, log each request and
 * fail for names that were not entered. Descriptors and effect classes are tracked from load to
 * release, so a test can see whether everything was given back. The drawer turns its calls into
 * short strings in order, so that a frame can be compared as one list.
 */
#pragma once
// Stand-ins for what a menu scene asks of the engine: files held in memory,
// tag-point models and unit descriptors made on request, effect classes
// counted, and a drawer that records each frame's calls.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

struct ZVFakeSceneServices : ZVUIB3DSceneServices {
    std::map<std::string, std::string> files;
    std::map<std::string, ZVTagPointList> tagModels;     // "Models\\name" -> points
    std::map<std::string, size_t> descriptorOrbitals;    // name -> orbital count
    std::map<std::string, ZVTagPointList> descriptorTags;
    std::map<std::string, GE3DPoint> descriptorPositions;
    std::set<std::string> effectNames;
    std::vector<std::string> requested;                  // every path asked for
    std::vector<std::string> started;                    // "name@x,y,z*scale"
    // Keyed by handle, so a name loaded twice has two entries; empty once each handle was
    // released.
    std::map<void*, std::string> liveClasses;
    int liveDescriptors = 0;
    int removeAll = 0;
    int32_t shadowQuality = 2;
    bool reflections = true;
    // Owns the strings that the effect handles point to. The unique_ptr keeps each address fixed
    // while the vector grows, and nothing is removed on release, so a handle stays readable.
    std::vector<std::unique_ptr<std::string>> classNames;
    // Called with the call's name as files are read and descriptors released.
    std::function<void(const char*)> watch;

    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) override
    {
        // Runs before the lookup, so reads that fail are reported and logged as well.
        if (watch) watch("read");
        requested.push_back(path);
        auto it = files.find(path);
        if (it == files.end()) {
            return false;
        }
        bytes.assign(it->second.begin(), it->second.end());
        return true;
    }
    // Unlike a read, this check leaves no entry in requested.
    bool FileExists(const std::string& path) override { return files.count(path) != 0; }
    bool LoadTagPoints(const std::string& modelPath, ZVTagPointList& out) override
    {
        requested.push_back(modelPath);
        auto it = tagModels.find(modelPath);
        if (it == tagModels.end()) {
            return false;
        }
        out = it->second;
        return true;
    }
    RTSUnitDescriptor* LoadUnitDescriptor(const std::string& name) override
    {
        requested.push_back(name);
        // An entry with count 0 still gives a descriptor, one without orbitals; null comes back
        // only for a name that is not in the map.
        auto it = descriptorOrbitals.find(name);
        if (it == descriptorOrbitals.end()) {
            return nullptr;
        }
        auto* d = new RTSUnitDescriptor();
        d->mName = UWideString(name.c_str());
        for (size_t i = 0; i < it->second; ++i) {
            d->mParts[0].mOrbitals.emplace_back("orbital_ccw_90_", nullptr);
            // Speeds run 1, 2, 3 and so on, so that the orbitals can be told apart.
            d->mParts[0].mOrbitals.back().mAngularSpeed = 1.0f + static_cast<float>(i);
        }
        auto& t = d->mAnimationTiming;
        for (uint32_t a = 0; a < t.size(); ++a) {
            // Ranges start ten frames apart and do not overlap: animation 2 has frames 20 to 24,
            // so a frame number reveals its animation.
            t[a].mFirstFrame = a * 10;
            t[a].mLastFrame = a * 10 + 4;
            t[a].mFrameDuration = 100;
            t[a].mLoops = 0;
            t[a].mTransitionTime = 0;
        }
        ++liveDescriptors;
        return d;
    }
    void ReleaseUnitDescriptor(RTSUnitDescriptor* d) override
    {
        // Called while the descriptor still exists, before its reference is dropped.
        if (watch) watch("release");
        --liveDescriptors;
        d->Dereference();
    }
    void GetModelPlacement(RTSUnitDescriptor& d, GETransformation& placement, ZVTagPointList& tags) override
    {
        std::string name = static_cast<const char*>(d.mName);
        // The placement is always reset, then moved if a position was entered. The tags are left
        // as the caller passed them when the name has none.
        placement = GETransformation();
        auto p = descriptorPositions.find(name);
        if (p != descriptorPositions.end()) {
            placement.SetPosition(p->second);
        }
        auto it = descriptorTags.find(name);
        if (it != descriptorTags.end()) {
            tags = it->second;
        }
    }
    void* LoadEffectClass(const std::string& name) override
    {
        requested.push_back(name);
        if (effectNames.count(name) == 0) {
            return nullptr;
        }
        classNames.push_back(std::make_unique<std::string>(name));
        // The handle is the address of the stored name, which StartEffect casts back to a string;
        // it must therefore be given handles from here.
        void* handle = classNames.back().get();
        liveClasses[handle] = name;
        return handle;
    }
    void ReleaseEffectClass(void* c) override { liveClasses.erase(c); }
    void StartEffect(ZVUIB3DScene&, void* c, const GE3DPoint& at, float scale) override
    {
        char buffer[128];
        // %g drops trailing zeros, so a start at (1, 2.5, 0) with scale 1 ends in "@1,2.5,0*1".
        // Text beyond the buffer is cut off.
        std::snprintf(buffer, sizeof buffer, "%s@%g,%g,%g*%g", static_cast<std::string*>(c)->c_str(), at.GetX(),
                      at.GetY(), at.GetZ(), scale);
        started.push_back(buffer);
    }
    void RemoveAllEffects(ZVUIB3DScene&) override { ++removeAll; }
    int32_t GetEffectiveShadowQuality() override { return shadowQuality; }
    bool GetRenderReflections() override { return reflections; }
};

struct ZVRecordingSceneDrawer : ZVUIB3DSceneDrawer {
    std::vector<std::string> calls;
    bool canReflect = true;
    std::vector<GEColor> shadowColors;
    std::vector<float> shadowIntensities;
    // One entry for each EndReflections call, holding the scene's fog state at that moment.
    std::vector<bool> fogAfterReflections;
    void DrawBlack(ZVUIB3DScene&) override { calls.push_back("black"); }
    void BeginFrame(ZVUIB3DScene& s) override { calls.push_back(s.GetClearScreen() ? "begin+clear" : "begin"); }
    void ApplyLighting(const ZVUIB3DLighting& l) override
    {
        calls.push_back("light" + std::to_string(l.GetUsedLightCount()));
    }
    void DrawModel(ZVUIB3DScene&, const ZVUIB3DModel& m) override { calls.push_back("model " + m.mName); }
    void QueueShadow(ZVUIB3DScene&, const ZVUIB3DModel& m, const ZVUIB3DShadow&) override
    {
        calls.push_back("shadow " + m.mName);
    }
    void DrawShadows(const GEColor& c, float i) override
    {
        calls.push_back("shadows");
        // Colours and intensities grow together: entry n of both belongs to the nth "shadows"
        // call.
        shadowColors.push_back(c);
        shadowIntensities.push_back(i);
    }
    // Leaves no entry in calls; a refused reflection pass shows only by the absence of later ones.
    bool BeginReflections() override { return canReflect; }
    void DrawReflection(ZVUIB3DScene&, const ZVUIB3DModel& m) override { calls.push_back("reflect " + m.mName); }
    void EndReflections(ZVUIB3DScene& s) override
    {
        calls.push_back("end reflections");
        fogAfterReflections.push_back(s.GetFogEnabled());
    }
    void DrawEffects(ZVUIB3DScene&, uint32_t) override { calls.push_back("effects"); }
    void EndFrame(ZVUIB3DScene&) override { calls.push_back("end"); }
};

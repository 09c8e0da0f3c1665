#pragma once
// Sub-models of a unit's model that move on their own, marked by the start
// of their name: turrets turn ("turret_"), orbitals spin ("orbital_cw_",
// "orbital_ccw_"), wheels roll ("wheel") and treads scroll their texture
// ("tread_", "scroll_"). The prefixes are compared ignoring letter case.
//
// The values carried in the names are read here:
//   orbital: the text between the (case-sensitive) prefix and the last "_"
//            is a decimal number of degrees; clockwise spins at -|value|,
//            counter-clockwise at +|value|, in radians; no number, 0;
//   tread:   the text after the last "_" is the scroll speed; no number, 0.
// Numbers are read as the C library's strtof reads them.
//
// The parts hold their model without a reference (the descriptor's model
// data owns the models); the geometry they take from it (pivot, radius,
// length) comes from whoever builds them.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/graphics/GETransformation.h"

class GEModel;

class RTSTurret {
public:
    static bool IsTurretNode(const std::string& name);
    RTSTurret(const float pivot[3], GEModel* model) : mPivot{pivot[0], pivot[1], pivot[2]}, mModel(model) {}
    // The turret sub-model placed by its transformation in the top model's
    // coordinates: the pivot is that transformation's origin.
    RTSTurret(const GETransformation& transformation, GEModel* model);
    virtual ~RTSTurret() = default;
    GETransformation mTransformation;
    float mPivot[3];
    GEModel* mModel;
};

class RTSOrbital {
public:
    static bool IsOrbitalNode(const std::string& name);
    // Radians per the renderer's time unit; negative clockwise.
    static float AngularSpeedFromName(const std::string& name);
    RTSOrbital(const std::string& name, GEModel* model) : mModel(model), mAngularSpeed(AngularSpeedFromName(name)) {}
    virtual ~RTSOrbital() = default;
    GEModel* mModel;
    float mAngularSpeed;
};

class RTSWheel {
public:
    static bool IsWheelNode(const std::string& name);
    RTSWheel(GEModel* model, float radius) : mModel(model), mRadius(radius) {}
    // Half the height of the model's first-frame box, placed by its own and
    // every parent's first-frame transformation.
    explicit RTSWheel(GEModel* model);
    virtual ~RTSWheel() = default;
    GEModel* mModel;
    float mRadius;
};

class RTSTread {
public:
    static bool IsTreadNode(const std::string& name);
    static float ScrollSpeedFromName(const std::string& name);
    RTSTread(const std::string& name, GEModel* model, float length);
    // Named by the model, as long as its first-frame box is deep.
    explicit RTSTread(GEModel* model);
    // Shifts the texture of every material of the tread's model by offset
    // along its length (stage 0); a non-finite offset changes nothing.
    static void ScrollTexture(GEModel* model, float offset);
    virtual ~RTSTread() = default;
    GEModel* mModel;
    float mScrollSpeed;
    float mLength;
    uint32_t mIsTread;
};

// Which kind a sub-model's name makes, first match in this order.
enum class RTSPartKind : uint8_t { None, Turret, Orbital, Wheel, Tread };
RTSPartKind RTSClassifyPartName(const std::string& name);

// The parts of one detail slot.
struct RTSModelParts {
    std::vector<RTSTurret> mTurrets;
    std::vector<RTSOrbital> mOrbitals;
    std::vector<RTSWheel> mWheels;
    std::vector<RTSTread> mTreads;
    void Clear()
    {
        mTurrets.clear();
        mOrbitals.clear();
        mWheels.clear();
        mTreads.clear();
    }
    // Walks a model tree (each sub-model placed by its first-frame
    // transformation and its parents') and adds a part for every sub-model
    // whose name makes one; the children of a part are walked too.
    void Build(GEModel* model, const GETransformation& parent);
    // The index of the turret of that model, or -1.
    int32_t FindTurret(const GEModel* model) const;
};

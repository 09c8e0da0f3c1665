/*
 * Sorts the sub-models of a unit's model into moving parts by the prefix of their names and
 * derives the numbers that drive them. Build walks the tree from the top, classifies one name at a
 * time and appends to the matching list, while the part constructors read speeds from the name and
 * sizes from the model's box. The geometry is taken at frame 0 throughout, and a model without
 * frames adds no transformation of its own.
 */
#include "halvenmoor/units/RTSAnimatedParts.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"

namespace {

// Folds just A to Z by hand, so the result does not depend on the C locale.
bool StartsWithIgnoringCase(const std::string& name, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = name[i];
        char b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The leading decimal number of text, 0 when there is none.
float ReadNumber(const std::string& text)
{
    if (text.empty()) return 0.0f;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    return end == text.c_str() ? 0.0f : value;
}

} // namespace

bool RTSTurret::IsTurretNode(const std::string& name) { return StartsWithIgnoringCase(name, "turret_"); }
bool RTSOrbital::IsOrbitalNode(const std::string& name)
{
    return StartsWithIgnoringCase(name, "orbital_cw_") || StartsWithIgnoringCase(name, "orbital_ccw_");
}
bool RTSWheel::IsWheelNode(const std::string& name) { return StartsWithIgnoringCase(name, "wheel"); }
bool RTSTread::IsTreadNode(const std::string& name)
{
    return StartsWithIgnoringCase(name, "tread_") || StartsWithIgnoringCase(name, "scroll_");
}

float RTSOrbital::AngularSpeedFromName(const std::string& name)
{
    float sign = 0.0f;
    size_t start = 0;
    // This test is case-sensitive, unlike IsOrbitalNode: "Orbital_CW_90_a" still makes an orbital,
    // but with speed 0.
    if (name.rfind("orbital_cw_", 0) == 0) {
        sign = -1.0f;
        start = std::strlen("orbital_cw_");
    } else if (name.rfind("orbital_ccw_", 0) == 0) {
        sign = 1.0f;
        start = std::strlen("orbital_ccw_");
    } else {
        return 0.0f;
    }
    const size_t last = name.rfind('_');
    // The number must be closed by a further underscore. "orbital_cw_90_a" has start 11 and last
    // 13, giving "90" and about -1.571 radians; in "orbital_cw_90" the last underscore is at 10,
    // before start, so the speed is 0.
    if (last == std::string::npos || last <= start) return 0.0f;
    const float value = ReadNumber(name.substr(start, last - start));
    // fabs leaves the direction to the prefix alone, so "-90" and "90" turn the same way.
    return sign * std::fabs(value) * 0.017453292f;
}

float RTSTread::ScrollSpeedFromName(const std::string& name)
{
    // "tread_left_0.5" gives 0.5, while "tread_left" has no number after its underscore and gives
    // 0.
    const size_t last = name.rfind('_');
    if (last == std::string::npos) return 0.0f;
    return ReadNumber(name.substr(last + 1));
}

RTSTread::RTSTread(const std::string& name, GEModel* model, float length)
    : mModel(model), mScrollSpeed(ScrollSpeedFromName(name)), mLength(length),
      mIsTread(StartsWithIgnoringCase(name, "tread_") ? 1u : 0u)
{
}

RTSPartKind RTSClassifyPartName(const std::string& name)
{
    if (RTSTurret::IsTurretNode(name)) return RTSPartKind::Turret;
    if (RTSOrbital::IsOrbitalNode(name)) return RTSPartKind::Orbital;
    if (RTSWheel::IsWheelNode(name)) return RTSPartKind::Wheel;
    if (RTSTread::IsTreadNode(name)) return RTSPartKind::Tread;
    return RTSPartKind::None;
}

namespace {

std::string NameOf(const GEModel& model) { return std::string(static_cast<const char*>(model.GetName())); }

} // namespace

RTSTurret::RTSTurret(const GETransformation& transformation, GEModel* model)
    : mTransformation(transformation), mPivot{0, 0, 0}, mModel(model)
{
    GE3DPoint origin(0, 0, 0);
    GE3DPoint at(0, 0, 0);
    transformation.Apply(origin, at);
    mPivot[0] = at.GetX();
    mPivot[1] = at.GetY();
    mPivot[2] = at.GetZ();
}

RTSWheel::RTSWheel(GEModel* model) : mModel(model), mRadius(0)
{
    if (model == nullptr || model->GetFrameCount() == 0) return;
    GETransformation placed = model->GetInternalTransform(0);
    // Works outward from the direct parent, applying one parent at a time to the result so far;
    // the placement depends on this order.
    for (const GEModel* up = model->GetParentModel(); up != nullptr; up = up->GetParentModel())
        if (up->GetFrameCount() > 0) up->GetInternalTransform(0).Apply(placed, placed);
    GEBoundingBox box;
    model->GetBoundingBox(0).Transform(placed, box);
    mRadius = 0.5f * box.GetHeight();
}

// A null model gives an empty name, which has no underscore and so a scroll speed of 0.
RTSTread::RTSTread(GEModel* model)
    : RTSTread(model != nullptr ? NameOf(*model) : std::string(), model,
               model != nullptr && model->GetFrameCount() > 0 ? model->GetBoundingBox(0).GetDepth() : 0.0f)
{
}

void RTSModelParts::Build(GEModel* model, const GETransformation& parent)
{
    if (model == nullptr) return;
    GETransformation placed;
    if (model->GetFrameCount() > 0)
        parent.Apply(model->GetInternalTransform(0), placed);
    else
        placed = parent;
    switch (RTSClassifyPartName(NameOf(*model))) {
    // Turrets alone use placed. A wheel finds its placement through its own parent models, so the
    // parent passed to Build does not affect its radius.
    case RTSPartKind::Turret: mTurrets.emplace_back(placed, model); break;
    case RTSPartKind::Orbital: mOrbitals.emplace_back(NameOf(*model), model); break;
    case RTSPartKind::Wheel: mWheels.emplace_back(model); break;
    case RTSPartKind::Tread: mTreads.emplace_back(model); break;
    case RTSPartKind::None: break;
    }
    // Going depth first fixes the part indices that FindTurret returns. Nothing is cleared
    // beforehand, so building twice without Clear lists the parts twice.
    for (unsigned long i = 0; i < model->GetSubModelCount(); ++i) Build(model->GetSubModel(i), placed);
}

int32_t RTSModelParts::FindTurret(const GEModel* model) const
{
    for (size_t i = 0; i < mTurrets.size(); ++i)
        if (mTurrets[i].mModel == model) return int32_t(i);
    return -1;
}

void RTSTread::ScrollTexture(GEModel* model, float offset)
{
    if (model == nullptr || !std::isfinite(offset)) return;
    for (unsigned long m = 0; m < model->GetMaterialCount(); ++m)
        if (GEMaterial* material = model->GetMaterial(m)) material->SetVOffset(offset, 0);
}

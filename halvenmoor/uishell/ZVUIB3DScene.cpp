/*
 * Builds a 3D menu background from an XML file and draws it frame by frame. LoadBackground reads
 * the bytes; Process3DScene sets up the view, loads the tag points and hands the child elements in
 * file order to the Process methods, which fill in models, lights, fog and effects. Elements can
 * refer to tag points that earlier ones added. DrawFrame advances the animations and the scene
 * time and passes the result to the shared drawer. Files, descriptors and effect classes come from
 * the shared services object; the drawer and the services may both be null.
 */
#include "halvenmoor/uishell/ZVUIB3DScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/hud/ZVUIBCameraTransition.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "platform/xml/XmlDocument.h"

namespace xml = platform::xml;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegree = 0.017453292f;
constexpr float kColorUnit = 0.003921569f;
constexpr float kMaxRange = 3.4028235e38f;
// The longest step one frame may advance, in the units of TMGetTime: after a long pause the
// animation goes on from where it stood instead of jumping ahead.
constexpr uint32_t kMaxElapsed = 500;

// Neither object is owned here: the setters just store the pointer, so it has to be replaced
// before its object goes.
ZVUIB3DSceneServices* gSceneServices = nullptr;
ZVUIB3DSceneDrawer* gSceneDrawer = nullptr;
bool gParserAvailable = true;

// Holds the draw lock of the form's manager (when the scene's form has one)
// while the scene changes what it draws: the frames are drawn under it.
class DrawHold {
public:
    explicit DrawHold(const UIForm* form) : mManager(form != nullptr ? form->GetManager() : nullptr)
    {
        if (mManager != nullptr) mManager->LockDraw();
    }
    ~DrawHold()
    {
        if (mManager != nullptr) mManager->UnlockDraw();
    }
    // A copy would unlock the same manager twice.
    DrawHold(const DrawHold&) = delete;
    DrawHold& operator=(const DrawHold&) = delete;

private:
    UIManager* mManager;
};
// The viewport of the scene that drew last; cue sounds take their source from its camera.
GEViewport gSceneViewport;
// Outlives the scenes: a model leaves its angles here when it is destroyed, and another model
// picks them up by id in its first frame.
std::map<std::string, std::unique_ptr<ZVUIB3DRecordData>> gRecordedData;

// Fills up to two %s places and cuts the text off after 1023 characters. Text from a scene file
// comes in as an argument, never as the format.
std::string Format(const char* format, const std::string& a = {}, const std::string& b = {})
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
    return buffer;
}

// Attribute readers: true when the attribute is present and valid; only a
// true result changes the target.
bool GetStringAttribute(const xml::Node& e, const char* name, std::string& out)
{
    auto v = e.GetAttribute(name);
    if (!v) {
        return false;
    }
    out = *v;
    return true;
}

// The plain number readers count a present attribute that holds no number
// as present (the target keeps its value).
bool GetIntAttribute(const xml::Node& e, const char* name, int32_t& out)
{
    auto v = e.GetAttribute(name);
    if (!v) {
        return false;
    }
    if (auto n = xml::ReadInteger(*v)) {
        out = *n;
    }
    return true;
}

bool GetUnsignedAttribute(const xml::Node& e, const char* name, uint32_t& out)
{
    auto v = e.GetAttribute(name);
    if (!v) {
        return false;
    }
    if (auto n = xml::ReadUnsigned(*v)) {
        out = *n;
    }
    return true;
}

// A float that is not finite is invalid: absent for every reader.
bool GetFloatAttribute(const xml::Node& e, const char* name, float& out)
{
    auto v = e.GetAttribute(name);
    if (!v) {
        return false;
    }
    auto f = xml::ReadFloat(*v);
    if (!f) {
        return false;
    }
    out = *f;
    return true;
}

bool GetBoolAttribute(const xml::Node& e, const char* name, bool& out)
{
    auto v = e.GetAttribute(name);
    // Just the lower-case words count: "True" or "1" reads as absent.
    if (!v || (*v != "true" && *v != "false")) {
        return false;
    }
    out = *v == "true";
    return true;
}

// Maps 0 to 255 onto 0 to 1, so 128 gives about 0.502; a number outside that range leaves the
// target as it was.
bool GetColorComponent(const xml::Node& e, const char* name, float& out)
{
    auto v = e.GetAttribute(name);
    if (!v) {
        return false;
    }
    auto n = xml::ReadInteger(*v);
    if (!n || *n < 0 || *n > 255) {
        return false;
    }
    out = static_cast<float>(*n) * kColorUnit;
    return true;
}

void GetColor(const xml::Node& e, GEColor& color)
{
    // The components start from the colour passed in, so a missing or invalid attribute keeps the
    // caller's default.
    float r = color.GetRed(), g = color.GetGreen(), b = color.GetBlue();
    GetColorComponent(e, "Red", r);
    GetColorComponent(e, "Green", g);
    GetColorComponent(e, "Blue", b);
    color = GEColor(r, g, b);
}

// Intensity: at least 0 (above 100 allowed); opacity: 0 to 100.
bool GetPercentAttribute(const xml::Node& e, const char* name, float& out, bool capAt100)
{
    auto v = e.GetAttribute(name);
    if (!v) {
        return false;
    }
    auto n = xml::ReadInteger(*v);
    if (!n || *n < 0 || (capAt100 && *n > 100)) {
        return false;
    }
    // 100 becomes 1.0 and, without the cap, 150 becomes 1.5.
    out = static_cast<float>(*n) * 0.01f;
    return true;
}

bool GetRangeAttribute(const xml::Node& e, const char* name, float& out)
{
    // Read into a local first, so a number refused here does not reach the target.
    float f = 0;
    if (!GetFloatAttribute(e, name, f) || f < 0.0f || f >= kMaxRange) {
        return false;
    }
    out = f;
    return true;
}

bool GetAttenuationAttribute(const xml::Node& e, const char* name, float& out)
{
    float f = 0;
    if (!GetFloatAttribute(e, name, f) || f < 0.0f) {
        return false;
    }
    out = f;
    return true;
}

// The text for a non-element matches none of the tags compared below, so such a child node ends in
// the invalid-element branches.
std::string TagOf(const xml::Node& n)
{
    if (n.IsElement()) {
        return std::string(n.GetTagName());
    }
    return "#non-element";
}

// A name the file gives for another file: relative, inside the data
// folders.
bool IsSafeFileName(const std::string& name)
{
    return ZVIsSafeDataName(name.c_str());
}

} // namespace

void ZVSetSceneServices(ZVUIB3DSceneServices* services)
{
    gSceneServices = services;
}
ZVUIB3DSceneServices* ZVGetSceneServices()
{
    return gSceneServices;
}
void ZVSetSceneDrawer(ZVUIB3DSceneDrawer* drawer)
{
    gSceneDrawer = drawer;
}
ZVUIB3DSceneDrawer* ZVGetSceneDrawer()
{
    return gSceneDrawer;
}
const GEViewport& ZVGetSceneViewport()
{
    return gSceneViewport;
}

void ClearRecordedData()
{
    gRecordedData.clear();
}

// The map keeps ownership: the pointer lasts until the same id is recorded again or the data is
// cleared.
const ZVUIB3DRecordData* ZVFindRecordedData(const std::string& id)
{
    auto it = gRecordedData.find(id);
    return it != gRecordedData.end() ? it->second.get() : nullptr;
}

void ZVUIB3DOrbitalData::ApplyToModel(ZVUIB3DModel& model) const
{
    if (!model.mAnimation) {
        return;
    }
    // The model may differ from the recorded one: three recorded angles on a model with five
    // orbitals set the first three.
    uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(mValues.size()), model.mAnimation->GetOrbitalCount());
    for (uint32_t i = 0; i < n; ++i) {
        model.mAnimation->SetOrbitalAngle(i, mValues[i]);
    }
}

void ZVLookAt(const GE3DPoint& position, const GE3DPoint& target, GETransformation& out, bool orientationOnly)
{
    float dx = target.GetX() - position.GetX();
    float dy = target.GetY() - position.GetY();
    float dz = target.GetZ() - position.GetZ();
    // Zero yaw looks along positive y: a target straight ahead has dx 0 and gives 0.
    float yaw = UMArcTan2(-dx, dy);
    float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With position and target at the same point the length is 0; the direction then counts as
    // level instead of dividing by zero.
    float nz = length > 0.0f ? dz / length : 0.0f;
    // A level target gives arccos(0) - pi/2 = 0, one straight above gives arccos(-1) - pi/2 =
    // pi/2.
    float pitch = UMArcCos(-nz) - kHalfPi;
    // Saved before the orientation is written, for callers that keep the old position.
    GE3DPoint keep = out.GetPosition();
    out.SetFastOrientationYPR(yaw, pitch, 0.0f);
    out.SetPosition(orientationOnly ? keep : position);
}

// ===================================================================== models

ZVUIB3DModel::ZVUIB3DModel(ZVUIB3DScene& scene) : mScene(scene) {}

// The angles are read from the animation, so it is reset after the recording loop. A record
// already stored under the same id is replaced.
ZVUIB3DModel::~ZVUIB3DModel()
{
    mLighting.reset();
    mShadow.reset();
    for (const ZVUIB3DDataToRecord& r : mDataToRecord) {
        if (r.mType == 0 && mAnimation) {
            gRecordedData[r.mID] = std::make_unique<ZVUIB3DOrbitalData>(mAnimation->GetOrbitalAngles());
        }
    }
    mAnimation.reset();
}

void ZVUIB3DModel::GetCueSoundParameters(float soundValue, const float* /*position*/, float* p1, float* p2,
                                         float* p3)
{
    // Heard at the listener: the source is the scene camera's own position.
    GE3DPoint at = gSceneViewport.GetCamera().GetPosition();
    const float source[3] = {at.GetX(), at.GetY(), at.GetZ()};
    if (ZVAnimationServices* s = ZVGetAnimationServices()) {
        s->ProjectSound(soundValue, source, p1, p2, p3);
    }
}

void ZVUIB3DModel::CreateCueEffect(ZVFXManager* manager, uint32_t effectEntry)
{
    ZVAnimationServices* s = ZVGetAnimationServices();
    // effectEntry indexes the descriptor's attachments, so an entry at or past their count creates
    // nothing.
    if (s == nullptr || mUnitDescriptor == nullptr || effectEntry >= mUnitDescriptor->mEffectAttachments.size()) {
        return;
    }
    GE3DPoint at = mTransformation.GetPosition();
    const float position[3] = {at.GetX(), at.GetY(), at.GetZ()};
    // The attachment's scale is multiplied by the model's: 2.0 on a model at 0.5 gives 1.0.
    s->CreateEffect(manager, *mUnitDescriptor, effectEntry, position,
                    mUnitDescriptor->mEffectAttachments[effectEntry].mScale * mScale);
}

// ====================================================================== scene

void ZVUIB3DScene::SetParserAvailableForTesting(bool available)
{
    // While false, LoadBackground returns before marking the scene as loaded, and DrawFrame asks
    // for a black picture.
    gParserAvailable = available;
}

ZVUIB3DScene::ZVUIB3DScene(unsigned long backgroundID, const UWideString& name, const UILayoutUtility& layout,
                           UIForm* form, unsigned long drawPriority, bool visible)
    : UIBackground(backgroundID, layout, form, drawPriority, visible)
{
    // The name "Menu" becomes "User Interface\Menu.xml"; nothing is read until LoadBackground.
    mFileName = std::string("User Interface\\") + static_cast<const char*>(name) + ".xml";
    SetDefaultView();
    SetAlwaysDraw(true);
}

ZVUIB3DScene::~ZVUIB3DScene()
{
    // The form unloads its backgrounds first; an unload missed still frees
    // the descriptors and effect classes.
    UnloadBackground();
}

// Puts the scene back to its state before any file. The constructor and LoadBackground both call
// it, so the view, fog range, duration and scene time of a previous file do not carry over.
void ZVUIB3DScene::SetDefaultView()
{
    GETransformation camera;
    camera.Rotate(0.0f, -kPi / 6.0f, 0.0f);
    GE3DPoint back;
    // The camera still sits at the origin here, so this turns a point two units behind it by the
    // new pitch; moved there, it looks back at the origin.
    camera.Apply(GE3DPoint(0.0f, -2.0f, 0.0f), back);
    camera.SetPosition(back);
    mCamera = camera;
    mViewport.SetCamera(camera);
    GERectangle view = mRectangle;
    // The rectangle's right and bottom are taken as the last pixel, and the view gets the edge one
    // past it.
    view.SetRight(view.GetRight() + 1);
    view.SetBottom(view.GetBottom() + 1);
    mViewport.SetViewRectangle(view);
    mViewport.SetFrontClippingDistance(0.1f);
    mViewport.SetRearClippingDistance(150.0f);
    mViewport.SetFieldOfView(kPi / 6.0f);
    mViewport.SetAspectRatio(4.0f / 3.0f);
    mFogEnd = 1.0f;
    mFogStart = 0.5f;
    // One before time 0, so that an effect with start time 0 lies after the previous time in the
    // first frame.
    mSceneTime = -1;
    mFogEnabled = false;
    mDuration = 0;
    mClearScreen = false;
    mFirstFrame = true;
    mNotAffectedByTransition = true;
}

long ZVUIB3DScene::LoadBackground()
{
    const DrawHold hold(mForm);
    if (!gParserAvailable || GetIsLoaded()) {
        return 0;
    }
    // Set before the file is looked for: a scene whose file is missing still counts as loaded, is
    // not tried again until it is unloaded, and goes through the normal frame instead of
    // DrawBlack.
    SetIsLoaded(true);
    SetDefaultView();
    mLighting = std::make_unique<ZVUIB3DLighting>();
    // Replaces the camera of the default view with a plain transformation; a Camera element in the
    // file then sets its own.
    mCamera = GETransformation();
    mViewport.SetCamera(mCamera);
    mContentLoaded = false;
    ZVUIB3DSceneServices* services = gSceneServices;
    if (services == nullptr) {
        return 0;
    }
    std::string name = mFileName;
    if (!IsSafeFileName(name)) {
        return 0;
    }
    // Shadows need quality 2 or more, here as in DrawFrame. Below that, "Menu.xml_ns" is taken in
    // place of "Menu.xml" when it exists.
    if (services->GetEffectiveShadowQuality() < 2 && services->FileExists(name + "_ns")) {
        name += "_ns";
    }
    std::vector<uint8_t> bytes;
    if (!services->ReadFile(name, bytes)) {
        return 0;
    }
    std::string error;
    LoadFromBytes(bytes.data(), bytes.size(), error); // the error text is not shown
    return 0;
}

bool ZVUIB3DScene::LoadFromBytes(const void* data, size_t size, std::string& errorText)
{
    auto document = xml::Document::Parse(data, size, errorText);
    if (!document) {
        return false;
    }
    // Set once the text parses, even if an element fails afterwards: what was built up to that
    // point stays until the unload.
    mContentLoaded = true;
    return Process3DScene(document->GetDocumentElement(), errorText);
}

long ZVUIB3DScene::UnloadBackground()
{
    const DrawHold hold(mForm);
    if (!GetIsLoaded()) {
        return 0;
    }
    SetIsLoaded(false);
    ZVUIB3DSceneServices* services = gSceneServices;
    // Models go one by one in their order and record their angles as they are destroyed, so when
    // two share an id the later model's angles remain.
    for (auto& model : mModels) {
        if (services != nullptr && model->mUnitDescriptor != nullptr) {
            services->ReleaseUnitDescriptor(model->mUnitDescriptor);
        }
        model->mUnitDescriptor = nullptr;
        model.reset();
    }
    mModels.clear();
    if (services != nullptr) {
        // Running effects are removed before the classes they were started from are released.
        services->RemoveAllEffects(*this);
        for (void* c : mEffectClasses) {
            services->ReleaseEffectClass(c);
        }
    }
    mEffectClasses.clear();
    mTimedEffects.clear();
    mTagPoints.clear();
    mLighting.reset();
    mContentLoaded = false;
    return 0;
}

void ZVUIB3DScene::ChangeScene(const UWideString& name)
{
    std::string path = std::string("User Interface\\") + static_cast<const char*>(name) + ".xml";
    // Held over both the unload and the load, so no frame falls between them. Both take the draw
    // lock again, so it must allow nesting on one thread.
    const DrawHold hold(mForm);
    // A loaded scene asked for its own file again stays as it is; an unloaded one just remembers
    // the file for its next load.
    if (GetIsLoaded() && path != mFileName) {
        UnloadBackground();
        mFileName = path;
        LoadBackground();
        return;
    }
    mFileName = path;
}

// ====================================================================== parse

bool ZVUIB3DScene::GetTagPointAttribute(const ZVXmlNode& e, const char* name, GE3DPoint& out) const
{
    auto v = e.GetAttribute(name);
    if (!v) {
        return false;
    }
    // The attribute's value is the name of a tag point, not a number; an unknown name leaves out
    // as the caller set it.
    auto it = mTagPoints.find(*v);
    if (it == mTagPoints.end()) {
        return false;
    }
    out = it->second;
    return true;
}

// XPos, YPos, ZPos: true when any one of them set its coordinate.
bool ZVUIB3DScene::GetCoordinateAttributes(const ZVXmlNode& e, GE3DPoint& point) const
{
    bool any = false;
    float v = 0;
    if (GetFloatAttribute(e, "XPos", v)) {
        point.SetX(v);
        any = true;
    }
    if (GetFloatAttribute(e, "YPos", v)) {
        point.SetY(v);
        any = true;
    }
    if (GetFloatAttribute(e, "ZPos", v)) {
        point.SetZ(v);
        any = true;
    }
    return any;
}

// The order matters: clip distances, tag points and Duration are read before the children, which
// use them. The first failing child ends the loop. Callers must go by the result, because
// errorText can also be filled when true comes back, as after a bad field of view.
bool ZVUIB3DScene::Process3DScene(const ZVXmlNode& root, std::string& errorText)
{
    if (TagOf(root) != "Background3DScene") {
        errorText = Format("ZVUIB3DScene::Process3DScene - First Element must be %s.\n", "Background3DScene");
        return false;
    }
    int32_t fov = 0;
    if (GetIntAttribute(root, "FieldOfView", fov)) {
        // Whole degrees from 1 to 99: 45 becomes about 0.785 radians. An attribute that holds no
        // number leaves fov at 0 and lands in the error branch, which does not stop the load.
        if (fov >= 1 && fov <= 99) {
            mViewport.SetFieldOfView(static_cast<float>(fov) * kDegree);
        } else {
            char buffer[512];
            std::snprintf(buffer, sizeof buffer,
                          "ZVUIB3DScene::Process3DScene - Field of View error with value %d and string of %s.\n", fov,
                          root.GetAttribute("FieldOfView")->substr(0, 200).c_str());
            errorText = buffer;
        }
    }
    int32_t edges[4] = {0, 0, 0, 0};
    bool all = GetIntAttribute(root, "Left", edges[0]);
    // The reader stands before the && so that the attribute is read whatever the earlier ones
    // gave; the rectangle needs all four.
    all = GetIntAttribute(root, "Top", edges[1]) && all;
    all = GetIntAttribute(root, "Right", edges[2]) && all;
    all = GetIntAttribute(root, "Bottom", edges[3]) && all;
    UIForm* form = GetForm();
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    if (all && manager != nullptr) {
        // Edges in the form's designed pixels, as fractions of the screen.
        const bool exclusive = form->GetUseExclusiveCoords();
        // With inclusive coordinates a form 800 wide ends at 799, so Right 799 gives 799 / 799 =
        // 1.0; with exclusive ones 400 of 800 gives 0.5.
        const float e = exclusive ? 0.0f : 1.0f;
        const float w = static_cast<float>(form->GetDesignedWidth()) - e;
        const float h = static_cast<float>(form->GetDesignedHeight()) - e;
        // Guards the divisions: an inclusive form one pixel wide gives w = 0 and keeps the view
        // rectangle it had.
        if (w > 0.0f && h > 0.0f) {
            UILayoutUtility layout;
            layout.SetLeft(4, static_cast<float>(edges[0]) / w);
            layout.SetTop(4, static_cast<float>(edges[1]) / h);
            layout.SetRight(4, static_cast<float>(edges[2]) / w);
            layout.SetBottom(4, static_cast<float>(edges[3]) / h);
            GERectangle screen(0.0f, 0.0f, static_cast<float>(manager->GetWindowWidth()) - e,
                               static_cast<float>(manager->GetWindowHeight()) - e);
            GERectangle view;
            layout.CalculateRectangle(screen, view, exclusive);
            view.SetRight(view.GetRight() + 1.0f);
            view.SetBottom(view.GetBottom() + 1.0f);
            mViewport.SetViewRectangle(view);
        }
    }
    float clip = 0;
    if (GetFloatAttribute(root, "FrontClipDistance", clip)) {
        mViewport.SetFrontClippingDistance(clip);
    }
    if (GetFloatAttribute(root, "BackClipDistance", clip)) {
        mViewport.SetRearClippingDistance(clip);
    }
    bool result = false;
    std::string tagPointFile;
    if (!GetStringAttribute(root, "TagPointFileName", tagPointFile)) {
        errorText = Format("ZVUIB3DScene::Process3DScene - %s must be specified as an attribute to %s element.\n",
                           "TagPointFileName", "Background3DScene");
    } else {
        result = ProcessTagPointModel(tagPointFile, errorText);
    }
    GetIntAttribute(root, "Duration", mDuration);
    // result is tested first, so without its tag points the scene processes no child at all.
    for (xml::Node child = root.GetFirstChild(); result && !child.IsEmpty(); child = child.GetNextSibling()) {
        std::string tag = TagOf(child);
        if (tag == "AddModel") {
            result = ProcessAddModel(child, errorText);
        } else if (tag == "Camera") {
            result = ProcessCamera(child, errorText);
        } else if (tag == "AddEffect") {
            result = ProcessAddEffect(child, errorText);
        } else if (tag == "AmbientLight") {
            result = ProcessAmbientLight(child, nullptr, errorText);
        } else if (tag == "PointLight") {
            result = ProcessPointLight(child, nullptr, errorText);
        } else if (tag == "DirectionalLight") {
            result = ProcessDirectionalLight(child, nullptr, errorText);
        } else if (tag == "LinearFog") {
            result = ProcessLinearFog(child, errorText);
        } else if (tag == "ClearScreen") {
            result = ProcessClearScreen(child, errorText);
        } else if (tag == "CameraOpenTransition") {
            result = ProcessCameraTransition(child, errorText);
        } else if (tag == "SkyBox") {
            result = ProcessSkyBox(child, errorText);
        } else {
            errorText = Format("ZVUIB3DScene::Process3DScene - %s is an Invalid Element for a 3D Scence.\n", tag);
            result = false;
        }
    }
    return result;
}

bool ZVUIB3DScene::ProcessTagPointModel(const std::string& fileName, std::string& errorText)
{
    ZVTagPointList points;
    std::string path = "Models\\" + fileName;
    if (!IsSafeFileName(fileName) || gSceneServices == nullptr || !gSceneServices->LoadTagPoints(path, points)) {
        errorText = Format("ZVUIB3DScene::ProcessTagPointModel - Error loading tagpoint model %s.\n", fileName);
        return false;
    }
    for (const auto& [name, point] : points) {
        mTagPoints[name] = point;
    }
    return true;
}

bool ZVUIB3DScene::ProcessAddModel(const ZVXmlNode& e, std::string& errorText)
{
    auto model = std::make_unique<ZVUIB3DModel>(*this);
    std::string udf;
    if (!GetStringAttribute(e, "UDFFileName", udf) || udf.empty()) {
        errorText = Format("ZVUIB3DScene::ProcessAddModel - Must have a %s attribute to add a model.\n", "UDFFileName");
        return false;
    }
    RTSUnitDescriptor* descriptor = nullptr;
    if (IsSafeFileName(udf) && gSceneServices != nullptr) {
        descriptor = gSceneServices->LoadUnitDescriptor(udf);
    }
    if (descriptor == nullptr) {
        errorText = Format("ZVUIB3DScene::ProcessAddModel - The UDF file %s failed to load.\n", udf);
        return false;
    }
    // The model carries the descriptor from here to UnloadBackground, which releases it through
    // mModels. No return may come between this line and the push below, or the descriptor would
    // never be released.
    model->mUnitDescriptor = descriptor;
    model->mName = udf;
    ZVTagPointList points;
    gSceneServices->GetModelPlacement(*descriptor, model->mTransformation, points);
    for (const auto& [name, point] : points) {
        // The points get the file name in front: point "Hook" of "Truck" becomes "Truck_Hook".
        // They are added before the attributes are read, so a model can be placed by its own
        // points.
        mTagPoints[udf + "_" + name] = point;
    }
    GE3DPoint position = model->mTransformation.GetPosition();
    // Later sources win: the placement from the services, then the tag point, then single
    // coordinates, so YPos alone moves just y.
    GetTagPointAttribute(e, "Position", position);
    GetCoordinateAttributes(e, position);
    model->mTransformation.SetPosition(position);
    GE3DPoint target;
    if (GetTagPointAttribute(e, "Direction", target)) {
        ZVLookAt(position, target, model->mTransformation, false);
    }
    float scale = 0;
    // Zero and negative scales are passed over, and the model keeps the scale it was made with.
    if (GetFloatAttribute(e, "Scale", scale) && scale > 0.0f) {
        model->mScale = scale;
    }
    GetPercentAttribute(e, "Opacity", model->mOpacity, true);
    GetBoolAttribute(e, "Reflection", model->mReflection);
    bool ztest = false;
    if (GetBoolAttribute(e, "ZTest", ztest)) {
        model->mZBufferMode = ztest ? 2 : 3;
    }
    GEColor color(0.0f, 0.0f, 0.0f);
    GetColor(e, color);
    model->mColor = color;
    float modifiers[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GetFloatAttribute(e, "OrbitalModifier", modifiers[0]);
    GetFloatAttribute(e, "TreadModifier", modifiers[1]);
    GetFloatAttribute(e, "TurretModifier", modifiers[2]);
    GetFloatAttribute(e, "WheelModifier", modifiers[3]);
    // The animation is given a plain pointer to the model. The model itself stays in place on the
    // heap when the unique_ptr is moved below, so this pointer and the reference m remain valid.
    model->mAnimation = std::make_unique<ZVAnimation>(nullptr, model.get());
    model->mAnimation->SetDescriptor(descriptor);
    model->mAnimation->AllocatePartArrays();
    model->mAnimation->SetOrbitalModifier(modifiers[0]);
    model->mAnimation->SetTreadModifier(modifiers[1]);
    model->mAnimation->SetTurretModifier(modifiers[2]);
    model->mAnimation->SetWheelModifier(modifiers[3]);

    bool result = true;
    ZVUIB3DModel& m = *model;
    mModels.push_back(std::move(model)); // added also when a child fails
    for (xml::Node child = e.GetFirstChild(); result && !child.IsEmpty(); child = child.GetNextSibling()) {
        std::string tag = TagOf(child);
        if (tag == "PlayAnimation") {
            result = ProcessPlayAnimation(child, m, errorText);
        } else if (tag == "Shadow") {
            result = ProcessShadow(child, m, errorText);
        } else if (tag == "AmbientLight") {
            result = ProcessAmbientLight(child, &m, errorText);
        } else if (tag == "PointLight") {
            result = ProcessPointLight(child, &m, errorText);
        } else if (tag == "DirectionalLight") {
            result = ProcessDirectionalLight(child, &m, errorText);
        } else if (tag == "RecordData") {
            result = ProcessRecordData(child, m, errorText);
        } else if (tag == "ReadData") {
            result = ProcessReadData(child, m, errorText);
        } else {
            errorText = Format("ZVUIB3DScene::ProcessAddModel - %s Is an invalid element for add model.\n", tag);
            result = false;
        }
    }
    return result;
}

bool ZVUIB3DScene::ProcessPlayAnimation(const ZVXmlNode& e, ZVUIB3DModel& model, std::string&)
{
    ZVUIB3DMAnimationEvent event;
    GetUnsignedAttribute(e, "StartFrame", event.mStartFrame);
    GetUnsignedAttribute(e, "Animation", event.mAnimation);
    // An animation number past the end falls back to 0 instead of reaching Play.
    if (event.mAnimation >= krtsAnimationCount) {
        event.mAnimation = 0;
    }
    model.mAnimationEvents.push_back(event);
    return true;
}

bool ZVUIB3DScene::ProcessRecordData(const ZVXmlNode& e, ZVUIB3DModel& model, std::string&)
{
    std::string id, type;
    // Other types are passed over without an error. The angles themselves are read later, in the
    // model's destructor.
    if (GetStringAttribute(e, "ID", id) && GetStringAttribute(e, "Type", type) && type == "Orbitals") {
        model.mDataToRecord.push_back({0, id});
    }
    return true;
}

bool ZVUIB3DScene::ProcessReadData(const ZVXmlNode& e, ZVUIB3DModel& model, std::string&)
{
    std::string id;
    if (GetStringAttribute(e, "ID", id)) {
        // Just the id is kept: the record is looked up in the first frame, so one written between
        // this load and that frame is still found.
        model.mDataToRead.push_back(id);
    }
    return true;
}

bool ZVUIB3DScene::ProcessShadow(const ZVXmlNode& e, ZVUIB3DModel& model, std::string&)
{
    if (model.mShadow) {
        return true; // only the first counts
    }
    model.mShadow = std::make_unique<ZVUIB3DShadow>();
    // Direction names a target point: the shadow runs from one point to the other, by default (0,
    // 0, -1), and the difference is stored with its full length.
    GE3DPoint from(0.0f, 0.0f, 0.0f), to(0.0f, 0.0f, -1.0f);
    GetTagPointAttribute(e, "Position", from);
    GetTagPointAttribute(e, "Direction", to);
    GEColor color(0.0f, 0.0f, 0.0f);
    GetColor(e, color);
    float intensity = 0.5f, scale = 5.0f;
    GetPercentAttribute(e, "Intensity", intensity, false);
    GetFloatAttribute(e, "Scale", scale);
    GetBoolAttribute(e, "Cache", model.mShadow->mCache);
    model.mShadow->mDirection =
        GEVector(to.GetX() - from.GetX(), to.GetY() - from.GetY(), to.GetZ() - from.GetZ());
    model.mShadow->mColor = color;
    model.mShadow->mIntensity = intensity;
    model.mShadow->mScale = scale;
    return true;
}

// Makes the lighting when the first light element asks for it, so a model without light elements
// has none and is drawn with the scene's.
ZVUIB3DLighting& ZVUIB3DScene::LightingFor(ZVUIB3DModel* model)
{
    if (model != nullptr) {
        if (!model->mLighting) {
            model->mLighting = std::make_unique<ZVUIB3DLighting>();
        }
        return *model->mLighting;
    }
    if (!mLighting) {
        mLighting = std::make_unique<ZVUIB3DLighting>();
    }
    return *mLighting;
}

bool ZVUIB3DScene::ProcessAmbientLight(const ZVXmlNode& e, ZVUIB3DModel* model, std::string&)
{
    ZVUIB3DLighting& lighting = LightingFor(model);
    GEColor color(1.0f, 1.0f, 1.0f);
    GetColor(e, color);
    float intensity = 1.0f;
    GetPercentAttribute(e, "Intensity", intensity, false);
    // A second ambient light replaces the first, while point and directional lights add up in a
    // list.
    lighting.mAmbientColor = color;
    lighting.mAmbientIntensity = intensity;
    return true;
}

bool ZVUIB3DScene::ProcessPointLight(const ZVXmlNode& e, ZVUIB3DModel* model, std::string&)
{
    return ProcessLight(e, model, true);
}

bool ZVUIB3DScene::ProcessDirectionalLight(const ZVXmlNode& e, ZVUIB3DModel* model, std::string&)
{
    return ProcessLight(e, model, false);
}

// Serves both kinds of light; location, range and attenuation are handed on for point lights
// alone.
bool ZVUIB3DScene::ProcessLight(const ZVXmlNode& e, ZVUIB3DModel* model, bool point)
{
    GELight light;
    GE3DPoint position(0.0f, 0.0f, 0.0f);
    GetTagPointAttribute(e, "Position", position);
    GetCoordinateAttributes(e, position);
    GE3DPoint target(0.0f, 1.0f, 0.0f);
    GetTagPointAttribute(e, "Direction", target);
    GEColor color(1.0f, 1.0f, 1.0f);
    GetColor(e, color);
    float intensity = 1.0f;
    GetPercentAttribute(e, "Intensity", intensity, false);
    float range = 0.0f;
    GetRangeAttribute(e, "Range", range);
    float attenuation[3] = {1.0f, 0.0f, 0.0f};
    if (point) {
        GetAttenuationAttribute(e, "Attenuation0", attenuation[0]);
        GetAttenuationAttribute(e, "Attenuation1", attenuation[1]);
        GetAttenuationAttribute(e, "Attenuation2", attenuation[2]);
    }
    light.SetStyle(1);
    // Direction names the point the light aims at: position (0, 0, 5) with the default target (0,
    // 1, 0) gives (0, 1, -5).
    light.SetDirection(GEVector(target.GetX() - position.GetX(), target.GetY() - position.GetY(),
                                target.GetZ() - position.GetZ()));
    light.SetIntensity(intensity);
    light.SetColor(color);
    if (point) {
        light.SetLocation(position);
        light.SetRange(range);
        light.SetAttenuation0(attenuation[0]);
        light.SetAttenuation1(attenuation[1]);
        light.SetAttenuation2(attenuation[2]);
    }
    LightingFor(model).mLights.push_back(light);
    return true;
}

bool ZVUIB3DScene::ProcessCamera(const ZVXmlNode& e, std::string& errorText)
{
    bool result = true;
    GE3DPoint position(0.0f, 0.0f, 0.0f);
    // A single coordinate makes up for a missing tag point and turns the result back to true,
    // though the error text stays. Direction has no such substitute: without a known tag point the
    // element fails.
    if (!GetTagPointAttribute(e, "Position", position)) {
        errorText = "ZVUIB3DScene::ProcessCamera - Failed on Position Tag Point.\n";
        result = false;
    }
    if (GetCoordinateAttributes(e, position)) {
        result = true;
    }
    GE3DPoint target(0.0f, 0.0f, 0.0f);
    if (!GetTagPointAttribute(e, "Direction", target)) {
        errorText = "ZVUIB3DScene::ProcessCamera - Failed on direction tag point.\n";
        result = false;
    }
    GETransformation camera;
    ZVLookAt(position, target, camera, false);
    // The view is set even when the result is false; Process3DScene then stops at this element.
    mCamera = camera;
    mViewport.SetCamera(camera);
    return result;
}

bool ZVUIB3DScene::ProcessCameraTransition(const ZVXmlNode& e, std::string& errorText)
{
    // The fly-through is built to check it and then discarded: the form
    // gets no transition and the scene keeps none.
    int32_t duration = 0;
    GetIntAttribute(e, "Duration", duration);
    ZVUIBCameraTransition transition(GetForm(), static_cast<uint32_t>(duration), this);
    // Declared outside the loop: a waypoint without a known Direction looks at the same point as
    // the one before it, and a first one at the origin.
    GE3DPoint lookAt(0.0f, 0.0f, 0.0f);
    for (xml::Node child = e.GetFirstChild(); !child.IsEmpty(); child = child.GetNextSibling()) {
        std::string tag = TagOf(child);
        if (tag != "CameraWaypoint") {
            errorText = Format("ZVUIB3DScene::ProcessCameraTransition - %s Is an invalid element attached to Camera "
                               "Open Transition.\n",
                               tag);
            return false;
        }
        ZVUIBCameraKey key;
        GE3DPoint position(0.0f, 0.0f, 0.0f);
        GetTagPointAttribute(child, "Position", position);
        GetCoordinateAttributes(child, position);
        GetTagPointAttribute(child, "Direction", lookAt);
        key.mPoint = position;
        key.mLookAt = lookAt;
        key.mFieldOfView = mViewport.GetFieldOfView();
        GetFloatAttribute(child, "Speed", key.mSpeed);
        GetFloatAttribute(child, "FieldOfView", key.mFieldOfView);
        transition.AddKey(key);
    }
    mLastTransitionKeys = transition.GetKeys();
    return true;
}

bool ZVUIB3DScene::ProcessAddEffect(const ZVXmlNode& e, std::string& errorText)
{
    std::string name;
    if (!GetStringAttribute(e, "EDFFileName", name)) {
        return false;
    }
    void* effectClass = nullptr;
    if (IsSafeFileName(name) && gSceneServices != nullptr) {
        effectClass = gSceneServices->LoadEffectClass(name);
    }
    if (effectClass == nullptr) {
        errorText = Format("ZVUIB3DScene::ProcessAddEffect - The EDF file %s failed to load.\n", name);
        return false;
    }
    // Kept before the positions are read, so that the class is released at the unload even when a
    // position fails.
    mEffectClasses.push_back(effectClass);
    for (xml::Node child = e.GetFirstChild(); !child.IsEmpty(); child = child.GetNextSibling()) {
        std::string tag = TagOf(child);
        if (tag != "EffectPosition") {
            errorText =
                Format("ZVUIB3DScene::ProcessAddEffect - %s Is an invalid element attached to Add Effect.\n", tag);
            return false;
        }
        if (!ProcessAddEffectToPosition(child, effectClass, errorText)) {
            return false;
        }
    }
    return true;
}

bool ZVUIB3DScene::ProcessAddEffectToPosition(const ZVXmlNode& e, void* effectClass, std::string& errorText)
{
    bool result = true;
    GE3DPoint position(0.0f, 0.0f, 0.0f);
    if (!GetTagPointAttribute(e, "Position", position)) {
        errorText = "ZVUIB3DScene::ProcessAddEffectToPosition - Failed on Position Tag Point.\n";
        result = false;
    }
    if (GetCoordinateAttributes(e, position)) {
        result = true;
    }
    if (!result) {
        return false;
    }
    float scale = 1.0f;
    GetFloatAttribute(e, "Scale", scale);
    int32_t start = 0;
    auto startText = e.GetAttribute("StartTime");
    bool timed = startText.has_value() && xml::ReadInteger(*startText).has_value();
    if (timed) {
        start = *xml::ReadInteger(*startText);
    }
    // With Duration 1000 and StartTime 250 the effect waits in mTimedEffects for DrawFrame, which
    // can start it again in later rounds. Without a duration or a numeric StartTime it starts
    // right here, during the load.
    if (timed && mDuration > 0) {
        mTimedEffects.push_back({position, effectClass, scale, start});
    } else if (gSceneServices != nullptr) {
        gSceneServices->StartEffect(*this, effectClass, position, scale);
    }
    return true;
}

bool ZVUIB3DScene::ProcessLinearFog(const ZVXmlNode& e, std::string&)
{
    mFogEnabled = true;
    GEColor color(1.0f, 1.0f, 1.0f);
    GetColor(e, color);
    GE3DPoint start(0.0f, 0.0f, 0.0f);
    GetTagPointAttribute(e, "Position", start);
    // Without a Direction point the fog ends at the rear clipping distance, which the root element
    // has already set. Just the y of the two points counts: points at y 10 and 80 give fog from 10
    // to 80.
    GE3DPoint end(0.0f, mViewport.GetRearClippingDistance(), 0.0f);
    GetTagPointAttribute(e, "Direction", end);
    mFogColor = color;
    mFogStart = start.GetY();
    mFogEnd = end.GetY();
    return true;
}

bool ZVUIB3DScene::ProcessClearScreen(const ZVXmlNode& e, std::string&)
{
    GEColor color(0.0f, 0.0f, 0.0f);
    GetColor(e, color);
    mClearColor = color;
    mClearScreen = true;
    return true;
}

bool ZVUIB3DScene::ProcessSkyBox(const ZVXmlNode&, std::string&)
{
    // Accepted without any effect; an element that was not known at all would end the load.
    return true;
}

// ====================================================================== frame

void ZVUIB3DScene::UpdateModelAnimation(size_t index, uint32_t elapsed)
{
    ZVUIB3DModel& m = *mModels[index];
    if (!m.mAnimation) {
        return;
    }
    GE3DPoint at = m.mTransformation.GetPosition();
    const float position[3] = {at.GetX(), at.GetY(), at.GetZ()};
    // Without events there is no animation to advance, but the moving parts are still updated.
    if (m.mAnimationEvents.empty()) {
        m.mAnimation->UpdateOrbitals(elapsed);
        m.mAnimation->UpdateTreads(elapsed);
        m.mAnimation->UpdateWheels(elapsed, m.mScale);
        m.mAnimation->UpdateTurrets(elapsed);
        return;
    }
    bool finished = false;
    m.mAnimation->Update(elapsed, position, m.mScale, &finished);
    if (finished) {
        // Wraps to the first event: three events play as 0, 1, 2, 0, and a single one repeats.
        m.mCurrentEvent = m.mCurrentEvent + 1 < m.mAnimationEvents.size() ? m.mCurrentEvent + 1 : 0;
        ZVUIB3DMAnimationEvent& event = m.mAnimationEvents[m.mCurrentEvent];
        m.mAnimation->Play(event.mAnimation, position, m.mScale, event.mStartFrame, false, true);
        // The start frame counts once: an event that began at frame 20 plays from kFirstFrame when
        // its turn comes again.
        event.mStartFrame = ZVAnimation::kFirstFrame;
    }
}

long ZVUIB3DScene::DrawBackground(const GERectangle&)
{
    // The rectangle passed in is not used: the picture's place comes from mViewport.
    DrawFrame(TMGetTime());
    return 0;
}

// The reflection step of the frame (after the shadows): the models flagged
// for it are drawn once more, mirrored, inside the stencilled pond, with
// the frame's lights off; then the scene's fog state and lighting return.
void ZVUIB3DScene::DrawReflections(ZVUIB3DSceneDrawer& drawer)
{
    ZVUIB3DSceneServices* services = gSceneServices;
    // BeginReflections is asked last and may refuse; EndReflections is called just when it agreed.
    if (services == nullptr || !services->GetRenderReflections() || !drawer.BeginReflections()) {
        return;
    }
    for (auto& m : mModels) {
        if (m->mReflection) {
            drawer.DrawReflection(*this, *m);
        }
    }
    drawer.EndReflections(*this);
    if (mLighting) {
        drawer.ApplyLighting(*mLighting);
    }
}

void ZVUIB3DScene::DrawFrame(uint32_t now)
{
    ZVUIB3DSceneDrawer* drawer = gSceneDrawer;
    if (!GetIsLoaded()) {
        if (drawer != nullptr) {
            drawer->DrawBlack(*this);
        }
        return;
    }
    if (mFirstFrame) {
        mFirstFrame = false;
        // Makes the first step exactly 1, which takes the time of a scene with a duration from -1
        // to 0.
        mLastDrawTime = now - 1;
        for (auto& m : mModels) {
            if (m->mAnimation && !m->mAnimationEvents.empty()) {
                GE3DPoint at = m->mTransformation.GetPosition();
                const float position[3] = {at.GetX(), at.GetY(), at.GetZ()};
                ZVUIB3DMAnimationEvent& event = m->mAnimationEvents[0];
                m->mAnimation->Play(event.mAnimation, position, m->mScale, event.mStartFrame, false, false);
                event.mStartFrame = ZVAnimation::kFirstFrame;
            }
            // Applied after the first animation has begun, and just once: the list is cleared
            // below.
            for (const std::string& id : m->mDataToRead) {
                if (const ZVUIB3DRecordData* r = ZVFindRecordedData(id)) {
                    r->ApplyToModel(*m);
                }
            }
            m->mDataToRead.clear();
        }
    }
    // The unsigned difference holds across a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32. A
    // gap of 2000 counts as 500.
    uint32_t elapsed = std::min(now - mLastDrawTime, kMaxElapsed);
    mLastElapsed = elapsed;
    int32_t previous = mSceneTime;
    if (mDuration > 0) {
        mSceneTime += static_cast<int32_t>(elapsed);
        // At the wrap the previous time becomes -1 again: with duration 1000, time 990 and a step
        // of 30 give 1020, then 20, and effects from 0 to 20 start once more.
        if (mSceneTime > mDuration) {
            previous = -1;
            mSceneTime %= mDuration;
        }
        if (mSceneTime < 0) {
            mSceneTime = 0;
        }
    }
    mViewport.SetCamera(mCamera);
    mViewport.SetDepthRange(0.0f, 1.0f);
    if (drawer != nullptr) {
        drawer->BeginFrame(*this);
    }
    // Published before the models animate, because GetCueSoundParameters reads the camera from
    // this copy.
    gSceneViewport = mViewport;
    ZVUIB3DSceneServices* services = gSceneServices;
    int32_t shadowQuality = services != nullptr ? services->GetEffectiveShadowQuality() : 0;
    bool queued = false;
    // Starting values for the search below. The shadows are drawn together with one colour and one
    // intensity: the colour with the smallest component sum, so 0.5 beats 0.6, and the highest
    // intensity, which may come from another model.
    mFrameShadowColor = GEColor(1.0f, 1.0f, 1.0f);
    mFrameShadowIntensity = 0.0f;
    for (size_t i = 0; i < mModels.size(); ++i) {
        ZVUIB3DModel& m = *mModels[i];
        UpdateModelAnimation(i, elapsed);
        if (drawer != nullptr) {
            // A model's own lighting takes the place of the scene's; the two are not added
            // together.
            const ZVUIB3DLighting* lighting = m.mLighting ? m.mLighting.get() : mLighting.get();
            if (lighting != nullptr) {
                drawer->ApplyLighting(*lighting);
            }
            drawer->DrawModel(*this, m);
        }
        if (m.mShadow && shadowQuality >= 2) {
            if (drawer != nullptr) {
                drawer->QueueShadow(*this, m, *m.mShadow);
            }
            queued = true;
            const GEColor& c = m.mShadow->mColor;
            float sum = c.GetRed() + c.GetGreen() + c.GetBlue();
            if (sum < mFrameShadowColor.GetRed() + mFrameShadowColor.GetGreen() + mFrameShadowColor.GetBlue()) {
                mFrameShadowColor = c;
            }
            if (m.mShadow->mIntensity >= mFrameShadowIntensity) {
                mFrameShadowIntensity = m.mShadow->mIntensity;
            }
        }
    }
    if (drawer != nullptr) {
        if (queued) {
            drawer->DrawShadows(mFrameShadowColor, mFrameShadowIntensity);
        }
        DrawReflections(*drawer);
    }
    if (mDuration > 0 && services != nullptr) {
        for (const ZVUIB3DEffectPosition& t : mTimedEffects) {
            // The previous time is left out and the new one included, so an effect at 250 starts
            // in the frame that reaches 250 and not again in the next. Started here, it is already
            // there for DrawEffects below.
            if (previous < t.mStartTime && t.mStartTime <= mSceneTime) {
                services->StartEffect(*this, t.mEffectClass, t.mPosition, t.mScale);
            }
        }
    }
    if (drawer != nullptr) {
        // The last model may have left its own lighting on, so the scene's is applied again for
        // the effects.
        if (mLighting) {
            drawer->ApplyLighting(*mLighting);
        }
        drawer->DrawEffects(*this, elapsed);
        drawer->EndFrame(*this);
    }
    // Takes the real time, not the capped step: the rest of a long gap is dropped instead of being
    // made up later.
    mLastDrawTime = now;
}

// ================================================================= catalogue

void ZVEnterSceneCatalogueRows()
{
    // A row of kind 103 makes a scene from its table values; the scene file is read later, in
    // LoadBackground.
    ZVEnterBackgroundKind(103, [](ZVUIManager&, const UIBackgroundTable& row, UIForm* form) -> UIBackground* {
        return new ZVUIB3DScene(row.GetBackgroundID(), row.GetTextureFile(), row.GetLayout(), form,
                                row.GetDrawPriority(), row.GetVisible());
    });
}

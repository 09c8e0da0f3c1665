#pragma once
// The camera tab: the scenario's camera paths (the page's list) and its
// camera objects. Its own lists show every camera object, in the
// scenario's order, and the cameras of the selected path; buttons make,
// delete, reorder and name cameras, put them on the path and take them
// off, and a generator replaces the path's cameras with a spiral around the
// editor's first selected unit. A path's playing time is typed in seconds.
//
// Making, deleting and naming cameras changes units: those run as queued
// actions, which refill the tab's lists when they have run.

#include <cstdint>
#include <memory>

#include "halvenmoor/editor/ZVSECameraSpiral.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/hud/ZVUIWorldViewControls.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"

class UIButton;
class UICheckBox;
class UIComboBox;
class UIRadioButton;
class UIEditBox;
class UILBString;
class UITextLabel;
class ZVSMCameraPath;
class RTSPlayer;
class ZVUnitClass;

class ZVSETSCamera : public ZVSETSBaseObject {
public:
    explicit ZVSETSCamera(ZVSETriggerScreen& screen);
    ~ZVSETSCamera() override;
    static std::unique_ptr<ZVSETSBaseObject> Create(ZVSETriggerScreen& screen, uint32_t kind);

    void DuplicateEntry() override {}
    // A path with cameras asks first (string 13031) whether its cameras go
    // with it; one without goes at once.
    void DeleteEntry() override;
    // The question's answers, given the path's index: the path with its
    // cameras (taken out of the world by a queued action), or the path
    // alone (its cameras stay in the world and in the global list). Nothing
    // when the tab no longer shows that path.
    static void DeletePathAndCameras(void* pathIndex);
    static void DeletePathOnly(void* pathIndex);
    void Activate() override;
    void Deactivate() override;
    void ApplyEntry() override;
    void HideControls() override;
    void ShowEntry() override;
    void ShowControls() override;

    ZVSMCameraPath* GetPath() const;
    // The lists again from the scenario; the path's cameras that are gone
    // leave it.
    void FillGlobalCameraList();
    void FillPathCameraList();
    // The button steps (the controls' events run them).
    void CreateCamera();
    void DeleteCamera();
    void AddCamera();
    void RemoveCamera();
    void MoveCamera(bool up);
    // The global cameras sorted by their names; a selection goes to line 0.
    void SortCameras();
    // The selected camera moved to the current view, looking as it looks.
    void AdjustCamera();
    void CommitCameraName();
    void GenerateSpiral();
    // Plays the selected path in the view, or stops the flight under way.
    void PlayPath();
    long UpdateMouse(const GE2DPoint& point) override;
    // A click in the view on a camera object makes it the list's selection
    // and the editor's only selected unit (false: no camera there).
    bool PickOnMap(const GE2DPoint& point);
    // A double click on a camera object in the view picks it up: it
    // follows the mouse, keeping its distance to the pointer, until the next
    // left press in the view puts it down there (a right release puts it
    // back). False when there is no camera object under the point.
    bool BeginDrag(const GE2DPoint& point);
    // A right press in the view turns the editor's first selected unit when
    // it is a camera object: while the button is held the camera faces the
    // ground under the pointer, or, with Control, tilts by the pointer's
    // vertical motion. False without such a camera.
    bool BeginTurn(const GE2DPoint& point);
    void TurnTo(const GE2DPoint& point, bool tilt);
    // A left drag in the view draws a band; at the release the first camera
    // object inside it becomes the list's selection and the editor's only
    // selected unit (none inside: neither has a selection).
    bool SelectInBand(const GERectangle& rectangle);
    void DrawBand(UIForm& form);
    const ZVUIBand& GetBand() const { return mBand; }
    bool GetBanding() const { return mBanding; }
    ZVSEMoveTool& GetMoveTool() { return mMove; }
    bool GetTurning() const { return mTurning; }
    // Height a pixel of vertical motion lifts a dragged camera by (Control).
    static constexpr float kLiftPerPixel = 0.01f;
    // Radians of tilt a pixel of vertical motion gives, upwards raising the view.
    static constexpr float kTiltPerPixel = 0.0031830987f;
    // A flight this tab started and has not yet seen end.
    static bool IsPlaying() { return sPathPlaying; }
    // What an action that changed the cameras leaves: the lists refilled,
    // the global line (clamped) and the path line selected again.
    void AfterCameraChange(int64_t globalLine);
    // The camera the global list shows selected becomes the editor's only
    // selected unit; a line whose camera is gone ("Bad Camera") leaves the
    // editor with none.
    void SelectShownCameraInEditor();

    // The generator's boxes as a spiral's input.
    ZVSESpiralInput GetSpiralInput() const;
    // Hundredths of a second of a typed duration (2.999 is 299; no number
    // or below 0: none).
    static bool ParseDuration(const UWideString& text, uint32_t& hundredths);

    UILBString* GetGlobalCameraList() const { return mGlobalCameraList; }
    UILBString* GetPathCameraList() const { return mPathCameraList; }
    UIEditBox* GetDurationEditBox() const { return mDurationEditBox; }
    UIEditBox* GetCameraNameEditBox() const { return mCameraNameEditBox; }
    UIEditBox* GetStepsEditBox() const { return mCameraCountEditBox; }
    UIEditBox* GetTurnsEditBox() const { return mTurnsEditBox; }
    UICheckBox* GetReverseCheckBox() const { return mReverseCheckBox; }
    UIButton* GetGenerateButton() const { return mGenerateButton; }
    // 2609: the scenario draws its camera paths on the map.
    UICheckBox* GetShowPathsCheckBox() const { return mShowPathsCheckBox; }
    UIRadioButton* GetSoundTimeRadio() const { return mSoundTimeRadio; }
    UIRadioButton* GetSpecifyTimeRadio() const { return mSpecifyTimeRadio; }
    UIComboBox* GetSoundCombo() const { return mSoundCombo; }
    UITextLabel* GetSoundTimeLabel() const { return mSoundTimeLabel; }
    // The path's time from a sound (true) or as typed: the sound choice
    // and its length shown, or the time box.
    void ShowSoundTime(bool sound);
    // The chosen sound's length in seconds ("0.0" without one).
    void ShowSoundLength();

private:
    std::vector<UIControl*> mPathControls;
    UILBString* mGlobalCameraList = nullptr;
    UILBString* mPathCameraList = nullptr;
    UITextLabel* mDurationLabel = nullptr;
    UIEditBox* mDurationEditBox = nullptr;
    UIRadioButton* mSpecifyTimeRadio = nullptr;
    UIRadioButton* mSoundTimeRadio = nullptr;
    UIComboBox* mSoundCombo = nullptr;
    UITextLabel* mSoundTimeLabel = nullptr;
    UIEditBox* mCameraNameEditBox = nullptr;
    UIEditBox* mStartHeightEditBox = nullptr;
    UIEditBox* mStartRadiusEditBox = nullptr;
    UIEditBox* mEndHeightEditBox = nullptr;
    UIEditBox* mEndRadiusEditBox = nullptr;
    UIEditBox* mCameraCountEditBox = nullptr;
    UIEditBox* mTurnsEditBox = nullptr;
    UIEditBox* mTargetHeightEditBox = nullptr;
    UICheckBox* mReverseCheckBox = nullptr;
    UIButton* mGenerateButton = nullptr;
    UICheckBox* mShowPathsCheckBox = nullptr;
    static inline bool sPathPlaying = false;
    // Set while an answer of the delete question deletes the path, so that
    // the tab's DeleteEntry deletes at once.
    static inline bool sDeletingCameraPath = false;
    // The path the question was asked about is still the one shown.
    static ZVSETSCamera* TabShowingPath(void* pathIndex);
    void DeleteAnswered();
    // The global line whose camera the name box holds (-1: none).
    int64_t mNamedLine = -1;
    // A camera picked up: the pointer's ground point less the camera's.
    ZVSEMoveTool mMove;
    float mGrabX = 0.0f, mGrabY = 0.0f;
    // The ghosts' tile test from before a drag (a camera may stand over any
    // tile of the map, units or not).
    void EndDrag(bool drop, float x, float y);
    bool (*mSavedTileTest)(const RTSPlayer*, const ZVUnitClass&, int32_t, int32_t) = nullptr;
    bool mTileTestSwapped = false;
    // Control held during a drag: the camera rises and sinks with the
    // pointer's vertical motion and stays where it is on the ground.
    bool mLifting = false;
    GE2DPoint mLiftLast;
    // Where the dragged camera follows to on the ground.
    float mGroundX = 0.0f, mGroundY = 0.0f;
    ZVUIBand mBand;
    bool mBanding = false;
    // A camera being turned: its id, its pitch and the last pointer.
    bool mTurning = false;
    uint32_t mTurnCamera = 0;
    float mTurnPitch = 0.0f;
    GE2DPoint mTurnLast;
};

// The index of the camera path the trigger screen's camera tab has chosen
// (its list's selection, whether or not the tab is in front); false when
// the editor has no trigger screen or the list chooses none. The editor's
// view previews that path.
bool ZVSETSChosenCameraPath(uint32_t& index);

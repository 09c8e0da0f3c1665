#pragma once
// The in-game form's list of the scenario's objectives: each objective a
// paragraph after a completed or open icon (completed ones grey, the others
// in the objective colour unless they keep the label's), and the help text
// of the objective under the mouse in the form's help label. Showing an
// objective's help text marks its notifications as seen.
//
// The scenario's objectives are reached through ZVGetObjectiveServices (the
// game installs them); an unset hook answers "no objectives".

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVAction.h"

class UIControlsTable;

inline constexpr const char* kzvObjectiveCompletedIcon = "textures\\objective_completed";
inline constexpr const char* kzvObjectiveOpenIcon = "textures\\objective_notcompleted";

// One objective of the local player's slot.
struct ZVObjectiveEntry {
    int32_t mObjective = 0; // index into the scenario's objective table
    bool mCompleted = false;
    UWideString mText;
};

// The heading and footing lines of the list (string ids).
inline constexpr int32_t kzvObjectivesHeadingText = 20576;
inline constexpr int32_t kzvObjectivesFootingText = 20578;

struct ZVObjectiveServices {
    // The local player's objectives in the scenario's order (none without
    // a scenario or a local player).
    std::function<void(std::vector<ZVObjectiveEntry>& out)> localObjectives;
    // The number of the scenario's objective records (0: no scenario).
    std::function<int32_t()> objectiveCount;
    // The help text of an objective.
    std::function<UWideString(int32_t objective)> helpText;
    // The local player's notifications of the objective are no longer new.
    std::function<void(int32_t objective)> markSeen;
};
ZVObjectiveServices& ZVGetObjectiveServices();

// The mark-up of one objective's paragraph: its icon, then its text in the
// objective colour (0, 0.5, 1) unless it keeps the label's colour, or grey
// (0.5) and struck through once completed; a negative index is the plain
// text.
UWideString ZVObjectiveMarkup(const UWideString& text, int32_t objective, bool keepColour, bool completed);

class ZVUITLObjectives : public UITextLabel {
public:
    ZVUITLObjectives(UIFont* font, unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index);

    bool SetHelpString(UITextLabel* label) const override;
    long MouseMove(const GE2DPoint& point) override;
    void DeleteArray() override;
    virtual void AddObjective(const UWideString& text, int32_t objective, bool keepColour, bool completed);

    // The objective of a text line (-1: none), and the one under the mouse.
    int32_t GetLineObjective(unsigned long line) const;
    int32_t GetHoverObjective() const { return mHoverObjective; }
    // The text line at a screen point, or -1.
    long LineAt(const GE2DPoint& point) const;

private:
    std::vector<int32_t> mLineObjectives;
    int32_t mHoverObjective = -1;
};

// Marks the objective's notifications as seen (queued when its help text
// shows).
class ZVAHelpTextDisplayedForObjective : public ZVAction {
public:
    explicit ZVAHelpTextDisplayedForObjective(int32_t objective) : ZVAction(false), mObjective(objective) {}
    long Execute() override;

private:
    int32_t mObjective;
};

// Enters the objectives list's control kind (1024) into the form catalogue.
void ZVEnterObjectivesKind();

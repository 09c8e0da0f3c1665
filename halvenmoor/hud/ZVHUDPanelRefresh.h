#pragma once
// The in-game form's copy of the local player's state into its HUD
// controls: resources, population, idle citizens, the game clock, the
// result notice, the epoch bar, the lag indicators, the chat lines'
// layout, the score and timer rows, the timed-effect lines and the
// minimap's order markers. A
// text control is rewritten only when its new text differs from the shown
// one, so that an unchanged frame redraws nothing.
//
// The form gathers the state (under the world read lock, in its copy
// phase) and hands it here; the texts and choices are made here.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

class UIForm;
class UIControl;

// The HUD's controls by index.
enum : unsigned long {
    kzvResourceButtons = 6,      // 6 to 10
    kzvNoticeLabel = 13,
    kzvScoreRows = 14,           // 14 to 23
    kzvPopulationLabel = 24,
    kzvEpochBar = 25,
    kzvGameClockLabel = 108,
    kzvIdleCitizensButton = 206,
    kzvFirstLagIndicator = 245,   // 245 to 252: players 8 down to 1
    kzvChatLines = 383,          // 383 to 389
    kzvEffectLabel = 401,
    kzvSecondEffectLabel = 402,
    kzvFirstCastableButton = 318, // 318 to 347
};
inline constexpr size_t kzvCastableButtons = 30;
// Players 1 to 8 have a lag indicator each.
inline constexpr uint32_t kzvLagIndicators = 8;
// The second effect list's line format (colour, causing player, name).
inline constexpr int32_t kzvSecondEffectFormatText = 7498;
// The first epoch's name text; epoch e is this + e.
inline constexpr int32_t kzvEpochNameText = 30145;

// One entry of the local player's castable list.
struct ZVCastableEntry {
    int32_t mTechnology = 0;
    int32_t mCount = 0;
};

// Formats with only %d conversions (and %.Nd, %%): a table's format text
// is never handed to printf. Missing arguments count as 0.
std::string ZVFormatIntegers(const char* format, const std::vector<int32_t>& values);
// The first "%s" of a format filled with each text in turn, other text kept.
UWideString ZVFormatTexts(const UWideString& format, const std::vector<UWideString>& texts);

// The local player's state that the panels show.
struct ZVHUDPanelState {
    int32_t mResources[5] = {0, 0, 0, 0, 0};
    int32_t mPopulation = 0;
    int32_t mPopulationLimit = 0;   // with housing
    int32_t mPopulationMaximum = 0; // without
    bool mHalvePopulation = false;  // rule bit 52
    bool mUsesHousing = false;
    int32_t mIdleCitizens = 0;
    bool mShowGameClock = false;
    UWideString mGameClock;
    float mEpochProgress = 0.0f;
    // The players whose machines hold the game back (bit p - 1 for player
    // p, from the last lag-status message) and the colours of players 1 to
    // 8 (none: no such player in the game, and no indicator).
    uint16_t mLaggingPlayers = 0;
    std::array<std::optional<GEColor>, kzvLagIndicators> mPlayerColours{};
};

class RTSPlayer;
class ZVPlayer;

// The panels' state of a player: resources 2 to 6, the population and its
// limit, rule bit 52, the idle citizens and how many of the five steps
// toward the next epoch are done (no tech tree or no next epoch: none).
// Housing and the game clock are not the player's: they stay off.
ZVHUDPanelState ZVGatherPanelState(const ZVPlayer& player);
// The colours of the game's players 1 to 8 by player number (the first
// player of a number counts; others, and null entries, are skipped).
std::array<std::optional<GEColor>, kzvLagIndicators> ZVGatherPlayerColours(const std::vector<const RTSPlayer*>& players);

// The population text: halved (count down, limits up) under rule bit 52;
// the limit shown in the housing colour while housing holds it below the
// maximum.
std::string ZVPopulationText(int32_t count, int32_t limit, int32_t maximum, bool halve, bool usesHousing);
// The timer's whole seconds: what is left when it counts down.
int32_t ZVTimerSeconds(uint32_t limitMs, uint32_t elapsedMs, bool countsDown);
// The timer's time text from the minutes-and-seconds and the seconds
// formats.
std::string ZVTimerText(int32_t seconds, const char* minutesFormat, const char* secondsFormat);
// One timed-effect line: the causing player's colour, the name, the whole
// seconds left.
std::string ZVEffectLine(const float colour[3], const char* name, uint32_t remainingMs);

// One entry of the local player's timed-effect lists as shown: its name,
// the colour and name of the player who caused it, and its time left.
struct ZVEffectTimerEntry {
    UWideString mName;
    GEColor mColour{1.0f, 1.0f, 1.0f};
    UWideString mCauser;
    float mRemainingMs = 0.0f;
};
struct ZVEffectTimers {
    std::vector<ZVEffectTimerEntry> mFirst;  // the timed on-screen messages
    std::vector<ZVEffectTimerEntry> mSecond; // the message history
};
// The player's two lists, newest first; each entry's value is the index of
// the player who caused it in `players` (another value: white, no name).
ZVEffectTimers ZVGatherEffectTimers(const ZVPlayer& player, const std::vector<const RTSPlayer*>& players);
// A line of the second list: the format (string 7498) with the colour's
// three components, then the causing player's name and the entry's name.
std::string ZVSecondEffectLine(const char* format, const ZVEffectTimerEntry& entry);

// A score row: the player, the entry, the value; ordered by value,
// ascending as unsigned numbers (ties keep their order), at most ten.
struct ZVScoreRow {
    int32_t mPlayer = 0;
    int32_t mEntry = 0;
    uint32_t mValue = 0;
};
std::vector<ZVScoreRow> ZVOrderScoreRows(std::vector<ZVScoreRow> rows);
// The row the scenario timer takes after `rows` score rows.
uint32_t ZVTimerRow(uint32_t rows);

// The score display: the scenario's option, the world's scoring entries that
// report a player and a value, and the game's players by index (their names
// and colours; a row of a player outside it shows no name, in white).
struct ZVScorePlayer {
    UWideString mName;
    GEColor mColour{1.0f, 1.0f, 1.0f};
};
struct ZVScoreDisplay {
    bool mEnabled = false;
    std::vector<ZVScoreRow> mRows;
    std::vector<ZVScorePlayer> mPlayers;
};
// The texts the rows are made with: the score row's format (string 31282,
// the player's name and the value) and the timer's minutes-and-seconds and
// seconds formats (strings 30530 and 30531).
struct ZVScoreFormats {
    std::string mRow = "%s: %d";
    std::string mMinutes = "%d:%.2d";
    std::string mSeconds = "%d";
};
// One score row's text: the value goes in first, so that a name holding a
// conversion is never read as one.
UWideString ZVScoreRowText(const char* format, const UWideString& name, uint32_t value);
// The timer row's text (none: the timer is not shown, as when it has run
// to its limit and is not a text-only timer).
std::optional<UWideString> ZVScenarioTimerText(const ZVScenarioTimer& timer, const ZVScoreFormats& formats);

// What control 13 shows: nothing, the notice that the game waits for other
// players (the communications' waiting flag with someone to wait for), or
// the local player's result (1 won, any other value set lost; 0 none).
enum class ZVNoticeKind { kNone, kWaiting, kResult };
ZVNoticeKind ZVChooseNotice(bool waiting, size_t waitingPlayers, int32_t gameResult);
// The waiting notice's text (string 30614).
inline constexpr int32_t kzvWaitingNoticeText = 30614;
inline constexpr int32_t kzvScoreRowText = 31282;
inline constexpr int32_t kzvTimerMinutesText = 30530;
inline constexpr int32_t kzvTimerSecondsText = 30531;

// The order markers: per selected unit its (depth, point, counts) goals;
// at most 8 points, each more than 6 tiles from the others.
struct ZVMarkerGoal {
    int32_t mDepth = 1;
    GE2DPoint mPoint;
    bool mHasTarget = true;
    int32_t mType = 0;
    bool mFlaggedMove = false;
};
std::vector<GE2DPoint> ZVPickMarkerPoints(const std::vector<std::vector<ZVMarkerGoal>>& units);

// What the panels show of other parts of the game, where those keep it
// (unset: nothing). The world's scoring entries that report a player and a
// value; the number of players the communications wait for while their
// waiting flag is set (0: not waiting).
struct ZVHUDPanelSources {
    std::function<void(std::vector<ZVScoreRow>& out)> scoringList;
    std::function<size_t()> waitingPlayers;
};
ZVHUDPanelSources& ZVGetHUDPanelSources();

// The panels' refresh of one in-game form. Text controls are rewritten only
// when their new text differs from the one last shown (resources compare
// as numbers; a control not yet written counts as showing -1).
class ZVHUDPanels {
public:
    // True when the text was replaced.
    bool SetText(UIControl* control, const UWideString& text);
    bool SetNumber(UIControl* control, int32_t value);
    // Shows or hides a control (a no-op when it already is so).
    static void Show(UIControl* control, bool shown);

    // The score rows (at most ten, ordered by value, each moved to the
    // form's right edge in its player's colour) and, in the row after them
    // (row 9 when ten are shown), the scenario timer in black; the rows left
    // over are hidden. The number of score rows shown.
    uint32_t RefreshScoreRows(UIForm* form, const ZVScoreDisplay& scores, const std::optional<ZVScenarioTimer>& timer,
                              const ZVScoreFormats& formats);
    // Control 13: the waiting notice (and the sound muted), or the game's
    // result (muted, `showResult` with won), or hidden (the sound unmuted
    // when the notice muted it). The choice made.
    ZVNoticeKind RefreshNotice(UIForm* form, bool waiting, size_t waitingPlayers, int32_t gameResult,
                               const UWideString& waitingText, const std::function<void(bool muted)>& setMuted,
                               const std::function<void(bool won)>& showResult);

    // The steps of the refresh that read only the state: resources,
    // population, the game clock, the lag indicators, the epoch bar, idle
    // citizens.
    void Refresh(UIForm* form, const ZVHUDPanelState& state);
    // Lag indicators: control 253 - p shows in player p's colour while bit
    // p - 1 of the mask is set, else it is hidden (as is the indicator of a
    // player not in the game).
    static void RefreshLagIndicators(UIForm* form, uint16_t lagging,
                                     const std::array<std::optional<GEColor>, kzvLagIndicators>& colours);
    // The epoch bar's value: floor(100 x the advance's progress).
    static void RefreshEpochProgress(UIForm* form, float progress);
    // The epoch bar's own text (the epoch's name).
    static void SetEpochText(UIForm* form, const UWideString& text);
    // The timed effects: label 401 shows the first list's lines, label 402
    // the second's (with its format), one line an entry; an empty list
    // hides its label, a changed text is replaced and shown. Then the
    // form's help text is brought up to date.
    void RefreshEffectTimers(UIForm* form, const ZVEffectTimers& timers, const char* secondFormat);
    // Action buttons 318 to 347 take the castable list's entries in order
    // (a count above 0 shows count + 1), the others are hidden.
    static void RefreshCastableButtons(UIForm* form, const std::vector<ZVCastableEntry>& list);
    // The one button of a technology of the list (none past the thirtieth).
    static void RefreshCastableButton(UIForm* form, const std::vector<ZVCastableEntry>& list, int32_t technology);

    // Whether the notice has the sound muted (its owner unmutes it when the
    // form goes).
    bool GetMuted() const { return mMuted; }

    // The number of texts written since the counter was last cleared.
    uint32_t GetWrites() const { return mWrites; }
    void ClearWrites() { mWrites = 0; }

private:
    // Moves a row to the form's right edge (keeping its width) and gives its
    // text the colour, each only when it changes.
    void PlaceRow(UIForm* form, UIControl* row, const GEColor& colour);

    std::map<const UIControl*, std::string> mShown;
    uint32_t mWrites = 0;
    bool mMuted = false;
};

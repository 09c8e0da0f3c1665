/*
 * Turns game state into HUD texts and choices and writes them to a form's controls. The free
 * functions gather plain values from players, build strings, order rows and pick points; the
 * ZVHUDPanels methods look controls up by index and apply the results. SetText remembers in mShown
 * the last string written to a control, so a repeated refresh leaves an unchanged text alone, and
 * mMuted remembers whether the notice has silenced the sound. Where a line takes both numbers and
 * names, the numbers are formatted first.
 */
#include "halvenmoor/hud/ZVHUDPanelRefresh.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"

// Copies the format, replacing whole-number conversions with the next value: "%d:%.2d" with {2, 5}
// gives "2:05". Another conversion, such as "%s", passes through unchanged, which lets
// ZVFormatTexts fill it afterwards. A null format gives an empty string, and surplus values are
// ignored.
std::string ZVFormatIntegers(const char* format, const std::vector<int32_t>& values)
{
    std::string out;
    if (format == nullptr) return out;
    size_t next = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Flags, width and precision of a whole-number conversion only.
        const char* q = p + 1;
        while (*q == '-' || *q == '0' || *q == '+' || *q == ' ') ++q;
        // Both numbers serve only to bound the digits read. Reading stops once the value reaches
        // 100, so in "%1234d" the 4 is left over, is not a conversion letter, and the '%' is kept
        // as plain text.
        int width = 0, precision = -1;
        while (*q >= '0' && *q <= '9' && width < 100) width = width * 10 + (*q++ - '0');
        if (*q == '.') {
            ++q;
            precision = 0;
            while (*q >= '0' && *q <= '9' && precision < 100) precision = precision * 10 + (*q++ - '0');
        }
        if (*q != 'd' && *q != 'i') {
            out += *p; // not ours: kept as it stands
            continue;
        }
        // snprintf gets a conversion rebuilt from the checked characters, so its one int argument
        // always fits it. The buffer size cuts a wide field such as "%999d" to 255 characters.
        std::string conversion(p, static_cast<size_t>(q - p));
        conversion += 'd';
        const int32_t value = next < values.size() ? values[next] : 0;
        ++next;
        char text[256];
        std::snprintf(text, sizeof text, conversion.c_str(), static_cast<int>(value));
        out += text;
        p = q;
    }
    return out;
}

// Inserted texts are not searched again, so a "%s" inside a name stays as it is. When the texts
// run out, the rest of the format is copied along with any "%s" left in it; surplus texts are
// dropped.
UWideString ZVFormatTexts(const UWideString& format, const std::vector<UWideString>& texts)
{
    std::string out;
    const char* p = format;
    size_t next = 0;
    while (*p != '\0') {
        const char* at = std::strstr(p, "%s");
        if (at == nullptr || next >= texts.size()) {
            out += p;
            break;
        }
        out.append(p, static_cast<size_t>(at - p));
        out += static_cast<const char*>(texts[next++]);
        p = at + 2;
    }
    return UWideString(out.c_str());
}

ZVHUDPanelState ZVGatherPanelState(const ZVPlayer& player)
{
    ZVHUDPanelState state;
    for (int32_t i = 0; i < 5; ++i) state.mResources[i] = player.GetResource(i + 2);
    state.mPopulation = player.mPopulation;
    state.mPopulationLimit = player.GetPopulationLimit(false);
    state.mPopulationMaximum = player.GetPopulationLimit(true);
    state.mHalvePopulation = player.mAbilityFlags.Test(52);
    state.mIdleCitizens = std::max(player.mIdleCitizenCount, 0);
    if (const ZVTechTree* tree = player.mTechTree.get()) {
        const int32_t next = tree->mCurrentEpoch + 1;
        if (next > 0 && next < kzvttidEpochAll) {
            // Counts the low five bits of the mask: 0b01011 has three set, so the progress is 0.6
            // and RefreshEpochProgress makes 60 of it.
            const auto steps = static_cast<uint32_t>(tree->mEpochs[next].mAdvanceMask) & 31u;
            state.mEpochProgress = static_cast<float>(std::popcount(steps)) / 5.0f;
        }
    }
    return state;
}

std::array<std::optional<GEColor>, kzvLagIndicators> ZVGatherPlayerColours(const std::vector<const RTSPlayer*>& players)
{
    std::array<std::optional<GEColor>, kzvLagIndicators> colours{};
    for (const RTSPlayer* player : players) {
        if (player == nullptr) continue;
        const uint32_t number = player->GetPlayerNumber();
        // Number 0 has to be turned away before the subtraction, which would wrap on an unsigned
        // value.
        if (number < 1 || number > kzvLagIndicators || colours[number - 1].has_value()) continue;
        colours[number - 1] = player->GetColor();
    }
    return colours;
}

// Halving 41 of 75 with a maximum of 100 gives 20, 38 and 50. The comparison comes after the
// halving, so a limit of 9 and a maximum of 10 both become 5 and the housing colour is not used.
std::string ZVPopulationText(int32_t count, int32_t limit, int32_t maximum, bool halve, bool usesHousing)
{
    if (halve) {
        count /= 2;
        limit = (limit + 1) / 2;
        maximum = (maximum + 1) / 2;
    }
    if (usesHousing && limit < maximum) return ZVFormatIntegers("%d///r255/g128/b255/fb%d", {count, limit});
    return ZVFormatIntegers("%d/%d", {count, limit});
}

int32_t ZVTimerSeconds(uint32_t limitMs, uint32_t elapsedMs, bool countsDown)
{
    // A countdown past its limit stays at 0 instead of wrapping the unsigned difference. Partial
    // seconds are dropped: a limit of 90000 ms with 30500 elapsed leaves 59500 ms, which gives 59.
    const uint32_t ms = countsDown ? (limitMs > elapsedMs ? limitMs - elapsedMs : 0) : elapsedMs;
    return static_cast<int32_t>(ms / 1000);
}

std::string ZVTimerText(int32_t seconds, const char* minutesFormat, const char* secondsFormat)
{
    if (seconds < 60) return ZVFormatIntegers(secondsFormat, {seconds});
    return ZVFormatIntegers(minutesFormat, {seconds / 60, seconds % 60});
}

std::string ZVEffectLine(const float colour[3], const char* name, uint32_t remainingMs)
{
    auto channel = [](float c) { return static_cast<int32_t>(std::floor(c * 255.0f)); };
    std::string line = ZVFormatIntegers("/r%d/g%d/b%d# ", {channel(colour[0]), channel(colour[1]), channel(colour[2])});
    line += name != nullptr ? name : "";
    line += ZVFormatIntegers(": %d/fd", {static_cast<int32_t>(std::floor(static_cast<double>(remainingMs) * 0.001))});
    return line;
}

// A message's mValue is a position in the players vector, not a player number as in
// ZVGatherPlayerColours. A negative or too large position, or a null player, leaves the entry's
// default white and empty name.
ZVEffectTimers ZVGatherEffectTimers(const ZVPlayer& player, const std::vector<const RTSPlayer*>& players)
{
    auto entries = [&players](const std::deque<ZVPTimedMessage>& list) {
        std::vector<ZVEffectTimerEntry> out;
        for (const ZVPTimedMessage& m : list) {
            ZVEffectTimerEntry e;
            e.mName = m.mText;
            e.mRemainingMs = m.mRemaining;
            const RTSPlayer* causer =
                m.mValue >= 0 && static_cast<size_t>(m.mValue) < players.size() ? players[size_t(m.mValue)] : nullptr;
            if (causer != nullptr) {
                e.mColour = causer->GetColor();
                e.mCauser = causer->GetName();
            }
            out.push_back(e);
        }
        return out;
    };
    return ZVEffectTimers{entries(player.mTimedMessages), entries(player.mMessageHistory)};
}

namespace {

// Clamping before scaling keeps the result within 0 to 255: 0.5 gives 127 and 1.2 gives 255.
int32_t Channel(float c) { return static_cast<int32_t>(std::floor(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

} // namespace

// The format has to place the causing player before the entry's name, since ZVFormatTexts fills
// each "%s" in that order.
std::string ZVSecondEffectLine(const char* format, const ZVEffectTimerEntry& entry)
{
    // The numbers first: a name holding a conversion is then never read as one.
    const std::string numbers = ZVFormatIntegers(
        format, {Channel(entry.mColour.GetRed()), Channel(entry.mColour.GetGreen()), Channel(entry.mColour.GetBlue())});
    return static_cast<const char*>(ZVFormatTexts(UWideString(numbers.c_str()), {entry.mCauser, entry.mName}));
}

// The cut comes after the sort, so of twelve rows valued 1 to 12 those with 11 and 12 are dropped.
// The stable sort keeps tied rows from swapping places between refreshes that pass the same input
// order.
std::vector<ZVScoreRow> ZVOrderScoreRows(std::vector<ZVScoreRow> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ZVScoreRow& a, const ZVScoreRow& b) { return a.mValue < b.mValue; });
    if (rows.size() > 10) rows.resize(10);
    return rows;
}

// Four score rows put the timer in row 4; ten leave no free row, so it takes row 9 from the last
// score.
uint32_t ZVTimerRow(uint32_t rows) { return rows >= 10 ? rows - 1 : rows; }

UWideString ZVScoreRowText(const char* format, const UWideString& name, uint32_t value)
{
    // The value travels as the 32-bit number the row format's "%d" reads.
    const std::string numbers = ZVFormatIntegers(format != nullptr ? format : "", {static_cast<int32_t>(value)});
    return ZVFormatTexts(UWideString(numbers.c_str()), {name});
}

// A text-only timer shows its label whatever its times are. Otherwise a countdown from 90000 ms
// with 25000 elapsed has 65 seconds left and, with the default formats, reads as the label
// followed by " : 1:05".
std::optional<UWideString> ZVScenarioTimerText(const ZVScenarioTimer& timer, const ZVScoreFormats& formats)
{
    if (timer.mElapsedMs == timer.mLimitMs && !timer.mTextOnly) return std::nullopt;
    if (timer.mTextOnly) return timer.mLabel;
    const int32_t seconds = ZVTimerSeconds(timer.mLimitMs, timer.mElapsedMs, timer.mCountsDown);
    const std::string time = ZVTimerText(seconds, formats.mMinutes.c_str(), formats.mSeconds.c_str());
    return ZVFormatTexts(UWideString("%s : %s"), {timer.mLabel, UWideString(time.c_str())});
}

ZVHUDPanelSources& ZVGetHUDPanelSources()
{
    // One object is made on the first call and shared by all callers, who can fill it through the
    // reference. Both functions start empty, and calling an empty std::function throws, so a
    // reader has to test them first.
    static ZVHUDPanelSources sources;
    return sources;
}

// Waiting outranks a result, but a waiting flag with nobody to wait for falls through to the
// result check.
ZVNoticeKind ZVChooseNotice(bool waiting, size_t waitingPlayers, int32_t gameResult)
{
    if (waiting && waitingPlayers > 0) return ZVNoticeKind::kWaiting;
    if (gameResult != 0) return ZVNoticeKind::kResult;
    return ZVNoticeKind::kNone;
}

// Each pass takes from the units in turn the goals of their next depth, so the first goals of all
// units compete before any second goal. A unit's list must hold goals of equal depth side by side,
// as ZVMarkerGoalsOf builds it. The positions in `at` only move forward, so the loop ends.
std::vector<GE2DPoint> ZVPickMarkerPoints(const std::vector<std::vector<ZVMarkerGoal>>& units)
{
    constexpr size_t kMost = 8;
    std::vector<GE2DPoint> points;
    std::vector<size_t> at(units.size(), 0);
    auto offer = [&](const ZVMarkerGoal& g) {
        if (points.size() >= kMost || !g.mHasTarget || g.mType == 10 || (g.mType == 1 && g.mFlaggedMove)) return;
        for (const GE2DPoint& p : points) {
            const float dx = p.GetX() - g.mPoint.GetX(), dy = p.GetY() - g.mPoint.GetY();
            // Distances are compared squared. Beside a point at (0, 0), one at (6, 0) gives 36 and
            // is dropped, while (5, 4) gives 41 and stays; the point offered first wins.
            if (dx * dx + dy * dy <= 36.0f) return;
        }
        points.push_back(g.mPoint);
    };
    bool more = true;
    while (more && points.size() <= kMost) {
        more = false;
        for (size_t i = 0; i < units.size() && points.size() <= kMost; ++i) {
            const auto& list = units[i];
            if (at[i] >= list.size()) continue;
            const int32_t depth = list[at[i]].mDepth;
            while (at[i] < list.size() && list[at[i]].mDepth == depth) offer(list[at[i]++]);
            if (at[i] < list.size()) more = true;
        }
        if (points.size() >= kMost) break;
    }
    return points;
}

// ====================================================================== ZVHUDPanels

void ZVHUDPanels::Show(UIControl* control, bool shown)
{
    if (control == nullptr) return;
    const unsigned long mode = shown ? 1 : 0;
    if (control->GetDisplayMode() != mode) control->SetDisplayMode(mode);
}

// Compares with the text last written through this object, not with what the control holds, so a
// text set elsewhere goes unnoticed here. mShown and mWrites change only after a real write. A
// null control, or one that is neither label nor button, returns false.
bool ZVHUDPanels::SetText(UIControl* control, const UWideString& text)
{
    if (control == nullptr) return false;
    const std::string value = static_cast<const char*>(text);
    auto shown = mShown.find(control);
    if (shown != mShown.end() && shown->second == value) return false;
    if (auto* label = dynamic_cast<UITextLabel*>(control)) {
        label->SetText(text);
    } else if (auto* button = dynamic_cast<UIButton*>(control)) {
        UIStyledText style(nullptr);
        if (const UIStyledText* own = button->GetGEText()) style = *own;
        button->SetText(text, &style);
    } else {
        return false;
    }
    mShown[control] = value;
    ++mWrites;
    return true;
}

bool ZVHUDPanels::SetNumber(UIControl* control, int32_t value)
{
    if (control == nullptr) return false;
    auto shown = mShown.find(control);
    const int32_t current = shown == mShown.end() || shown->second.empty()
                                ? -1
                                : static_cast<int32_t>(std::strtol(shown->second.c_str(), nullptr, 10));
    // An unwritten control counts as -1; the second test makes sure that a real -1 is still
    // written to it the first time.
    if (current == value && shown != mShown.end()) return false;
    return SetText(control, UWideString(ZVFormatIntegers("%d", {value}).c_str()));
}

void ZVHUDPanels::PlaceRow(UIForm* form, UIControl* row, const GEColor& colour)
{
    auto* label = dynamic_cast<UITextLabel*>(row);
    const GERectangle& at = label != nullptr ? label->GetCreatedRectangle() : row->GetRectangle();
    const float right = form->GetRectangle().GetRight();
    if (at.GetRight() != right) {
        // With the form's right edge at 800, a row from 100 to 250 moves to 650 to 800. The new
        // rectangle is complete before it is set, because `at` is a reference and may change with
        // the row.
        const GERectangle moved(right - at.GetWidth(), at.GetTop(), right, at.GetBottom());
        if (label != nullptr)
            label->SetCreatedRectangle(moved);
        else
            row->SetRectangle(moved);
        row->SetDirty(true);
    }
    if (label == nullptr || label->GetGEText() == nullptr || label->GetGEText()->GetFgColor() == colour) return;
    UIStyledText style(*label->GetGEText());
    style.SetFgColor(colour);
    // The shown lines and every text set later.
    label->ChangeGEText(&style);
    if (UITextObject* text = label->GetTextObject()) text->SetDefaultText(&style, false);
    label->SetDirty(true);
}

uint32_t ZVHUDPanels::RefreshScoreRows(UIForm* form, const ZVScoreDisplay& scores,
                                       const std::optional<ZVScenarioTimer>& timer, const ZVScoreFormats& formats)
{
    if (form == nullptr) return 0;
    constexpr uint32_t kRows = 10;
    std::vector<ZVScoreRow> rows;
    if (scores.mEnabled) rows = ZVOrderScoreRows(scores.mRows);
    const auto count = static_cast<uint32_t>(rows.size());
    std::optional<UWideString> timerText;
    if (timer.has_value()) timerText = ZVScenarioTimerText(*timer, formats);
    // Without a timer text this is kRows, which the index never reaches, so timerText is
    // dereferenced below only when it holds a value.
    const uint32_t timerRow = timerText.has_value() ? ZVTimerRow(count) : kRows;
    for (uint32_t i = 0; i < kRows; ++i) {
        UIControl* row = form->GetControl(kzvScoreRows + i);
        if (row == nullptr) continue;
        if (i == timerRow) {
            PlaceRow(form, row, GEColor(0.0f, 0.0f, 0.0f));
            SetText(row, *timerText);
            Show(row, true);
        } else if (i < count) {
            const ZVScoreRow& r = rows[i];
            const bool known = r.mPlayer >= 0 && static_cast<size_t>(r.mPlayer) < scores.mPlayers.size();
            const ZVScorePlayer player = known ? scores.mPlayers[static_cast<size_t>(r.mPlayer)] : ZVScorePlayer{};
            PlaceRow(form, row, player.mColour);
            SetText(row, ZVScoreRowText(formats.mRow.c_str(), player.mName, r.mValue));
            Show(row, true);
        } else {
            Show(row, false);
        }
    }
    return count;
}

// A null form leaves only the notice untouched, since SetText and Show ignore null; muting and the
// result call still take place. showResult runs in every call that chooses kResult, so it has to
// bear repeated calls.
ZVNoticeKind ZVHUDPanels::RefreshNotice(UIForm* form, bool waiting, size_t waitingPlayers, int32_t gameResult,
                                        const UWideString& waitingText, const std::function<void(bool)>& setMuted,
                                        const std::function<void(bool)>& showResult)
{
    const ZVNoticeKind kind = ZVChooseNotice(waiting, waitingPlayers, gameResult);
    UIControl* notice = form != nullptr ? form->GetControl(kzvNoticeLabel) : nullptr;
    auto mute = [&](bool muted) {
        // setMuted is called only on a change, and mMuted follows even when no callback is given.
        if (mMuted == muted) return;
        mMuted = muted;
        if (setMuted) setMuted(muted);
    };
    switch (kind) {
    case ZVNoticeKind::kWaiting:
        SetText(notice, waitingText);
        Show(notice, true);
        mute(true);
        break;
    case ZVNoticeKind::kResult:
        mute(true);
        if (showResult) showResult(gameResult == 1);
        break;
    case ZVNoticeKind::kNone:
        Show(notice, false);
        mute(false);
        break;
    }
    return kind;
}

void ZVHUDPanels::Refresh(UIForm* form, const ZVHUDPanelState& state)
{
    if (form == nullptr) return;
    // Control 6 + i shows mResources[i], which ZVGatherPanelState fills from resource i + 2. A
    // missing control arrives as null and is skipped by SetNumber.
    for (unsigned long i = 0; i < 5; ++i) SetNumber(form->GetControl(kzvResourceButtons + i), state.mResources[i]);
    SetText(form->GetControl(kzvPopulationLabel),
            UWideString(ZVPopulationText(state.mPopulation, state.mPopulationLimit, state.mPopulationMaximum,
                                         state.mHalvePopulation, state.mUsesHousing)
                            .c_str()));
    UIControl* clock = form->GetControl(kzvGameClockLabel);
    if (state.mShowGameClock) SetText(clock, state.mGameClock);
    Show(clock, state.mShowGameClock);
    RefreshLagIndicators(form, state.mLaggingPlayers, state.mPlayerColours);
    RefreshEpochProgress(form, state.mEpochProgress);
    UIControl* idle = form->GetControl(kzvIdleCitizensButton);
    if (state.mIdleCitizens > 0) SetText(idle, UWideString(ZVFormatIntegers("/bk%d", {state.mIdleCitizens}).c_str()));
    Show(idle, state.mIdleCitizens > 0);
}

void ZVHUDPanels::RefreshLagIndicators(UIForm* form, uint16_t lagging,
                                       const std::array<std::optional<GEColor>, kzvLagIndicators>& colours)
{
    if (form == nullptr) return;
    for (uint32_t player = 1; player <= kzvLagIndicators; ++player) {
        // The controls run backwards: player 1 has 252 and player 8 has 245. A mask of 0b101 thus
        // shows 252 and 250, provided players 1 and 3 have a colour.
        UIControl* control = form->GetControl(kzvFirstLagIndicator + kzvLagIndicators - player);
        if (control == nullptr) continue;
        const std::optional<GEColor>& colour = colours[player - 1];
        const bool lags = (lagging >> (player - 1) & 1u) != 0 && colour.has_value();
        if (lags) {
            if (auto* picture = dynamic_cast<UIBitmap*>(control); picture != nullptr && picture->GetBitmap() != nullptr) {
                GEBitmap* bitmap = picture->GetBitmap();
                GEColor c0, c1, c2, c3;
                bitmap->GetColorPerVertex(c0, c1, c2, c3);
                // The bitmap is recoloured and marked dirty only when a corner differs; otherwise
                // a lasting lag would redraw it on every refresh.
                if (c0 != *colour || c1 != *colour || c2 != *colour || c3 != *colour) {
                    bitmap->SetColor(*colour);
                    control->SetDirty(true);
                }
            }
        }
        Show(control, lags);
    }
}

void ZVHUDPanels::RefreshEffectTimers(UIForm* form, const ZVEffectTimers& timers, const char* secondFormat)
{
    if (form == nullptr) return;
    auto show = [this](UIControl* label, const std::string& text) {
        if (label == nullptr) return;
        if (text.empty()) {
            Show(label, false);
            return;
        }
        // Shown again even when the text is the one it had before it was
        // hidden.
        SetText(label, UWideString(text.c_str()));
        Show(label, true);
    };
    std::string first, second;
    for (const ZVEffectTimerEntry& e : timers.mFirst) {
        const float colour[3] = {e.mColour.GetRed(), e.mColour.GetGreen(), e.mColour.GetBlue()};
        // Infinite and NaN times become 0, and the upper bound stays below 2^32 (4294967296),
        // because converting a float outside the range of uint32_t is undefined.
        const float ms = std::isfinite(e.mRemainingMs) ? std::clamp(e.mRemainingMs, 0.0f, 4.0e9f) : 0.0f;
        if (!first.empty()) first += "\n";
        first += ZVEffectLine(colour, static_cast<const char*>(e.mName), static_cast<uint32_t>(ms));
    }
    for (const ZVEffectTimerEntry& e : timers.mSecond) {
        if (!second.empty()) second += "\n";
        second += ZVSecondEffectLine(secondFormat != nullptr ? secondFormat : "", e);
    }
    show(form->GetControl(kzvEffectLabel), first);
    show(form->GetControl(kzvSecondEffectLabel), second);
    form->UpdateHelpString();
}

void ZVHUDPanels::RefreshEpochProgress(UIForm* form, float progress)
{
    if (auto* bar = form != nullptr ? dynamic_cast<UIStatusBar*>(form->GetControl(kzvEpochBar)) : nullptr) {
        const long value = static_cast<long>(std::floor(100.0f * progress));
        if (bar->GetCurrentRangeValue() != value) bar->SetCurrentRangeValue(value);
    }
}

// This goes past ZVHUDPanels::SetText, so each call writes the bar and mWrites does not count it.
// The bar's own style is passed only while it has no text object yet.
void ZVHUDPanels::SetEpochText(UIForm* form, const UWideString& text)
{
    if (auto* bar = form != nullptr ? dynamic_cast<UIStatusBar*>(form->GetControl(kzvEpochBar)) : nullptr)
        bar->SetText(text, bar->GetTextObject() != nullptr ? nullptr : bar->GetGEText());
}

namespace {

// The form must not be null; both callers check it. A control that is not a ZVUIFMGActionButton is
// left as it is. The queue count passed is one above the entry's: 1 gives 2 and 4 gives 5, while 0
// or less gives 0.
void BindCastable(UIForm* form, size_t index, const ZVCastableEntry& entry, bool flag)
{
    auto* button = dynamic_cast<ZVUIFMGActionButton*>(form->GetControl(kzvFirstCastableButton + index));
    if (button == nullptr) return;
    button->SetCommand(entry.mTechnology, flag ? 1 : 0);
    button->SetQueueCount(entry.mCount > 0 ? uint32_t(entry.mCount) + 1 : 0);
    button->SetDisplayMode(1);
}

} // namespace

// Entry i takes button 318 + i: three entries bind 318 to 320 and hide 321 to 347. Entries from
// the thirty-first on get no button.
void ZVHUDPanels::RefreshCastableButtons(UIForm* form, const std::vector<ZVCastableEntry>& list)
{
    if (form == nullptr) return;
    for (size_t i = 0; i < kzvCastableButtons; ++i) {
        if (i < list.size())
            BindCastable(form, i, list[i], true);
        else
            Show(form->GetControl(kzvFirstCastableButton + i), false);
    }
}

// Rebinds the first entry with this technology and hides nothing. The button follows from the
// entry's place, so the list must keep the order last given to RefreshCastableButtons; after
// entries come or go, the full refresh is needed. Unlike that refresh, it passes 0 as the second
// argument of SetCommand.
void ZVHUDPanels::RefreshCastableButton(UIForm* form, const std::vector<ZVCastableEntry>& list, int32_t technology)
{
    if (form == nullptr) return;
    for (size_t i = 0; i < list.size() && i < kzvCastableButtons; ++i)
        if (list[i].mTechnology == technology) {
            BindCastable(form, i, list[i], false);
            return;
        }
}

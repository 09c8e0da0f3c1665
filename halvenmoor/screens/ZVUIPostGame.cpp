/*
 * Turns a finished game's summary into the post-game statistics form and, if permitted, a result
 * report. The open event hides the old controls, builds the graphs, shows the player rows, fills
 * the bars and the epoch time line, sends the report, and last chooses the tab. Record 0 of the
 * summary is skipped throughout: player p is record p, graph series p - 1 and the control p - 1
 * places after a column's template. Bars and stars the form lacks are made while filling and noted
 * in one shared list, from which the close event removes them. Later events only switch tabs,
 * graphs and series.
 */
#include "halvenmoor/screens/ZVUIPostGame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVUIPGSLineGraph.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVGameSummary.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Samples of this statistic hold an epoch number as their value and a time in milliseconds, so
// they serve both the range of epochs and the texts on the time line.
inline constexpr uint32_t kStatisticEpoch = 12;
inline constexpr uint32_t kStatisticExplored = 24;
inline constexpr uint32_t kStatistic3 = 3;
inline constexpr uint32_t kStatistic4 = 4;
// The first four bytes of a report message: this mark for the header, the next one for a player's
// line.
inline constexpr uint32_t kReportHeaderMark = 1000;
inline constexpr uint32_t kReportLineMark = 1001;
// Five 32-bit fields, 5 * 4 = 20 bytes. It only reserves space, so it must follow any field added
// to the header.
inline constexpr size_t kReportHeaderSize = 20;
inline constexpr size_t kReportWordLimit = 63;

// Position in ZVUIEPGSENextGraph's table of three graphs, kept within 0 to 2; the opening sets it
// back to 0.
int32_t sGraphCycle = 0;
int32_t sShownGraph = 23;

// Writes the lowest byte first whatever the machine's own byte order: 1000 (0x3E8) becomes E8 03
// 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

} // namespace

// The limit counts record 0 too, so it is applied before that record is taken off. Five records
// give 4 players; none gives 0, where a plain subtraction would wrap around.
size_t ZVPGSShownPlayerCount(size_t records)
{
    const size_t capped = std::min(records, kzvPostGameRecordLimit);
    return capped == 0 ? 0 : capped - 1;
}

// Each unit is cut down, not rounded, and the hours are neither padded nor limited: 3725000 ms is
// 1 hour, 2 minutes and 5 seconds, written "1:02:05".
std::string ZVPGSTimeText(uint32_t milliseconds)
{
    const uint32_t hours = milliseconds / 3600000u;
    const uint32_t minutes = (milliseconds - hours * 3600000u) / 60000u;
    const uint32_t seconds = (milliseconds - hours * 3600000u - minutes * 60000u) / 1000u;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%.2u:%.2u", hours, minutes, seconds);
    return text;
}

// Weighted events per 1000 seconds, with statistic 20 counting three times. Maxima of 10 and 30
// over 600000 ms give 60 events in 600 seconds, hence 100. A length under one second counts as one
// second, which also keeps a zero length from dividing by zero. The sum is made in double, so
// large maxima do not wrap.
int32_t ZVPGSCombatRate(uint32_t statistic20Maximum, uint32_t statistic21Maximum, uint32_t lengthMilliseconds)
{
    double seconds = static_cast<double>(lengthMilliseconds) * 0.001;
    if (seconds < 1.0) seconds = 1.0;
    const double events = 3.0 * statistic20Maximum + static_cast<double>(statistic21Maximum);
    return static_cast<int32_t>(std::trunc(events * 1000.0 / seconds + 0.5));
}

// The product is taken in 64 bits because explored tiles times 100 can pass the 32-bit range. The
// result is cut down and held to 100: 50 tiles of 300 give 16. A map of no tiles gives 0 instead
// of a division by zero.
int32_t ZVPGSExploredPercent(uint32_t exploredTiles, uint32_t mapTiles)
{
    if (mapTiles == 0) return 0;
    const uint64_t percent = static_cast<uint64_t>(exploredTiles) * 100u / mapTiles;
    return static_cast<int32_t>(std::min<uint64_t>(percent, 100));
}

// Equal best values each get a star. A best of 0 earns none, so a column in which nobody scored
// stays bare, except where the lowest value wins and 0 is a real achievement.
bool ZVPGSGetsStar(uint32_t value, uint32_t best, bool lowestIsBest)
{
    return value == best && (lowestIsBest || value != 0);
}

// Finds the span of epochs that the time line must cover for the shown players. With no player
// shown, the range keeps its default values.
ZVPGSEpochRange ZVPGSComputeEpochRange(const ZVGameSummary& summary)
{
    ZVPGSEpochRange range;
    const size_t shown = ZVPGSShownPlayerCount(summary.mRecords.size());
    // The two bounds start at opposite ends so that the first player's values replace them.
    int32_t first = kzvPostGameLastEpoch;
    int32_t last = 0;
    for (size_t p = 1; p <= shown; ++p) {
        const ZVPStatisticSeries& epochs = summary.mRecords[p].mStatistics.GetSeries(kStatisticEpoch);
        // The starting epoch is read from the second sample. A player with fewer than two samples
        // counts as starting at epoch 0, which pulls the whole range down to 0.
        const int32_t start = epochs.mSamples.size() >= 2 ? static_cast<int32_t>(epochs.mSamples[1].mValue) : 0;
        first = std::min(first, start);
        last = std::max(last, static_cast<int32_t>(std::min<uint32_t>(epochs.mMaximum, kzvPostGameLastEpoch)));
    }
    if (shown != 0) range = {first, last};
    return range;
}

// The remembered tab comes from the settings, so it may be out of range and is clamped first. A
// hidden economy tab falls back to the summary, as its button is hidden as well.
int32_t ZVPGSTabToOpen(int32_t remembered, bool economyHidden)
{
    const int32_t tab = std::clamp(remembered, kzvPostGameTabSummary, kzvPostGameTabMisc);
    return economyHidden && tab == kzvPostGameTabEconomy ? kzvPostGameTabSummary : tab;
}

// The numbers are listed because they do not run on evenly: tab 6 is 31242 but tab 7 is 31244. A
// tab outside 1 to 7 gives 0.
long ZVPGSTabString(int32_t tab)
{
    static const long strings[] = {31237, 31238, 31239, 31240, 31241, 31242, 31244};
    return tab >= 1 && tab <= 7 ? strings[tab - 1] : 0;
}

// The layout is five 32-bit fields, one byte for mHuman, then the name with a closing zero byte.
// The name comes last because it is the only part of varying length.
std::vector<uint8_t> ZVPGSEPlayerStat::BuildReportLine() const
{
    std::vector<uint8_t> line;
    line.reserve(GetReportLineSize());
    PutU32(line, kReportLineMark);
    PutU32(line, mValueA);
    PutU32(line, mStatistic4Maximum);
    PutU32(line, mStatistic3Maximum);
    PutU32(line, mQuitState);
    line.push_back(mHuman);
    const char* name = mName;
    line.insert(line.end(), name, name + std::strlen(name));
    line.push_back(0);
    return line;
}

// The 22 fixed bytes are five 32-bit fields (20), the mHuman byte and the closing zero; a
// three-letter name gives 25. Change it together with BuildReportLine.
size_t ZVPGSEPlayerStat::GetReportLineSize() const { return std::strlen(mName) + 22; }

// Makes one entry per shown player, in record order, so entry i belongs to record i + 1.
std::vector<ZVPGSEPlayerStat> ZVPGSMakePlayerStats(const ZVGameSummary& summary)
{
    std::vector<ZVPGSEPlayerStat> stats;
    const size_t shown = ZVPGSShownPlayerCount(summary.mRecords.size());
    unsigned computers = 0;
    for (size_t p = 1; p <= shown; ++p) {
        const ZVPostGamePlayerRecord& record = summary.mRecords[p];
        ZVPGSEPlayerStat stat;
        stat.mName = record.mDisplayName;
        // Computer players get a running two-digit number after their name, which keeps equal
        // names apart. Only computers advance the counter: the second one is 02 even if humans
        // stand between them.
        if (record.mHuman == 0) {
            char number[16];
            std::snprintf(number, sizeof number, "%.2u", ++computers);
            stat.mName = UWideString((std::string(static_cast<const char*>(record.mDisplayName)) + number).c_str());
        }
        stat.mValueA = summary.mNetworkStartValue;
        stat.mStatistic4Maximum = record.mStatistics.GetStatisticMaximum(kStatistic4);
        stat.mStatistic3Maximum = record.mStatistics.GetStatisticMaximum(kStatistic3);
        stat.mQuitState = record.mQuitState;
        stat.mHuman = record.mHuman;
        stats.push_back(stat);
    }
    return stats;
}

// The order of the fields is the message's layout. ZVPGSSendReport passes the network start value,
// the duration, the player count and the human count.
std::vector<uint8_t> ZVPGSBuildReportHeader(uint32_t valueA, uint32_t valueB, uint32_t players, uint32_t humans)
{
    std::vector<uint8_t> header;
    header.reserve(kReportHeaderSize);
    PutU32(header, kReportHeaderMark);
    PutU32(header, valueA);
    PutU32(header, valueB);
    PutU32(header, players);
    PutU32(header, humans);
    return header;
}

// Takes the first two words of the text as address and port and ignores whatever follows them. The
// two outputs are written only after both words have passed, so a failure leaves the caller's
// values as they were.
bool ZVParseReportAddress(const std::string& text, std::string& address, uint16_t& port)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (words.size() < 2) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at >= text.size()) break;
        const size_t start = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        // One overlong word rejects the whole text; it is not cut to fit.
        if (at - start > kReportWordLimit) return false;
        words.push_back(text.substr(start, at - start));
    }
    if (words.size() != 2) return false;
    const std::string& digits = words[1];
    // At most five digits keep the value below 100000, so the 32-bit sum cannot overflow before
    // the range check. Leading zeros pass: "00080" is port 80.
    if (digits.empty() || digits.size() > 5) return false;
    uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value < 1 || value > 65535) return false;
    address = words[0];
    port = static_cast<uint16_t>(value);
    return true;
}

// Sends one header and then one line per shown player, and returns how many of these messages the
// sender took, a result of 0 from it counting as success. A failed message does not stop the ones
// after it. The return is also 0 if a condition for reporting is not met, and then nothing has
// been sent.
size_t ZVPGSSendReport(const ZVGameSummary& summary, bool reportAllowed, bool hosting, const std::string& reportFile,
                       const ZVReportSender& send)
{
    if (!reportAllowed || !hosting || !send) return 0;
    const std::vector<ZVPGSEPlayerStat> stats = ZVPGSMakePlayerStats(summary);
    const auto humans = static_cast<uint32_t>(
        std::count_if(stats.begin(), stats.end(), [](const ZVPGSEPlayerStat& s) { return s.mHuman != 0; }));
    // Only games with at least two human players are reported.
    if (humans < 2) return 0;
    std::string address;
    uint16_t port = 0;
    if (!ZVParseReportAddress(reportFile, address, port)) return 0;
    // Nothing while anyone is still playing.
    for (const ZVPGSEPlayerStat& stat : stats)
        if (stat.mQuitState == 0) return 0;
    size_t sent = 0;
    // The subtraction cannot wrap here: two humans among the entries mean that at least three
    // records exist.
    std::vector<uint8_t> header = ZVPGSBuildReportHeader(
        summary.mNetworkStartValue, summary.mDuration, static_cast<uint32_t>(summary.mRecords.size() - 1), humans);
    if (send(address, port, header) == 0) ++sent;
    for (const ZVPGSEPlayerStat& stat : stats) {
        std::vector<uint8_t> line = stat.BuildReportLine();
        if (send(address, port, line) == 0) ++sent;
    }
    return sent;
}

namespace {

// The group is kept beside the index because removing a control from the form needs the group it
// was added to.
struct RunTimeCell {
    unsigned long mIndex;
    unsigned long mGroup;
};
// Bars and stars made by the fill functions, which the form did not have before.
// ZVPGSRemoveRunTimeCells deletes what is listed here, so a control of the form's own must not be
// entered.
std::vector<RunTimeCell> sRunTimeCells;

} // namespace

namespace {

// The star of bar cell b is control 758 + (b - 50), made on first use from
// the star template's picture and size, at the right end of the bar.
void ShowStar(UIForm& form, UIStatusBar& bar, bool shown, unsigned long group)
{
    const unsigned long barIndex = bar.GetIndex();
    // Only bars from the first bar up to the star template have a star's place. The check also
    // keeps the subtraction below from wrapping.
    if (barIndex < kzvPostGameFirstBar || barIndex >= kzvPostGameStarTemplate) return;
    // Bar 66 gives control 774. Bar 50 gives the template itself, which is then moved like any
    // other star but keeps the size that later stars are measured from.
    const unsigned long index = kzvPostGameStarTemplate + (barIndex - kzvPostGameFirstBar);
    UIControl* star = form.GetControl(index);
    // Hiding does not make a star: if none exists yet there is nothing to do.
    if (!shown) {
        if (star != nullptr) star->SetDisplayMode(0);
        return;
    }
    auto* templ = dynamic_cast<UIBitmap*>(form.GetControl(kzvPostGameStarTemplate));
    if (templ == nullptr) return;
    const GERectangle& t = templ->GetRectangle();
    const GERectangle& b = bar.GetRectangle();
    const float width = t.GetRight() - t.GetLeft();
    const float height = t.GetBottom() - t.GetTop();
    // The right edge and the top are the bar's; the width and height are the template's, so the
    // star does not stretch with the bar.
    const GERectangle place(b.GetRight() - width, b.GetTop(), b.GetRight(), b.GetTop() + height);
    if (star == nullptr) {
        // An index at or past the form's control count has no place in the form, so the star is
        // left out.
        if (index >= form.GetControlCount()) return;
        star = new UIBitmap(index, templ->GetBitmap(), place, &form, index);
        form.AddControl(star, group);
        sRunTimeCells.push_back({index, group});
    } else {
        star->SetRectangle(place);
    }
    star->SetDisplayMode(1);
}

} // namespace

// Value i belongs to record i + 1, the order in which ZVPGSSetColumn hands out its cells.
std::vector<uint32_t> ZVPGSStatisticColumn(const ZVGameSummary& summary, uint32_t statistic)
{
    std::vector<uint32_t> values;
    const size_t shown = ZVPGSShownPlayerCount(summary.mRecords.size());
    for (size_t p = 1; p <= shown; ++p) values.push_back(summary.mRecords[p].mStatistics.GetStatisticMaximum(statistic));
    return values;
}

// Fills one column of bars, value i going to player i + 1 at control templateIndex + i; the
// template is thus player 1's own cell. The returned flags tell which values earned a star, and
// stay false where no bar could be found or made. If texts are given they replace the plain
// numbers, entry by entry.
std::vector<bool> ZVPGSSetColumn(UIForm& form, unsigned long templateIndex, const std::vector<uint32_t>& values,
                                 bool lowestIsBest, const ZVGameSummary& summary, unsigned long group,
                                 const std::vector<UWideString>* texts)
{
    std::vector<bool> stars(values.size(), false);
    if (values.empty()) return stars;
    // Bars are scaled to the largest value even where the lowest wins. For 4, 9 and 2 the range is
    // 0 to 9 either way, while the star goes to 9, or to 2 if the lowest is best.
    const uint32_t largest = *std::max_element(values.begin(), values.end());
    const uint32_t best = lowestIsBest ? *std::min_element(values.begin(), values.end()) : largest;
    UIControl* templ = form.GetControl(templateIndex);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto p = static_cast<unsigned long>(i + 1);
        const unsigned long index = templateIndex + p - 1;
        auto* cell = dynamic_cast<UIStatusBar*>(form.GetControl(index));
        // A cell is made only where the place is empty and within the form's control count. A
        // control of another kind in that place is left alone, and the player gets no bar in this
        // column.
        if (cell == nullptr && templ != nullptr && form.GetControl(index) == nullptr && index < form.GetControlCount()) {
            // Made from the template's extent across and the row's label down.
            GERectangle rect = templ->GetRectangle();
            // Control p is the label of player p's row. Without it the new cell keeps the
            // template's own height and position.
            if (UIControl* row = form.GetControl(p)) {
                const GERectangle& r = row->GetRectangle();
                rect = GERectangle(rect.GetLeft(), r.GetTop(), rect.GetRight(), r.GetBottom());
            }
            cell = new UIStatusBar(index, rect, &form, index, 0, 0, 0);
            form.AddControl(cell, group);
            // Noted together with the group so that closing the form can take the cell away again.
            sRunTimeCells.push_back({index, group});
        }
        if (cell == nullptr) continue;
        cell->SetRange(0, largest);
        cell->SetCurrentRangeValue(static_cast<long>(values[i]));
        // Record 0 is skipped here too, hence i + 1. Should there be more values than players, the
        // surplus bars get a default colour instead of reading past the records.
        const GEColor& colour = i + 1 < summary.mRecords.size() ? summary.mRecords[i + 1].mColor : GEColor();
        cell->SetStatusBarColor(colour);
        cell->SetStatusBarOpacity(0.6f);
        cell->SetDisplayMode(1);
        // The value is written on the bar in the template's text style.
        if (auto* styled = dynamic_cast<UIStatusBar*>(templ); styled != nullptr && styled->GetGEText() != nullptr)
            cell->SetText(texts != nullptr && i < texts->size() ? (*texts)[i]
                                                                : UWideString(std::to_string(values[i]).c_str()),
                          styled->GetGEText());
        stars[i] = ZVPGSGetsStar(values[i], best, lowestIsBest);
        // Called for losers too, because a star already on the form has to be hidden.
        ShowStar(form, *cell, stars[i], group);
    }
    return stars;
}

// The texts stand in the same player order as the column's values, since ZVPGSSetColumn matches
// the two by position.
std::vector<UWideString> ZVPGSExploredTexts(const ZVGameSummary& summary)
{
    std::vector<UWideString> texts;
    const size_t shown = ZVPGSShownPlayerCount(summary.mRecords.size());
    for (size_t p = 1; p <= shown; ++p) {
        const uint32_t explored = summary.mRecords[p].mStatistics.GetStatistic(kStatisticExplored);
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", ZVPGSExploredPercent(explored, summary.mMapTileCount));
        texts.emplace_back(text);
    }
    return texts;
}

// The position in the array is the number by which the columns of ZVPGSFillBars ask for a value.
// Entries 5 and 8 are not set and stay 0.
std::array<int64_t, 9> ZVPGSSummaryValues(const ZVPostGamePlayerRecord& record)
{
    std::array<int64_t, 9> values{};
    const ZVPlayerStatistics& s = record.mStatistics;
    int64_t gathered = 0;
    // The maxima are summed in 64 bits, so six large 32-bit values cannot wrap.
    for (uint32_t statistic : {7u, 8u, 9u, 10u, 11u, 18u}) gathered += s.GetStatisticMaximum(statistic);
    int64_t stock = 0;
    for (uint32_t amount : record.mResources) stock += amount;
    values[0] = record.mScores[1];
    values[1] = gathered;
    // What was gathered and is no longer in stock. The stock can exceed what was gathered, and the
    // result is then held at 0: 500 gathered with 800 in stock gives 0, not -300.
    values[2] = std::max<int64_t>(gathered - stock, 0);
    values[3] = record.mScores[2];
    values[4] = record.mScores[3];
    // The rate is taken over the record's own elimination time, not over the duration of the game.
    values[6] = ZVPGSCombatRate(s.GetStatisticMaximum(20), s.GetStatisticMaximum(21), record.mEliminationTime);
    values[7] = record.mScores[4];
    return values;
}

// Fills the bar columns of five tabs from one table; the epoch time line has its own function. A
// new column needs only a new table line, as long as its cells do not overlap another column's.
void ZVPGSFillBars(UIForm& form, const ZVGameSummary& summary)
{
    const size_t shown = ZVPGSShownPlayerCount(summary.mRecords.size());
    // Collects one summary value for each shown player. ZVPGSSetColumn takes 32-bit values, so
    // negative ones become 0 and larger ones are held at the 32-bit maximum.
    auto graph = [&](size_t which) {
        std::vector<uint32_t> column;
        for (size_t p = 1; p <= shown; ++p)
            column.push_back(static_cast<uint32_t>(std::clamp<int64_t>(ZVPGSSummaryValues(summary.mRecords[p])[which], 0,
                                                                       std::numeric_limits<uint32_t>::max())));
        return column;
    };
    auto statistic = [&](uint32_t id) { return ZVPGSStatisticColumn(summary, id); };
    // With isGraph set, what is a position in ZVPGSSummaryValues; otherwise it is a statistic's
    // number. The group is the tab the made cells belong to.
    struct Column {
        unsigned long templ;
        bool isGraph;
        uint32_t what;
        bool lowest;
        unsigned long group;
    };
    // Templates stand at least 16 controls apart, which leaves room for 16 players per column: 440
    // to 455, then 456 onwards. The line {440, true, 4} shows entry 4 of the summary values, which
    // is mScores[3].
    static const Column columns[] = {
        // Summary.
        {440, true, 4, false, 1}, {456, true, 0, false, 1}, {472, true, 3, false, 1}, {488, true, 7, false, 1},
        // Military: the fewest losses and the fewest units lost win.
        {50, false, 3, false, 3}, {66, false, 4, true, 3}, {82, false, 2, false, 3}, {98, false, 1, true, 3},
        {114, false, 5, false, 3}, {130, false, 13, false, 3},
        // Economy.
        {153, false, 7, false, 4}, {169, false, 8, false, 4}, {185, false, 9, false, 4}, {201, false, 10, false, 4},
        {233, true, 1, false, 4}, {249, true, 2, false, 4},
        // Society.
        {271, false, 16, false, 6}, {303, false, 14, false, 6}, {319, false, 17, false, 6}, {335, false, 18, false, 6},
        {351, false, 19, false, 6},
        // Misc.
        {387, false, 20, false, 7}, {403, false, 21, false, 7}, {419, true, 6, false, 7},
    };
    for (const Column& c : columns)
        ZVPGSSetColumn(form, c.templ, c.isGraph ? graph(c.what) : statistic(c.what), c.lowest, summary, c.group);
    // Misc: the explored tiles, written as the share of the map.
    const std::vector<UWideString> explored = ZVPGSExploredTexts(summary);
    // Kept out of the table because it alone passes texts: the bar's length follows the tile count
    // while its label shows the percentage.
    ZVPGSSetColumn(form, kzvPostGameExploredColumn, statistic(kStatisticExplored), false, summary, kzvPostGameTabMisc,
                   &explored);
}

// Spreads the epochs that were played evenly over the time line and gives each player one bar per
// epoch, labelled with the time from ZVPGSEpochTimeText.
void ZVPGSFillEpochTimeLine(UIForm& form, const ZVGameSummary& summary, float screenWidth)
{
    const ZVPGSEpochRange range = ZVPGSComputeEpochRange(summary);
    // Leaving here on a negative or reversed range ensures that count is at least 1 for the
    // division below.
    if (range.mFirst < 0 || range.mLast < range.mFirst) return;
    const int32_t count = range.mLast - range.mFirst + 1;
    // The columns share the span from 514 to 1569 of a 1600-unit width.
    const float scale = screenWidth / 1600.0f;
    const float x0 = scale * 514.0f;
    // At a width of 1600, four epochs give a step of 1055 / 4 = 263.75, so the first column runs
    // from 514 to 778 after rounding. The right edge of one column is computed just like the left
    // edge of the next, so rounding leaves no gap between them.
    const float step = (scale * 1569.0f - x0) / static_cast<float>(count);
    const size_t shown = ZVPGSShownPlayerCount(summary.mRecords.size());
    for (int32_t k = 0; k < count; ++k) {
        const int32_t epoch = range.mFirst + k;
        // Each epoch takes 16 controls, one per player: epoch 3 starts 48 after the first epoch
        // column.
        const auto templateIndex = static_cast<unsigned long>(kzvPostGameFirstEpochColumn + 16 * epoch);
        auto* templ = dynamic_cast<UIStatusBar*>(form.GetControl(templateIndex));
        const float left = std::round(x0 + static_cast<float>(k) * step);
        const float right = std::round(x0 + static_cast<float>(k + 1) * step);
        // The template has to be moved before the player loop, because new cells copy their left
        // and right edges from it.
        if (templ != nullptr) {
            const GERectangle& r = templ->GetRectangle();
            templ->SetRectangle(GERectangle(left, r.GetTop(), right, r.GetBottom()));
        }
        // Only captions of epochs within the range are turned on; the opening has hidden the
        // others.
        if (UIControl* caption = form.GetControl(kzvPostGameFirstEpochCaption + static_cast<unsigned long>(epoch))) {
            const GERectangle& r = caption->GetRectangle();
            caption->SetRectangle(GERectangle(left, r.GetTop(), right, r.GetBottom()));
            caption->SetDisplayMode(1);
        }
        for (size_t p = 1; p <= shown; ++p) {
            const unsigned long index = templateIndex + static_cast<unsigned long>(p) - 1;
            auto* cell = dynamic_cast<UIStatusBar*>(form.GetControl(index));
            if (cell == nullptr && templ != nullptr && form.GetControl(index) == nullptr && index < form.GetControlCount()) {
                GERectangle rect = templ->GetRectangle();
                if (UIControl* row = form.GetControl(static_cast<unsigned long>(p))) {
                    const GERectangle& r = row->GetRectangle();
                    rect = GERectangle(rect.GetLeft(), r.GetTop(), rect.GetRight(), r.GetBottom());
                }
                cell = new UIStatusBar(index, rect, &form, index, 0, 0, 0);
                form.AddControl(cell, kzvPostGameEpochGroup);
                sRunTimeCells.push_back({index, kzvPostGameEpochGroup});
            } else if (cell != nullptr && cell != templ) {
                // A cell that already exists takes the new left and right edges and keeps its
                // height. The template is passed over because it was moved above.
                const GERectangle& r = cell->GetRectangle();
                cell->SetRectangle(GERectangle(left, r.GetTop(), right, r.GetBottom()));
            }
            if (cell == nullptr) continue;
            // Epoch bars are always full and never starred.
            cell->SetRange(0, 1);
            cell->SetCurrentRangeValue(1);
            cell->SetStatusBarColor(summary.mRecords[p].mColor);
            cell->SetDisplayMode(1);
            if (templ != nullptr && templ->GetGEText() != nullptr)
                cell->SetText(ZVPGSEpochTimeText(summary.mRecords[p], epoch), templ->GetGEText());
        }
    }
}

// Each control is taken off the form before it is deleted, so the form is not left holding a freed
// pointer. An index that no longer has a control is skipped. Clearing the list keeps a second call
// from touching the same indices again.
void ZVPGSRemoveRunTimeCells(UIForm& form)
{
    for (const RunTimeCell& entry : sRunTimeCells) {
        UIControl* control = form.GetControl(entry.mIndex);
        if (control == nullptr) continue;
        form.RemoveControl(control, entry.mGroup);
        delete control;
    }
    sRunTimeCells.clear();
}

size_t ZVPGSRunTimeCellCount() { return sRunTimeCells.size(); }

long ZVUIEPGSEClose::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr) {
        // The statistic graphs give their series up until the next opening.
        if (auto* graph = dynamic_cast<ZVUIPGSLineGraph*>(form->GetControl(0))) {
            for (uint32_t statistic = 1; statistic < kzvStatisticGraphs; ++statistic) {
                // Each graph is changed as a copy and then stored back, which keeps its title and
                // labels and drops only the series.
                UGraph copy = *graph->GetStatisticGraph(statistic);
                copy.ClearAllSeries();
                graph->SetStatisticGraph(copy, statistic);
            }
        }
        // Must happen while the form still exists, as the list holds only indices and the controls
        // are looked up through it.
        ZVPGSRemoveRunTimeCells(*form);
    }
    // Stores the last tab that ShowTab put into the settings. It runs even if no form was given.
    ZVRegistrySettings::WriteAll();
    return 0;
}

// One instance shared by the whole program, created on first use. Its functions may be unset, so
// callers test each one before calling it.
ZVPostGameServices& ZVGetPostGameServices()
{
    static ZVPostGameServices services;
    return services;
}

int32_t ZVPGSGetShownGraph() { return sShownGraph; }

namespace {

// Group numbers equal tab numbers, so exactly the chosen tab's group is enabled and the rest are
// disabled. The choice goes into the settings at once but is written out only when the form
// closes.
void ShowTab(UIForm& form, int32_t tab)
{
    gRegistrySettings.mLastPostGameStatsPage = tab;
    for (int32_t group = kzvPostGameTabSummary; group <= kzvPostGameTabMisc; ++group) {
        if (UIEntityGroup* entities = form.GetEntityGroup(static_cast<unsigned long>(group))) {
            if (group == tab)
                entities->Enable();
            else
                entities->Disable();
        }
    }
    const std::string title = std::string(static_cast<const char*>(ZVScreenText(31232))) + " " +
                              static_cast<const char*>(ZVScreenText(31281)) + " " +
                              static_cast<const char*>(ZVScreenText(ZVPGSTabString(tab)));
    if (auto* label = dynamic_cast<UITextLabel*>(form.GetControl(kzvPostGameTitle)))
        label->SetText(UWideString(title.c_str()));
}

// Player p owns label p, control 16 + p, one time line box and team label 1515 + p; for player 3
// these are 3, 19 and 1518 beside the box. The opening hides them beforehand, so rows without a
// player stay hidden.
void ShowRows(UIForm& form, const ZVGameSummary& summary)
{
    const size_t shown = ZVPGSShownPlayerCount(summary.mRecords.size());
    for (size_t p = 1; p <= shown; ++p) {
        const ZVPostGamePlayerRecord& record = summary.mRecords[p];
        const auto row = static_cast<unsigned long>(p);
        if (auto* name = dynamic_cast<UITextLabel*>(form.GetControl(row))) {
            name->SetText(record.mDisplayName);
            name->SetBgColor(record.mColor);
            name->SetDisplayMode(1);
        }
        if (UIControl* second = form.GetControl(16 + row)) second->SetDisplayMode(1);
        if (UIControl* box = form.GetControl(kzvPostGameFirstPlayerBox + row - 1)) box->SetDisplayMode(1);
        // A team of 0 or less means no team, and its label stays hidden.
        if (record.mTeam > 0) {
            if (auto* team = dynamic_cast<UITextLabel*>(form.GetControl(1515 + row))) {
                team->SetText(static_cast<long>(record.mTeam));
                team->SetDisplayMode(1);
            }
        }
    }
}

// Gives null if no summary service is set or if it has none to give; callers must test the result.
const ZVGameSummary* Summary()
{
    const auto& services = ZVGetPostGameServices();
    return services.summary ? services.summary() : nullptr;
}

} // namespace

// The summary is asked for again at each change of tab, so no pointer to it is held between
// events.
long ZVUIEPGSETab::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ShowTab(*form, mTab);
    if (const ZVGameSummary* summary = Summary()) ShowRows(*form, *summary);
    return 0;
}

// Steps through graphs 13, 14 and 23 and then starts over. The opening shows 23 and resets the
// cycle, so the first press leads to 13. The cycle moves on even if there is no form to show it.
long ZVUIEPGSENextGraph::ProcessEvent(UIForm* form, UIEntity*)
{
    static const int32_t graphs[] = {13, 14, 23};
    sShownGraph = graphs[sGraphCycle];
    sGraphCycle = (sGraphCycle + 1) % 3;
    if (form != nullptr)
        if (auto* graph = dynamic_cast<ZVUIPGSLineGraph*>(form->GetControl(0)))
            graph->ShowStatistic(static_cast<uint32_t>(sShownGraph));
    return 0;
}

namespace {

ZVUIPGSLineGraph* LineGraph(UIForm& form) { return dynamic_cast<ZVUIPGSLineGraph*>(form.GetControl(0)); }

UWideString Joined(long first, long second)
{
    const std::string text = std::string(static_cast<const char*>(ZVScreenText(first))) + " " +
                             static_cast<const char*>(ZVScreenText(second));
    return UWideString(text.c_str());
}

} // namespace

// Sets up the titles of the statistic graphs and then adds the series player by player. That order
// makes player p series p - 1 in each graph, which the players' check boxes rely on.
void ZVPGSBuildGraphs(UIForm& form, const ZVGameSummary& summary)
{
    ZVUIPGSLineGraph* graph = LineGraph(form);
    if (graph == nullptr) return;
    const size_t shown = ZVPGSShownPlayerCount(summary.mRecords.size());
    // Emptying comes in a loop of its own, before any player is added, since storing a fresh graph
    // later would drop series already added. Texts are found by number: statistic 13 takes its
    // name from 31213.
    for (uint32_t statistic = 1; statistic < kzvStatisticGraphs; ++statistic) {
        UGraph cleared;
        cleared.SetTitle(Joined(31200 + statistic, 31233));
        cleared.SetXLabel(ZVScreenText(31234));
        cleared.SetYLabel(ZVScreenText(31200 + statistic));
        graph->SetStatisticGraph(cleared, statistic);
    }
    for (size_t p = 1; p <= shown; ++p) {
        const ZVPostGamePlayerRecord& record = summary.mRecords[p];
        for (uint32_t statistic = 1; statistic < kzvStatisticGraphs; ++statistic) {
            std::vector<std::pair<int32_t, int32_t>> samples;
            for (const auto& sample : record.mStatistics.GetSeries(statistic).mSamples)
                samples.emplace_back(static_cast<int32_t>(sample.mValue), static_cast<int32_t>(sample.mTime));
            graph->AddStatisticSeries(samples, statistic, record.mColor.GetRed(), record.mColor.GetGreen(), record.mColor.GetBlue());
        }
    }
    // Graph 23: citizens combined with the military, one series per player.
    const UGraph* citizens = graph->GetStatisticGraph(14);
    const UGraph* military = graph->GetStatisticGraph(13);
    if (citizens != nullptr && military != nullptr) {
        UGraph combined;
        citizens->CombineGraph(*military, combined);
        // The copy keeps the title and labels set above; its own series are dropped in favour of
        // the combined ones.
        UGraph shownGraph = *graph->GetStatisticGraph(23);
        shownGraph.ClearAllSeries();
        // The combined series are taken to be in player order, so series p gets the colour of
        // record p + 1. The double bound stops at whichever runs out first.
        for (uint32_t p = 0; p < shown && p < combined.GetSeriesCount(); ++p) {
            UGraphSeries series = combined.GetSeries(p);
            const GEColor& colour = summary.mRecords[p + 1].mColor;
            series.SetColor(colour);
            shownGraph.AddSeries(series);
        }
        graph->SetStatisticGraph(shownGraph, 23);
    }
    graph->ShowStatistic(23);
}

// The change is made in each statistic graph and not just the visible one, so a player who was
// switched off stays off when another graph is chosen.
void ZVPGSSetPlayerSeriesEnabled(UIForm& form, uint32_t series, bool enabled)
{
    ZVUIPGSLineGraph* graph = LineGraph(form);
    if (graph == nullptr) return;
    for (uint32_t statistic = 1; statistic < kzvStatisticGraphs; ++statistic) {
        UGraph copy = *graph->GetStatisticGraph(statistic);
        // A graph with fewer series has nothing to switch for this player and is left as it is.
        if (series >= copy.GetSeriesCount()) continue;
        copy.SetIsSeriesEnabled(series, enabled);
        graph->SetStatisticGraph(copy, statistic);
    }
    graph->ShowStatistic(graph->GetCurrentStatistic());
}

// Text 31280 stands for an epoch without a sample. The loop does not stop at a match, so if an
// epoch occurs more than once its last sample gives the time.
UWideString ZVPGSEpochTimeText(const ZVPostGamePlayerRecord& record, int32_t epoch)
{
    UWideString text = ZVScreenText(31280);
    for (const auto& sample : record.mStatistics.GetSeries(kStatisticEpoch).mSamples)
        if (static_cast<int32_t>(sample.mValue) == epoch) text = UWideString(ZVPGSTimeText(sample.mTime).c_str());
    return text;
}

// True only if there is a player to show and the local player's quit state is 1 or 2. The index is
// checked before it is used, so a local record outside the list gives false.
bool ZVPGSShowsAfterGame(const ZVGameSummary& summary)
{
    if (ZVPGSShownPlayerCount(summary.mRecords.size()) == 0 || summary.mLocalRecord >= summary.mRecords.size())
        return false;
    const uint32_t quit = summary.mRecords[summary.mLocalRecord].mQuitState;
    return quit == 1 || quit == 2;
}

// Ids 152 to 167 stand for series 0 to 15: id 154 switches on series 2, which is player 3. The
// lower bound keeps the subtraction from wrapping.
long ZVUIEPGSEPlayerChecked::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr && mId >= 152) ZVPGSSetPlayerSeriesEnabled(*form, static_cast<uint32_t>(mId - 152), true);
    return 0;
}

// The same series under ids 168 to 183, so id 170 switches off what id 154 switches on.
long ZVUIEPGSEPlayerUnChecked::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr && mId >= 168) ZVPGSSetPlayerSeriesEnabled(*form, static_cast<uint32_t>(mId - 168), false);
    return 0;
}

// The service decides whether to quit if it is set, and only without it does the manager's
// command-line flag count. Otherwise just this form is popped.
long ZVUIEPGSEExit::ProcessEvent(UIForm*, UIEntity*)
{
    if (gUserInterface == nullptr) return 0;
    const auto& services = ZVGetPostGameServices();
    // A game the command line started (host or join) ends the program.
    const bool quit = services.quitAfterGame ? services.quitAfterGame()
                                             : gUIManager != nullptr && gUIManager->mStartedFromCommandLine;
    if (quit) return gUserInterface->PostQuit();
    return gUserInterface->PostPopForm(nullptr, true);
}

// The order matters: controls are hidden first, because the fill functions turn on only what has
// data, and the tab is chosen after the content is in place. Without a summary the form still
// opens on a tab, with its rows and bars hidden.
long ZVUIEPGSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    sGraphCycle = 0;
    sShownGraph = 23;
    if (form == nullptr) return 0;
    const ZVGameSummary* summary = Summary();
    const auto& services = ZVGetPostGameServices();
    const bool economyHidden = services.economyHidden && services.economyHidden();
    if (economyHidden) {
        if (UIControl* economy = form->GetControl(33 + kzvPostGameTabEconomy)) economy->SetDisplayMode(0);
    }
    for (unsigned long i = 1; i <= 32; ++i)
        if (UIControl* control = form->GetControl(i)) control->SetDisplayMode(0);
    // The team labels, 1515 + p for players 1 to 16, as ShowRows addresses them.
    for (unsigned long i = 1516; i <= 1531; ++i)
        if (UIControl* control = form->GetControl(i)) control->SetDisplayMode(0);
    // The time line's boxes show with their rows, checked like the series
    // the opening builds.
    for (unsigned long row = 1; row <= 16; ++row) {
        UIControl* control = form->GetControl(kzvPostGameFirstPlayerBox + row - 1);
        if (control == nullptr) continue;
        control->SetDisplayMode(0);
        if (auto* box = dynamic_cast<UICheckBox*>(control)) box->SetCheckedWithoutEventTrigger(true);
    }
    // The bars, the stars and the epoch captions show as they are filled.
    for (unsigned long i = 50; i <= 1467; ++i)
        if (UIControl* control = form->GetControl(i)) control->SetDisplayMode(0);
    form->AddHotKey(20, 32767, 32767, 32767, new ZVUIEPGSETab(kzvPostGameTabTimeLine), nullptr, nullptr, nullptr, 0,
                    false);
    if (summary != nullptr) {
        // The graphs are built with their series as new as the boxes checked above, so both start
        // out in agreement.
        ZVPGSBuildGraphs(*form, *summary);
        ShowRows(*form, *summary);
        ZVPGSFillBars(*form, *summary);
        // The form's own width is passed, to which the time line scales its 1600-unit positions.
        ZVPGSFillEpochTimeLine(*form, *summary, form->GetRectangle().GetRight() - form->GetRectangle().GetLeft());
        // An unset service counts as not allowed, not hosting or an empty text, each of which
        // makes ZVPGSSendReport return without sending.
        ZVPGSSendReport(*summary, services.reportAllowed && services.reportAllowed(),
                        services.hosting && services.hosting(), services.reportFile ? services.reportFile() : "",
                        services.send);
    }
    const int32_t tab = ZVPGSTabToOpen(gRegistrySettings.mLastPostGameStatsPage, economyHidden);
    ShowTab(*form, tab);
    // The tab's own button shows it chosen (checking it posts the same tab).
    if (auto* button = dynamic_cast<UIRadioButton*>(form->GetControl(static_cast<unsigned long>(33 + tab))))
        button->Check();
    if (ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager()) briefing->Reset();
    return 0;
}

// Ties the numbers of form and control events to the classes above. It only stores makers; the
// event objects are created when a maker is called.
void ZVEnterPostGameRows()
{
    ZVEnterFormEvent(13, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIEPGSEOpen; });
    ZVEnterFormEvent(14, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIEPGSEClose; });
    // Controls 144 to 150 are tabs 1 to 7. The tab is captured by value because the loop variable
    // is gone by the time the maker runs.
    for (int32_t tab = 1; tab <= 7; ++tab)
        ZVEnterControlEvent(ZVUIEventTable::PostGameSummary, static_cast<uint32_t>(143 + tab),
                            [tab](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEPGSETab(tab); });
    ZVEnterControlEvent(ZVUIEventTable::PostGameSummary, 151,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEPGSEExit; });
    // The maker passes on the id it is called with, from which the event works out its series. The
    // range must match the 152 subtracted in ZVUIEPGSEPlayerChecked, and the next one the 168 of
    // its counterpart.
    for (uint32_t id = 152; id <= 167; ++id)
        ZVEnterControlEvent(ZVUIEventTable::PostGameSummary, id,
                            [](UIForm*, unsigned long made) -> UIEvent* { return new ZVUIEPGSEPlayerChecked(made); });
    for (uint32_t id = 168; id <= 183; ++id)
        ZVEnterControlEvent(ZVUIEventTable::PostGameSummary, id,
                            [](UIForm*, unsigned long made) -> UIEvent* { return new ZVUIEPGSEPlayerUnChecked(made); });
    ZVEnterControlEvent(ZVUIEventTable::PostGameSummary, 184,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEPGSENextGraph; });
}

#pragma once
// The post-game summary (form 25): every player's results on seven tabs, the
// time-line graphs, and the results report a hosting machine may send.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class UIForm;
class ZVGameSummary;
struct ZVPostGamePlayerRecord;

// At most this many records are read (record 0 is never shown): 8 players.
inline constexpr size_t kzvPostGameRecordLimit = 9;
// The tabs, 1 to 7, and their buttons (33 + tab).
inline constexpr int32_t kzvPostGameTabSummary = 1;
inline constexpr int32_t kzvPostGameTabTimeLine = 2;
inline constexpr int32_t kzvPostGameTabEconomy = 4;
inline constexpr int32_t kzvPostGameTabMisc = 7;
inline constexpr unsigned long kzvPostGameTitle = 43;
// The bar cells (50 to 757) and their stars (758 + cell - 50); 758 is also
// the star template.
inline constexpr unsigned long kzvPostGameFirstBar = 50;
inline constexpr unsigned long kzvPostGameStarTemplate = 758;
// The Epoch tab: captions 520 + e, column templates 534 + 16e, group 5.
inline constexpr unsigned long kzvPostGameFirstEpochCaption = 520;
inline constexpr unsigned long kzvPostGameFirstEpochColumn = 534;
inline constexpr unsigned long kzvPostGameEpochGroup = 5;
// The last epoch a time line can show.
inline constexpr int32_t kzvPostGameLastEpoch = 13;
// The time line's check box of row r is control 1468 + r - 1.
inline constexpr unsigned long kzvPostGameFirstPlayerBox = 1468;
// The Misc tab's first column: the tiles a player explored.
inline constexpr unsigned long kzvPostGameExploredColumn = 371;

// The players the summary shows for a number of records.
size_t ZVPGSShownPlayerCount(size_t records);
// Game time in milliseconds as hours:minutes:seconds ("1:02:05").
std::string ZVPGSTimeText(uint32_t milliseconds);
// The combat rate of summary graph 6: (3 x kills + razings) per 1000 s of
// the player's game, rounded; a game shorter than a second counts as one.
int32_t ZVPGSCombatRate(uint32_t statistic20Maximum, uint32_t statistic21Maximum, uint32_t lengthMilliseconds);
// The share of the map a player explored, in whole percent (truncated): 0
// for a map of no tiles, at most 100.
int32_t ZVPGSExploredPercent(uint32_t exploredTiles, uint32_t mapTiles);
// Whether a bar gets the star: the best value, and for the columns where
// the largest wins, a best value above 0.
bool ZVPGSGetsStar(uint32_t value, uint32_t best, bool lowestIsBest);
// The epoch range of the Epoch tab over the shown players: first the
// smallest epoch a player started in (at most 13), last the highest reached.
struct ZVPGSEpochRange {
    int32_t mFirst = -1;
    int32_t mLast = 0;
};
ZVPGSEpochRange ZVPGSComputeEpochRange(const ZVGameSummary& summary);
// The tab a remembered tab opens as: 1 to 7, Economy as Summary when hidden.
int32_t ZVPGSTabToOpen(int32_t remembered, bool economyHidden);
// The tab's title strings: 31232, 31281 and the tab's own.
long ZVPGSTabString(int32_t tab);

// One line of the results report.
struct ZVPGSEPlayerStat {
    UWideString mName; // a computer player's with its running number, "01" on
    uint32_t mValueA = 0;
    uint32_t mStatistic4Maximum = 0;
    uint32_t mStatistic3Maximum = 0;
    uint32_t mQuitState = 0;
    uint8_t mHuman = 0;

    // 1001, value A, the two maxima, the quit state (32-bit little-endian
    // each), the human flag, the name's bytes and a 0.
    std::vector<uint8_t> BuildReportLine() const;
    size_t GetReportLineSize() const;
};
std::vector<ZVPGSEPlayerStat> ZVPGSMakePlayerStats(const ZVGameSummary& summary);
// 1000, value A, value B, the players, the human players (20 bytes).
std::vector<uint8_t> ZVPGSBuildReportHeader(uint32_t valueA, uint32_t valueB, uint32_t players, uint32_t humans);

// The report file holds an address and a port: two words, each at most 63
// bytes, the port a decimal number from 1 to 65535. False for anything else.
bool ZVParseReportAddress(const std::string& text, std::string& address, uint16_t& port);

// The results report: sent only when reports are allowed, at least two
// shown players are human, this machine hosts, the file names an address
// and no shown player is still playing. The header first, then one line per
// shown player. The number of datagrams sent.
using ZVReportSender = std::function<long(const std::string& address, uint16_t port, std::vector<uint8_t>& bytes)>;
size_t ZVPGSSendReport(const ZVGameSummary& summary, bool reportAllowed, bool hosting, const std::string& reportFile,
                       const ZVReportSender& send);

// The values of a statistic column: each shown player's maximum.
std::vector<uint32_t> ZVPGSStatisticColumn(const ZVGameSummary& summary, uint32_t statistic);
// Sets one column of bars (the template's index; player p's cell is the
// template's index + p - 1, made on first use from the template's extent and
// the row's name label): range 0 to the largest value, each player's value
// and its text (the value unless texts gives one per player), tinted with
// the player's colour. Which players' bars get the star.
std::vector<bool> ZVPGSSetColumn(UIForm& form, unsigned long templateIndex, const std::vector<uint32_t>& values,
                                 bool lowestIsBest, const ZVGameSummary& summary, unsigned long group,
                                 const std::vector<UWideString>* texts = nullptr);
// The Misc tab's explored column's texts: each shown player's share of the
// map ("42%").
std::vector<UWideString> ZVPGSExploredTexts(const ZVGameSummary& summary);
// The single values of the summary graphs 0 to 8 for one player's record:
// 0, 3, 4, 7 the second to fifth scores; 1 everything gathered (statistics 7
// to 11 and 18); 2 that less the final stock (at least 0); 6 the combat rate.
std::array<int64_t, 9> ZVPGSSummaryValues(const ZVPostGamePlayerRecord& record);
// Fills the bars of every tab but the time line.
void ZVPGSFillBars(UIForm& form, const ZVGameSummary& summary);

// The Epoch tab for every shown player: one full bar per epoch of the range,
// written with the time the player reached it; the columns share the span
// from 514 to 1569 of a 1600-unit screen width.
void ZVPGSFillEpochTimeLine(UIForm& form, const ZVGameSummary& summary, float screenWidth);
// Removes the cells made at run time (the summary's close).
void ZVPGSRemoveRunTimeCells(UIForm& form);
size_t ZVPGSRunTimeCellCount();

// What the summary needs of the game (set by the program).
struct ZVPostGameServices {
    std::function<const ZVGameSummary*()> summary;
    std::function<bool()> economyHidden;
    std::function<bool()> quitAfterGame;
    // The results report: allowed, this machine hosts, the report file's
    // text (empty: no file), and the datagram sender.
    std::function<bool()> reportAllowed;
    std::function<bool()> hosting;
    std::function<std::string()> reportFile;
    ZVReportSender send;
};
ZVPostGameServices& ZVGetPostGameServices();

// The Next Graph cycle (0 to 2) and the graph it shows: 13, 14, 23.
int32_t ZVPGSGetShownGraph();

class ZVUIEPGSETab : public UIEvent {
public:
    explicit ZVUIEPGSETab(int32_t tab) : mTab(tab) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    int32_t mTab;
};
class ZVUIEPGSENextGraph : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The time line's player boxes: the event keeps its id (152 + row - 1 for
// checked, 168 + row - 1 for unchecked) and shows or hides that row's series.
class ZVUIEPGSEPlayerChecked : public UIEvent {
public:
    explicit ZVUIEPGSEPlayerChecked(unsigned long id) : mId(id) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    unsigned long mId;
};
class ZVUIEPGSEPlayerUnChecked : public UIEvent {
public:
    explicit ZVUIEPGSEPlayerUnChecked(unsigned long id) : mId(id) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    unsigned long mId;
};
// The time-line graphs: statistics 1 to 30 with one series per shown player,
// graph 23 made of graphs 14 and 13, shown first.
void ZVPGSBuildGraphs(UIForm& form, const ZVGameSummary& summary);
// Shows or hides series of every statistic graph and of the one shown.
void ZVPGSSetPlayerSeriesEnabled(UIForm& form, uint32_t series, bool enabled);
// The text of an epoch reached at a game time ("1:02:05"), string 31280 when
// never reached: the last sample of the epoch series that holds the epoch.
UWideString ZVPGSEpochTimeText(const ZVPostGamePlayerRecord& record, int32_t epoch);
// Whether leaving a game shows the summary: a player besides the first
// record, and the local player has won or lost.
bool ZVPGSShowsAfterGame(const ZVGameSummary& summary);

class ZVUIEPGSEExit : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Opening: rows, the report list, the tab last shown.
class ZVUIEPGSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The summary's close: the run-time cells removed, the settings written.
class ZVUIEPGSEClose : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

void ZVEnterPostGameRows();

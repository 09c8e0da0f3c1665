/*
 * Turns typed cheat words into ids and carries out an id for a player. The constructors fill
 * mWords (lower-case word to id) and mEntries (id to its multiplayer flag) from a fixed table of
 * string ids. Parse splits a typed text into word and argument and looks the word up; Execute
 * later takes id, player and argument, and acts through the world's players and the hooks. Execute
 * does nothing until SetWorld has given it a world that allows cheats.
 */
#include "halvenmoor/shell/ZVCheatCodes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "corvane/util/UResourceFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

std::string Lower(const char* text)
{
    std::string out(text);
    // The step through unsigned char is needed because tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text; *p != 0; ++p) {
        // Repeated spaces add no empty words, so "goto  10 20" still counts three words.
        if (*p == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += *p;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

float ReadFloat(const std::string& text)
{
    float value = 0.0f;
    // Text that does not start with a number counts as 0; "12abc" reads as 12.
    if (std::sscanf(text.c_str(), "%f", &value) != 1) value = 0.0f;
    return value;
}

// The player resource indices the cheats touch.
constexpr int32_t kType2 = 2;
constexpr int32_t kType3 = 3;
constexpr int32_t kType4 = 4;
constexpr int32_t kType5 = 5;

} // namespace

ZVCheatCodes::ZVCheatCodes(const UResourceFile* resources)
{
    // The lambda keeps the pointer and is stored in mStrings, so the resources must outlive this
    // object.
    Register([resources](long id, UWideString& text) {
        return resources != nullptr && resources->GetString(id, text) == 0;
    });
}

ZVCheatCodes::ZVCheatCodes(const std::function<bool(long id, UWideString& text)>& strings) { Register(strings); }

ZVCheatCodes::~ZVCheatCodes() = default;

void ZVCheatCodes::Register(const std::function<bool(long, UWideString&)>& strings)
{
    // Kept beyond the registration because ShowList fetches its texts with it.
    mStrings = strings;
    struct Row {
        long stringId;
        uint32_t id;
        uint8_t flag;
    };
    // String id, cheat id and flag; flag 1 bars the cheat from multiplayer games. Where an id
    // comes twice, the first row sets its flag, so 31 keeps flag 1.
    static const Row kRows[] = {
        {30622, 1, 1},  {30623, 2, 1},  {30641, 31, 1}, {30625, 4, 0},  {30626, 5, 0},  {30635, 6, 0},
        {30627, 7, 0},  {30626, 5, 0},  {30628, 8, 0},  {30631, 11, 0}, {30633, 13, 0}, {30636, 14, 0},
        {30637, 15, 0}, {30638, 16, 0}, {30639, 17, 0}, {30642, 20, 0}, {30643, 21, 0}, {30644, 22, 0},
        {30645, 23, 0}, {30667, 24, 0}, {30668, 25, 0}, {30669, 26, 0}, {30670, 27, 0}, {30641, 31, 0},
        {30901, 30, 0},
    };
    for (const Row& row : kRows) Add(strings, row.stringId, row.id, row.flag);
}

void ZVCheatCodes::Add(const std::function<bool(long, UWideString&)>& strings, long stringId, uint32_t id,
                       uint8_t flag)
{
    UWideString word;
    if (!strings || !strings(stringId, word) || word.GetLength() == 0) return;
    // emplace leaves an existing key alone: if two strings hold the same word, the id registered
    // first stays.
    mWords.emplace(Lower(word), id);
    mEntries.emplace(id, Entry{id, flag});
}

uint32_t ZVCheatCodes::Lookup(const UWideString& word) const
{
    const auto found = mWords.find(Lower(word));
    if (found == mWords.end()) return 0;
    const auto entry = mEntries.find(found->second);
    // A barred word gives 0, just as an unknown word does, so the caller cannot tell them apart.
    if (entry != mEntries.end() && entry->second.mNotInMultiplayer != 0 && Multiplayer()) return 0;
    return found->second;
}

void ZVCheatCodes::Parse(const UWideString& text, uint32_t& cheatId, uint32_t& argument) const
{
    cheatId = 0;
    argument = 0;
    const char* raw = text;
    const std::string s(raw, text.GetTCHARLength());
    // Camera commands return before the lookup, so the id stays 0. The prefix is compared as
    // typed, in lower case only, unlike the cheat words.
    if (s.rfind("goto", 0) == 0) {
        const std::vector<std::string> words = Words(s.c_str());
        if (words.size() == 3 && mHooks.lookAtPoint) mHooks.lookAtPoint(ReadFloat(words[1]), ReadFloat(words[2]));
        return;
    }
    if (s.rfind("find", 0) == 0) {
        const std::vector<std::string> words = Words(s.c_str());
        // Stands for "no unit given": with a word count other than two or three the hook is not
        // called.
        uint32_t unitId = 0xFFFFFFFFu;
        if (words.size() == 2) unitId = static_cast<uint32_t>(std::atoi(words[1].c_str()));
        // With two numbers the first goes into the top eight bits of the unit id: "find 3 7" gives
        // 3 * 16777216 + 7 = 50331655.
        if (words.size() == 3)
            unitId = (static_cast<uint32_t>(std::atoi(words[1].c_str())) << 24) +
                     static_cast<uint32_t>(std::atoi(words[2].c_str()));
        if (unitId != 0xFFFFFFFFu && mHooks.lookAtUnit) mHooks.lookAtUnit(unitId);
        return;
    }
    std::string word = s;
    if (s.size() >= 2) {
        // The argument is read from the last two characters, so it has one or two digits. For
        // "word 5" the tail " 5" gives 5 and the cut leaves "word". For "word 12" the tail is
        // "12", and the cut moves back one more to drop the space too. The test for " 0" is there
        // because atoi also gives 0 for a tail without a number.
        const std::string tail = s.substr(s.size() - 2);
        const int number = std::atoi(tail.c_str());
        argument = static_cast<uint32_t>(number);
        if (number != 0 || tail == " 0") {
            size_t cut = s.size() - 2;
            if (number > 9 && cut > 0) --cut;
            word = s.substr(0, cut);
        }
    }
    cheatId = Lookup(UWideString(word.c_str()));
}

void ZVCheatCodes::AddResources(uint32_t player, std::initializer_list<int32_t> types, int32_t amount)
{
    // mWorld is used unchecked, so this may run only behind Execute's test for a world. A player
    // object of another type is skipped.
    auto* p = dynamic_cast<ZVPlayer*>(mWorld->GetPlayer(player));
    if (p == nullptr) return;
    for (const int32_t type : types) p->AddResource(type, amount);
}

void ZVCheatCodes::SetResourcesToZero(uint32_t player, std::initializer_list<int32_t> types)
{
    auto* p = dynamic_cast<ZVPlayer*>(mWorld->GetPlayer(player));
    if (p == nullptr) return;
    for (const int32_t type : types) p->SetResource(type, 0);
}

void ZVCheatCodes::ShowList()
{
    if (!mHooks.postSystemChatLine) return;
    static const long kLines[6][5] = {
        {30622, 30623, 30624, 30625, 30626}, {30635, 30627, 30626, 30628, 30629},
        {30635, 30631, 30632, 30633, 30636}, {30637, 30638, 30639, 30633, 30636},
        {30642, 30643, 30644, 30645, 0},     {30667, 30668, 30669, 30670, 0},
    };
    for (const auto& row : kLines) {
        UWideString line;
        if (mStrings) mStrings(30671, line);
        for (int i = 0; i < 5; ++i) {
            UWideString entry;
            if (row[i] != 0 && mStrings) mStrings(row[i], entry);
            // An id of 0 leaves its column empty, but the spacing before it is still added.
            if (i > 0) line += "     ";
            line += entry;
        }
        mHooks.postSystemChatLine(line);
    }
}

void ZVCheatCodes::Execute(uint32_t cheatId, uint32_t playerIndex, uint32_t argument)
{
    // Checked at execution and not in Parse, so a text can still be recognised while the world
    // refuses its effect.
    if (mWorld == nullptr || mWorld->mCheatCodesAllowed.load() == 0) return;
    if (cheatId < 1 || cheatId > 31) return;
    // Cheats kept out of multiplayer games are refused here too: the word
    // check runs only on the typing machine.
    const auto entry = mEntries.find(cheatId);
    if (entry != mEntries.end() && entry->second.mNotInMultiplayer != 0 && Multiplayer()) return;
    const uint32_t count = mWorld->GetPlayerCount();
    if (playerIndex >= count) return;
    // Differs between machines: it is true only where the executing player is the local one.
    // Without the hook it is false.
    const bool local = mHooks.isLocalPlayer && mHooks.isLocalPlayer(playerIndex);
    switch (cheatId) {
    case 1:
        // With four players, argument 2 destroys the units of player 2, and 12 does the same but
        // spares the selection. Arguments 4 to 9 and those from 14 up match no player and do
        // nothing.
        if (argument < count) {
            if (mHooks.destroyUnits) mHooks.destroyUnits(argument, playerIndex, false);
        } else if (argument >= 10 && argument - 10 < count) {
            if (mHooks.destroyUnits) mHooks.destroyUnits(argument - 10, playerIndex, true);
        }
        break;
    case 2:
        // The second argument says whether the game is won: true on the executing player's
        // machine, false on the others. Cheat 26 passes the opposite.
        if (mHooks.endGame) mHooks.endGame(playerIndex, local);
        break;
    case 4:
        if (local && mHooks.makeWorldVisible) mHooks.makeWorldVisible(playerIndex);
        break;
    case 5: AddResources(playerIndex, {kType5}, 1000); break;
    case 6: AddResources(playerIndex, {kType2}, 1000); break;
    case 7: AddResources(playerIndex, {kType3}, 1000); break;
    case 8: AddResources(playerIndex, {kType4}, 1000); break;
    case 11: AddResources(playerIndex, {kType4, kType5, kType3, kType2}, 100000); break;
    case 13:
        if (mHooks.toggleCheatFlag) mHooks.toggleCheatFlag(playerIndex);
        break;
    case 14: SetResourcesToZero(playerIndex, {kType5}); break;
    case 15: SetResourcesToZero(playerIndex, {kType3}); break;
    case 16: SetResourcesToZero(playerIndex, {kType2}); break;
    case 17: SetResourcesToZero(playerIndex, {kType4}); break;
    case 20: SetResourcesToZero(playerIndex, {kType4, kType5, kType3, kType2}); break;
    case 21:
        // Runs five other cheats through the full checks of Execute. 21 must not be in its own
        // list, or the call would never end.
        for (const uint32_t id : {11u, 4u, 13u, 24u, 25u}) Execute(id, playerIndex, argument);
        break;
    case 23: ShowList(); break;
    case 24:
        if (mHooks.restoreComplexCounters) mHooks.restoreComplexCounters(playerIndex);
        break;
    case 25:
        if (mHooks.healUnits) mHooks.healUnits(playerIndex);
        break;
    case 26:
        if (mHooks.endGame) mHooks.endGame(playerIndex, !local);
        break;
    case 27:
        if (mHooks.refillCapacities) mHooks.refillCapacities(playerIndex);
        break;
    case 30:
        if (mHooks.damageUnits) mHooks.damageUnits(playerIndex);
        break;
    default: break; // 3, 9, 10, 12, 18, 19, 22, 28, 29, 31: no effect
    }
}

// The player's civilisation changing during a game, its outcome and the
// small settings the game set-up and messages store.

#include <string>
#include <vector>

#include "corvane/util/UResourceFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

// Moves a player from one civilisation to another during play, stores its outcome and builds the
// texts shown about both. ChangeCivilization withdraws the old powers and effects, hands the tech
// tree the new civilisation, then grants the new powers. Both power passes read the civilisation
// from the tree, so their place before or after SetCivilisation decides whose powers they touch.
// Texts and chat lines go through gPlayerServices first and fall back to the string resource or
// the interface's own chat line.
extern UResourceFile* gResource;

namespace {

// Texts of the outcome notices: "%s" stands for the player's name.
constexpr int32_t kTextPlayerLost = 31814;
constexpr int32_t kTextPlayerWon = 31815;
// The players form refreshes itself when shown.
constexpr uint32_t kRefreshPlayersForm = 1114;
// Civilisation power ids follow the record's power indexes.
constexpr int32_t kFirstCivilisationPower = 38;

// The first "%s" of the text becomes the name; other text is kept as it is.
UWideString WithName(const UWideString& format, const UWideString& name)
{
    std::string text(static_cast<const char*>(format));
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, static_cast<const char*>(name));
    return UWideString(text.c_str());
}

} // namespace

std::function<void(const UWideString& text, uint32_t displayMs)>& ZVGetInterfaceChatLine()
{
    // Built on the first call, so code running during static initialisation can already set it; it
    // stays empty until someone assigns through the returned reference.
    static std::function<void(const UWideString&, uint32_t)> post;
    return post;
}

void ZVPostChatLine(const UWideString& text, uint32_t displayMs)
{
    if (gPlayerServices.mPostChatLine) {
        gPlayerServices.mPostChatLine(text, displayMs);
        return;
    }
    // The interface's line is the second choice; with neither one set the text is dropped
    // silently.
    if (const auto& post = ZVGetInterfaceChatLine()) post(text, displayMs);
}

UWideString ZVPlayerText(int32_t id)
{
    if (gPlayerServices.mText) return gPlayerServices.mText(id);
    UWideString text;
    // GetString returns 0 on success. Without a resource or an entry the id itself becomes the
    // text, so 31814 shows as "31814".
    if (gResource == nullptr || gResource->GetString(id, text) != 0) text = UWideString(std::to_string(id).c_str());
    return text;
}

UWideString ZVPlayer::GetCivilizationNameFor(const ZVPlayer* viewer, bool concealUnmet) const
{
    // A player the viewer has not met stays unknown to it: no damage from
    // the viewer, no alliance, none of its units seen by the viewer.
    if (concealUnmet && viewer != nullptr && viewer != this) {
        const uint32_t number = viewer->GetPlayerNumber();
        const bool hurt = number < mDamageFromPlayer.size() && mDamageFromPlayer[number] != 0;
        // One bit per player number, taken modulo 32: number 3 tests bit 3 (mask 8), and number 35
        // would share it.
        const bool seen = (viewer->mVisibleOwners & (1u << (GetPlayerNumber() & 31u))) != 0;
        if (!hurt && !seen && !IsAlliedWith(viewer)) return ZVPlayerText(kzvTextUnknownCivilization);
    }
    // A name given in the game (a scenario's), then the civilisation's own.
    if (mCivilizationName.GetLength() != 0) return mCivilizationName;
    if (mSecondName.GetLength() != 0) return mSecondName;
    ZVCivilizationChoice choice;
    // A negative civilisation has to be caught before the cast to size_t, which would turn it into
    // a huge index.
    if (mTechTree != nullptr && mTechTree->mCivilisation >= 0 &&
        ZVTessalineCivilizationTable::GetByIndex(size_t(mTechTree->mCivilisation), choice) && choice.mNameStringId != 0)
        return ZVPlayerText(choice.mNameStringId);
    return UWideString();
}

void ZVPlayer::SetQuitState(int32_t state)
{
    const ZVGameOptions& options = gWorld.mGameOptions;
    const bool announced = !options.mScenarioGame || options.mMultiplayer;
    // Compared before mQuitState is overwritten, so repeating the same state posts no second
    // notice. The local player's outcome, and any outcome in a single-player scenario, is stored
    // without a notice.
    if (announced && (state == 1 || state == 2) && state != mQuitState && !mLocal) {
        const int32_t display = gPlayerServices.WorldInteger(25, 0);
        const UWideString text = WithName(ZVPlayerText(state == 1 ? kTextPlayerWon : kTextPlayerLost), GetName());
        // The setting is doubled, so 4 gives 8; zero or a negative value gives 0 instead of
        // wrapping in the unsigned cast.
        ZVPostChatLine(text, display > 0 ? uint32_t(display) * 2u : 0u);
    }
    mQuitState = state;
    gPlayerServices.PostToUI(kRefreshPlayersForm, int32_t(GetPlayerNumber()));
}

void ZVPlayer::RemoveCivilizationPowers()
{
    if (mTechTree == nullptr || !gPlayerServices.mWithdrawPower) return;
    int32_t node = 0;
    std::vector<int32_t> powers;
    if (!gPlayerServices.CivilisationRecord(mTechTree->mCivilisation, node, powers)) return;
    // A record index of 2 withdraws power id 40.
    for (int32_t index : powers) gPlayerServices.mWithdrawPower(GetPlayerNumber(), index + kFirstCivilisationPower);
}

void ZVPlayer::ApplyCivilizationPowers()
{
    if (mTechTree == nullptr || !gPlayerServices.mGrantPower) return;
    int32_t node = 0;
    std::vector<int32_t> powers;
    if (!gPlayerServices.CivilisationRecord(mTechTree->mCivilisation, node, powers)) return;
    for (int32_t index : powers) gPlayerServices.mGrantPower(GetPlayerNumber(), index + kFirstCivilisationPower);
}

void ZVPlayer::BuyPower(int32_t power)
{
    // Checked before narrowing to 16 bits, where 65536 would wrap round to power 0.
    if (power < 0 || power > 0xFFFF) return;
    mCustomCivilization.BuyPower(uint16_t(power), GetPlayerIndex(), false);
}

void ZVPlayer::ChangeCivilization(int32_t civilisation, int32_t argument, bool withdraw, bool reapply)
{
    if (mTechTree == nullptr) return;
    const int32_t old = mTechTree->mCivilisation;
    // Finds the tree node named by a civilisation's record, or null when the record, the node or
    // its data is absent, so the callers below can use the node after one null test.
    auto specialisation = [this](int32_t civ) -> ZVTechTreeNode* {
        int32_t node = 0;
        std::vector<int32_t> powers;
        if (!gPlayerServices.CivilisationRecord(civ, node, powers)) return nullptr;
        ZVTechTreeNode* found = mTechTree->GetNode(node);
        return found != nullptr && found->mData != nullptr ? found : nullptr;
    };
    if (withdraw) {
        RemoveCivilizationPowers();
        // The old node's research effects are undone while the tree still belongs to the old
        // civilisation.
        if (ZVTechTreeNode* node = specialisation(old)) {
            const int32_t event = node->Data().mResearchEvent;
            ZVEvent effects;
            if (event >= 0 && event < int32_t(kzvEventCount) && gTechTables.GetEvent(size_t(event), effects))
                for (uint32_t effect : effects.mEffects)
                    ZVTechnologyEffects::UndoEffect(int32_t(effect), GetPlayerNumber(), node->Data().mID, this, nullptr,
                                                    nullptr);
        }
    }
    mTechTree->SetCivilisation(civilisation, argument != 0, withdraw);
    if (reapply) {
        ApplyCivilizationPowers();
        if (ZVTechTreeNode* node = specialisation(civilisation)) node->ResetToAvailable();
    }
    mEvents.LoadSounds(civilisation);
}

void ZVPlayer::SetEpochRestriction(int32_t flag)
{
    mEpochRestriction = uint8_t(flag);
    if (flag != 1 || mTechTree == nullptr) return;
    const int32_t epoch = mTechTree->mCurrentEpoch, civ = mTechTree->mCivilisation;
    // Flag 1 opens nodes just for epochs 0 to 13 and civilisations 1 to 11; outside these the flag
    // is stored and nothing else happens.
    if (epoch < 0 || epoch > 13 || civ < 1 || civ > 11) return;
    mTechTree->MakeCivNodesAvailable(epoch, civ);
}

/*
 * Sends a computer player's chat lines and alarms to other players. A chat line goes from
 * SendChatMessage, which refuses repeats, to PostMessageText, which shows it and notes it in the
 * recipient's record. An alarm goes from SendAlertMessage through a table of kinds to
 * NotifyPlayers, which raises located events and then posts a sentence built from a wording and a
 * place. An empty text means "nothing to say" throughout, so a missing string silences a line and
 * raises no error.
 */
#include "halvenmoor/ai/strategy/ZVCPPlayerInteractionManager.h"

#include "corvane/util/UResourceFile.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/pathing/ZVAIArea.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/world/ZVWorld.h"

extern UResourceFile* gResource;

namespace {

constexpr int32_t kAlarmEventType = 3;

// The category serves twice: as index into mLastVariants and as the key under which the alarm line
// is noted as sent. The base is the string id from which the wording is counted.
struct AlarmKind {
    uint32_t kind, category, base;
};
// A kind without a row, such as 4, is ignored by SendAlertMessage.
constexpr AlarmKind kAlarmKinds[] = {{0, 0, 0},
                                     {1, 7, kzvcpAlarmStrings[0]},
                                     {2, 8, kzvcpAlarmStrings[1]},
                                     {3, 9, kzvcpAlarmStrings[2]},
                                     {5, 10, kzvcpAlarmStrings[3]}};

uint32_t Now() { return ZVGetComputerPlayerServices().GameTime(); }

} // namespace

// The order depends on the seed and the number of pairs alone, so equal inputs give equal orders.
// Each round settles two places from the back, i and i - 1. Four pairs A B C D with seed 6 start
// at s = 2 and end as A C B D.
void ZVCPShuffleTextVariants(std::vector<std::pair<uint32_t, UWideString>>& pairs, uint32_t seed)
{
    const int64_t n = int64_t(pairs.size());
    if (n < 2) return;
    int64_t s = int64_t(seed) % n;
    int64_t i = n - 1;
    for (; i > 0; i -= 2) {
        if (i != s) std::swap(pairs[std::size_t(i)], pairs[std::size_t(s)]);
        // Since s stays in 0 to n - 1, its mirror k does too, and both are valid indexes.
        const int64_t j = i - 1, k = n - s - 1;
        if (j != k) std::swap(pairs[std::size_t(j)], pairs[std::size_t(k)]);
        s = (2 * k + 1) % n;
    }
    // An odd count leaves i at 0 with one place still to swap; an even count ends at -1.
    if (i == 0 && s != 0 && s < n) std::swap(pairs[0], pairs[std::size_t(s)]);
}

ZVCPPlayerInteractionManager::ZVCPPlayerInteractionManager(ZVComputerPlayer& owner, uint32_t recordCount)
    : mPersonalityType(uint32_t(owner.GetParameters().mPersonalityType)), mOwner(&owner)
{
    // Records are found by player index, so a player whose index is not below recordCount gets no
    // chat lines.
    mPlayerRecords.resize(recordCount);
    for (std::size_t i = recordCount; i-- > 0;) mPlayerRecords[i] = std::make_unique<ZVCPInteractionRecord>();
}

ZVCPInteractionRecord* ZVCPPlayerInteractionManager::GetPlayerRecord(uint32_t number) const
{
    return number < mPlayerRecords.size() ? mPlayerRecords[number].get() : nullptr;
}

UWideString ZVCPPlayerInteractionManager::Text(uint32_t id) const
{
    if (mPeers.mText) return mPeers.mText(id);
    UWideString text;
    if (gResource == nullptr || gResource->GetString(long(id), text) != 0) return UWideString();
    return text;
}

UWideString ZVCPPlayerInteractionManager::GetCivilizationText(uint32_t base) const
{
    const ZVTechTree* tree = mOwner->GetTechTree();
    // Without a tech tree, or with a negative civilisation, the base string itself is used;
    // civilisation 3 with base 5000 reads string 5003.
    const uint32_t civilisation = tree != nullptr ? uint32_t(std::max(0, tree->mCivilisation)) : 0;
    return Text(base + civilisation);
}

bool ZVCPPlayerInteractionManager::SendChatMessage(ZVPlayer* recipient, uint32_t textID, uint32_t duration)
{
    ZVCPInteractionRecord* rec = recipient != nullptr ? GetPlayerRecord(recipient->GetPlayerIndex()) : nullptr;
    if (rec == nullptr) return false;
    const auto sent = rec->mSentTexts.find(textID);
    // A repeat is refused up to and including mUntil. The check is made here and not in
    // PostMessageText, so alarms, which call that directly, are not held back by it.
    if (sent != rec->mSentTexts.end() && Now() <= sent->second.mUntil) return false;
    const UWideString text = GetCivilizationText(textID);
    if (text.GetLength() == 0) return false;
    return PostMessageText(recipient, textID, duration, text);
}

bool ZVCPPlayerInteractionManager::PostMessageText(ZVPlayer* recipient, uint32_t key, uint32_t duration,
                                                   const UWideString& text)
{
    if (recipient == nullptr || text.GetLength() == 0) return false;
    // Only the line is this machine's; the record is written everywhere.
    if (mPeers.mIsLocalPlayer && mPeers.mIsLocalPlayer(*recipient) && mPeers.mShowChatLine)
        mPeers.mShowChatLine(*mOwner, Text(kzvcpChatPrefixString) + text, duration);
    // Posting again under the same key overwrites the entry and restarts the delay.
    if (ZVCPInteractionRecord* rec = GetPlayerRecord(recipient->GetPlayerIndex()); rec != nullptr)
        rec->mSentTexts[key] = {0, Now() + kzvcpChatRepeatDelay, recipient->GetPlayerIndex()};
    return true;
}

void ZVCPPlayerInteractionManager::SendAlertMessage(ZVPlayer* about, const U2DPoint<long>& at, uint32_t kind,
                                                    bool toAllies, bool humansOnly, const ZVAIArea* area,
                                                    bool withPlace)
{
    for (const AlarmKind& k : kAlarmKinds) {
        if (k.kind != kind) continue;
        // Without area and place NotifyPlayers has no place text, so kind 2 raises its events but
        // posts no line.
        if (kind == 2) {
            area = nullptr;
            withPlace = false;
        }
        if (kind == 0) withPlace = false;
        if (about != nullptr) NotifyPlayers(*about, at, kind, toAllies, humansOnly, area, k.category, k.base, withPlace);
        return;
    }
}

void ZVCPPlayerInteractionManager::NotifyPlayers(ZVPlayer& about, const U2DPoint<long>& at, uint32_t kind,
                                                 bool toAllies, bool humansOnly, const ZVAIArea* area,
                                                 uint32_t category, uint32_t base, bool withPlace)
{
    ZVCPInteractionRecord* rec = GetPlayerRecord(about.GetPlayerIndex());
    if (rec == nullptr) return;
    std::vector<ZVPlayer*> recipients;
    // With toAllies false the list stays empty, and at most the player concerned gets an event. A
    // stance of 0 towards a player makes that player a recipient.
    if (toAllies)
        for (uint32_t p = 1; p < gWorld.GetPlayerCount(); ++p) {
            auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p));
            if (other != nullptr && other != &about && about.GetStance(p) == 0) recipients.push_back(other);
        }
    const ZVTilePosition tile{int32_t(at.x), int32_t(at.y)};
    if (&about != mOwner) about.mEvents.AddLocatedEventByTextID(tile, kAlarmEventType, -1, true, 1);
    UWideString place;
    // A requested place with no area falls back to the first place string.
    if (withPlace || area != nullptr) place = Text(kzvcpPlaceString + (area != nullptr ? area->GetKind() : 0));
    for (ZVPlayer* p : recipients) {
        if (humansOnly && !p->IsHuman()) continue;
        p->mEvents.AddLocatedEventByTextID(tile, kAlarmEventType, -1, true, 1);
        if (mPeers.mOnAllyAlert) mPeers.mOnAllyAlert(*p, about, kind, at);
        ZVCPTextChoice choice;
        // These kinds have several wordings counted from base; the others have one per
        // civilisation.
        if (kind == 3 || kind == 5) {
            choice = ChooseTextVariant(*p, base, category, true);
        } else {
            choice.mText = GetCivilizationText(base);
            choice.mFound = choice.mText.GetLength() != 0;
        }
        // The event and the ally hook have already run, so a missing text or place drops just the
        // chat line.
        if (!choice.mFound || place.GetLength() == 0) continue;
        const UWideString line = choice.mText + UWideString(" ") + place + UWideString(".");
        if (!choice.mFromFallback && category < rec->mLastVariants.size())
            rec->mLastVariants[category] = choice.mVariant;
        PostMessageText(p, category, 15000, line);
    }
}

ZVCPTextChoice ZVCPPlayerInteractionManager::ChooseTextVariant(ZVPlayer& recipient, uint32_t base,
                                                               uint32_t category, bool fallback)
{
    ZVCPTextChoice choice;
    ZVCPInteractionRecord* rec = GetPlayerRecord(recipient.GetPlayerIndex());
    if (rec == nullptr || category == 0 || category >= rec->mLastVariants.size()) return choice;
    const int32_t last = rec->mLastVariants[category];
    // Time and personality pick the wording. If it equals the last one the next is taken, wrapping
    // to 0 after the final wording.
    int32_t v = int32_t((Now() + mPersonalityType) % kzvcpAlarmWordings);
    if (last == v) v = (v + 1) % int32_t(kzvcpAlarmWordings);
    choice.mText = Text(base + uint32_t(v));
    if (choice.mText.GetLength() != 0) {
        choice.mFound = true;
        choice.mVariant = v;
        return choice;
    }
    // The chosen wording has no text, so those that exist are gathered. Each keeps its string id,
    // because the shuffle loses the position and the variant number is worked out from the id.
    std::vector<std::pair<uint32_t, UWideString>> variants;
    for (uint32_t id = base + kzvcpAlarmWordings; id-- > base;) {
        UWideString text = Text(id);
        if (text.GetLength() != 0) variants.emplace_back(id, text);
    }
    if (variants.empty() || !fallback) return choice;
    ZVCPShuffleTextVariants(variants, mOwner->GetPlayerIndex() + Now());
    // Takes the last shuffled text unless it is the previous wording, then the one before it. A
    // lone text is used even if it repeats.
    std::size_t index = variants.size() - 1;
    while (index > 0 && int32_t(variants[index].first - base) == last) --index;
    choice.mText = variants[index].second;
    choice.mVariant = int32_t(variants[index].first - base);
    choice.mFromFallback = true;
    choice.mFound = choice.mText.GetLength() != 0;
    return choice;
}

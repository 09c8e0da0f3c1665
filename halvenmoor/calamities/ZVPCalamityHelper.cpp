/*
 * Saves and loads the chunk of a saved game that holds running calamities and contagion groups,
 * and brings them back in two steps. Load reads the calamity records into the helper alone;
 * RepairPointers, which has to follow once the units exist, binds them and replaces the manager's
 * list. Save takes its calamities from the manager, not from the helper.
 */
#include "halvenmoor/calamities/ZVPCalamityHelper.h"

#include "corvane/file/FSFile.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVArchive.h"

ZVPCalamityHelper::ZVPCalamityHelper()
    : FSPersistent(kPersistentTag), mContagionManager(std::make_unique<ZVContagionManager>())
{
}

ZVPCalamityHelper::~ZVPCalamityHelper() = default;

void ZVPCalamityHelper::ReleaseContents() { mLoaded.clear(); }

long ZVPCalamityHelper::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    // The calamity count and records, the world's contagion manager's form,
    // then the end marker. Older forms hold no calamities, and before 2.50
    // no groups.
    std::vector<uint8_t> bytes;
    // Everything is gathered in memory first, so a failed record returns before anything is
    // written to the file.
    ZVArchive a = ZVArchive::Writer(bytes);
    uint32_t count = 0;
    if (HoldsCalamities(major, minor)) {
        const auto& active = ZVCalamityManager::GetSingleton().GetActiveCalamities();
        count = uint32_t(active.size());
        a.U32("CalamityCount", count);
        for (const auto& c : active) c->Visit(a);
    } else {
        a.U32("CalamityCount", count);
    }
    if (HoldsGroups(major, minor) && gWorld.GetContagionManager() != nullptr) {
        gWorld.GetContagionManager()->Save(a);
    } else if (HoldsContagions(major, minor)) {
        // From 2.48 the reader expects a count at this place, so a zero is written when there are
        // no groups to save.
        uint32_t contagions = 0;
        a.U32("ContagionCount", contagions);
    }
    uint32_t marker = kEndMarker;
    a.U32("EndMarker", marker);
    if (a.Failed()) return a.Result();
    return file.Write(bytes.data(), (unsigned long)bytes.size());
}

long ZVPCalamityHelper::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    mLoaded.clear();
    unsigned int count = 0;
    long result = file.Read(count);
    if (result != 0) return result;
    if (count != 0 && !HoldsCalamities(major, minor)) return kzvArchiveBadData;
    // The count is held against the bytes left, in 64 bits, before a record is read, so a damaged
    // count can't start a long run of allocations.
    if (count > kMostCalamities || uint64_t(count) * ZVCalamity::kSavedBytes > ZVBytesLeft(file))
        return kzvArchiveBadData;
    std::vector<std::unique_ptr<ZVCalamity>> loaded;
    std::vector<uint8_t> bytes(ZVCalamity::kSavedBytes);
    for (unsigned int i = 0; i < count; ++i) {
        unsigned long got = 0;
        if ((result = file.Read(bytes.data(), ZVCalamity::kSavedBytes, got)) != 0) return result;
        if (got != ZVCalamity::kSavedBytes) return kzvArchiveBadData;
        auto calamity = std::make_unique<ZVCalamity>();
        ZVArchive a = ZVArchive::Reader(bytes.data(), bytes.size());
        if ((result = calamity->Visit(a)) != 0) return result;
        loaded.push_back(std::move(calamity));
    }
    if (HoldsGroups(major, minor)) {
        if ((result = mContagionManager->Load(file)) != 0) return result;
    } else if (HoldsContagions(major, minor)) {
        unsigned int contagions = 0;
        if ((result = file.Read(contagions)) != 0) return result;
        if (contagions != 0) return kzvArchiveBadData;
    }
    unsigned int marker = 0;
    if ((result = file.Read(marker)) != 0) return result;
    if (marker != kEndMarker) return kzvArchiveBadData;
    // The records are handed over only after the end marker has matched; an earlier failure leaves
    // mLoaded empty.
    mLoaded = std::move(loaded);
    return 0;
}

long ZVPCalamityHelper::RepairPointers(uint32_t, uint32_t)
{
    // The calamities whose units have gone are dropped, and with them their
    // groups; the rest get their groups back before they are restored.
    std::vector<ZVCalamity*> bound(mLoaded.size(), nullptr);
    // bound stays as long as mLoaded, with null in a dropped calamity's place: of three where the
    // second lost its units it holds first, null, third, so the loop below can match by index.
    for (size_t i = 0; i < mLoaded.size(); ++i)
        if (mLoaded[i]->RebindUnits()) bound[i] = mLoaded[i].get();
    mContagionManager->RepairCalamities(bound);
    std::vector<std::unique_ptr<ZVCalamity>> restored;
    for (size_t i = 0; i < mLoaded.size(); ++i) {
        if (bound[i] == nullptr) continue;
        std::unique_ptr<ZVCalamity>& c = mLoaded[i];
        c->AddLoadedPlayerReference();
        c->GetCalamityClass()->RestoreMedia(*c);
        c->GetCalamityClass()->Restore(*c);
        restored.push_back(std::move(c));
    }
    // The restored entries have been moved out and are null by now; the dropped calamities end
    // here.
    mLoaded.clear();
    ZVCalamityManager::GetSingleton().ReplaceActiveCalamities(std::move(restored));
    return 0;
}

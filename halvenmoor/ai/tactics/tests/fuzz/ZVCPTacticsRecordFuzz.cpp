// Fuzz target over the tactics' saved records as a computer player's record
// holds them: an attack sub-group with its members (the first byte picks a
// sub-group kind, a task or a group order). Whatever the bytes, nothing may
// crash, leak or run away; a record that loads saves to bytes that load
// back and save the same bytes again.
//
// With ZV_FUZZ_WRITE_SEEDS set to a folder, saved records are written there
// first as seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "halvenmoor/ai/tactics/ZVCPAGTask.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

// The smallest sub-group that can be loaded and saved: it has no owner, as both pointers are null,
// and its gathering and planning do nothing. Only the record code is put to work.
class FuzzSubGroup : public ZVCPAttackSubGroup {
public:
    explicit FuzzSubGroup(int32_t kind) : ZVCPAttackSubGroup(nullptr, nullptr, kind) {}
    void GatherTargets(const U2DRectangle<long>&, int32_t) override {}
    void PlanKindMove() override {}
};

// Disbanding comes first, while the object is certain to exist; giving up the reference may free
// it.
void Drop(ZVCPAttackSubGroup* s)
{
    s->Disband();
    s->Dereference();
}

// The same Visit both reads and writes, and the archive decides which. Saving uses the current
// version numbers, as do the loads below, so both sides take the same layout.
std::vector<uint8_t> Saved(ZVCPAttackSubGroup& s)
{
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    s.Visit(w, kzvSaveVersionMajor, kzvSaveVersionMinor);
    return bytes;
}

// A task is saved through its group record and an order through Visit. The choice is made at
// compile time, so neither type needs the other's method.
template <class Record>
std::vector<uint8_t> SavedRecord(Record& r)
{
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    if constexpr (std::is_same_v<Record, ZVCPAGTask>)
        r.VisitGroupRecord(w);
    else
        r.Visit(w);
    return bytes;
}

// Builds one record of each sort with some lists filled, so that fuzzing starts from input that
// gets past the first counts. Each seed begins with the selector byte that leads the entry point
// to its loader.
void WriteSeeds(const char* folder)
{
    auto* s = new FuzzSubGroup(0);
    ZVCPAttackSubGroupUnit* m = new ZVCPAttackSubGroupUnit(nullptr, s);
    m->mPrejudices.push_back({1, 2, 3});
    m->mAction = 105;
    s->mRoute = {{1, 2, 3}};
    s->mPrimaryTargets = {{7, 1, 0}};
    // A finished route search, kept with its waypoints.
    auto* search = new ZVAutoPathRequest();
    search->mRoute = {{4, 5}, {6, 7}};
    search->mDone = true;
    s->SetPathRequest(search);
    // Selector 0 is also the kind the sub-group was built with.
    std::vector<uint8_t> subGroup{0};
    {
        std::vector<uint8_t> body;
        ZVArchive w = ZVArchive::Writer(body);
        uint32_t count = 1, kind = 0;
        w.U32("count", count);
        w.U32("kind", kind);
        m->Visit(w, kzvSaveVersionMajor, kzvSaveVersionMinor);
        const std::vector<uint8_t> rest = Saved(*s);
        // The group's own record starts with a four-byte member count. It is skipped here, since a
        // count of 1, the kind and the member's record have been written in its place; the rest of
        // the group follows unchanged.
        body.insert(body.end(), rest.begin() + 4, rest.end());
        subGroup.insert(subGroup.end(), body.begin(), body.end());
    }
    // The member was built with this group as its parent, so it is released while the group still
    // exists.
    m->Dereference();
    Drop(s);
    ZVCPAGTask task;
    task.mTargetPlayer = 2;
    task.mValid = 1;
    ZVCPAGOrder order;
    order.mType = 3;
    std::vector<uint8_t> taskBytes{9}, orderBytes{10};
    const std::vector<uint8_t> t = SavedRecord(task), o = SavedRecord(order);
    taskBytes.insert(taskBytes.end(), t.begin(), t.end());
    orderBytes.insert(orderBytes.end(), o.begin(), o.end());
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
        {"subgroup", subGroup}, {"task", taskBytes}, {"order", orderBytes}};
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(folder) + "/" + name;
        // A seed that cannot be opened for writing is passed over and the run goes on.
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

// The input is not compared with the first save, because different bytes may load to the same
// state. That save must load without failing, be used up to its last byte and save identically;
// abort is how the fuzzer learns of a mismatch. A load that fails still drops its half-filled
// group, so that leaks show there too.
void SubGroupRoundTrip(int32_t kind, const uint8_t* body, size_t length)
{
    auto* s = new FuzzSubGroup(kind);
    ZVArchive r = ZVArchive::Reader(body, length);
    s->Visit(r, kzvSaveVersionMajor, kzvSaveVersionMinor);
    if (!r.Failed()) {
        const std::vector<uint8_t> once = Saved(*s);
        auto* again = new FuzzSubGroup(kind);
        ZVArchive back = ZVArchive::Reader(once.data(), once.size());
        again->Visit(back, kzvSaveVersionMajor, kzvSaveVersionMinor);
        if (back.Failed() || back.GetRemaining() != 0 || Saved(*again) != once) std::abort();
        Drop(again);
    }
    Drop(s);
}

// The same check for records that live on the stack, so a failed load can simply return.
template <class Record>
void RecordRoundTrip(const uint8_t* body, size_t length)
{
    Record record;
    ZVArchive r = ZVArchive::Reader(body, length);
    if constexpr (std::is_same_v<Record, ZVCPAGTask>)
        record.VisitGroupRecord(r);
    else
        record.Visit(r);
    if (r.Failed()) return;
    const std::vector<uint8_t> once = SavedRecord(record);
    Record again;
    ZVArchive back = ZVArchive::Reader(once.data(), once.size());
    if constexpr (std::is_same_v<Record, ZVCPAGTask>)
        again.VisitGroupRecord(back);
    else
        again.Visit(back);
    if (back.Failed() || SavedRecord(again) != once) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The entry point is called once per input, so the seeds are written on the first call only,
    // even if that input is empty.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    }
    if (size == 0) return 0;
    // The remainder lets every first byte pick something: 20 gives 9, a task, and 255 gives 2.
    const uint8_t selector = data[0] % 11;
    if (selector <= kzvcpMaxSubGroupKind)
        SubGroupRoundTrip(selector, data + 1, size - 1);
    else if (selector == 9)
        RecordRoundTrip<ZVCPAGTask>(data + 1, size - 1);
    else
        RecordRoundTrip<ZVCPAGOrder>(data + 1, size - 1);
    return 0;
}

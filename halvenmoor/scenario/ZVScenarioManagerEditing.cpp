// Editing the scenario lists: create, duplicate, delete, move and sort, with
// the built-in elements kept in front, each object followed by its object
// condition (in the block behind the ordinary conditions) and each camera
// path by its camera effect (in the block behind the ordinary effects).

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

// The text is copied with "%s", so conversions inside the format are not interpreted, and anything
// beyond 511 bytes is cut. The first "%d" is then replaced by hand: "Area %d" with 7 gives "Area
// 7". Without a "%d" the text comes back unnumbered.
UWideString Format(const UWideString& format, uint32_t number)
{
    char text[512];
    std::snprintf(text, sizeof text, "%s", static_cast<const char*>(format));
    // The format holds one number; any other conversion is shown as text.
    std::string f = text;
    const size_t at = f.find("%d");
    if (at == std::string::npos) return UWideString(f.c_str());
    f.replace(at, 2, std::to_string(number));
    return UWideString(f.c_str());
}

// A copy's name: "<name_word>" after an angle-bracketed name (or always,
// for triggers and areas), else "name_word".
UWideString CopyName(const UWideString& source, bool alwaysBrackets)
{
    std::string name = static_cast<const char*>(source);
    bool shortened = false;
    // Brackets come off before the word is added and go back around the whole, so "<Foo>" becomes
    // "<Foo_word>" and not "<Foo>_word". A bare "<>" is too short to count as bracketed.
    if (name.size() > 2 && name[0] == '<') {
        name.erase(0, 1);
        // The last '>' is the one removed, wherever it stands: "<a>b" is reduced to "ab".
        const size_t last = name.rfind('>');
        if (last != std::string::npos) name.erase(last, 1);
        shortened = true;
    }
    const std::string word = static_cast<const char*>(ZVSMString(13002));
    const std::string joined = name + "_" + word;
    return UWideString(((shortened || alwaysBrackets) ? "<" + joined + ">" : joined).c_str());
}

// A position at or past the end appends, so callers need to clamp only against the blocks they
// must stay out of.
template <class T>
void InsertAt(std::vector<std::unique_ptr<T>>& list, uint32_t p, std::unique_ptr<T> element)
{
    if (p >= list.size()) list.push_back(std::move(element));
    else list.insert(list.begin() + p, std::move(element));
}

// Byte order decides, so capitals sort before small letters. The sorts using this are stable, and
// equal names keep their relative order.
template <class T>
bool ByName(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b)
{
    return std::strcmp(static_cast<const char*>(a->mName), static_cast<const char*>(b->mName)) < 0;
}

// With serials on, an element named "<Effect4>" with serial 5 is listed as "[5]<Effect4>".
template <class T>
UWideString Listed(const T& element, bool serials)
{
    if (!serials) return element.mName;
    return UWideString(("[" + std::to_string(element.mSerialNumber) + "]" + static_cast<const char*>(element.mName)).c_str());
}

} // namespace

// Records the elements' addresses before a list changes. Moving a unique_ptr leaves its object
// where it is, so these pointers still identify the elements after an insertion or a sort. The
// snapshot owns nothing and must be taken before the change.
template <class T>
std::vector<T*> ZVScenarioManager::Snapshot(const std::vector<std::unique_ptr<T>>& list)
{
    std::vector<T*> out;
    for (const auto& e : list) out.push_back(e.get());
    return out;
}

// Matches elements by address and maps each old index to its new one. Inserting X at 1 into A, B,
// C gives 0 to 0, 1 to 2 and 2 to 3. A new element gets no entry, since nothing could have
// referred to it yet.
template <class T>
ZVSMIndexTable ZVScenarioManager::TableOf(const std::vector<T*>& before, const std::vector<std::unique_ptr<T>>& after)
{
    ZVSMIndexTable table;
    for (uint32_t i = 0; i < before.size(); ++i)
        for (uint32_t j = 0; j < after.size(); ++j)
            if (after[j].get() == before[i]) {
                table[i] = j;
                break;
            }
    return table;
}

// ---- create ----

ZVSMTrigger* ZVScenarioManager::NewTrigger(uint32_t p)
{
    const auto before = Snapshot(mTriggers);
    auto t = std::make_unique<ZVSMTrigger>();
    // The name takes the counter before it is advanced and the serial takes it after: with the
    // counter at 4, the name shows 4 and the serial is 5.
    t->mName = Format(ZVSMString(30540), mNextTriggerSerial);
    t->mSerialNumber = ++mNextTriggerSerial;
    ZVSMTrigger* made = t.get();
    InsertAt(mTriggers, p, std::move(t));
    // Inserting shifts the elements behind the new one, so index references to them have to be
    // translated before anything else uses them.
    RemapTriggers(TableOf(before, mTriggers));
    return made;
}

ZVSMCondition* ZVScenarioManager::NewCondition(uint32_t p)
{
    const auto before = Snapshot(mConditions);
    auto c = std::make_unique<ZVSMCondition>();
    c->mName = UWideString(("<Condition" + std::to_string(mNextConditionSerial) + ">").c_str());
    c->mSerialNumber = ++mNextConditionSerial;
    ZVSMCondition* made = c.get();
    // The position is clamped to the ordinary conditions. With three built-ins and the object
    // block starting at 7, a request for 0 gives 3, 5 stays 5, and 20 gives 7. Inserting at 7
    // pushes the block back by one, so the new condition still stands in front of it.
    InsertAt(mConditions, std::max(kBuiltInConditions, std::min(p, GetObjectConditionBlockStart())), std::move(c));
    RemapConditions(TableOf(before, mConditions));
    return made;
}

ZVSMEffect* ZVScenarioManager::NewEffect(uint32_t p)
{
    const auto before = Snapshot(mEffects);
    auto e = std::make_unique<ZVSMEffect>();
    e->mName = UWideString(("<Effect" + std::to_string(mNextEffectSerial) + ">").c_str());
    e->mSerialNumber = ++mNextEffectSerial;
    ZVSMEffect* made = e.get();
    // The same clamp as for conditions, with the camera-effect block as the upper limit.
    InsertAt(mEffects, std::max(kBuiltInEffects, std::min(p, GetCameraEffectBlockStart())), std::move(e));
    RemapEffects(TableOf(before, mEffects));
    return made;
}

// Inserts the object, translates the old references, then adds the paired condition. That order
// matters: AddObjectCondition stores the object's new index, which RemapObjects would otherwise
// take for an old one and translate again.
ZVSMObject* ZVScenarioManager::NewObject(uint32_t p)
{
    const auto before = Snapshot(mObjects);
    auto o = std::make_unique<ZVSMObject>();
    o->mSerialNumber = ++mNextObjectSerial;
    ZVSMObject* made = o.get();
    // Only the lower bound needs clamping, because objects have no block behind them and InsertAt
    // appends a position that is too large.
    p = std::max(kBuiltInObjects, p);
    InsertAt(mObjects, p, std::move(o));
    RemapObjects(TableOf(before, mObjects));
    AddObjectCondition(*made);
    return made;
}

// Builds the condition that belongs to an object already in mObjects. The object must have its
// final name and place by now, since both are read here; DuplicateObject therefore renames its
// copy first.
void ZVScenarioManager::AddObjectCondition(const ZVSMObject& object)
{
    // At the object's own place in the object-condition block.
    const uint32_t index = GetObjectIndex(&object);
    const auto conditions = Snapshot(mConditions);
    auto c = std::make_unique<ZVSMCondition>();
    c->mKind = ZVSMCondition::kObject;
    c->mObject = index;
    c->mName = ObjectConditionName(object.mName);
    c->mSerialNumber = ++mNextConditionSerial;
    // Built-in objects have no place in the block, so their count is subtracted. If the block
    // starts at 10 and there are two built-in objects, object 4 gets its condition at 10 + 4 - 2 =
    // 12. The move methods find conditions by the same sum.
    InsertAt(mConditions, GetObjectConditionBlockStart() + index - kBuiltInObjects, std::move(c));
    RemapConditions(TableOf(conditions, mConditions));
}

ZVSMArea* ZVScenarioManager::NewArea(uint32_t p)
{
    const auto before = Snapshot(mAreas);
    auto r = std::make_unique<ZVSMArea>();
    r->mName = Format(ZVSMString(30541), mNextAreaSerial);
    r->mSerialNumber = ++mNextAreaSerial;
    ZVSMArea* made = r.get();
    // Areas have no paired elements and no block at the end, so keeping behind the built-ins is
    // the one restriction.
    InsertAt(mAreas, std::max(kBuiltInAreas, p), std::move(r));
    RemapAreas(TableOf(before, mAreas));
    return made;
}

// Creates a path together with the player-view effect that shows it. The path goes in and is
// remapped first, so the effect can store the path's final index.
ZVSMCameraPath* ZVScenarioManager::NewCameraPath(uint32_t p)
{
    const auto before = Snapshot(mCameraPaths);
    auto path = std::make_unique<ZVSMCameraPath>();
    path->mName = UWideString(("<" + std::string(static_cast<const char*>(ZVSMString(13010))) +
                               std::to_string(mNextCameraPathNumber++) + ">")
                                  .c_str());
    ZVSMCameraPath* made = path.get();
    // InsertAt would append a large position by itself, but p is used again as the effect's path
    // index and as its offset in the block. With three paths, a request for 9 must become 3 in all
    // of these places.
    p = std::min<uint32_t>(p, uint32_t(mCameraPaths.size()));
    InsertAt(mCameraPaths, p, std::move(path));
    RemapCameraPaths(TableOf(before, mCameraPaths));
    // Its camera effect, at the same place in the camera-effect block.
    const auto effects = Snapshot(mEffects);
    auto e = std::make_unique<ZVSMEffect>();
    e->mFamily = ZVSMEffect::kPlayer;
    e->mPlayerKind = ZVSMEffect::kPlayerView;
    e->mFlag = 1;
    // This value ties the effect to its path: DeleteCameraPath searches by it and SortCameraPaths
    // orders by it.
    e->mValueA = p;
    e->mName = UWideString((std::string(static_cast<const char*>(made->mName)) + "<0>").c_str());
    e->mSerialNumber = ++mNextEffectSerial;
    // Path p has its effect at block start plus p, the arrangement the path moves rely on.
    InsertAt(mEffects, GetCameraEffectBlockStart() + p, std::move(e));
    RemapEffects(TableOf(effects, mEffects));
    return made;
}

// ---- duplicate ----

ZVSMTrigger* ZVScenarioManager::DuplicateTrigger(uint32_t i)
{
    if (i >= mTriggers.size()) return nullptr;
    const auto before = Snapshot(mTriggers);
    // The copy constructor takes over the source's settings; the name and serial are then replaced
    // so the two can be told apart.
    auto t = std::make_unique<ZVSMTrigger>(*mTriggers[i]);
    t->mName = CopyName(mTriggers[i]->mName, true);
    t->mSerialNumber = ++mNextTriggerSerial;
    ZVSMTrigger* made = t.get();
    // The copy goes directly behind its source, so the source keeps index i and later triggers
    // move up by one.
    InsertAt(mTriggers, i + 1, std::move(t));
    RemapTriggers(TableOf(before, mTriggers));
    return made;
}

ZVSMCondition* ZVScenarioManager::DuplicateCondition(uint32_t i)
{
    // The built-ins and object conditions come with their elements.
    if (i < kBuiltInConditions || i >= GetObjectConditionBlockStart()) return nullptr;
    const auto before = Snapshot(mConditions);
    auto c = std::make_unique<ZVSMCondition>(*mConditions[i]);
    c->mName = CopyName(mConditions[i]->mName, false);
    c->mSerialNumber = ++mNextConditionSerial;
    ZVSMCondition* made = c.get();
    InsertAt(mConditions, i + 1, std::move(c));
    RemapConditions(TableOf(before, mConditions));
    return made;
}

// An index inside the camera-effect block stands for the last ordinary effect, so the copy lands
// in front of the block and camera effects stay one to a path.
ZVSMEffect* ZVScenarioManager::DuplicateEffect(uint32_t i)
{
    if (i < kBuiltInEffects || i >= mEffects.size()) return nullptr;
    const uint32_t block = GetCameraEffectBlockStart();
    if (i >= block) i = block - 1;
    // With no ordinary effects the block starts right behind the built-ins, and block - 1 is then
    // a built-in, which must not be copied.
    if (i < kBuiltInEffects) return nullptr;
    const auto before = Snapshot(mEffects);
    auto e = std::make_unique<ZVSMEffect>(*mEffects[i]);
    e->mName = CopyName(mEffects[i]->mName, false);
    e->mSerialNumber = ++mNextEffectSerial;
    ZVSMEffect* made = e.get();
    InsertAt(mEffects, i + 1, std::move(e));
    RemapEffects(TableOf(before, mEffects));
    return made;
}

// Copying an object also creates a condition for the copy, in the same order as NewObject: insert,
// remap, then add the condition.
ZVSMObject* ZVScenarioManager::DuplicateObject(uint32_t i)
{
    if (i < kBuiltInObjects || i >= mObjects.size()) return nullptr;
    const auto before = Snapshot(mObjects);
    auto o = std::make_unique<ZVSMObject>(*mObjects[i]);
    o->mName = CopyName(mObjects[i]->mName, false);
    o->mSerialNumber = ++mNextObjectSerial;
    ZVSMObject* made = o.get();
    InsertAt(mObjects, i + 1, std::move(o));
    RemapObjects(TableOf(before, mObjects));
    AddObjectCondition(*made);
    return made;
}

ZVSMArea* ZVScenarioManager::DuplicateArea(uint32_t i)
{
    if (i < kBuiltInAreas || i >= mAreas.size()) return nullptr;
    const auto before = Snapshot(mAreas);
    auto r = std::make_unique<ZVSMArea>(*mAreas[i]);
    r->mName = CopyName(mAreas[i]->mName, true);
    // The counter advances by two here. From 5, the copy gets serial 6 and the counter ends at 7,
    // so the next new area gets 8.
    r->mSerialNumber = mNextAreaSerial + 1;
    mNextAreaSerial += 2;
    ZVSMArea* made = r.get();
    InsertAt(mAreas, i + 1, std::move(r));
    RemapAreas(TableOf(before, mAreas));
    return made;
}

// ---- delete ----

bool ZVScenarioManager::DeleteTrigger(uint32_t i)
{
    if (i >= mTriggers.size()) return false;
    mTriggers.erase(mTriggers.begin() + i);
    ReplaceTriggerReference(i, kzvSMNone);
    return true;
}

bool ZVScenarioManager::DeleteCondition(uint32_t i)
{
    // The built-ins stay where every reference falls back to them; an
    // object's condition goes with its object.
    if (i < kBuiltInConditions || i >= GetObjectConditionBlockStart()) return false;
    EraseCondition(i);
    return true;
}

// Does the removal without checking the index or the block, so that DeleteObject can remove an
// object condition, which DeleteCondition refuses. Callers must pass a valid index.
void ZVScenarioManager::EraseCondition(uint32_t i)
{
    mConditions.erase(mConditions.begin() + i);
    ReplaceConditionReference(i, kzvSMNone);
}

bool ZVScenarioManager::DeleteEffect(uint32_t i)
{
    // A camera path's effect goes with its path.
    if (i < kBuiltInEffects || i >= GetCameraEffectBlockStart()) return false;
    EraseEffect(i);
    return true;
}

// The unchecked counterpart for effects; DeleteCameraPath uses it to remove a path's effect.
void ZVScenarioManager::EraseEffect(uint32_t i)
{
    mEffects.erase(mEffects.begin() + i);
    ReplaceEffectReference(i, kzvSMNone);
}

bool ZVScenarioManager::DeleteObject(uint32_t i)
{
    if (i < kBuiltInObjects || i >= mObjects.size()) return false;
    mObjects.erase(mObjects.begin() + i);
    // The condition is found by the object index it stores. This has to come before
    // ReplaceObjectReference, because until then the stored indices are still the old ones and i
    // still means the deleted object.
    for (uint32_t c = kBuiltInConditions; c < mConditions.size(); ++c)
        if (mConditions[c]->mKind == ZVSMCondition::kObject && mConditions[c]->mObject == i) {
            // Erasing shifts the rest of the list, and an object has one condition, so the search
            // stops here.
            EraseCondition(c);
            break;
        }
    ReplaceObjectReference(i, kzvSMNone);
    return true;
}

bool ZVScenarioManager::DeleteArea(uint32_t i)
{
    if (i < kBuiltInAreas || i >= mAreas.size()) return false;
    mAreas.erase(mAreas.begin() + i);
    ReplaceAreaReference(i, kzvSMNone);
    return true;
}

bool ZVScenarioManager::DeleteCameraPath(uint32_t i)
{
    if (i >= mCameraPaths.size()) return false;
    // Path display is off while the path is gone but its effect is still there, then returns to
    // its earlier setting.
    const uint8_t shown = mShowCameraPaths;
    mShowCameraPaths = 0;
    mCameraPaths.erase(mCameraPaths.begin() + i);
    for (uint32_t e = GetCameraEffectBlockStart(); e < mEffects.size(); ++e)
        if (mEffects[e]->IsCameraEffect() && mEffects[e]->mValueA == i) {
            EraseEffect(e);
            break;
        }
    mShowCameraPaths = shown;
    ReplaceCameraPathReference(i, kzvSMNone);
    return true;
}

// ---- move ----

void ZVScenarioManager::MoveTriggerUp(uint32_t i)
{
    if (i == 0 || i >= mTriggers.size()) return;
    std::swap(mTriggers[i], mTriggers[i - 1]);
    ReplaceTriggerReference(i, i - 1);
}

void ZVScenarioManager::MoveTriggerDown(uint32_t i)
{
    if (i + 1 >= mTriggers.size()) return;
    std::swap(mTriggers[i], mTriggers[i + 1]);
    ReplaceTriggerReference(i, i + 1);
}

void ZVScenarioManager::MoveConditionUp(uint32_t i)
{
    // Up only among the ordinary conditions (the built-ins stay in 0-2).
    if (i <= kBuiltInConditions || i >= GetObjectConditionBlockStart()) return;
    std::swap(mConditions[i], mConditions[i - 1]);
    ReplaceConditionReference(i, i - 1);
}

void ZVScenarioManager::MoveConditionDown(uint32_t i)
{
    // The last ordinary condition stays put, since its lower neighbour is the first object
    // condition.
    if (i < kBuiltInConditions || i + 1 >= GetObjectConditionBlockStart()) return;
    std::swap(mConditions[i], mConditions[i + 1]);
    ReplaceConditionReference(i, i + 1);
}

void ZVScenarioManager::MoveEffectUp(uint32_t i)
{
    const uint32_t block = GetCameraEffectBlockStart();
    // The effect at the block start may not move up, as that would put a camera effect among the
    // ordinary ones. The first ordinary effect likewise may not pass a built-in.
    if (i <= kBuiltInEffects || i >= mEffects.size() || i == block) return;
    std::swap(mEffects[i], mEffects[i - 1]);
    ReplaceEffectReference(i, i - 1);
}

void ZVScenarioManager::MoveEffectDown(uint32_t i)
{
    const uint32_t block = GetCameraEffectBlockStart();
    // The last ordinary effect sits at block - 1 and may not move down into the camera-effect
    // block.
    if (i < kBuiltInEffects || i + 1 >= mEffects.size() || i + 1 == block) return;
    std::swap(mEffects[i], mEffects[i + 1]);
    ReplaceEffectReference(i, i + 1);
}

// Moves the object's condition in step with the object, so that the condition block keeps the
// objects' order. Both lists have their references updated, since a condition and an object have
// unrelated indices.
void ZVScenarioManager::MoveObjectUp(uint32_t i)
{
    if (i <= kBuiltInObjects || i >= mObjects.size()) return;
    const uint32_t block = GetObjectConditionBlockStart();
    // The first ordinary object has the first condition of the block. With the block at 10 and two
    // built-in objects, object 4 has condition 12, which changes places with 11.
    const uint32_t c = block + i - kBuiltInObjects;
    if (c < mConditions.size() && c - 1 >= block) {
        std::swap(mConditions[c], mConditions[c - 1]);
        ReplaceConditionReference(c, c - 1);
    }
    std::swap(mObjects[i], mObjects[i - 1]);
    ReplaceObjectReference(i, i - 1);
}

void ZVScenarioManager::MoveObjectDown(uint32_t i)
{
    if (i < kBuiltInObjects || i + 1 >= mObjects.size()) return;
    const uint32_t block = GetObjectConditionBlockStart();
    const uint32_t c = block + i - kBuiltInObjects;
    // The condition below must exist before the swap; the object check above covers mObjects
    // alone.
    if (c + 1 < mConditions.size()) {
        std::swap(mConditions[c], mConditions[c + 1]);
        ReplaceConditionReference(c, c + 1);
    }
    std::swap(mObjects[i], mObjects[i + 1]);
    ReplaceObjectReference(i, i + 1);
}

void ZVScenarioManager::MoveAreaUp(uint32_t i)
{
    // The first ordinary area is refused as well, because moving it up would displace a built-in.
    if (i <= kBuiltInAreas || i >= mAreas.size()) return;
    std::swap(mAreas[i], mAreas[i - 1]);
    ReplaceAreaReference(i, i - 1);
}

void ZVScenarioManager::MoveAreaDown(uint32_t i)
{
    if (i < kBuiltInAreas || i + 1 >= mAreas.size()) return;
    std::swap(mAreas[i], mAreas[i + 1]);
    ReplaceAreaReference(i, i + 1);
}

void ZVScenarioManager::MoveCameraPathUp(uint32_t i)
{
    if (i == 0 || i >= mCameraPaths.size()) return;
    // Effects in the block stand in path order, so path i has its effect at block start plus i. As
    // i is at least 1 here, the neighbour at e - 1 still lies within the block.
    const uint32_t e = GetCameraEffectBlockStart() + i;
    if (e < mEffects.size()) {
        std::swap(mEffects[e], mEffects[e - 1]);
        ReplaceEffectReference(e, e - 1);
    }
    std::swap(mCameraPaths[i], mCameraPaths[i - 1]);
    ReplaceCameraPathReference(i, i - 1);
}

void ZVScenarioManager::MoveCameraPathDown(uint32_t i)
{
    if (i + 1 >= mCameraPaths.size()) return;
    const uint32_t e = GetCameraEffectBlockStart() + i;
    // Checked on its own, because the test on the path list says nothing about the length of
    // mEffects.
    if (e + 1 < mEffects.size()) {
        std::swap(mEffects[e], mEffects[e + 1]);
        ReplaceEffectReference(e, e + 1);
    }
    std::swap(mCameraPaths[i], mCameraPaths[i + 1]);
    ReplaceCameraPathReference(i, i + 1);
}

// ---- sort ----

void ZVScenarioManager::SortTriggers()
{
    const auto before = Snapshot(mTriggers);
    std::stable_sort(mTriggers.begin(), mTriggers.end(), ByName<ZVSMTrigger>);
    RemapTriggers(TableOf(before, mTriggers));
}

void ZVScenarioManager::SortConditions()
{
    const auto before = Snapshot(mConditions);
    // The range ends at the block start: sorting object conditions by name would break their match
    // with the object order.
    std::stable_sort(mConditions.begin() + kBuiltInConditions, mConditions.begin() + GetObjectConditionBlockStart(),
                     ByName<ZVSMCondition>);
    RemapConditions(TableOf(before, mConditions));
}

void ZVScenarioManager::SortEffects()
{
    const auto before = Snapshot(mEffects);
    // Built-ins in front and camera effects behind are left out of the range, so both keep their
    // indices.
    std::stable_sort(mEffects.begin() + kBuiltInEffects, mEffects.begin() + GetCameraEffectBlockStart(), ByName<ZVSMEffect>);
    RemapEffects(TableOf(before, mEffects));
}

// Works in two passes, each with its own snapshot and table. The second pass compares the object
// indices stored in the conditions, so RemapObjects must already have brought those up to date;
// with old indices the block would keep the old order.
void ZVScenarioManager::SortObjects()
{
    const auto before = Snapshot(mObjects);
    std::stable_sort(mObjects.begin() + kBuiltInObjects, mObjects.end(), ByName<ZVSMObject>);
    RemapObjects(TableOf(before, mObjects));
    // The object conditions follow their objects' new order.
    const auto conditions = Snapshot(mConditions);
    std::stable_sort(mConditions.begin() + GetObjectConditionBlockStart(), mConditions.end(),
                     [](const auto& a, const auto& b) { return a->mObject < b->mObject; });
    RemapConditions(TableOf(conditions, mConditions));
}

void ZVScenarioManager::SortAreas()
{
    const auto before = Snapshot(mAreas);
    std::stable_sort(mAreas.begin() + kBuiltInAreas, mAreas.end(), ByName<ZVSMArea>);
    RemapAreas(TableOf(before, mAreas));
}

// Sorts the paths by name, then brings the effect block into the same order by the path index each
// effect stores. As with objects, the first remap has to be finished before that index is
// compared.
void ZVScenarioManager::SortCameraPaths()
{
    const auto before = Snapshot(mCameraPaths);
    std::stable_sort(mCameraPaths.begin(), mCameraPaths.end(), ByName<ZVSMCameraPath>);
    RemapCameraPaths(TableOf(before, mCameraPaths));
    const auto effects = Snapshot(mEffects);
    std::stable_sort(mEffects.begin() + GetCameraEffectBlockStart(), mEffects.end(),
                     [](const auto& a, const auto& b) { return a->mValueA < b->mValueA; });
    RemapEffects(TableOf(effects, mEffects));
}

// ---- names ----

std::vector<UWideString> ZVScenarioManager::GetTriggerNames() const
{
    std::vector<UWideString> out;
    for (const auto& t : mTriggers) out.push_back(Listed(*t, mShowSerialNumbers != 0));
    return out;
}

// Leaves out built-ins and object conditions. Since the object conditions come last, entry k of
// the result is condition k + kBuiltInConditions.
std::vector<UWideString> ZVScenarioManager::GetConditionNames() const
{
    std::vector<UWideString> out;
    for (uint32_t i = kBuiltInConditions; i < mConditions.size(); ++i)
        if (mConditions[i]->mKind != ZVSMCondition::kObject) out.push_back(Listed(*mConditions[i], mShowSerialNumbers != 0));
    return out;
}

std::vector<UWideString> ZVScenarioManager::GetAllConditionNames() const
{
    std::vector<UWideString> out;
    for (const auto& c : mConditions) {
        // An object condition is named from its object's present name and not from its own stored
        // one, so a renamed object shows correctly. If the object is not found, the stored name is
        // listed instead.
        const ZVSMObject* o = c->mKind == ZVSMCondition::kObject ? GetObject(c->mObject) : nullptr;
        out.push_back(o != nullptr ? ObjectConditionName(o->mName) : Listed(*c, mShowSerialNumbers != 0));
    }
    return out;
}

std::vector<UWideString> ZVScenarioManager::GetEffectNames() const
{
    std::vector<UWideString> out;
    // Stops at the camera-effect block, so entry k is effect k + kBuiltInEffects.
    for (uint32_t i = kBuiltInEffects; i < GetCameraEffectBlockStart(); ++i) out.push_back(Listed(*mEffects[i], mShowSerialNumbers != 0));
    return out;
}

std::vector<UWideString> ZVScenarioManager::GetAllEffectNames() const
{
    std::vector<UWideString> out;
    for (const auto& e : mEffects) out.push_back(Listed(*e, mShowSerialNumbers != 0));
    return out;
}

// View effects may be scattered through the list, so an entry's position here is not an effect
// index; GetNthViewEffectIndex does that kind of translation.
std::vector<UWideString> ZVScenarioManager::GetViewEffectNames() const
{
    std::vector<UWideString> out;
    for (uint32_t i = kBuiltInEffects; i < mEffects.size(); ++i)
        if (mEffects[i]->IsViewEffect()) out.push_back(Listed(*mEffects[i], mShowSerialNumbers != 0));
    return out;
}

std::vector<UWideString> ZVScenarioManager::GetObjectNames() const
{
    std::vector<UWideString> out;
    for (uint32_t i = kBuiltInObjects; i < mObjects.size(); ++i) out.push_back(Listed(*mObjects[i], mShowSerialNumbers != 0));
    return out;
}

std::vector<UWideString> ZVScenarioManager::GetAllObjectNames() const
{
    std::vector<UWideString> out;
    for (const auto& o : mObjects) out.push_back(Listed(*o, mShowSerialNumbers != 0));
    return out;
}

std::vector<UWideString> ZVScenarioManager::GetAreaNames() const
{
    std::vector<UWideString> out;
    for (uint32_t i = kBuiltInAreas; i < mAreas.size(); ++i) out.push_back(Listed(*mAreas[i], mShowSerialNumbers != 0));
    return out;
}

std::vector<UWideString> ZVScenarioManager::GetAllAreaNames() const
{
    std::vector<UWideString> out;
    for (const auto& r : mAreas) out.push_back(Listed(*r, mShowSerialNumbers != 0));
    return out;
}

std::vector<UWideString> ZVScenarioManager::GetCameraPathNames() const
{
    std::vector<UWideString> out;
    // Path names are listed plain, whatever mShowSerialNumbers says.
    for (const auto& p : mCameraPaths) out.push_back(p->mName);
    return out;
}

// Turns an effect index into a position among the view effects. With view effects at 4, 7 and 9, n
// = 7 gives 1. An n beyond the list counts the whole list.
uint32_t ZVScenarioManager::CountViewEffectsBefore(uint32_t n) const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < n && i < mEffects.size(); ++i)
        if (mEffects[i]->IsViewEffect()) ++count;
    return count;
}

// The reverse of CountViewEffectsBefore: with view effects at 4, 7 and 9, k = 1 gives 7. If there
// are too few, the result is the list size, which is not a valid index, so callers must check for
// it.
uint32_t ZVScenarioManager::GetNthViewEffectIndex(uint32_t k) const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < mEffects.size(); ++i)
        if (mEffects[i]->IsViewEffect() && count++ == k) return i;
    return uint32_t(mEffects.size());
}

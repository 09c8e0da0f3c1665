/*
 * Turns the TOML description of a scenario into the lists of a ZVScenarioManager. Rows walks the
 * tables of one kind, a FieldTable sets an element's plain fields by name, and the Read functions
 * take the keys that need more than a plain assignment. They share one Reader, which holds the
 * manager, the unit names read so far and the place for error messages. The kinds are read in an
 * order that lets names resolve: units first, then objectives, areas, objects, camera paths, bare
 * triggers, conditions and effects, and last the effects' answers and the triggers' contents. A
 * failure stops the reading and leaves what was already made in the manager.
 */
#include "tools/datakit/DKScenarioTables.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

// What a key's value names: a plain number, or an element of a list by
// its name (a number is taken as the index itself).
enum class Ref { kNone, kArea, kObject, kCondition, kEffect, kTrigger, kObjective, kCameraPath, kUnit };

// The state of one reading. It holds references to the source's name, the manager and the error
// text, so these must outlive it. Rows sets kind and row, ReadUnits fills unitNames, and Number
// looks names up in whatever the manager holds at that moment.
struct Reader {
    const std::string& where;
    ZVScenarioManager& manager;
    std::string& error;
    std::string kind;
    // Counted from 1 for the messages; 0 while the list itself, not one of its rows, is being
    // checked.
    size_t row = 0;
    // The [[unit]] rows' names and world ids.
    std::vector<std::string> unitNames;
    // Indexed by row like unitNames, but it may be shorter or empty; UnitList then falls back on
    // the row's number.
    std::vector<uint32_t> unitIds;

    bool Fail(const toml::node& at, const std::string& text)
    {
        error = where + ":" + std::to_string(at.source().begin.line) + ": [[" + kind + "]] row " + std::to_string(row) + ": " + text;
        return false;
    }

    // The names stand in index order, so a position in the result is the element's index. The list
    // is made anew on each call and therefore includes elements added a moment ago, such as the
    // one whose row is being read.
    std::vector<UWideString> NamesOf(Ref ref) const
    {
        std::vector<UWideString> names;
        // Serves the lists whose elements are reached through pointers. Objectives are held by
        // value and unit names are narrow strings, so these have loops of their own below.
        auto collect = [&](const auto& list) {
            for (const auto& e : list) names.push_back(e->mName);
        };
        switch (ref) {
        case Ref::kArea: collect(manager.mAreas); break;
        case Ref::kObject: collect(manager.mObjects); break;
        case Ref::kCondition: collect(manager.mConditions); break;
        case Ref::kEffect: collect(manager.mEffects); break;
        case Ref::kTrigger: collect(manager.mTriggers); break;
        case Ref::kObjective:
            for (const ZVSMObjective& o : manager.mMediaStrings.mObjectives) names.push_back(o.mName);
            break;
        case Ref::kCameraPath:
            for (const auto& p : manager.mCameraPaths) names.push_back(p->mName);
            break;
        case Ref::kUnit:
            for (const std::string& n : unitNames) names.push_back(UWideString(n.c_str()));
            break;
        case Ref::kNone: break;
        }
        return names;
    }

    // A number in [low, high], or an element's index by its name.
    bool Number(const toml::node& n, Ref ref, int64_t low, int64_t high, int64_t& out)
    {
        // A text counts as a name only where the field refers to a list. Elsewhere it falls
        // through to the number test and is refused there. The limits low and high do not apply to
        // a name, since its index comes from the list itself.
        if (const auto* s = n.as_string(); s != nullptr && ref != Ref::kNone) {
            const std::vector<UWideString> names = NamesOf(ref);
            const UWideString wanted(s->get().c_str());
            // The first match wins, so of two elements with the same name the later one can be
            // reached only by its number.
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == wanted) {
                    // An effect names objective i as i + 2 (0 none, 1 all).
                    out = int64_t(i) + (ref == Ref::kObjective ? 2 : 0);
                    return true;
                }
            return Fail(n, "no element is called \"" + s->get() + "\"");
        }
        // Lets switches be written as true and false, which become 1 and 0.
        if (const auto* b = n.as_boolean()) {
            out = b->get() ? 1 : 0;
            return true;
        }
        // A number is taken as written, without the shift that names of objectives get: the third
        // objective is 4 by number, as its name gives 2 + 2.
        const std::optional<int64_t> v = n.value<int64_t>();
        if (!v || *v < low || *v > high) return Fail(n, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        out = *v;
        return true;
    }
};

// The fields a record's table may set, by their names.
template <class R>
struct FieldTable {
    // Each setter checks its node, writes one member and returns true, or sets the error through
    // the Reader and returns false.
    std::map<std::string, std::function<bool(Reader&, const toml::node&, R&)>> fields;

    // With a ref the value may also be an element's name, which must exist by then. A number is
    // bounded only by 32 bits, so it can refer to an element of a row that is still to be read.
    void U32(const char* name, uint32_t R::*m, Ref ref = Ref::kNone)
    {
        fields[name] = [m, ref](Reader& r, const toml::node& n, R& e) {
            int64_t v = 0;
            if (!r.Number(n, ref, 0, 0xFFFFFFFFll, v)) return false;
            e.*m = uint32_t(v);
            return true;
        };
    }
    // For fields that may be negative; these take no names.
    void I32(const char* name, int32_t R::*m)
    {
        fields[name] = [m](Reader& r, const toml::node& n, R& e) {
            int64_t v = 0;
            if (!r.Number(n, Ref::kNone, INT32_MIN, INT32_MAX, v)) return false;
            e.*m = int32_t(v);
            return true;
        };
    }
    // Used for the switches as well, which is why true and false are welcome here.
    void U8(const char* name, uint8_t R::*m)
    {
        fields[name] = [m](Reader& r, const toml::node& n, R& e) {
            int64_t v = 0;
            if (!r.Number(n, Ref::kNone, 0, 255, v)) return false;
            e.*m = uint8_t(v);
            return true;
        };
    }
    // Whole numbers are accepted too, so 30 reads as 30.0. TOML can spell inf and nan, and a nan
    // would pass the comparison with 1.0e9, hence the separate test for finite values.
    void F32(const char* name, float R::*m)
    {
        fields[name] = [m](Reader& r, const toml::node& n, R& e) {
            const std::optional<double> v = n.value<double>();
            if (!v || !std::isfinite(*v) || std::fabs(*v) > 1.0e9) return r.Fail(n, "a finite number");
            e.*m = float(*v);
            return true;
        };
    }
    // Takes strings only: a bare number is refused and not turned into its digits.
    void Text(const char* name, UWideString R::*m)
    {
        fields[name] = [m](Reader& r, const toml::node& n, R& e) {
            const auto* s = n.as_string();
            if (s == nullptr) return r.Fail(n, "a text");
            e.*m = UWideString(s->get().c_str());
            return true;
        };
    }

    // Walks the keys the row has, so a field left out keeps the value the new element came with.
    // Keys in handled are skipped because the caller reads them itself. When a key fails, fields
    // set before it stay set.
    bool Apply(Reader& r, const toml::table& t, R& e, const std::vector<std::string>& handled = {}) const
    {
        for (const auto& [key, node] : t) {
            const std::string k(key.str());
            // Must come before the lookup: a key like "rectangle" has no entry in fields and would
            // be refused as unknown.
            if (std::find(handled.begin(), handled.end(), k) != handled.end()) continue;
            const auto f = fields.find(k);
            // An unknown key is an error and not ignored, so a misspelt field does not silently
            // keep its default.
            if (f == fields.end()) return r.Fail(node, "no field \"" + k + "\"");
            if (!f->second(r, node, e)) return false;
        }
        return true;
    }
};

// The table is filled once, on the first call, and shared by all rows after that. The other field
// tables below work the same way. A new field of the element can be set from a description once it
// has its line here.
const FieldTable<ZVSMArea>& AreaFields()
{
    static const FieldTable<ZVSMArea> t = [] {
        FieldTable<ZVSMArea> f;
        f.Text("mName", &ZVSMArea::mName);
        f.Text("mSecondText", &ZVSMArea::mSecondText);
        f.U32("mKind", &ZVSMArea::mKind);
        f.U32("mCombination", &ZVSMArea::mCombination);
        return f;
    }();
    return t;
}

// mRelatedObject, mSourceObject and units are absent on purpose: ReadObject hands them to the
// object's setters, and passes their keys to Apply as handled.
const FieldTable<ZVSMObject>& ObjectFields()
{
    static const FieldTable<ZVSMObject> t = [] {
        FieldTable<ZVSMObject> f;
        f.Text("mName", &ZVSMObject::mName);
        f.U32("mOwners", &ZVSMObject::mOwners);
        f.U32("mClassGroup", &ZVSMObject::mClassGroup);
        f.U32("mUnitClass", &ZVSMObject::mUnitClass);
        f.Text("mMinimumCount", &ZVSMObject::mMinimumCount);
        f.Text("mMaximumCount", &ZVSMObject::mMaximumCount);
        // Areas are read before objects, so an area can be given by its name.
        f.U32("mArea", &ZVSMObject::mArea, Ref::kArea);
        f.U32("mNearnessMode", &ZVSMObject::mNearnessMode);
        f.U32("mAttribute", &ZVSMObject::mAttribute);
        f.I32("mAttributeMinimum", &ZVSMObject::mAttributeMinimum);
        f.I32("mAttributeMaximum", &ZVSMObject::mAttributeMaximum);
        f.U32("mVisibilityPlayers", &ZVSMObject::mVisibilityPlayers);
        f.U32("mStateCode", &ZVSMObject::mStateCode);
        f.U32("mSelectionPlayers", &ZVSMObject::mSelectionPlayers);
        f.U32("mAreaTest", &ZVSMObject::mAreaTest);
        f.U32("mNearnessTest", &ZVSMObject::mNearnessTest);
        f.U32("mAttributeTest", &ZVSMObject::mAttributeTest);
        f.U32("mVisibilityTest", &ZVSMObject::mVisibilityTest);
        f.U32("mStateTest", &ZVSMObject::mStateTest);
        f.U32("mSelectionTest", &ZVSMObject::mSelectionTest);
        f.U8("mResolved", &ZVSMObject::mResolved);
        f.U8("mDynamic", &ZVSMObject::mDynamic);
        f.U8("mAttributeAsPercent", &ZVSMObject::mAttributeAsPercent);
        f.U8("mExcludeClass", &ZVSMObject::mExcludeClass);
        f.U8("mExcludeGroup", &ZVSMObject::mExcludeGroup);
        f.U8("mExcludeSource", &ZVSMObject::mExcludeSource);
        f.U8("mExcludeOwners", &ZVSMObject::mExcludeOwners);
        return f;
    }();
    return t;
}

// Two fields refer to other elements, mObject and mTrigger; the rest take plain numbers, switches
// or texts.
const FieldTable<ZVSMCondition>& ConditionFields()
{
    static const FieldTable<ZVSMCondition> t = [] {
        FieldTable<ZVSMCondition> f;
        f.Text("mName", &ZVSMCondition::mName);
        f.Text("mSecondText", &ZVSMCondition::mSecondText);
        f.Text("mChatText", &ZVSMCondition::mChatText);
        f.U32("mKind", &ZVSMCondition::mKind);
        f.U32("mComparison", &ZVSMCondition::mComparison);
        f.U32("mDifficulty", &ZVSMCondition::mDifficulty);
        f.U32("mStance", &ZVSMCondition::mStance);
        f.U32("mItemA", &ZVSMCondition::mItemA);
        f.U32("mItemB", &ZVSMCondition::mItemB);
        f.U32("mTechnology", &ZVSMCondition::mTechnology);
        f.U32("mAmount", &ZVSMCondition::mAmount);
        f.U32("mObject", &ZVSMCondition::mObject, Ref::kObject);
        f.U32("mPlayersA", &ZVSMCondition::mPlayersA);
        f.U32("mPlayersB", &ZVSMCondition::mPlayersB);
        f.U32("mEarliestSecond", &ZVSMCondition::mEarliestSecond);
        f.U32("mLatestSecond", &ZVSMCondition::mLatestSecond);
        f.U32("mHour", &ZVSMCondition::mHour);
        // Works for a trigger of any row, since all triggers are made and named before the first
        // condition is read.
        f.U32("mTrigger", &ZVSMCondition::mTrigger, Ref::kTrigger);
        f.U8("mTestActive", &ZVSMCondition::mTestActive);
        f.U8("mTestFired", &ZVSMCondition::mTestFired);
        f.U8("mTestDifficulty", &ZVSMCondition::mTestDifficulty);
        f.U8("mTestTime", &ZVSMCondition::mTestTime);
        f.U8("mTestHour", &ZVSMCondition::mTestHour);
        f.U8("mCompareWithPlayers", &ZVSMCondition::mCompareWithPlayers);
        return f;
    }();
    return t;
}

// The fields are grouped by type and by the list they refer to, one loop for each group. The
// answers are not among them, for they may name effects of later rows and are read in a second
// pass.
const FieldTable<ZVSMEffect>& EffectFields()
{
    static const FieldTable<ZVSMEffect> t = [] {
        FieldTable<ZVSMEffect> f;
        using E = ZVSMEffect;
        // The first pair is spelled out to fix the type of the whole list, and the braces after it
        // follow that type. A list can therefore hold members of one type only; a field of another
        // type belongs in another loop.
        for (auto [name, m] : {std::pair{"mName", &E::mName}, {"mDescription", &E::mDescription}, {"mText", &E::mText},
                               {"mNewName", &E::mNewName}, {"mMediaName", &E::mMediaName}, {"mExtraText", &E::mExtraText},
                               {"mAmountText", &E::mAmountText}})
            f.Text(name, m);
        // These take numbers alone. A field that should accept an element's name has to move to a
        // group with a Ref.
        for (auto [name, m] : {std::pair{"mResourceKind", &E::mResourceKind}, {"mDiplomacyStance", &E::mDiplomacyStance},
                               {"mReserved1", &E::mReserved1}, {"mPlayers", &E::mPlayers}, {"mNewOwner", &E::mNewOwner},
                               {"mPlayer", &E::mPlayer}, {"mOtherPlayers", &E::mOtherPlayers}, {"mAIKind", &E::mAIKind},
                               {"mAIAttribute", &E::mAIAttribute}, {"mAIToggle", &E::mAIToggle}, {"mMediaKind", &E::mMediaKind},
                               {"mReserved2", &E::mReserved2}, {"mPlayerKind", &E::mPlayerKind},
                               {"mTriggerAction", &E::mTriggerAction}, {"mFamily", &E::mFamily}, {"mObjectKind", &E::mObjectKind},
                               {"mValue2", &E::mValue2}, {"mTechnology", &E::mTechnology},
                               {"mValueB", &E::mValueB}, {"mCalamity", &E::mCalamity}, {"mHour", &E::mHour}, {"mTime", &E::mTime},
                               {"mGameKind", &E::mGameKind}, {"mSeconds", &E::mSeconds}, {"mTextSlot", &E::mTextSlot},
                               {"mAttribute", &E::mAttribute}, {"mAmount", &E::mAmount}, {"mUnitClass", &E::mUnitClass},
                               {"mCode", &E::mCode}, {"mDestination", &E::mDestination}, {"mTechnologyMode", &E::mTechnologyMode},
                               {"mResourceMode", &E::mResourceMode}, {"mReserved3", &E::mReserved3},
                               {"mObjectiveAction", &E::mObjectiveAction}})
            f.U32(name, m);
        // Each of these may be an area's name or its index.
        for (auto [name, m] : {std::pair{"mAreaA", &E::mAreaA}, {"mArea", &E::mArea}, {"mTargetArea", &E::mTargetArea},
                               {"mAreaB", &E::mAreaB}})
            f.U32(name, m, Ref::kArea);
        for (auto [name, m] : {std::pair{"mObjectA", &E::mObjectA}, {"mObject", &E::mObject}, {"mTargetObject", &E::mTargetObject},
                               {"mSecondObject", &E::mSecondObject}, {"mObjectB", &E::mObjectB}})
            f.U32(name, m, Ref::kObject);
        f.U32("mTrigger", &E::mTrigger, Ref::kTrigger);
        // A View effect names its camera path.
        f.U32("mValueA", &E::mValueA, Ref::kCameraPath);
        // A name is stored with the shift of 2 that Number adds, so the first objective becomes 2.
        // The values 0 and 1 can be given only as numbers.
        f.U32("mObjective", &E::mObjective, Ref::kObjective);
        f.F32("mFloatValue", &E::mFloatValue);
        f.I32("mPlayerIndex", &E::mPlayerIndex);
        f.I32("mUnitId", &E::mUnitId);
        for (auto [name, m] : {std::pair{"mFlag", &E::mFlag}, {"mUseAreaA", &E::mUseAreaA}, {"mOption1", &E::mOption1},
                               {"mOption2", &E::mOption2}, {"mOption3", &E::mOption3}, {"mReserved4", &E::mReserved4},
                               {"mOption4", &E::mOption4}, {"mUseAreaB", &E::mUseAreaB}, {"mOption5", &E::mOption5},
                               {"mGrant", &E::mGrant}, {"mUseArea", &E::mUseArea}, {"mPersistent", &E::mPersistent}})
            f.U8(name, m);
        return f;
    }();
    return t;
}

// The conditions and effects lists are not fields here; ReadTrigger turns them into wrappers.
const FieldTable<ZVSMTrigger>& TriggerFields()
{
    static const FieldTable<ZVSMTrigger> t = [] {
        FieldTable<ZVSMTrigger> f;
        f.Text("mName", &ZVSMTrigger::mName);
        f.Text("mSecondText", &ZVSMTrigger::mSecondText);
        f.F32("mCheckInterval", &ZVSMTrigger::mCheckInterval);
        f.U32("mHoldTime", &ZVSMTrigger::mHoldTime);
        f.U8("mActive", &ZVSMTrigger::mActive);
        f.U8("mLooping", &ZVSMTrigger::mLooping);
        f.U8("mCinematic", &ZVSMTrigger::mCinematic);
        return f;
    }();
    return t;
}

// The units list is left to ReadCameraPath, which turns names into ids.
const FieldTable<ZVSMCameraPath>& CameraPathFields()
{
    static const FieldTable<ZVSMCameraPath> t = [] {
        FieldTable<ZVSMCameraPath> f;
        f.Text("mName", &ZVSMCameraPath::mName);
        f.Text("mSoundName", &ZVSMCameraPath::mSoundName);
        f.U32("mDuration", &ZVSMCameraPath::mDuration);
        f.U8("mSwitchA", &ZVSMCameraPath::mSwitchA);
        f.U8("mSwitchB", &ZVSMCameraPath::mSwitchB);
        f.U8("mUsesSound", &ZVSMCameraPath::mUsesSound);
        return f;
    }();
    return t;
}

// An objective has no keys beyond these, so its rows go through Apply alone.
const FieldTable<ZVSMObjective>& ObjectiveFields()
{
    static const FieldTable<ZVSMObjective> t = [] {
        FieldTable<ZVSMObjective> f;
        f.Text("mName", &ZVSMObjective::mName);
        f.Text("mHelp", &ZVSMObjective::mHelp);
        f.U8("mFlag", &ZVSMObjective::mFlag);
        return f;
    }();
    return t;
}

// The rows of one kind, each a table; true when there are none.
template <class F>
bool Rows(Reader& r, const toml::table& source, const char* kind, F&& each)
{
    // A missing list is no error, which makes each kind optional in a description.
    const toml::node* list = source.get(kind);
    if (list == nullptr) return true;
    // Set before the first check that can fail, so that a message names this list and not the one
    // read before it.
    r.kind = kind;
    r.row = 0;
    const toml::array* rows = list->as_array();
    if (rows == nullptr) return r.Fail(*list, "a list of [[" + std::string(kind) + "]] tables");
    for (const toml::node& node : *rows) {
        ++r.row;
        const toml::table* t = node.as_table();
        if (t == nullptr) return r.Fail(node, "a table");
        // The callback has set the error by now; the rows after the failing one are not looked at.
        if (!each(*t)) return false;
    }
    return true;
}

// Reads an array of exactly count numbers, whole or not. The limit of 1.0e7 lies below 2^24 =
// 16777216, so whole numbers stay exact as floats, and a value rounded to int32_t afterwards
// cannot overflow.
bool Floats(Reader& r, const toml::node& n, size_t count, std::vector<float>& out)
{
    const toml::array* a = n.as_array();
    if (a == nullptr || a->size() != count) return r.Fail(n, std::to_string(count) + " numbers");
    // The caller may reuse one vector: without this, ReadArea's anchor would be read from the
    // first two numbers of its rectangle.
    out.clear();
    for (const toml::node& v : *a) {
        const std::optional<double> d = v.value<double>();
        if (!d || !std::isfinite(*d) || std::fabs(*d) > 1.0e7) return r.Fail(v, "a finite number");
        out.push_back(float(*d));
    }
    return true;
}

// The shape keys come first, then the plain fields, then the link, which needs the area's own name
// and place in the list to be settled.
bool ReadArea(Reader& r, const toml::table& t)
{
    // Asks for the index after the last one, so areas keep the order of their rows and a row's
    // index can be counted from the file.
    ZVSMArea& a = *r.manager.NewArea(uint32_t(r.manager.mAreas.size()));
    std::vector<float> v;
    if (const toml::node* n = t.get("rectangle")) {
        if (!Floats(r, *n, 4, v)) return false;
        a.SetRectangle(v[0], v[1], v[2], v[3]);
    }
    if (const toml::node* n = t.get("anchor")) {
        if (!Floats(r, *n, 2, v)) return false;
        // Rounds to the nearest whole number with halves going up, also below zero: 12.5 becomes
        // 13 and -1.5 becomes -1.
        a.SetAnchor(int32_t(std::floor(v[0] + 0.5f)), int32_t(std::floor(v[1] + 0.5f)));
    }
    if (!AreaFields().Apply(r, t, a, {"rectangle", "anchor", "mLinkedArea"})) return false;
    // Apply lets any 32-bit number through, so the two enumerations are bounded here, after the
    // fields are set.
    if (a.mKind > ZVSMArea::kTown) return r.Fail(t, "mKind is 0 (rectangle), 1 (region) or 2 (town)");
    if (a.mCombination > ZVSMArea::kExclusiveOr) return r.Fail(t, "mCombination is 0 to 4");
    // By now the area is in the list, so a link reaches this area and those of earlier rows. In
    // the third row of an empty manager the index may be 0 to 2.
    if (const toml::node* n = t.get("mLinkedArea")) {
        int64_t linked = 0;
        if (!r.Number(*n, Ref::kArea, 0, int64_t(r.manager.mAreas.size()) - 1, linked)) return false;
        a.SetLinkedArea(r.manager, uint32_t(linked));
    }
    return true;
}

// A list of [[unit]] rows by their names (or row numbers from 1), as ids.
bool UnitList(Reader& r, const toml::node& n, std::vector<uint32_t>& ids)
{
    // Used for the units of camera paths and of objects. An entry that is a string is a name,
    // anything else has to be a row number.
    const toml::array* list = n.as_array();
    if (list == nullptr) return r.Fail(n, "units is a list");
    ids.clear();
    for (const toml::node& e : *list) {
        int64_t row = 0;
        if (e.as_string() != nullptr) {
            // The limits 0 and 0 are placeholders, because a name is not checked against them.
            if (!r.Number(e, Ref::kUnit, 0, 0, row)) return false;
        } else {
            if (!r.Number(e, Ref::kNone, 1, int64_t(r.unitNames.size()), row)) return false;
            // Rows count from 1 in the description, while a name already gives an index from 0.
            // This brings both to the same base.
            --row;
        }
        // Row 3 is index 2: with ids given it becomes unitIds[2], and without an id for that row
        // it becomes 3, the row's own number.
        ids.push_back(size_t(row) < r.unitIds.size() ? r.unitIds[size_t(row)] : uint32_t(row + 1));
    }
    return true;
}

// Needs the units to have been read, since the path's units are looked up in the Reader's names.
bool ReadCameraPath(Reader& r, const toml::table& t)
{
    ZVSMCameraPath& path = *r.manager.NewCameraPath(uint32_t(r.manager.mCameraPaths.size()));
    if (!CameraPathFields().Apply(r, t, path, {"units"})) return false;
    if (const toml::node* n = t.get("units"); n != nullptr && !UnitList(r, *n, path.mUnits)) return false;
    // Runs after mUnits is filled; a unit list set later would need the lengths computed again.
    path.ComputeLengths(r.manager);
    // Its camera effect takes the path's name.
    const uint32_t index = uint32_t(r.manager.mCameraPaths.size() - 1);
    r.manager.ReplaceCameraPathReference(index, index);
    return true;
}

// Plain fields are written directly, while units, name and the two object references go through
// the object's own setters, in that order.
bool ReadObject(Reader& r, const toml::table& t)
{
    ZVSMObject& o = *r.manager.NewObject(uint32_t(r.manager.mObjects.size()));
    if (!ObjectFields().Apply(r, t, o, {"mRelatedObject", "mSourceObject", "units"})) return false;
    if (const toml::node* n = t.get("units")) {
        std::vector<uint32_t> ids;
        if (!UnitList(r, *n, ids)) return false;
        o.SetUnits(ids);
    }
    // Apply wrote mName straight into the field; the setter gets the same name again, this time
    // together with the manager.
    o.SetName(r.manager, o.mName);
    // The second letter tells the two keys apart, 'R' for mRelatedObject and 'S' for
    // mSourceObject. Another key added here would need another test.
    for (const char* key : {"mRelatedObject", "mSourceObject"})
        if (const toml::node* n = t.get(key)) {
            int64_t other = 0;
            // The object itself is already listed, so it and the objects of earlier rows can be
            // named; later ones cannot.
            if (!r.Number(*n, Ref::kObject, 0, int64_t(r.manager.mObjects.size()) - 1, other)) return false;
            if (key[1] == 'R') o.SetRelatedObject(r.manager, uint32_t(other));
            else o.SetSourceObject(r.manager, uint32_t(other));
        }
    return true;
}

// A wrapper's entry: a name (or index), or a table of it with its options.
bool Entry(Reader& r, const toml::node& n, const char* key, Ref ref, int64_t& index, int64_t& option, int64_t& op)
{
    // Defaults for the short form and for options left out: no negation or delay, and -1 for no
    // operator, which ReadTrigger recognises by its test for op > 0.
    option = 0;
    op = -1;
    const toml::table* t = n.as_table();
    // The short form, as in conditions = ["Gate open", 4].
    if (t == nullptr) return r.Number(n, ref, 0, 0xFFFFFFFFll, index);
    const toml::node* what = t->get(key);
    // The long form must hold the key itself, as in { condition = "Gate open", negate = true,
    // operator = 2 }.
    if (what == nullptr) return r.Fail(n, std::string("an entry names its ") + key);
    if (!r.Number(*what, ref, 0, 0xFFFFFFFFll, index)) return false;
    for (const auto& [k, v] : *t) {
        const std::string name(k.str());
        if (name == key) continue;
        if (name == "operator") {
            // 1 or 2 only, so a stored operator cannot be mistaken for the -1 of an entry without
            // one.
            if (!r.Number(v, Ref::kNone, 1, 2, op)) return false;
        } else if (name == (ref == Ref::kCondition ? "negate" : "delay")) {
            // The one option output serves both lists: negate for a condition, delay for an
            // effect. The other list's word is refused as unknown.
            if (!r.Number(v, Ref::kNone, 0, 0x7FFFFFFF, option)) return false;
        } else return r.Fail(v, "no option \"" + name + "\"");
    }
    return true;
}

// answers = [{ text = "...", effect = NAME }, ...]: the decision dialog's
// choices, each firing its effect.
bool ReadAnswers(Reader& r, const toml::table& t, ZVSMEffect& question)
{
    const toml::node* n = t.get("answers");
    if (n == nullptr) return true;
    const toml::array* list = n->as_array();
    if (list == nullptr) return r.Fail(*n, "answers is a list");
    // Answers given in the row replace those the effect has; without the key they are left alone.
    question.mAnswers.clear();
    for (const toml::node& e : *list) {
        const toml::table* answer = e.as_table();
        if (answer == nullptr) return r.Fail(e, "an answer is a table { text = \"...\", effect = ... }");
        ZVSMEAnswer made;
        bool named = false;
        for (const auto& [k, v] : *answer) {
            const std::string key(k.str());
            if (key == "text") {
                if (v.as_string() == nullptr) return r.Fail(v, "a text");
                made.mText = UWideString(v.as_string()->get().c_str());
            } else if (key == "effect") {
                int64_t index = 0;
                // All effects exist in this pass, so the count is final and an answer can name an
                // effect of any row, its own included.
                if (!r.Number(v, Ref::kEffect, 0, int64_t(r.manager.mEffects.size()) - 1, index)) return false;
                made.mEffect = uint32_t(index);
                // Index 0 is a valid effect, so a flag, not the value, records that the answer
                // named one.
                named = true;
            } else return r.Fail(v, "no option \"" + key + "\"");
        }
        // Checked after the loop, since the keys of an answer may come in any order.
        if (!named || made.mText.GetLength() == 0) return r.Fail(e, "an answer has a text and names its effect");
        question.mAnswers.push_back(made);
    }
    return true;
}

// Fills a trigger that already exists and has its name; Apply sets the same name again along with
// the other fields.
bool ReadTrigger(Reader& r, const toml::table& t, ZVSMTrigger& trigger)
{
    if (!TriggerFields().Apply(r, t, trigger, {"conditions", "effects"})) return false;
    for (const char* key : {"conditions", "effects"}) {
        const toml::node* n = t.get(key);
        if (n == nullptr) continue;
        const toml::array* list = n->as_array();
        if (list == nullptr) return r.Fail(*n, std::string(key) + " is a list");
        // The first letter decides between the two lists for the rest of this pass.
        const bool conditions = key[0] == 'c';
        uint32_t i = 0;
        for (const toml::node& e : *list) {
            int64_t index = 0, option = 0, op = -1;
            if (!Entry(r, e, conditions ? "condition" : "effect", conditions ? Ref::kCondition : Ref::kEffect, index, option, op))
                return false;
            // An entry's operator joins it to the one before (1 and, 2 or).
                    if (conditions) {
                // The operator is stored with the earlier entry of the pair. For [A, { condition =
                // B, operator = 2 }] the second entry has i = 1 and sets operator 2 on entry 0,
                // giving A or B. On the first entry there is nothing to join, so its operator has
                // no effect.
                if (op > 0 && i > 0) trigger.SetConditionOperator(i - 1, uint32_t(op));
                // Any nonzero negate counts as 1.
                trigger.SetCondition(i, uint8_t(option != 0), uint32_t(index));
            } else {
                if (op > 0 && i > 0) trigger.SetEffectOperator(i - 1, uint32_t(op));
                // Here the option is the delay, passed on as its full number.
                trigger.SetEffect(i, uint32_t(option), uint32_t(index));
            }
            ++i;
        }
    }
    return true;
}

// Reads the keys one by one in whatever order they come, so rules that involve several keys wait
// until the loop is done.
bool ReadUnit(Reader& r, const toml::table& t, DKScenarioUnit& unit)
{
    for (const auto& [key, node] : t) {
        const std::string k(key.str());
        int64_t v = 0;
        std::vector<float> at;
        if (k == "name") {
            if (node.as_string() == nullptr) return r.Fail(node, "a text");
            unit.mName = node.as_string()->get();
            // unitNames holds the rows before this one, so the clash is reported at the second
            // unit of that name. Empty names may repeat.
            if (!unit.mName.empty() && std::find(r.unitNames.begin(), r.unitNames.end(), unit.mName) != r.unitNames.end())
                return r.Fail(node, "another unit is called \"" + unit.mName + "\"");
        } else if (k == "class") {
            // Class 0 is not accepted, which lets the check after the loop take 0 as a row without
            // a class.
            if (!r.Number(node, Ref::kNone, 1, INT32_MAX, v)) return false;
            unit.mClass = int32_t(v);
        } else if (k == "player") {
            if (!r.Number(node, Ref::kNone, 0, 8, v)) return false;
            unit.mPlayer = uint32_t(v);
        } else if (k == "position") {
            const toml::array* a = node.as_array();
            // Three numbers are expected only if three are there; any other length is measured
            // against two, and the message then asks for 2 numbers.
            if (!Floats(r, node, a != nullptr && a->size() == 3 ? 3 : 2, at)) return false;
            if (at[0] < 0.0f || at[1] < 0.0f) return r.Fail(node, "a position on the map");
            unit.mX = at[0];
            unit.mY = at[1];
            if (at.size() == 3) {
                if (at[2] < 0.0f || at[2] > 1000.0f) return r.Fail(node, "a camera's height is 0 to 1000");
                unit.mHeight = at[2];
            }
        } else if (k == "yaw" || k == "pitch") {
            const std::optional<double> degrees = node.value<double>();
            // A yaw may be a full turn either way, a pitch a quarter turn. Both are given in
            // degrees and kept in radians: 90 becomes about 1.5708, -45 about -0.7854.
            const double limit = k == "yaw" ? 360.0 : 90.0;
            if (!degrees || !std::isfinite(*degrees) || std::fabs(*degrees) > limit)
                return r.Fail(node, k + " is a number of degrees from " + std::to_string(int(-limit)) + " to " +
                                        std::to_string(int(limit)));
            (k == "yaw" ? unit.mYaw : unit.mPitch) = float(*degrees * 3.14159265358979323846 / 180.0);
        } else return r.Fail(node, "no field \"" + k + "\"");
    }
    if (unit.mClass == 0) return r.Fail(t, "a unit names its class");
    // Asks the table and not mX and mY, because [0, 0] is a valid position.
    if (t.get("position") == nullptr) return r.Fail(t, "a unit has a position = [x, y]");
    // Only a camera has a view of its own.
    const toml::array* position = t.get("position")->as_array();
    // Tests whether the keys are present, not their values, so yaw = 0 on an ordinary unit is
    // refused as well.
    if (unit.mClass != kDKCameraUnitClass && (t.get("yaw") != nullptr || t.get("pitch") != nullptr ||
                                              (position != nullptr && position->size() == 3)))
        return r.Fail(t, "only a camera unit (class " + std::to_string(kDKCameraUnitClass) +
                             ") has a height, a yaw and a pitch");
    return true;
}

// Fills units and the Reader's unitNames side by side; the names must be there before any list of
// units is read.
bool ReadUnits(Reader& r, const toml::table& source, std::vector<DKScenarioUnit>& units)
{
    units.clear();
    uint32_t cameras = 0;
    return Rows(r, source, "unit", [&](const toml::table& t) {
        DKScenarioUnit unit;
        if (!ReadUnit(r, t, unit)) return false;
        // An unnamed camera is called as the editor calls the cameras it
        // makes, and is named so by the elements too.
        if (unit.mClass == kDKCameraUnitClass && unit.mName.empty()) {
            // The number counts all cameras before this one, named or not: after a first camera
            // called "Gate", a second without a name becomes "<Camera1>".
            unit.mName = "<Camera" + std::to_string(cameras) + ">";
            if (std::find(r.unitNames.begin(), r.unitNames.end(), unit.mName) != r.unitNames.end())
                return r.Fail(t, "another unit is called \"" + unit.mName + "\", the name of this camera");
        }
        if (unit.mClass == kDKCameraUnitClass) ++cameras;
        units.push_back(unit);
        // Pushed for unnamed units too, as an empty name, so that an index into unitNames stays
        // the index of the row.
        r.unitNames.push_back(unit.mName);
        return true;
    });
}

} // namespace

// Reads the [[unit]] rows alone, with the same checks and the same camera names as the full build,
// so their ids can be handed to DKBuildScenarioTables by row.
bool DKReadScenarioUnits(const toml::table& source, const std::string& where, std::vector<DKScenarioUnit>& units,
                         std::string& error)
{
    // The Reader needs a manager to refer to, but the unit rows look nothing up in its lists.
    ZVScenarioManager unused;
    Reader r{where, unused, error, std::string(), 0, {}, {}};
    return ReadUnits(r, source, units);
}

// Appends the description's elements to the manager. unitIds gives the world id of each unit by
// row; where it is too short, the row's number from 1 stands in.
bool DKBuildScenarioTables(const toml::table& source, const std::string& where, ZVScenarioManager& manager, std::string& error,
                           const std::vector<uint32_t>& unitIds)
{
    Reader r{where, manager, error, std::string(), 0, {}, unitIds};
    std::vector<DKScenarioUnit> units;
    // The units themselves are not handed out here; they are read for their names and for the
    // cameras among them.
    if (!ReadUnits(r, source, units)) return false;
    // The cameras are listed in their rows' order and numbered on from them,
    // as the editor numbers the cameras it makes.
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i].mClass == kDKCameraUnitClass) {
            // The same fallback as in UnitList, so a camera in the third row has one id here and
            // in a path's units: unitIds[2], or 3 without it.
            manager.mGlobalCameras.push_back(i < unitIds.size() ? unitIds[i] : uint32_t(i + 1));
            ++manager.mNextGlobalCameraNumber;
        }
    // Conditions and effects may name triggers, so the triggers' names are
    // known first; their wrappers are filled once everything exists.
    const size_t first = manager.mTriggers.size();
    // The new effects in the order of their rows, kept for the second pass over the same rows.
    std::vector<ZVSMEffect*> made;
    bool ok =
        Rows(r, source, "objective",
             [&](const toml::table& t) {
                 // Filled first and added after, so a row that fails leaves no objective behind.
                 ZVSMObjective objective;
                 if (!ObjectiveFields().Apply(r, t, objective)) return false;
                 manager.AddObjective(objective);
                 return true;
             }) &&
        Rows(r, source, "area", [&](const toml::table& t) { return ReadArea(r, t); }) &&
        Rows(r, source, "object", [&](const toml::table& t) { return ReadObject(r, t); }) &&
        Rows(r, source, "camera_path", [&](const toml::table& t) { return ReadCameraPath(r, t); }) &&
        Rows(r, source, "trigger",
             [&](const toml::table& t) {
                 ZVSMTrigger* made = manager.NewTrigger(uint32_t(manager.mTriggers.size()));
                 // Takes just the name. A name that is not a text is passed over here and refused
                 // when ReadTrigger applies the fields.
                 if (const toml::node* n = t.get("mName"); n != nullptr && n->as_string() != nullptr)
                     made->mName = UWideString(n->as_string()->get().c_str());
                 return true;
             }) &&
        Rows(r, source, "condition",
             [&](const toml::table& t) {
                 ZVSMCondition& c = *manager.NewCondition(uint32_t(manager.mConditions.size()));
                 return ConditionFields().Apply(r, t, c);
             }) &&
        Rows(r, source, "effect", [&](const toml::table& t) {
            ZVSMEffect* e = manager.NewEffect(uint32_t(manager.mEffects.size()));
            made.push_back(e);
            // Named as handled so that Apply does not refuse the key; the pass below reads it.
            return EffectFields().Apply(r, t, *e, {"answers"});
        });
    if (!ok) return false;
    // A question's answers name the effects they fire, also effects of
    // later rows.
    size_t effect = 0;
    // Visits the same rows in the same order as the pass that filled made, so the counter pairs
    // each row with its effect.
    ok = Rows(r, source, "effect", [&](const toml::table& t) { return ReadAnswers(r, t, *made[effect++]); });
    if (!ok) return false;
    // The triggers named above take their fields and wrappers.
    size_t next = first;
    // Row and trigger are paired by position: with two triggers there beforehand, the first row
    // fills mTriggers[2]. This holds as long as no trigger is added or removed between the two
    // passes.
    return Rows(r, source, "trigger", [&](const toml::table& t) { return ReadTrigger(r, t, *manager.mTriggers[next++]); });
}


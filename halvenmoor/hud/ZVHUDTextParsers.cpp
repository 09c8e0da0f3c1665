/*
 * Fills in the slash codes of HUD help texts in two stages. PreprocessString rewrites the string
 * first, in the tech parser through the recursive Expand and in the spell parser by folding double
 * slashes, and then hands it to the base class. ProcessGETextString answers codes that stage
 * leaves alone, such as /mana or /calamity, by writing into the target and moving the cursor. Both
 * stages of the tech parser share the subject cached in mSubject, so a new string must be
 * preprocessed before its codes are processed.
 */
#include "halvenmoor/hud/ZVHUDTextParsers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "corvane/util/UResourceFile.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnit.h"

extern UResourceFile* gResource;
extern UResourceFile* gDBResource;

namespace {

bool StartsWith(const char* at, const char* word, size_t n) { return std::strncmp(at, word, n) == 0; }

// A stringText hook replaces the lookup entirely; otherwise file 0 reads gResource and any other
// number gDBResource. A missing resource or a failed GetString gives an empty string, which
// Bracketed turns into "()".
std::string Text(int32_t file, int32_t id)
{
    const ZVHUDTextServices& s = ZVGetHUDTextServices();
    if (s.stringText) return s.stringText(file, id);
    UResourceFile* resource = file == 0 ? gResource : gDBResource;
    UWideString text;
    if (resource == nullptr || resource->GetString(id, text) != 0) return std::string();
    return std::string(static_cast<const char*>(text));
}

// "(%s)" around a text of the first string file.
std::string Bracketed(int32_t id) { return "(" + Text(0, id) + ")"; }

int32_t ClassIdOf(RTSUnit* unit)
{
    const auto* u = dynamic_cast<ZVUnit*>(unit);
    return u != nullptr && u->GetClass() != nullptr ? u->GetClass()->mId : 0;
}

// The toolkit's bracket reader on std::string: the text between "[" at the
// cursor and the next "]"; the cursor then stands after "]".
bool ReadBracket(const char*& cursor, std::string& out)
{
    // The cursor moves only on success. The first "]" ends the text, so a bracket inside a bracket
    // cuts it short: "[a[b]c]" gives "a[b" and leaves "c]".
    if (*cursor != '[') return false;
    const char* close = std::strchr(cursor + 1, ']');
    if (close == nullptr) return false;
    out.assign(cursor + 1, close);
    cursor = close + 1;
    return true;
}

// Decimal digits and an optional "#"; -1 without a digit.
long ReadNumber(const char*& cursor)
{
    long value = 0;
    int digits = 0;
    while (*cursor >= '0' && *cursor <= '9') {
        // Digits past the limit are passed over but not added, so the value cannot overflow a
        // 32-bit long: the largest value still extended is 99999999, which gives at most
        // 999999999.
        if (value < 100000000) value = value * 10 + (*cursor - '0');
        ++cursor;
        ++digits;
    }
    if (digits == 0) return -1;
    // The "#" keeps two numbers in a row apart: "30100#30101" read twice gives 30100 and then
    // 30101.
    if (*cursor == '#') ++cursor;
    return value;
}

} // namespace

ZVHUDTextServices& ZVGetHUDTextServices()
{
    static ZVHUDTextServices services;
    return services;
}

void ZVResetHUDTextServices() { ZVGetHUDTextServices() = ZVHUDTextServices(); }

// The marker is a prefix of the stored name and not meant for display: "/feQueen" becomes "Queen"
// and returns true. It must go before the name is expanded, since Expand has no code for it and
// would leave it in the text.
bool ZVHUDCutFeminineMarker(std::string& name)
{
    if (name.compare(0, 3, "/fe") != 0) return false;
    name.erase(0, 3);
    return true;
}

// ====================================================================== ZVUITOPTechGETextParser

ZVUITOPTechGETextParser::ZVUITOPTechGETextParser(UIManager* manager, RTSUnit* unit, RTSPlayer* player,
                                                 int32_t objectType, int32_t techID, uint8_t hasText,
                                                 uint8_t useNodeHotKey, uint8_t useActionSelectHotKey)
    : UITOPAdvancedGETextParser(manager), mUnit(unit), mPlayer(player), mObjectType(objectType), mTechID(techID),
      mHasText(hasText), mUseNodeHotKey(useNodeHotKey), mUseActionSelectHotKey(useActionSelectHotKey)
{
}

ZVUITOPTechGETextParser::ZVUITOPTechGETextParser(UIManager* manager, RTSUnit* unit)
    : ZVUITOPTechGETextParser(manager, unit, unit != nullptr ? unit->GetOwner() : nullptr, ClassIdOf(unit),
                              kzvNoTechnology, 1, 1, 0)
{
}

const ZVHUDHelpSubject& ZVUITOPTechGETextParser::Subject()
{
    if (!mDescribed) {
        // Set even when there is no hook, so the defaults then stand as the answer. Nested Expand
        // calls hold references to mSubject, which keeps its contents until the next
        // PreprocessString.
        mDescribed = true;
        mSubject = ZVHUDHelpSubject();
        const ZVHUDTextServices& s = ZVGetHUDTextServices();
        if (s.describeHelpSubject) {
            ZVHUDHelpRequest request;
            request.mUnit = mUnit;
            request.mPlayer = mPlayer;
            request.mObjectType = mObjectType;
            request.mTechID = mTechID;
            ZVHUDWorldRead lock;
            s.describeHelpSubject(request, mSubject);
        }
    }
    return mSubject;
}

// Gives the multiplier for the cost text; at 0 Expand shows a bracketed text in place of a price.
// The first matching rule wins: with mOwnsPower67 and mFirstToggle set the long-range test is not
// reached, and a mUnitBuildingNode outside both power sets gets 2.0.
float ZVUITOPTechGETextParser::PriceFactor(const ZVHUDHelpSubject& s)
{
    if (!s.mHasFirstSelected) return 1.0f;
    if (s.mOwnsPower67 && s.mFirstToggle) {
        if (!s.mUnitBuildingNode) return s.mNodeLinksPower ? 0.0f : 1.0f;
        if (!s.mCivilisationPowerSets) return 2.0f;
        if (s.mInFirstPowerSet) return s.mFirstPowerValue;
        if (s.mInSecondPowerSet) return s.mSecondPowerValue;
        return 2.0f;
    }
    if (s.mLongRange && s.mCivilisationNoLongRangeCost && s.mOwnsPower78) return 0.0f;
    return 1.0f;
}

// Copies plain text up to the next slash, replaces the code after it and goes on from there. Codes
// match as prefixes with no word end, so "/units" gives the unit name and then "s". An unknown
// code keeps its slash, which leaves it for the later stages.
void ZVUITOPTechGETextParser::Expand(const std::string& in, std::string& out, unsigned depth)
{
    const ZVHUDHelpSubject& s = Subject();
    // An expansion is itself expanded, as deep as the bound allows; past it
    // the text goes in as it stands.
    auto append = [&](const std::string& expansion) {
        std::string nested;
        // Two bounds stop a text that names itself: depth limits the nesting, and mExpansionsLeft
        // is one budget for the whole string, so many codes at each level cannot multiply the
        // work.
        if (depth + 1 < kzvHelpTextMaxDepth && mExpansionsLeft > 0) {
            --mExpansionsLeft;
            Expand(expansion, nested, depth + 1);
        } else {
            nested = expansion;
        }
        if (out.size() < kzvHelpTextMaxLength) out.append(nested, 0, kzvHelpTextMaxLength - out.size());
    };
    auto unitName = [&](bool& feminine) {
        std::string name = s.mUnitName;
        feminine = ZVHUDCutFeminineMarker(name);
        return name;
    };
    auto typeName = [&](bool& feminine) {
        if (s.mTypeName.empty()) return unitName(feminine);
        std::string name = s.mTypeName;
        feminine = ZVHUDCutFeminineMarker(name);
        return name;
    };
    // The bracketed text of a gender keyword when the choice holds.
    auto choose = [&](const char*& c, bool shown) {
        std::string text;
        // The bracket is read before shown is tested, so the text for the other gender is skipped
        // too. With "/funit[she]/munit[he]" and a feminine name, "she" goes in and "[he]" is
        // passed over.
        if (ReadBracket(c, text) && shown) append(text);
    };

    const char* cursor = in.c_str();
    for (;;) {
        // A kept slash can take out one past the cap, so this test also stops the unsigned
        // subtractions below from wrapping round.
        if (out.size() >= kzvHelpTextMaxLength) return;
        const char* slash = std::strchr(cursor, '/');
        if (slash == nullptr) {
            out.append(cursor, std::min(std::strlen(cursor), kzvHelpTextMaxLength - out.size()));
            return;
        }
        out.append(cursor, std::min(size_t(slash - cursor), kzvHelpTextMaxLength - out.size()));
        const char* c = slash + 1;
        bool feminine = false;
        if (StartsWith(c, "res", 3)) {
            c += 3;
            if (s.mLocalPlayer) {
                const float factor = PriceFactor(s);
                if (factor <= 0.0f)
                    append(Bracketed(30280));
                else if (s.costText)
                    append(s.costText(factor));
            } else {
                // Another player's cost is not shown, nor what follows up
                // to the next code.
                const char* next = std::strchr(c, '/');
                c = next != nullptr ? next : c + std::strlen(c);
            }
        } else if (StartsWith(c, "unit", 4)) {
            c += 4;
            append(unitName(feminine));
        } else if (StartsWith(c, "tech", 4)) {
            c += 4;
            append(s.mNodeName);
        } else if (StartsWith(c, "type", 4)) {
            c += 4;
            append(typeName(feminine));
        } else if (StartsWith(c, "pop", 3)) {
            c += 3;
            if (s.mHasClass) {
                // The test below uses the full population while the text shows the halved one,
                // rounded down: 5 shows 2 and 3 shows 1. A population of 1 or less shows nothing.
                const int32_t cost = s.mHalvePopulation ? s.mPopulation / 2 : s.mPopulation;
                if (s.mPopulation > 1) {
                    char text[64];
                    std::snprintf(text, sizeof text, " %s %d", "/t[textures\\population]", cost);
                    append(text);
                }
            }
        } else if (StartsWith(c, "mouse", 5)) {
            c += 5;
            if (s.mMouseHelp != " ") append(s.mMouseHelp);
        } else if (StartsWith(c, "tilemouse", 9)) {
            c += 9;
            if (s.mTileMouseHelp != " ") append(s.mTileMouseHelp);
        } else if (StartsWith(c, "mine", 4) || StartsWith(c, "fish", 4)) {
            const bool mine = c[0] == 'm';
            c += 4;
            // Both numbers are read before the choice, so the cursor also passes the one not used.
            // A number left out reads as -1 and is looked up as such.
            const long first = ReadNumber(c);
            const long second = ReadNumber(c);
            const bool pickFirst = mine ? s.mSelectionHasMiner : s.mSelectionIsFishing;
            append(Text(0, static_cast<int32_t>(pickFirst ? first : second)));
        } else if (StartsWith(c, "specunit", 8)) {
            c += 8;
            append(s.mSpecialUnitText);
        } else if (StartsWith(c, "spectech", 8)) {
            c += 8;
            append(s.mSpecialTechText);
        } else if (StartsWith(c, "prereq", 6)) {
            c += 6;
            std::string text;
            // Read first so that the bracket is passed over in either case. Its text is the
            // alternative for prerequisites that are met, or for a hidden or absent node.
            const bool bracketed = ReadBracket(c, text);
            if (s.mHasNode && !s.mNodeHidden && s.mPrerequisitesUnmet)
                append(s.mPrerequisiteText);
            else if (bracketed)
                append(text);
        } else if (StartsWith(c, "funit", 5) || StartsWith(c, "munit", 5)) {
            const bool wantFeminine = c[0] == 'f';
            c += 5;
            unitName(feminine);
            choose(c, feminine == wantFeminine);
        } else if (StartsWith(c, "ftype", 5) || StartsWith(c, "mtype", 5)) {
            const bool wantFeminine = c[0] == 'f';
            c += 5;
            typeName(feminine);
            choose(c, feminine == wantFeminine);
        } else if (c[0] == '/') {
            out += '/';
            ++c;
        } else if (c[0] == '\n') {
            // The slash before a line feed goes; the line feed stays.
        } else {
            out += '/';
        }
        cursor = c;
    }
}

void ZVUITOPTechGETextParser::PreprocessString(const UWideString& in, UWideString& out)
{
    // Both resets must come before Expand, which would otherwise use the previous text's subject
    // and whatever was left of its expansion budget.
    mDescribed = false;
    mExpansionsLeft = kzvHelpTextMaxExpansions;
    std::string expanded;
    Expand(std::string(static_cast<const char*>(in)), expanded, 0);
    UITOPGETextParser::PreprocessString(UWideString(expanded.c_str()), out);
    // Measured after the base class has run, so a text whose codes all come to nothing counts as
    // no text.
    mHasText = out.GetLength() > 0 ? 1 : 0;
}

bool ZVUITOPTechGETextParser::ProcessGETextString(UIStyledText* defaultText, UIManager* manager,
                                                  const char*& cursor, UIStyledText& target, unsigned long mask)
{
    // An accepted code moves the cursor past its keyword; a code refused here moves it just past
    // the slash and returns false.
    const char* c = cursor + 1;
    auto produce = [&](const std::string& text, size_t consumed) {
        target.SetText(UWideString(text.c_str()));
        cursor = c + consumed;
        return true;
    };
    const ZVHUDTextServices& services = ZVGetHUDTextServices();
    if (StartsWith(c, "mana", 4)) {
        const ZVHUDHelpSubject& s = Subject();
        // A negative value means there is no cost to show and refuses the code, while 0 is printed
        // as a cost. Action kind 6 finds a value only when the first selected class is 779, 1561
        // or 797.
        int32_t value = -1;
        if (s.mHasNode && s.mRecordKind == 3) {
            value = s.mCalamityCost;
        } else if (s.mHasNode) {
            switch (s.mActionKind) {
            case 6:
                if (s.mFirstSelectedClass == 779)
                    value = s.mCalamity36Cost;
                else if (s.mFirstSelectedClass == 1561)
                    value = s.mCalamity78Cost;
                else if (s.mFirstSelectedClass == 797)
                    value = s.mFirstUpgradeValue;
                break;
            case 20: value = s.mCommand20Value; break;
            case 57:
            case 58: value = s.mSpecialPowerCost; break;
            default: break;
            }
        }
        if (value < 0) {
            cursor = c;
            return false;
        }
        char number[32];
        std::snprintf(number, sizeof number, ": %d", value);
        return produce(Text(0, 30100) + number, 4);
    }
    if (StartsWith(c, "hotkey", 6)) {
        const ZVHUDHelpSubject& s = Subject();
        const ZVUIHotKeyManager* keys = services.hotKeys ? services.hotKeys() : nullptr;
        std::string text;
        ZVUIHKMHotKeyData key;
        if (keys != nullptr) {
            // The node's key wins whenever there is a node: if its entry is not found the text
            // stays empty, with no fallback to the Action Select key. The code is accepted even
            // then.
            if (mUseNodeHotKey != 0 && s.mHasNode) {
                if (keys->GetEntryKey(s.mCivilisation, s.mHotKeyGroup, UWideString(s.mHotKeyName.c_str()), key))
                    text = static_cast<const char*>(keys->GetKeyText(key));
            } else if (mUseActionSelectHotKey != 0) {
                if (keys->GetEntryKey(0, 0, UWideString("Global_Action Select"), key))
                    text = static_cast<const char*>(keys->GetKeyText(key));
            }
        }
        return produce(text, 6);
    }
    if (StartsWith(c, "engage", 6)) {
        // An unset mouseMode hook counts as mode 0 and so picks text 30529.
        const int32_t mode = services.mouseMode ? services.mouseMode() : 0;
        return produce(Text(0, mode == 0 ? 30529 : mode == 28 ? 30542 : 30528), 6);
    }
    if (StartsWith(c, "action", 6)) {
        const ZVHUDHelpSubject& s = Subject();
        if (s.mActionNode && s.mHasFirstSelected) return produce(Bracketed(s.mFirstSwitch ? 30280 : 30461), 6);
        cursor = c;
        return false;
    }
    return UITOPGETextParser::ProcessGETextString(defaultText, manager, cursor, target, mask);
}

// ====================================================================== ZVUITOPSpellGETextParser

ZVUITOPSpellGETextParser::ZVUITOPSpellGETextParser(UIManager* manager, int32_t calamityClassID,
                                                   int32_t areaEffectIndex)
    : UITOPBasicGETextParser(manager), mCalamityClassID(calamityClassID), mAreaEffectIndex(areaEffectIndex)
{
}

void ZVUITOPSpellGETextParser::PreprocessString(const UWideString& in, UWideString& out)
{
    std::string text;
    for (const char* c = in; *c != 0; ++c) {
        text += *c;
        // Keeps the first slash of a pair and steps over the second, so "a//b" becomes "a/b" and
        // "a///b" becomes "a//b".
        if (c[0] == '/' && c[1] == '/') ++c;
    }
    UITOPGETextParser::PreprocessString(UWideString(text.c_str()), out);
    mHasText = out.GetLength() > 0 ? 1 : 0;
}

bool ZVUITOPSpellGETextParser::ProcessGETextString(UIStyledText* defaultText, UIManager* manager,
                                                   const char*& cursor, UIStyledText& target, unsigned long mask)
{
    const char* c = cursor + 1;
    const ZVHUDTextServices& services = ZVGetHUDTextServices();
    auto name = [&](size_t length, const std::function<bool(int32_t, std::string&)>& find, int32_t id) {
        std::string text;
        // An unset hook and an id the hook does not know are treated alike: the target is left as
        // it was and the code is refused.
        if (find && find(id, text)) {
            target.SetText(UWideString(text.c_str()));
            cursor = c + length;
            return true;
        }
        cursor = c;
        return false;
    };
    if (StartsWith(c, "calamity", 8)) return name(8, services.calamityName, mCalamityClassID);
    if (StartsWith(c, "area effect", 11)) return name(11, services.areaEffectName, mAreaEffectIndex);
    return UITOPGETextParser::ProcessGETextString(defaultText, manager, cursor, target, mask);
}

std::string ZVHUDStringText(int32_t file, int32_t id) { return Text(file, id); }

#include "halvenmoor/shell/ZVPlayWiringEditor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/editor/ZVSETSCondition.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSObject.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/ZVUnitSet.h"

extern UResourceFile* gResource;
extern UResourceFile* gDBResource;

namespace {

using Choices = std::vector<std::pair<uint32_t, UWideString>>;

// The text of a string id from the first strings that have it; empty when
// neither does.
UWideString Text(long id, const UResourceFile* first, const UResourceFile* second)
{
    UWideString text;
    for (const UResourceFile* strings : {first, second})
        if (strings != nullptr && strings->GetString(id, text) == 0) return text;
    return UWideString();
}

// A technology's display name: the full name of the unit class its record
// names, else its own name text (the key name when the strings lack it).
UWideString TechName(const ZVTechTreeNode* node)
{
    if (node == nullptr || node->mData == nullptr) return UWideString();
    const ZVTechTreeNodeData& data = node->Data();
    if (data.mUnitClass != 0)
        if (const ZVUnitClass* unitClass = ZVGetUnitClass(data.mUnitClass)) {
            UWideString name;
            unitClass->GetFullName(name);
            return name;
        }
    UWideString name = Text(data.mNameTextID, gDBResource, gResource);
    if (name.GetLength() == 0) name = UWideString(data.mKeyName.c_str());
    return name;
}

// The template tree's nodes that pass the test, in name order (byte-wise;
// equal names keep the tree's order).
template <class Test>
Choices TechChoices(Test test)
{
    Choices out;
    const ZVTechTree* tree = ZVGetTechTreeTemplate();
    if (tree == nullptr) return out;
    std::vector<int32_t> ids;
    tree->GetAllNodes(ids);
    for (const int32_t id : ids) {
        const ZVTechTreeNode* node = tree->GetNode(id);
        if (node == nullptr || node->mData == nullptr || !test(node->Data())) continue;
        out.emplace_back(static_cast<uint32_t>(id), TechName(node));
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const char* left = static_cast<const char*>(a.second);
        const char* right = static_cast<const char*>(b.second);
        return std::strcmp(left != nullptr ? left : "", right != nullptr ? right : "") < 0;
    });
    return out;
}

// Whether the name ends in the extension, letters of either case.
bool EndsWith(const std::string& name, const std::string& extension)
{
    if (extension.empty() || name.size() <= extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - extension.size() + i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

// The text in lower case with "/" read as "\\", as archive members are named.
std::string Lower(std::string text)
{
    for (char& c : text) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

Choices ZVEditorResearchChoices()
{
    // Listed for the editor (bit 2) and not repeatable (bit 0).
    return TechChoices([](const ZVTechTreeNodeData& d) { return d.HasFlag(2) && !d.HasFlag(0); });
}

Choices ZVEditorMedalChoices()
{
    return TechChoices([](const ZVTechTreeNodeData& d) { return d.HasFlag(2) && d.mKind == 8 && d.mSubKind == 51; });
}

namespace {

std::string Str(const UWideString& text)
{
    const char* raw = static_cast<const char*>(text);
    return raw != nullptr ? raw : "";
}

// Byte-wise name order; equal names keep their order.
void SortByName(Choices& choices)
{
    std::stable_sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) {
        const char* left = static_cast<const char*>(a.second);
        const char* right = static_cast<const char*>(b.second);
        return std::strcmp(left != nullptr ? left : "", right != nullptr ? right : "") < 0;
    });
}

// A technology's line: the unit class it makes (marked as a unit) or its
// own name, then the civilisations it belongs to when not all of them.
UWideString TechnologyLine(const ZVTechTreeNode* node)
{
    if (node == nullptr || node->mData == nullptr) return UWideString();
    const ZVTechTreeNodeData& data = node->Data();
    std::string line;
    if (const ZVUnitClass* unitClass = data.mUnitClass != 0 ? ZVGetUnitClass(data.mUnitClass) : nullptr) {
        UWideString name;
        unitClass->GetFullName(name);
        line = Str(name) + " (" + Str(Text(20531, gResource, gDBResource)) + ")";
    } else {
        line = Str(TechName(node));
    }
    // A node whose name text is the placeholder names itself by its id.
    if (line == "FONTS") return UWideString(("BAD Node " + std::to_string(data.mID) + " - (name not available in release)").c_str());
    if (((data.mCivilisations >> 12) & 1u) == 0)
        for (size_t c = 1; c <= 11; ++c) {
            ZVCivilizationChoice civ;
            if (((data.mCivilisations >> c) & 1u) == 0 || !ZVTessalineCivilizationTable::GetByIndex(c, civ)) continue;
            line += " - " + Str(Text(civ.mNameStringId, gResource, gDBResource));
        }
    return UWideString(line.c_str());
}

} // namespace

Choices ZVEditorTechnologyChoices(uint32_t list)
{
    Choices out;
    if (list == 0) {
        // The powers the table holds and marks for the editor, by table index.
        for (int32_t id = ZVCivPowersManager::kFirstPower; id <= ZVCivPowersManager::kLastPower; ++id) {
            ZVCivPowerRecord record;
            if (ZVCivPowersManager::GetPower(id, record) && record.mEditorFlag == 1)
                out.emplace_back(uint32_t(id - ZVCivPowersManager::kFirstPower),
                                 Text(record.mNameStringID, gResource, gDBResource));
        }
        SortByName(out);
        return out;
    }
    const ZVTechTree* tree = ZVGetTechTreeTemplate();
    if (tree == nullptr || list > 2) return out;
    std::vector<int32_t> ids;
    tree->GetAllNodes(ids);
    // The epochs after the technologies.
    for (int32_t epoch = 5; epoch <= 9; ++epoch) ids.push_back(epoch);
    std::vector<std::pair<UWideString, std::pair<uint32_t, UWideString>>> named;
    std::set<int32_t> seen;
    for (const int32_t id : ids) {
        if (!seen.insert(id).second) continue;
        const ZVTechTreeNode* node = tree->GetNode(id);
        if (node == nullptr || node->mData == nullptr || !node->Data().HasFlag(2)) continue;
        if (list == 1 && node->Data().mKind != kzvTechKindCounted) continue;
        const UWideString line = list == 1 ? TechName(node) : TechnologyLine(node);
        named.push_back({TechName(node), {uint32_t(id), line}});
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        const char* left = static_cast<const char*>(a.first);
        const char* right = static_cast<const char*>(b.first);
        return std::strcmp(left != nullptr ? left : "", right != nullptr ? right : "") < 0;
    });
    for (auto& entry : named) out.push_back(std::move(entry.second));
    return out;
}

std::vector<ZVSETSEffect::BehaviorChoice> ZVEditorBehaviorChoices()
{
    // A record is fourteen words: the ranges at words 2 and 3, 5 and 6, and
    // 9 and 10, the real's steps at word 11, the editor's mark at word 13.
    std::vector<ZVSETSEffect::BehaviorChoice> out;
    for (uint32_t index = 0; index <= 148; ++index) {
        int32_t words[14] = {};
        bool found = true;
        for (uint32_t w : {2u, 3u, 5u, 6u, 9u, 10u, 11u, 13u})
            found = found && ZVComputerPlayerBehaviorTable::GetInt(index, 4 * w, words[w]);
        if (!found || (words[13] & 0xFF) != 1) continue;
        out.push_back({index, words[2], words[3], words[5], words[6], words[9], words[10], words[11]});
    }
    return out;
}

Choices ZVEditorCalamityChoices()
{
    Choices out;
    const ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    for (const uint32_t type : calamities.GetCalamityClassTypes()) {
        const ZVCalamityClass* c = calamities.GetCalamityClass(type);
        if (c == nullptr || !c->mInScenarioEffects) continue;
        out.emplace_back(type, Text(c->mNameTextId, gResource, gDBResource));
    }
    return out;
}

Choices ZVEditorUnitSetChoices()
{
    Choices out;
    for (uint32_t index = 0; index < gUnitSetManager.GetUnitSetCount(); ++index) {
        const ZVUnitSet* set = gUnitSetManager.GetUnitSet(index);
        if (set != nullptr && set->mShowInEditor == 1) out.emplace_back(index, set->mName);
    }
    return out;
}

std::vector<UWideString> ZVEditorFileChoices(const char* folder, const char* extensions)
{
    std::vector<UWideString> out;
    if (folder == nullptr || extensions == nullptr || !ZVIsSafeDataName(folder)) return out;
    std::vector<std::string> endings;
    std::string pattern;
    for (const char* at = extensions; *at != '\0';) {
        const char* comma = std::strchr(at, ',');
        const std::string ending = comma != nullptr ? std::string(at, comma) : std::string(at);
        if (!ending.empty()) {
            endings.push_back(ending);
            pattern += (pattern.empty() ? "*" : ",*") + ending;
        }
        at = comma != nullptr ? comma + 1 : at + std::strlen(at);
    }
    if (endings.empty()) return out;
    // The folders listed, relative to the data folder: the one asked for and,
    // for the sound folder, the quality folders the sound manager finds
    // effect sounds in. Members of other folders (the music tracks) are
    // never offered.
    std::vector<std::string> folders = {folder};
    if (Lower(folder) == Lower(kzvSoundFolder))
        for (const char* quality : {kzvHighSoundFolder, kzvLowSoundFolder}) folders.push_back(folder + std::string(quality));
    std::vector<std::string> members;
    for (const std::string& relative : folders) members.push_back(Lower(relative));
    std::set<UWideString> names;
    if (gDataArchive != nullptr && gDataArchive->GetIsOpen())
        for (const auto& [member, entry] : gDataArchive->GetFileTable()) {
            const char* raw = static_cast<const char*>(member);
            const std::string name = Lower(raw != nullptr ? raw : "");
            const size_t slash = name.find_last_of('\\');
            if (slash == std::string::npos) continue;
            if (std::find(members.begin(), members.end(), name.substr(0, slash + 1)) != members.end())
                names.insert(UWideString(name.substr(slash + 1).c_str()));
        }
    auto* path = new FSPath();
    for (const std::string& relative : folders) {
        FSFileSpec directory;
        directory.SetVolume(gStartupVolume);
        directory.SetDirectory(gStartupDirectory + "data\\" + UWideString(relative.c_str()));
        path->AddDirectory(directory, true);
    }
    std::set<UWideString> loose;
    path->ListFiles(UWideString(pattern.c_str()), loose);
    path->Dereference();
    names.insert(loose.begin(), loose.end());
    // A name listed twice (archive and folder, or two extensions) once.
    std::set<std::string> seen;
    for (const UWideString& name : names) {
        const char* raw = static_cast<const char*>(name);
        std::string text = raw != nullptr ? raw : "";
        const size_t slash = text.find_last_of("\\/");
        if (slash != std::string::npos) text.erase(0, slash + 1);
        for (const std::string& ending : endings)
            if (EndsWith(text, ending)) {
                text.resize(text.size() - ending.size());
                if (seen.insert(text).second) out.emplace_back(text.c_str());
                break;
            }
    }
    return out;
}

void ZVInstallEditorLists()
{
    ZVSETSCondition::sResearchChoices = &ZVEditorResearchChoices;
    ZVSETSEffect::sMedalChoices = &ZVEditorMedalChoices;
    ZVSETSEffect::sTechnologyChoices = &ZVEditorTechnologyChoices;
    ZVSETSEffect::sBehaviorChoices = &ZVEditorBehaviorChoices;
    ZVSETSEffect::sCalamityChoices = &ZVEditorCalamityChoices;
    ZVSETSEffect::sFileChoices = &ZVEditorFileChoices;
    ZVSETSObject::sUnitSetChoices = &ZVEditorUnitSetChoices;
}

void ZVRemoveEditorLists()
{
    ZVSETSCondition::sResearchChoices = nullptr;
    ZVSETSEffect::sMedalChoices = nullptr;
    ZVSETSEffect::sTechnologyChoices = nullptr;
    ZVSETSEffect::sBehaviorChoices = nullptr;
    ZVSETSEffect::sCalamityChoices = nullptr;
    ZVSETSEffect::sFileChoices = nullptr;
    ZVSETSObject::sUnitSetChoices = nullptr;
}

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
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/editor/ZVSETSCondition.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSObject.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVDataPath.h"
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
    auto* path = new FSPath();
    if (gDataArchive != nullptr && gDataArchive->GetIsOpen()) path->AddArchive(gDataArchive, true);
    FSFileSpec directory;
    directory.SetVolume(gStartupVolume);
    directory.SetDirectory(gStartupDirectory + "data\\" + folder);
    path->AddDirectory(directory, true);
    std::set<UWideString> names;
    path->ListFiles(UWideString(pattern.c_str()), names);
    path->Dereference();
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
    ZVSETSEffect::sCalamityChoices = &ZVEditorCalamityChoices;
    ZVSETSEffect::sFileChoices = &ZVEditorFileChoices;
    ZVSETSObject::sUnitSetChoices = &ZVEditorUnitSetChoices;
}

void ZVRemoveEditorLists()
{
    ZVSETSCondition::sResearchChoices = nullptr;
    ZVSETSEffect::sMedalChoices = nullptr;
    ZVSETSEffect::sCalamityChoices = nullptr;
    ZVSETSEffect::sFileChoices = nullptr;
    ZVSETSObject::sUnitSetChoices = nullptr;
}

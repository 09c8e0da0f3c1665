/*
 * Appends one list entry per civilisation for each tech tree node that has a key name and whose
 * chain ID leads to no node. The list is not cleared first.
 */
#include "halvenmoor/players/ZVTechTree.h"

void ZVTechTree::FillChainList(std::vector<ZVTechChainEntry>& list) const
{
    std::vector<int32_t> ids;
    GetAllNodes(ids);
    for (int32_t id : ids) {
        const ZVTechTreeNode* node = GetNode(id);
        if (node == nullptr || node->mData == nullptr) continue;
        const ZVTechTreeNodeData& d = node->Data();
        if (GetNode(d.mChainID) != nullptr) continue;
        const std::string key = node->GetChainKeyName();
        if (key.empty()) continue;
        for (int32_t c = 0; c <= 11; ++c) {
            // Bit c of the mask stands for civilisation c: a mask of 5 gives entries for 0 and 2.
            if (((d.mCivilisations >> c) & 1u) == 0) continue;
            ZVTechChainEntry entry;
            entry.mCivilisation = c;
            entry.mValue = d.mBlock220;
            entry.mKeyName = key;
            entry.mBytes[8] = uint8_t(d.mBlock200 & 0xFF);
            entry.mTextID = d.mBlock228 > 0 ? d.mBlock228 : d.mNameTextID;
            list.push_back(std::move(entry));
        }
    }
}

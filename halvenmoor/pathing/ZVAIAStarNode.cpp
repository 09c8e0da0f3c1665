/*
 * Forwards the out-of-line pool calls to the one node arena, which the first caller creates. Once
 * ReleasePool has emptied the arena, no earlier node index may be used.
 */
#include "halvenmoor/pathing/ZVAIAStarNode.h"

namespace {

ZVAIAStarArena<ZVAIAStarNode>& Arena() { return ZVAIAStarNodeArena(); }

} // namespace

ZVAIAStarArena<ZVAIAStarNode>& ZVAIAStarMakeNodeArena()
{
    if (gZVAIAStarNodeArena == nullptr) gZVAIAStarNodeArena = new ZVAIAStarArena<ZVAIAStarNode>;
    return *gZVAIAStarNodeArena;
}

void ZVAIAStarNode::ReleasePool() { Arena().ReleaseAll(); }


std::uint32_t ZVAIAStarNode::GetPoolSize() { return Arena().GetSize(); }

std::uint32_t ZVAIAStarNode::GetFreeCount() { return Arena().GetFreeCount(); }

#include "halvenmoor/pathing/ZVAIAStarNode.h"

namespace {

ZVAIAStarArena<ZVAIAStarNode>& Arena() { return ZVAIAStarNodeArena(); }

} // namespace

std::uint32_t ZVAIAStarNode::Allocate(std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t i = Arena().Take();
    ZVAIAStarNode& n = Arena().At(i);
    n = ZVAIAStarNode{};
    n.x = x;
    n.y = y;
    return i;
}

void ZVAIAStarNode::Release(std::uint32_t node) { Arena().Give(node); }

void ZVAIAStarNode::ReleasePool() { Arena().ReleaseAll(); }


std::uint32_t ZVAIAStarNode::GetPoolSize() { return Arena().GetSize(); }

std::uint32_t ZVAIAStarNode::GetFreeCount() { return Arena().GetFreeCount(); }

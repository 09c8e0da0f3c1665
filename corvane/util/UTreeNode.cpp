/*
 * Keeps a node's children in a vector it owns, in the order they were added. IsEqual, not the
 * pointer, decides whether a child is already there, and adding and removing both search through
 * GetIsChild.
 */
#include "corvane/util/UTreeNode.h"

bool UTreeNode::GetIsChild(const UTreeNode* node, unsigned long& index) const
{
    if (node == nullptr) return false;
    for (size_t i = 0; i < mChildren.size(); ++i) {
        if (node->IsEqual(*mChildren[i])) {
            index = static_cast<unsigned long>(i);
            return true;
        }
    }
    return false;
}

bool UTreeNode::AddChild(UTreeNode* child, unsigned long& index)
{
    if (child == nullptr || GetIsChild(child, index)) return false;
    mChildren.push_back(child);
    child->mParent = this;
    return true;
}

bool UTreeNode::AddChild(UTreeNode* child)
{
    unsigned long ignored = 0;
    return AddChild(child, ignored);
}

UTreeNode* UTreeNode::AddAndReturnChild(UTreeNode* child)
{
    if (child == nullptr) return nullptr;
    unsigned long index = 0;
    if (AddChild(child, index)) return child;
    // The child is not null here, so AddChild can only have failed by finding an equal one, and
    // index is set.
    UTreeNode* existing = mChildren[index];
    if (existing != child) delete child; // never the child already owned
    return existing;
}

void UTreeNode::RemoveChild(unsigned long index)
{
    if (index >= mChildren.size()) return;
    UTreeNode* child = mChildren[index];
    // Taken out before the delete, so the vector holds no dead pointer while the child's
    // destructor runs.
    mChildren.erase(mChildren.begin() + static_cast<long>(index));
    delete child;
}

bool UTreeNode::RemoveChild(UTreeNode* node)
{
    unsigned long index = 0;
    if (!GetIsChild(node, index)) return false;
    RemoveChild(index);
    return true;
}

void UTreeNode::Reset()
{
    std::vector<UTreeNode*> children;
    // Swapped out first, so this node already has no children while their destructors run.
    children.swap(mChildren);
    for (UTreeNode* child : children) delete child;
}

#pragma once
// Base of trees whose nodes own their children and refuse a second child
// equal to one they have (equality is each derived class's own test).
// Nodes are not copied: a copy would own the same children twice.

#include <vector>

#include "corvane/util/UWideString.h"

class UTreeNode {
public:
    UTreeNode() = default;
    UTreeNode(const UTreeNode&) = delete;
    UTreeNode& operator=(const UTreeNode&) = delete;
    virtual ~UTreeNode() { Reset(); }

    virtual void GetName(UWideString&) const {}
    // Whether this node stands for the same thing as the other.
    virtual bool IsEqual(const UTreeNode& other) const = 0;
    // Removes (and deletes) the first child equal to the node; false when none.
    virtual bool RemoveChild(UTreeNode* node);
    // Deletes the child at the index; an index out of range changes nothing.
    virtual void RemoveChild(unsigned long index);
    // Deletes every child.
    virtual void Reset();

    unsigned long GetChildCount() const { return static_cast<unsigned long>(mChildren.size()); }
    // Null out of range.
    UTreeNode* GetChild(unsigned long index) const { return index < mChildren.size() ? mChildren[index] : nullptr; }
    UTreeNode* GetParent() const { return mParent; }

    // The first child equal to the node; the index is written only when found.
    bool GetIsChild(const UTreeNode* node, unsigned long& index) const;
    // Takes ownership and returns true; false (index of the equal child
    // written, the offered child still the caller's) when an equal child exists.
    bool AddChild(UTreeNode* child, unsigned long& index);
    bool AddChild(UTreeNode* child);
    // The child added, or the equal child already there (the offered one is
    // then deleted).
    UTreeNode* AddAndReturnChild(UTreeNode* child);

protected:
    std::vector<UTreeNode*> mChildren;
    UTreeNode* mParent = nullptr;
};

#pragma once
// The working mesh of GEModel::ComputeLODReduction: per material, its
// vertices (frame-0 positions), triangles, and meta-vertices (the vertices of
// one position, so that texture seams collapse together), with the edge
// collapse costs of a progressive mesh.
//
// Every list adds at the front and is visited from the element added last:
// those visiting orders decide the ties, so that a model reduces the same way
// in every build.

#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEVector.h"

class GELODPolygon;

// A list that adds at the front: visited newest first.
template <typename T>
class GELODList {
public:
    void AddFront(T item) { mItems.push_back(item); }
    bool Contains(T item) const
    {
        for (T i : mItems)
            if (i == item) return true;
        return false;
    }
    void Remove(T item)
    {
        for (size_t i = 0; i < mItems.size(); ++i)
            if (mItems[i] == item) {
                mItems.erase(mItems.begin() + static_cast<long>(i));
                return;
            }
    }
    void Clear() { mItems.clear(); }
    bool IsEmpty() const { return mItems.empty(); }
    size_t Size() const { return mItems.size(); }
    // The first in visiting order (the newest).
    T Front() const { return mItems.back(); }
    // The items in visiting order, as a copy to walk while the list changes.
    std::vector<T> InOrder() const { return std::vector<T>(mItems.rbegin(), mItems.rend()); }
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (auto it = mItems.rbegin(); it != mItems.rend(); ++it) visit(*it);
    }

private:
    std::vector<T> mItems;
};

class GELODVertex {
public:
    GELODVertex(const GE3DPoint& position, unsigned long index) : mPosition(position), mIndex(index) {}

    void AddAdjacentVertex(GELODVertex* v)
    {
        if (v != this && !mAdjacentVertices.Contains(v)) mAdjacentVertices.AddFront(v);
    }
    void AddAdjacentPolygon(GELODPolygon* p)
    {
        if (!mAdjacentPolygons.Contains(p)) mAdjacentPolygons.AddFront(p);
    }
    void RemoveAdjacentPolygon(GELODPolygon* p) { mAdjacentPolygons.Remove(p); }
    void UpdateAdjacentVertexList();

    const GELODList<GELODVertex*>& GetAdjacentVertices() const { return mAdjacentVertices; }
    const GELODList<GELODPolygon*>& GetAdjacentPolygons() const { return mAdjacentPolygons; }
    const GE3DPoint& GetPosition() const { return mPosition; }
    void SetPosition(const GE3DPoint& p) { mPosition = p; }
    unsigned long GetIndex() const { return mIndex; }

private:
    GELODList<GELODVertex*> mAdjacentVertices;
    GELODList<GELODPolygon*> mAdjacentPolygons;
    GE3DPoint mPosition;
    unsigned long mIndex;
};

class GELODPolygon {
public:
    // Adds itself to each corner's polygons.
    GELODPolygon(GELODVertex* a, GELODVertex* b, GELODVertex* c);

    GELODVertex* GetVertex(int i) const { return mVertices[i]; }
    bool HasVertex(const GELODVertex* v) const
    {
        return mVertices[0] == v || mVertices[1] == v || mVertices[2] == v;
    }
    const GEVector& GetNormal() const { return mNormal; }
    void ComputeNormal();
    float ComputeArea() const;
    // The corner that is `from` becomes `to`; nothing changes when `from` is
    // no corner.
    void ReplaceVertex(GELODVertex* from, GELODVertex* to);
    // Two corners at exactly the same position.
    bool IsDegenerate() const;

private:
    GELODVertex* mVertices[3];
    GEVector mNormal;
};

class GELODMetaVertex {
public:
    void AddVertex(GELODVertex* v)
    {
        if (!mVertices.Contains(v)) mVertices.AddFront(v);
    }
    void AddAdjacentMetaVertex(GELODMetaVertex* m)
    {
        if (m != this && !mAdjacent.Contains(m)) mAdjacent.AddFront(m);
    }
    float ComputeEdgeCollapseCost(const GELODMetaVertex* target) const;
    bool GetIsOnBorder() const;
    const GELODList<GELODVertex*>& GetVertices() const { return mVertices; }
    const GELODList<GELODMetaVertex*>& GetAdjacentMetaVertices() const { return mAdjacent; }
    float GetMinEdgeToCollapseCost() const { return mCost; }
    GELODMetaVertex* GetMinEdgeToCollapse() const { return mTarget; }

    // Rebuilds metas from the vertices (deleting the old ones) with their
    // adjacency.
    static void BuildMetaVertexList(const GELODList<GELODVertex*>& vertices, GELODList<GELODMetaVertex*>& metas);
    static void ComputeMetaVertexAdjacencyInfo(const GELODList<GELODMetaVertex*>& metas);
    static void ComputeAllCollapseCosts(const GELODList<GELODMetaVertex*>& metas);
    // The first in list order that no later one undercuts.
    static GELODMetaVertex* GetMinEdgeToCollapse(const GELODList<GELODMetaVertex*>& metas);
    static void CollapseEdge(GELODList<GELODPolygon*>& polygons, GELODList<GELODVertex*>& vertices,
                             GELODList<GELODMetaVertex*>& metas, GELODMetaVertex* collapse);
    static void DeleteAll(GELODList<GELODMetaVertex*>& metas);

private:
    GELODList<GELODVertex*> mVertices;
    GELODList<GELODMetaVertex*> mAdjacent;
    float mCost = 0.0f;
    GELODMetaVertex* mTarget = nullptr;
};

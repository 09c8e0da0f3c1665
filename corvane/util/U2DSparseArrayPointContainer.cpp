#include "corvane/util/U2DSparseArrayPointContainer.h"

#include <atomic>

#include "corvane/util/URandom.h"

// ---------------------------------------------------------------------------
// Rows

void U2DSparseArrayPointContainerListHeader::Insert(const U2DLongPoint& point)
{
    const long y = point.y;
    ++mPointCount; // the container never inserts a y the row holds
    for (Node* n = GetHead(); n != nullptr; n = n->mNext) {
        Run& run = n->mValue;
        if (run.ShouldAddNumber(y)) {
            run.Add(y);
            Node* previous = n->mPrevious;
            if (previous != nullptr && previous->mValue.GetEnd() + 1 >= n->mValue.GetStart()) {
                previous->mValue.Merge(n->mValue);
                RemoveNode(n);
                n = previous;
            }
            Node* next = n->mNext;
            if (next != nullptr && n->mValue.GetEnd() + 1 >= next->mValue.GetStart()) {
                n->mValue.Merge(next->mValue);
                RemoveNode(next);
            }
            return;
        }
        if (run.GetStart() > y) {
            InsertBefore(n, Run(y, y));
            return;
        }
    }
    AddTail(Run(y, y));
}

bool U2DSparseArrayPointContainerListHeader::Remove(const U2DLongPoint& point)
{
    const long y = point.y;
    for (Node* n = GetHead(); n != nullptr; n = n->mNext) {
        Run& run = n->mValue;
        if (!run.Contains(y)) continue;
        if (y == run.GetStart() || y == run.GetEnd()) {
            run.Remove(y);
            if (run.GetIsEmpty()) RemoveNode(n);
        } else {
            InsertBefore(n, Run(run.GetStart(), y - 1));
            run.SetStart(y + 1);
        }
        --mPointCount;
        return true;
    }
    return false;
}

bool U2DSparseArrayPointContainerListHeader::Contains(const U2DLongPoint& point) const
{
    for (const Node* n = GetHead(); n != nullptr; n = n->mNext) {
        if (n->mValue.Contains(point.y)) return true;
        if (n->mValue.GetStart() > point.y) return false;
    }
    return false;
}

U2DLongPoint U2DSparseArrayPointContainerListHeader::GetArrayElement(long x, long k) const
{
    long before = 0;
    for (const Node* n = GetHead(); n != nullptr; n = n->mNext) {
        const long size = n->mValue.Size();
        if (k >= before && k < before + size) return U2DLongPoint(x, n->mValue.GetStart() + k - before);
        before += size;
    }
    return U2DLongPoint(0, 0);
}

long U2DSparseArrayPointContainerListHeader::GetRandomIntegerBetween(URandom& generator, long low, long high)
{
    const double r = generator.Generate();
    const double v = r * static_cast<double>(high + 1 - low) + static_cast<double>(low);
    const long result = static_cast<long>(v);
    return result == high + 1 ? high : result;
}

U2DLongPoint U2DSparseArrayPointContainerListHeader::GetRandomPoint(long x, URandom& generator) const
{
    if (GetCount() == 0) return U2DLongPoint(0, 0);
    long index = GetRandomIntegerBetween(generator, 0, static_cast<long>(GetCount()) - 1);
    const Node* n = GetHead();
    for (; index > 0 && n->mNext != nullptr; --index) n = n->mNext;
    return U2DLongPoint(x, GetRandomIntegerBetween(generator, n->mValue.GetStart(), n->mValue.GetEnd()));
}

void U2DSparseArrayPointContainerListHeader::BuildPointList(long x, std::vector<U2DLongPoint>& out, long step) const
{
    if (step < 1) step = 1; // a step that never advances would never end
    for (const Node* n = GetHead(); n != nullptr; n = n->mNext)
        for (long y = n->mValue.GetStart(); y <= n->mValue.GetEnd(); y += step) out.emplace_back(x, y);
}

void U2DSparseArrayPointContainerListHeader::GetOnlyExtremeEdgePoints(long x, std::vector<U2DLongPoint>& out) const
{
    if (GetCount() == 0) return;
    out.emplace_back(x, GetHead()->mValue.GetStart());
    out.emplace_back(x, GetTail()->mValue.GetEnd());
}

void U2DSparseArrayPointContainerListHeader::GetOutlineTrace(long x, std::vector<U2DLongPoint>& out) const
{
    for (const Node* n = GetHead(); n != nullptr; n = n->mNext) {
        out.emplace_back(x, n->mValue.GetStart());
        out.emplace_back(x, n->mValue.GetEnd());
    }
}

// ---------------------------------------------------------------------------
// The container

U2DSparseArrayPointContainer::U2DSparseArrayPointContainer(const U2DSparseArrayPointContainer& other)
    : mFirstX(other.mFirstX), mSize(other.mSize)
{
    mRows.reserve(other.mRows.size());
    for (const Row* row : other.mRows) mRows.push_back(row != nullptr ? new Row(*row) : nullptr);
}

U2DSparseArrayPointContainer& U2DSparseArrayPointContainer::operator=(const U2DSparseArrayPointContainer& other)
{
    if (this == &other) return *this;
    U2DSparseArrayPointContainer copy(other);
    Clear();
    mRows.swap(copy.mRows);
    mFirstX = copy.mFirstX;
    mSize = copy.mSize;
    return *this;
}

bool U2DSparseArrayPointContainer::SetPoolSize(unsigned long blockSize, unsigned long maximumBlocks,
                                               unsigned long initialBlocks)
{
    static std::atomic<bool> sSized{false};
    if (sSized.exchange(true)) return false;
    BucketList::sPool.SetUserFlag(false);
    BucketList::sPool.SetPoolSize(blockSize, maximumBlocks, initialBlocks);
    return true;
}

void U2DSparseArrayPointContainer::DumpPoolStats() { BucketList::EmptyQuickPool(); }

bool U2DSparseArrayPointContainer::GetArrayBoundaryPoints(const std::vector<U2DLongPoint>& points,
                                                          U2DLongPoint& lowest, U2DLongPoint& highest)
{
    if (points.empty()) {
        lowest = highest = U2DLongPoint(0, 0);
        return false;
    }
    lowest = highest = points.back();
    for (size_t i = points.size(); i-- > 0;) {
        if (points[i].x < lowest.x) lowest = points[i];
        if (points[i].x > highest.x) highest = points[i];
    }
    return true;
}

void U2DSparseArrayPointContainer::Create(const std::vector<U2DLongPoint>& points)
{
    SetPoolSize(2000, 65, 1);
    Clear();
    if (points.empty()) return;
    U2DLongPoint lowest, highest;
    GetArrayBoundaryPoints(points, lowest, highest);
    mFirstX = lowest.x;
    mRows.assign(static_cast<size_t>(highest.x - lowest.x + 1), nullptr);
    Insert(points);
}

void U2DSparseArrayPointContainer::WidenRows(long firstX, size_t rowCount)
{
    if (rowCount == 0) return;
    const long last = firstX + static_cast<long>(rowCount) - 1;
    if (mRows.empty()) {
        mFirstX = firstX;
        mRows.assign(rowCount, nullptr);
        return;
    }
    if (firstX < mFirstX) {
        mRows.insert(mRows.begin(), static_cast<size_t>(mFirstX - firstX), nullptr);
        mFirstX = firstX;
    }
    if (last > mFirstX + static_cast<long>(mRows.size()) - 1) mRows.resize(static_cast<size_t>(last - mFirstX + 1), nullptr);
}

void U2DSparseArrayPointContainer::Clear()
{
    for (Row* row : mRows) delete row;
    mRows.clear();
    mSize = 0;
}

void U2DSparseArrayPointContainer::ExpandArrayForPoint(const U2DLongPoint& point)
{
    if (mRows.empty()) {
        mRows.push_back(nullptr);
        mFirstX = point.x;
        return;
    }
    if (point.x < mFirstX) {
        mRows.insert(mRows.begin(), static_cast<size_t>(mFirstX - point.x), nullptr);
        mFirstX = point.x;
        return;
    }
    const long last = mFirstX + static_cast<long>(mRows.size()) - 1;
    if (point.x > last) mRows.resize(static_cast<size_t>(point.x - mFirstX + 1), nullptr);
}

void U2DSparseArrayPointContainer::InsertIntoBucket(long index, const U2DLongPoint& point)
{
    Row*& row = mRows[static_cast<size_t>(index)];
    if (row != nullptr && row->Contains(point)) {
        --mSize;
        return;
    }
    if (row == nullptr) row = new Row;
    row->Insert(point);
}

void U2DSparseArrayPointContainer::Insert(const U2DLongPoint& point)
{
    const long index = point.x - mFirstX;
    if (index >= 0 && index < static_cast<long>(mRows.size())) {
        ++mSize;
        InsertIntoBucket(index, point);
        return;
    }
    if (index < 0 && point.x < 1) return;
    ExpandArrayForPoint(point);
    ++mSize;
    InsertIntoBucket(point.x - mFirstX, point);
}

void U2DSparseArrayPointContainer::Insert(const std::vector<U2DLongPoint>& points)
{
    for (size_t i = points.size(); i-- > 0;) Insert(points[i]);
}

bool U2DSparseArrayPointContainer::Remove(const U2DLongPoint& point)
{
    const long index = point.x - mFirstX;
    if (index < 0 || index >= static_cast<long>(mRows.size())) return false;
    Row*& row = mRows[static_cast<size_t>(index)];
    if (row == nullptr || !row->Remove(point)) return false;
    --mSize;
    if (row->GetIsEmpty()) {
        delete row;
        row = nullptr;
    }
    return true;
}

bool U2DSparseArrayPointContainer::Contains(const U2DLongPoint& point) const
{
    const long index = point.x - mFirstX;
    if (index < 0 || index >= static_cast<long>(mRows.size())) return false;
    const Row* row = mRows[static_cast<size_t>(index)];
    return row != nullptr && row->Contains(point);
}

uint32_t U2DSparseArrayPointContainer::CountContainerNodes() const
{
    uint32_t runs = 0;
    for (const Row* row : mRows)
        if (row != nullptr) runs += row->CountContainerNodes();
    return runs;
}

U2DLongPoint U2DSparseArrayPointContainer::operator[](long k) const
{
    if (k < 0) return U2DLongPoint(0, 0);
    for (size_t i = 0; i < mRows.size(); ++i) {
        const Row* row = mRows[i];
        if (row == nullptr) continue;
        const long count = static_cast<long>(row->GetPointCount());
        if (k < count) return row->GetArrayElement(mFirstX + static_cast<long>(i), k);
        k -= count;
    }
    return U2DLongPoint(0, 0);
}

void U2DSparseArrayPointContainer::BuildPointList(std::vector<U2DLongPoint>& out, long step) const
{
    out.clear();
    out.reserve(mSize);
    for (size_t i = mRows.size(); i-- > 0;)
        if (mRows[i] != nullptr) mRows[i]->BuildPointList(mFirstX + static_cast<long>(i), out, step);
}

void U2DSparseArrayPointContainer::GetOutlineTrace(std::vector<U2DLongPoint>& out) const
{
    out.clear();
    for (size_t i = mRows.size(); i-- > 0;)
        if (mRows[i] != nullptr) mRows[i]->GetOutlineTrace(mFirstX + static_cast<long>(i), out);
}

void U2DSparseArrayPointContainer::GetOnlyExtremeEdgePoints(std::vector<U2DLongPoint>& out) const
{
    out.clear();
    for (size_t i = mRows.size(); i-- > 0;)
        if (mRows[i] != nullptr) mRows[i]->GetOnlyExtremeEdgePoints(mFirstX + static_cast<long>(i), out);
}

U2DLongPoint U2DSparseArrayPointContainer::GetRandomPoint(URandom& generator) const
{
    if (mRows.empty()) return U2DLongPoint(0, 0);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const long index = Row::GetRandomIntegerBetween(generator, 0, static_cast<long>(mRows.size()) - 1);
        const Row* row = mRows[static_cast<size_t>(index)];
        if (row != nullptr) return row->GetRandomPoint(mFirstX + index, generator);
    }
    return (*this)[0];
}

namespace {

// The nearest list point to p; ties go to the point nearer the list's front.
U2DLongPoint Nearest(const std::vector<U2DLongPoint>& list, const U2DLongPoint& p)
{
    U2DLongPoint best = list.back();
    int32_t bestDistance = U2DSquaredTileDistance(best, p);
    for (size_t i = list.size(); i-- > 0;) {
        const int32_t d = U2DSquaredTileDistance(list[i], p);
        if (d <= bestDistance) {
            bestDistance = d;
            best = list[i];
        }
    }
    return best;
}

} // namespace

U2DLongPoint U2DSparseArrayPointContainer::GetClosestPoint(const U2DLongPoint& point) const
{
    if (mSize == 0 || Contains(point)) return point;
    std::vector<U2DLongPoint> list;
    BuildPointList(list, 1);
    if (list.empty()) return point;
    return Nearest(list, point);
}

U2DLongPoint U2DSparseArrayPointContainer::ComputeCenterPoint(bool snap) const
{
    std::vector<U2DLongPoint> list;
    BuildPointList(list, 1);
    if (list.empty()) return U2DLongPoint(0, 0);
    const float n = static_cast<float>(list.size());
    float cx = 0.0f, cy = 0.0f;
    for (size_t i = list.size(); i-- > 0;) {
        cx += static_cast<float>(list[i].x) / n;
        cy += static_cast<float>(list[i].y) / n;
    }
    const U2DLongPoint centre(static_cast<long>(cx), static_cast<long>(cy));
    if (!snap) return centre;
    for (const U2DLongPoint& p : list)
        if (p == centre) return centre;
    return Nearest(list, centre);
}

// ---------------------------------------------------------------------------
// Distances

int32_t U2DSquaredTileDistance(const U2DLongPoint& a, const U2DLongPoint& b)
{
    const uint32_t dx = static_cast<uint32_t>(a.x) - static_cast<uint32_t>(b.x);
    const uint32_t dy = static_cast<uint32_t>(a.y) - static_cast<uint32_t>(b.y);
    return static_cast<int32_t>(dx * dx + dy * dy);
}

bool U2DPointSortByDecreasingDistanceFromTile::operator()(const U2DLongPoint& a, const U2DLongPoint& b) const
{
    return U2DSquaredTileDistance(a, mTile) < U2DSquaredTileDistance(b, mTile);
}

bool U2DPointSortByIncreasingDistanceFromTile::operator()(const U2DLongPoint& a, const U2DLongPoint& b) const
{
    return U2DSquaredTileDistance(a, mTile) > U2DSquaredTileDistance(b, mTile);
}

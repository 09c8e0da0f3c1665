#pragma once
// A list of triangles as 16-bit vertex indices, three per triangle.

#include <memory>

class GEPolygonArray {
public:
    explicit GEPolygonArray(unsigned long triangles);
    // A copy of other's triangles with storage of its own (empty for null).
    explicit GEPolygonArray(const GEPolygonArray* other);
    GEPolygonArray(const GEPolygonArray&) = delete;
    GEPolygonArray& operator=(const GEPolygonArray&) = delete;
    ~GEPolygonArray() = default;

    // Takes other's counts and a copy of its indices.
    void CopyFrom(const GEPolygonArray* other);

    unsigned long GetSize() const { return mTriangleCount; }
    unsigned short* GetData() { return mData.get(); }
    const unsigned short* GetData() const { return mData.get(); }

    unsigned short GetVertexIndex1(unsigned long triangle) const { return mData[Slot(triangle)]; }
    unsigned short GetVertexIndex2(unsigned long triangle) const { return mData[Slot(triangle) + 1]; }
    unsigned short GetVertexIndex3(unsigned long triangle) const { return mData[Slot(triangle) + 2]; }
    void SetVertexIndex1(unsigned long triangle, unsigned long index) { mData[Slot(triangle)] = Narrow(index); }
    void SetVertexIndex2(unsigned long triangle, unsigned long index) { mData[Slot(triangle) + 1] = Narrow(index); }
    void SetVertexIndex3(unsigned long triangle, unsigned long index) { mData[Slot(triangle) + 2] = Narrow(index); }
    void SetVertexIndices(unsigned long triangle, unsigned long a, unsigned long b, unsigned long c)
    {
        const unsigned long s = Slot(triangle);
        mData[s] = Narrow(a);
        mData[s + 1] = Narrow(b);
        mData[s + 2] = Narrow(c);
    }

    // 2 bytes per index plus the three 4-byte header fields of the saved size.
    unsigned long SizeOf() const { return 2 * mIndexCount + 12; }

private:
    unsigned long Slot(unsigned long triangle) const;
    static unsigned short Narrow(unsigned long index) { return static_cast<unsigned short>(index); }

    std::unique_ptr<unsigned short[]> mData;
    unsigned long mIndexCount = 0;
    unsigned long mTriangleCount = 0;
};

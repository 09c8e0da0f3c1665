#pragma once
// A model's own device buffers for the vertex-shader model path: per frame a
// stream of positions and normals (and of bump-map vectors for models
// prepared for bump-mapping), one stream of colours and first texture
// coordinates shared by all frames, and one index buffer per level of detail.
//
// All optimised interfaces share one memory budget (the screen's texture
// memory budget). They are kept in a list, most recently used first; a model
// that does not fit evicts the least recently used ones, but never one used
// in the current or the two previous scenes. Frame buffers are made the first
// time a frame is drawn; a frame the model skips shares its source's buffers.
//
// The list and the memory count are process-wide and belong to the graphics
// thread.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEOptimizedModelInterface.h"
#include "corvane/util/UList.h"
#include "platform/d3d/Device.h"

class DX8Rasterizer;
class GEModel;

class DX8OptimizedModelInterface : public GEOptimizedModelInterface {
public:
    using List = UList<DX8OptimizedModelInterface*>;

    DX8OptimizedModelInterface(GEModel* model, DX8Rasterizer* rasterizer, unsigned long screen);

    void Invalidate() override;
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override { Unoptimize(); }
    void OnLostDevice() override { Unoptimize(); }
    void OnResetDevice() override {}
    void Optimize() override;
    void Unoptimize() override;
    virtual bool GetIsOptimized() const { return mIsOptimized; }

    // The current and next frame's buffers of the model (null when not made).
    d3d::VertexBuffer* GetStream0() const { return FrameBuffer(mStream0, CurrentFrame()); }
    d3d::VertexBuffer* GetStream1() const { return FrameBuffer(mStream0, NextFrame()); }
    d3d::VertexBuffer* GetStream2() const { return mStream2; }
    d3d::VertexBuffer* GetStream3() const { return FrameBuffer(mStream3, CurrentFrame()); }
    d3d::VertexBuffer* GetStream4() const { return FrameBuffer(mStream3, NextFrame()); }
    d3d::IndexBuffer* GetIndexBuffer(unsigned long lod) const
    {
        return lod < mIndexBuffers.size() ? mIndexBuffers[lod] : nullptr;
    }
    d3d::VertexBuffer* GetFrameStream0(unsigned long frame) const { return FrameBuffer(mStream0, frame); }
    d3d::VertexBuffer* GetFrameStream3(unsigned long frame) const { return FrameBuffer(mStream3, frame); }

    unsigned long GetSpaceNeeded() const { return mSpaceNeeded; }
    unsigned long GetLastSceneUsed() const { return mLastSceneUsed; }
    bool GetIsValid() const { return mValid; }
    GEModel* GetModel() const { return mModel; }

    // Frames of positions and normals (and bump-map vectors when the model
    // has them), the shared stream and the index buffers, in bytes.
    void ComputeSpaceNeededToOptimize();

    // Bytes reserved by all optimised interfaces.
    static unsigned long GetMemoryUsed() { return sMemoryUsed; }
    static const List& GetOptimizedInterfaces() { return sOptimizedInterfaces; }

    // Vertex layouts of the three streams, written little-endian.
    static void PopulateStream0and1VertexBuffer(const GEModel& model, unsigned long frame, uint8_t* out);
    static void PopulateStream2VertexBuffer(const GEModel& model, uint8_t* out);
    static void PopulateStream3and4VertexBuffer(const GEModel& model, unsigned long frame, uint8_t* out);

protected:
    ~DX8OptimizedModelInterface() override;

private:
    bool OptimizeFrame(unsigned long frame);
    bool MakeStream2();
    bool MakeIndexBuffers();
    bool Reserve(unsigned long scene);
    unsigned long CurrentFrame() const;
    unsigned long NextFrame() const;
    static d3d::VertexBuffer* FrameBuffer(const std::vector<d3d::VertexBuffer*>& v, unsigned long frame)
    {
        return frame < v.size() ? v[frame] : nullptr;
    }

    std::vector<d3d::VertexBuffer*> mStream0;
    std::vector<d3d::VertexBuffer*> mStream3;
    std::vector<d3d::IndexBuffer*> mIndexBuffers;
    d3d::VertexBuffer* mStream2 = nullptr;
    List::Node* mNode = nullptr;
    GEModel* mModel;
    DX8Rasterizer* mDX8;
    unsigned long mSpaceNeeded = 0;
    unsigned long mLastSceneUsed = 0;
    bool mIsOptimized = false;
    bool mValid = true;

    static inline unsigned long sMemoryUsed = 0;
    static inline List sOptimizedInterfaces;
};

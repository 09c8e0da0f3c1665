#pragma once
// One layer of the frame the graphics thread draws. The thread calls the six
// operations in this order and only on its own thread: Initialize once when
// the layer is added, then per frame CopyData (outside the scene, while the
// game holds its locks), PrepareFrame, Render and RenderSecondPass (inside
// the scene, each over every layer in list order), and Uninitialize when the
// layer is removed. The graphics thread never deletes a layer.

class RTSRenderObject {
public:
    RTSRenderObject() = default;
    RTSRenderObject(const RTSRenderObject&) = delete;
    RTSRenderObject& operator=(const RTSRenderObject&) = delete;

    virtual void Initialize() {}
    virtual void CopyData() = 0;
    virtual void Uninitialize() {}
    virtual void PrepareFrame() = 0;
    virtual void Render() = 0;
    virtual void RenderSecondPass() = 0;
    virtual ~RTSRenderObject() = default;
};

#pragma once
// Queued text of one screen: each Draw of a text appends a record to the
// vector of its font interface (drawing its background at once), and
// DrawQueued draws every record, grouped by font interface in address order,
// then empties the queue. The map holds one reference on each font interface
// it contains. Callers hold the rasterizer's drawing lock around all of it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/graphics/GERectangle.h"
#include "platform/d3d/Device.h"
#include "platform/d3dx/PXFont.h"
#include "platform/d3dx/PXTextLayout.h"

class DX8FontInterface;
class GEText;

struct DX8TextRecord {
    GERectangle mClip;
    std::string mText;
    d3d::Rect mTextRect;
    uint32_t mFormat = 0;
    uint32_t mColor = 0;
    uint32_t mShadowColor = 0;
    bool mClipped = false;
    bool mShadowed = false;
};

class DX8TextQueue {
public:
    // Draws a filled rectangle in a colour at an opacity (the text's
    // background), before any queued text.
    using DrawBackground = std::function<void(const GERectangle& rectangle, float red, float green, float blue,
                                              float opacity)>;

    static constexpr uint32_t kPlainFormat = 0x920;    // no prefix, no clip, one line
    static constexpr uint32_t kClippedFormat = 0x820;  // no prefix, one line

    DX8TextQueue() = default;
    DX8TextQueue(const DX8TextQueue&) = delete;
    DX8TextQueue& operator=(const DX8TextQueue&) = delete;
    ~DX8TextQueue();

    // Queues a text (in the rectangle when `clip` is given). An empty text
    // queues nothing. Unless the text is transparent its background is drawn
    // now, measured with the font interface's device font.
    void Queue(DX8FontInterface* fontInterface, const GEText& text, const GERectangle* clip,
               const DrawBackground& background);
    // Draws every record on the device and empties the queue. Records of a
    // font interface without a usable device font are dropped unprinted.
    void DrawQueued(d3d::Device* device, int32_t screenWidth, int32_t screenHeight);
    // Empties the queue, releasing the map's references.
    void Clear();

    size_t GetRecordCount() const;
    size_t GetFontInterfaceCount() const { return mMap.size(); }
    const std::vector<DX8TextRecord*>* GetRecords(DX8FontInterface* fontInterface) const;

private:
    DX8TextRecord* TakeRecord();
    void DrawRecord(d3dx::Font* font, DX8TextRecord& record, d3d::Device* device, int32_t width, int32_t height);

    std::map<DX8FontInterface*, std::vector<DX8TextRecord*>> mMap;
    // Records returned to the pool, reused by later texts.
    std::vector<std::unique_ptr<DX8TextRecord>> mRecords;
    std::vector<DX8TextRecord*> mFree;
};

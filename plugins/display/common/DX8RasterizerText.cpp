// The rasterizer's text: font interfaces made per screen, texts queued with
// their backgrounds, and the queue drawn grouped by font.

#include "DX8FontInterface.h"
#include "DX8Rasterizer.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GEText.h"

// Connects fonts and texts to a screen. Drawing a text only queues it, under the drawing lock, in
// that screen's entry of mTextQueues; DrawQueuedText later hands the whole queue to the device
// under the same lock. The font interface made here is what QueueText looks up through the font's
// interface map, and a text whose interface is of another type is not queued.
GEFontInterface* DX8Rasterizer::CreateFontInterface(GEFont* font, unsigned long screen)
{
    // The device is looked up on each call instead of being stored, so the font gets the screen's
    // current one, or null if there is none. The callback holds this rasterizer's pointer and must
    // not be called after it is gone.
    return new DX8FontInterface(font, this, screen, [this, screen]() -> d3d::Device* {
        if (screen >= GetDXScreenCount()) return nullptr;
        DX8Screen* dx = DX(screen).mScreen;
        return dx != nullptr ? dx->GetD3DDevice() : nullptr;
    });
}

// Both Draw overloads end here; a null area means the caller gave none. A null or empty text, or
// one without a font, is ignored and also returns 0.
long DX8Rasterizer::QueueText(GEText* text, const GERectangle* area, unsigned long screen)
{
    if (text == nullptr || text->GetText().GetTCHARLength() == 0 || text->GetFont() == nullptr) return 0;
    TSCriticalSection* lock = GetDrawingAccess();
    if (lock != nullptr) lock->Enter();
    GEFontInterface* found = text->GetFont()->GetInterfaceMap()->GetInterface(this, screen);
    if (auto* fontInterface = dynamic_cast<DX8FontInterface*>(found)) {
        // Indexing creates the screen's queue on first use. The background callback captures
        // locals by reference, so it may run only during this call.
        mTextQueues[screen].Queue(fontInterface, *text, area,
                                  [&](const GERectangle& rectangle, float r, float g, float b, float opacity) {
                                      GERhombus background;
                                      background.SetRectangle(rectangle);
                                      background.SetColor(GEColor(r, g, b));
                                      background.SetOpacity(opacity);
                                      Draw(&background, screen);
                                  });
    }
    // Gives back the reference from the lookup, also when the interface was of another type and
    // nothing was queued.
    if (found != nullptr) found->Dereference();
    if (lock != nullptr) lock->Leave();
    return 0;
}

long DX8Rasterizer::Draw(GEText* text, const GERectangle& area, unsigned long screen)
{
    return QueueText(text, &area, screen);
}

long DX8Rasterizer::Draw(GEText* text, unsigned long screen) { return QueueText(text, nullptr, screen); }

void DX8Rasterizer::DrawQueuedText(unsigned long screen)
{
    // Fog is off while the text is drawn and is put back at the end.
    const unsigned long fog = GetFog(screen);
    SetFog(0, screen);
    TSCriticalSection* lock = GetDrawingAccess();
    if (lock != nullptr) lock->Enter();
    // Uses find, so a screen that never had text gets no empty queue.
    const auto queue = mTextQueues.find(screen);
    if (queue != mTextQueues.end()) {
        d3d::Device* device = nullptr;
        if (screen < GetDXScreenCount() && DX(screen).mScreen != nullptr) device = DX(screen).mScreen->GetD3DDevice();
        const DX8RScreen& s = DX(screen);
        queue->second.DrawQueued(device, int32_t(s.mViewport.width), int32_t(s.mViewport.height));
        // The font draws from user memory, which leaves the device without a
        // vertex stream 0: the binding remembered for it no longer holds, and
        // the next draw through the shared buffers must set it again.
        DX8RScreen& bound = DX(screen);
        if (device != nullptr && !bound.mStreams.empty()) {
            StreamBinding& b = bound.mStreams[0];
            // The remembered buffer is released before the entry is overwritten, or its reference
            // would be lost. Clearing known makes the next binding count as new. Without a device
            // the entry is left alone.
            if (b.known && b.buffer != nullptr) b.buffer->Release();
            b = StreamBinding{nullptr, 0, false};
        }
    }
    if (lock != nullptr) lock->Leave();
    SetFog(fog, screen);
}

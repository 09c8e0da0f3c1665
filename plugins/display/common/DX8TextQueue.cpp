/*
 * Collects texts while a scene is built and draws them together later, so that one Begin and End
 * of a device font serves all records of a font interface. Queue copies what it needs from the
 * text into a pooled record and hands the background to a callback straight away; DrawQueued then
 * places and draws the records. Clear ends the cycle by returning records to the pool and dropping
 * the references that Queue took.
 */
#include "plugins/display/common/DX8TextQueue.h"

#include <cmath>

#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GEText.h"
#include "plugins/display/common/DX8FontInterface.h"

namespace {

// Added to a record's format for measuring only and not stored in it: both 0x920 and 0x820 become
// 0xD20 in Queue.
constexpr uint32_t kCalcRect = 0x400;
constexpr uint32_t kNoClip = 0x100;

}  // namespace

// Gives back the references on font interfaces whose texts were never drawn.
DX8TextQueue::~DX8TextQueue() { Clear(); }

// Hands out a blank record, reusing a returned one before making another. mRecords owns them
// through unique_ptr, so the plain pointers in mMap and mFree stay valid when that vector grows.
DX8TextRecord* DX8TextQueue::TakeRecord()
{
    if (!mFree.empty()) {
        DX8TextRecord* record = mFree.back();
        mFree.pop_back();
        *record = DX8TextRecord{};
        return record;
    }
    mRecords.push_back(std::make_unique<DX8TextRecord>());
    return mRecords.back().get();
}

size_t DX8TextQueue::GetRecordCount() const
{
    size_t n = 0;
    // Adds up the records of all font interfaces; mMap.size() would count the interfaces.
    for (const auto& entry : mMap) n += entry.second.size();
    return n;
}

const std::vector<DX8TextRecord*>* DX8TextQueue::GetRecords(DX8FontInterface* fontInterface) const
{
    // A font interface with nothing queued gives null, not an empty vector. The pointer is good
    // until the queue is next cleared.
    const auto it = mMap.find(fontInterface);
    return it != mMap.end() ? &it->second : nullptr;
}

void DX8TextQueue::Queue(DX8FontInterface* fontInterface, const GEText& text, const GERectangle* clip,
                         const DrawBackground& background)
{
    // Tested before a record is taken, so a refused text leaves the pool and the map as they were.
    if (text.GetText().GetTCHARLength() == 0 || fontInterface == nullptr) return;
    DX8TextRecord* record = TakeRecord();
    // The characters are copied because the caller may change the same GEText before DrawQueued
    // runs.
    record->mText.assign(static_cast<const char*>(text.GetText()), text.GetText().GetTCHARLength());
    record->mFormat = clip != nullptr ? kClippedFormat : kPlainFormat;
    const GEColor& fg = text.GetFgColor();
    record->mColor = d3dx::TextColor(fg.GetRed(), fg.GetGreen(), fg.GetBlue(), text.GetOpacity());
    record->mShadowColor = d3dx::TextShadowColor(fg.GetRed(), fg.GetGreen(), fg.GetBlue(), text.GetOpacity());
    // The cast drops the fraction, so a location of 10.7, 20.2 becomes 10, 20.
    const auto x = static_cast<int32_t>(text.GetLocation().GetX());
    const auto y = static_cast<int32_t>(text.GetLocation().GetY());
    // Only the top left corner is meaningful here. The size of one pixel is a placeholder that
    // DrawRecord replaces for clipped text.
    record->mTextRect = d3d::Rect{x, y, x + 1, y + 1};
    if (clip != nullptr) record->mClip = *clip;
    record->mClipped = clip != nullptr;
    GEFont* font = fontInterface->GetFont();
    record->mShadowed = font != nullptr && (font->GetFontStyle() & kgeFontStyleShadowed) != 0;

    // The reference is taken with the first record of an interface only, to match the single
    // Dereference per map entry in Clear.
    auto entry = mMap.find(fontInterface);
    if (entry == mMap.end()) {
        fontInterface->Reference();
        entry = mMap.emplace(fontInterface, std::vector<DX8TextRecord*>()).first;
    }
    entry->second.push_back(record);

    if (text.GetIsTransparent()) return;
    fontInterface->PrepareFontInterface();
    d3dx::Font* device = fontInterface->GetD3DXFont();
    // Without a device font the background cannot be measured and is left out, but the record
    // stays queued.
    if (device == nullptr || !background) return;
    // Measuring writes into the rectangle it is given, so it works on a copy and the record keeps
    // its own.
    d3d::Rect measured = record->mTextRect;
    const int32_t height = device->DrawTextA(record->mText.c_str(), int32_t(record->mText.size()), &measured,
                                             record->mFormat | (clip != nullptr ? kCalcRect | kNoClip : kCalcRect),
                                             record->mColor);
    GERectangle area(static_cast<long>(measured.left), static_cast<long>(measured.top),
                     static_cast<long>(measured.right), static_cast<long>(measured.top + height));
    // Text at 4, 4 with a clip of 0, 0, 20, 30 gives a background from 4, 4 that ends at x = 20 at
    // the latest.
    if (clip != nullptr) {
        // The part of the background inside the given rectangle.
        area = GERectangle(std::max(area.GetLeft(), clip->GetLeft()), std::max(area.GetTop(), clip->GetTop()),
                           std::min(area.GetRight(), clip->GetRight()), std::min(area.GetBottom(), clip->GetBottom()));
    }
    const GEColor& bg = text.GetBgColor();
    background(area, bg.GetRed(), bg.GetGreen(), bg.GetBlue(), text.GetOpacity());
}

void DX8TextQueue::DrawRecord(d3dx::Font* font, DX8TextRecord& record, d3d::Device* device, int32_t width,
                              int32_t height)
{
    const d3d::Rect clip{static_cast<int32_t>(record.mClip.GetLeft()), static_cast<int32_t>(record.mClip.GetTop()),
                         static_cast<int32_t>(record.mClip.GetRight()), static_cast<int32_t>(record.mClip.GetBottom())};
    // Clipped text needs its real extent before it can be placed. 0xD00 contains kCalcRect, so
    // this call measures and draws nothing; the bottom edge is then set from the returned height.
    if (record.mClipped) {
        const int32_t textHeight =
            font->DrawTextA(record.mText.c_str(), int32_t(record.mText.size()), &record.mTextRect, 0xD00, record.mColor);
        record.mTextRect.bottom = record.mTextRect.top + textHeight;
    }
    const d3dx::TextPlacement place =
        d3dx::PlaceText(record.mClipped, record.mShadowed, clip, record.mTextRect, width, height);
    // Leaves before the viewport is touched, so there is nothing to put back.
    if (!place.draw) return;
    d3d::Viewport kept;
    // The narrowed viewport starts as a copy of the current one, which keeps its depth range; only
    // position and size change. The old one is restored after the last draw so that later records
    // are not cut.
    if (place.viewportClip) {
        device->GetViewport(kept);
        d3d::Viewport narrowed = kept;
        narrowed.x = uint32_t(place.viewport.left);
        narrowed.y = uint32_t(place.viewport.top);
        narrowed.width = uint32_t(place.viewport.Width());
        narrowed.height = uint32_t(place.viewport.Height());
        device->SetViewport(narrowed);
    }
    const int32_t bytes = int32_t(record.mText.size());
    // The shadow goes first so that the text lies on top of it.
    if (record.mShadowed) {
        d3d::Rect shadow = place.shadow;
        font->DrawTextA(record.mText.c_str(), bytes, &shadow, record.mFormat, record.mShadowColor);
    }
    d3d::Rect where = place.text;
    font->DrawTextA(record.mText.c_str(), bytes, &where, record.mFormat, record.mColor);
    if (place.viewportClip) device->SetViewport(kept);
}

void DX8TextQueue::DrawQueued(d3d::Device* device, int32_t screenWidth, int32_t screenHeight)
{
    // Without a device nothing is drawn, but the Clear at the end still runs and the queued texts
    // are discarded.
    if (device != nullptr) {
        device->SetRenderState(d3d::RS::Clipping, 1);
        for (auto& [fontInterface, records] : mMap) {
            fontInterface->PrepareFontInterface();
            d3dx::Font* font = fontInterface->GetD3DXFont();
            // End must pair with a successful Begin, so a font that fails here is skipped entirely
            // and its records go with the Clear below.
            if (font == nullptr || font->Begin() != d3d::kOk) continue;
            for (DX8TextRecord* record : records) DrawRecord(font, *record, device, screenWidth, screenHeight);
            font->End();
        }
    }
    Clear();
}

void DX8TextQueue::Clear()
{
    // The records go back to the pool before the Dereference, which may be the last one; after it
    // the interface pointer is not used again.
    for (auto& [fontInterface, records] : mMap) {
        for (DX8TextRecord* record : records) {
            record->mText.clear();
            mFree.push_back(record);
        }
        fontInterface->Dereference();
    }
    mMap.clear();
}

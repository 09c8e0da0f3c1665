/*
 * Counts elapsed milliseconds up to the length, whichever way the display counts, and moves the
 * state to and from a file through one Visit, so that loading and saving share a single field
 * order.
 */
#include "halvenmoor/scenario/ZVSMCounter.h"

#include "halvenmoor/scenario/ZVSMStream.h"

ZVSMCounter::ZVSMCounter(const UWideString& text, uint32_t seconds, bool countsDown, bool captionOnly)
    : mText(text), mLength(int32_t(seconds * 1000u)), mCountsDown(countsDown ? 1 : 0), mCaptionOnly(captionOnly ? 1 : 0)
{
}

void ZVSMCounter::Update(int32_t milliseconds)
{
    if (mElapsed == mLength && mCaptionOnly == 0) return;
    if (mPaused != 0) return;
    // Summed in 64 bits so that a large step cannot overflow, then clamped: 59990 + 20 against a
    // length of 60000 stores exactly 60000, the equality HasRunOut tests.
    const int64_t next = int64_t(mElapsed) + milliseconds;
    mElapsed = next >= mLength ? mLength : int32_t(next);
}

long ZVSMCounter::Visit(ZVArchive& a)
{
    ZVSMText(a, "Counter Text", mText);
    a.I32("Counter Length", mLength);
    ZVSMByte(a, "Counter Counts Down", mCountsDown);
    a.I32("Counter Elapsed", mElapsed);
    ZVSMByte(a, "Counter Paused", mPaused);
    ZVSMByte(a, "Counter Caption Only", mCaptionOnly);
    return a.Result();
}

long ZVSMCounter::Load(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMLoadVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

long ZVSMCounter::Save(FSFile& file)
{
    return ZVSMSaveVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

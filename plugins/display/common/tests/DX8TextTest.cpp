// Font interfaces through device loss and invalidation, and the text queue:
// records, backgrounds, shadows and clipping, drawn on the fake backend.

#include <gtest/gtest.h>

#include "corvane/graphics/GEText.h"
#include "platform/d3d/tests/FakeFixture.h"
#include "plugins/display/common/DX8FontInterface.h"
#include "plugins/display/common/DX8TextQueue.h"

namespace {

using namespace d3d;

// Supplies a plain and a shadowed font and a device that can be made to vanish. Tests create font
// interfaces with Make and must drop the reference they get.
class DisplayText : public d3d::test::FakeDevice {
protected:
    void SetUp() override
    {
        FakeDevice::SetUp();
        plain = GEFont::FindOrCreateFont("Arial", 14, 0, 0);
        shadowed = GEFont::FindOrCreateFont("Arial", 14, kgeFontStyleShadowed, 0);
    }
    DX8FontInterface* Make(GEFont* font)
    {
        // The function is asked for the device when it is needed, so setting deviceGone later
        // affects interfaces that already exist.
        return new DX8FontInterface(font, nullptr, 0, [this] { return deviceGone ? nullptr : device.Get(); });
    }
    // Counts the primitives sent since the journal was last cleared; the tests here expect one for
    // a text and one more for its shadow.
    size_t Draws() { return control->Count("DrawPrimitiveUP"); }

    GEFont* plain = nullptr;
    GEFont* shadowed = nullptr;
    bool deviceGone = false;
};

// Walks one interface through its states in order. Loss hides the font and a reset hands the same
// one back, deactivation gives it up but allows a new one, and invalidation is final.
TEST_F(DisplayText, FontInterfaceFollowsLossResetAndInvalidation)
{
    DX8FontInterface* fi = Make(plain);
    EXPECT_EQ(nullptr, fi->GetD3DXFont());
    fi->OnLostDevice();  // without a font only the flag changes
    EXPECT_TRUE(fi->GetIsInLostState());
    // Preparing while lost must not make a font; the same call succeeds after the reset below.
    fi->PrepareFontInterface();
    EXPECT_EQ(nullptr, fi->GetD3DXFont()) << "no font is made while lost";
    fi->OnResetDevice();
    EXPECT_FALSE(fi->GetIsInLostState());
    fi->PrepareFontInterface();
    d3dx::Font* font = fi->GetD3DXFont();
    ASSERT_NE(nullptr, font);
    fi->OnLostDevice();
    EXPECT_EQ(nullptr, fi->GetD3DXFont()) << "kept, but not handed out while lost";
    fi->OnResetDevice();
    EXPECT_EQ(font, fi->GetD3DXFont());
    fi->OnDeactivateScreen();
    EXPECT_EQ(nullptr, fi->GetD3DXFont());
    EXPECT_TRUE(fi->GetIsValid());
    fi->PrepareFontInterface();
    EXPECT_NE(nullptr, fi->GetD3DXFont()) << "a new one after deactivation";
    fi->Invalidate();
    EXPECT_FALSE(fi->GetIsValid());
    fi->PrepareFontInterface();
    EXPECT_EQ(nullptr, fi->GetD3DXFont()) << "never again after invalidation";
    fi->Dereference();

    // A missing device is a passing condition, unlike invalidation: the same object gets its font
    // as soon as the device is back.
    DX8FontInterface* orphan = Make(plain);
    deviceGone = true;
    orphan->PrepareFontInterface();
    EXPECT_EQ(nullptr, orphan->GetD3DXFont()) << "no screen, no font";
    deviceGone = false;
    orphan->PrepareFontInterface();
    EXPECT_NE(nullptr, orphan->GetD3DXFont()) << "tried again at the next call";
    // The copy shares the font pointer. Dropping the original afterwards shows that the copy does
    // not depend on it.
    DX8FontInterface copy(*orphan);
    EXPECT_EQ(orphan->GetD3DXFont(), copy.GetD3DXFont());
    orphan->Dereference();
    EXPECT_NE(nullptr, copy.GetD3DXFont()) << "the copy holds its own reference";
}

TEST_F(DisplayText, QueuedTextsAreGroupedByFontInterfaceAndDrawnOnce)
{
    DX8FontInterface* fi = Make(plain);
    DX8TextQueue queue;
    std::vector<GERectangle> backgrounds;
    // Notes the rectangles in the order they are drawn, so both their number and their edges can
    // be checked.
    auto background = [&](const GERectangle& r, float, float, float, float) { backgrounds.push_back(r); };

    GEText empty(plain);
    queue.Queue(fi, empty, nullptr, background);
    EXPECT_EQ(0u, queue.GetRecordCount()) << "an empty text queues nothing";
    EXPECT_TRUE(backgrounds.empty());

    GEText text(plain);
    text.SetText("Score 100");
    text.SetLocation(10.7f, 20.2f);
    text.SetFgColor(GEColor(0.0f, 0.0f, 0.0f));
    queue.Queue(fi, text, nullptr, background);
    // The same text object is changed and queued again, which works because the first record
    // already has its own copy of everything.
    text.SetIsTransparent(true);
    queue.Queue(fi, text, nullptr, background);
    EXPECT_EQ(1u, queue.GetFontInterfaceCount());
    EXPECT_EQ(2u, queue.GetRecordCount());
    // Two records but one map entry: the test's reference and the map's make 2.
    EXPECT_EQ(2u, fi->GetReferenceCount()) << "one reference for the map";
    ASSERT_EQ(1u, backgrounds.size()) << "a transparent text draws no background";
    int32_t w = 0, h = 0;
    // The expected edges come from the font layer's own measurement of the nine characters, so the
    // test does not depend on particular glyph sizes.
    PGGetTextExtentPoint(plain->GetOSFont(), "Score 100", 9, w, h);
    EXPECT_EQ(10.0f, backgrounds[0].GetLeft()) << "the location truncated";
    EXPECT_EQ(20.0f, backgrounds[0].GetTop());
    EXPECT_EQ(float(10 + w), backgrounds[0].GetRight());
    EXPECT_EQ(float(20 + h), backgrounds[0].GetBottom());
    // Records keep the order of queueing, so element 0 is the opaque text. It has to be read
    // before DrawQueued, which returns it to the pool.
    const DX8TextRecord* record = (*queue.GetRecords(fi))[0];
    EXPECT_EQ(DX8TextQueue::kPlainFormat, record->mFormat);
    EXPECT_EQ(0xFF000000u, record->mColor);
    EXPECT_EQ(0xFFFFFFFFu, record->mShadowColor) << "dark text gets a white shadow";
    EXPECT_FALSE(record->mShadowed);

    control->ClearJournal();
    queue.DrawQueued(device.Get(), 64, 64);
    EXPECT_EQ(2u, Draws()) << "no shadows for a font without the shadow style";
    EXPECT_EQ(0u, queue.GetRecordCount());
    EXPECT_EQ(1u, fi->GetReferenceCount()) << "the map let go";
    control->ClearJournal();
    // A second call finds an empty map, so nothing is drawn twice.
    queue.DrawQueued(device.Get(), 64, 64);
    EXPECT_EQ(0u, Draws());
    fi->Dereference();
}

TEST_F(DisplayText, ShadowedFontsDrawTheShadowFirst)
{
    DX8FontInterface* fi = Make(shadowed);
    DX8TextQueue queue;
    GEText text(shadowed);
    text.SetText("Shadow");
    text.SetIsTransparent(true);
    // An empty background function will do, since a transparent text returns from Queue before it
    // is looked at.
    queue.Queue(fi, text, nullptr, {});
    control->ClearJournal();
    queue.DrawQueued(device.Get(), 64, 64);
    // One primitive for the shadow and one for the text, from a single record.
    EXPECT_EQ(2u, Draws());
    fi->Dereference();
}

// Queues one text with three clips: one without width, one that cuts the text and one that holds
// it whole.
TEST_F(DisplayText, ClippedTextsNeedAClipAreaAndNarrowTheViewport)
{
    DX8FontInterface* fi = Make(plain);
    DX8TextQueue queue;
    GEText text(plain);
    text.SetText("Clipped words");
    text.SetLocation(4.0f, 4.0f);
    std::vector<GERectangle> backgrounds;
    auto background = [&](const GERectangle& r, float, float, float, float) { backgrounds.push_back(r); };
    // Left and right are both 10, so no pixel can lie inside.
    const GERectangle zeroWidth(10L, 0L, 10L, 30L);
    const GERectangle narrow(0L, 0L, 20L, 30L);
    const GERectangle wide(0L, 0L, 64L, 30L);
    queue.Queue(fi, text, &zeroWidth, background);
    queue.Queue(fi, text, &narrow, background);
    queue.Queue(fi, text, &wide, background);
    // The background callback runs for the empty clip as well; its area then has no width, from 10
    // to 10.
    ASSERT_EQ(3u, backgrounds.size());
    EXPECT_EQ(20.0f, backgrounds[1].GetRight()) << "the background stays in the rectangle";
    EXPECT_EQ(DX8TextQueue::kClippedFormat, (*queue.GetRecords(fi))[0]->mFormat);
    control->ClearJournal();
    // Kept to show that the viewport narrowed for one record does not stay in force after the
    // queue is drawn.
    Viewport before;
    device->GetViewport(before);
    // The text starts at x = 4 and runs past 20, so the second record needs the viewport cut to 20
    // by 30, while the third fits within 64 and does not.
    queue.DrawQueued(device.Get(), 64, 64);
    EXPECT_EQ(2u, Draws()) << "the zero-width clip draws nothing";
    EXPECT_EQ(1u, control->Count("SetViewport", "0, 0, 20, 30, 0, 1")) << "narrowed for the overhanging text";
    Viewport after;
    device->GetViewport(after);
    EXPECT_EQ(before.width, after.width) << "and put back";
    fi->Dereference();
}

// An invalidated interface never gets a font again, so its text can be queued but not measured or
// drawn.
TEST_F(DisplayText, RecordsOfAnInterfaceWithoutFontAreDropped)
{
    DX8FontInterface* fi = Make(plain);
    fi->Invalidate();
    DX8TextQueue queue;
    GEText text(plain);
    text.SetText("Lost");
    // The text is opaque, so only the missing font keeps this callback from being called.
    queue.Queue(fi, text, nullptr, [](const GERectangle&, float, float, float, float) { FAIL() << "no font, no measure"; });
    control->ClearJournal();
    queue.DrawQueued(device.Get(), 64, 64);
    EXPECT_EQ(0u, Draws());
    // The records leave the queue even though nothing was printed, so texts cannot pile up behind
    // a dead interface.
    EXPECT_EQ(0u, queue.GetRecordCount());
    fi->Dereference();
}

}  // namespace

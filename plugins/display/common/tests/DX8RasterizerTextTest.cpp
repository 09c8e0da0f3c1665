// The rasterizer's text slots: texts are queued with their backgrounds and
// drawn, grouped by font, by DrawQueuedText.

#include <gtest/gtest.h>

#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GEText.h"
#include "plugins/display/tests/DX8Fixture.h"

namespace {

using dx8test::DX8Fixture;

// Covers the four cases together: an empty text, a transparent clipped text, a plain text and a
// shadowed text in a second font.
TEST_F(DX8Fixture, TextsAreQueuedAndDrawnByFont)
{
    GEFont* arial = GEFont::FindOrCreateFont("Arial", 12, 0, 0);
    GEFont* tahoma = GEFont::FindOrCreateFont("Tahoma", 12, kgeFontStyleShadowed, 2);
    GEText first(arial), second(tahoma), empty(arial), clear(arial);
    first.SetText("one");
    second.SetText("two");
    clear.SetText("no background");
    clear.SetIsTransparent(true);
    ASSERT_EQ(0, rasterizer->BeginScene(0));

    // Compared as a difference, because BeginScene may already have put calls in the journal.
    const size_t before = control->Count("DrawPrimitiveUP");
    EXPECT_EQ(0, rasterizer->Draw(&empty, 0));
    EXPECT_EQ(0, rasterizer->Draw(&clear, GERectangle(0L, 0L, 30L, 20L), 0));
    EXPECT_EQ(before, control->Count("DrawPrimitiveUP")) << "no background, no text yet";
    // Emptied so that the next counts concern only the two opaque texts.
    control->ClearJournal();
    EXPECT_EQ(0, rasterizer->Draw(&first, 0));
    EXPECT_EQ(0, rasterizer->Draw(&second, 0));
    const size_t backgrounds = control->Journal().size();
    EXPECT_GT(backgrounds, 0u) << "the backgrounds are drawn at once";
    EXPECT_EQ(0u, control->Count("DrawPrimitiveUP")) << "the texts wait for the queue";

    // The records queued before the journal was cleared are drawn here too, so the transparent
    // text counts although its Draw call is no longer in the journal.
    rasterizer->DrawQueuedText(0);
    // one, two with its shadow, and the transparent text.
    EXPECT_EQ(4u, control->Count("DrawPrimitiveUP"));
    control->ClearJournal();
    rasterizer->DrawQueuedText(0);
    EXPECT_EQ(0u, control->Count("DrawPrimitiveUP")) << "the queue is empty after drawing";
    rasterizer->EndScene(0);
    // The font interfaces are held by a manager reached through a static call, so they are
    // released here and not left for later tests.
    GEFont::GetInterfaceManager()->ReleaseAll();
}

} // namespace

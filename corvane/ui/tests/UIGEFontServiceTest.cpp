/*
 * Checks that the font service hands out one shared, reference-counted font per description and
 * that the line breaker works with the widths this font measures.
 */
#include <gtest/gtest.h>

#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UITextLayout.h"

namespace {

TEST(UIGEFontService, SharesFontsAndMeasuresWithTheFontLayer)
{
    UIGEFontService service;
    UIFont* font = service.FindOrCreateFont("DejaVu Sans", 16, 0, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(service.FindOrCreateFont("DejaVu Sans", 16, 0, 0), font);
    // Returns the second request's reference; the first keeps the font in use until the end,
    // before ReleaseUnused runs.
    font->Dereference();
    EXPECT_GT(font->GetHeight(), 0);
    const float one = font->MeasureText("mmmm", 1);
    const float four = font->MeasureText("mmmm", 4);
    EXPECT_GT(one, 0.0f);
    EXPECT_NEAR(four, 4.0f * one, 2.0f);
    // Room for about five characters: a text of ten breaks after its space.
    const unsigned long width = static_cast<unsigned long>(font->MeasureText("mmmmm", 5)) + 1;
    EXPECT_EQ(UIGetStringCutOffIndex("mmm mmmmmm", font, width, true, true), 4u);
    font->Dereference();
    service.ReleaseUnused();
}

} // namespace

// Fonts, their registry and interface maps, and texts with their extents.

#include <gtest/gtest.h>

#include <string>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GEText.h"
#include "platform/fonts/PGFont.h"

namespace {

// Measures a string with the platform directly, as the independent value the text extents are
// compared with. The length passed is in bytes, so a two-byte character is handed over whole.
int32_t Width(GEFont* font, const std::string& text)
{
    int32_t w = 0, h = 0;
    EXPECT_TRUE(PGGetTextExtentPoint(font->GetOSFont(), text.data(), int32_t(text.size()), w, h));
    return w;
}

// A display side for the interface map: counts what happens to its interfaces.
struct FakeRasterizer;

// The counters live outside the interface and are reached by pointer, so they can still be read
// after the interface has been deleted.
struct FakeFontInterface : GEFontInterface {
    FakeFontInterface(GERasterizer* r, unsigned long s, int* invalidations, int* deletions)
        : GEFontInterface(r, s), mInvalidations(invalidations), mDeletions(deletions)
    {
    }
    ~FakeFontInterface() override { ++*mDeletions; }
    void Invalidate() override { ++*mInvalidations; }
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    int* mInvalidations;
    int* mDeletions;
};

// Not derived from GERasterizer: the interface map takes it for its GetScreenCount and
// CreateFontInterface members alone.
struct FakeRasterizer {
    unsigned long screens = 2;
    int created = 0;
    int invalidations = 0;
    int deletions = 0;
    unsigned long GetScreenCount() const { return screens; }
    GEFontInterface* CreateFontInterface(GEFont*, unsigned long screen)
    {
        ++created;
        // The cast address serves only to tell rasterizers apart. There is no GERasterizer behind
        // it, so nothing may be called through it.
        return new FakeFontInterface(reinterpret_cast<GERasterizer*>(this), screen, &invalidations, &deletions);
    }
};

TEST(GEFont, EqualRequestsShareOneFontAndOthersDoNot)
{
    GEFont* a = GEFont::FindOrCreateFont("Arial", 13, 0, 0);
    ASSERT_NE(nullptr, a);
    // The registry outlives each test, so this exact count needs Arial 13 with style 0 and quality
    // 0 to be requested nowhere earlier in the same run. Use another size in new tests.
    EXPECT_EQ(3u, a->GetReferenceCount()) << "its own, the registry's and the caller's";
    GEFont* b = GEFont::FindOrCreateFont("Arial", 13, 0, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(4u, a->GetReferenceCount());
    struct Case {
        const char* face;
        unsigned long size, style, quality;
    };
    // Each case differs from the first request in one property: quality, size, style, the case of
    // the face name, and the face. A difference in any one of them must give another font.
    for (const Case& c : {Case{"Arial", 13, 0, 2}, Case{"Arial", 14, 0, 0}, Case{"Arial", 13, 1, 0},
                          Case{"arial", 13, 0, 0}, Case{"Tahoma", 13, 0, 0}}) {
        GEFont* other = GEFont::FindOrCreateFont(c.face, c.size, c.style, c.quality);
        EXPECT_NE(a, other) << c.face << " " << c.size << " " << c.style << " " << c.quality;
    }
    GEFont* bold = GEFont::FindOrCreateFont("Times New Roman", 12, 3, 0);
    // The argument order changes between the two calls: creation takes size, style, quality, while
    // CompareFont takes style, quality, size.
    EXPECT_TRUE(bold->CompareFont("Times New Roman", 3, 0, 12));
    EXPECT_FALSE(bold->CompareFont("Times New Roman", 3, 1, 12));
    EXPECT_EQ(12u, bold->GetFontSize());
    EXPECT_EQ(3u, bold->GetFontStyle());
    a->Dereference();  // does nothing
    EXPECT_EQ(4u, a->GetReferenceCount());
}

TEST(GEFont, HeightIsTheCreatedFontsCellHeight)
{
    for (const unsigned long size : {8ul, 12ul, 24ul, 72ul}) {
        GEFont* font = GEFont::FindOrCreateFont("Tahoma", size, 0, 2);
        ASSERT_NE(nullptr, font->GetOSFont());
        PGTextMetrics metrics;
        ASSERT_TRUE(PGGetTextMetrics(font->GetOSFont(), metrics));
        // The height comes from the font the platform really created, so it may exceed the
        // requested size but not fall below it.
        EXPECT_EQ(metrics.height, font->GetHeight());
        EXPECT_GE(font->GetHeight(), long(size));
    }
    GEFont* bold = GEFont::FindOrCreateFont("Arial", 16, kgeFontStyleBold | kgeFontStyleItalic, 0);
    PGTextMetrics metrics;
    ASSERT_TRUE(PGGetTextMetrics(bold->GetOSFont(), metrics));
    // 700 is the usual weight value for bold.
    EXPECT_EQ(700, metrics.weight);
    EXPECT_TRUE(metrics.italic);
}

TEST(GEFont, PurgeLetsGoOfFontsOnlyTheRegistryHolds)
{
    GEFontInterfaceManager* registry = GEFont::GetInterfaceManager();
    // Sizes 31 and 33 are used by no other test in this file, so the reference counts here start
    // from a new font.
    GEFont* kept = GEFont::FindOrCreateFont("Courier", 31, 0, 0);
    GEFont* dropped = GEFont::FindOrCreateFont("Courier", 33, 0, 0);
    // Taken after both fonts exist, so that the purge has to lower it by exactly one.
    const unsigned long before = registry->GetOwnerCount();
    // Bring one font down to the registry's reference alone.
    static_cast<UReferenceCounter*>(dropped)->Dereference();
    // A new font has three references, so two releases leave the registry's. They go through the
    // base class because GEFont's own Dereference does nothing.
    static_cast<UReferenceCounter*>(dropped)->Dereference();
    ASSERT_EQ(1u, dropped->GetReferenceCount());
    registry->ReleaseAll();
    registry->Purge();
    // Every other font still has its own reference and its callers', since dereferencing a GEFont
    // has no effect; only the dropped one is down to 1. Its pointer must not be used from here on.
    EXPECT_EQ(before - 1, registry->GetOwnerCount());
    EXPECT_EQ(kept, GEFont::FindOrCreateFont("Courier", 31, 0, 0)) << "a held font stays registered";
}

TEST(GEFont, InterfaceMapKeepsOneInterfacePerRasterizerAndScreen)
{
    GEFont* font = GEFont::FindOrCreateFont("Arial", 11, 0, 0);
    FakeRasterizer rasterizer;
    GEFontInterfaceMap* map = font->GetInterfaceMap();
    GEFontInterface* first = map->GetInterface(&rasterizer, 1);
    ASSERT_NE(nullptr, first);
    GEFontInterface* again = map->GetInterface(&rasterizer, 1);
    EXPECT_EQ(first, again);
    // The first call hands its caller the creation reference and adds one for the map; the second
    // call adds one for its caller.
    EXPECT_EQ(3u, first->GetReferenceCount()) << "creation, map, second caller";
    EXPECT_EQ(1, rasterizer.created);
    EXPECT_EQ(1ul, first->GetScreenIndex());
    GEFontInterface* other = map->GetInterface(&rasterizer, 0);
    EXPECT_NE(first, other);
    EXPECT_EQ(2ul, map->GetInterfaceCount());
    // A screen index beyond the rasterizer's count still gets a slot.
    GEFontInterface* beyond = map->GetInterface(&rasterizer, 4);
    ASSERT_NE(nullptr, beyond);

    // first and again are the same object, so two releases bring it from 3 to 1. With the other
    // two also released, the map holds the last reference to each and ReleaseAll can delete them.
    first->Dereference();
    again->Dereference();
    other->Dereference();
    beyond->Dereference();
    GEFont::GetInterfaceManager()->ReleaseAll();
    // Three interfaces existed, for screens 1, 0 and 4, and each is invalidated once and then
    // deleted.
    EXPECT_EQ(3, rasterizer.invalidations);
    EXPECT_EQ(3, rasterizer.deletions);
    EXPECT_EQ(0ul, map->GetInterfaceCount());
    // The map stays usable after a release: the same screen simply gets a new interface, the
    // fourth created.
    GEFontInterface* fresh = map->GetInterface(&rasterizer, 1);
    EXPECT_EQ(4, rasterizer.created);
    fresh->Dereference();
    // The font lives on in the registry while the rasterizer is a local, so the map must be
    // emptied before the test ends.
    map->RemoveAllInterfaces();
    EXPECT_EQ(4, rasterizer.deletions);
}

TEST(GEText, StartsWithItsInitialValuesAndAFontReference)
{
    GEFont* font = GEFont::FindOrCreateFont("Arial", 12, 0, 0);
    // The font is shared with other tests, so only the change in its count can be checked, not the
    // count itself.
    const unsigned long count = font->GetReferenceCount();
    GEText text(font);
    EXPECT_EQ(count + 1, font->GetReferenceCount());
    // 9 is the two defaults joined: 1 for horizontal and 8 for vertical.
    EXPECT_EQ(9ul, text.GetAlignment());
    EXPECT_EQ(1ul, text.GetHorizontalAlignment());
    EXPECT_EQ(8ul, text.GetVerticalAlignment());
    EXPECT_EQ(1.0f, text.GetOpacity());
    EXPECT_EQ(1.0f, text.GetMaxWidthPercent());
    EXPECT_EQ(1.0f, text.GetFgColor().GetRed());
    EXPECT_EQ(0.0f, text.GetLocation().GetX());
    EXPECT_EQ(0u, text.GetFlags());
    EXPECT_FALSE(text.GetTextExtentsComputed());
    EXPECT_GE(text.GetText().GetAllocatedLength(), 256ul);
}

TEST(GEText, AlignmentPartsAndFlags)
{
    struct Case {
        unsigned long flags, expected;
    };
    // A part missing from the flags falls back to its default, 1 for horizontal and 8 for
    // vertical. So 2 becomes 2 + 8 = 10, 16 becomes 16 + 1 = 17, and 0 becomes 9, while 4 | 32 has
    // both parts and stays 36.
    for (const Case& c : {Case{2, 10}, Case{16, 17}, Case{0, 9}, Case{4 | 32, 36}, Case{1 | 8, 9}}) {
        GEText text(nullptr);
        text.SetAlignment(c.flags);
        EXPECT_EQ(c.expected, text.GetAlignment()) << c.flags;
    }
    GEText text(nullptr);
    text.SetIsBlinking(true);
    text.SetIsTransparent(false);
    // Transparent is bit 1, blinking bit 2 and background bitmap bit 4. The values run from 2 to 2
    // + 4 + 1 = 7, and then to 5 once blinking is cleared, so each setter must leave the other
    // bits alone.
    EXPECT_EQ(2u, text.GetFlags());
    text.SetIsBackgroundBitmap(true);
    text.SetIsTransparent(true);
    EXPECT_EQ(7u, text.GetFlags());
    text.SetIsBlinking(false);
    EXPECT_EQ(5u, text.GetFlags());
    EXPECT_TRUE(text.GetIsTransparent());
    EXPECT_FALSE(text.GetIsBlinking());
}

TEST(GEText, ExtentIsComputedOnceAfterEachChange)
{
    GEFont* font = GEFont::FindOrCreateFont("Arial", 14, 0, 0);
    GEText text(font);
    text.SetText("Hello");
    EXPECT_FALSE(text.GetTextExtentsComputed());
    // Measuring happens on this call, not in SetText. SetText and SetFont only mark the extent as
    // out of date, and the flag is set again once it has been measured.
    const GERectangle first = text.GetTextExtent();
    EXPECT_TRUE(text.GetTextExtentsComputed());
    EXPECT_EQ(float(Width(font, "Hello")), first.GetRight());
    EXPECT_EQ(0.0f, first.GetLeft());
    EXPECT_EQ(0.0f, first.GetTop());
    EXPECT_EQ(float(font->GetHeight()), first.GetBottom());
    text.SetText("Hello, world");
    EXPECT_FALSE(text.GetTextExtentsComputed());
    EXPECT_EQ(float(Width(font, "Hello, world")), text.GetTextExtent().GetRight());
    // A new font measures again, with its own advances.
    GEFont* big = GEFont::FindOrCreateFont("Arial", 28, 0, 0);
    text.SetFont(big);
    EXPECT_FALSE(text.GetTextExtentsComputed());
    EXPECT_EQ(float(Width(big, "Hello, world")), text.GetTextExtent().GetRight());
    EXPECT_EQ(float(big->GetHeight()), text.GetTextExtent().GetBottom());
}

TEST(GEText, LongTextsAreMeasuredInRunsOf256Characters)
{
    GEFont* font = GEFont::FindOrCreateFont("Times New Roman", 12, 0, 0);
    std::string single;
    // Since 7 and 26 share no factor, the text runs through all 26 letters before repeating, which
    // mixes wide and narrow ones.
    for (int i = 0; i < 600; ++i) single += char('a' + (i * 7) % 26);
    GEText text(font);
    text.SetText(single.c_str());
    // The 600 characters are measured as runs of 256, 256 and 88, and the widths are added. The
    // expected value is built the same way, because measuring the whole string at once need not
    // give the same sum.
    const int32_t expected =
        Width(font, single.substr(0, 256)) + Width(font, single.substr(256, 256)) + Width(font, single.substr(512));
    EXPECT_EQ(float(expected), text.GetTextExtent().GetRight());
    EXPECT_EQ(float(font->GetHeight()), text.GetTextExtent().GetBottom());

    // Multi-byte characters count as one and are never split between runs.
    std::string accented;
    // Each character is two bytes in UTF-8, so 300 characters take 600 bytes but only two runs, of
    // 256 and 44. Cutting at 256 bytes would give other runs.
    for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
    text.SetText(accented.c_str());
    EXPECT_EQ(float(300 * Width(font, "\xC3\xA9")), text.GetTextExtent().GetRight());
}

TEST(GEText, WithoutAFontTheExtentStaysAndCountsAsMeasured)
{
    GEFont* font = GEFont::FindOrCreateFont("Arial", 12, 0, 0);
    GEText text(font);
    text.SetText("Measured");
    const float width = text.GetTextExtent().GetRight();
    EXPECT_GT(width, 0.0f);
    // With no font there is nothing to measure with, so the old rectangle stays although the text
    // has changed, and the flag is set all the same.
    text.SetFont(nullptr);
    text.SetText("Something much longer");
    EXPECT_EQ(width, text.GetTextExtent().GetRight());
    EXPECT_TRUE(text.GetTextExtentsComputed());
}

TEST(GEText, CopiesShareFontAndBitmapByReference)
{
    GEFont* font = GEFont::FindOrCreateFont("Arial", 12, 0, 0);
    auto* bitmap = new GEBitmap();
    {
        // The inner scope destroys the three texts before the last count is checked.
        GEText text(font);
        text.SetBitmap(bitmap);
        // One reference is the creator's, the other the text's.
        EXPECT_EQ(2u, bitmap->GetReferenceCount());
        text.SetText("copy me");
        text.SetLocation(3.5f, 4.0f);
        text.SetIsBlinking(true);
        const unsigned long fontCount = font->GetReferenceCount();
        GEText copy(text);
        EXPECT_EQ(3u, bitmap->GetReferenceCount());
        EXPECT_EQ(fontCount + 1, font->GetReferenceCount());
        EXPECT_EQ(UWideString("copy me"), copy.GetText());
        EXPECT_EQ(3.5f, copy.GetLocation().GetX());
        EXPECT_TRUE(copy.GetIsBlinking());
        GEText assigned(nullptr);
        assigned = text;
        EXPECT_EQ(4u, bitmap->GetReferenceCount());
        // Assigning a text to itself must neither lose nor add a reference, so the count stays at
        // 4.
        assigned = static_cast<const GEText&>(assigned);
        EXPECT_EQ(4u, bitmap->GetReferenceCount());
        copy.SetBitmap(nullptr);
        EXPECT_EQ(3u, bitmap->GetReferenceCount());
        // Setting the bitmap already held must leave the count balanced as well.
        text.SetBitmap(bitmap);  // the same bitmap again
        EXPECT_EQ(3u, bitmap->GetReferenceCount());
    }
    // Of the three references left, text and assigned gave back one each when they were destroyed,
    // which leaves the creator's.
    EXPECT_EQ(1u, bitmap->GetReferenceCount());
    bitmap->Dereference();
}

} // namespace

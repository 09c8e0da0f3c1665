/*
 * Checks the plain data classes behind a model's surfaces: a material with its colour, texture
 * settings and index ranges per level of detail, groups that refer to polygons, and polygons with
 * values per corner. The tests set values, read them back, and look at what is derived or copied.
 * Materials are made with new and given up through Dereference, while groups and polygons live on
 * the stack.
 */
#include <gtest/gtest.h>

#include "corvane/graphics/GEMaterial.h"

namespace {

struct Material : GEMaterial {
    explicit Material(unsigned long lods) : GEMaterial(lods) {}
};

TEST(GEMaterial, BrightnessScalesTheFactoredColourBothWays)
{
    auto* m = new Material(1);
    m->SetColor(GEColor(1, 0.5f, 0));
    m->SetBrightness(0.5f);
    // Each channel is colour times brightness. The second half of the test changes only the
    // colour, so the product must follow either setter, while GetColor keeps the unscaled value.
    EXPECT_EQ(m->GetBrightnessFactoredColor(), GEColor(0.5f, 0.25f, 0));
    m->SetColor(GEColor(0, 1, 1));
    EXPECT_EQ(m->GetBrightnessFactoredColor(), GEColor(0, 0.5f, 0.5f));
    EXPECT_EQ(m->GetColor(), GEColor(0, 1, 1));
    m->Dereference();
}

TEST(GEMaterial, SizeGrowsWithLevelsAndName)
{
    auto* m = new Material(3);
    EXPECT_EQ(m->GetLODCount(), 3u);
    const unsigned long unnamed = m->SizeOf();
    EXPECT_EQ(unnamed, 206u + UWideString().SizeOf() + 24u);
    m->SetName("stone");
    // Only the string's share may change with the name; the other two terms stay as they were for
    // the unnamed material.
    EXPECT_EQ(m->SizeOf(), 206u + UWideString("stone").SizeOf() + 24u);
    m->Dereference();
}

TEST(GEMaterial, CopyFromTakesTheSourcesLevelsAndEveryField)
{
    auto* source = new Material(2);
    source->SetName("src");
    source->SetPolygonStartingIndex(5, 0);
    source->SetPolygonRangeLength(7, 0);
    source->SetPolygonStartingIndex(12, 1);
    source->SetPolygonRangeLength(3, 1);
    source->SetUScale(2.0f, 7);
    source->SetVOffset(0.25f, 3);
    source->SetVertexStartingIndex(40);
    source->SetVertexRangeLength(9);
    source->SetShouldDraw(false);
    source->SetOverrideAmbientLightSettings(true);
    source->SetBrightness(0.5f);
    // Starts with more levels than the source, so a copy that kept its own count or took the
    // larger one would show 4 instead of 2.
    auto* target = new Material(4);
    target->CopyFrom(source);
    EXPECT_EQ(target->GetLODCount(), 2u);
    EXPECT_EQ(target->GetPolygonStartingIndex(0), 5u);
    EXPECT_EQ(target->GetPolygonRangeLength(0), 7u);
    EXPECT_EQ(target->GetPolygonStartingIndex(1), 12u);
    EXPECT_EQ(target->GetPolygonRangeLength(1), 3u);
    EXPECT_EQ(target->GetUScale(7), 2.0f);
    EXPECT_EQ(target->GetVOffset(3), 0.25f);
    EXPECT_EQ(target->GetVertexStartingIndex(), 40u);
    EXPECT_EQ(target->GetVertexRangeLength(), 9u);
    EXPECT_FALSE(target->GetShouldDraw());
    EXPECT_TRUE(target->GetOverrideAmbientLightSettings());
    EXPECT_EQ(target->GetName(), "src");
    // The source never set a colour, so this is the default white (1, 1, 1) times the copied
    // brightness 0.5.
    EXPECT_EQ(target->GetBrightnessFactoredColor(), GEColor(0.5f, 0.5f, 0.5f));
    // The copy owns its ranges.
    source->SetPolygonRangeLength(99, 1);
    EXPECT_EQ(target->GetPolygonRangeLength(1), 3u);
    source->Dereference();
    target->Dereference();
}

TEST(GEPolygonGroup, ContainsFindsOnlyAddedPolygons)
{
    GEPolygonGroup group("g");
    GEPolygon a(0), b(1);
    EXPECT_FALSE(group.Contains(&a));
    group.AddPolygon(&a);
    EXPECT_TRUE(group.Contains(&a));
    EXPECT_FALSE(group.Contains(&b));
    GEPolygonGroup copy(group);
    EXPECT_EQ(copy.GetPolygonCount(), 1u);
    // The copied group points at the same polygon object; polygons are not duplicated, so they
    // must outlive the copy too.
    EXPECT_EQ(copy.GetPolygon(0), &a);
    EXPECT_EQ(copy.GetName(), "g");
}

TEST(GEPolygon, SettersForAllCornersAndOne)
{
    GEPolygon p(4);
    EXPECT_EQ(p.GetIndex(), 4u);
    EXPECT_EQ(p.GetOpacity(2), 1.0f);
    p.SetOpacity(0.5f);
    // The single-corner call has to come second, since the form without an index overwrites all
    // corners.
    p.SetOpacity(0.25f, 1);
    EXPECT_EQ(p.GetOpacity(0), 0.5f);
    EXPECT_EQ(p.GetOpacity(1), 0.25f);
    EXPECT_EQ(p.GetOpacity(2), 0.5f);
    p.SetBaseColor(GEColor(0, 0, 1), 2);
    EXPECT_EQ(p.GetBaseColor(0), GEColor(1, 1, 1));
    EXPECT_EQ(p.GetBaseColor(2), GEColor(0, 0, 1));
}

} // namespace

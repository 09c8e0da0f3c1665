#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

class UnitMoves : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        mX = float(mScene->GetOrigin() + 8);
        mY = float(mScene->GetOrigin() + 8);
    }
    std::unique_ptr<ZVWalkScene> mScene;
    float mX = 0, mY = 0;
};

int Occurrences(const ZVComplexUnit& in, const ZVComplexUnit* of)
{
    return int(std::count(in.GetContacts().begin(), in.GetContacts().end(), of));
}

} // namespace

TEST(UnitTileOf, HalfwayBelongsToTheHigherTile)
{
    const std::pair<float, int32_t> cases[] = {{3.5f, 4}, {3.49f, 3}, {-0.5f, 0}, {-0.51f, -1}, {0.0f, 0}};
    for (const auto& [v, tile] : cases) EXPECT_EQ(ZVComplexUnit::TileOf(v), tile) << v;
}

TEST_F(UnitMoves, ContactsAreMutualOnceAndFollowTileChanges)
{
    ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    ZVComplexUnit* b = mScene->AddUnit(0, 0, mX + 1.0f, mY, 0.0f);
    ZVComplexUnit* far = mScene->AddUnit(0, 0, mX + 6.0f, mY, 0.0f);
    EXPECT_EQ(Occurrences(*a, b), 1);
    EXPECT_EQ(Occurrences(*b, a), 1);
    EXPECT_EQ(Occurrences(*a, far), 0);
    a->FindContacts();
    EXPECT_EQ(Occurrences(*a, b), 1);
    EXPECT_EQ(Occurrences(*b, a), 1);
    // Within its tile a unit keeps its contacts; on a new tile it finds them
    // again.
    a->SetPosition2D(mX + 0.3f, mY, true);
    EXPECT_EQ(Occurrences(*a, b), 1);
    a->SetPosition2D(mX + 5.2f, mY, true);
    EXPECT_EQ(Occurrences(*a, b), 0);
    EXPECT_EQ(Occurrences(*b, a), 0);
    EXPECT_EQ(Occurrences(*a, far), 1);
    EXPECT_EQ(Occurrences(*far, a), 1);
    EXPECT_EQ(a->GetTileX(), int32_t(mX) + 5);
    EXPECT_TRUE(a->GetTile()->ContainsUnit(a));
}

TEST_F(UnitMoves, ATileChangeKeepsThePushCountForLater)
{
    ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    a->mCollisionResolutionCount = 150.0f;
    a->SetPosition2D(mX + 0.2f, mY, true);
    EXPECT_EQ(a->mCollisionResolutionCount, 150.0f);
    a->SetPosition2D(mX + 1.0f, mY, true);
    EXPECT_EQ(a->mCollisionResolutionCount, 0.0f);
    EXPECT_EQ(a->mSavedCollisionResolutionCount, 150.0f);
}

TEST_F(UnitMoves, GrowthScalesTheDrawnSizeAndTheCollisionRadius)
{
    ZVComplexUnit* a = mScene->AddUnit(0, 0, mX, mY, 0.0f);
    a->GetClass()->mInnerRadius = 1.0f;
    a->SetGrowthRate(0.01f);
    EXPECT_EQ(a->mInnerCollisionRadius, 0.05f);
    a->SetGrowthRate(0.5f);
    EXPECT_EQ(a->mInnerCollisionRadius, 0.5f);
    a->SetGrowthRate(1.5f);
    EXPECT_EQ(a->mInnerCollisionRadius, 1.0f);
    EXPECT_EQ(a->mModelScale, 1.0f);
}

TEST_F(UnitMoves, ALoadedUnitCollidesWithItsClassRadiusAgain)
{
    ZVComplexUnit* a = mScene->AddUnit(1, 0, mX, mY, 0.0f);
    a->SetGrowthRate(0.5f);
    FSMemoryFile file;
    ASSERT_EQ(a->Save(2, 22, file), 0);
    file.SetPosition(0, 0, false);
    ZVComplexUnit* loaded = ZVComplexUnit::CreateBlank();
    loaded->Initialize(a->GetClass(), GETransformation(), a->GetOwner(), 1);
    loaded->ResetFields(1, false);
    ASSERT_EQ(loaded->Load(2, 22, file), 0);
    loaded->FinishLoad();
    EXPECT_EQ(loaded->mInnerCollisionRadius, a->GetClass()->GetRadius() * 0.5f);
    loaded->ReleaseReference();
}

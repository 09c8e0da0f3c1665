// The screens' ids in the form catalogue: each answered by its own table
// only, and the form events by the form-event callback.
#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include "ScreenFixture.h"
#include "halvenmoor/screens/ZVUIChatLog.h"
#include "halvenmoor/screens/ZVUIDiplomacy.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/screens/ZVUIPostGame.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/screens/ZVUISinglePlayer.h"

namespace {

class ScreenCatalogueTest : public ScreenFixture {};

// Asks every table for every listed id, so each row proves two things: its own table builds an
// event, and the others give null. Id 213, for instance, must give an event from ChatLog and null
// from the rest.
TEST_F(ScreenCatalogueTest, EachIdIsAnsweredByItsOwnTable)
{
    // An id may stand in one row only. Listed under two tables, it would be expected from both and
    // refused by both, so the check below could not pass.
    const struct {
        ZVUIEventTable table;
        std::vector<uint32_t> ids;
    } rows[] = {
        {ZVUIEventTable::MainScreen, {28, 29, 30, 31, 32, 33, 34, 185, 186, 187, 188, 189}},
        {ZVUIEventTable::SinglePlayer, {35, 36, 37, 38, 39, 40, 252}},
        {ZVUIEventTable::PickCampaign, {85, 86, 87, 88, 89, 90, 92, 93}},
        {ZVUIEventTable::SaveAndLoad, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 259}},
        {ZVUIEventTable::Options, {46, 47, 48, 49, 50, 72, 73, 74, 75, 76, 77, 78, 84, 260, 261}},
        {ZVUIEventTable::PostGameSummary, {144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184}},
        {ZVUIEventTable::ChatLog, {213}},
        {ZVUIEventTable::ScenarioLoad, {101, 102, 103, 104}},
        {ZVUIEventTable::ScenarioIntro, {94, 95, 96, 97, 98, 99, 100, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137}},
        {ZVUIEventTable::SavedGameLoad, {41, 42, 43, 44, 258}},
        {ZVUIEventTable::RecordedGameLoad, {253, 254, 255, 256}},
        {ZVUIEventTable::InGameCommands, {27, 122, 212, 241, 242, 243, 244, 245, 246, 247, 248}},
        {ZVUIEventTable::CampaignEditor, {190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202}},
    };
    UIForm* form = AddForm(6);
    std::set<uint32_t> known;
    for (const auto& row : rows) {
        for (uint32_t id : row.ids) {
            known.insert(id);
            // The tables are walked by number, so the enum's values have to run from 0 up to the
            // count without gaps for each to be asked.
            for (size_t t = 0; t < kzvUIEventTableCount; ++t) {
                UIEvent* event = ZVGetControlEventCallback(static_cast<ZVUIEventTable>(t))(form, id);
                EXPECT_EQ(event != nullptr, t == static_cast<size_t>(row.table)) << "id " << id << " table " << t;
                if (event != nullptr) {
                    // A count of 1 means the caller holds the sole reference, so the single
                    // Dereference below ends the event.
                    EXPECT_EQ(event->GetReferenceCount(), 1u);
                    event->Dereference();
                }
            }
        }
    }
    // Every other id up to 300 gives nothing.
    for (uint32_t id = 0; id <= 300; ++id) {
        // Ids from the rows are passed over: 28 is skipped, while 0 and 300 are asked for.
        if (known.count(id) != 0) continue;
        UIEvent* event = manager->CreateControlEvent(form, id);
        EXPECT_EQ(event, nullptr) << id;
        // Reached only when the expectation above has failed; it gives the unexpected event back.
        if (event != nullptr) event->Dereference();
    }
}

TEST_F(ScreenCatalogueTest, FormEventsMakeTheirScreensOpenEvents)
{
    const struct {
        unsigned long id;
        // A type_info cannot be copied, so the row keeps a reference; the object typeid refers to
        // lives until the program ends.
        const std::type_info& type;
    } rows[] = {{1, typeid(ZVUIEMSEOpen)},  {13, typeid(ZVUIEPGSEOpen)},         {15, typeid(ZVUIEDSOpen)},
                {19, typeid(ZVUIECLEMousePressed)}, {20, typeid(ZVUIECLEMousePressed)}, {21, typeid(ZVUIERRGEOpen)},
                {7, typeid(ZVUIESIEOpen)},  {10, typeid(ZVUIESIEClose)},         {12, typeid(ZVUIESCLEOpen)}};
    for (const auto& row : rows) {
        UIEvent* event = manager->CreateFormEvent(row.id);
        // Has to stop the test, since typeid on a dereferenced null pointer throws
        // std::bad_typeid.
        ASSERT_NE(event, nullptr) << row.id;
        EXPECT_EQ(typeid(*event), row.type);
        event->Dereference();
    }
    // Id 2 has no row above and must give null, not some default event.
    EXPECT_EQ(manager->CreateFormEvent(2), nullptr);
}

} // namespace

#pragma once
// The in-game form with its real world-view controls, driven by synthetic
// mouse and key input through the toolkit, over a scripted click scene:
// screen point (x, y) lies over ground point (x / 10, y / 10) and tile
// (x / 10, y / 10). Sent messages are decoded as a peer would decode them.

#include <memory>

#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVUIBuildPlacement.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/hud/ZVUIWorldViewControls.h"
#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

namespace worldinput {

using namespace uitest;
using namespace clicktest;

class WorldInputFixture : public ClickFixture {
protected:
    void SetUp() override
    {
        ClickFixture::SetUp();
        ZVUIWorldView& view = ZVGetWorldView();
        savedView = view;
        view = ZVUIWorldView();
        view.pickGround = [](const GE2DPoint& p, GE3DPoint& g) {
            if (p.GetX() < 0) return false;
            g = GE3DPoint(p.GetX() / 10.0f, p.GetY() / 10.0f, 0.0f);
            return true;
        };
        view.rayAtHeight = [](const GE2DPoint& p, float z) { return GE3DPoint(p.GetX() / 10.0f, p.GetY() / 10.0f, z); };
        view.selectionCentre = [this](float& x, float& y) {
            x = centreX;
            y = centreY;
            return true;
        };
        view.boundMouse = [this](const GERectangle& r) { bounds.push_back(r); };
        view.movieMode = [this] { return movieMode; };
        view.drawArrow = [this](float yaw, const GE3DPoint&) { arrows.push_back(yaw); };

        form = std::make_unique<ZVUIFMainGame>(&manager, 400, 12);
        form->SetRectangle(GERectangle(0, 0, 799, 599));
        form->ComputeHudLayout();
        band = new ZVUICSelectUnits(form.get(), 398, 398, form->GetMouseClickAction(), form->GetLassoAction());
        command = new ZVUICCommandUnits(form.get(), 399, 399, form->GetMouseClickAction(), form->GetLassoAction());
        form->AddControl(band, 0);
        form->AddControl(command, 0);
        auto& rules = form->GetBuildAction()->GetRules();
        rules.mLocalPlayer = 1;
        rules.canPlace = [](uint32_t, uint32_t&, UWideString&) { return true; };
        manager.Push(form.get(), false);
    }
    void TearDown() override
    {
        manager.PopAll();
        form->RemoveControl(band, 0);
        form->RemoveControl(command, 0);
        delete band;
        delete command;
        form.reset();
        ZVGetWorldView() = savedView;
        ZVGetPlacementWorld() = ZVUIPlacementWorld();
        ClickFixture::TearDown();
    }
    // One frame of the toolkit with the mouse at p; the button edges of
    // the frame are cleared afterwards, held buttons stay held.
    void Frame(GE2DPoint p)
    {
        scene.mouse = p;
        manager.UpdateUI(p);
        devices.mouse.EndFrame();
        devices.keyboard.EndFrame();
    }
    void Press(Entity& button, GE2DPoint p)
    {
        button.pressed = true;
        button.value = 1;
        Frame(p);
    }
    void Release(Entity& button, GE2DPoint p)
    {
        button.unpressed = true;
        button.value = 0;
        Frame(p);
    }
    Entity& Left() { return devices.mouse.entities[3]; }
    Entity& Right() { return devices.mouse.entities[4]; }
    void HoldKey(unsigned long code, bool held) { devices.keyboard.keys[code].value = held ? 1 : 0; }

    Display display;
    Devices devices;
    ZVUIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    std::unique_ptr<ZVUIFMainGame> form;
    ZVUICSelectUnits* band = nullptr;
    ZVUICCommandUnits* command = nullptr;
    ZVUIWorldView savedView;
    std::vector<GERectangle> bounds;
    std::vector<float> arrows;
    float centreX = 10, centreY = 10;
    bool movieMode = false;
};

} // namespace worldinput

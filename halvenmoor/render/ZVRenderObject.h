#pragma once
// The game's base of its render layers. It adds nothing yet to the thread's
// layer; the game's layers derive from it so that what they share has one
// home.

#include "halvenmoor/render/RTSRenderObject.h"

class ZVRenderObject : public RTSRenderObject {
public:
    ZVRenderObject() = default;
    ~ZVRenderObject() override = default;
};

#pragma once
// The sample units' models and textures: every model a built unit
// descriptor names that no model source made is built from its row of
// data/looks/units.toml (a shape sized and coloured there), with as many
// frames as the descriptor's animations reach and an "hpbar" tag point above
// it; every main texture a descriptor names that no other source made is a
// small image of its look's colour. A descriptor naming a model with neither
// a source nor a look, or any other texture nothing made, is a fault.

#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/DKKit.h"

// Runs after the descriptors, models and effect textures are in files.
bool DKBuildUnitLooks(const std::string& sourceFolder, DKFiles& files, std::string& error);

// What a look may add to its shape: the owner's parts blended by alpha
// ("player color alpha", drawn over the model in a second pass) in place of
// coloured whole ("player color"); a building's banner on a pole above the
// roof, a sub-model named "banner_noburn" that burning leaves out; a
// ship's or boat's deck weapon on a turret ("turret_deck", turning about its
// foot on the deck toward what the ship attacks); a machine's four wheels
// ("wheel_..." sub-models about their hubs, rolling as it goes).
//
// A figure carries what its row names ("tool", "spear", "sword", "bow" or
// "staff", and a shield); poses gives, for each frame, the animation kind a
// descriptor plays there (attack 0, walk 2, death 4, idle 7, work 9; -1 for
// none) and how far through that animation the frame lies (0 to 1): a
// figure's and an animal's limbs take the pose of that kind.
struct DKLookOptions {
    bool colourByAlpha = false;
    bool banner = false;
    bool turret = false;
    bool wheels = false;
    std::string carries;
    bool shield = false;
    std::vector<std::pair<int, float>> poses;
};

// The model source text of one look (the form of data/models/*.toml).
// False with error set for an unknown shape, or a banner, turret or wheels
// on a shape that has none.
bool DKLookModelSource(const std::string& model, const std::string& shape, const float size[3],
                       const std::string& texture, uint32_t frames, std::string& text, std::string& error,
                       const DKLookOptions& options = {});

#pragma once
// The sample models: every data/models/*.toml becomes models\<name>.cem,
// written by the engine's own model writer, and each texture the models name
// becomes a small TGA in textures\.
//
// A source describes one model: its frame count, materials made of boxes,
// cylinders, domes and raw triangles (each moved by a per-frame motion), tag
// points and sub-models (tables of the same form). A model's joints pose its
// limbs: each [[joint]] turns the primitives and tags that name it (joint =
// "name") about its pivot and axis by one angle a frame, in degrees (the last
// angle holds for the frames after the list), and then by its parent joint's
// turn; a posed model keeps each distinct position once. The kit computes normals,
// bounding volumes and the shadow edges before saving, and the levels of
// detail where "lods" asks for them.

#include <string>

#include "tools/datakit/DKKit.h"

// Adds the models below sourceFolder/models to files. False with error set
// (naming the source file) on the first fault.
bool DKBuildModels(const std::string& sourceFolder, DKFiles& files, std::string& error);

// One model source's text to the model file's bytes (the file name is used
// in messages).
bool DKBuildModel(const std::string& text, const std::string& file, std::vector<uint8_t>& bytes,
                  std::map<std::string, uint32_t>& textures, std::string& error);

#pragma once
// A scenario's elements from its readable source: [[unit]], [[area]],
// [[object]], [[camera_path]], [[condition]], [[effect]], [[trigger]] and
// [[objective]] tables, whose
// keys are the records' field names ("mTargetObject", ...) and whose
// references name other elements by their names. The elements are made
// through the manager's editing operations, so every list keeps its
// built-in elements and every serial number is given as the editor gives it.
// A question's [[effect]] row lists its answers:
//   answers = [{ text = "...", effect = "Effect name" }, ...]

#include <toml++/toml.h>

#include <cstdint>
#include <string>
#include <vector>

class ZVScenarioManager;

// A unit the scenario places on its map:
//   [[unit]]  name = "..." (optional, for references), class = N,
//             player = 0..8 (0 nature), position = [x, y]
// Objects list units by name (units = [...]), camera paths fly through
// them in order (units = [...]); units of the camera class are the
// scenario's camera units too. A camera unit stands where the editor's
// view was when it was made: position = [x, y, height] (a height of 0
// when only [x, y] is given), and it looks along yaw and down by pitch
// (degrees; both 0 unless given). Unnamed, it is called "<CameraN>" as the
// editor calls its cameras, N counting the cameras from 0.
struct DKScenarioUnit {
    std::string mName;
    int32_t mClass = 0;
    uint32_t mPlayer = 0;
    float mX = 0.0f, mY = 0.0f;
    float mHeight = 0.0f;
    float mYaw = 0.0f, mPitch = 0.0f;  // radians
};
inline constexpr int32_t kDKCameraUnitClass = 359;

// The [[unit]] rows; false with "file:line: [[unit]] row n: ..." in error.
bool DKReadScenarioUnits(const toml::table& source, const std::string& where, std::vector<DKScenarioUnit>& units,
                         std::string& error);

// False with "file:line: [[kind]] row n: ..." in error for an unknown name,
// field or value; the manager may then hold part of the elements. unitIds
// holds the world's id of each [[unit]] row, in order; a row beyond it is
// named by its row number (a trial build without a world).
bool DKBuildScenarioTables(const toml::table& source, const std::string& where, ZVScenarioManager& manager,
                           std::string& error, const std::vector<uint32_t>& unitIds = {});

#pragma once
// A scenario's elements from its readable source: [[area]], [[object]],
// [[condition]], [[effect]], [[trigger]] and [[objective]] tables, whose
// keys are the records' field names ("mTargetObject", ...) and whose
// references name other elements by their names. The elements are made
// through the manager's editing operations, so every list keeps its
// built-in elements and every serial number is given as the editor gives it.

#include <toml++/toml.h>

#include <string>

class ZVScenarioManager;

// False with "file:line: [[kind]] row n: ..." in error for an unknown name,
// field or value; the manager may then hold part of the elements.
bool DKBuildScenarioTables(const toml::table& source, const std::string& where, ZVScenarioManager& manager,
                           std::string& error);

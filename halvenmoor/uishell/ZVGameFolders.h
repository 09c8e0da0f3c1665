#pragma once
// The folders of saved games (and recordings) and of scenarios under the
// program's start-up folder: where the saves are written and where the
// screens list them.

inline constexpr const char* kzvSavedGamesFolder = "data\\Saved Games\\";
inline constexpr const char* kzvScenariosFolder = "data\\Scenarios\\";

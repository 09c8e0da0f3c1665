#pragma once
// The two fixed numberings behaviour scripts name by words: condition codes
// (what condition tests are registered under) and unit state codes (the
// states of the whole game: units, goals, scenario effects and the editor
// select them). The numbers are the contract; names compare byte for byte,
// case-sensitive. Both tables fill on first use; the first row of a name
// stays. Code 0 is "Invalid" and also the answer for an unknown name.

#include <cstdint>

#include "corvane/util/UWideString.h"

void ZVRegisterConditionName(const char* name, uint32_t code);
void ZVRegisterConditionNames();
uint32_t ZVGetConditionCode(const char* name);

void ZVRegisterStateName(const char* name, uint32_t code);
void ZVRegisterStateNames();
uint32_t ZVGetStateCode(const char* name);
// The built-in name of a state code (static text), or null for a code no
// row has; the leaked-unit report names states with it.
const char* ZVGetStateCodeName(int32_t code);

// Rows in the two built-in tables.
uint32_t ZVGetConditionNameCount();
uint32_t ZVGetStateNameCount();

// ZVUnitAction::GetStateName gives the name of a state code.
#include "halvenmoor/orders/ZVUnitScript.h"

#pragma once
// Small helpers of the trigger page's controls: texts by string id, edit
// box contents and number reading.

#include <cstdint>

#include "corvane/util/UWideString.h"

class UIEditBox;

// The text of a string id (its number when the strings lack it).
UWideString ZVSETSText(long id);
// An edit box's first line, and all its lines joined by line breaks.
UWideString ZVSETSEditLine(const UIEditBox* box);
UWideString ZVSETSEditText(const UIEditBox* box);
// The first line read as a number: 0 for no number or a non-finite one.
double ZVSETSEditNumber(const UIEditBox* box);
// A number clamped into [low, high] first (non-finite counts as 0), then
// rounded to the nearest whole number, halves away from zero.
uint32_t ZVSETSClampRound(double value, double low, double high);

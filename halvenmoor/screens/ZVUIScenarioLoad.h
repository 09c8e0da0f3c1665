#pragma once
// The scenario load screen (form 20): the scenario files and the start of
// the chosen one.

class UIForm;

// The form the scenario load screen's cancel returns to (null: it pops).
void ZVSetScenarioLoadReturnForm(UIForm* form);
UIForm* ZVGetScenarioLoadReturnForm();

#pragma once
// The campaign editor's screen (form 24): it copies its boxes into the
// campaign being edited, runs the campaign's operations and shows its
// state. Its controls by index: 2 name, 3 author, 7 e-mail, 11
// description, 35 password, 47 required civilisation, 10 the saved
// campaigns, 14 the scenarios that can join, 40 the campaign's scenarios,
// 44 the background picture (made by the code), 15 the campaign's files.

class UIForm;

// Enters the form's open and close events (16, 17) and its control events
// (190 to 202) in the catalogue.
void ZVEnterCampaignEditorRows();

// The form's boxes into the campaign (false when one is missing), and the
// campaign back into the form's boxes, its read-only labels and lists;
// group 1 (the editing controls) is enabled only while the campaign can be
// edited, group 2 (the read-only labels: 25 author, 26 e-mail, 27
// description, 45 picture, 48 civilisation) only while it cannot. List 15
// shows the files the campaign uses besides its scenarios (the briefing
// media and the background picture by folder and name, the effects'
// sounds by the names the effects give them); when they cannot be listed
// (a scenario that cannot be read, or, with missingIsOk clear, a file
// found nowhere) the message says why. A campaign loaded or saved whose
// archive holds a scenario that differs from its file says so too.
bool ZVUIECEStoreFormFields(UIForm* form);
void ZVUIECERefreshForm(UIForm* form, bool missingIsOk = true);
// Whether leaving the campaign shown would lose what was typed or changed
// (never for a campaign that cannot be edited).
bool ZVUIECEHasUnsavedChanges(UIForm* form);

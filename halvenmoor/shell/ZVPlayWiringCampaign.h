#pragma once
// The campaign screens' services in real play.

void ZVInstallPlayWiringCampaign();
void ZVRemovePlayWiringCampaign();

#pragma once
// The HUD's rows of the form catalogue: the command panel's buttons (1022),
// attribute rows (1005) and error log (1003), the portrait (1009) and the
// chat line (1010), the unit icon bar (1014), the civilisation
// technology buttons (1020), the minimap (1001), the improvement slots
// (1023), the random-map entries (1025) and the statistics graph (1016);
// and the command buttons take their events from the command table.
// Repeating it changes nothing.
void ZVEnterHUDCatalogueRows();

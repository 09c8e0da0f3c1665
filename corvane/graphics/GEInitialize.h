#pragma once
// Start-up of the graphics engine: the display plug-ins (type 'rast') of a
// folder are loaded, each one that declares itself usable is kept, and its
// rasterizer goes into GERasterizer::sRasterizers in the order the folder
// listing yields the files.
//
// Result: 0 when the folder was scanned to its end (whether or not anything
// was accepted), 9 when it is not a folder. A second call first releases
// everything of the first; a registered shutdown routine releases it too.

class FSFileSpec;

long GEInitialize(FSFileSpec& folder, void* instance);

class GERasterizer;
class UWideString;

// The rasterizer the game draws with: the one of that name (the setting
// "Rasterizer Name", default "DX8 Direct3D"), else the first one found;
// null when no plug-in was accepted.
GERasterizer* GESelectRasterizer(const UWideString& name);

// The device interfaces that owners of device-side objects (models, fonts,
// shadow volumes) release before the plug-ins are unloaded, in the order
// they were registered. Registering the same routine twice keeps one.
using GEInterfaceReleaseRoutine = void (*)();
void GERegisterInterfaceRelease(GEInterfaceReleaseRoutine routine);

// What GEInitialize keeps loaded (for tests and reports).
unsigned long GEGetLoadedDisplayPlugInCount();
// The shutdown routine itself: empties the rasterizer list and unloads.
void GEShutdownDisplayPlugIns(bool normal);

// The display plug-in module. Its entry points arrive with the rasterizer.
namespace display {
int ModuleRevision() { return 1; }
}

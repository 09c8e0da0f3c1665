// The protocol plug-in module. Its entry points arrive with the transport.
namespace lanward {
int ModuleRevision() { return 1; }
}

// Exports a symbol that its dependent reaches but does not define.
extern "C" __attribute__((visibility("default"))) int DependencyOnly() { return 7; }

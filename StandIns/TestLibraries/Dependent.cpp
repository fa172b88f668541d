// Defines one export of its own and calls into its dependency.
extern "C" int DependencyOnly();

extern "C" __attribute__((visibility("default"))) int DependentOwn() { return DependencyOnly() + 1; }

// A loadable object that exports the host's registry name, as a library of
// the process other than the main program might.

extern "C" __attribute__((visibility("default"))) void* StaticSingletonFactory(const char*, void* (*)(),
                                                                                void (*)(void*)) {
    static int object = 0;
    return &object;
}

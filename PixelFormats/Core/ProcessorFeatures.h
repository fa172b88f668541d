#pragma once

#include <cpuid.h>

// What the processor runs beyond baseline x86-64, for the code paths chosen
// at run time. Each check includes the register state the system must enable.
namespace Tolk {

inline bool ProcessorHasAvx() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

// F16C's instructions use the AVX state. Asked of CPUID, which every compiler
// that builds the project can query for it.
inline bool ProcessorHasF16C() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return ProcessorHasAvx() && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}

inline bool ProcessorHasAvx2AndF16C() noexcept { return ProcessorHasF16C() && __builtin_cpu_supports("avx2"); }

inline bool ProcessorHasAvx2AndFma() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

inline bool ProcessorHasAvx2AndBmi2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
}

}  // namespace Tolk

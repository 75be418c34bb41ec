// The handle of an open file kept in a std::intptr_t, so the headers that hold
// one need not include <windows.h>. Only the platform layer's Windows code
// looks into it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace os {

inline HANDLE AsHandle(std::intptr_t stored) {
    return reinterpret_cast<HANDLE>(stored);
}

inline std::intptr_t AsStored(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

}  // namespace os

#pragma once
// The operating system the program was built for.
namespace velbrook::platform {

#if defined(_WIN32)
inline constexpr bool kWindows = true;
inline constexpr bool kMacos = false;
#elif defined(__APPLE__)
inline constexpr bool kWindows = false;
inline constexpr bool kMacos = true;
#else
inline constexpr bool kWindows = false;
inline constexpr bool kMacos = false;
#endif

}  // namespace velbrook::platform

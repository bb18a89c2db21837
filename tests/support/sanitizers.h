// Whether the program is built with AddressSanitizer, whose shadow memory
// alone passes any address-space limit.
#pragma once

namespace krel::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace krel::test

#pragma once

// Whether this build runs under the address or the thread sanitizer. Either brings its own
// allocator, reserves address space of its own and checks every access, which whatever
// tunes or measures memory and time has to know. GCC says so by a macro, clang by
// __has_feature.
#if defined(__has_feature)
#define SORONEA_HAS_FEATURE(x) __has_feature(x)
#else
#define SORONEA_HAS_FEATURE(x) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || SORONEA_HAS_FEATURE(address_sanitizer)
#define SORONEA_ADDRESS_SANITIZER 1
#else
#define SORONEA_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__) || SORONEA_HAS_FEATURE(thread_sanitizer)
#define SORONEA_THREAD_SANITIZER 1
#else
#define SORONEA_THREAD_SANITIZER 0
#endif

#define SORONEA_SANITIZED (SORONEA_ADDRESS_SANITIZER || SORONEA_THREAD_SANITIZER)

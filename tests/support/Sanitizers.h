#pragma once
// Whether the test binary is built with ThreadSanitizer (make sanitize), for the few tests that
// cannot run under it.
#if defined(__SANITIZE_THREAD__)
#define HEARTH_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HEARTH_UNDER_TSAN 1
#endif
#endif
#ifndef HEARTH_UNDER_TSAN
#define HEARTH_UNDER_TSAN 0
#endif

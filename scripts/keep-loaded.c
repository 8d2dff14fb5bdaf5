/* Preloaded into the sanitizer runs (make sanitize): dlclose does nothing, so every shared library
 * stays mapped until the process ends.
 *
 * SDL loads the GL stack (libEGL, Mesa's drivers) with dlopen for each window and unloads it when
 * the video subsystem quits. Mesa keeps some allocations in its own globals; once the library is
 * unmapped, LeakSanitizer no longer sees those globals and reports the blocks as leaks, with stacks
 * it cannot symbolize ("<unknown module>"), so no suppression can name them. With the libraries
 * kept, their globals are scanned like any other and a real leak in them would be symbolized. A
 * leak of ours is still reported: our code is in the executable, never unloaded.
 * ThreadSanitizer needs the same: it stops the process when a library named by a called_from_lib
 * suppression (scripts/tsan-suppressions.txt) is unloaded. */
int dlclose(void *handle) {
    (void)handle;
    return 0;
}

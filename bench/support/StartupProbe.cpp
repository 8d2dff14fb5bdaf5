// Runs one command and writes "<wall seconds> <peak resident bytes> <exit status>" to file
// descriptor 3. The start-up benchmark starts its commands through this small process: Linux
// keeps a process's peak resident set across exec, and a command forked from the (large)
// benchmark would read at least the benchmark's own size; forked from here it reads its own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    if (pid < 0) return 1;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    char line[96];
    int n = std::snprintf(line, sizeof line, "%.6f %.0f %d\n", seconds, static_cast<double>(usage.ru_maxrss) * 1024.0,
                          code);
    return ::write(3, line, static_cast<std::size_t>(n)) == n ? 0 : 1;
}

#pragma once
// Child processes for the tests of the development commands: a command run to its end with its
// output captured (bounded by `timeout`), and a long-running child (a server) that the test reads
// from and stops. Every wait is bounded, so a test that fails half-way still ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace hearth::test {

inline std::string ShellQuote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct CommandResult {
    int code = -1;  // the exit code; -1 when killed (also by the time limit: 124 from timeout)
    std::string out, err;
};

// Runs `args` in `workDir` to its end (killed after `seconds`), standard output and error kept
// in files of `scratch`.
inline CommandResult RunCommand(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                                const std::filesystem::path& scratch, int seconds = 120) {
    const std::string out = (scratch / "command.out").string(), err = (scratch / "command.err").string();
    std::string line = "cd " + ShellQuote(workDir.string()) + " && timeout " + std::to_string(seconds);
    for (const std::string& a : args) line.append(" ").append(ShellQuote(a));
    line += " > " + ShellQuote(out) + " 2> " + ShellQuote(err);
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

// A child running `args` (with `env` added to the environment) whose standard output the test
// reads through a pipe; standard error goes to `errFile`. The destructor kills what is left.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args, const std::string& errFile,
                 const std::vector<std::string>& env = {}) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        mPid = ::fork();
        if (mPid == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errFd >= 0) ::dup2(errFd, STDERR_FILENO);
            ::close(pipeFds[0]);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        mOut = pipeFds[0];
    }
    ~ChildProcess() {
        if (mPid > 0) Stop(SIGKILL);
        if (mOut >= 0) ::close(mOut);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return mPid > 0; }

    // The next line of standard output, waiting up to `seconds`; empty at the end or time-out.
    std::string ReadLine(double seconds = 10) {
        for (;;) {
            if (auto nl = mBuffer.find('\n'); nl != std::string::npos) {
                std::string line = mBuffer.substr(0, nl);
                mBuffer.erase(0, nl + 1);
                return line;
            }
            pollfd fd{mOut, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(seconds * 1000)) <= 0) return {};
            char chunk[512];
            ssize_t n = ::read(mOut, chunk, sizeof chunk);
            if (n <= 0) return {};
            mBuffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Sends `signal` and waits for the end; the exit code, or -1 when it ended by a signal. A
    // child that does not end within `seconds` is killed. The end shows as the end of its
    // standard output (the child holds the only writing end).
    int Stop(int signal, double seconds = 10) {
        if (mPid <= 0) return -1;
        ::kill(mPid, signal);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{mOut, POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0) {
                char chunk[512];
                ssize_t n = ::read(mOut, chunk, sizeof chunk);
                if (n > 0) mBuffer.append(chunk, static_cast<std::size_t>(n));
                ended = n <= 0;
            }
        }
        if (!ended) ::kill(mPid, SIGKILL);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mPid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t mPid = -1;
    int mOut = -1;
    std::string mBuffer;
};

}  // namespace hearth::test

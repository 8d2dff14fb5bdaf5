/*
 * Serves the files of one folder to GET requests on the loopback address and, where a rule
 * matches, spoils the answer on purpose. Start binds the port and runs the httplib accept loop on
 * a thread of its own; a request is counted first, then Handle resolves its path, reads the file,
 * takes at most one rule and shapes the answer. The handlers hold State through a raw pointer, so
 * Stop must end the server thread before State goes. Rules, counters and the stop flag each have
 * their own mutex, because requests run on several threads.
 */
#include "dev/ContentServer.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace hearth::dev {

namespace fs = std::filesystem;

namespace {

constexpr double MAX_DELAY_SECONDS = 30;         // a Delay rule never holds a request longer
constexpr int START_WAIT_MS = 5000;              // Start gives the accept loop this long to begin
constexpr std::size_t WRONG_BYTES_STRIDE = 997;  // WrongBytes flips the first byte and every 997th

// "*" matches any run of characters (slashes too), "?" exactly one.
bool GlobMatch(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remembers the star and where its run begins. The run starts empty, and each later
            // mismatch makes it one character longer.
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string MimeType(const fs::path& file) {
    static const std::map<std::string, std::string> TYPES = {
        {".txt", "text/plain"}, {".xml", "application/xml"}, {".json", "application/json"},
        {".png", "image/png"},  {".zip", "application/zip"}, {".lua", "text/plain"},
    };
    // The lookup is case-sensitive: "a.png" is an image, "a.PNG" falls back to the generic binary
    // type. The table is const and built once, so request threads can share it without a lock.
    auto it = TYPES.find(file.extension().string());
    return it == TYPES.end() ? "application/octet-stream" : it->second;
}

// True when `path` is `root` or below it (both canonical).
bool IsInside(const fs::path& root, const fs::path& path) {
    // Compares whole path components, not characters: with root "/srv/www", "/srv/www/a" is inside
    // and "/srv/www2/a" is not, though its text begins the same way.
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

int SocketPort(int fd, bool peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int ok = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Descriptors that are plain files, or sockets with no peer such as a listening one, end here
    // with -1, which equals no real port.
    if (ok != 0 || address.sin_family != AF_INET) return -1;
    return ntohs(address.sin_port);
}

// cpp-httplib gives handlers no way to close their connection unanswered; the connection is the
// socket of this process whose ends are 127.0.0.1:serverPort and the client's port, so find it
// and shut it down: the server's answer then fails to send and it closes the socket itself.
bool ShutdownConnection(int serverPort, int clientPort) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return false;
    bool found = false;
    while (dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor that this very directory
        // scan has open.
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds)) continue;
        // Both ends must match. The listening socket shares the server port but has no peer, and a
        // client socket within this same process has the two ports the other way round. The
        // descriptor is only shut down, not closed, because httplib still owns it and closes it
        // later.
        if (SocketPort(static_cast<int>(fd), false) == serverPort &&
            SocketPort(static_cast<int>(fd), true) == clientPort) {
            ::shutdown(static_cast<int>(fd), SHUT_RDWR);
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

bool ReadWhole(const fs::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    // Copying nothing sets the fail bit on `buffer`, not on `in`, so an empty file counts as read
    // and gives an empty string.
    buffer << in.rdbuf();
    if (in.bad()) return false;
    bytes = buffer.str();
    return true;
}

}  // namespace

struct ContentServer::State {
    httplib::Server server;
    std::thread thread;
    fs::path root;  // canonical
    std::atomic<int> port{0};
    std::atomic<bool> running{false};

    std::mutex faultMutex;
    struct Rule {
        FaultRule rule;
        int used = 0;
    };
    // Guarded by faultMutex. The order matters: TakeRule goes from front to back and stops at the
    // first rule that fits.
    std::vector<Rule> rules;

    mutable std::mutex countMutex;
    std::map<std::string, std::size_t> counts;
    std::size_t total = 0;

    // Delay rules wait on this; Stop wakes them.
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;

    // The first rule for `path` with uses left that changes this answer (Truncate and WrongBytes
    // change only a served file); it uses one. Empty when none applies.
    std::optional<FaultRule> TakeRule(const std::string& path, bool haveFile) {
        // Checking and counting a use happen under one lock, so two requests at once cannot both
        // take the last use. With a status rule of "times" 1 followed by an endless delay rule for
        // the same path, the first request gets the status and all later ones the delay. The
        // caller gets a copy and works on it without the lock.
        std::lock_guard lock(faultMutex);
        for (Rule& r : rules) {
            if (r.rule.times >= 0 && r.used >= r.rule.times) continue;
            if (!GlobMatch(r.rule.pattern, path)) continue;
            bool needsBody = r.rule.kind == FaultRule::Kind::Truncate || r.rule.kind == FaultRule::Kind::WrongBytes ||
                             r.rule.kind == FaultRule::Kind::Overlong || r.rule.kind == FaultRule::Kind::Huge;
            // A rule that alters file bytes is passed over without losing a use when there are no
            // bytes to alter, and a later rule may still apply.
            if (needsBody && !haveFile) continue;
            ++r.used;
            return r.rule;
        }
        return std::nullopt;
    }

    // The file under the root for a request path; an empty path with `status` set otherwise.
    fs::path Resolve(const std::string& requestPath, int& status) const {
        status = 404;
        if (requestPath.empty() || requestPath[0] != '/' || requestPath.find('\0') != std::string::npos) {
            status = 400;
            return {};
        }
        // Strips any further leading slashes. For "//etc/hosts" the substring is "/etc/hosts", and
        // joining an absolute path to the root would replace the root; relative_path makes it
        // "etc/hosts", which stays below it.
        const fs::path relative = fs::path(requestPath.substr(1)).relative_path();
        for (const fs::path& part : relative)
            if (part == "..") {
                status = 403;
                return {};
            }
        std::error_code ec;
        // The weak form also accepts a path whose last parts do not exist, so an unknown file gets
        // past this line and becomes a 404 at the regular-file test below, as a folder does.
        fs::path resolved = fs::weakly_canonical(root / relative, ec);
        if (ec) return {};
        if (!IsInside(root, resolved)) {  // a symbolic link leading out of the root
            status = 403;
            return {};
        }
        if (!fs::is_regular_file(resolved, ec)) return {};
        status = 200;
        return resolved;
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        int status = 0;
        const fs::path file = Resolve(req.path, status);
        std::string body;
        if (status == 200 && !ReadWhole(file, body)) status = 500;
        // The file is read before a rule is taken, because TakeRule must know whether there is a
        // body. Status, Drop and Delay rules also apply to paths that would answer 404 or 403.
        const std::optional<FaultRule> fault = TakeRule(req.path, status == 200);

        if (fault && fault->kind == FaultRule::Kind::Delay) {
            std::unique_lock lock(stopMutex);
            // Clamped here as well as checked in LoadFaults, since rules can reach SetFaults
            // without coming from a file. After the wait no other fault branch fits, so the
            // request goes on to its normal answer, with the bytes read before the wait.
            const double seconds = std::clamp(fault->seconds, 0.0, MAX_DELAY_SECONDS);
            stopSignal.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping; });
        }
        if (fault && fault->kind == FaultRule::Kind::Drop) {
            ShutdownConnection(port, req.remote_port);
            res.status = 500;  // never arrives: the connection is already shut
            return;
        }
        if (fault && fault->kind == FaultRule::Kind::Status) {
            res.status = fault->status;
            res.set_content("status " + std::to_string(fault->status) + "\n", "text/plain");
            return;
        }
        if (status != 200) {
            res.status = status;
            res.set_content(status == 404   ? "not found\n"
                            : status == 403 ? "forbidden\n"
                                            : "cannot serve\n",
                            "text/plain");
            return;
        }
        // XOR with a non-zero value changes every byte it touches. A body of 2000 bytes is altered
        // at offsets 0, 997 and 1994; an empty one stays as it is.
        if (fault && fault->kind == FaultRule::Kind::WrongBytes)
            for (std::size_t i = 0; i < body.size(); i += WRONG_BYTES_STRIDE)
                body[i] = static_cast<char>(body[i] ^ 0x5A);
        res.status = 200;
        if (fault && fault->kind == FaultRule::Kind::Truncate) {
            // The provider runs after Handle has returned, so the bytes move into a shared string
            // that the lambda keeps alive.
            auto shared = std::make_shared<std::string>(std::move(body));
            // With `bytes` 1000 and a file of 4000, the header announces 4000, the first call
            // sends 1000 and the next, at offset 1000, fails and ends the connection. A `bytes` at
            // or above the file size cuts nothing off.
            const std::size_t sent = static_cast<std::size_t>(std::min<std::uint64_t>(fault->bytes, shared->size()));
            res.set_content_provider(shared->size(), MimeType(file),
                                     [shared, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= sent) return false;  // closes the connection
                                         return sink.write(shared->data() + offset, sent - offset);
                                     });
            return;
        }
        if (fault && (fault->kind == FaultRule::Kind::Overlong || fault->kind == FaultRule::Kind::Huge)) {
            // The file's bytes, then filler made piece by piece: a gigabyte costs no memory here.
            auto shared = std::make_shared<std::string>(std::move(body));
            const bool announced = fault->kind == FaultRule::Kind::Huge;
            // For a file of 300 bytes, Huge with 1000 gives 1000 in all, 700 of them filler; Huge
            // with 100 still gives the whole 300. Overlong with 1000 gives 1300.
            const std::uint64_t length =
                announced ? std::max<std::uint64_t>(fault->bytes, shared->size()) : shared->size() + fault->bytes;
            auto provide = [shared, length](std::size_t offset, httplib::DataSink& sink) {
                static const std::string FILLER = [] {
                    std::string line = "filler|00000000000000000000000000000000|1\n";
                    std::string block;
                    while (block.size() < 64 * 1024) block += line;
                    return block;
                }();
                if (offset >= length) return false;
                // One call sends either the rest of the file or filler, never both; httplib calls
                // again with the offset moved on by what was written.
                if (offset < shared->size()) return sink.write(shared->data() + offset, shared->size() - offset);
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(FILLER.size(), length - offset));
                return sink.write(FILLER.data(), n);
            };
            if (announced) {
                res.set_content_provider(static_cast<std::size_t>(length), MimeType(file),
                                         [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                             return provide(offset, sink);
                                         });
            } else {
                res.set_chunked_content_provider(MimeType(file),
                                                 [provide, length](std::size_t offset, httplib::DataSink& sink) {
                                                     // A chunked body has no announced length, so its end
                                                     // must be signalled with done(). Returning false
                                                     // here would break the connection off instead of
                                                     // finishing the answer.
                                                     if (offset >= length) {
                                                         sink.done();
                                                         return true;
                                                     }
                                                     return provide(offset, sink);
                                                 });
            }
            return;
        }
        res.set_content(std::move(body), MimeType(file));
    }
};

ContentServer::ContentServer() = default;

ContentServer::~ContentServer() { Stop(); }

bool ContentServer::Start(const std::string& root, int port, std::string& error) {
    if (mState && mState->running) {
        error = "the content server is already running at " + BaseUrl();
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = "no such folder to serve: " + root;
        return false;
    }
    if (port < 0 || port > 65535) {
        error = "bad port " + std::to_string(port);
        return false;
    }
    std::vector<State::Rule> rules;
    // Start works on a fresh State, so the counters begin at zero, but the rules move over with
    // the uses they have already spent. This is also how rules set before the first Start take
    // effect. The folder and port checks come earlier, so failing them leaves the old State and
    // its counters in place.
    if (mState) rules = std::move(mState->rules);
    mState = std::make_unique<State>();
    mState->rules = std::move(rules);
    mState->root = fs::canonical(root, ec);
    if (ec) {
        error = "cannot open folder " + root + ": " + ec.message();
        return false;
    }
    // The lambdas below keep this pointer. It stays good while the server runs, because Start
    // refuses to replace a running State and SetFaults creates one only when there is none.
    State* state = mState.get();
    httplib::Server& server = state->server;
    // One request per connection: a client (curl) that finds a kept-alive connection closed
    // before any answer quietly retries on a fresh one, which would hide Drop rules. It also
    // leaves Stop no idle connections to wait for.
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(2, 0);
    // cpp-httplib's default also sets SO_REUSEPORT, which lets a second server share a busy port.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Runs before routing, so a request is counted whatever its method and even if a rule drops
    // it. Unhandled lets the routing go on.
    server.set_pre_routing_handler([state](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(state->countMutex);
        ++state->counts[req.path];
        ++state->total;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get(".*", [state](const httplib::Request& req, httplib::Response& res) { state->Handle(req, res); });

    // Binding happens on the calling thread, so a busy port is reported from Start itself, and
    // port 0 is already replaced by the real one when the accept loop begins.
    int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port);
        return false;
    }
    state->port = bound;
    state->thread = std::thread([state] { state->server.listen_after_bind(); });
    // stop() before the accept loop has begun would be lost: wait (bounded) until it runs.
    for (int waited = 0; waited < START_WAIT_MS && !server.is_running(); waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!server.is_running()) {
        error = "the content server did not start on 127.0.0.1:" + std::to_string(bound);
        server.stop();
        state->thread.join();
        return false;
    }
    state->running = true;
    return true;
}

void ContentServer::Stop() {
    if (!mState || !mState->running) return;
    {
        // The flag is set under the mutex the Delay wait uses; otherwise a handler between testing
        // the flag and falling asleep could miss the wake-up. Waking comes before stop and join,
        // or a delayed request could hold the join for up to 30 seconds.
        std::lock_guard lock(mState->stopMutex);
        mState->stopping = true;
    }
    mState->stopSignal.notify_all();
    mState->server.stop();
    if (mState->thread.joinable()) mState->thread.join();
    // State itself is kept, so the request counters can still be read after Stop.
    mState->running = false;
}

// `running` only records that Start succeeded; asking the server too notices an accept loop that
// has ended by itself.
bool ContentServer::IsRunning() const { return mState && mState->running && mState->server.is_running(); }

int ContentServer::Port() const { return mState && mState->running ? mState->port.load() : 0; }

std::string ContentServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port()); }

void ContentServer::SetFaults(std::vector<FaultRule> rules) {
    // Rules may be set before the first Start, which then carries them over. On a running server
    // the lock keeps this apart from TakeRule, and a request that already has its rule finishes
    // with its copy.
    if (!mState) mState = std::make_unique<State>();
    std::lock_guard lock(mState->faultMutex);
    mState->rules.clear();
    for (FaultRule& rule : rules) mState->rules.push_back({std::move(rule), 0});
}

bool ContentServer::LoadFaults(const std::string& file, std::vector<FaultRule>& rules, std::string& error) {
    std::string text;
    if (!ReadWhole(file, text)) {
        error = file + ": cannot read";
        return false;
    }
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = file + ": not valid JSON";
        return false;
    }
    if (!doc.is_array()) {
        error = file + ": expected an array of rules";
        return false;
    }
    // Rules collect here and reach `rules` only when the whole file is good, so a failed load
    // leaves the caller's list as it was.
    std::vector<FaultRule> loaded;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const nlohmann::json& item = doc[i];
        auto fail = [&](const std::string& why) {
            error = file + ": rule " + std::to_string(i + 1) + ": " + why;
            return false;
        };
        if (!item.is_object()) return fail("not an object");
        FaultRule rule;
        auto path = item.find("path");
        if (path == item.end() || !path->is_string() || path->get<std::string>().empty())
            return fail("needs a \"path\" glob");
        rule.pattern = path->get<std::string>();
        int kinds = 0;
        for (auto it = item.begin(); it != item.end(); ++it) {
            const std::string& key = it.key();
            const nlohmann::json& value = it.value();
            if (key == "path") continue;
            if (key == "times") {
                if (!value.is_number_integer() || (value.get<long long>() < 1 && value.get<long long>() != -1))
                    return fail("\"times\" must be a whole number >= 1, or -1 for every request");
                rule.times = value.get<int>();
                continue;
            }
            // Any key other than "path" and "times" counts as a kind, so {"path": "/a", "status":
            // 503, "drop": true} reaches 2 and is refused below, as is a rule with no kind at all.
            ++kinds;
            if (key == "status") {
                if (!value.is_number_integer() || value.get<long long>() < 100 || value.get<long long>() > 599)
                    return fail("\"status\" must be an HTTP status (100-599)");
                rule.kind = FaultRule::Kind::Status;
                rule.status = value.get<int>();
            } else if (key == "drop" || key == "wrong") {
                if (!value.is_boolean() || !value.get<bool>()) return fail("\"" + key + "\" must be true");
                rule.kind = key == "drop" ? FaultRule::Kind::Drop : FaultRule::Kind::WrongBytes;
            } else if (key == "truncate") {
                // The parser stores a negative number as signed and a fraction as floating point,
                // so -1 and 1.5 both fail this test while 0 passes.
                if (!value.is_number_unsigned()) return fail("\"truncate\" must be a byte count >= 0");
                rule.kind = FaultRule::Kind::Truncate;
                rule.bytes = value.get<std::uint64_t>();
            } else if (key == "overlong" || key == "huge") {
                if (!value.is_number_unsigned()) return fail("\"" + key + "\" must be a byte count >= 0");
                rule.kind = key == "overlong" ? FaultRule::Kind::Overlong : FaultRule::Kind::Huge;
                rule.bytes = value.get<std::uint64_t>();
            } else if (key == "delay") {
                if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > MAX_DELAY_SECONDS)
                    return fail("\"delay\" must be seconds from 0 to " +
                                std::to_string(static_cast<int>(MAX_DELAY_SECONDS)));
                rule.kind = FaultRule::Kind::Delay;
                rule.seconds = value.get<double>();
            } else {
                return fail("unknown key \"" + key + "\"");
            }
        }
        if (kinds != 1) return fail("needs exactly one of status, drop, truncate, delay, wrong, overlong, huge");
        loaded.push_back(std::move(rule));
    }
    rules = std::move(loaded);
    return true;
}

std::size_t ContentServer::RequestCount(const std::string& path) const {
    if (!mState) return 0;
    std::lock_guard lock(mState->countMutex);
    // Looks up the exact path, not a glob; find adds no entry for a path that was never requested.
    auto it = mState->counts.find(path);
    return it == mState->counts.end() ? 0 : it->second;
}

std::size_t ContentServer::TotalRequests() const {
    if (!mState) return 0;
    std::lock_guard lock(mState->countMutex);
    return mState->total;
}

}  // namespace hearth::dev

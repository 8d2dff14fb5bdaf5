#pragma once
// The only notification names the host defines. The last four are event names carried by
// NotiData and worker-thread job keys, not facade notifications.
namespace hearth {

struct NotiConst {
    static constexpr const char* SPLASH = "Splash";
    static constexpr const char* PRELOAD = "Preload";
    static constexpr const char* STARTUP = "Startup";
    static constexpr const char* UPDATE_PROGRESS = "UpdateProgress";
    static constexpr const char* UPDATE_FINISH = "UpdateFinish";
    static constexpr const char* EXTRACT_FILE = "ExtractFile";
    static constexpr const char* EXTRACT_UPDATE = "ExtractUpdate";
    static constexpr const char* EXTRACT_FINISH = "ExtractFinish";
    static constexpr const char* EXTRACT_STREAM = "ExtractStream";
    // The extraction stopped on an error; the value is the error text. Without it, whoever waits
    // for "ExtractFinish" would wait for ever.
    static constexpr const char* EXTRACT_FAILED = "ExtractFailed";
};

}  // namespace hearth

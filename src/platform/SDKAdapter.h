#pragma once
// The host's single door to the phone's native side (store account and payment SDK, analytics,
// permissions, clipboard, back key, files packed in the application package). Outgoing requests
// become named calls on an INativePlugins; incoming native messages "TYPE|payload" arrive through
// OnMessage on the main thread, addressed to the node GO_NAME. Permission answers go to
// onPermission when it is set; everything else goes to the Lua function LUA_RECEIVER. It also
// places orders with the game's own order server over HTTP (Order), reporting through OnMessage.
//
// A component on its own node kept across scenes, made once by GetInstance; main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/HttpClient.h"
#include "engine/Task.h"
#include "platform/INativePlugins.h"

namespace hearth {

class SDKAdapter : public engine::Component {
public:
    static constexpr const char* GO_NAME = "SDKAdapter";
    static constexpr const char* LUA_RECEIVER = "sdk_mgr.message";

    // Makes the native-plugins object of every adapter created afterwards. The Android side is
    // not on this machine: without a factory the adapter uses DefaultPlugins; desktop runs given
    // --native install ScriptedPlugins here.
    using PluginsFactory = std::function<std::unique_ptr<INativePlugins>()>;
    static void SetPluginsFactory(PluginsFactory factory);

    // The singleton, made on first use: a node "SDKAdapter" kept across scenes.
    static SDKAdapter* GetInstance();
    // The live singleton, or null (never creates one).
    static SDKAdapter* Current();

    ~SDKAdapter() override;
    void Initialize();

    void Login();
    void Logout();
    void Purchase(const std::string& json);
    void Upload(const std::string& json, std::int32_t type);
    void RequestPermission();
    void CopyText(const std::string& text);
    void SetTDEvent(const std::string& id);
    void SetTDAccount(const std::string& uid);
    void SetTDServer(const std::string& val);
    void SetTDName(const std::string& val);
    void SetTDLevel(std::int32_t val);
    void SetTDReward(const std::string& flag, std::int32_t val);
    void SetTDConsume(const std::string& flag, std::int32_t val);

    // A file packed in the application package; nothing when it is not there.
    std::optional<NativeBytes> LoadAsset(const std::string& path);
    // LoadAsset as UTF-8 text; "" when it gives nothing.
    std::string LoadAssetText(const std::string& path);
    // Sends the order request: the JSON object `param` as a form POST to `url`, in key order.
    void Order(const std::string& url, const std::string& param);
    // A message from the native side (or the order request): "TYPE|payload".
    void OnMessage(const std::string& param);

    INativePlugins* Plugins() const { return mPlugins.get(); }

    std::function<void(bool)> onPermission;  // receives permission answers; set from Lua

protected:
    void OnUpdate() override;

private:
    void CallNative(const std::string& method, const NativeArgs& args);
    // The form and the product fields ("product_id", "product_num") come from the param's map;
    // `product` is empty when the map lacks either.
    engine::Task SendOrder(std::string url, std::string param, engine::HttpFormFields form,
                           std::optional<std::string> product);

    static SDKAdapter* mInstance;
    std::unique_ptr<INativePlugins> mPlugins;
};

}  // namespace hearth

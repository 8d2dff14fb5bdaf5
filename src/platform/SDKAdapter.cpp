/*
 * Joins the game to the phone's native side. Outgoing calls go by name to the plugins object that
 * Initialize picks, while incoming messages enter through OnMessage, which splits them and passes
 * them to the permission callback or to Lua. Order posts a form from a coroutine and reports its
 * outcome through OnMessage too, so Lua hears of orders in the same form as native messages. The
 * single instance lives on its own node, made by the first GetInstance.
 */
#include "platform/SDKAdapter.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/HttpRequest.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "platform/DefaultPlugins.h"
#include "app/Util.h"

namespace hearth {

SDKAdapter* SDKAdapter::mInstance = nullptr;

namespace {
// A function-local static is built on first use, so a factory can be set even during static
// initialisation of another source file.
SDKAdapter::PluginsFactory& Factory() {
    static SDKAdapter::PluginsFactory factory;
    return factory;
}

// A form value's text: strings as they are, whole numbers in decimal, anything else as JSON.
std::string ValueText(const nlohmann::ordered_json& v) {
    // The string "5" gives 5 without quotes, as does the number 5; dump() on a string would have
    // kept the quotes.
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}
}  // namespace

// Takes effect only if set before the first GetInstance, since Initialize reads the factory once.
void SDKAdapter::SetPluginsFactory(PluginsFactory factory) { Factory() = std::move(factory); }

// Unlike GetInstance this never creates the adapter, so it may return null.
SDKAdapter* SDKAdapter::Current() { return mInstance; }

SDKAdapter* SDKAdapter::GetInstance() {
    if (mInstance) return mInstance;
    engine::Node* node = engine::Node::Create(GO_NAME);
    node->KeepAcrossScenes();
    // The pointer is stored before Initialize runs, so plugins that ask for the adapter while
    // starting up find this one instead of creating a second node.
    mInstance = node->Add<SDKAdapter>();
    mInstance->Initialize();
    return mInstance;
}

SDKAdapter::~SDKAdapter() {
    // Only the current instance clears the pointer; destroying another one leaves it alone.
    if (mInstance == this) mInstance = nullptr;
}

void SDKAdapter::Initialize() {
    // Every device subsystem has a real backend and a silent one; say which one serves.
    auto& factory = Factory();
    mPlugins = factory ? factory() : nullptr;
    // Covers both no factory and a factory that returned null, so mPlugins is set from here on.
    if (!mPlugins) mPlugins = std::make_unique<DefaultPlugins>();
    mPlugins->Initialize();
    Util::Log("Native plugins: " + mPlugins->Describe());
}

void SDKAdapter::CallNative(const std::string& method, const NativeArgs& args) {
    if (mPlugins) mPlugins->Call(method, args);  // null only before Initialize
}

void SDKAdapter::Login() { CallNative("login", {}); }
void SDKAdapter::Logout() { CallNative("logout", {}); }
void SDKAdapter::Purchase(const std::string& json) { CallNative("purchase", {json}); }
void SDKAdapter::Upload(const std::string& json, std::int32_t type) { CallNative("upload", {json, type}); }
void SDKAdapter::RequestPermission() { CallNative("requestPermission", {}); }
void SDKAdapter::CopyText(const std::string& text) { CallNative("copyText", {text}); }
void SDKAdapter::SetTDEvent(const std::string& id) { CallNative("setTDEvent", {id}); }
void SDKAdapter::SetTDAccount(const std::string& uid) { CallNative("setTDAccount", {uid}); }
void SDKAdapter::SetTDServer(const std::string& val) { CallNative("setTDServer", {val}); }
void SDKAdapter::SetTDName(const std::string& val) { CallNative("setTDName", {val}); }
void SDKAdapter::SetTDLevel(std::int32_t val) { CallNative("setTDLevel", {val}); }
void SDKAdapter::SetTDReward(const std::string& flag, std::int32_t val) { CallNative("setTDReward", {flag, val}); }
void SDKAdapter::SetTDConsume(const std::string& flag, std::int32_t val) { CallNative("setTDConsume", {flag, val}); }

std::optional<NativeBytes> SDKAdapter::LoadAsset(const std::string& path) {
    if (!mPlugins) return std::nullopt;
    // A result that is not a byte array counts as nothing.
    return mPlugins->Call<NativeBytes>("loadAsset", {path});
}

std::string SDKAdapter::LoadAssetText(const std::string& path) {
    std::optional<NativeBytes> bytes = LoadAsset(path);
    // A missing file and an empty one both give an empty string; LoadAsset tells them apart.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

void SDKAdapter::OnMessage(const std::string& param) {
    Util::Log("SDK Message: " + param);
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Splits at each bar and keeps empty fields: "A|b|" gives "A", "b" and "". Even an empty
    // message yields one field, which is why fields[0] below always exists.
    for (;;) {
        std::size_t bar = param.find('|', start);
        fields.push_back(param.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    const std::string& type = fields[0];
    // Permission results go to Lua as ordinary messages when no callback is set.
    if (onPermission && (type == "PERMISSION_SUCCEED" || type == "PERMISSION_FAILED")) {
        onPermission(type == "PERMISSION_SUCCEED");
        return;
    }
    // Fields after the payload are dropped; a message without "|" carries an empty payload.
    Util::CallLuaFunction(LUA_RECEIVER, type, fields.size() > 1 ? fields[1] : std::string());
}

void SDKAdapter::OnUpdate() {
    engine::Engine* engine = engine::Engine::Current();
    // An edge, not a level: one "exit" per press however long the key is held.
    if (engine && engine->GetService<engine::Input>().GetKeyDown(engine::KeyCode::Escape)) CallNative("exit", {});
}

void SDKAdapter::Order(const std::string& url, const std::string& param) {
    Util::Log("Request Order: " + url + " \ndata:" + param);
    // With exceptions turned off, bad JSON comes back as a discarded value. The ordered type keeps
    // the form fields in the order they were written.
    auto map = nlohmann::ordered_json::parse(param, nullptr, false);
    if (map.is_discarded() || !map.is_object()) {
        // No map to send: the order fails at once, reported like a failed request.
        OnMessage("ORDER_FAILED|" + param);
        return;
    }
    engine::HttpFormFields form;
    for (auto& [key, value] : map.items()) form.emplace_back(key, ValueText(value));
    // Stays empty unless both keys are present. For product_id 1001 and product_num 2 it becomes
    // "1001,2".
    std::optional<std::string> product;
    if (map.contains("product_id") && map.contains("product_num"))
        product = ValueText(map["product_id"]) + "," + ValueText(map["product_num"]);
    StartTask(SendOrder(url, param, std::move(form), std::move(product)));
}

// The parameters are taken by value because the coroutine outlives Order's call: references would
// dangle after the first wait.
engine::Task SDKAdapter::SendOrder(std::string url, std::string param, engine::HttpFormFields form,
                                   std::optional<std::string> product) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        OnMessage("ORDER_FAILED|" + param);
        co_return;
    }
    std::shared_ptr<engine::HttpRequest> request = engine->GetService<engine::HttpClient>().PostForm(url, form);
    co_await request->Wait();
    if (!request->IsSucceeded()) {
        // The error is copied out before the request is released, and the release comes before
        // OnMessage, so the request is not held while Lua runs.
        std::string error = request->Error();
        Util::Log("Web Request Failed: " + error);
        request.reset();
        OnMessage("ORDER_FAILED|" + param);  // the request's own text, not the error
        co_return;
    }
    std::string body = request->Body();
    request.reset();
    Util::Log("Web Request Result: " + body);
    // The reply is a comma-separated list led by a status, "0" for success. Without a comma,
    // substr takes the whole body as the status.
    std::size_t comma = body.find(',');
    std::string first = body.substr(0, comma);
    if (first != "0") {
        OnMessage("ORDER_FAILED|" + body);
        co_return;
    }
    // The second field ends at the next comma or at the end of the body: "0,A17,x" gives "A17".
    // With product "1001,2" the message sent is "ORDER_SUCCEED|A17,1001,2".
    std::string second;
    if (comma != std::string::npos) {
        std::size_t next = body.find(',', comma + 1);
        second = body.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    }
    if (comma == std::string::npos || !product) {
        // Nothing to name the order with: a success without its fields is a failed order.
        OnMessage("ORDER_FAILED|" + param);
        co_return;
    }
    OnMessage("ORDER_SUCCEED|" + second + "," + *product);
}

}  // namespace hearth

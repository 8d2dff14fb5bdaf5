#pragma once
// One message of the notification framework: a name, an optional body of any copyable type and an
// optional type string. Built by SendNotification and handed by const reference to every receiver
// of that call; receivers that need the body later copy it out.
#include <any>
#include <string>
#include <utility>

namespace hearth::engine::mvc {

class Notification {
public:
    explicit Notification(std::string name, std::any body = {}, std::string type = {})
        : mName(std::move(name)), mBody(std::move(body)), mType(std::move(type)) {}

    const std::string& GetName() const { return mName; }
    const std::any& GetBody() const { return mBody; }
    const std::string& GetType() const { return mType; }
    bool HasBody() const { return mBody.has_value(); }

    // The body as a T, or null when there is no body or it holds another type (no conversions:
    // a body sent as `int` does not read back as `long`).
    template <class T>
    const T* GetBodyAs() const {
        return std::any_cast<T>(&mBody);
    }

private:
    std::string mName;
    std::any mBody;
    std::string mType;
};

}  // namespace hearth::engine::mvc

#pragma once
// A named event with one untyped value: the worker thread's reports and job descriptions.
// Plain value type; safe to copy between threads.
#include <any>
#include <string>

namespace hearth {

class NotiData {
public:
    std::string evName;
    std::any evParam;

    NotiData() = default;
    NotiData(std::string name, std::any param) : evName(std::move(name)), evParam(std::move(param)) {}

    // The value as T, or null when it holds something else.
    template <class T>
    const T* ParamAs() const {
        return std::any_cast<T>(&evParam);
    }
};

}  // namespace hearth

#pragma once
// One job for the worker thread (ThreadManager): its key and its arguments. A plain value moved
// from the queuing thread to the worker under the queue's lock.
#include <any>
#include <string>
#include <utility>
#include <vector>

namespace hearth {

class ThreadEvent {
public:
    std::string Key;                 // the job's name: "ExtractFile", "ExtractStream"
    std::vector<std::any> evParams;  // the job's arguments, in the job's order

    ThreadEvent() = default;
    ThreadEvent(std::string key, std::vector<std::any> params) : Key(std::move(key)), evParams(std::move(params)) {}
};

}  // namespace hearth

#pragma once
// What the facade's manager registry calls on every manager.
namespace hearth {

class IManager {
public:
    virtual ~IManager() = default;
    virtual void Initialize() = 0;
};

}  // namespace hearth

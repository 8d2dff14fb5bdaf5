#pragma once
// Why a connection was lost: Exception queues Protocal::Exception (102), Disconnect queues
// Protocal::Disconnect (103).
namespace hearth {

enum class DisType { Exception = 0, Disconnect = 1 };

}  // namespace hearth

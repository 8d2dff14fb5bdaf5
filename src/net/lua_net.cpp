// The network classes as Lua sees them: NetworkManager and ByteBuffer, in the order of their Lua
// member lists. Bytes cross as Lua strings both ways (Lua strings hold any bytes).
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/ByteBuffer.h"
#include "net/NetworkManager.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {
std::span<const std::uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::string AsString(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }
} // namespace

void RegisterNetBindings(Registry& r) {
    r.Class<NetworkManager, Manager>("", "NetworkManager", ClassKind::Object,
                                     "The framed TCP connection to the game server; events reach the Network.On* functions.")
        .Method<&NetworkManager::Initialize>("Initialize")
        .Function<[](int code, std::shared_ptr<ByteBuffer> data) { NetworkManager::AddEvent(code, std::move(data)); }>(
            "AddEvent")
        .Method<&NetworkManager::Connect>("Connect")
        .Method<&NetworkManager::Disconnect>("Disconnect")
        .MethodOverloads<[](NetworkManager* m, std::shared_ptr<ByteBuffer> buffer) { m->SendMessage(buffer); },
                         [](NetworkManager* m, std::string_view bytes) { m->SendMessage(AsBytes(bytes)); }>("SendMessage")
        .Method<&NetworkManager::IsConnected>("IsConnected");

    r.Class<ByteBuffer>("", "ByteBuffer", ClassKind::Constructible,
                        "A message body: made empty for writing (New()) or from bytes for reading (New(bytes)).")
        .Method<&ByteBuffer::Close>("Close")
        .Method<&ByteBuffer::WriteByte>("WriteByte")
        .Method<&ByteBuffer::WriteInt>("WriteInt")
        .Method<&ByteBuffer::WriteShort>("WriteShort")
        .Method<&ByteBuffer::WriteLong>("WriteLong")
        .Method<&ByteBuffer::WriteFloat>("WriteFloat")
        .Method<&ByteBuffer::WriteDouble>("WriteDouble")
        .Method<[](ByteBuffer* b, std::string_view v) { b->WriteString(v); }>("WriteString")
        .Method<[](ByteBuffer* b, std::string_view v) { b->WriteBytes(AsBytes(v)); }>("WriteBytes")
        .Method<[](ByteBuffer* b, std::string_view v) { b->WriteBuffer(v); }>("WriteBuffer")
        .Method<&ByteBuffer::ReadByte>("ReadByte")
        .Method<&ByteBuffer::ReadInt>("ReadInt")
        .Method<&ByteBuffer::ReadShort>("ReadShort")
        .Method<&ByteBuffer::ReadLong>("ReadLong")
        .Method<&ByteBuffer::ReadFloat>("ReadFloat")
        .Method<&ByteBuffer::ReadDouble>("ReadDouble")
        .Method<&ByteBuffer::ReadString>("ReadString")
        .Method<[](ByteBuffer* b) { return AsString(b->ReadBytes()); }>("ReadBytes")
        .Method<&ByteBuffer::ReadBuffer>("ReadBuffer")
        .Method<[](ByteBuffer* b) { return AsString(b->ToBytes()); }>("ToBytes")
        .Method<&ByteBuffer::Flush>("Flush")
        .Constructors<[] { return std::make_shared<ByteBuffer>(); },
                      [](std::string_view bytes) { return std::make_shared<ByteBuffer>(bytes); }>();
}

} // namespace hearth::lua

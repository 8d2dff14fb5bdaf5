// The net subsystem as Lua sees it: TimerInfo, TimerManager, ThreadEvent and ThreadManager, then
// NetworkManager and ByteBuffer, each in the order of its Lua member list. Bytes cross as Lua
// strings both ways (Lua strings hold any bytes).
//
// A job's reports arrive on the worker thread, where no Lua may run: a Lua report handler is
// wrapped so that the reports queue up and reach the Lua function on the main thread, at the
// next frames, in the order they were made (a task of the ThreadManager delivers them).
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "app/NotiConst.h"
#include "engine/Task.h"
#include "net/ByteBuffer.h"
#include "net/NetworkManager.h"
#include "net/ThreadManager.h"
#include "net/TimerInfo.h"
#include "net/TimerManager.h"
#include "script/LuaBindings.h"
#include "script/LuaContainers.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {

std::span<const std::uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::string AsString(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Reports of one job, handed from the worker to the main thread.
struct ReportQueue {
    std::mutex lock;
    std::deque<NotiData> reports;
};

engine::Task DeliverReports(std::shared_ptr<ReportQueue> queue, LuaFunctionPtr handler) {
    for (;;) {
        co_await engine::NextFrame();
        if (!handler->Alive()) co_return;  // the Lua state that asked is gone
        std::deque<NotiData> ready;
        {
            std::lock_guard guard(queue->lock);
            ready.swap(queue->reports);
        }
        for (const NotiData& report : ready) {
            Call<void>(*handler, report.evName, report.evParam);
            if (report.evName == NotiConst::EXTRACT_FINISH || report.evName == NotiConst::EXTRACT_FAILED) co_return;
        }
    }
}

void AddEventFromLua(ThreadManager* manager, std::shared_ptr<ThreadEvent> ev, LuaFunctionPtr handler) {
    if (!ev) throw BindError("ThreadManager.AddEvent: no ThreadEvent");
    ThreadManager::Handler onWorker;
    if (handler) {
        auto queue = std::make_shared<ReportQueue>();
        onWorker = [queue](const NotiData& report) {
            std::lock_guard guard(queue->lock);
            queue->reports.push_back(report);
        };
        manager->StartTask(DeliverReports(queue, std::move(handler)));
    }
    manager->AddEvent(*ev, std::move(onWorker));
}

// A Lua timer: an error in the Lua function ends the timer pass (TimerManager logs it).
std::shared_ptr<TimerInfo> NewTimerInfo(LuaFunctionPtr function) {
    if (!function) throw BindError("TimerInfo.New needs a function");
    return std::make_shared<TimerInfo>([function] { CallStrict<void>(*function); });
}

// Lua's list of job arguments: its strings, numbers and booleans as the job takes them.
std::shared_ptr<ThreadEvent> NewThreadEvent(const std::string& key, std::shared_ptr<List> params) {
    auto ev = std::make_shared<ThreadEvent>();
    ev->Key = key;
    if (params) ev->evParams = params->items;
    return ev;
}

}  // namespace

void RegisterNetBindings(Registry& r) {
    r.Class<TimerInfo>("", "TimerInfo", ClassKind::Shared, "One timer: its callback runs once per timer pass.")
        .Constructors<&NewTimerInfo>()
        .ReadOnly<[](TimerInfo* t) { return static_cast<double>(t->tick); }>("tick")
        .Field<&TimerInfo::stop>("stop")
        .Field<&TimerInfo::delete_>("delete");

    r.Class<TimerManager, Manager>("", "TimerManager", ClassKind::Object, "Callbacks once per interval (seconds).")
        .Method<&TimerManager::StartTimer>("StartTimer")
        .Method<&TimerManager::StopTimer>("StopTimer")
        .Method<&TimerManager::AddTimerEvent>("AddTimerEvent")
        .Method<&TimerManager::RemoveTimerEvent>("RemoveTimerEvent")
        .Method<&TimerManager::StopTimerEvent>("StopTimerEvent")
        .Method<&TimerManager::ResumeTimerEvent>("ResumeTimerEvent")
        .Variable<[](TimerManager* m) { return m->Interval(); }, [](TimerManager* m, float v) { m->Interval(v); }>(
            "Interval");

    r.Class<ThreadEvent>("", "ThreadEvent", ClassKind::Shared, "A job for the worker thread: its key and arguments.")
        .Constructors<[](const std::string& key) { return NewThreadEvent(key, nullptr); }, &NewThreadEvent>()
        .Field<&ThreadEvent::Key>("Key")
        .ReadOnly<[](ThreadEvent* e) {
            auto list = std::make_shared<List>();
            list->items = e->evParams;
            return list;
        }>("evParams");

    r.Class<ThreadManager, Manager>("", "ThreadManager", ClassKind::Object,
                                    "The worker thread; a job's reports reach Lua (name, value) on the main thread.")
        .Method<&AddEventFromLua>("AddEvent");

    r.Class<NetworkManager, Manager>(
         "", "NetworkManager", ClassKind::Object,
         "The framed TCP connection to the game server; events reach the Network.On* functions.")
        .Method<&NetworkManager::Initialize>("Initialize")
        .Function<[](int code, std::shared_ptr<ByteBuffer> data) { NetworkManager::AddEvent(code, std::move(data)); }>(
            "AddEvent")
        .Method<&NetworkManager::Connect>("Connect")
        .Method<&NetworkManager::Disconnect>("Disconnect")
        .MethodOverloads<[](NetworkManager* m, std::shared_ptr<ByteBuffer> buffer) { m->SendMessage(buffer); },
                         [](NetworkManager* m, std::string_view bytes) { m->SendMessage(AsBytes(bytes)); }>(
            "SendMessage")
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

}  // namespace hearth::lua

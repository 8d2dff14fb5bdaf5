-- The chat screen: talks to the game server over the network manager. Each message typed into
-- the field is encoded with the sproto schema UI/Chat/chat.sproto (packed by hearth-pack into the
-- schema binary chat.spb), zero-packed and sent as one frame; every message that comes back is
-- decoded and shown in the log. While developing, the server is the echo server that hearth dev
-- starts for the <echo port="N"/> of settings.xml, so each message comes straight back.
local core = require "sproto.core"
local buttons = require "ui.buttons"
local lang = require "ui.lang"

local chat_view = {}

local VIEW = "UI/Chat/ChatView.prefab"
local OPEN_BUTTON = "UI/Chat/OpenButton.prefab"
local SCHEMA = "UI/Chat/chat.spb"
local HOST = "127.0.0.1"
local MAX_LINES = 10  -- the log shows the latest ones

local message_type  -- the ChatMessage type object, once the schema is loaded

local function chat_type()
  if not message_type then
    local proto = core.newproto(LuaHelper.GetAssetManager():LoadText(SCHEMA).bytes)
    message_type = core.querytype(proto, "ChatMessage")
  end
  return message_type
end

-- The echo server's port as the package's settings name it (hearth dev writes the port it
-- listens on there); nil without an echo element.
local function echo_port()
  local ok, text = pcall(Util.GetFileText, AppConst.SettingPath)
  return ok and tonumber(text:match('<echo[^>]-port="(%d+)"')) or nil
end

-- back(): called once the view is closed.
function chat_view.show(back)
  local net = LuaHelper.GetNetManager()
  local view = buttons.instantiate(VIEW, LuaHelper.GetLayerManager().UIWindow)
  local field = Util.Child(view, "Input"):GetComponent("InputField")
  local lines, serial = {}, 0
  buttons.set_text(view, "Title", lang.text("Chat"))
  buttons.set_text(view, "Input/Placeholder", lang.text("Say something"))
  buttons.set_text(view, "Send/Label", lang.text("Send"))
  buttons.set_text(view, "Back/Label", lang.text("Back"))
  local function status(text)
    buttons.set_text(view, "Status", text)
  end
  local function show_line(text)
    lines[#lines + 1] = text
    if #lines > MAX_LINES then table.remove(lines, 1) end
    buttons.set_text(view, "Log/Text", table.concat(lines, "\n"))
  end

  -- The status names no port: the screen looks the same whichever port the server took.
  local port = echo_port()
  Network = {
    OnConnected = function()
      status(lang.text("Connected to the game server"))
      Util.Log("demo: chat connected to " .. HOST .. ":" .. port)
    end,
    OnConnectFailed = function()
      status(lang.text("Cannot reach the game server"))
      Util.Log("demo: chat cannot reach " .. HOST .. ":" .. port)
    end,
    OnDisconnected = function() status(lang.text("The server closed the connection")) end,
    OnException = function() status(lang.text("The connection was lost")) end,
    OnMessage = function(data)
      local message = core.decode(chat_type(), core.unpack(data))
      show_line(message.from .. ": " .. message.text)
      Util.Log("demo: chat echo " .. message.serial .. " " .. message.text)
    end,
  }

  LuaListener.Get(Util.Child(view, "Send")).onClick = function()
    local text = field.text
    if text == "" then return end
    if not net:IsConnected() then
      status(lang.text("Not connected"))
      return
    end
    serial = serial + 1
    local bytes = core.pack(core.encode(chat_type(), {from = "player", text = text, serial = serial}))
    local buffer = ByteBuffer.New()
    buffer:WriteBuffer(bytes)
    net:SendMessage(buffer)
    field.text = ""
    Util.Log("demo: chat sent " .. serial .. " " .. text)
  end
  LuaListener.Get(Util.Child(view, "Back")).onClick = function()
    net:Disconnect()
    view:Destroy()
    if back then back() end
  end

  if port then
    status(lang.text("Connecting..."))
    net:Connect(HOST, port)
  else
    status(lang.text("No game server in settings.xml"))
  end
  Util.Log("demo: chat screen")
  return view
end

return chat_view

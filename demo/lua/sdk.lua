-- The native side's answers: SDKAdapter delivers every message "TYPE|payload" to the global
-- sdk_mgr.message(type, payload); screens listen for the types they asked for.
local sdk = {}

local listeners = {}  -- type -> function(payload)

function sdk.on(type, listener)
  listeners[type] = listener
end

sdk_mgr = {
  message = function(type, payload)
    Util.Log("demo: native says " .. type .. (payload ~= "" and (" " .. payload) or ""))
    local listener = listeners[type]
    if listener then listener(payload) end
  end,
}

function sdk.adapter()
  return SDKAdapter.GetInstance()
end

return sdk

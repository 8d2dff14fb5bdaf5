-- The options view, over the title screen on the window layer: the music and sound switches
-- (the audio manager keeps them in the preferences store, so they hold across runs) and a way
-- back.
local buttons = require "ui.buttons"

local options_view = {}

local VIEW = "UI/Options/OptionsView.prefab"
local FIRST_Y = -500  -- canvas units from the top edge to the first row's centre
local SPACING = 140
local ON = {0.25, 0.67, 0.38}
local OFF = {0.45, 0.45, 0.5}

local function label(name, on)
  return name .. ": " .. (on and "On" or "Off")
end

-- One switch row: `name` shown, `get()` and `set(on)` the manager's switch.
local function add_switch(parent, index, name, get, set)
  local row
  row = buttons.add(parent, name, FIRST_Y - (index - 1) * SPACING, label(name, get()), get() and ON or OFF, function()
    set(not get())
    local on = get()
    buttons.set_text(row, "Label", label(name, on))
    local c = on and ON or OFF
    row:GetComponent("Image").color = Engine.Color.New(c[1], c[2], c[3])
    Util.Log("demo: " .. string.lower(name) .. " " .. (on and "on" or "off"))
  end)
end

function options_view.show()
  local audio = LuaHelper.GetAudioManager()
  local view = buttons.instantiate(VIEW, LuaHelper.GetLayerManager().UIWindow)
  buttons.set_text(view, "Title", "Options")
  local rows = Util.Child(view, "Buttons")
  add_switch(rows, 1, "Music", function() return audio.MEnable end, function(on) audio.MEnable = on end)
  add_switch(rows, 2, "Sound", function() return audio.SEnable end, function(on) audio.SEnable = on end)
  buttons.add(rows, "Back", FIRST_Y - 2 * SPACING, "Back", {0.9, 0.47, 0.2}, function() view:Destroy() end)
  return view
end

return options_view

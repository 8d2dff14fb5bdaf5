-- The options view, over the title screen on the window layer: the music and sound switches
-- (the audio manager keeps them in the preferences store, so they hold across runs), the
-- language list (each language named in its own script; Chinese and English switch the game)
-- and a way back.
local buttons = require "ui.buttons"
local lang = require "ui.lang"

local options_view = {}

local VIEW = "UI/Options/OptionsView.prefab"
local FIRST_Y = -500  -- canvas units from the top edge to the first row's centre
local SPACING = 120
local LANGUAGE_Y = -780  -- the language heading; its buttons below it, two a row
local COLUMN_X = {-170, 170}
local ON = {0.25, 0.67, 0.38}
local OFF = {0.45, 0.45, 0.5}
local CHOSEN = {0.9, 0.6, 0.2}
local CHOICE = {0.24, 0.47, 0.78}
local UNREADY = {0.3, 0.3, 0.36}

local function label(name, on)
  return lang.text(name) .. ": " .. lang.text(on and "On" or "Off")
end

local function tint(node, c)
  node:GetComponent("Image").color = Engine.Color.New(c[1], c[2], c[3])
end

-- One switch row: `name` shown, `get()` and `set(on)` the manager's switch.
local function add_switch(parent, index, name, get, set)
  local row
  row = buttons.add(parent, name, FIRST_Y - (index - 1) * SPACING, label(name, get()), get() and ON or OFF, function()
    set(not get())
    local on = get()
    buttons.set_text(row, "Label", label(name, on))
    tint(row, on and ON or OFF)
    Util.Log("demo: " .. string.lower(name) .. " " .. (on and "on" or "off"))
  end)
end

-- The language list. Choosing another ready language saves it (LangManager:Change) and makes
-- the title and this view again: language components look the language up when they are made.
local function add_languages(view, rows, back)
  buttons.set_text(view, "Language", lang.text("Language"))
  local current = lang.current()
  for index, choice in ipairs(lang.CHOICES) do
    local y = LANGUAGE_Y - 100 - math.floor((index - 1) / 2) * SPACING
    local colour = not choice.ready and UNREADY or (choice.code == current and CHOSEN or CHOICE)
    local node = buttons.add(rows, "Language_" .. choice.code, y, choice.name, colour, function()
      if not choice.ready then
        Util.Log("demo: language " .. choice.code .. ": " .. lang.text("Not translated yet"))
        return
      end
      if choice.code == lang.current() then return end
      LuaHelper.GetLangManager():Change(choice.code)
      Util.Log("demo: language " .. choice.code)
      view:Destroy()
      require("ui.title_view").rebuild()
      options_view.show(back)
    end)
    node.rect.anchoredPosition = Engine.Vector2.New(COLUMN_X[(index - 1) % 2 + 1], y)
  end
end

-- back(): called once the view is closed.
function options_view.show(back)
  local audio = LuaHelper.GetAudioManager()
  local view = buttons.instantiate(VIEW, LuaHelper.GetLayerManager().UIWindow)
  buttons.set_text(view, "Title", lang.text("Options"))
  local rows = Util.Child(view, "Buttons")
  add_switch(rows, 1, "Music", function() return audio.MEnable end, function(on) audio.MEnable = on end)
  add_switch(rows, 2, "Sound", function() return audio.SEnable end, function(on) audio.SEnable = on end)
  add_languages(view, rows, back)
  buttons.add(rows, "Back", LANGUAGE_Y - 100 - 2 * SPACING - 20, lang.text("Back"), {0.9, 0.47, 0.2}, function()
    view:Destroy()
    if back then back() end
  end)
  return view
end

return options_view

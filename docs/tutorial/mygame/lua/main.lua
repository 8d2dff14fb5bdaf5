local screen = require "screen"
local button = require "button"
local list = require "list"
local town = require "town"
local words = require "words"

local function show()
  local langs = LuaHelper.GetLangManager()
  local w = words(langs:Current())
  local root = screen.show(w.title)
  local taps = 0
  button.add(root, -320, w.tap, {0.25, 0.67, 0.38}, function(node)
    taps = taps + 1
    screen.text(node, "Label", string.format(w.tapped, taps))
  end)
  list.show(root)
  button.add(root, -1180, w.town, {0.24, 0.47, 0.78}, function()
    root:Destroy()
    town.show()
  end)
  button.add(root, -1060, w.language, {0.9, 0.47, 0.2}, function()
    langs:Change(langs:Current() == "en" and "zh" or "en")
    root:Destroy()
    show()
  end)
end

function main()
  AppConst.IsMultiLanguage = true
  show()
end

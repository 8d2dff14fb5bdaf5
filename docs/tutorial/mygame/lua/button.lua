-- A tinted button with a label and the click sound; on_click(node) runs when it is tapped.
local screen = require "screen"

local button = {}

local CLICK = "Audio/Sound/click.mp3"

function button.add(parent, y, label, color, on_click)
  local node = screen.load("UI/Game/Button.prefab", parent)
  node.rect.anchoredPosition = Engine.Vector2.New(0, y)
  node:GetComponent("Image").color = Engine.Color.New(color[1], color[2], color[3])
  screen.text(node, "Label", label)
  LuaListener.Get(node).onClick = function()
    LuaHelper.GetAudioManager():PlaySound(CLICK)
    Util.Log("mygame: click on " .. label)
    on_click(node)
  end
  return node
end

return button

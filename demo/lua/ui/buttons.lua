-- The demo's buttons: the white button art tinted, a label, the click sound and an action.
local buttons = {}

local BUTTON = "UI/Title/Button.prefab"

function buttons.instantiate(path, parent)
  local template = LuaHelper.GetAssetManager():LoadAsset(path)
  return Engine.Object.Instantiate(template, parent)
end

function buttons.set_text(root, path, text)
  Util.Child(root, path):GetComponent("Text").text = text
end

-- y: canvas units from the parent's top edge to the button's centre; color: {r, g, b};
-- on_click(node) runs after the click sound. Returns the button's node.
function buttons.add(parent, name, y, label, color, on_click)
  local node = buttons.instantiate(BUTTON, parent)
  node.name = name
  node.rect.anchoredPosition = Engine.Vector2.New(0, y)
  node:GetComponent("Image").color = Engine.Color.New(color[1], color[2], color[3])
  buttons.set_text(node, "Label", label)
  LuaListener.Get(node).onClick = function()
    local audio = LuaHelper.GetAudioManager()
    audio:PlaySound(audio.CLICK_SOUND)
    if on_click then on_click(node) end
  end
  return node
end

return buttons

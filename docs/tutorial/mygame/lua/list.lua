-- A list of 1,000 rows, the names from data/items.json: only the rows in view exist.
local screen = require "screen"

local list = {}

function list.show(parent)
  local names = cjson.decode(Util.GetFileText(AppConst.CachePath .. "items.json")).items
  local node = screen.load("UI/Game/List.prefab", parent)
  local layout = Util.Child(node, "Content"):GetComponent("UILayout")
  layout.onUpdate = function(item, index)
    screen.text(item, "Name", index .. ". " .. names[(index - 1) % #names + 1])
  end
  layout.ItemRenderer = LuaHelper.GetAssetManager():LoadAsset("UI/Game/Row.prefab")
  layout:SetDataCount(1000)
  return node
end

return list

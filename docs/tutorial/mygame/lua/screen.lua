-- The game's one screen: the template on the module layer, its title filled in.
local screen = {}

function screen.load(path, parent)
  return Engine.Object.Instantiate(LuaHelper.GetAssetManager():LoadAsset(path), parent)
end

function screen.text(root, path, text)
  Util.Child(root, path):GetComponent("Text").text = text
end

function screen.show(title)
  local node = screen.load("UI/Game/Screen.prefab", LuaHelper.GetLayerManager().UIModule)
  screen.text(node, "Title", title)
  return node
end

return screen

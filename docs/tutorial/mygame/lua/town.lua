-- The town: the Tiled map as a scene and a hero who walks to the tapped cell, followed by the
-- camera.
local town = {}

function town.show()
  local assets = LuaHelper.GetAssetManager()
  local root = Engine.Object.Instantiate(assets:LoadAsset("Maps/town.tmx"))
  local scene = root:GetComponent("SceneController")
  scene.speed = 4  -- cells a second

  -- The hero stands on the map's "spawn" point; its frames are the sheet's sprites.
  local hero = Engine.Object.Instantiate(assets:LoadAsset("Maps/Hero.prefab"), root)
  hero = hero:GetComponent("MainCharacterAnimation")
  local data = hero.node:GetComponent("CharacterData")
  data.sprites = assets:LoadSprites("Maps/hero_sheet.png")
  hero:InitData(data)
  local spawn = root:Find("Zones/spawn").transform.localPosition
  hero.Position = Engine.Vector3.New(math.floor(spawn.x), math.floor(spawn.y), 0)
  scene.mainCharacter = hero
  scene:AddChr(hero.transform)

  local camera = Engine.Node.New("VirtualCamera", root)
  camera.tag = "VirtualCamera"
  camera:AddComponent("VirtualCamera").orthographicSize = 8
  -- A tap arrives as the cell under it; taps beside the map (the camera shows a margin) and on
  -- cells no path reaches (water, walls) are not walks.
  scene.onClickScene = function(x, y)
    if x < 0 or y < 0 or x >= scene.size.x or y >= scene.size.y then return end
    local path = scene:FindPath(x, y)
    if #path > 0 then
      Util.Log("mygame: walk to " .. x .. " " .. y)
      scene:MovePath(path)
    end
  end
  return root
end

return town

-- The town: a Tiled map (content/Maps/town.tmx, packed into a scene template by hearth-pack),
-- a hero that walks to the tapped cell with a pet trailing it, and zones that log when the hero
-- walks through them. A Back button on the window layer leaves it.
local buttons = require "ui.buttons"
local lang = require "ui.lang"

local town = {}

local MAP = "Maps/town.tmx"
local HERO = "Maps/Hero.prefab"
local PET = "Maps/Pet.prefab"
local HERO_SHEET = "Maps/hero_sheet.png"
local PET_SHEET = "Maps/pet_sheet.png"
local SPEED = 4        -- cells a second
local CAMERA_SIZE = 8  -- half the screen's height in cells: the 9 x 16 map fills the screen

local function assets()
  return LuaHelper.GetAssetManager()
end

local function instantiate(path, parent)
  return Engine.Object.Instantiate(assets():LoadAsset(path), parent)
end

-- Gives a character its frames: the sheet's sprites, row by row (Down, Left, Right, Up).
local function dress(character, sheet)
  local data = character.node:GetComponent("CharacterData")
  data.sprites = assets():LoadSprites(sheet)
  character:InitData(data)
  return character
end

-- Builds the town under the scene's roots; back() is called once the player leaves it.
-- Returns its root node.
function town.show(back)
  local root = instantiate(MAP)
  local scene = root:GetComponent("SceneController")
  scene.speed = SPEED

  -- The hero stands on the cell of the map's "spawn" point, the pet one cell below.
  local spawn = root:Find("Zones/spawn").transform.localPosition
  local hero = dress(instantiate(HERO, root):GetComponent("MainCharacterAnimation"), HERO_SHEET)
  hero.Position = Engine.Vector3.New(math.floor(spawn.x), math.floor(spawn.y), 0)
  local pet = dress(instantiate(PET, root):GetComponent("CharacterAnimation"), PET_SHEET)
  pet.node.transform.localPosition = Engine.Vector3.New(hero.Position.x, hero.Position.y - 1, 0)
  pet.node:GetComponent("CharacterFollower").leader = hero
  scene.mainCharacter = hero
  scene:AddChr(hero.transform)
  scene:AddChr(pet.transform)

  -- The follow camera the scene points at the hero; the map's bounds hold it in place.
  local camera = Engine.Node.New("VirtualCamera", root)
  camera.tag = "VirtualCamera"
  camera:AddComponent("VirtualCamera").orthographicSize = CAMERA_SIZE

  -- Zones named A_B report (A, B) as the hero enters and leaves them.
  hero.onEnterTrigger = function(a, b) Util.Log("demo: the hero enters " .. a .. " " .. b) end
  hero.onExitTrigger = function(a, b) Util.Log("demo: the hero leaves " .. a .. " " .. b) end
  scene.onClickScene = function(x, y)
    -- Taps beside the map (the camera shows a margin) are not walks.
    if x < 0 or y < 0 or x >= scene.size.x or y >= scene.size.y then return end
    local path = scene:FindPath(x, y)
    if #path > 0 then
      Util.Log("demo: walk to " .. x .. " " .. y)
      scene:MovePath(path)
    end
  end
  local leave
  leave = buttons.add(LuaHelper.GetLayerManager().UIWindow, "TownBack", -60, lang.text("Back"), {0.9, 0.47, 0.2}, function()
    leave:Destroy()
    root:Destroy()
    if back then back() end
  end)
  leave.rect.sizeDelta = Engine.Vector2.New(160, 80)
  leave.rect.anchoredPosition = Engine.Vector2.New(-250, -60)
  Util.Log("demo: town")
  return root
end

return town

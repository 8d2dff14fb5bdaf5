-- Loading on demand: the gallery's bundle (content/UI/Gallery, ui_gallery.ab) is opened only
-- when this screen asks for it, through the asset manager, and its pictures are loaded a few a
-- frame. The bar and the percentage follow the steps done (the bundle, then each picture); each
-- card shows as its picture arrives.
local frames = require "frames"
local lang = require "ui.lang"

local loading_view = {}

local VIEW = "UI/Loading/LoadingView.prefab"
local CARD = "UI/Loading/Card.prefab"
local BUNDLE = "ui_gallery.ab"
local PICTURES = 12
local PER_FRAME = 1  -- pictures loaded each frame
local BAR_WIDTH = 600
local COLUMNS = 4
local CARD_SPACING = 160
local FIRST_CARD_Y = -440

local assets = LuaHelper.GetAssetManager()

local child = Util.Child

local function picture(i)
  return string.format("UI/Gallery/card_%02d.png", i)
end

-- back(): called once the screen is closed.
function loading_view.show(back)
  local view = Engine.Object.Instantiate(assets:LoadAsset(VIEW), LuaHelper.GetLayerManager().UIWindow)
  child(view, "Header/Title"):GetComponent("Text").text = lang.text("Loading")
  child(view, "Header/Back/Label"):GetComponent("Text").text = lang.text("Back")
  local fill = child(view, "Bar/Fill").rect
  local status = child(view, "Status"):GetComponent("Text")
  local cards = child(view, "Cards")
  local card = assets:LoadAsset(CARD)
  local steps, done = PICTURES + 1, 0
  local closed = false

  local function show_progress()
    local progress = done / steps
    fill.sizeDelta = Engine.Vector2.New(BAR_WIDTH * progress, 0)
    status.text = done < steps and lang.text("Loading %d%%", math.floor(progress * 100)) or lang.text("Gallery loaded")
  end
  show_progress()

  local next_picture = 1
  Util.Log("demo: loading " .. BUNDLE)
  frames.add(function()
    if closed then return true end
    if done == 0 then
      assets:LoadAssetBundle(BUNDLE)
    else
      for _ = 1, PER_FRAME do
        if next_picture > PICTURES then break end
        local i = next_picture
        local node = Engine.Object.Instantiate(card, cards)
        node:GetComponent("Image").sprite = assets:LoadSprite(picture(i))
        local column = (i - 1) % COLUMNS
        local row = math.floor((i - 1) / COLUMNS)
        node.rect.anchoredPosition =
          Engine.Vector2.New((column - (COLUMNS - 1) / 2) * CARD_SPACING, FIRST_CARD_Y - row * CARD_SPACING)
        next_picture = i + 1
      end
    end
    done = math.min(steps, done + (done == 0 and 1 or PER_FRAME))
    show_progress()
    if done == steps then
      Util.Log("demo: loaded " .. BUNDLE .. " with " .. PICTURES .. " pictures")
      return true
    end
  end)

  LuaListener.Get(child(view, "Header/Back")).onClick = function()
    closed = true
    view:Destroy()
    -- The gallery is this screen's alone: closing it gives the bundle back.
    assets:UnloadAssetBundle(BUNDLE)
    if back then back() end
  end
  return view
end

return loading_view

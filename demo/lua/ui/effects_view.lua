-- The effects screen: a gradient title with an outline, a scratch card rubbed off with the
-- pointer, a fog over a treasure map that a tap clears, a slot machine of three reels, and a
-- tutorial highlight that closes in on the "Spin" button until it is pressed, and sparks where
-- the band along the bottom is tapped. Opened by the title's "Effects" button.
local buttons = require "ui.buttons"
local lang = require "ui.lang"

local effects_view = {}

local VIEW = "UI/Effects/EffectsView.prefab"
local REELS = {"Slots/Reel1", "Slots/Reel2", "Slots/Reel3"}
-- Local points of the fog where the map shows from the start: the lake and the cross.
local FOG_HOLES = {{-70, 70}, {0, 0}}
-- The module another part of the demo may bring: Attach(parentNode) adds a particle burst
-- under every tap on the parent, here the band along the bottom of the screen.
local PARTICLES = "ui.effects_particles"

local child, set_text = Util.Child, buttons.set_text

-- The particle burst, when the game has that module; the screen works without it. A module
-- that is there but fails to load is reported, not hidden.
local function attach_particles(view)
  local ok, particles = pcall(require, PARTICLES)
  if not ok then
    if not string.find(tostring(particles), "module '" .. PARTICLES .. "' not found", 1, true) then
      Util.LogError("demo: " .. PARTICLES .. ": " .. tostring(particles))
    end
    return
  end
  if type(particles) == "table" and type(particles.Attach) == "function" then
    particles.Attach(child(view, "ParticleBurst"))
  else
    Util.LogError("demo: " .. PARTICLES .. " has no Attach(parentNode)")
  end
end

local function scratch_card(view)
  set_text(view, "Scratch/Prize", lang.text("WIN %d", 100))
  local card = child(view, "Scratch/Cover"):GetComponent("UIScrapeImage")
  card.onFinish = function() Util.Log("demo: scratch card cleared") end
end

local function fog_map(view)
  local cover = child(view, "Fog/Cover")
  local fog = cover:GetComponent("UIFogImage")
  fog:Init()
  for _, p in ipairs(FOG_HOLES) do fog:SetPixel(Engine.Vector2.New(p[1], p[2])) end
  LuaListener.Get(cover).onClick = function(node, data, event)
    fog:SetPixel(Util.ScreenPointToLocal(cover.rect, event.position))
  end
end

-- Every reel rolls onto a digit of its own; the line names them once all have stopped.
local function spin(view)
  local results, stopped = {}, 0
  for i, path in ipairs(REELS) do
    results[i] = tostring(Util.RandomInt(0, 10))
    child(view, path):GetComponent("UIScrollNumber"):Play(results[i], function()
      stopped = stopped + 1
      if stopped == #REELS then Util.Log("demo: reels stopped on " .. table.concat(results, " ")) end
    end)
  end
end

-- The highlight over the "Spin" button, closing in; pressing the button takes it away.
local function slot_machine(view)
  local button = child(view, "Spin")
  set_text(button, "Label", lang.text("Spin"))
  local mask = child(view, "Highlight")
  local highlight = mask:GetComponent("UIHollowMask")
  highlight:Set(button.transform, 0)
  highlight:Play()
  LuaListener.Get(button).onClick = function()
    mask:SetActive(false)
    spin(view)
  end
end

-- back(): called once the screen is closed.
function effects_view.show(back)
  local view = buttons.instantiate(VIEW, LuaHelper.GetLayerManager().UIWindow)
  set_text(view, "Header/Title", lang.text("Effects"))
  set_text(view, "Header/Back/Label", lang.text("Back"))
  LuaListener.Get(child(view, "Header/Back")).onClick = function()
    Engine.Object.Destroy(view)
    if back then back() end
  end
  scratch_card(view)
  fog_map(view)
  slot_machine(view)
  attach_particles(view)
  Util.Log("demo: effects screen")
  return view
end

return effects_view

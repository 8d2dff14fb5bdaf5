-- A particle burst where the player taps: a transparent pad over the parent catches presses and
-- shows a burst of sparks at the pressed point. Each burst is a UIParticleAnimation that switches
-- itself off when it is over; finished bursts wait in a list and are played again for later taps
-- (with new random seeds, so no two look alike).
local effects_particles = {}

local PAD = "UI/Effects/ParticlePad.prefab"
local BURST = "UI/Effects/ParticleBurst.prefab"
local SYSTEMS = {"Glow", "Sparks", "Embers"}  -- the burst's children with a particle system

local function instantiate(path, parent)
  local template = LuaHelper.GetAssetManager():LoadAsset(path)
  return Engine.Object.Instantiate(template, parent)
end

-- Covers `parent` with the pad and returns the pad's node; destroying it removes every burst.
function effects_particles.Attach(parent)
  local pad = instantiate(PAD, parent)
  local idle = {}  -- bursts that have finished, ready to play again

  local function burst_at(point)
    local node = table.remove(idle)
    local fresh = node == nil
    if fresh then
      node = instantiate(BURST, pad)
      node:GetComponent("UIParticleAnimation").onComplete = function(done) idle[#idle + 1] = done end
    end
    node.rect.anchoredPosition = point
    for _, name in ipairs(SYSTEMS) do
      Util.Child(node, name):GetComponent("ParticleSystem").randomSeed = Util.RandomInt(1, 1000000)
    end
    if not fresh then node:GetComponent("UIParticleAnimation"):Play() end
    return fresh
  end

  PointerListener.Get(pad).PointerDown = function(_, event)
    local point = Util.ScreenPointToLocal(pad.rect, event.position)
    local fresh = burst_at(point)
    Util.Log(string.format("demo: sparks at %d %d%s", math.floor(point.x + 0.5), math.floor(point.y + 0.5),
      fresh and "" or " (again)"))
  end
  return pad
end

return effects_particles

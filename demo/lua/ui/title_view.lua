-- The title screen: its music, the backdrop on the background layer, the view (title, language
-- banner, one button per entry of the title data) on the module layer, faded in. The button
-- labelled "Options" opens the options view.
local buttons = require "ui.buttons"
local options_view = require "ui.options_view"

local title_view = {}

local BACKGROUND = "UI/Title/Background.prefab"
local VIEW = "UI/Title/TitleView.prefab"
local MUSIC = "Audio/Music/title.ogg"  -- loops while the title screen shows
local FIRST_BUTTON_Y = -800  -- canvas units from the top edge to the first button's centre
local BUTTON_SPACING = 140
local FADE_SECONDS = 0.5

local town = require "scene.town"

local shown  -- the screen while it is shown: {view = node, backdrop = node}

local ACTIONS = {
  Play = function()
    if not shown then return end
    title_view.hide(shown)
    shown = nil
    town.show()
  end,
  Options = function() options_view.show() end,
}

-- data: the decoded data/title.json. Returns the screen: {view = node, backdrop = node}.
function title_view.show(data)
  local audio = LuaHelper.GetAudioManager()
  Util.Log("demo: music " .. (audio.MEnable and "on" or "off") .. ", sound " .. (audio.SEnable and "on" or "off"))
  -- Plays only while the player's music switch is on; switched on later, it starts then.
  audio:PlayMusic(MUSIC)
  local layers = LuaHelper.GetLayerManager()
  local backdrop = buttons.instantiate(BACKGROUND, layers.UIBackground)
  local view = buttons.instantiate(VIEW, layers.UIModule)
  buttons.set_text(view, "Title", data.title)
  local row = Util.Child(view, "Buttons")
  for index, button in ipairs(data.buttons) do
    -- button: {label = "...", color = {r, g, b}}; the art is white, so the colour is what shows.
    local y = FIRST_BUTTON_Y - (index - 1) * BUTTON_SPACING
    buttons.add(row, "Button" .. index, y, button.label, button.color, ACTIONS[button.label])
  end
  local group = view:GetComponent("CanvasGroup")
  group.alpha = 0
  Tween.Tweens.DoFade(group, 1, FADE_SECONDS):SetEase(Tween.Ease.OutSine)
  shown = {view = view, backdrop = backdrop}
  return shown
end

-- Takes the screen that show returned off the layers.
function title_view.hide(screen)
  screen.view:Destroy()
  screen.backdrop:Destroy()
end

return title_view

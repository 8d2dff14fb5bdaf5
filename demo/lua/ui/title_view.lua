-- The title screen: its music, the backdrop on the background layer, the view (title, language
-- banner, one button per entry of the title data) on the module layer, faded in. Each button
-- opens the screen SCREENS names for its label; a screen's Back brings the title back.
local buttons = require "ui.buttons"
local lang = require "ui.lang"

local title_view = {}

local BACKGROUND = "UI/Title/Background.prefab"
local VIEW = "UI/Title/TitleView.prefab"
local MUSIC = "Audio/Music/title.ogg"  -- loops while the title screen shows
local FIRST_BUTTON_Y = -780  -- canvas units from the top edge to the first row's centre
local ROW_SPACING = 120
local COLUMN_X = {-170, 170}  -- two columns of buttons, left to right, then the next row
local FADE_SECONDS = 0.5
-- The first-visit hint: once the title has stood this long without a screen opened, and the
-- player has never opened the shop, the screen dims around the Shop button. Opening the shop
-- takes the hint away for good (kept in the preferences); any other screen, for this showing.
local HINT = "UI/Title/ShopHint.prefab"
local HINT_KEY = "demo.shop_visited"
local HINT_SECONDS = 6

-- The screens by the label of their title button: the Lua module that builds it (its
-- show(back) makes the screen; calling back() closes it and shows the title again) and whether
-- the title stays under it (an overlay) or goes while it shows.
local SCREENS = {
  Play = {module = "scene.town", covers = true},
  Shop = {module = "ui.shop_view"},
  Options = {module = "ui.options_view"},
  Loading = {module = "ui.loading_view"},
  Lists = {module = "ui.list_view"},
  Effects = {module = "ui.effects_view"},
  Chat = {module = "ui.chat_view"},
}

local data    -- the decoded data/title.json, kept to make the screen again
local shown   -- the screen while it is shown: {view = node, backdrop = node}

local function open(label)
  local screen = SCREENS[label]
  if not screen or not shown then return end
  Util.Log("demo: open " .. label)
  shown.opened = true
  if shown.hint then
    shown.hint:Destroy()
    shown.hint = nil
  end
  if label == "Shop" and not Engine.Preferences.HasKey(HINT_KEY) then
    Engine.Preferences.SetInt(HINT_KEY, 1)
    Engine.Preferences.Save()
  end
  if screen.covers then
    title_view.hide(shown)
    shown = nil
  end
  require(screen.module).show(function()
    if screen.covers then title_view.show(data) end
  end)
end

-- Dims the title around its Shop button, the hole closing in on it.
local function show_hint(screen, shop)
  if screen ~= shown or screen.opened or Engine.Preferences.HasKey(HINT_KEY) then return end
  local hint = buttons.instantiate(HINT, screen.view)
  local mask = hint:GetComponent("UIHollowMask")
  mask:Set(shop.transform, 0)
  mask:Play()
  screen.hint = hint
  Util.Log("demo: shop hint")
end

-- Makes the title screen again in the current language (the options' language switch).
function title_view.rebuild()
  if shown then title_view.hide(shown) end
  shown = nil
  return title_view.show(data, true)
end

-- title: the decoded data/title.json. Returns the screen: {view = node, backdrop = node}.
-- `at_once` skips the fade (a rebuild under an open screen).
function title_view.show(title, at_once)
  data = title
  local audio = LuaHelper.GetAudioManager()
  Util.Log("demo: music " .. (audio.MEnable and "on" or "off") .. ", sound " .. (audio.SEnable and "on" or "off"))
  -- Plays only while the player's music switch is on; switched on later, it starts then.
  audio:PlayMusic(MUSIC)
  local layers = LuaHelper.GetLayerManager()
  local backdrop = buttons.instantiate(BACKGROUND, layers.UIBackground)
  local view = buttons.instantiate(VIEW, layers.UIModule)
  buttons.set_text(view, "Title", lang.text(data.title))
  local row = Util.Child(view, "Buttons")
  local shop  -- the Shop button's node, for the first-visit hint
  for index, button in ipairs(data.buttons) do
    -- button: {label = "...", color = {r, g, b}}; the art is white, so the colour is what shows.
    local column = (index - 1) % #COLUMN_X + 1
    local y = FIRST_BUTTON_Y - math.floor((index - 1) / #COLUMN_X) * ROW_SPACING
    local node = buttons.add(row, "Button" .. index, y, lang.text(button.label), button.color, function()
      open(button.label)
    end)
    node.rect.anchoredPosition = Engine.Vector2.New(COLUMN_X[column], y)
    if button.label == "Shop" then shop = node end
  end
  local group = view:GetComponent("CanvasGroup")
  if not at_once then
    group.alpha = 0
    Tween.Tweens.DoFade(group, 1, FADE_SECONDS):SetEase(Tween.Ease.OutSine)
  end
  -- A rebuild under an open screen counts as opened: the hint is for the title alone.
  shown = {view = view, backdrop = backdrop, opened = at_once}
  if shop and not Engine.Preferences.HasKey(HINT_KEY) then
    local screen = shown
    local delay = UIDelayCall.Get(view)
    delay.delayTime = HINT_SECONDS
    delay.onFinish = function() show_hint(screen, shop) end
  end
  return shown
end

-- Takes the screen that show returned off the layers.
function title_view.hide(screen)
  screen.view:Destroy()
  screen.backdrop:Destroy()
end

return title_view

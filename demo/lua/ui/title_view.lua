-- The title screen: the backdrop on the background layer, the view (title, language banner,
-- one button per entry of the title data) on the module layer, faded in.
local title_view = {}

local BACKGROUND = "UI/Title/Background.prefab"
local VIEW = "UI/Title/TitleView.prefab"
local BUTTON = "UI/Title/Button.prefab"
local FIRST_BUTTON_Y = -800  -- canvas units from the top edge to the first button's centre
local BUTTON_SPACING = 140
local FADE_SECONDS = 0.5

local function instantiate(path, parent)
  local template = LuaHelper.GetAssetManager():LoadAsset(path)
  return Engine.Object.Instantiate(template, parent)
end

local function set_text(root, path, text)
  Util.Child(root, path):GetComponent("Text").text = text
end

-- button: {label = "...", color = {r, g, b}}; the art is white, so the colour is what shows.
local function add_button(parent, index, button)
  local node = instantiate(BUTTON, parent)
  node.name = "Button" .. index
  node.rect.anchoredPosition = Engine.Vector2.New(0, FIRST_BUTTON_Y - (index - 1) * BUTTON_SPACING)
  node:GetComponent("Image").color = Engine.Color.New(button.color[1], button.color[2], button.color[3])
  set_text(node, "Label", button.label)
end

-- data: the decoded data/title.json. Returns the screen: {view = node, backdrop = node}.
function title_view.show(data)
  local layers = LuaHelper.GetLayerManager()
  local backdrop = instantiate(BACKGROUND, layers.UIBackground)
  local view = instantiate(VIEW, layers.UIModule)
  set_text(view, "Title", data.title)
  local buttons = Util.Child(view, "Buttons")
  for index, button in ipairs(data.buttons) do
    add_button(buttons, index, button)
  end
  local group = view:GetComponent("CanvasGroup")
  group.alpha = 0
  Tween.Tweens.DoFade(group, 1, FADE_SECONDS):SetEase(Tween.Ease.OutSine)
  return {view = view, backdrop = backdrop}
end

-- Takes the screen that show returned off the layers.
function title_view.hide(screen)
  screen.view:Destroy()
  screen.backdrop:Destroy()
end

return title_view

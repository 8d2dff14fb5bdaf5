-- The list screen: a friends list of 10,000 rows (icon, name, number) from data/list.json in a
-- virtualized vertical list, and a paged view of three pages with dots. Opened by the title's
-- "Lists" button.
local buttons = require "ui.buttons"
local lang = require "ui.lang"

local list_view = {}

local VIEW = "UI/Lists/ListView.prefab"
local ROW = "UI/Lists/Row.prefab"
local PAGE = "UI/Lists/Page.prefab"
local DOT = "UI/Lists/Dot.prefab"
local DATA = "list.json"
local DOT_SPACING = 40
local DOT_ON = Engine.Color.New(1, 1, 1, 1)
local DOT_OFF = Engine.Color.New(0.35, 0.37, 0.45, 1)

local assets = LuaHelper.GetAssetManager()

local child, set_text = Util.Child, buttons.set_text

local function load(path)
  return assets:LoadAsset(path)
end

local function colour(rgb)
  return Engine.Color.New(rgb[1], rgb[2], rgb[3], 1)
end

-- The rows: the pool's items are bound to entries 1..N by onUpdate as they scroll into view.
local function fill_list(view, data)
  local rows, icons = data.rows, data.icons
  local layout = child(view, "List/Content"):GetComponent("UILayout")
  layout.onUpdate = function(item, index)
    local row = rows[index]
    set_text(item, "Name", row[1])
    set_text(item, "Number", tostring(row[2]))
    child(item, "Icon"):GetComponent("Image").color = colour(icons[row[3] + 1])
  end
  layout.ItemRenderer = load(ROW)
  layout:SetDataCount(#rows)
end

-- The paged view: one page per entry of data.pages and a dot each, the current one lit.
local function fill_pages(view, data)
  local pages = data.pages
  local layout = child(view, "Footer/Pages/Content"):GetComponent("UILayout")
  layout.onUpdate = function(item, index)
    local page = pages[index]
    item:GetComponent("Image").color = colour(page.color)
    set_text(item, "Label", page.label)
  end
  layout.ItemRenderer = load(PAGE)
  layout:SetDataCount(#pages)

  local dots = {}
  local holder = child(view, "Footer/Dots")
  local template = load(DOT)
  for i = 1, #pages do
    local dot = Engine.Object.Instantiate(template, holder)
    dot.rect.anchoredPosition = Engine.Vector2.New((i - (#pages + 1) / 2) * DOT_SPACING, 0)
    dots[i] = dot:GetComponent("Image")
  end
  local function light(current)
    for i, dot in ipairs(dots) do dot.color = i == current and DOT_ON or DOT_OFF end
  end
  local pager = child(view, "Footer/Pages"):GetComponent("UIScrollPage")
  pager.onFinish = light
  light(1)
end

-- back(): called once the screen is closed.
function list_view.show(back)
  local data = cjson.decode(Util.GetFileText(AppConst.CachePath .. DATA))
  local view = Engine.Object.Instantiate(load(VIEW), LuaHelper.GetLayerManager().UIWindow)
  set_text(view, "Header/Title", lang.text(data.title))
  set_text(view, "Header/Back/Label", lang.text("Back"))
  LuaListener.Get(child(view, "Header/Back")).onClick = function()
    Engine.Object.Destroy(view)
    if back then back() end
  end
  fill_list(view, data)
  fill_pages(view, data)
  Util.Log("demo: list screen with " .. #data.rows .. " rows")
  return view
end

return list_view

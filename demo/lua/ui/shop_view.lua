-- The shop: 10,000 items in a virtualized vertical list (a pool of row nodes bound to items by
-- UILayout.onUpdate as they scroll in), each with a price in the language's currency. Tapping
-- a price buys the item through the native side: SDKAdapter:Purchase sends the order, the
-- store answers PAY_SUCCEED or PAY_FAILED (demo/native.json scripts those answers on a
-- desktop), and the row then shows the item as owned.
local buttons = require "ui.buttons"
local lang = require "ui.lang"
local sdk = require "sdk"

local shop_view = {}

local VIEW = "UI/Shop/ShopView.prefab"
local ROW = "UI/Shop/ShopRow.prefab"
local ITEM_COUNT = 10000
-- Store price tiers: the amount in yuan for Chinese, in dollars for every other language.
local TIERS = {
  {zh = "6", other = "0.99"},
  {zh = "30", other = "4.99"},
  {zh = "68", other = "9.99"},
  {zh = "128", other = "19.99"},
}
local ICONS = {
  {0.91, 0.3, 0.24}, {0.2, 0.6, 0.86}, {0.18, 0.8, 0.44}, {0.95, 0.77, 0.06}, {0.61, 0.35, 0.71},
}
local BUY = Engine.Color.New(0.25, 0.67, 0.38, 1)
local OWNED = Engine.Color.New(0.4, 0.4, 0.45, 1)

local owned = {}  -- item index -> true once bought (for this run)

local assets = LuaHelper.GetAssetManager()

local child, set_text = Util.Child, buttons.set_text

local function price(index)
  local tier = TIERS[(index - 1) % #TIERS + 1]
  local lang_mgr = LuaHelper.GetLangManager()
  return lang_mgr:Currency() .. (lang.current() == "zh" and tier.zh or tier.other)
end

-- back(): called once the shop is closed.
function shop_view.show(back)
  local view = Engine.Object.Instantiate(assets:LoadAsset(VIEW), LuaHelper.GetLayerManager().UIWindow)
  set_text(view, "Header/Title", lang.text("Shop"))
  set_text(view, "Header/Back/Label", lang.text("Back"))
  local status = child(view, "Status"):GetComponent("Text")
  status.text = lang.text("Tap a price to buy")
  local layout = child(view, "List/Content"):GetComponent("UILayout")
  local paying  -- the item waiting for the store's answer

  local function buy(index)
    if owned[index] or paying then return end
    paying = index
    status.text = lang.text("Paying for %s...", lang.item_name(index))
    local order = {product_id = "item_" .. index, product_num = 1, price = price(index)}
    Util.Log("demo: purchase item_" .. index .. " for " .. order.price)
    sdk.adapter():Purchase(cjson.encode(order))
  end
  sdk.on("PAY_SUCCEED", function()
    if not paying then return end
    owned[paying] = true
    status.text = lang.text("Bought %s", lang.item_name(paying))
    paying = nil
    layout:Refresh()
  end)
  sdk.on("PAY_FAILED", function()
    paying = nil
    status.text = lang.text("Payment failed")
  end)

  layout.onUpdate = function(item, index)
    set_text(item, "Name", lang.item_name(index))
    local icon = ICONS[(index - 1) % #ICONS + 1]
    child(item, "Icon"):GetComponent("Image").color = Engine.Color.New(icon[1], icon[2], icon[3], 1)
    local button = child(item, "Buy")
    button:GetComponent("Image").color = owned[index] and OWNED or BUY
    set_text(button, "Label", owned[index] and lang.text("Owned") or price(index))
    LuaListener.Get(button).onClick = function() buy(index) end
  end
  layout.ItemRenderer = assets:LoadAsset(ROW)
  layout:SetDataCount(ITEM_COUNT)

  LuaListener.Get(child(view, "Header/Back")).onClick = function()
    sdk.on("PAY_SUCCEED", nil)
    sdk.on("PAY_FAILED", nil)
    Engine.Object.Destroy(view)
    if back then back() end
  end
  Util.Log("demo: shop with " .. ITEM_COUNT .. " items in " .. lang.current())
  return view
end

return shop_view

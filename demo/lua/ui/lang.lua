-- The demo's translated texts. The host keeps the language (LangManager: saved choice, font
-- file, currency sign); the texts themselves live here, by English key. A key without a
-- translation shows as it stands, so a new screen works before it is translated.
local lang = {}

local TEXTS = {
  zh = {
    ["Hearth Demo"] = "炉火演示",
    Play = "开始",
    Shop = "商店",
    Options = "设置",
    Loading = "加载",
    Lists = "列表",
    Effects = "特效",
    Friends = "好友",
    Back = "返回",
    Music = "音乐",
    Sound = "音效",
    On = "开",
    Off = "关",
    Language = "语言",
    ["Tap a price to buy"] = "点击价格购买",
    ["Paying for %s..."] = "正在支付 %s…",
    ["Bought %s"] = "已购买 %s",
    ["Payment failed"] = "支付失败",
    Owned = "已有",
    ["Loading %d%%"] = "加载中 %d%%",
    ["Gallery loaded"] = "图库已加载",
    ["Not translated yet"] = "尚未翻译",
    Spin = "转动",
    ["WIN %d"] = "赢 %d",
    Chat = "聊天",
    Send = "发送",
    ["Say something"] = "说点什么",
    ["Connecting..."] = "正在连接…",
    ["Connected to the game server"] = "已连接游戏服务器",
    ["Cannot reach the game server"] = "无法连接游戏服务器",
    ["The server closed the connection"] = "服务器关闭了连接",
    ["The connection was lost"] = "连接已断开",
    ["Not connected"] = "未连接",
    ["No game server in settings.xml"] = "settings.xml 中没有游戏服务器",
  },
}

-- The shop's item names: an adjective and a noun, by language.
local WORDS = {
  en = {
    adjectives = {"Iron", "Silver", "Gold", "Crystal", "Shadow", "Storm", "Ember", "Frost"},
    nouns = {"Sword", "Shield", "Potion", "Bow", "Helmet", "Ring", "Scroll", "Boots", "Lantern", "Gem"},
    separator = " ",
  },
  zh = {
    adjectives = {"铁", "银", "金", "水晶", "暗影", "风暴", "余烬", "寒霜"},
    nouns = {"剑", "盾", "药水", "弓", "头盔", "戒指", "卷轴", "靴子", "灯笼", "宝石"},
    separator = "",
  },
}

-- The languages the options screen offers, each named in its own script. Only Chinese and
-- English have texts; the others are listed, not selectable.
lang.CHOICES = {
  {code = "zh", name = "中文", ready = true},
  {code = "en", name = "English", ready = true},
  {code = "th", name = "ไทย", ready = false},
  {code = "kr", name = "한국어", ready = false},
}

function lang.current()
  return LuaHelper.GetLangManager():Current()
end

-- The text for `key` in the current language (formatted with the rest of the arguments).
function lang.text(key, ...)
  local texts = TEXTS[lang.current()]
  local text = texts and texts[key] or key
  if select("#", ...) > 0 then return string.format(text, ...) end
  return text
end

-- The name of item `index` (1-based) in the current language, the same item in every language.
function lang.item_name(index)
  local words = WORDS[lang.current()] or WORDS.en
  local a = words.adjectives[(index - 1) % #words.adjectives + 1]
  local n = words.nouns[math.floor((index - 1) / #words.adjectives) % #words.nouns + 1]
  return a .. words.separator .. n .. " " .. index
end

return lang

-- The game's words in each language it speaks; English for any other.
local words = {
  en = {title = "My Game", tap = "Tap me", tapped = "Tapped %d", town = "Town", language = "中文"},
  zh = {title = "我的游戏", tap = "点我", tapped = "点了 %d 次", town = "小镇", language = "English"},
}

return function(language)
  return words[language] or words.en
end

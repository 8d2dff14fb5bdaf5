-- hearth exec mygame/tests/words_test.lua --package build/dev/mygame/package
local words = require "words"
assert(words("en").title == "My Game", "English title")
assert(words("zh").town == "小镇", "Chinese town")
assert(words("th").title == "My Game", "other languages fall back to English")
assert(string.format(words("en").tapped, 3) == "Tapped 3")
Engine.Application.Quit(0)

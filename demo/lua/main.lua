-- The demo's entry point: the host runs this chunk, then calls the global main() once its
-- managers are up and the content is installed, and Update every frame.
local frames = require "frames"
require "sdk"

-- A data file of data/: the update flow installs it into the cache folder.
local TITLE_DATA = "title.json"

local function read_data(name)
  return cjson.decode(Util.GetFileText(AppConst.CachePath .. name))
end

function main()
  -- Chinese and English, switched on the options screen: the host then keeps the player's
  -- choice and picks the language's font file and images.
  AppConst.IsMultiLanguage = true
  Util.Log("demo: main")
  local title_view = require "ui.title_view"
  title_view.show(read_data(TITLE_DATA))
end

function Update(dt)
  frames.update(dt)
end

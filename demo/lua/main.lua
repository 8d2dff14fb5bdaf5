-- The demo's entry point: the host runs this chunk, then calls the global main() once its
-- managers are up and the content is installed.
local title_view = require "ui.title_view"
local town = require "scene.town"

-- A data file of data/: the update flow installs it into the cache folder.
local TITLE_DATA = "title.json"

local function read_data(name)
  return cjson.decode(Util.GetFileText(AppConst.CachePath .. name))
end

local title  -- the title screen while it is shown

function main()
  Util.Log("demo: main")
  title = title_view.show(read_data(TITLE_DATA))
end

-- Called by the host every frame. A tap on the title screen opens the town (the one way in until
-- the title's buttons take taps of their own).
function Update()
  if title and Engine.Input.GetMouseButtonDown(0) then
    title_view.hide(title)
    title = nil
    town.show()
  end
end

-- The demo's entry point: the host runs this chunk, then calls the global main() once its
-- managers are up and the content is installed.
local title_view = require "ui.title_view"
local list_view = require "ui.list_view"

-- A data file of data/: the update flow installs it into the cache folder.
local TITLE_DATA = "title.json"

local function read_data(name)
  return cjson.decode(Util.GetFileText(AppConst.CachePath .. name))
end

function main()
  Util.Log("demo: main")
  title_view.show(read_data(TITLE_DATA))
  list_view.install()
end

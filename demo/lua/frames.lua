-- Work spread over frames: functions called once a frame from the global Update until they
-- return true (done). Screens use it to load a bundle's assets a few at a time.
local frames = {}

local jobs = {}

-- job(dt) runs every frame, from the next one, until it returns true.
function frames.add(job)
  jobs[#jobs + 1] = job
end

function frames.update(dt)
  local i = 1
  while i <= #jobs do
    if jobs[i](dt) then table.remove(jobs, i) else i = i + 1 end
  end
end

return frames

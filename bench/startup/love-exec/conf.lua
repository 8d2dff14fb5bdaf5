-- LÖVE as the peer of `hearth exec`: no window, no graphics, no audio.
function love.conf(t)
  t.window = false
  t.modules.window = false
  t.modules.graphics = false
  t.modules.audio = false
  t.modules.sound = false
end

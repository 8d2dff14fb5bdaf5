-- LÖVE as the peer of a windowed launch: the window (and GL context) of hearth's default
-- device profile, audio off as a headless machine has none.
function love.conf(t)
  t.window.title = "startup"
  t.window.width = 720
  t.window.height = 1280
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
end

-- Quits as soon as the game is loaded.
function love.load()
  love.event.quit()
end

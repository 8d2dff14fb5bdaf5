-- The start-up benchmark's game: it quits as soon as the host reaches main.
function main()
  Engine.Application.Quit(0)
end

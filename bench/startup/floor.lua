-- The floor program's chunk: nothing to do, so the program quits.
return 0

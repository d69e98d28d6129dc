-- Reads names it does not define: they fall back to the global table.
function init()
    seenX = x
    seenGreeting = Greeting
    log(name, Greeting)
end

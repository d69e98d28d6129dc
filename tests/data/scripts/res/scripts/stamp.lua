-- Reports the registration stamp it sees, and what it kept from an earlier load.
function init()
    log(name, Stamp)
    if kept then log(name, "kept") end
    kept = true
end
